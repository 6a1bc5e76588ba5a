/*
 * Turns the argument list into Options in one pass, then checks the combinations no single
 * argument can catch. Each argument is either the one command word or an option, and an option's
 * value is either attached after "=" or taken from the next argument. Help and version end parsing
 * at once. Every refusal comes back as a Parsed with no options and a message for the user, so the
 * caller never gets half-filled options.
 */
#include "cli/options.h"

#include <string_view>

#include "platform/paths.h"

namespace sweepwise::cli {

namespace {

Parsed refuse(std::string why) {
    return {std::nullopt, std::move(why)};
}

}  // namespace

Parsed parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    bool quick = false;
    bool commandGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A copy, because an attached value is cut off the end of it below.
        std::string argument = arguments[i];
        std::optional<std::string> value;
        // "--name=value" and "--name value" are the same.
        if (const std::size_t equals = argument.find('=');
            argument.starts_with("--") && equals != std::string::npos) {
            // For example "--format=json" leaves argument "--format" and value "json". An argument
            // not starting with "--", such as "-0=x", is never split.
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        // Prefers the attached value; otherwise it consumes the next argument by advancing i, so
        // the loop does not read that argument again. It gives nothing at the end of the list.
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        const bool takesValue =
            argument == "--format" || argument == "--from" || argument == "--drive";
        // An option that takes no value refuses one given with "=", as in "--yes=1".
        if (value && !takesValue) {
            return refuse("选项 " + argument + " 不带参数。");
        }
        // Arguments after help or version are not examined, so "--help --bogus" still asks for
        // help.
        if (argument == "--help" || argument == "-h") {
            options.command = Command::Help;
            return {options, {}};
        }
        if (argument == "--version") {
            options.command = Command::Version;
            return {options, {}};
        }
        // A value taken by takeValue never reaches this test, so "--drive scan" gives a drive and
        // not a command.
        if (!argument.starts_with("-")) {
            if (commandGiven) {
                return refuse("多余的参数：" + argument);
            }
            if (argument == "scan") {
                options.command = Command::Scan;
            } else if (argument == "clean") {
                options.command = Command::Clean;
            } else {
                return refuse("未知的命令：" + argument + "（应为 scan 或 clean）");
            }
            commandGiven = true;
        } else if (argument == "--quick") {
            quick = true;
        } else if (argument == "--temp") {
            options.temp = true;
        } else if (argument == "--cache") {
            options.cache = true;
        } else if (argument == "--cookies") {
            options.cookies = true;
        } else if (argument == "--all-drives") {
            options.allDrives = true;
        } else if (argument == "--drive") {
            std::optional<std::string> drive = takeValue();
            if (!drive || drive->empty()) {
                return refuse("--drive 需要一个路径。");
            }
            if (!platform::isAbsolutePath(*drive)) {
                return refuse("--drive 的路径必须是绝对路径：" + *drive);
            }
            // A drive such as an absolute path without a trailing separator gets the platform
            // separator appended, so each entry in drives ends with one.
            if (!drive->ends_with(platform::kPathSeparator)) {
                drive->push_back(platform::kPathSeparator);
            }
            options.drives.push_back(std::move(*drive));
        } else if (argument == "--format") {
            const std::optional<std::string> format = takeValue();
            // A missing value compares unequal to both names, so it falls through to the refusal.
            if (format == "tsv") {
                options.format = Format::Tsv;
            } else if (format == "json") {
                options.format = Format::Json;
            } else {
                return refuse("--format 应为 tsv 或 json。");
            }
        } else if (argument == "--null" || argument == "-0") {
            options.null = true;
        } else if (argument == "--yes") {
            options.yes = true;
        } else if (argument == "--from") {
            options.from = takeValue();
            // "-" passes here, as it is not empty.
            if (!options.from || options.from->empty()) {
                return refuse("--from 需要一个文件名，或 - 表示标准输入。");
            }
        } else {
            return refuse("未知的选项：" + argument);
        }
    }
    if (!commandGiven) {
        return refuse("缺少命令：scan 或 clean。");
    }
    // Options::quick() is true only when no location option was given, so "--quick" together with
    // "--temp" is refused, while leaving out every location option makes the scan quick with or
    // without "--quick".
    if (quick && !options.quick()) {
        return refuse("--quick 不能与其他位置选项同用。");
    }
    if (options.null && options.format == Format::Json) {
        return refuse("--null 只用于 tsv 格式。");
    }
    if (options.command == Command::Scan && (options.yes || options.from)) {
        return refuse("--yes 和 --from 只用于 clean。");
    }
    return {options, {}};
}

}  // namespace sweepwise::cli
