#include "clean/cleaning_run.h"

#include <stdexcept>

#include "clean/percent_text.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "scan/folder_scan.h"

namespace sweepwise {

namespace {

// A row that could not be handled: its file was not deleted, or the row is gone.
struct RowFailure : std::runtime_error {
    RowFailure() : std::runtime_error("row not handled") {}
};

RowOutcome outcomeOf(platform::DeleteOutcome outcome) {
    switch (outcome) {
        case platform::DeleteOutcome::Deleted:
            return RowOutcome::Deleted;
        case platform::DeleteOutcome::Gone:
            return RowOutcome::Vanished;
        case platform::DeleteOutcome::Swapped:
            return RowOutcome::Swapped;
        case platform::DeleteOutcome::InUse:
            return RowOutcome::InUse;
        case platform::DeleteOutcome::WriteProtected:
            return RowOutcome::WriteProtected;
        case platform::DeleteOutcome::Denied:
            return RowOutcome::Denied;
        case platform::DeleteOutcome::NotPutBack:
            return RowOutcome::NotPutBack;
    }
    return RowOutcome::Denied;
}

}  // namespace

std::string_view outcomeName(RowOutcome outcome) {
    switch (outcome) {
        case RowOutcome::Deleted:
            return "deleted";
        case RowOutcome::NotTicked:
            return "not-ticked";
        case RowOutcome::Absent:
            return "absent";
        case RowOutcome::InUse:
            return "in-use";
        case RowOutcome::WriteProtected:
            return "write-protected";
        case RowOutcome::PackageOwned:
            return "package-owned";
        case RowOutcome::Kept:
            return "kept";
        case RowOutcome::Vanished:
            return "vanished";
        case RowOutcome::Swapped:
            return "swapped";
        case RowOutcome::Denied:
            return "denied";
        case RowOutcome::NotPutBack:
            return "not-put-back";
        case RowOutcome::RowGone:
            return "row-gone";
    }
    return "denied";
}

void CleaningRun::pause(int milliseconds) {
    if (m_pacing == Pacing::Unpaused) {
        return;
    }
    m_ui.pump();
    m_system.sleep(milliseconds);
    m_ui.pump();
}

void CleaningRun::load() {
    m_view.showCentred();
    pause(50);
    m_view.addNotRemovedColumn("未清除的垃圾文件");
    m_exclusions.reload(m_system);  // what the keep list lacks was told at the scan
    Delf(1);
}

void CleaningRun::Delf(int start) {
    pause(50);
    bool setMaximum = start == 1;
    int next = start;
    for (;;) {
        try {
            if (setMaximum) {
                setMaximum = false;
                m_maximum = static_cast<float>(m_junk.count());
                m_view.showProgress(m_value, m_maximum);
            }
            // Each stretch of rows ends at the row count read when it begins.
            const int last = m_junk.count();
            for (int row = next; row <= last; ++row) {
                handleRow(row);
            }
            break;
        } catch (const std::exception&) {
            if (!recordFailure(next)) {
                break;
            }
        }
    }
    complete();
}

void CleaningRun::handleRow(int row) {
    m_failure = RowOutcome::RowGone;  // until the row has been read
    // Copied: the pause at the end of the row may change the list.
    const std::string path(m_junk.path(row));
    RowOutcome outcome = RowOutcome::Absent;
    if (FileExists(path)) {
        outcome = m_junk.checked(row) ? remove(row, path) : RowOutcome::NotTicked;
    }
    if (outcome > RowOutcome::Absent) {
        m_failure = outcome;
        throw RowFailure();
    }
    const std::int64_t size = m_junk.size(row);
    raiseProgress();
    m_view.rowHandled(path, size, outcome);
    m_text.assign("已完成")
        .append(PercentText(m_value, m_maximum, m_view.decimalPoint()))
        .append("%");
    m_view.setPercentText(m_text);
    pause(3);
}

RowOutcome CleaningRun::remove(int row, const std::string& path) {
    m_text.assign("正在清理垃圾文件:  ").append(path);
    m_view.setActionText(m_text);
    const std::string_view folder = platform::folderOf(path);
    if (folder != m_folder) {
        m_folder.assign(folder);
        m_realFolder = platform::realFolder(m_folder).value_or(m_folder);
    }
    switch (m_exclusions.protection(m_realFolder + path.substr(folder.size()))) {
        case Exclusions::Protection::PackageOwned:
            return RowOutcome::PackageOwned;
        case Exclusions::Protection::Kept:
            return RowOutcome::Kept;
        case Exclusions::Protection::None:
            break;
    }
    platform::DeleteResult result =
        m_deleter.remove(path, m_junk.rootLength(row), m_junk.fileId(row));
    m_strandedAt = std::move(result.strandedAt);
    return outcomeOf(result.outcome);
}

void CleaningRun::raiseProgress() {
    // The progress never passes its maximum: a run whose list grew under it stops there.
    if (m_value + 1 > m_maximum) {
        m_failure = RowOutcome::RowGone;
        throw RowFailure();
    }
    m_value += 1;
    m_view.showProgress(m_value, m_maximum);
}

// Counts the failed row as handled and keeps its path for the not-removed list. Gives false
// when the run must go straight to its completion.
bool CleaningRun::recordFailure(int& next) {
    if (m_value >= m_maximum) {
        return false;
    }
    m_value += 1;
    m_view.showProgress(m_value, m_maximum);
    pause(50);
    const int failed = static_cast<int>(m_value);
    // A row that is gone cannot be read for the record either: nothing is kept for it.
    if (m_junk.contains(failed)) {
        m_notRemoved.push_back({std::string(m_junk.path(failed)), m_junk.rootLength(failed),
                                m_junk.fileId(failed), m_failure, std::move(m_strandedAt)});
        m_view.showNotRemoved(m_notRemoved.back());
        m_view.rowHandled(m_notRemoved.back().path, m_junk.size(failed), m_failure);
    }
    m_strandedAt.clear();
    next = failed + 1;
    return true;
}

void CleaningRun::complete() {
    m_view.setActionText("垃圾文件清理完毕。");
    m_host.showMainWindow();
    m_junk.clear();
    for (const NotRemoved& file : m_notRemoved) {
        m_junk.append(file.path, file.rootLength, file.id);
        m_text.assign("未清除文件")
            .append(std::to_string(m_junk.count()))
            .append("个。")
            .append("您可以关闭其他的程序后重试。");
        m_host.setCountText(m_text);
    }
    m_view.unload();
}

}  // namespace sweepwise
