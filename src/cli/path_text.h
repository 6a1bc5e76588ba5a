#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sweepwise::cli {

// A path as one line of text that gives back the same bytes: a backslash, a tab, a line break,
// every other control character and every byte that is not part of valid UTF-8 are written
// as backslash escapes (\\ \t \n \r \xHH); everything else stands as it is.
std::string escapePath(std::string_view path);

// The bytes of an escaped path; nothing when an escape is not one that escapePath writes.
std::optional<std::string> unescapePath(std::string_view text);

// A text as a JSON string, quotes included; the text must be valid UTF-8, as escaped paths are.
std::string jsonString(std::string_view text);

}  // namespace sweepwise::cli
