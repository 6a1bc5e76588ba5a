/*
 * Stands in for the two windows the Sweeper core drives. Every call it makes is kept as plain
 * values for a test to read, and the answers it asks for come from fields a test sets beforehand.
 * The main view owns one cleaning view and resets it each time one is opened, so only the latest
 * cleaning run's records remain.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweeper.h"

namespace sweepwise::test {

// What a cleaning window would show, kept as values: every progress step with its maximum, the
// texts, the not-removed rows and what became of each row.
struct FakeCleaningView : CleaningView {
    // One entry per call, in order, so a test can check the final step and that no value passed
    // its maximum.
    std::vector<std::pair<float, float>> progress;  // value, maximum
    std::vector<std::string> percents;
    std::vector<std::string> actions;
    std::vector<std::string> notRemoved;
    // Each row's path with what became of it, in the order the core reported them.
    std::vector<std::pair<std::string, RowOutcome>> handled;
    bool unloaded = false;

    void showCentred() override {}
    void addNotRemovedColumn(std::string_view) override {}
    void showProgress(float value, float maximum) override {
        progress.emplace_back(value, maximum);
    }
    void setActionText(std::string_view text) override { actions.emplace_back(text); }
    void setPercentText(std::string_view text) override { percents.emplace_back(text); }
    void showNotRemoved(const NotRemoved& file) override { notRemoved.push_back(file.path); }
    std::string decimalPoint() override { return "."; }
    void unload() override { unloaded = true; }
    void rowHandled(std::string_view path, std::int64_t, RowOutcome outcome) override {
        handled.emplace_back(path, outcome);
    }
};

// The main window as values: the options a run reads, the buttons and labels it writes.
struct FakeMainView : MainView {
    // Answers whether a quick scan is chosen; tests set it false for a custom scan.
    bool quick = true;
    // Read with operator[], so an option missing from the map, as after clear(), counts as
    // unticked.
    std::map<ScanOption, bool> ticked{{ScanOption::StandardJunk, true},
                                      {ScanOption::InternetCache, true},
                                      {ScanOption::Cookies, true},
                                      {ScanOption::SelectedDrives, true}};
    std::vector<std::string> drives;
    std::vector<bool> driveTicks;
    std::string root = "Text1";
    std::string status, count;
    bool start = true, stop = true, rescan = true;
    std::vector<std::string> notices;
    FakeCleaningView cleaning;
    int cleaningViewsOpened = 0;
    int mainWindowShown = 0;

    void setStatusText(std::string_view text) override { status.assign(text); }
    void setCountText(std::string_view text) override { count.assign(text); }
    void setScanButtons(bool startEnabled, bool stopEnabled, bool rescanEnabled) override {
        start = startEnabled;
        stop = stopEnabled;
        rescan = rescanEnabled;
    }
    bool quickScanSelected() override { return quick; }
    bool optionTicked(ScanOption option) override { return ticked[option]; }
    int driveCount() override { return int(drives.size()); }
    // Rows are 1-based: row 1 reads the first entry; at() throws for a row outside the list.
    bool driveTicked(int row) override { return driveTicks.at(std::size_t(row - 1)); }
    std::string driveRoot(int row) override { return drives.at(std::size_t(row - 1)); }
    void setCurrentRoot(std::string_view text) override { root.assign(text); }
    std::string currentRoot() override { return root; }
    void showNotice(std::string_view text) override { notices.emplace_back(text); }
    void showMainWindow() override { ++mainWindowShown; }
    void addDrive(std::string_view drive) override {
        drives.emplace_back(drive);
        // Every added drive starts ticked, keeping driveTicks as long as drives.
        driveTicks.push_back(true);
    }
    CleaningView& openCleaningView() override {
        ++cleaningViewsOpened;
        // Replaced by a default one so that records from an earlier cleaning run do not carry
        // over.
        cleaning = FakeCleaningView();
        return cleaning;
    }
    void closeCleaningView() override {}
};

}  // namespace sweepwise::test
