/*
 * Linux process helpers: immediate exit, root check, terminal test, argument list.
 */
#include <unistd.h>

#include <algorithm>

#include "platform/process.h"

namespace sweepwise::platform {

void endProgramNow(int code) {
    ::_exit(code);
}

bool runsAsAdministrator() {
    return ::geteuid() == 0;
}

void prepareStandardStreams() {}

bool errorStreamIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::vector<std::string> commandLineArguments(int argc, char* argv[]) {
    // Drops the program name in argv[0]; with argc 0, min keeps the range empty.
    return {argv + std::min(argc, 1), argv + argc};
}

}  // namespace sweepwise::platform
