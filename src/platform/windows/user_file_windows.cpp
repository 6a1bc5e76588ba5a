/*
 * Reads a small file whole, and appends a line to a file after creating its folders, for paths
 * given as WTF-8 bytes. Both paths convert with widePath and refuse anything that is not a file on
 * disk. readSmallFile checks attributes before opening and checks the open handle again.
 * appendLine checks for a folder before opening and checks the handle's type after. The local
 * helpers classify errors, test attributes and build missing folders from the deepest existing one
 * down.
 */
#include <string>

#include "platform/user_file.h"
#include "platform/windows/native_folder.h"

namespace sweepwise::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opening a pipe connects to its server and a device may act on being opened: only what the
// file system calls a file or a folder gets that far.
std::optional<ReadOutcome> refuseUnopenable(std::string_view path, const std::wstring& wide) {
    if (path.starts_with("\\\\.\\")) {
        return ReadOutcome::NotRegular;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return isMissingError(::GetLastError()) ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return ReadOutcome::NotRegular;
    }
    return std::nullopt;
}

bool isFolder(const std::wstring& wide) {
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder (without its final separator) and the folders above it. The new folders inherit
// the permissions of the one they are made in, which below the profile is this user's alone.
bool makeFolders(const std::string& folder) {
    const auto wide = widePath(folder);
    if (!wide) {
        return false;
    }
    // Either the folder was made or one of that name is already there; the second test returns
    // false when creation reported success but no folder is found.
    if (::CreateDirectoryW(wide->c_str(), nullptr) || isFolder(*wide)) {
        return isFolder(*wide);
    }
    // Only a missing parent is worth recursing for; any other failure, such as a file already
    // using the name, is final.
    if (::GetLastError() != ERROR_PATH_NOT_FOUND) {
        return false;
    }
    // Example: for "C:\a\b\c" with only C:\a present, the call for "C:\a\b" creates that folder
    // and then this call creates c. A path with no backslash, or only a leading one, has no parent
    // to make.
    const std::size_t separator = folder.rfind('\\');
    if (separator == std::string::npos || separator == 0 ||
        !makeFolders(folder.substr(0, separator))) {
        return false;
    }
    return ::CreateDirectoryW(wide->c_str(), nullptr) || isFolder(*wide);
}

}  // namespace

ReadOutcome readSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents) {
    contents.clear();
    const auto wide = widePath(path);
    if (!wide) {
        return ReadOutcome::Missing;  // no file can have such a name
    }
    // Checked before CreateFileW so that opening never reaches a pipe or device; the open handle
    // is still checked below for what the path actually led to.
    if (const auto refused = refuseUnopenable(path, *wide)) {
        return *refused;
    }
    UniqueHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return isMissingError(::GetLastError()) ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return ReadOutcome::NotRegular;
    }
    // The reported size only sizes the buffer; the loop below enforces maxBytes again on what is
    // really read.
    if (std::uint64_t(lengthOf(info)) > maxBytes) {
        return ReadOutcome::TooBig;
    }
    contents.resize(std::size_t(lengthOf(info)));
    std::size_t filled = 0;
    for (;;) {
        if (filled == contents.size()) {
            // A read of 0 bytes ends the loop, so a file of exactly its reported size costs one
            // extra, empty read into this added space.
            contents.resize(filled + 4096);  // the file may have grown since
        }
        DWORD read = 0;
        if (!::ReadFile(file.get(), contents.data() + filled, DWORD(contents.size() - filled),
                        &read, nullptr)) {
            contents.clear();
            return ReadOutcome::Unreadable;
        }
        if (read == 0) {
            break;
        }
        filled += read;
        // Example: with maxBytes 100, a file reported as 90 bytes that has grown to 200 fills 90,
        // grows the buffer to 4186, reads 110 more, reaches 200 and is TooBig.
        if (filled > maxBytes) {
            contents.clear();
            return ReadOutcome::TooBig;
        }
    }
    contents.resize(filled);
    return ReadOutcome::Read;
}

AppendOutcome appendLine(const std::string& path, std::string_view line) {
    const std::size_t separator = path.rfind('\\');
    // A path with no backslash, or one only at the start, has no folder to make.
    if (separator != std::string::npos && separator > 0 &&
        !makeFolders(path.substr(0, separator))) {
        return AppendOutcome::FolderNotCreated;
    }
    const auto wide = widePath(path);
    if (!wide) {
        return AppendOutcome::Unwritable;
    }
    // Checking first reports a folder as NotRegular rather than as Unwritable.
    if (isFolder(*wide)) {
        return AppendOutcome::NotRegular;
    }
    // Append-only access: every write lands at the end, whatever the file position.
    UniqueHandle file(::CreateFileW(wide->c_str(), FILE_READ_DATA | FILE_APPEND_DATA,
                                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file) {
        return AppendOutcome::Unwritable;
    }
    LARGE_INTEGER size{};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.get(), &size)) {
        return AppendOutcome::NotRegular;
    }
    // An empty file, or one whose last byte cannot be read, counts as ending in a newline, so no
    // blank line is added; read access is asked for only to read this byte.
    char last = '\n';
    if (size.QuadPart > 0) {
        LARGE_INTEGER end{};
        end.QuadPart = size.QuadPart - 1;
        DWORD read = 0;
        if (!::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) ||
            !::ReadFile(file.get(), &last, 1, &read, nullptr) || read != 1) {
            last = '\n';
        }
    }
    std::string bytes;
    if (last != '\n') {
        bytes.push_back('\n');
    }
    // Example: a file ending in "x" gets "\nline\n", and one ending in "x\n" gets "line\n".
    bytes.append(line).push_back('\n');
    DWORD written = 0;
    // A short write counts as failure, and Appended is reported only once FlushFileBuffers has
    // written the data out.
    if (!::WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(file.get())) {
        return AppendOutcome::Unwritable;
    }
    return AppendOutcome::Appended;
}

}  // namespace sweepwise::platform
