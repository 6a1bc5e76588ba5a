#include <unistd.h>

#include "platform/process.h"

namespace sweepwise::platform {

void endProgramNow(int code) {
    ::_exit(code);
}

bool runsAsAdministrator() {
    return ::geteuid() == 0;
}

}  // namespace sweepwise::platform
