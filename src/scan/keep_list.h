#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "junklist/junk_list.h"
#include "platform/system.h"
#include "scan/scan_state.h"

namespace sweepwise {

// What the user chose never to be offered again: files, and folders with everything below them.
struct KeepList {
    std::vector<std::string> files;
    std::vector<std::string> folders;  // each ending with "/"
};

// A keep file bigger than this is not read at all.
inline constexpr std::size_t kLargestKeepFile = 1024 * 1024;

// Reads the keep file's text: one absolute path a line, a folder when it ends with "/"; empty
// lines and lines that start with "#" say nothing. Every line that is passed over adds a
// sentence to `problems` that names it and says why.
KeepList parseKeepList(std::string_view text, std::string_view fileName,
                       std::vector<std::string>& problems);

// Reads the user's keep file; a file that cannot be read keeps nothing and adds its problem.
KeepList readKeepList(platform::System& system, std::vector<std::string>& problems);

enum class KeepWhat { File, Folder };

struct KeepOutcome {
    bool kept = false;
    std::string notice;  // for the user when it could not be kept; empty otherwise
};

// Adds the file of a row, or the folder that holds it, to the user's keep file, and takes every
// row that it covers out of the junk list. JunkBytes becomes the total of the rows that stay,
// as if the kept files had never been found.
KeepOutcome KeepRow(JunkList& junk, ScanState& state, platform::System& system, int position,
                    KeepWhat what);

}  // namespace sweepwise
