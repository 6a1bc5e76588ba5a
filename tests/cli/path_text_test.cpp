/*
 * Checks that escapePath makes any byte string one line of text that unescapePath turns back into
 * the same bytes, that unescapePath refuses text escaping never writes, and what jsonString
 * quotes.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/path_text.h"
#include "common/named_case.h"

namespace sweepwise::cli {
namespace {

using test::PrintTo;

struct EscapeCase {
    const char* name;
    std::string path;
    std::string text;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, OneLineOfTextGivesBackTheSameBytes) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escapePath(c.path), c.text);
    EXPECT_EQ(unescapePath(c.text), c.path);
    // The length argument keeps the NUL in the searched set; a plain literal would end before it.
    EXPECT_EQ(escapePath(c.path).find_first_of(std::string("\t\n\r\0", 4)), std::string::npos);
}

// Valid UTF-8 passes unchanged. Backslashes are doubled, and tab, newline and return get letter
// escapes. Other controls and each byte of invalid UTF-8 become \xHH, so a literal "\x41" keeps
// its text only by doubling its backslash.
const EscapeCase kEscapeCases[] = {
    {"plain", "/tmp/a b.tmp", "/tmp/a b.tmp"},
    {"chinese_stays", "/tmp/垃圾.tmp", "/tmp/垃圾.tmp"},
    {"astral_stays", "/tmp/\xF0\x9F\x98\x80.tmp", "/tmp/\xF0\x9F\x98\x80.tmp"},
    {"backslash", "C:\\Temp\\a.tmp", "C:\\\\Temp\\\\a.tmp"},
    {"tab_newline_return", "/t\tn\nr\r.tmp", "/t\\tn\\nr\\r.tmp"},
    {"other_controls", std::string("/\x01\x1f\x7f", 4), "/\\x01\\x1f\\x7f"},
    {"invalid_bytes", "/\xff\xfe.tmp", "/\\xff\\xfe.tmp"},
    {"truncated_sequence", "/\xe5\x9e.tmp", "/\\xe5\\x9e.tmp"},
    {"overlong_slash", "/\xc0\xaf", "/\\xc0\\xaf"},
    {"surrogate_half_as_written_on_windows", "/\xed\xa0\x80", "/\\xed\\xa0\\x80"},
    {"escape_look_alike", "/\\x41", "/\\\\x41"},
};

INSTANTIATE_TEST_SUITE_P(Paths, EscapeTest, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnescapeTest, RefusesWhatEscapingNeverWrites) {
    for (const char* text : {"/a\\", "/a\\q", "/a\\x4", "/a\\xg0", "/a\\u0041"}) {
        EXPECT_EQ(unescapePath(text), std::nullopt) << text;
    }
    EXPECT_EQ(unescapePath("/a\\x4A"), "/aJ");  // either case of hexadecimal digits
}

TEST(JsonStringTest, QuotesBackslashesAndControls) {
    EXPECT_EQ(jsonString("a\"b\\c\x01"), "\"a\\\"b\\\\c\\u0001\"");
    EXPECT_EQ(jsonString("垃圾"), "\"垃圾\"");
}

}  // namespace
}  // namespace sweepwise::cli
