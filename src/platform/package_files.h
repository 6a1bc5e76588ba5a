#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace sweepwise::platform {

// The files that installed packages own. Every folder of a listed path is resolved through
// links when the list is read, so a file that the package manager names through an aliased
// folder (/lib/x for /usr/lib/x) is found under its real path, which is the one a walk meets.
class PackageFiles {
public:
    // Reads a dpkg database: "<adminFolder>/info/*.list" and the diversions file. Gives nothing
    // where there is no such database.
    static std::shared_ptr<const PackageFiles> loadDpkg(const std::string& adminFolder);

    // Both take paths whose folders are resolved through links; a folder ends with "/".
    bool owns(std::string_view path) const;
    bool holdsFilesIn(std::string_view folder) const;

    std::size_t size() const;

    ~PackageFiles();
    PackageFiles(const PackageFiles&) = delete;
    PackageFiles& operator=(const PackageFiles&) = delete;

    // The backend's own index of the paths.
    struct Index;

private:
    explicit PackageFiles(std::unique_ptr<Index> index);
    std::unique_ptr<Index> m_index;
};

}  // namespace sweepwise::platform
