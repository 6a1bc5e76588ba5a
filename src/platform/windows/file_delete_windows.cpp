#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_delete.h"
#include "platform/file_delete_backend.h"
#include "platform/folder.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE folder, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apcContext, PIO_STATUS_BLOCK io,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass,
                                               BOOLEAN singleEntry, PUNICODE_STRING name,
                                               BOOLEAN restart);

namespace sweepwise::platform {

namespace {

// Windows 10's class for POSIX-style deletion; the headers at hand lack its name.
constexpr auto kDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);

// An entry as its folder lists it.
struct ListedEntry {
    DWORD attributes = 0;
    std::uint64_t index = 0;
};

bool isMissing(NTSTATUS status) {
    return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND ||
           status == STATUS_NO_SUCH_FILE || status == STATUS_DELETE_PENDING;
}

// Looks the one name up in its folder's listing. The folder's own record of the entry tells a
// reparse point even where opening it would follow it (Wine follows a Unix link whatever the
// flags), and its file index shows whether what is opened next is the entry looked at.
NTSTATUS lookUp(HANDLE folder, const std::wstring& name, ListedEntry& entry) {
    // A handle keeps the name it was first asked about for good: each look-up gets a fresh one.
    UniqueHandle listing;
    NTSTATUS status = openRelative(folder, L"", FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_DIRECTORY_FILE, listing);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    alignas(8) char buffer[sizeof(FILE_ID_FULL_DIR_INFORMATION) + 512 * sizeof(wchar_t)];
    UNICODE_STRING mask;
    mask.Buffer = const_cast<wchar_t*>(name.data());
    mask.Length = USHORT(name.size() * sizeof(wchar_t));
    mask.MaximumLength = mask.Length;
    IO_STATUS_BLOCK io{};
    status =
        ::NtQueryDirectoryFile(listing.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                               FileIdFullDirectoryInformation, TRUE, &mask, TRUE);
    if (status == STATUS_NO_MORE_FILES) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    if (!NT_SUCCESS(status)) {
        return status;
    }
    const auto& record = *reinterpret_cast<const FILE_ID_FULL_DIR_INFORMATION*>(buffer);
    // Names are matched without regard to case: only the exact name is the entry listed.
    if (std::wstring_view(record.FileName, record.FileNameLength / sizeof(wchar_t)) != name) {
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    entry.attributes = record.FileAttributes;
    entry.index = std::uint64_t(record.FileId.QuadPart);
    return STATUS_SUCCESS;
}

// A name that stands for one entry of one folder. Wildcards would make the look-up match
// others; ":" names a stream, "/" another folder.
std::optional<std::wstring> plainName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/:*?<>\"") != std::string_view::npos) {
        return std::nullopt;
    }
    return toUtf16(name);
}

DeleteOutcome openFailure(NTSTATUS status) {
    if (status == STATUS_SHARING_VIOLATION) {
        return DeleteOutcome::InUse;
    }
    if (isMissing(status) || status == STATUS_FILE_IS_A_DIRECTORY) {
        return DeleteOutcome::Gone;
    }
    return DeleteOutcome::Denied;
}

// The next folder down, reached without following any reparse point.
std::optional<Folder> enter(const Folder& folder, const std::wstring& name,
                            DeleteOutcome& failure) {
    ListedEntry entry;
    const NTSTATUS found = lookUp(NativeFolder::handle(folder), name, entry);
    if (!NT_SUCCESS(found)) {
        failure = isMissing(found) ? DeleteOutcome::Gone : DeleteOutcome::Denied;
        return std::nullopt;
    }
    failure = DeleteOutcome::Denied;
    if (!isRealFolder(entry.attributes)) {
        return std::nullopt;
    }
    UniqueHandle opened;
    if (!NT_SUCCESS(openRelative(
            NativeFolder::handle(folder), name,
            FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, opened))) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(opened.get(), &info) ||
        !isRealFolder(info.dwFileAttributes) || fileIdOf(info).index != entry.index) {
        return std::nullopt;  // swapped since it was looked up
    }
    return NativeFolder::adopt(opened.release(), NativeFolder::volume(folder));
}

// Asks for deletion on close. POSIX semantics take the name away at once; file systems and
// systems that lack them (FAT, Windows before 10, Wine) get the classic request. The status
// tells a mapped file, which Win32 would report as access denied.
DeleteOutcome deleteOnClose(HANDLE file) {
    IO_STATUS_BLOCK io{};
    ULONG posix = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
    NTSTATUS status =
        ::NtSetInformationFile(file, &io, &posix, sizeof posix, kDispositionInformationEx);
    if (status == STATUS_INVALID_PARAMETER || status == STATUS_INVALID_INFO_CLASS ||
        status == STATUS_NOT_SUPPORTED || status == STATUS_NOT_IMPLEMENTED) {
        BOOLEAN classic = TRUE;
        status =
            ::NtSetInformationFile(file, &io, &classic, sizeof classic, FileDispositionInformation);
    }
    if (NT_SUCCESS(status)) {
        return DeleteOutcome::Deleted;
    }
    // Mapped into a process (being read-only was ruled out before).
    return status == STATUS_CANNOT_DELETE ? DeleteOutcome::InUse : DeleteOutcome::Denied;
}

DeleteOutcome removeFile(const Folder& folder, const std::wstring& name, FileId listed) {
    ListedEntry entry;
    const NTSTATUS found = lookUp(NativeFolder::handle(folder), name, entry);
    if (!NT_SUCCESS(found)) {
        return isMissing(found) ? DeleteOutcome::Gone : DeleteOutcome::Denied;
    }
    if (!isRegularFile(entry.attributes)) {
        return DeleteOutcome::Gone;
    }
    // Without sharing, the open fails while any process holds the file open or mapped, and
    // while this handle lives nobody else can open it: the checks below and the deletion
    // cannot be raced.
    UniqueHandle file;
    const NTSTATUS opened =
        openRelative(NativeFolder::handle(folder), name, DELETE | FILE_READ_ATTRIBUTES, 0,
                     FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, file);
    if (!NT_SUCCESS(opened)) {
        return openFailure(opened);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) {
        return DeleteOutcome::Denied;
    }
    if (!isRegularFile(info.dwFileAttributes)) {
        return DeleteOutcome::Gone;
    }
    const FileId id = fileIdOf(info);
    if (listed.known() ? id != listed : id.index != entry.index) {
        return DeleteOutcome::Swapped;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return DeleteOutcome::WriteProtected;
    }
    return deleteOnClose(file.get());
}

}  // namespace

namespace backend {

std::optional<Folder> enterFolder(const Folder& parent, std::string_view name,
                                  DeleteOutcome& failure) {
    failure = DeleteOutcome::Denied;
    const auto wide = plainName(name);
    if (!wide) {
        return std::nullopt;
    }
    return enter(parent, *wide, failure);
}

DeleteResult removeEntry(const Folder& folder, std::string_view name, FileId listed) {
    const auto wide = plainName(name);
    if (!wide) {
        return {DeleteOutcome::Denied, {}};
    }
    return {removeFile(folder, *wide, listed), {}};
}

}  // namespace backend

}  // namespace sweepwise::platform
