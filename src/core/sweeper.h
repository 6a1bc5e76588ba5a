#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clean/cleaning_run.h"
#include "junklist/junk_list.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "scan/folder_scan.h"
#include "scan/keep_list.h"
#include "scan/scan_run.h"
#include "scan/scan_state.h"

namespace sweepwise {

// What the core asks of a front end's main view, beyond what a scan run and a cleaning run ask.
class MainView : public ScanRunView, public CleaningHost {
public:
    // At start-up: one fixed drive, in ascending order.
    virtual void addDrive(std::string_view root) = 0;
    // A cleaning run begins: the view that shows it, which stays until closeCleaningView().
    virtual CleaningView& openCleaningView() = 0;
    virtual void closeCleaningView() = 0;
};

// The program's one core: the scan-wide state, the junk list, the scan run and the cleaning
// run. A front end shows it through a MainView and turns each command of its user into one
// call here. Commands may nest: one given while a scan or a cleaning run pumps events runs to
// its end inside that pump.
class Sweeper {
public:
    // Windows keep the user watching: the cleaning run pauses between rows so they stay usable,
    // and rows are never listed before the files of packages are left out. A command line has
    // no window to keep usable, and shows its rows only once the scan is over: it reads the
    // package database while the walk goes on, and leaves their files out afterwards.
    enum class FrontEnd { Windows, CommandLine };

    Sweeper(platform::System& system, platform::UiServices& ui,
            FrontEnd frontEnd = FrontEnd::Windows);
    Sweeper(const Sweeper&) = delete;
    Sweeper& operator=(const Sweeper&) = delete;

    // The view the core reports to, set once before any command.
    void setView(MainView& view);

    // Start-up: the scan mode, the temporary folder's file, the scan buttons, the drives.
    void load();

    void Start();
    // After a command line's Start: takes the rows of package files out of the list.
    void LeaveOutPackageFiles();
    void Stop();
    void Rescan();
    void SelectAll();
    void InvertSelection();
    void CleanSelected();
    void CleanAll();
    // The cleaning window's Cancel: asks, and ends the program when the answer is Yes.
    void CancelCleaning();
    // Whether the cleaning window may close: only once every row of its run is handled.
    bool cleaningWindowMayClose() const;
    // Keeps a row's file, or its folder, from ever being offered again, and takes the rows it
    // covers out of the list. False when nothing was kept; the user has been told why.
    bool Keep(int position, KeepWhat what);
    // Lists the files at the paths that a scan of the selected roots would list now, as ticked
    // rows, and nothing else. Gives the paths passed over.
    std::vector<std::string> ListForCleaning(const std::vector<std::string>& paths);
    void Exit();

    // True while a command that pumps events (a scan, a cleaning run) is under way.
    bool runInProgress() const { return m_runDepth > 0; }
    // The cleaning run under way, else null.
    const CleaningRun* cleaningRun() const { return m_cleaning; }
    // The files the last cleaning run could not remove.
    const std::vector<NotRemoved>& notRemoved() const { return m_notRemoved; }

    JunkList& junkList() { return m_junk; }
    ScanState& scanState() { return m_state; }
    std::vector<ScanRoot> selectedRoots() { return m_run->selectedRoots(); }
    platform::System& system() { return m_system; }
    platform::UiServices& ui() { return m_ui; }

    // The special folders, as the main window offers them.
    std::optional<std::string> TemporaryFile(std::string_view prefix);
    std::optional<std::string> GetWinTemdir();
    std::optional<std::string> GetNetTemdir();
    std::optional<std::string> GetCookiesDir();

private:
    // The count line `Lf`, after rows left the list.
    void showCount();

    platform::System& m_system;
    platform::UiServices& m_ui;
    FrontEnd m_frontEnd;
    MainView* m_view = nullptr;
    ScanState m_state;
    JunkList m_junk;
    std::optional<FolderScan> m_scan;
    std::optional<ScanRun> m_run;
    CleaningRun* m_cleaning = nullptr;
    std::vector<NotRemoved> m_notRemoved;
    int m_runDepth = 0;
};

}  // namespace sweepwise
