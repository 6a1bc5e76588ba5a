#pragma once

#include <string_view>

namespace sweepwise::platform {

// How the backend's paths are written: the separator between folders ('/' or '\'), which every
// folder path handed to a walk ends with.
extern const char kPathSeparator;

// Whether a path names a place from a root of its own ("/x", "C:\x", "\\?\C:\x"), not from the
// current folder.
bool isAbsolutePath(std::string_view path);

// The folder part of a path: everything up to and including its last separator; empty when
// it has none.
inline std::string_view folderOf(std::string_view path) {
    const std::size_t last = path.rfind(kPathSeparator);
    return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

}  // namespace sweepwise::platform
