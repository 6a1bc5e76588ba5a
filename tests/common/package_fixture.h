#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/fixture.h"

namespace sweepwise::test {

// A dpkg database in a fixture folder: one list a package, each line a path it owns, and the
// diversions as (from, to, package). Gives the folder to read it from.
inline std::string writeDpkgDatabase(
    const TempTree& tree, const std::map<std::string, std::vector<std::string>>& packages,
    const std::vector<std::vector<std::string>>& diversions = {}) {
    const std::string admin = tree.folder("dpkg");
    tree.folder("dpkg/info");
    for (const auto& [name, paths] : packages) {
        std::ofstream list(admin + "/info/" + name + ".list");
        list << "/.\n";
        for (const std::string& path : paths) {
            list << path << '\n';
        }
    }
    std::ofstream divert(admin + "/diversions");
    for (const auto& lines : diversions) {
        for (const std::string& line : lines) {
            divert << line << '\n';
        }
    }
    return admin;
}

}  // namespace sweepwise::test
