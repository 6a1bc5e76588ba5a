#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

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
    bool owns(std::string_view path) const { return m_files.contains(path); }
    bool holdsFilesIn(std::string_view folder) const { return m_folders.contains(folder); }

    std::size_t size() const { return m_files.size(); }

private:
    PackageFiles() = default;

    std::string m_text;                          // the lists as read, which most paths point into
    std::unordered_set<std::string> m_resolved;  // paths rewritten through a link
    std::unordered_set<std::string_view> m_files;
    std::unordered_set<std::string_view> m_folders;
};

}  // namespace sweepwise::platform
