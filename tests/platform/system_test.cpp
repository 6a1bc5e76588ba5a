/*
 * Tests HostSystem's locators for temporary, internet-cache and cookie folders, and its
 * TemporaryFile creator, all driven by environment variables. The Environment guard clears the
 * four variables it knows when constructed and restores the saved values when destroyed, so each
 * test starts with none of them set. Parametrised cases trace which variable wins and which values
 * count as unset. The TemporaryFile tests check the naming scheme, that no existing file is
 * replaced, and the fallback to /tmp.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "common/fixture.h"
#include "common/named_case.h"
#include "platform/system.h"

namespace sweepwise::platform {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;
using test::TempTree;

// Sets the locators' variables for one test and puts the old values back afterwards.
class Environment {
public:
    // Saves each variable's value, or its absence, before unsetting it, so a variable that was
    // unset is unset again afterwards rather than set empty.
    Environment() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~Environment() {
        for (const auto& [name, value] : m_saved) {
            // The conditional, used as a statement, picks setenv or unsetenv for each saved value.
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        }
    }
    // nullopt unsets the variable, while an empty string sets it empty; the locators must treat
    // that empty value as unset too.
    static void set(const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"TMPDIR", "USERPROFILE", "XDG_CACHE_HOME", "HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// Names of all entries directly in the folder, without their path.
std::set<std::string> names(const std::string& folder) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.insert(entry.path().filename().string());
    }
    return found;
}

struct ProfileCase {
    const char* name;
    std::optional<std::string> userProfile, xdgCacheHome, home;
    // Expected results, where nullopt means the locator names no folder.
    std::optional<std::string> netTemdir, cookiesDir;
};

class ProfileLocators : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileLocators, ReadTheEnvironmentAtEachCall) {
    Environment environment;
    const ProfileCase& c = GetParam();
    Environment::set("USERPROFILE", c.userProfile);
    Environment::set("XDG_CACHE_HOME", c.xdgCacheHome);
    Environment::set("HOME", c.home);
    HostSystem system;
    EXPECT_EQ(system.GetNetTemdir(), c.netTemdir);
    EXPECT_EQ(system.GetCookiesDir(), c.cookiesDir);
    // The Windows temporary folder locator does not depend on these variables.
    EXPECT_EQ(system.GetWinTemdir(), "/var/tmp");

    // Nothing is cached: a changed variable shows at the next call.
    Environment::set("USERPROFILE", "/changed");
    EXPECT_EQ(system.GetCookiesDir(), "/changed/Cookies");
}

const std::string kInternetFiles = "/Local Settings/Temporary Internet Files";
const std::nullopt_t kUnset = std::nullopt;

// The profile wins over the cache home. A final separator is dropped, so "/p/user/" gives the same
// paths as "/p/user", and a profile of "/" yields paths that start with the separator alone.
// Without a usable profile the cache home is used unless it is relative or the root, in which case
// $HOME/.cache is used. Cookies come only from a profile.
INSTANTIATE_TEST_SUITE_P(
    EnvironmentCases, ProfileLocators,
    ::testing::Values(
        ProfileCase{"profile set", "/p/user", "/x/cache", "/h", "/p/user" + kInternetFiles,
                    "/p/user/Cookies"},
        ProfileCase{"profile with final separator", "/p/user/", kUnset, "/h",
                    "/p/user" + kInternetFiles, "/p/user/Cookies"},
        ProfileCase{"profile at the root", "/", kUnset, "/h", kInternetFiles, "/Cookies"},
        ProfileCase{"no profile uses the cache home", kUnset, "/x/cache", "/h", "/x/cache", kUnset},
        ProfileCase{"relative cache home falls back to home", kUnset, "rel", "/h", "/h/.cache",
                    kUnset},
        ProfileCase{"cache home at the root is refused", kUnset, "/", "/h", "/h/.cache", kUnset},
        ProfileCase{"empty profile counts as unset", "", kUnset, "/h", "/h/.cache", kUnset},
        ProfileCase{"relative profile counts as unset", "rel", kUnset, "/h", "/h/.cache", kUnset},
        ProfileCase{"home at the root", kUnset, kUnset, "/", "/.cache", kUnset},
        ProfileCase{"nothing set names no folder", kUnset, kUnset, kUnset, kUnset, kUnset}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so spaces become underscores.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(TemporaryFile, CreatesOneNewEmptyFileAtEachCall) {
    Environment environment;
    TempTree tree;
    const std::string folder = tree.folder("temp");
    ::setenv("TMPDIR", (folder + "//").c_str(), 1);
    HostSystem system;

    // Each call returns the folder, not the file, and creates a new file inside it.
    EXPECT_EQ(system.TemporaryFile(""), folder + "/");
    EXPECT_EQ(system.TemporaryFile(""), folder + "/");
    EXPECT_EQ(system.TemporaryFile("abcd"), folder + "/");
    EXPECT_EQ(system.TemporaryFile("文件夹名"), folder + "/");
    EXPECT_EQ(system.TemporaryFile("a/b"), folder + "/");

    const std::set<std::string> made = names(folder);
    ASSERT_EQ(made.size(), 5u);
    // A name is the first three characters of the prefix, or TMP for an empty prefix, with a slash
    // turned into an underscore, then one to four uppercase hex digits and .tmp. "文件夹名" keeps
    // three characters, not three bytes.
    const std::regex tmp("TMP[0-9A-F]{1,4}\\.tmp"), abc("abc[0-9A-F]{1,4}\\.tmp"),
        chinese("文件夹[0-9A-F]{1,4}\\.tmp"), slash("a_b[0-9A-F]{1,4}\\.tmp");
    int tmps = 0, abcs = 0, chineses = 0, slashes = 0;
    for (const std::string& name : made) {
        tmps += std::regex_match(name, tmp);
        abcs += std::regex_match(name, abc);
        chineses += std::regex_match(name, chinese);
        slashes += std::regex_match(name, slash);
        EXPECT_EQ(fs::file_size(folder + "/" + name), 0u) << name;
    }
    // The two calls with an empty prefix made two distinct files.
    EXPECT_EQ(tmps, 2);
    EXPECT_EQ(abcs, 1);
    EXPECT_EQ(chineses, 1);
    EXPECT_EQ(slashes, 1);
}

TEST(TemporaryFile, NeverReplacesAFileAndStillGivesTheFolderWhenItCannotCreateOne) {
    Environment environment;
    TempTree tree(TempTree::Backing::MemoryWherePossible);
    const std::string full = tree.folder("full");
    // Fills every name from TMP1.tmp to TMPFFFF.tmp, which uses up all the one-to-four hex digit
    // suffixes the scheme allows.
    for (unsigned number = 1; number <= 0xFFFF; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "TMP%X.tmp", number);
        std::ofstream(full + "/" + name) << "kept";
    }
    ::setenv("TMPDIR", full.c_str(), 1);
    HostSystem system;
    // With no free name left, the folder is still returned and no file is created.
    EXPECT_EQ(system.TemporaryFile(""), full + "/");
    EXPECT_EQ(names(full).size(), 0xFFFFu);
    for (const auto& entry : fs::directory_iterator(full)) {
        // Every existing file still holds its four bytes, so none was truncated.
        ASSERT_EQ(entry.file_size(), 4u) << entry.path();
    }

    ::setenv("TMPDIR", tree.path("missing").c_str(), 1);
    // A missing folder is returned too, with its separator, and is not created.
    EXPECT_EQ(system.TemporaryFile(""), tree.path("missing/"));
    EXPECT_FALSE(fs::exists(tree.path("missing")));
}

TEST(TemporaryFile, FallsBackToTmpForUnusableValues) {
    // /tmp is replaced by a scratch mount inside a private namespace, so the files made there can
    // be counted.
    if (!test::enterPrivateMountNamespace() || !test::mountScratch("/tmp")) {
        GTEST_SKIP() << "needs a private mount namespace to put a scratch /tmp in place";
    }
    Environment environment;
    HostSystem system;
    // Unset, empty, relative and root values all fall back to /tmp.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative"), std::optional<std::string>("/")}) {
        Environment::set("TMPDIR", value);
        EXPECT_EQ(system.TemporaryFile(""), "/tmp/") << value.value_or("(unset)");
    }
    // Each of the four calls created one file in /tmp.
    EXPECT_EQ(names("/tmp").size(), 4u);
    ::umount("/tmp");
}

}  // namespace
}  // namespace sweepwise::platform
