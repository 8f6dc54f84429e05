#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "console/console.h"
#include "platform/platform.h"

namespace platform {

void SettleConsoleStreams() {
    // A reader that goes away (dbupgrade | head) must not kill the run half
    // way: the write fails and the console sink drops it.
    std::signal(SIGPIPE, SIG_IGN);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one, as the lower ones are open by now.
        const int opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != stream) {
            dup2(opened, stream);
            close(opened);
        }
    }
    struct stat output {};
    struct stat error {};
    const bool joined = fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &error) == 0 &&
                        output.st_dev == error.st_dev && output.st_ino == error.st_ino;
    upgrade::StandardStreams().SetTargets({.joined = joined, .errorIsConsole = isatty(STDERR_FILENO) == 1});
}

}  // namespace platform
