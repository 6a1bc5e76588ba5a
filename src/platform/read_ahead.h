#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sweepwise::platform {

// Warms the kernel's caches for a walk of one tree: helper threads list its folders in the
// walk's order (depth-first, files before subfolders, dot-folders skipped, no link followed, no
// mount crossed), a bounded distance ahead of it, and look up the files it will ask about.
// Nothing they read reaches anyone: the walk makes its own calls and merely finds them fast, so
// a tree that changes meanwhile gives the walk what it would have given anyway.
class ReadAhead {
public:
    // The files of a folder whose lengths the walk will ask for, by name; called on the helper
    // threads, so it must touch no shared state. The first file of each folder is looked up
    // too, whatever its name.
    using Wanted = bool (*)(std::string_view name);

    // A folder's place in the walk: for each folder on the way down from the root, the index of
    // the next one among its subfolders that a walk enters (not those whose names begin with
    // "."), in listing order. The root's place is empty; places compare in the walk's order.
    using Place = std::vector<std::uint32_t>;

    // Starts warming the tree below the root (a folder path), or gives nothing when there is
    // nothing to gain: switched off (SWEEPWISE_READ_AHEAD=0; a number sets the helper count),
    // or the system lacks what it needs. It ends by itself once a run of folders came without a
    // disk read (SWEEPWISE_READ_AHEAD_WARM sets how many; 0 never). SWEEPWISE_READ_AHEAD_DELAY
    // makes each helper wait that many milliseconds before it lists a folder and again before
    // it looks up the folder's files: tests stand in for a slow disk with it.
    static std::unique_ptr<ReadAhead> start(const std::string& root, Wanted wanted);

    // Folders listed by every read-ahead of this process, so far.
    static std::uint64_t foldersListed();

    // The walk is about to list the folder at the place: the helpers leave what lies behind it
    // and may go that much further. True when the folder is as warm as they will make it:
    // listed and its files looked up, or not theirs to list (they have ended, or never met it),
    // or the tree seems cached already.
    bool reached(const Place& place);
    // Waits at most that long for the folder at the place to be warm; true once it is.
    bool waitUntilWarm(const Place& place, std::chrono::milliseconds most);
    // Ends the reading at once; the helpers finish the call they are in and end. Cheap, and safe
    // to call more than once.
    void stop();

    // Stops and waits for the helpers: none outlives its read-ahead.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    struct Impl;

private:
    explicit ReadAhead(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace sweepwise::platform
