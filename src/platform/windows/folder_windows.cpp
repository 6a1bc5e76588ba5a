#include <shlwapi.h>

#include <vector>

#include "platform/folder.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

namespace sweepwise::platform {

namespace {

constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Through a handle: Wine's NtQueryFullAttributesFile, which would save it, ignores the folder a
// name is relative to.
std::optional<BY_HANDLE_FILE_INFORMATION> regularFileInfo(HANDLE folder, const char* name) {
    const auto wide = toUtf16(name);
    UniqueHandle file;
    if (!wide ||
        !NT_SUCCESS(openRelative(folder, *wide, FILE_READ_ATTRIBUTES, kShareAll,
                                 FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, file))) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info) || !isRegularFile(info.dwFileAttributes)) {
        return std::nullopt;
    }
    return info;
}

}  // namespace

std::optional<Folder> Folder::openRoot(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide) {
        return std::nullopt;
    }
    // Backup semantics let CreateFileW open a folder; reparse points on the way are followed.
    UniqueHandle folder(::CreateFileW(wide->c_str(), kListAccess, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder || !::GetFileInformationByHandle(folder.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return std::nullopt;
    }
    return NativeFolder::adopt(folder.release(), info.dwVolumeSerialNumber);
}

std::optional<Folder> Folder::openSubfolder(const char* name) const {
    const auto wide = toUtf16(name);
    UniqueHandle folder;
    if (!wide ||
        !NT_SUCCESS(openRelative(
            NativeFolder::handle(*this), *wide, kListAccess, kShareAll,
            FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, folder))) {
        return std::nullopt;
    }
    // What was opened is the entry itself, never a reparse point's target: a junction, a link or
    // a mount point shows here and is refused, so a walk never leaves its volume.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(folder.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !isRealFolder(tag.FileAttributes)) {
        return std::nullopt;
    }
    return NativeFolder::adopt(folder.release(), m_volume);
}

std::optional<FileInfo> Folder::fileInfo(const char* name) const {
    const auto info = regularFileInfo(NativeFolder::handle(*this), name);
    if (!info) {
        return std::nullopt;
    }
    return FileInfo{lengthOf(*info), fileIdOf(*info)};
}

void Folder::closeHandle(std::intptr_t handle) {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// The entries as read: for each, a kind byte, the name's length in two bytes, the name's WTF-8
// bytes and a NUL.
struct FolderListing::Impl {
    static constexpr std::size_t kQueryBytes = 64 * 1024;
    enum Kind : char { kOther, kFolder, kRegular };
    // FILE_FULL_DIR_INFO records are 8-byte aligned within the buffer.
    std::vector<std::uint64_t> query = std::vector<std::uint64_t>(kQueryBytes / 8);
    std::string entries;

    void add(const FILE_FULL_DIR_INFO& record) {
        const Kind kind = isRealFolder(record.FileAttributes)    ? kFolder
                          : isRegularFile(record.FileAttributes) ? kRegular
                                                                 : kOther;
        const std::size_t start = entries.size();
        entries.append(3, kind);
        appendWtf8(entries, std::wstring_view(record.FileName, record.FileNameLength / 2));
        const std::size_t length = entries.size() - start - 3;
        entries[start + 1] = char(length & 0xFF);
        entries[start + 2] = char(length >> 8);
        entries.push_back('\0');
    }
};

FolderListing::FolderListing() : m_impl(std::make_unique<Impl>()) {}
FolderListing::~FolderListing() = default;

bool FolderListing::read(const Folder& folder) {
    Impl& d = *m_impl;
    d.entries.clear();
    // The restarting class rewinds the handle: a folder listed before reads from its start.
    auto kind = FileFullDirectoryRestartInfo;
    for (bool first = true;; first = false) {
        if (!::GetFileInformationByHandleEx(NativeFolder::handle(folder), kind, d.query.data(),
                                            DWORD(d.query.size() * 8))) {
            const DWORD error = ::GetLastError();
            // A drive's empty root has not even "." and "..".
            if (error == ERROR_NO_MORE_FILES || (first && error == ERROR_FILE_NOT_FOUND)) {
                break;
            }
            if (first) {
                return false;
            }
            break;  // a read that fails later ends the listing with what came before
        }
        kind = FileFullDirectoryInfo;
        const char* bytes = reinterpret_cast<const char*>(d.query.data());
        for (std::size_t at = 0;;) {
            const auto& record = *reinterpret_cast<const FILE_FULL_DIR_INFO*>(bytes + at);
            d.add(record);
            if (record.NextEntryOffset == 0) {
                break;
            }
            at += record.NextEntryOffset;
        }
    }
    folder.m_listed = true;
    return true;
}

bool FolderListing::next(std::size_t& cursor, FolderEntry& entry) const {
    const std::string& entries = m_impl->entries;
    if (cursor >= entries.size()) {
        return false;
    }
    const char kind = entries[cursor];
    const std::size_t length = std::size_t(static_cast<unsigned char>(entries[cursor + 1])) |
                               std::size_t(static_cast<unsigned char>(entries[cursor + 2])) << 8;
    entry.name = std::string_view(entries.data() + cursor + 3, length);
    entry.isDirectory = kind == Impl::kFolder;
    entry.isRegular = kind == Impl::kRegular;
    cursor += 3 + length + 1;
    return true;
}

bool nameMatches(std::string_view pattern, const char* name) {
    if (matchesEveryName(pattern)) {
        return true;
    }
    const auto widePattern = toUtf16(pattern);
    const auto wideName = toUtf16(name);
    // The shell's match, the one Explorer's search box uses: "*" and "?", case ignored.
    return widePattern && wideName && ::PathMatchSpecW(wideName->c_str(), widePattern->c_str());
}

std::optional<std::string> realFolder(const std::string& path) {
    const auto wide = widePath(path);
    if (!wide) {
        return std::nullopt;
    }
    UniqueHandle opened(::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened) {
        return std::nullopt;
    }
    // Room for the longest path: a call too short would have to be made again.
    std::wstring final(32 * 1024, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(opened.get(), final.data(),
                                                         DWORD(final.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < final.size()) {
            final.resize(length);
            break;
        }
        final.resize(length);
    }
    // Back to the form paths have everywhere else in the program: "C:\x", "\\server\share".
    std::wstring_view shown = final;
    std::string folder;
    if (shown.starts_with(L"\\\\?\\UNC\\")) {
        shown.remove_prefix(8);
        folder = "\\\\";
    } else if (shown.starts_with(L"\\\\?\\") && shown.size() >= 6 && shown[5] == L':') {
        shown.remove_prefix(4);
    }
    appendWtf8(folder, shown);
    if (!folder.ends_with('\\')) {
        folder.push_back('\\');
    }
    return folder;
}

std::optional<std::int64_t> fileLength(const std::string& path) {
    const auto wide = widePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The attributes of the entry itself: a link at the path is not followed.
    if (!wide || !::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data) ||
        !isRegularFile(data.dwFileAttributes)) {
        return std::nullopt;
    }
    return std::int64_t((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace sweepwise::platform
