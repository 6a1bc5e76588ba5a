/*
 * Coordinates one scan and cleaning session over a shared ScanState and JunkList. setView builds
 * the folder scan and the scan run around the view, and it must come before load or any command,
 * since both of those use m_view and m_run. Each command that pumps events holds a RunScope, so
 * runInProgress() stays true while nested commands run inside that pump, and Keep refuses to
 * change rows until it ends. A cleaning run lives on CleanSelected's stack, and m_cleaning points
 * at it while it runs, so CancelCleaning and cleaningWindowMayClose can ask about it.
 */
#include "core/sweeper.h"

#include "junklist/selection_commands.h"

namespace sweepwise {

namespace {

// Keeps a count raised for as long as a command that pumps events runs.
struct RunScope {
    // The count goes back down in the destructor, so it also does so when the command leaves by an
    // exception. Nested commands stack up; for example, a Rescan inside a cleaning run's pump
    // brings it to 2.
    explicit RunScope(int& depth) : depth(depth) { ++depth; }
    ~RunScope() { --depth; }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    int& depth;
};

}  // namespace

Sweeper::Sweeper(platform::System& system, platform::UiServices& ui, FrontEnd frontEnd)
    : m_system(system), m_ui(ui), m_frontEnd(frontEnd) {}

void Sweeper::setView(MainView& view) {
    m_view = &view;
    // Replaces any earlier scan and run. The scan run is given *m_scan, so the scan has to be
    // built first.
    m_scan.emplace(m_state, m_junk, view, m_ui);
    m_run.emplace(m_state, m_junk, *m_scan, m_system, view);
    m_run->setPackagesAfterTheWalk(m_frontEnd == FrontEnd::CommandLine);
}

void Sweeper::load() {
    m_state.DriveScanMode = false;
    // The returned path is dropped; the call is made only for what it creates.
    TemporaryFile("");  // leaves its empty file behind; the folder is not needed here
    m_view->setScanButtons(true, false, false);
    // Drives are reported in the order the system gives them.
    for (const std::string& drive : m_system.fixedDrives()) {
        m_view->addDrive(drive);
    }
}

void Sweeper::Start() {
    RunScope running(m_runDepth);
    m_run->Start();
}

void Sweeper::LeaveOutPackageFiles() {
    // The count line is redrawn only when rows actually left the list.
    if (m_run->leaveOutPackageFiles() > 0) {
        showCount();
    }
}

void Sweeper::Stop() {
    m_run->Stop();
}

void Sweeper::Rescan() {
    RunScope running(m_runDepth);
    m_run->Rescan();
}

void Sweeper::SelectAll() {
    sweepwise::SelectAll(m_junk);
}

void Sweeper::InvertSelection() {
    sweepwise::InvertSelection(m_junk);
}

void Sweeper::CleanSelected() {
    // With an empty list the user is told so and no cleaning run is built.
    if (m_junk.count() == 0) {
        m_ui.messageBox("无垃圾文件可清理！请先执行垃圾文件扫描。", platform::kMessageInformation,
                        "提示");
        return;
    }
    if (m_cleaning != nullptr) {
        return;  // given during a run's pause: the window is loaded, no second run starts
    }
    RunScope running(m_runDepth);
    // Windows pace the run with pauses between rows; the command line runs it straight through.
    CleaningRun run(m_junk, m_system, m_ui, m_view->openCleaningView(), *m_view,
                    m_frontEnd == FrontEnd::Windows ? CleaningRun::Pacing::Paused
                                                    : CleaningRun::Pacing::Unpaused);
    m_cleaning = &run;
    run.load();
    // Copied before the run goes out of scope at the end of this method, so it stays readable
    // afterwards.
    m_notRemoved = run.notRemoved();
    m_cleaning = nullptr;
    m_view->closeCleaningView();
}

void Sweeper::CleanAll() {
    SelectAll();
    CleanSelected();
}

void Sweeper::CancelCleaning() {
    // There is nothing to ask when no run is under way or every row has already been handled.
    if (m_cleaning == nullptr || m_cleaning->everyRowHandled()) {
        return;
    }
    if (m_ui.messageBox("垃圾文件尚未清理完毕，您确实要终止清理吗？",
                        platform::kMessageQuestionYesNo, "Sweepwise") == platform::kAnswerYes) {
        m_ui.endProgram();
    }
}

bool Sweeper::cleaningWindowMayClose() const {
    return m_cleaning == nullptr || m_cleaning->everyRowHandled();
}

bool Sweeper::Keep(int position, KeepWhat what) {
    // While a run pumps events, its rows must not change under it.
    if (runInProgress()) {
        return false;
    }
    // When KeepRow declines, its notice (if any) is shown and the count stays as it was.
    const KeepOutcome outcome = KeepRow(m_junk, m_state, m_system, position, what);
    if (!outcome.kept) {
        if (!outcome.notice.empty()) {
            m_view->showNotice(outcome.notice);
        }
        return false;
    }
    showCount();
    return true;
}

std::vector<std::string> Sweeper::ListForCleaning(const std::vector<std::string>& paths) {
    m_run->setPackagesAfterTheWalk(false);  // no walk to overlap: each path is checked at once
    // The flag is restored right afterwards, so a later Start behaves as the front end expects.
    m_run->reloadExclusions();
    m_run->setPackagesAfterTheWalk(m_frontEnd == FrontEnd::CommandLine);
    const std::vector<ScanRoot> roots = m_run->selectedRoots();
    // Any earlier rows and their byte total are discarded; the list ends up holding only the
    // accepted paths.
    m_junk.clear();
    m_state.JunkBytes = 0;
    std::vector<std::string> passedOver;
    for (const std::string& path : paths) {
        std::optional<platform::FileInfo> file;
        const ScanRoot* under = nullptr;
        // Roots are tried in order; the path is recorded under the first root that starts it and
        // accepts it. A path that no root accepts goes to passedOver.
        for (const ScanRoot& root : roots) {
            if (path.starts_with(root.path)) {
                under = &root;
                file = RecordableFile(root.path, root.driveMode, path, &m_run->exclusions());
                if (file) {
                    break;
                }
            }
        }
        if (!file) {
            passedOver.push_back(path);
            continue;
        }
        // Passes the root's length, so the row knows which folder it lies under; for example root
        // "/tmp/" and path "/tmp/a" give 5.
        const int position = m_junk.append(path, under->path.size(), file->id);
        m_junk.setSize(position, file->length);
        m_junk.setChecked(position, true);
        m_state.JunkBytes += file->length;
    }
    return passedOver;
}

void Sweeper::showCount() {
    // The count text is rebuilt from the list's row count and the scan state's byte total.
    static_cast<ScanView&>(*m_view).setCountText(FoundCountText(m_junk.count(), m_state.JunkBytes));
}

void Sweeper::Exit() {
    m_ui.endProgram();
}

// This and the three getters below hand the call to the system unchanged.
std::optional<std::string> Sweeper::TemporaryFile(std::string_view prefix) {
    return m_system.TemporaryFile(prefix);
}

std::optional<std::string> Sweeper::GetWinTemdir() {
    return m_system.GetWinTemdir();
}

std::optional<std::string> Sweeper::GetNetTemdir() {
    return m_system.GetNetTemdir();
}

std::optional<std::string> Sweeper::GetCookiesDir() {
    return m_system.GetCookiesDir();
}

}  // namespace sweepwise
