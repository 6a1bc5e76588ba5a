/*
 * Windows versions of the test fixtures. TempTree builds its tree under the user's temporary
 * folder, turning "/" in relative paths into backslashes and creating parent folders on demand,
 * and removes it without following reparse points. HeldByAnotherProcess starts a helper executable
 * that holds a file until its stdin pipe is closed. Under Wine, links are made, and if needed
 * deleted, by host commands while the caller polls until the change shows. Mount namespaces do not
 * exist here, so those helpers report failure.
 */
#include "common/fixture.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/windows/wine.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

// After windows.h, which it builds on.
#include <winioctl.h>

namespace sweepwise::test {

using platform::toUtf16;
using platform::toWtf8;
using platform::widePath;

namespace {

std::wstring wide(const std::string& path) {
    const auto converted = widePath(path);
    if (!converted) {
        throw std::invalid_argument("not a path: " + path);
    }
    return *converted;
}

// Must run before any other API call, or the error code it appends is overwritten.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": error " + std::to_string(::GetLastError()));
}

// Creates missing ancestors too: only on ERROR_PATH_NOT_FOUND does it recurse on the part before
// the last backslash and retry; an existing folder counts as success.
void ensureFolder(const std::string& folder) {
    if (::CreateDirectoryW(wide(folder).c_str(), nullptr) ||
        ::GetLastError() == ERROR_ALREADY_EXISTS) {
        return;
    }
    const std::size_t separator = folder.rfind('\\');
    if (::GetLastError() != ERROR_PATH_NOT_FOUND || separator == std::string::npos) {
        fail("CreateDirectoryW " + folder);
    }
    ensureFolder(folder.substr(0, separator));
    if (!::CreateDirectoryW(wide(folder).c_str(), nullptr)) {
        fail("CreateDirectoryW " + folder);
    }
}

void ensureParent(const std::string& path) {
    ensureFolder(path.substr(0, path.rfind('\\')));
}

std::string withoutFinalSeparator(std::string path) {
    // Stops at three characters so a drive root like "C:\" keeps its separator.
    while (path.size() > 3 && path.ends_with('\\')) {
        path.pop_back();
    }
    return path;
}

// A junction: a folder link that Windows lets any user make.
void makeJunction(const std::string& link, const std::string& target) {
    ensureFolder(link);
    const std::wstring substitute = L"\\??\\" + *toUtf16(withoutFinalSeparator(target));
    const std::wstring print = *toUtf16(withoutFinalSeparator(target));
    // A mount-point reparse buffer: an 8-byte header, four 16-bit name offsets and lengths, then
    // both names each with a NUL. For target "C:\T" the substitute takes 16 bytes and the print
    // name 8. The buffer is then 16 + (8 + 4 + 2) * 2 = 44 bytes, the data length after the header
    // is 36, and the print name starts 18 bytes into the name area.
    std::vector<char> buffer(8 + 8 + (substitute.size() + print.size() + 2) * sizeof(wchar_t));
    auto put16 = [&buffer](std::size_t at, std::size_t value) {
        buffer[at] = char(value & 0xFF);
        buffer[at + 1] = char(value >> 8);
    };
    const std::size_t substituteBytes = substitute.size() * sizeof(wchar_t);
    const std::size_t printBytes = print.size() * sizeof(wchar_t);
    *reinterpret_cast<DWORD*>(buffer.data()) = IO_REPARSE_TAG_MOUNT_POINT;
    put16(4, buffer.size() - 8);
    put16(8, 0);
    put16(10, substituteBytes);
    put16(12, substituteBytes + sizeof(wchar_t));
    put16(14, printBytes);
    std::memcpy(buffer.data() + 16, substitute.c_str(), substituteBytes + sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + substituteBytes + sizeof(wchar_t), print.c_str(),
                printBytes + sizeof(wchar_t));
    // Backup semantics are needed to open a folder at all, and the reparse-point flag makes the
    // handle refer to the folder itself.
    platform::UniqueHandle folder(
        ::CreateFileW(wide(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    DWORD returned = 0;
    if (!folder || !::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      DWORD(buffer.size()), nullptr, 0, &returned, nullptr)) {
        fail("junction " + link);
    }
}

bool exists(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return ::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data);
}
bool isMissing(const std::string& path) {
    return !exists(path);
}

// Removes everything below a folder, and the folder. A reparse point goes itself; what it
// points at is never touched.
void removeTree(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((wide(folder) + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = toWtf8(found.cFileName);
            if (name == "." || name == "..") {
                continue;
            }
            const std::string path = folder + "\\" + name;
            const std::wstring widePath = wide(path);
            ::SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A reparse point goes as the entry itself, by RemoveDirectoryW for folder links or
            // DeleteFileW for file links, and is never descended into; attributes come from the
            // listing.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                const bool removed =
                    ::RemoveDirectoryW(widePath.c_str()) || ::DeleteFileW(widePath.c_str());
                // Where Wine cannot remove a host link, rm -f runs on the host and the call waits
                // until the path is missing.
                if (!removed && underWine()) {
                    runOnHost({"/bin/rm", "-f", unixPath(path)}, isMissing, path);
                }
            } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                removeTree(path);
            } else {
                ::DeleteFileW(widePath.c_str());
            }
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(wide(folder).c_str());
}

void collectNonFolders(const std::string& folder, const std::string& relative,
                       std::set<std::string>& found) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileW((wide(folder) + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name = toWtf8(entry.cFileName);
        if (name == "." || name == "..") {
            continue;
        }
        // Only what isRealFolder accepts is descended into; every other entry is recorded, with
        // backslashes between the parts of its relative path.
        if (platform::isRealFolder(entry.dwFileAttributes)) {
            collectNonFolders(folder + "\\" + name, relative + name + "\\", found);
        } else {
            found.insert(relative + name);
        }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

// Tests may write relative paths with "/" as on Linux.
std::string inTree(const std::string& root, std::string_view relative) {
    std::string full = root + std::string(relative);
    for (char& c : full) {
        c = c == '/' ? '\\' : c;
    }
    return full;
}

// Lets the helper go and waits until it has ended.
void letGo(int& done, int& child) {
    // Closing the write end of the helper's stdin tells it to let go. Waiting on its process then
    // ensures the hold is gone on return, and the -1 resets make a second call do nothing.
    if (done != -1) {
        ::CloseHandle(LongToHandle(done));
        done = -1;
    }
    if (child != -1) {
        ::WaitForSingleObject(LongToHandle(child), INFINITE);
        ::CloseHandle(LongToHandle(child));
        child = -1;
    }
}

}  // namespace

bool underWine() {
    static const bool wine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// Asks Wine's kernel32 for the host path, whose buffer comes from the process heap and is freed
// with HeapFree; the result is empty when the export is missing or conversion fails.
std::string unixPath(const std::string& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    const auto windowsPath = toUtf16(path);
    char* converted = convert != nullptr && windowsPath ? convert(windowsPath->c_str()) : nullptr;
    if (converted == nullptr) {
        return {};
    }
    std::string result(converted);
    ::HeapFree(::GetProcessHeap(), 0, converted);
    return result;
}

bool runOnHost(const std::vector<std::string>& arguments, bool (*done)(const std::string&),
               const std::string& path) {
    std::wstring line;
    for (const std::string& argument : arguments) {
        // Each argument is wrapped in double quotes and joined by spaces; with no application
        // name, CreateProcessW takes the program from the first one.
        line.append(line.empty() ? L"\"" : L" \"").append(*toUtf16(argument)).push_back(L'"');
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    for (HANDLE handle : {process.hThread, process.hProcess}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
    // The process itself is never waited on: done is polled every 10 ms for up to 5000 ms, 500
    // checks, and false means it never held.
    for (int waited = 0; waited < 5000; waited += 10) {
        if (done(path)) {
            return true;
        }
        ::Sleep(10);
    }
    return false;
}

TempTree::TempTree(Backing) {
    wchar_t temp[MAX_PATH + 1];
    // The result excludes the NUL and ends with a backslash; a value above MAX_PATH is the size
    // that would have been needed, so it is treated as failure.
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) {
        fail("GetTempPathW");
    }
    const std::string base = toWtf8(std::wstring_view(temp, length)) + "sweepwise-test-";
    // Names are sweepwise-test-<process id>-<tick count plus a counter shared by all trees here>.
    // Each collision retries with the next counter value, any other error throws at once, and the
    // 102nd failed attempt throws.
    static unsigned made = 0;
    for (unsigned tries = 0;; ++tries) {
        const std::string candidate = base + std::to_string(::GetCurrentProcessId()) + "-" +
                                      std::to_string(::GetTickCount() + made++);
        if (::CreateDirectoryW(wide(candidate).c_str(), nullptr)) {
            m_root = candidate + "\\";
            return;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS || tries > 100) {
            fail("CreateDirectoryW " + candidate);
        }
    }
}

TempTree::~TempTree() {
    removeTree(m_root.substr(0, m_root.size() - 1));
}

std::string TempTree::file(std::string_view relative, std::int64_t length) const {
    const std::string full = inTree(m_root, relative);
    ensureParent(full);
    // CREATE_ALWAYS truncates an existing file; setting the end at length sizes it without writing
    // data, so 0 leaves it empty.
    platform::UniqueHandle file(::CreateFileW(wide(full).c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER end{};
    end.QuadPart = length;
    if (!file || !::SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(file.get())) {
        fail("file " + full);
    }
    return full;
}

std::string TempTree::folder(std::string_view relative) const {
    std::string full = inTree(m_root, relative);
    // Created without its final separator, but the path returned keeps what the caller wrote, so
    // "a/" comes back ending in a backslash.
    ensureFolder(withoutFinalSeparator(full));
    return full;
}

std::string TempTree::link(std::string_view relative, const std::string& target) const {
    const std::string full = inTree(m_root, relative);
    ensureParent(full);
    // Wine makes neither junctions nor symbolic links; it shows a Unix link to a folder as a
    // reparse point, so the link is made on the host.
    if (underWine()) {
        if (!runOnHost({"/bin/ln", "-s", unixPath(withoutFinalSeparator(target)), unixPath(full)},
                       exists, full)) {
            fail("ln -s " + full);
        }
        return full;
    }
    // An existing folder target becomes a junction; anything else, a missing target included,
    // becomes a symbolic link, asking for creation without elevation.
    const DWORD attributes = ::GetFileAttributesW(wide(target).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        makeJunction(full, target);
    } else if (!::CreateSymbolicLinkW(wide(full).c_str(), wide(target).c_str(),
                                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        fail("CreateSymbolicLinkW " + full);
    }
    return full;
}

std::set<std::string> TempTree::nonFolders() const {
    std::set<std::string> found;
    collectNonFolders(m_root.substr(0, m_root.size() - 1), "", found);
    return found;
}

// Windows has no permission override to drop: tests run as the user they are.
WithoutPermissionOverride::WithoutPermissionOverride() = default;
WithoutPermissionOverride::~WithoutPermissionOverride() = default;

HeldByAnotherProcess::HeldByAnotherProcess(const std::string& path, Hold hold) {
    // Pipes are made inheritable so the helper gets its ends. The parent's ends are then excluded,
    // since a helper that inherited the write end of its own stdin would never see it close.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE childIn = nullptr, parentOut = nullptr, parentIn = nullptr, childOut = nullptr;
    if (!::CreatePipe(&childIn, &parentOut, &inherited, 0) ||
        !::CreatePipe(&parentIn, &childOut, &inherited, 0)) {
        fail("CreatePipe");
    }
    ::SetHandleInformation(parentOut, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(parentIn, HANDLE_FLAG_INHERIT, 0);

    // The helper must sit next to the running test executable.
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring helper(self, length);
    helper.resize(helper.rfind(L'\\') + 1);
    helper += L"sweepwise_hold_file.exe";
    const wchar_t* mode = hold == Hold::Open             ? L"open"
                          : hold == Hold::OpenSharingAll ? L"share"
                                                         : L"map";
    std::wstring line = L"\"" + helper + L"\" " + mode + L" \"" + *toUtf16(path) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // The child's pipe ends are closed here right after the start, leaving the helper their only
    // holder, so the read below ends rather than blocks if it dies before answering.
    const bool started = ::CreateProcessW(helper.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(childIn);
    ::CloseHandle(childOut);
    if (!started) {
        fail("CreateProcessW sweepwise_hold_file");
    }
    ::CloseHandle(process.hThread);
    // Handles fit in 32 bits on 64-bit Windows too, as its documentation guarantees.
    m_child = HandleToLong(process.hProcess);
    m_done = HandleToLong(parentOut);
    char byte = 0;
    DWORD read = 0;
    // The helper writes 'y' once it holds the file; any other byte or end of file counts as
    // failure.
    const bool held = ::ReadFile(parentIn, &byte, 1, &read, nullptr) && read == 1 && byte == 'y';
    ::CloseHandle(parentIn);
    if (!held) {
        // The constructor throws, so no destructor will run; the helper is released and waited for
        // here.
        letGo(m_done, m_child);
        throw std::runtime_error("the other process could not hold " + path);
    }
}

HeldByAnotherProcess::~HeldByAnotherProcess() {
    letGo(m_done, m_child);
}

bool enterPrivateMountNamespace() {
    // Windows has no mount namespaces; mountScratch below likewise always fails.
    return false;
}

bool mountScratch(const std::string&) {
    return false;
}

}  // namespace sweepwise::test
