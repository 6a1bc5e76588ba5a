/*
 * Checks HostSystem against the live process on Windows: the temporary file and folder it names,
 * the profile and application data folders it derives from environment variables, its fixed
 * drives, its clock, and endProgramNow. Environment sets variables for one test and restores them
 * when it goes out of scope, so tests that change TMP, USERPROFILE or APPDATA leave the process as
 * they found it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "common/fixture.h"
#include "common/tree_snapshot.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

namespace sweepwise::platform {
namespace {

using test::TempTree;

// Reads a variable as WTF-8. An unset or empty variable gives nullopt, and so does one of 4096
// characters or more, because the call then reports the size it needs instead of a length.
std::optional<std::string> variable(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
    if (length == 0 || length >= 4096) {
        return std::nullopt;
    }
    return toWtf8(std::wstring_view(value, length));
}

// Sets process environment variables for one test and puts them back afterwards.
class Environment {
public:
    // Puts each variable back to the value it had before its first set; a saved nullopt deletes
    // the variable.
    ~Environment() {
        for (const auto& [name, value] : m_saved) {
            ::SetEnvironmentVariableW(name.c_str(), value ? toUtf16(*value)->c_str() : nullptr);
        }
    }
    void set(const wchar_t* name, const std::optional<std::string>& value) {
        // try_emplace keeps the first saved value, so setting one variable twice in a test still
        // restores the original.
        m_saved.try_emplace(name, variable(name));
        ::SetEnvironmentVariableW(name, value ? toUtf16(*value)->c_str() : nullptr);
    }

private:
    std::map<std::wstring, std::optional<std::string>> m_saved;
};

// name labels the instance, prefix goes to TemporaryFile, and stem is the start of the file name
// it must produce.
struct StemCase {
    const char* name;
    std::string prefix;
    std::string stem;
};

class TemporaryFileTest : public ::testing::TestWithParam<StemCase> {};

TEST_P(TemporaryFileTest, GivesTheFolderAndLeavesOneNewEmptyFileEachCall) {
    TempTree tree;
    Environment environment;
    // TMP points at the tree so that the files TemporaryFile leaves can be counted there.
    environment.set(L"TMP", tree.root());
    HostSystem system;

    EXPECT_EQ(system.TemporaryFile(GetParam().prefix), tree.root());
    EXPECT_EQ(system.TemporaryFile(GetParam().prefix), tree.root());
    const auto files = test::snapshot(tree.root());
    // Two calls give two distinct files, so the second call must not reuse the first name.
    ASSERT_EQ(files.size(), 2u);
    // Windows writes the number in upper case, Wine in lower case.
    const std::regex name(GetParam().stem + "[0-9A-Fa-f]{1,4}\\.tmp");
    for (const auto& [file, what] : files) {
        EXPECT_TRUE(std::regex_match(file, name)) << file;
        EXPECT_EQ(what, "file 0 0") << file;
    }
}

// The prefix is cut to three characters, not bytes, and a surrogate pair counts as one character
// and is never split. A separator becomes an underscore, so the file is made in the folder rather
// than below it.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, TemporaryFileTest,
    ::testing::Values(StemCase{"empty_prefix_is_TMP", "", "TMP"},
                      StemCase{"three_characters_are_kept", "abcd", "abc"},
                      StemCase{"cjk", "\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9\xe5\x90\x8d",
                               "\xe6\x96\x87\xe4\xbb\xb6\xe5\xa4\xb9"},
                      StemCase{"pair_is_not_cut", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
                               "\xf0\x9f\x98\x80"},
                      StemCase{"separator_stays_in_the_folder", "a\\b", "a_b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemTest, TemporaryFileStillGivesTheFolderWhenNoFileCanBeMade) {
    TempTree tree;
    Environment environment;
    // TMP names a folder that does not exist, with a final separator. The folder is still returned
    // as given, and no file appears anywhere in the tree.
    const std::string missing = tree.path("missing\\");
    environment.set(L"TMP", missing);
    EXPECT_EQ(HostSystem().TemporaryFile(""), missing);
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{});
}

TEST(SystemTest, WindowsTemporaryFolderIsBelowTheWindowsFolder) {
    const auto windows = variable(L"windir");
    ASSERT_TRUE(windows);
    EXPECT_EQ(HostSystem().GetWinTemdir(), *windows + "\\Temp");
}

const std::string kInternetFiles = "\\Local Settings\\Temporary Internet Files";

TEST(SystemTest, ProfileFoldersOfTheOldLayoutWhereTheProfileHasThem) {
    TempTree profile;
    profile.folder("Local Settings\\Temporary Internet Files");
    profile.folder("Cookies");
    const std::string root = profile.root().substr(0, profile.root().size() - 1);
    Environment environment;
    HostSystem system;
    for (const std::string& value : {root, profile.root()}) {
        environment.set(L"USERPROFILE", value);
        EXPECT_EQ(system.GetNetTemdir(), root + kInternetFiles) << value;
        EXPECT_EQ(system.GetCookiesDir(), root + "\\Cookies") << value;
    }
}

// Without the old folders the shell's own are used, or none when it knows of none: never the
// old folder that is not there.
TEST(SystemTest, ProfileFoldersElsewhereComeFromTheShell) {
    TempTree profile;
    const std::string root = profile.root().substr(0, profile.root().size() - 1);
    Environment environment;
    HostSystem system;
    // A profile lacking the old folders, a relative value, and an unset variable.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(root), std::optional<std::string>("relative"),
          std::optional<std::string>()}) {
        environment.set(L"USERPROFILE", value);
        for (const auto& [found, old] :
             {std::pair(system.GetNetTemdir(), kInternetFiles),
              std::pair(system.GetCookiesDir(), std::string("\\Cookies"))}) {
            // An absent result passes; a present one must be an existing folder that opens.
            if (found) {
                EXPECT_FALSE(found->ends_with(old)) << *found;
                EXPECT_TRUE(Folder::openRoot(*found)) << *found;
            }
        }
    }
}

TEST(SystemTest, KeepListIsInTheRoamingApplicationData) {
    TempTree appData;
    const std::string root = appData.root().substr(0, appData.root().size() - 1);
    Environment environment;
    HostSystem system;
    for (const std::string& value : {root, appData.root()}) {
        environment.set(L"APPDATA", value);
        EXPECT_EQ(system.keepListPath(), root + "\\sweepwise\\keep.txt") << value;
    }
    // A relative APPDATA is not used as the base, yet a path with the same ending is still given.
    environment.set(L"APPDATA", "relative");
    EXPECT_FALSE(system.keepListPath()->starts_with("relative"));
    EXPECT_TRUE(system.keepListPath()->ends_with("\\sweepwise\\keep.txt"));
}

// The prefix that scripts/wine-run.sh makes has fixed drives on fixture folders beside Wine's
// C:, a CD-ROM drive and the host's root as a network drive; it names the fixed ones.
TEST(SystemTest, FixedDrivesAreTheFixedOnesInLetterOrder) {
    // A space-separated list of drive roots, in the form fixedDrives returns.
    const char* expectedText = std::getenv("SWEEPWISE_FIXED_DRIVES");
    if (expectedText == nullptr) {
        GTEST_SKIP() << "needs a prefix whose drives are known (scripts/wine-run.sh)";
    }
    std::vector<std::string> expected;
    std::istringstream words(expectedText);
    for (std::string drive; words >> drive;) {
        expected.push_back(drive);
    }
    EXPECT_EQ(HostSystem().fixedDrives(), expected);
    // D: and Z: exist but are not fixed, so leaving them out of the list above is tested against
    // drives that are really there.
    EXPECT_EQ(::GetDriveTypeW(L"D:\\"), UINT(DRIVE_CDROM));
    EXPECT_EQ(::GetDriveTypeW(L"Z:\\"), UINT(DRIVE_REMOTE));
}

TEST(SystemTest, SleepWaitsAtLeastAsLongAsAsked) {
    HostSystem system;
    const auto start = std::chrono::steady_clock::now();
    system.sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    // now() is compared with a steady_clock point, so it runs on that clock and must not read
    // earlier than the start.
    EXPECT_GE(system.now(), start);
}

// Armed only in the death test's child: the C runtime's exit handler, which exit() would run.
bool g_exitHandlerArmed = false;

// Writes straight to the standard error handle, bypassing stdio, so the text would show even
// though stderr is buffered. 11 is the length of the text.
void sayHandlerRan() {
    if (g_exitHandlerArmed) {
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "handler ran", 11, &written, nullptr);
    }
}

// Matches the output of a death test that holds neither of two texts.
class Lacks : public ::testing::MatcherInterface<const std::string&> {
public:
    Lacks(std::string first, std::string second)
        : m_first(std::move(first)), m_second(std::move(second)) {}
    // Passes only when neither text occurs anywhere in the output; the listener gets no
    // explanation.
    bool MatchAndExplain(const std::string& output,
                         ::testing::MatchResultListener*) const override {
        return output.find(m_first) == std::string::npos &&
               output.find(m_second) == std::string::npos;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "holds neither \"" << m_first << "\" nor \"" << m_second << '"';
    }

private:
    std::string m_first, m_second;
};

// Neither exit() nor ExitProcess: the first runs the C runtime's handlers, the second every
// library's detach handler, among them the C runtime's, which writes out buffered output.
TEST(ProcessDeathTest, EndingTheProgramRunsNoHandler) {
    // In the child this registers the handler, arms it, makes stderr fully buffered so the text
    // stays unwritten until a flush, and then ends with code 7. The child must exit with 7 and
    // print neither text.
    EXPECT_EXIT(
        {
            std::atexit(sayHandlerRan);
            g_exitHandlerArmed = true;
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::fputs("left in the buffer", stderr);
            endProgramNow(7);
        },
        ::testing::ExitedWithCode(7),
        ::testing::MakeMatcher(new Lacks("handler ran", "left in the buffer")));
}

}  // namespace
}  // namespace sweepwise::platform
