#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sweepwise::platform {

enum class ReadOutcome { Read, Missing, NotRegular, Unreadable, TooBig };

// Reads a small regular file whole; anything else (a folder, a FIFO, a device) is not opened
// for reading, so it cannot block or be changed by the read.
ReadOutcome readSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents);

// Calls `line` with each line of a text, without its newline; a last line needs none.
template <typename Line>
void forEachLine(std::string_view text, Line&& line) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        line(text.substr(at, end - at));
        at = end + 1;
    }
}

enum class AppendOutcome { Appended, FolderNotCreated, NotRegular, Unwritable };

// Appends a line (given without its final newline) at the end of a text file, creating the file
// and its missing folders for this user alone, and waits until it is on disk. What the file
// held is never rewritten; a last line without its newline gets one first.
AppendOutcome appendLine(const std::string& path, std::string_view line);

}  // namespace sweepwise::platform
