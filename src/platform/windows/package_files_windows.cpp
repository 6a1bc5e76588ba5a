#include "platform/package_files.h"

namespace sweepwise::platform {

// Windows has no dpkg database, nor any other record of which files an installed program owns.
std::shared_ptr<const PackageFiles> PackageFiles::loadDpkg(const std::string&) {
    return nullptr;
}

}  // namespace sweepwise::platform
