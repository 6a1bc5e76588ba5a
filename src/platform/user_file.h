#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sweepwise::platform {

enum class ReadOutcome { Read, Missing, NotRegular, Unreadable, TooBig };

// Reads a small regular file whole; anything else (a folder, a FIFO, a device) is not opened
// for reading, so it cannot block or be changed by the read.
ReadOutcome readSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents);

enum class AppendOutcome { Appended, FolderNotCreated, NotRegular, Unwritable };

// Appends a line (given without its final newline) at the end of a text file, creating the file
// and its missing folders for this user alone, and waits until it is on disk. What the file
// held is never rewritten; a last line without its newline gets one first.
AppendOutcome appendLine(const std::string& path, std::string_view line);

}  // namespace sweepwise::platform
