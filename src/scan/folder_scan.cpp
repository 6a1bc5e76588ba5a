#include "scan/folder_scan.h"

#include <charconv>
#include <chrono>
#include <exception>
#include <memory>
#include <vector>

#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/read_ahead.h"
#include "scan/exclusions.h"
#include "scan/junk_rules.h"

namespace sweepwise {

namespace {

constexpr std::string_view kScanningPath = "正在扫描路径：  ";
constexpr std::string_view kQuickScan = "正在执行快速扫描...";

void appendNumber(std::string& text, std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

}  // namespace

std::string FoundCountText(int count, std::int64_t bytes) {
    std::string text("已发现垃圾文件");
    appendNumber(text, count);
    text.append(" 个，总计大小共");
    appendNumber(text, bytes);
    text.append("Byte");
    return text;
}

std::optional<platform::FileInfo> RecordableFile(std::string_view root, bool driveMode,
                                                 std::string_view path,
                                                 const Exclusions* exclusions) {
    if (!root.ends_with(platform::kPathSeparator) || !path.starts_with(root) ||
        path.size() == root.size() || endsInIndexDat(path) || (driveMode && !meetsJunkRule(path))) {
        return std::nullopt;
    }
    auto folder = platform::Folder::openRoot(std::string(root));
    std::string real = platform::realFolder(std::string(root)).value_or(std::string(root));
    if (exclusions != nullptr && exclusions->skipsFolder(real, driveMode)) {
        return std::nullopt;
    }
    std::string_view rest = path.substr(root.size());
    std::string name;
    for (std::size_t next; folder && (next = rest.find(platform::kPathSeparator)) != rest.npos;) {
        name.assign(rest.substr(0, next));
        rest.remove_prefix(next + 1);
        real.append(name).push_back(platform::kPathSeparator);
        // The walk enters no dot-folder and no folder it leaves out.
        if (name.empty() || name.starts_with('.') ||
            (exclusions != nullptr && exclusions->skipsFolder(real, driveMode))) {
            return std::nullopt;
        }
        folder = folder->openSubfolder(name.c_str());
    }
    name.assign(rest);
    if (!folder || name.empty() || name == "." || name == ".." ||
        (exclusions != nullptr && exclusions->excludes(real + name))) {
        return std::nullopt;
    }
    auto file = folder->fileInfo(name.c_str());
    if (!file || file->length == 0) {
        return std::nullopt;
    }
    return file;
}

bool FileExists(const std::string& path) {
    const auto length = platform::fileLength(path);
    return length && *length != 0;
}

// One root's walk. Each search has its own, because a search nested in a pump call must not
// disturb the buffers of the search it interrupted.
struct FolderScan::Walk {
    std::size_t rootLength = 0;
    std::string path;  // the folder being visited, or the entry being examined
    // One listing per depth: a folder's listing serves its files and then its subfolders, while
    // the folders below it are listed into the next ones.
    std::vector<std::unique_ptr<platform::FolderListing>> listings;
    std::size_t depth = 0;

    // The labels change at every file, but only what they hold when events run can be seen:
    // the texts are handed to the view just before, and when the walk ends.
    std::string status;
    bool statusOwed = false;
    bool countOwed = false;
    // Files that would have put their path on the status line after `status` but were not
    // examined yet: their paths below the root, each ended by a NUL, oldest first. The newest
    // of them that passes the probe is all that matters.
    const platform::Folder* root = nullptr;
    std::string unshown;

    // With exclusions: the root with its links resolved, and the folder being visited or the
    // file being examined as the exclusions know it.
    std::string realRoot;
    std::string real;
    // Warms the caches ahead of the walk; the walk never uses what it read. `place` is the
    // folder being visited, as the read-ahead knows it.
    std::unique_ptr<platform::ReadAhead> readAhead;
    platform::ReadAhead::Place place;
};

namespace {

// Beyond this many bytes of unshown paths the walk works out the status line anyway.
constexpr std::size_t kUnshownBytes = 64 * 1024;
// Longer paths below the root may not reach the file system whole: such a file is examined
// at once, from its own folder.
constexpr std::size_t kLongestUnshownPath = 1024;
// The longest the walk waits for the read-ahead at a folder before it lists the folder itself:
// enough for a disk's slow answer, short enough when a helper went astray.
constexpr std::chrono::milliseconds kLongestWait{100};

// The files whose lengths the walk asks for whenever it meets them.
bool driveModeProbes(std::string_view name) {
    return meetsJunkRule(name) && !endsInIndexDat(name);
}
bool folderModeProbes(std::string_view name) {
    return !endsInIndexDat(name);
}

}  // namespace

void FolderScan::StartSearch(const std::string& root, const std::string& pattern) {
    if (m_state.SearchRunning) {
        m_state.SearchRunning = false;  // the paused search unwinds at its next check
        if (m_readAhead != nullptr) {
            m_readAhead->stop();
        }
        return;
    }
    Walk walk;
    try {
        m_state.SearchPattern = pattern;
        if (pattern.empty()) {
            return;
        }
        m_state.SearchRunning = true;
        if (m_exclusions != nullptr) {
            walk.realRoot = platform::realFolder(root).value_or(root);
        }
        walk.path = root;
        walk.rootLength = root.size();
        walk.readAhead = platform::ReadAhead::start(
            root, m_state.DriveScanMode ? driveModeProbes : folderModeProbes);
        m_readAhead = walk.readAhead.get();
        SearchFolder(walk, nullptr, nullptr);
    } catch (const std::exception&) {
        // A failure ends only this root's search; the rows it recorded stay, and so do the
        // labels' texts, but for the files it had not examined yet.
        try {
            walk.unshown.clear();
            showTexts(walk);
        } catch (const std::exception&) {
        }
    }
    m_readAhead = nullptr;  // a search nested in this one has ended before it
    m_state.SearchRunning = false;
}

bool FolderScan::pump(Walk& walk) {
    if (!m_ui.eventsDue()) {
        return false;
    }
    showTexts(walk);
    m_view.walkingAt(walk.path);
    m_ui.pump();
    if (walk.readAhead && (!m_state.SearchRunning || m_state.StopRequested)) {
        walk.readAhead->stop();  // the rest of the walk reads little or nothing
    }
    return true;
}

void FolderScan::pumpForFolder(Walk& walk) {
    if (!walk.readAhead || walk.readAhead->reached(walk.place)) {
        pump(walk);
        return;
    }
    // Its listing would wait on the disk: the window waits for the helpers instead, alive.
    platform::ReadAhead& readAhead = *walk.readAhead;
    m_ui.pumpWhile(
        [&](std::chrono::milliseconds most) {
            return m_state.SearchRunning && !m_state.StopRequested &&
                   !readAhead.waitUntilWarm(walk.place, most);
        },
        kLongestWait,
        [&] {
            showTexts(walk);
            m_view.walkingAt(walk.path);
        });
    if (!m_state.SearchRunning || m_state.StopRequested) {
        readAhead.stop();
    }
}

void FolderScan::settleStatus(Walk& walk) {
    std::string_view paths = walk.unshown;
    while (!paths.empty()) {
        paths.remove_suffix(1);                           // its NUL
        const std::size_t start = paths.rfind('\0') + 1;  // 0 when it is the oldest
        const auto length = walk.root->fileLength(paths.data() + start);
        if (length && *length != 0) {
            walk.status.assign(kScanningPath)
                .append(walk.path, 0, walk.rootLength)
                .append(paths.substr(start));
            walk.statusOwed = true;
            break;
        }
        paths.remove_suffix(paths.size() - start);
    }
    walk.unshown.clear();
}

void FolderScan::showTexts(Walk& walk) {
    settleStatus(walk);
    if (walk.statusOwed) {
        walk.statusOwed = false;
        m_view.setStatusText(walk.status);
    }
    if (walk.countOwed) {
        walk.countOwed = false;
        m_view.setCountText(FoundCountText(m_junk.count(), m_state.JunkBytes));
    }
}

void FolderScan::SearchFolder(Walk& walk, const platform::Folder* parent, const char* name) {
    if (m_exclusions != nullptr) {
        // Left out as if it were not there: not even the pump of a visit. walk.real keeps
        // this folder until its files are matched.
        walk.real.assign(walk.realRoot).append(walk.path, walk.rootLength);
        if (m_exclusions->skipsFolder(walk.real, m_state.DriveScanMode)) {
            return;
        }
    }
    pumpForFolder(walk);
    if (!m_state.SearchRunning) {
        return;
    }
    auto folder =
        parent != nullptr ? parent->openSubfolder(name) : platform::Folder::openRoot(walk.path);
    if (!folder) {
        return;
    }
    if (parent == nullptr) {
        walk.root = &*folder;
    }
    if (walk.listings.size() <= walk.depth) {
        walk.listings.push_back(std::make_unique<platform::FolderListing>());
    }
    platform::FolderListing& listing = *walk.listings[walk.depth];
    if (listing.read(*folder)) {
        CollectJunk(walk, *folder, listing);

        // The subfolders, in listing order; their names stay in this depth's listing meanwhile.
        ++walk.depth;
        const std::size_t base = walk.path.size();
        walk.place.push_back(0);
        platform::FolderEntry entry;
        for (std::size_t cursor = 0; listing.next(cursor, entry);) {
            if (entry.isDirectory && !entry.name.starts_with('.')) {
                walk.path.append(entry.name).push_back(platform::kPathSeparator);
                SearchFolder(walk, &*folder, entry.name.data());
                walk.path.resize(base);
                ++walk.place.back();
            }
        }
        walk.place.pop_back();
        --walk.depth;
    }
    if (parent == nullptr) {
        showTexts(walk);  // while the root, which the unshown paths start from, is open
        walk.root = nullptr;
    }
}

void FolderScan::CollectJunk(Walk& walk, const platform::Folder& folder,
                             const platform::FolderListing& listing) {
    const std::string pattern = m_state.SearchPattern;
    const bool everyName = platform::matchesEveryName(pattern);
    const std::size_t base = walk.path.size();
    // walk.real holds this folder here.
    const bool mayExclude = m_exclusions != nullptr && m_exclusions->mayExcludeIn(walk.real);
    const std::size_t realBase = walk.real.size();

    platform::FolderEntry entry;
    for (std::size_t cursor = 0; listing.next(cursor, entry);) {
        if (!everyName && !platform::nameMatches(pattern, entry.name.data())) {
            continue;
        }
        const bool due = pump(walk);
        if (!m_state.SearchRunning || m_state.StopRequested) {
            return;
        }
        // Folders, links and devices have no length: the probe fails for them.
        if (!entry.isRegular) {
            continue;
        }
        const bool indexDat = endsInIndexDat(entry.name);
        if (indexDat || (m_state.DriveScanMode && !meetsJunkRule(entry.name))) {
            // Nothing is recorded: only the status line and the pump after a file that passes
            // the probe depend on it, and both matter only once the window can look.
            const bool shows = !indexDat;
            const bool deep = base - walk.rootLength + entry.name.size() > kLongestUnshownPath;
            if (!due && !(shows && deep)) {
                if (shows) {
                    walk.unshown.append(walk.path, walk.rootLength, base - walk.rootLength)
                        .append(entry.name)
                        .push_back('\0');
                    if (walk.unshown.size() > kUnshownBytes) {
                        settleStatus(walk);
                    }
                }
                continue;
            }
            const auto length = folder.fileLength(entry.name.data());
            if (!length || *length == 0) {
                continue;
            }
            if (shows) {
                walk.unshown.clear();
                walk.status.assign(kScanningPath).append(walk.path, 0, base).append(entry.name);
                walk.statusOwed = true;
            }
            if (due) {
                pump(walk);
            }
            continue;
        }
        if (mayExclude) {
            walk.real.resize(realBase);
            if (m_exclusions->excludes(walk.real.append(entry.name))) {
                continue;  // never junk: as if it were not there
            }
        }
        // The probe: the length read here is the one recorded, so a file that vanishes
        // afterwards cannot end the walk.
        const auto file = folder.fileInfo(entry.name.data());
        if (!file || file->length == 0) {
            continue;
        }
        walk.unshown.clear();
        walk.path.resize(base);
        walk.path.append(entry.name);
        if (m_state.DriveScanMode) {
            walk.status.assign(kScanningPath).append(walk.path);
        } else {
            walk.status.assign(kQuickScan);
        }
        walk.statusOwed = true;
        record(walk, *file);
        walk.path.resize(base);
        // Right after the pump at the start of this entry: only worth asking if that one ran.
        if (due) {
            pump(walk);
        }
    }
}

void FolderScan::record(Walk& walk, const platform::FileInfo& file) {
    const int position = m_junk.append(walk.path, walk.rootLength, file.id);
    m_junk.setSelected(position);
    m_junk.setSize(position, file.length);
    m_state.JunkBytes += file.length;
    walk.countOwed = true;
}

}  // namespace sweepwise
