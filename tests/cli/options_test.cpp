/*
 * Table-driven checks of parseArguments. Every accepted command line must yield the listed
 * location selection, field by field. Every refused one must yield no options and exactly the
 * listed error. Both tables feed parameterized suites named after each case's name field, and
 * named_case's PrintTo prints that same name on failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"
#include "common/named_case.h"

namespace sweepwise::cli {
namespace {

using Args = std::vector<std::string>;

using test::PrintTo;

// One accepted command line and the selection it should give; quick is compared through the
// quick() accessor, the rest field by field.
struct SelectionCase {
    const char* name;
    Args arguments;
    bool quick, temp, cache, cookies, allDrives;
    std::vector<std::string> drives;
};

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, ChoosesTheRoots) {
    const SelectionCase& c = GetParam();
    const Parsed parsed = parseArguments(c.arguments);
    // Stops the case before the empty options would be read, and prints the parser's reason.
    ASSERT_TRUE(parsed.options) << parsed.error;
    const Options& o = *parsed.options;
    EXPECT_EQ(o.quick(), c.quick);
    EXPECT_EQ(o.temp, c.temp);
    EXPECT_EQ(o.cache, c.cache);
    EXPECT_EQ(o.cookies, c.cookies);
    EXPECT_EQ(o.allDrives, c.allDrives);
    EXPECT_EQ(o.drives, c.drives);
}

// A bare command means the quick scan, and any location option turns it off. --drive takes its
// path as the next argument or after "=", keeps the given order, and appends a missing "/", so
// "/mnt/a" becomes "/mnt/a/".
const SelectionCase kSelectionCases[] = {
    {"nothing_is_the_quick_scan", {"scan"}, true, false, false, false, false, {}},
    {"quick_said", {"clean", "--quick"}, true, false, false, false, false, {}},
    {"folders", {"scan", "--temp", "--cookies"}, false, true, false, true, false, {}},
    {"drives_get_their_separator",
     {"scan", "--drive", "/mnt/a", "--drive=/mnt/b/", "--all-drives"},
     false,
     false,
     false,
     false,
     true,
     {"/mnt/a/", "/mnt/b/"}},
    {"cache", {"scan", "--cache"}, false, false, true, false, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Selections, SelectionTest, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    Args arguments;
    std::string error;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, SaysWhy) {
    const Parsed parsed = parseArguments(GetParam().arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// Messages are compared byte for byte, so any change to the parser's wording means changing this
// table.
const RefusalCase kRefusalCases[] = {
    {"no_command", {"--temp"}, "缺少命令：scan 或 clean。"},
    {"unknown_command", {"purge"}, "未知的命令：purge（应为 scan 或 clean）"},
    {"second_command", {"scan", "clean"}, "多余的参数：clean"},
    {"unknown_option", {"scan", "--fast"}, "未知的选项：--fast"},
    {"relative_drive", {"scan", "--drive", "mnt"}, "--drive 的路径必须是绝对路径：mnt"},
    {"drive_without_path", {"scan", "--drive"}, "--drive 需要一个路径。"},
    {"unknown_format", {"scan", "--format", "xml"}, "--format 应为 tsv 或 json。"},
    {"null_with_json", {"scan", "--null", "--format", "json"}, "--null 只用于 tsv 格式。"},
    {"quick_with_a_location", {"scan", "--quick", "--temp"}, "--quick 不能与其他位置选项同用。"},
    {"yes_on_a_scan", {"scan", "--yes"}, "--yes 和 --from 只用于 clean。"},
    {"from_without_a_file", {"clean", "--from"}, "--from 需要一个文件名，或 - 表示标准输入。"},
    {"value_on_a_flag", {"clean", "--yes=1"}, "选项 --yes 不带参数。"},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sweepwise::cli
