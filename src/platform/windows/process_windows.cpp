#include "platform/process.h"
#include "platform/windows/native_folder.h"

namespace sweepwise::platform {

void endProgramNow(int code) {
    // ExitProcess would still run every library's detach handler and the C runtime's exit.
    ::TerminateProcess(::GetCurrentProcess(), UINT(code));
    ::ExitProcess(UINT(code));
}

bool runsAsAdministrator() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated =
        ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated != 0;
    ::CloseHandle(token);
    return elevated;
}

}  // namespace sweepwise::platform
