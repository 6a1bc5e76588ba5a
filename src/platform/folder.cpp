/*
 * Gives a file's length through fileInfo and moves the handle between folders, leaving -1 behind
 * so that only one object ever closes it.
 */
#include "platform/folder.h"

#include <utility>

namespace sweepwise::platform {

std::optional<std::int64_t> Folder::fileLength(const char* name) const {
    if (const std::optional<FileInfo> info = fileInfo(name)) {
        return info->length;
    }
    return std::nullopt;
}

Folder::Folder(Folder&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)),
      m_volume(other.m_volume),
      m_listed(other.m_listed) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        // The handle held before is closed before the other's is taken over.
        if (m_handle != -1) {
            closeHandle(m_handle);
        }
        m_handle = std::exchange(other.m_handle, -1);
        m_volume = other.m_volume;
        m_listed = other.m_listed;
    }
    return *this;
}

Folder::~Folder() {
    if (m_handle != -1) {
        closeHandle(m_handle);
    }
}

}  // namespace sweepwise::platform
