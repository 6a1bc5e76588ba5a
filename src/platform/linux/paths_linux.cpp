/*
 * Linux paths separate folders with '/'; absolute ones begin with it.
 */
#include "platform/paths.h"

namespace sweepwise::platform {

const char kPathSeparator = '/';

bool isAbsolutePath(std::string_view path) {
    return path.starts_with('/');
}

}  // namespace sweepwise::platform
