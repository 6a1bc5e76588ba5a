#include "platform/package_files.h"

namespace sweepwise::platform {

// Windows has no dpkg database, nor any other record of which files an installed program owns:
// no index is ever made.
struct PackageFiles::Index {};

std::shared_ptr<const PackageFiles> PackageFiles::loadDpkg(const std::string&) {
    return nullptr;
}

PackageFiles::PackageFiles(std::unique_ptr<Index> index) : m_index(std::move(index)) {}
PackageFiles::~PackageFiles() = default;

bool PackageFiles::owns(std::string_view) const {
    return false;
}

bool PackageFiles::holdsFilesIn(std::string_view) const {
    return false;
}

std::size_t PackageFiles::size() const {
    return 0;
}

}  // namespace sweepwise::platform
