#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/system.h"

namespace sweepwise {

namespace platform {
class PackageFiles;
}

// What is never offered for deletion: the files of installed packages, and whatever the user
// chose to keep. Every path asked about has its folders resolved through links.
class Exclusions {
public:
    Exclusions();
    ~Exclusions();

    // When a walk learns which files packages own: before it, or, where nobody watches the
    // rows come in, after it, so that reading the package database overlaps the walk.
    enum class Packages { BeforeTheWalk, AfterTheWalk };

    // Reads the keep list afresh and takes the package files the system has now (or, after the
    // walk, only whether it keeps any). Gives what the user should be told of the keep list,
    // empty when nothing in it was passed over.
    std::string reload(platform::System& system, Packages when = Packages::BeforeTheWalk);
    // Takes the package files that a reload left for after the walk.
    void takePackageFiles(platform::System& system);

    // A folder (ending with "/") that a walk does not enter. Without a package database a drive
    // walk keeps out of the installed system's own folders.
    bool skipsFolder(std::string_view folder, bool driveMode) const;
    // Whether a file right in this folder may be excluded; the walk asks once a folder.
    bool mayExcludeIn(std::string_view folder) const;
    bool excludes(std::string_view path) const;
    // Whether a file may not be deleted, and why: a package owns it, or it is kept, itself or
    // below a kept folder.
    enum class Protection { None, PackageOwned, Kept };
    Protection protection(std::string_view path) const;

private:
    std::shared_ptr<const platform::PackageFiles> m_packages;
    bool m_packagesLater = false;  // a package database is there, but not read yet
    std::unordered_set<std::string> m_keptFiles;
    std::unordered_set<std::string> m_keptFileFolders;
    std::vector<std::string> m_keptFolders;
};

// The path of a file with its folders resolved through links; the path itself where they
// cannot be.
std::string realPathOf(std::string_view path);

}  // namespace sweepwise
