/*
 * Reads, parses and appends to the user's keep file. parseKeepList sorts each absolute line into
 * files or folders by its trailing separator and reports every other line. readKeepList reads at
 * most kLargestKeepFile bytes and turns each failed read into one problem sentence; a missing file
 * is not a problem. KeepRow appends a row's path, or its folder, to the file, and only after that
 * succeeds removes the rows it covers and totals JunkBytes again.
 */
#include "scan/keep_list.h"

#include "platform/paths.h"
#include "platform/user_file.h"

namespace sweepwise {

namespace {

std::string quoted(std::string_view text) {
    return std::string("“").append(text).append("”");
}

}  // namespace

KeepList parseKeepList(std::string_view text, std::string_view fileName,
                       std::vector<std::string>& problems) {
    KeepList list;
    // Comment and empty lines are counted too, so the reported number matches the line in the
    // file.
    int number = 0;
    platform::forEachLine(text, [&](std::string_view line) {
        ++number;
        if (line.empty() || line.starts_with('#')) {
            return;
        }
        // A path holding a NUL is rejected along with relative paths.
        if (!platform::isAbsolutePath(line) || line.find('\0') != std::string_view::npos) {
            problems.push_back(std::string("保留列表 ")
                                   .append(fileName)
                                   .append(" 第 ")
                                   .append(std::to_string(number))
                                   .append(" 行不是绝对路径，已跳过：")
                                   .append(quoted(line)));
            return;
        }
        (line.ends_with(platform::kPathSeparator) ? list.folders : list.files).emplace_back(line);
    });
    return list;
}

KeepList readKeepList(platform::System& system, std::vector<std::string>& problems) {
    const auto path = system.keepListPath();
    if (!path) {
        return {};
    }
    std::string text;
    const char* why = nullptr;
    switch (platform::readSmallFile(*path, kLargestKeepFile, text)) {
        case platform::ReadOutcome::Read:
            return parseKeepList(text, *path, problems);
        case platform::ReadOutcome::Missing:
            // A missing keep file just means nothing is kept, so nothing is reported.
            return {};
        case platform::ReadOutcome::NotRegular:
            why = "它不是普通文件";
            break;
        case platform::ReadOutcome::Unreadable:
            why = "无法读取它";
            break;
        case platform::ReadOutcome::TooBig:
            why = "它大于 1 MB";
            break;
    }
    problems.push_back(
        std::string("未使用保留列表 ").append(*path).append("：").append(why).append("。"));
    return {};
}

KeepOutcome KeepRow(JunkList& junk, ScanState& state, platform::System& system, int position,
                    KeepWhat what) {
    // For a position not in the list, the default outcome is returned: not kept, with no notice.
    if (!junk.contains(position)) {
        return {};
    }
    const std::string path(junk.path(position));
    std::string line = path;
    if (what == KeepWhat::Folder) {
        line.assign(platform::folderOf(path));
    }
    const auto file = system.keepListPath();
    if (!file) {
        return {false, "不知道保留列表放在哪里（找不到用户的配置文件夹），未能保留 " +
                           quoted(line) + "。"};
    }
    // One path a line: a name that holds a line break cannot be written there.
    if (line.find('\n') != std::string::npos) {
        return {false, "文件名含有换行符，无法写入保留列表：" + quoted(line) + "。"};
    }
    switch (platform::appendLine(*file, line)) {
        case platform::AppendOutcome::Appended:
            break;
        case platform::AppendOutcome::FolderNotCreated:
            return {false,
                    "无法创建保留列表所在的文件夹，未能保留 " + quoted(line) + "：" + *file + "。"};
        case platform::AppendOutcome::NotRegular:
            return {false, "保留列表 " + *file + " 不是普通文件，未能保留 " + quoted(line) + "。"};
        case platform::AppendOutcome::Unwritable:
            return {false, "无法写入保留列表 " + *file + "，未能保留 " + quoted(line) + "。"};
    }

    // A file removes only the exact row; a folder removes every row whose path starts with it.
    junk.removeRows([&](std::string_view row, std::size_t) {
        return what == KeepWhat::File ? row == line : row.starts_with(line);
    });
    // The total is rebuilt from the remaining rows, and rows marked kNoSize add nothing.
    state.JunkBytes = 0;
    for (int row = 1; row <= junk.count(); ++row) {
        if (junk.size(row) != JunkList::kNoSize) {
            state.JunkBytes += junk.size(row);
        }
    }
    return {true, {}};
}

}  // namespace sweepwise
