#include "platform/paths.h"

#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

namespace sweepwise::platform {

const char kPathSeparator = '\\';

namespace {

bool startsWithDrive(std::string_view path) {
    // OR-ing 0x20 folds an ASCII capital to lower case, so 'C' (0x43) becomes 'c' (0x63); an empty
    // path gets NUL, which no test below accepts.
    const char letter = path.empty() ? '\0' : char(path[0] | 0x20);
    return path.size() >= 3 && letter >= 'a' && letter <= 'z' && path[1] == ':' &&
           (path[2] == '\\' || path[2] == '/');
}

// Names that Win32 would not rewrite: no "/", no empty name but a final one, no "." or "..".
bool holdsPlainNames(std::string_view rest) {
    if (rest.find('/') != std::string_view::npos) {
        return false;
    }
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\\'), rest.size());
        const std::string_view name = rest.substr(0, end);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        // For the last name end equals the size, and min keeps the removal within rest; a trailing
        // backslash leaves rest empty, so "a\" counts as plain.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return true;
}

}  // namespace

bool isAbsolutePath(std::string_view path) {
    return startsWithDrive(path) || (path.size() > 2 && path.starts_with("\\\\"));
}

std::optional<std::wstring> widePath(std::string_view path) {
    auto wide = toUtf16(path);
    if (!wide || wide->find(L'\0') != std::wstring::npos) {
        return std::nullopt;
    }
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
        return wide;
    }
    // Only a backslash may follow the drive here: "C:\tmp\x." becomes "\\?\C:\tmp\x.".
    if (startsWithDrive(path) && path[2] == '\\' && holdsPlainNames(path.substr(3))) {
        return L"\\\\?\\" + *wide;
    }
    if (path.starts_with("\\\\") && holdsPlainNames(path.substr(2))) {
        return L"\\\\?\\UNC\\" + wide->substr(2);
    }
    return wide;
}

NTSTATUS openRelative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG options, UniqueHandle& opened) {
    // UNICODE_STRING counts bytes in a USHORT: 32767 characters (65534 bytes) pass, and 32768
    // would wrap.
    if (name.size() * sizeof(wchar_t) > 0xFFFE) {
        return STATUS_OBJECT_NAME_INVALID;
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    // Not OBJ_CASE_INSENSITIVE: the names come from listings and are looked up exactly, wherever
    // the system allows a lookup that tells case apart.
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, 0, folder, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = INVALID_HANDLE_VALUE;
    const NTSTATUS status =
        ::NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share,
                       FILE_OPEN, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    // On failure any handle opened held before is still closed, and opened is left invalid.
    opened.reset(NT_SUCCESS(status) ? handle : INVALID_HANDLE_VALUE);
    return status;
}

}  // namespace sweepwise::platform
