#pragma once

#include <sys/stat.h>

#include "platform/folder.h"

namespace sweepwise::platform {

// On Linux an open folder is a descriptor.
struct NativeFolder {
    static int fd(const Folder& folder) { return static_cast<int>(folder.m_handle); }
};

inline FileId fileIdOf(const struct stat& st) {
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

}  // namespace sweepwise::platform
