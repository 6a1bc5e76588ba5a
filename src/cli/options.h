#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sweepwise::cli {

enum class Command { Scan, Clean, Help, Version };
enum class Format { Tsv, Json };

// What the command line asks for. Without a location option the scan is the quick one.
struct Options {
    Command command = Command::Help;
    bool temp = false;     // the temporary folders
    bool cache = false;    // the cache folder
    bool cookies = false;  // the cookie folder
    bool allDrives = false;
    std::vector<std::string> drives;  // each ending with a separator
    Format format = Format::Tsv;
    bool null = false;
    bool yes = false;
    std::optional<std::string> from;  // "-" for standard input

    bool quick() const { return !temp && !cache && !cookies && !allDrives && drives.empty(); }
};

struct Parsed {
    std::optional<Options> options;
    std::string error;  // why the arguments were refused, for the user
};

Parsed parseArguments(const std::vector<std::string>& arguments);

}  // namespace sweepwise::cli
