#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sweepwise::platform {

// Warms the kernel's caches for a walk of one tree: helper threads list its folders in the
// walk's order (depth-first, files before subfolders, dot-folders skipped, no link followed, no
// mount crossed), a bounded distance ahead of it, and look up the files it will ask about.
// Nothing they read reaches anyone: the walk makes its own calls and merely finds them fast, so
// a tree that changes meanwhile gives the walk what it would have given anyway.
class ReadAhead {
public:
    // The files of a folder whose lengths the walk will ask for, by name; called on the helper
    // threads, so it must touch no shared state.
    using Wanted = bool (*)(std::string_view name);

    // Starts warming the tree below the root (a folder path), or gives nothing when there is
    // nothing to gain: switched off (SWEEPWISE_READ_AHEAD=0; a number sets the helper count),
    // or the system lacks what it needs. It ends by itself once a run of folders came without a
    // disk read (SWEEPWISE_READ_AHEAD_WARM sets how many; 0 never).
    static std::unique_ptr<ReadAhead> start(const std::string& root, Wanted wanted);

    // Folders listed by every read-ahead of this process, so far.
    static std::uint64_t foldersListed();

    // The walk has entered one more folder: the helpers may go that much further.
    void entered();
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
