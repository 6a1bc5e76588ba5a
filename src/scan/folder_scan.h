#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "junklist/junk_list.h"
#include "platform/folder.h"
#include "platform/ui_services.h"
#include "scan/scan_state.h"
#include "scan/scan_view.h"

namespace sweepwise {

namespace platform {
class ReadAhead;
}  // namespace platform

class Exclusions;

// True only when the path is a regular file whose length can be read and is not 0.
bool FileExists(const std::string& path);

// The count line: "已发现垃圾文件N 个，总计大小共MByte".
std::string FoundCountText(int count, std::int64_t bytes);

// Whether a search of the root (in drive mode or not) would record the file at the path as it
// is now: below the root, reached as the walk reaches it (no dot-folder, no link, no other
// mount, nothing left out), non-empty and junk by the mode's rules. Gives its length and
// identity then.
std::optional<platform::FileInfo> RecordableFile(std::string_view root, bool driveMode,
                                                 std::string_view path,
                                                 const Exclusions* exclusions);

// Walks root folders depth-first and records their junk files in the junk list. Searches may
// nest: a command run from the event pump can start another search while one is paused.
class FolderScan {
public:
    FolderScan(ScanState& state, JunkList& junk, ScanView& view, platform::UiServices& ui)
        : m_state(state), m_junk(junk), m_view(view), m_ui(ui) {}

    // Searches the root (a folder path ending with "/") and everything below it; when a
    // search is already walking, only ends that search.
    void StartSearch(const std::string& root, const std::string& pattern);

    // What the walks never enter or record; nothing is left out without it.
    void setExclusions(const Exclusions* exclusions) { m_exclusions = exclusions; }

private:
    struct Walk;
    void SearchFolder(Walk& walk, const platform::Folder* parent, const char* name);
    void CollectJunk(Walk& walk, const platform::Folder& folder,
                     const platform::FolderListing& listing);
    // Runs the event pump when it is due, after handing the view the labels' texts; true when
    // it ran.
    bool pump(Walk& walk);
    // The pump at the start of a folder's visit; while the read-ahead has not listed the folder
    // yet, it lets events run until it has, rather than leave the listing to wait on the disk.
    void pumpForFolder(Walk& walk);
    // Makes the newest file not examined yet that passes the probe the status text.
    void settleStatus(Walk& walk);
    void showTexts(Walk& walk);
    void record(Walk& walk, const platform::FileInfo& file);

    ScanState& m_state;
    JunkList& m_junk;
    ScanView& m_view;
    platform::UiServices& m_ui;
    const Exclusions* m_exclusions = nullptr;
    // The cache warmer of the search that is walking, stopped when a nested search ends it.
    platform::ReadAhead* m_readAhead = nullptr;
};

}  // namespace sweepwise
