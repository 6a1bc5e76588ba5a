#pragma once

// clang-format off
#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>
// clang-format on

#include <optional>
#include <string>
#include <string_view>

#include "platform/folder.h"

namespace sweepwise::platform {

// On Windows an open folder is a handle, opened for listing, and its volume's serial number.
struct NativeFolder {
    static HANDLE handle(const Folder& folder) { return reinterpret_cast<HANDLE>(folder.m_handle); }
    static std::uint64_t volume(const Folder& folder) { return folder.m_volume; }
    static Folder adopt(HANDLE handle, std::uint64_t volume) {
        return Folder(reinterpret_cast<std::intptr_t>(handle), volume);
    }
};

// Closes its handle when it goes.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_handle(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE release() {
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (m_handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(m_handle);
        }
        m_handle = handle;
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// A path as the wide-character calls take it. A full path made of plain names gets the "\\?\"
// form, which lifts the MAX_PATH limit and keeps every name exactly as it is (a trailing dot or
// space included); any other path is left to Win32's own parsing. Nothing for bytes that are
// not WTF-8, or that hold a NUL, which would cut the path short.
std::optional<std::wstring> widePath(std::string_view path);

// A regular file, as Windows marks one: no folder, no reparse point (link, junction, mount
// point, cloud placeholder) and no device.
inline bool isRegularFile(DWORD attributes) {
    return (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}
inline bool isRealFolder(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
           FILE_ATTRIBUTE_DIRECTORY;
}

// Opens an entry of a folder by its name, relative to the folder's handle, so that nothing on
// the folder's own path is looked up again. Gives the system's status.
NTSTATUS openRelative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG options, UniqueHandle& opened);

inline FileId fileIdOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

inline std::int64_t lengthOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

}  // namespace sweepwise::platform
