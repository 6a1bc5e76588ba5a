#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/process.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

// After windows.h, which it builds on.
#include <shellapi.h>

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

void prepareStandardStreams() {
    // Text mode would turn each "\n" into "\r\n", and a NUL-separated list must stay as written.
    for (FILE* stream : {stdin, stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
    }
    ::SetConsoleOutputCP(CP_UTF8);
}

bool errorStreamIsTerminal() {
    // The C runtime's isatty() also says yes for NUL and other character devices.
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::vector<std::string> commandLineArguments(int, char*[]) {
    // argv holds the arguments in the ANSI code page, which loses whatever it cannot spell: the
    // wide command line has every path as it was typed.
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> converted;
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        converted.push_back(toWtf8(arguments[i]));
    }
    ::LocalFree(arguments);
    return converted;
}

}  // namespace sweepwise::platform
