/*
 * Lets a caller print a refusal and return its status at once.
 */
#include "driver/refusal.h"

#include "console/console.h"

namespace upgrade {

ExitStatus Refuse(const Refusal& refusal) {
    PrintError(refusal.line + "\n");
    return refusal.status;
}

}  // namespace upgrade
