#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "junklist/junk_list.h"
#include "platform/system.h"
#include "scan/exclusions.h"
#include "scan/folder_scan.h"
#include "scan/scan_state.h"
#include "scan/scan_view.h"

namespace sweepwise {

enum class ScanOption { StandardJunk, InternetCache, Cookies, SelectedDrives };

// A root a run searches, and whether in drive mode.
struct ScanRoot {
    std::string path;
    bool driveMode = false;
};

// What a scan run reads and writes of the main window. Options are read at the moment the run
// reaches them, so a change made during a run counts for the roots it has yet to reach.
class ScanRunView : public ScanView {
public:
    virtual void setScanButtons(bool startEnabled, bool stopEnabled, bool rescanEnabled) = 0;
    virtual bool quickScanSelected() = 0;
    virtual bool optionTicked(ScanOption option) = 0;
    virtual int driveCount() = 0;
    virtual bool driveTicked(int row) = 0;  // 1-based
    virtual std::string driveRoot(int row) = 0;
    // The hidden field that carries the junk-folder roots.
    virtual void setCurrentRoot(std::string_view root) = 0;
    virtual std::string currentRoot() = 0;
    // Tells the user something that needs no answer ("提示").
    virtual void showNotice(std::string_view text) = 0;
};

// Start, Stop and Rescan. Re-entrant: a command clicked during a walk runs nested inside it.
class ScanRun {
public:
    ScanRun(ScanState& state, JunkList& junk, FolderScan& scan, platform::System& system,
            ScanRunView& view)
        : m_state(state), m_junk(junk), m_scan(scan), m_system(system), m_view(view) {
        m_scan.setExclusions(&m_exclusions);
    }

    void Start();
    void Stop();
    void Rescan();

    // The roots a Start would search now, in its order, with the options as they are.
    std::vector<ScanRoot> selectedRoots();
    // Reads afresh what the runs leave out, as Start does, and tells the user of a keep list
    // that could not be used.
    void reloadExclusions();
    // Where no window shows the rows as they come: the package files are taken after each walk
    // rather than before, and leaveOutPackageFiles() then takes their rows out.
    void setPackagesAfterTheWalk(bool after) { m_packagesAfterTheWalk = after; }
    // Takes the rows of package files out of the list; gives how many went.
    int leaveOutPackageFiles();
    const Exclusions& exclusions() const { return m_exclusions; }

private:
    template <typename Search>
    void forEachSelectedRoot(Search&& search);
    static std::optional<std::string> asRoot(std::optional<std::string> folder);

    ScanState& m_state;
    JunkList& m_junk;
    FolderScan& m_scan;
    platform::System& m_system;
    ScanRunView& m_view;
    Exclusions m_exclusions;
    bool m_packagesAfterTheWalk = false;
    std::string m_lastNotice;  // what the keep list's problems last told the user
};

}  // namespace sweepwise
