#pragma once

#include "platform/folder.h"

namespace sweepwise::platform {

// On Linux an open folder is a descriptor.
struct NativeFolder {
    static int fd(const Folder& folder) { return static_cast<int>(folder.m_handle); }
};

}  // namespace sweepwise::platform
