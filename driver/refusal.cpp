#include "driver/refusal.h"

#include "console/console.h"

namespace upgrade {

ExitStatus Refuse(const Refusal& refusal) {
    // What the chains printed comes first on a console where standard output
    // and standard error meet.
    FlushConsole();
    PrintError(refusal.line + "\n");
    return refusal.status;
}

}  // namespace upgrade
