/*
 * Pins down the WTF-8 conversions and path handling that every wide Win32 call goes through.
 * toWtf8 and toUtf16 must invert each other for any UTF-16, including unpaired surrogates. toUtf16
 * must refuse bytes no UTF-16 text maps to. isAbsolutePath and widePath must decide which paths
 * get the long form.
 */
#include "platform/windows/wtf8.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/paths.h"
#include "platform/windows/native_folder.h"

namespace sweepwise::platform {
namespace {

constexpr wchar_t kHigh = 0xD83D;  // with kLow, U+1F600
constexpr wchar_t kLow = 0xDE00;

// utf16 and wtf8 are the same text in each form, and each conversion must map one to the other.
struct ConversionCase {
    const char* name;
    std::wstring utf16;
    std::string wtf8;
};

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, GoesBothWaysUnchanged) {
    EXPECT_EQ(toWtf8(GetParam().utf16), GetParam().wtf8);
    EXPECT_EQ(toUtf16(GetParam().wtf8), GetParam().utf16);
}

// Lone surrogates get their own three-byte sequences instead of being rejected or replaced, so any
// UTF-16 name, well formed or not, survives the round trip. A high surrogate pairs only with a low
// one right after it: in high_before_high the first stays lone and the second forms the pair.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConversionTest,
    ::testing::Values(
        ConversionCase{"empty", L"", ""},
        ConversionCase{"ascii", L"C:\\Temp\\a b.tmp", "C:\\Temp\\a b.tmp"},
        ConversionCase{"two_bytes", L"caf\u00e9", "caf\xc3\xa9"},
        ConversionCase{"cjk", L"\u6587\u4ef6\u5939", "\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9"},
        ConversionCase{"pair_is_one_four_byte_sequence", {kHigh, kLow}, "\xf0\x9f\x98\x80"},
        ConversionCase{"last_code_point", {wchar_t(0xDBFF), wchar_t(0xDFFF)}, "\xf4\x8f\xbf\xbf"},
        ConversionCase{"lone_high_surrogate", {L'a', kHigh}, "a\xed\xa0\xbd"},
        ConversionCase{"lone_low_surrogate",
                       {kLow, L'b'},
                       "\xed\xb8\x80"
                       "b"},
        ConversionCase{"low_before_high_is_no_pair", {kLow, kHigh}, "\xed\xb8\x80\xed\xa0\xbd"},
        ConversionCase{"high_before_high", {kHigh, kHigh, kLow}, "\xed\xa0\xbd\xf0\x9f\x98\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IllFormedCase {
    const char* name;
    std::string bytes;
};

class IllFormedTest : public ::testing::TestWithParam<IllFormedCase> {};

// Bytes that no UTF-16 text converts to give nullopt rather than a best guess.
TEST_P(IllFormedTest, HasNoUtf16) {
    EXPECT_EQ(toUtf16(GetParam().bytes), std::nullopt);
}

// The last case is the lone high and lone low encodings placed side by side. A real pair has only
// its four-byte form, so this spelling is refused and the four-byte form stays the only spelling
// of a pair.
INSTANTIATE_TEST_SUITE_P(Bytes, IllFormedTest,
                         ::testing::Values(IllFormedCase{"stray_ff", "a\xff"},
                                           IllFormedCase{"stray_continuation", "\x80"},
                                           IllFormedCase{"overlong_two_bytes", "\xc0\xaf"},
                                           IllFormedCase{"overlong_three_bytes", "\xe0\x80\xaf"},
                                           IllFormedCase{"beyond_10ffff", "\xf4\x90\x80\x80"},
                                           IllFormedCase{"cut_short", "\xe6\x96"},
                                           IllFormedCase{"continuation_missing", "\xe6\x41\x87"},
                                           IllFormedCase{"pair_spelled_as_two_surrogates",
                                                         "\xed\xa0\xbd\xed\xb8\x80"}),
                         [](const auto& info) { return std::string(info.param.name); });

// absolute is what isAbsolutePath must say; wide is what widePath must give, or nullopt when no
// wide path exists.
struct PathCase {
    const char* name;
    std::string path;
    bool absolute;
    std::optional<std::wstring> wide;
};

class PathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTest, IsAbsoluteAndReachesTheWideCallsAsExpected) {
    EXPECT_EQ(isAbsolutePath(GetParam().path), GetParam().absolute);
    EXPECT_EQ(widePath(GetParam().path), GetParam().wide);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    ::testing::Values(
        PathCase{"drive_path_gets_the_long_form", "C:\\Temp\\a.tmp", true,
                 L"\\\\?\\C:\\Temp\\a.tmp"},
        PathCase{"folder_with_final_separator", "c:\\Temp\\", true, L"\\\\?\\c:\\Temp\\"},
        PathCase{"trailing_dot_is_kept", "C:\\Temp\\a.", true, L"\\\\?\\C:\\Temp\\a."},
        PathCase{"unc_gets_the_long_form", "\\\\server\\share\\a", true,
                 L"\\\\?\\UNC\\server\\share\\a"},
        PathCase{"long_form_stays", "\\\\?\\C:\\a", true, L"\\\\?\\C:\\a"},
        PathCase{"dot_dot_is_left_to_win32", "C:\\a\\..\\b", true, L"C:\\a\\..\\b"},
        PathCase{"forward_slashes_are_left_to_win32", "C:/a/b", true, L"C:/a/b"},
        PathCase{"doubled_separator_is_left_to_win32", "C:\\a\\\\b", true, L"C:\\a\\\\b"},
        PathCase{"relative", "a\\b", false, L"a\\b"},
        PathCase{"rooted_on_the_current_drive", "\\a", false, L"\\a"},
        PathCase{"drive_relative", "C:a", false, L"C:a"},
        PathCase{"nul_inside", std::string("C:\\a\0b", 6), true, std::nullopt},
        PathCase{"not_wtf8", "C:\\\xff", true, std::nullopt},
        PathCase{"lone_surrogate", "C:\\\xed\xa0\xbd", true, std::wstring(L"\\\\?\\C:\\") + kHigh}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sweepwise::platform
