/*
 * Records every entry below a folder as a map from its backslash-separated path relative to that
 * folder to a short description, so that two snapshots can be compared. walk lists one folder with
 * FindFirstFileW and FindNextFileW, skips the dot entries and recurses into each entry
 * isRealFolder accepts. A folder that cannot be listed adds nothing.
 */
#include "common/tree_snapshot.h"

#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

namespace sweepwise::test {

namespace {

// "file <length> <attributes>" keeps what deletion may change: the read-only bit among them.
std::string describe(const WIN32_FIND_DATAW& entry) {
    // Checked first, so a reparse point that is also a folder is described as a link.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return "link";
    }
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "folder";
    }
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301.
    const std::uint64_t length = (std::uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    return "file " + std::to_string(length) + " " +
           std::to_string(entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
}

// FindFirstFileW rather than the backend's own listing, so that the two check each other.
void walk(const std::string& folder, const std::string& prefix,
          std::map<std::string, std::string>& found) {
    const auto pattern = platform::widePath(folder + "*");
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        pattern ? ::FindFirstFileW(pattern->c_str(), &entry) : INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name = platform::toWtf8(entry.cFileName);
        if (name == "." || name == "..") {
            continue;
        }
        found[prefix + name] = describe(entry);
        if (platform::isRealFolder(entry.dwFileAttributes)) {
            walk(folder + name + "\\", prefix + name + "\\", found);
        }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

}  // namespace

std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> found;
    // The trailing backslash lets walk append the asterisk and each name directly.
    walk(folder.ends_with('\\') ? folder : folder + "\\", "", found);
    return found;
}

}  // namespace sweepwise::test
