#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "core/sweeper.h"
#include "platform/system.h"
#include "platform/ui_services.h"

namespace sweepwise::cli {

// The user-interface services of a program without windows: nothing waits for events, and a
// progress line on a terminal is the only thing to refresh.
class CliUi : public platform::UiServices {
public:
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    CliUi(platform::System& system, bool progress) : m_system(system), m_progress(progress) {}

    void pump() override;
    bool eventsDue() const override;
    int messageBox(std::string_view text, int flags, std::string_view title) override;
    [[noreturn]] void endProgram() override;

private:
    platform::System& m_system;
    bool m_progress;
    std::chrono::steady_clock::time_point m_last{};
};

// The command line's view of the core: the selection comes from the options, the rows go to
// standard output, everything for people to standard error.
class CliFrontEnd : public MainView, public CleaningView {
public:
    CliFrontEnd(const Options& options, Sweeper& core, std::FILE* out, std::FILE* err,
                bool progress);
    ~CliFrontEnd() override;
    CliFrontEnd(const CliFrontEnd&) = delete;
    CliFrontEnd& operator=(const CliFrontEnd&) = delete;

    // Brings the progress line up to date; a no-op when standard error is no terminal.
    void drawProgress(bool force = false);
    // Ends the progress line, so that what follows starts on a line of its own.
    void endProgress();

    // Writes every row of the list to standard output.
    void printRows();
    int deleted() const { return m_deleted; }
    std::int64_t deletedBytes() const { return m_deletedBytes; }
    int absent() const { return m_absent; }
    int notRemoved() const { return m_notRemoved; }

private:
    // MainView
    void setStatusText(std::string_view text) override;
    void setCountText(std::string_view text) override;
    void walkingAt(std::string_view path) override;
    void setScanButtons(bool, bool, bool) override {}
    bool quickScanSelected() override { return m_options.quick(); }
    bool optionTicked(ScanOption option) override;
    int driveCount() override { return int(m_drives.size()); }
    bool driveTicked(int) override { return true; }
    std::string driveRoot(int row) override { return m_drives.at(std::size_t(row - 1)); }
    void setCurrentRoot(std::string_view root) override { m_root.assign(root); }
    std::string currentRoot() override { return m_root; }
    void showNotice(std::string_view text) override;
    void showMainWindow() override {}
    void addDrive(std::string_view root) override;
    CleaningView& openCleaningView() override { return *this; }
    void closeCleaningView() override {}

    // CleaningView
    void showCentred() override {}
    void addNotRemovedColumn(std::string_view) override {}
    void showProgress(float value, float maximum) override;
    void setActionText(std::string_view) override {}
    void setPercentText(std::string_view) override {}
    void showNotRemoved(const NotRemoved& file) override;
    std::string decimalPoint() override { return "."; }
    void unload() override {}
    void rowHandled(std::string_view path, std::int64_t size, RowOutcome outcome) override;

    void printRow(std::string_view path, std::int64_t size);
    // One record on standard output: the path alone with --null, else with the fields that
    // follow it in the format chosen.
    void writeRecord(std::string_view path, const std::string& jsonFields,
                     const std::string& tsvFields);

    const Options& m_options;
    Sweeper& m_core;
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_progress;
    std::vector<std::string> m_drives;
    std::string m_root;
    std::string m_where;
    std::string m_cleaning;  // what the progress line says during a cleaning run
    bool m_progressShown = false;
    std::chrono::steady_clock::time_point m_lastDrawn{};
    int m_deleted = 0;
    std::int64_t m_deletedBytes = 0;
    int m_absent = 0;
    int m_notRemoved = 0;
};

// The whole program: gives its exit code (0, 1 when a file was not removed, 2 on a usage error).
int run(const std::vector<std::string>& arguments, platform::System& system, std::FILE* in,
        std::FILE* out, std::FILE* err);

}  // namespace sweepwise::cli
