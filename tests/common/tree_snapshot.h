#pragma once

#include <map>
#include <set>
#include <string>

namespace sweepwise::test {

// Every entry below a folder, links not followed, as relative path -> what it is: "folder",
// "file <length> <mode>", "link <target>", "fifo", "socket", "device" or "other". Comparing two
// snapshots shows what was deleted, added or changed anywhere in a fixture.
std::map<std::string, std::string> snapshot(const std::string& folder);

// The entries of before that are missing from after.
inline std::map<std::string, std::string> removed(const std::map<std::string, std::string>& before,
                                                  const std::map<std::string, std::string>& after) {
    std::map<std::string, std::string> gone;
    for (const auto& [path, what] : before) {
        if (!after.contains(path)) {
            gone.emplace(path, what);
        }
    }
    return gone;
}
// Only their paths: what a deletion took.
inline std::set<std::string> removedPaths(const std::map<std::string, std::string>& before,
                                          const std::map<std::string, std::string>& after) {
    std::set<std::string> paths;
    for (const auto& [path, what] : removed(before, after)) {
        paths.insert(path);
    }
    return paths;
}

}  // namespace sweepwise::test
