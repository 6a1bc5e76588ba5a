/*
 * Tests loading installed-package file lists from a dpkg admin folder, and two small user-file
 * helpers. PackageFiles::loadDpkg reads a database written by the fixture. Its owns and
 * holdsFilesIn answer for real paths only, with links inside listed paths resolved. readSmallFile
 * and appendLine are each checked for every outcome they report.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/fixture.h"
#include "common/package_fixture.h"
#include "platform/package_files.h"
#include "platform/user_file.h"

namespace sweepwise::platform {
namespace {

using test::TempTree;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PackageFilesTest, FilesAreFoundUnderTheirRealFoldersWhateverAliasTheListUses) {
    TempTree tree;
    tree.file("usr/lib/systemd/update-utmp");
    // The lib alias points at usr/lib, so the list's lib/systemd entries resolve to
    // usr/lib/systemd.
    tree.link("lib", "usr/lib");  // a merged /usr
    tree.folder("elsewhere");
    tree.link("usr/lib/other", tree.path("elsewhere"));
    // Two packages with their listed paths, plus one diversion of usr/bin/tool to tool.distrib,
    // owned by tools.
    const std::string admin = test::writeDpkgDatabase(
        tree,
        {{"init",
          {tree.path(""), tree.path("lib"), tree.path("lib/systemd"),
           tree.path("lib/systemd/update-utmp")}},
         {"tools", {tree.path("usr/bin/plain.chk"), tree.path("usr/lib/other/x.bak")}}},
        {{tree.path("usr/bin/tool"), tree.path("usr/bin/tool.distrib"), "tools"}});

    const auto files = PackageFiles::loadDpkg(admin);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->owns(tree.path("usr/lib/systemd/update-utmp")));
    // Lookups take real paths, so the alias spelling of the same file does not match.
    EXPECT_FALSE(files->owns(tree.path("lib/systemd/update-utmp")));  // not a real path
    EXPECT_TRUE(files->owns(tree.path("usr/bin/plain.chk")));
    // The listed usr/lib/other/x.bak is stored under the folder the link leads to.
    EXPECT_TRUE(files->owns(tree.path("elsewhere/x.bak")));
    EXPECT_TRUE(files->owns(tree.path("usr/bin/tool.distrib")));  // diverted, still installed
    EXPECT_FALSE(files->owns(tree.path("usr/bin/other.chk")));
    // holdsFilesIn takes a folder ending in a separator and is true where a listed file lies below
    // it.
    EXPECT_TRUE(files->holdsFilesIn(tree.path("usr/lib/systemd/")));
    EXPECT_FALSE(files->holdsFilesIn(tree.path("lib/systemd/")));
    EXPECT_FALSE(files->holdsFilesIn(tree.path("usr/sbin/")));
}

TEST(PackageFilesTest, NoDatabaseWithoutAnyList) {
    TempTree tree;
    EXPECT_EQ(PackageFiles::loadDpkg(tree.path("missing")), nullptr);
    // An admin folder with only an md5sums file and no list still counts as no database.
    tree.file("dpkg/info/a.md5sums");
    EXPECT_EQ(PackageFiles::loadDpkg(tree.path("dpkg")), nullptr);
}

TEST(UserFileTest, ReadsOnlySmallRegularFiles) {
    TempTree tree;
    std::string text;
    EXPECT_EQ(readSmallFile(tree.path("none"), 100, text), ReadOutcome::Missing);
    tree.folder("folder");
    EXPECT_EQ(readSmallFile(tree.path("folder"), 100, text), ReadOutcome::NotRegular);
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
    // Opening a fifo to read would block until a writer comes; the check by type returns at once.
    EXPECT_EQ(readSmallFile(tree.path("fifo"), 100, text), ReadOutcome::NotRegular);  // no wait
    tree.file("big", 101);
    // A file one byte over the limit of 100 is already too big.
    EXPECT_EQ(readSmallFile(tree.path("big"), 100, text), ReadOutcome::TooBig);
    std::ofstream(tree.path("small")) << "a\nb";
    EXPECT_EQ(readSmallFile(tree.path("small"), 100, text), ReadOutcome::Read);
    EXPECT_EQ(text, "a\nb");
}

TEST(UserFileTest, AppendingCreatesTheFoldersAndNeverRewritesWhatWasThere) {
    TempTree tree;
    const std::string file = tree.path("config/sweepwise/keep.txt");
    EXPECT_EQ(appendLine(file, "/a/\xff.tmp"), AppendOutcome::Appended);
    EXPECT_EQ(contentsOf(file), "/a/\xff.tmp\n");
    struct stat st {};
    ASSERT_EQ(::stat(tree.path("config/sweepwise").c_str(), &st), 0);
    // The created config folder is private to its owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Leaves the file without a final newline.
    std::ofstream(file, std::ios::app) << "# no newline at the end";
    // A newline goes in before the new line, so the earlier text is not joined to it.
    EXPECT_EQ(appendLine(file, "/b/"), AppendOutcome::Appended);
    EXPECT_EQ(contentsOf(file), "/a/\xff.tmp\n# no newline at the end\n/b/\n");

    tree.file("plain");
    // A plain file stands where a folder would have to be created, so nothing is written.
    EXPECT_EQ(appendLine(tree.path("plain/sweepwise/keep.txt"), "/x"),
              AppendOutcome::FolderNotCreated);
    tree.folder("dir/keep.txt");
    EXPECT_EQ(appendLine(tree.path("dir/keep.txt"), "/x"), AppendOutcome::NotRegular);
}

}  // namespace
}  // namespace sweepwise::platform
