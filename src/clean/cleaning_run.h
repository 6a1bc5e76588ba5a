#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "junklist/junk_list.h"
#include "platform/file_delete.h"
#include "platform/system.h"
#include "platform/ui_services.h"
#include "scan/exclusions.h"

namespace sweepwise {

// What became of a row when the run reached it. Every outcome after Absent is a file that was
// not removed.
enum class RowOutcome {
    Deleted,
    NotTicked,
    Absent,  // its file is gone or empty: nothing to delete
    InUse,
    WriteProtected,
    PackageOwned,
    Kept,
    Vanished,    // gone between the look and the deletion
    Swapped,     // another file stands under its name than the one the scan listed
    Denied,      // reached only through a link or another mount, or refused
    NotPutBack,  // moved aside to be deleted, then neither deleted nor given its name back
    RowGone,     // the row was no longer there to be read
};

// A short, stable name for scripts ("in-use", "write-protected", ...).
std::string_view outcomeName(RowOutcome outcome);

struct NotRemoved {
    std::string path;
    std::size_t rootLength = 0;
    platform::FileId id;
    RowOutcome why = RowOutcome::Denied;
    std::string strandedAt;  // with NotPutBack: where the file was left
};

// What the cleaning window shows of a run: the cleaning window implements it.
class CleaningView {
public:
    virtual ~CleaningView() = default;
    virtual void showCentred() = 0;
    virtual void addNotRemovedColumn(std::string_view head) = 0;  // lTem
    virtual void showProgress(float value, float maximum) = 0;    // PP1
    virtual void setActionText(std::string_view text) = 0;        // Nowf
    virtual void setPercentText(std::string_view text) = 0;       // Nows
    virtual void showNotRemoved(const NotRemoved& file) = 0;      // a row of lTem
    virtual std::string decimalPoint() = 0;
    // Closes the window; its close test lets this pass once every row is handled.
    virtual void unload() = 0;
    // Each row the run has handled, with its size and what became of it.
    virtual void rowHandled(std::string_view /*path*/, std::int64_t /*size*/,
                            RowOutcome /*outcome*/) {}
};

// What a cleaning run asks of the main window.
class CleaningHost {
public:
    virtual ~CleaningHost() = default;
    virtual void showMainWindow() = 0;
    virtual void setCountText(std::string_view text) = 0;  // Lf
};

// Deletes the files of the ticked rows one row at a time, pausing between rows so that every
// window stays usable. Rows, ticks and the row count are read when the run reaches them, so a
// command clicked during a pause acts on the rows not yet reached.
class CleaningRun {
public:
    // Without pauses the run neither sleeps nor lets events run: for a front end that has no
    // window to keep usable.
    enum class Pacing { Paused, Unpaused };

    CleaningRun(JunkList& junk, platform::System& system, platform::UiServices& ui,
                CleaningView& view, CleaningHost& host, Pacing pacing = Pacing::Paused)
        : m_junk(junk), m_system(system), m_ui(ui), m_view(view), m_host(host), m_pacing(pacing) {}

    // The cleaning window's load: the whole run, up to and including the window's unload.
    void load();
    void Delf(int start);

    float progressValue() const { return m_value; }
    float progressMaximum() const { return m_maximum; }
    bool everyRowHandled() const { return m_value == m_maximum; }
    // The files that could not be removed, in the order they failed.
    const std::vector<NotRemoved>& notRemoved() const { return m_notRemoved; }

private:
    void pause(int milliseconds);
    void handleRow(int row);
    RowOutcome remove(int row, const std::string& path);
    void raiseProgress();
    bool recordFailure(int& next);
    void complete();

    JunkList& m_junk;
    platform::System& m_system;
    platform::UiServices& m_ui;
    CleaningView& m_view;
    CleaningHost& m_host;
    Pacing m_pacing;
    float m_maximum = 100;
    float m_value = 0;
    std::vector<NotRemoved> m_notRemoved;
    // Why the row that failed last was not removed, until its record is made.
    RowOutcome m_failure = RowOutcome::RowGone;
    std::string m_strandedAt;
    std::string m_text;
    // A second guard: a row may have been found before its file came to be kept or installed.
    Exclusions m_exclusions;
    // The last folder of a row resolved through links, for the guard: rows come folder by folder.
    std::string m_folder, m_realFolder;
    platform::FileDeleter m_deleter;
};

}  // namespace sweepwise
