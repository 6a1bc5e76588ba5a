/*
 * Decides which files and folders a walk leaves out: the user's keep list and the files of
 * installed packages. reload must run first; it reads the keep list and either takes the package
 * files now or, when the walk comes first and the system keeps a package database, leaves them for
 * takePackageFiles. Kept files are stored with their folders resolved through links, so callers
 * pass paths resolved the same way.
 */
#include "scan/exclusions.h"

#include <algorithm>

#include "platform/folder.h"
#include "platform/package_files.h"
#include "platform/paths.h"
#include "scan/keep_list.h"

namespace sweepwise {

Exclusions::Exclusions() = default;
Exclusions::~Exclusions() = default;

// Resolves only the folder part and appends the name unchanged; if "/ln/" resolves to "/real/",
// then "/ln/a.txt" becomes "/real/a.txt".
std::string realPathOf(std::string_view path) {
    const std::string_view folder = platform::folderOf(path);
    if (folder.empty()) {
        return std::string(path);
    }
    auto real = platform::realFolder(std::string(folder));
    if (!real) {
        return std::string(path);
    }
    return real->append(path.substr(folder.size()));
}

std::string Exclusions::reload(platform::System& system, Packages when) {
    // Deferral needs a database to read later; otherwise the package files are taken now, or stay
    // null if there are none.
    m_packagesLater = when == Packages::AfterTheWalk && system.keepsPackageDatabase();
    m_packages = m_packagesLater ? nullptr : system.installedPackageFiles();
    std::vector<std::string> problems;
    KeepList kept = readKeepList(system, problems);
    m_keptFiles.clear();
    m_keptFileFolders.clear();
    m_keptFolders.clear();
    for (const std::string& file : kept.files) {
        std::string real = realPathOf(file);
        // Records the file's folder as well, so mayExcludeIn can answer once per folder instead of
        // once per file.
        m_keptFileFolders.emplace(platform::folderOf(real));
        m_keptFiles.insert(std::move(real));
    }
    for (const std::string& folder : kept.folders) {
        // A kept folder that cannot be resolved stays as written.
        m_keptFolders.push_back(platform::realFolder(folder).value_or(folder));
    }

    std::string notice;
    for (const std::string& problem : problems) {
        notice.append(notice.empty() ? "" : "\n").append(problem);
    }
    return notice;
}

void Exclusions::takePackageFiles(platform::System& system) {
    if (m_packagesLater) {
        m_packagesLater = false;
        m_packages = system.installedPackageFiles();
    }
}

bool Exclusions::skipsFolder(std::string_view folder, bool driveMode) const {
    // The system folders are skipped only when no package files are held now or expected later.
    if (driveMode && m_packages == nullptr && !m_packagesLater &&
        (folder == "/usr/" || folder == "/boot/")) {
        return true;
    }
    // This is a prefix match, so a kept "/home/u/keep/" also covers "/home/u/keep/sub/".
    return std::ranges::any_of(
        m_keptFolders, [folder](const std::string& kept) { return folder.starts_with(kept); });
}

bool Exclusions::mayExcludeIn(std::string_view folder) const {
    return (m_packages != nullptr && m_packages->holdsFilesIn(folder)) ||
           (!m_keptFileFolders.empty() && m_keptFileFolders.contains(std::string(folder)));
}

bool Exclusions::excludes(std::string_view path) const {
    return (m_packages != nullptr && m_packages->owns(path)) ||
           (!m_keptFiles.empty() && m_keptFiles.contains(std::string(path)));
}

Exclusions::Protection Exclusions::protection(std::string_view path) const {
    // Package ownership is checked first, so a file that is both owned and kept reports
    // PackageOwned.
    if (m_packages != nullptr && m_packages->owns(path)) {
        return Protection::PackageOwned;
    }
    if ((!m_keptFiles.empty() && m_keptFiles.contains(std::string(path))) ||
        skipsFolder(platform::folderOf(path), false)) {
        return Protection::Kept;
    }
    return Protection::None;
}

}  // namespace sweepwise
