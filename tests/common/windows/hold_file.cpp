// Holds a file the way another program would, until its standard input ends:
//   sweepwise_hold_file open PATH    open without sharing
//   sweepwise_hold_file share PATH   open, letting others read, write and delete it
//   sweepwise_hold_file map PATH     mapped into memory, its handles closed
// Writes "y" to standard output once it holds the file, "n" when it cannot.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cwchar>

int main() {
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD moved = 0;
    if (arguments == nullptr || count != 3) {
        ::WriteFile(out, "n", 1, &moved, nullptr);
        return 2;
    }
    const bool map = std::wcscmp(arguments[1], L"map") == 0;
    const DWORD share = map ? FILE_SHARE_READ
                        : std::wcscmp(arguments[1], L"share") == 0
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                            : 0;
    HANDLE file = ::CreateFileW(arguments[2], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    bool held = file != INVALID_HANDLE_VALUE;
    if (held && map) {
        const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        held = mapping != nullptr && ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 1) != nullptr;
        if (mapping != nullptr) {
            ::CloseHandle(mapping);
        }
        ::CloseHandle(file);
    }
    ::WriteFile(out, held ? "y" : "n", 1, &moved, nullptr);
    char byte = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &moved, nullptr) && moved > 0) {
    }
    return held ? 0 : 1;
}
