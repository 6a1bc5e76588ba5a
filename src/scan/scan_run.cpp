#include "scan/scan_run.h"

#include <algorithm>

#include "platform/folder.h"
#include "platform/paths.h"

namespace sweepwise {

std::optional<std::string> ScanRun::asRoot(std::optional<std::string> folder) {
    if (!folder || folder->empty()) {
        return std::nullopt;
    }
    folder->push_back(platform::kPathSeparator);
    return folder;
}

template <typename Search>
void ScanRun::forEachSelectedRoot(Search&& search) {
    // A location that is not known is skipped: an empty root would name the current folder.
    const auto junkFolder = [&search](const std::optional<std::string>& root) {
        if (root && !root->empty()) {
            search(*root, false);
        }
    };
    const auto standardJunk = [&] {
        junkFolder(m_system.TemporaryFile(""));
        junkFolder(asRoot(m_system.GetWinTemdir()));
    };
    if (m_view.quickScanSelected()) {
        standardJunk();
        junkFolder(asRoot(m_system.GetNetTemdir()));
        junkFolder(asRoot(m_system.GetCookiesDir()));
        return;
    }
    // Each option is read when the run reaches it, each drive row when the run reaches that row.
    if (m_view.optionTicked(ScanOption::StandardJunk)) {
        standardJunk();
    }
    if (m_view.optionTicked(ScanOption::InternetCache)) {
        junkFolder(asRoot(m_system.GetNetTemdir()));
    }
    if (m_view.optionTicked(ScanOption::Cookies)) {
        junkFolder(asRoot(m_system.GetCookiesDir()));
    }
    if (m_view.optionTicked(ScanOption::SelectedDrives)) {
        const int drives = m_view.driveCount();
        for (int row = 1; row <= drives; ++row) {
            if (m_view.driveTicked(row)) {
                search(m_view.driveRoot(row), true);
            }
        }
    }
}

std::vector<ScanRoot> ScanRun::selectedRoots() {
    std::vector<ScanRoot> roots;
    forEachSelectedRoot([&roots](const std::string& root, bool driveMode) {
        roots.push_back({root, driveMode});
    });
    return roots;
}

void ScanRun::reloadExclusions() {
    // The keep list is read afresh for every run; the user hears of its problems once, not
    // again at every run while they stay the same.
    std::string notice =
        m_exclusions.reload(m_system, m_packagesAfterTheWalk ? Exclusions::Packages::AfterTheWalk
                                                             : Exclusions::Packages::BeforeTheWalk);
    if (!notice.empty() && notice != m_lastNotice) {
        m_view.showNotice(notice);
    }
    m_lastNotice = std::move(notice);
}

void ScanRun::Start() {
    reloadExclusions();
    m_state.StopRequested = false;
    m_state.JunkBytes = 0;
    m_view.setScanButtons(false, true, true);
    m_junk.clear();
    m_state.JunkBytes = 0;

    forEachSelectedRoot([this](const std::string& root, bool driveMode) {
        m_state.DriveScanMode = driveMode;
        if (driveMode) {
            m_scan.StartSearch(root, "*.*");
            return;
        }
        // Junk-folder roots go through the window's hidden root field: the window records there
        // which folder is searched, and the search takes the root back from it, so that what
        // the field holds and what is searched never differ. Drive roots come from their rows.
        m_view.setCurrentRoot(root);
        m_scan.StartSearch(m_view.currentRoot(), "*.*");
    });
    m_view.setStatusText("扫描完成。");
}

int ScanRun::leaveOutPackageFiles() {
    m_exclusions.takePackageFiles(m_system);
    // A walk follows no link below its root: a row's real path is its root's, resolved once,
    // followed by the rest of its path.
    std::string root, realRoot, real;
    const int removed = m_junk.removeRows([&](std::string_view path, std::size_t rootLength) {
        if (path.substr(0, rootLength) != root) {
            root.assign(path.substr(0, rootLength));
            realRoot = platform::realFolder(root).value_or(root);
        }
        real.assign(realRoot).append(path.substr(rootLength));
        return m_exclusions.protection(real) == Exclusions::Protection::PackageOwned;
    });
    if (removed > 0) {
        m_state.JunkBytes = 0;
        for (int row = 1; row <= m_junk.count(); ++row) {
            m_state.JunkBytes += std::max<std::int64_t>(m_junk.size(row), 0);
        }
    }
    return removed;
}

void ScanRun::Stop() {
    m_state.JunkBytes = 0;
    m_state.StopRequested = true;
    m_view.setScanButtons(true, false, true);
}

void ScanRun::Rescan() {
    m_junk.clear();
    m_state.JunkBytes = 0;
    Start();
    Start();
}

}  // namespace sweepwise
