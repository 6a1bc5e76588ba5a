/*
 * Tests deleteFile and FileDeleter on a temporary tree. Each call gets a path and the length of
 * the root prefix it must stay within, and the outcome enum says whether the file went or why it
 * stayed. The fixture's remove helper always passes the whole tree root as that prefix, so only
 * the tail of the path is walked. Tests cover identity checks against a listed file id, link and
 * mount boundaries, non-regular entries, write protection, and files held open or mapped by
 * another process. Some tests skip unless they run as root or can enter a private mount namespace.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/fixture.h"
#include "platform/file_delete.h"
#include "platform/folder.h"

namespace sweepwise::platform {
namespace {

using test::HeldByAnotherProcess;
using test::TempTree;

class FileDeleteTest : public ::testing::Test {
protected:
    // Returns only the outcome. The root length is the full size of the tree root, so the walk
    // starts at the tree's own folder.
    DeleteOutcome remove(std::string_view relative) {
        return deleteFile(tree.path(relative), tree.root().size()).outcome;
    }
    TempTree tree;
};

TEST_F(FileDeleteTest, DeletesExactlyTheFileAskedFor) {
    tree.file("a/b/junk.tmp");
    tree.file("a/b/kept.tmp");
    // A name made of raw bytes checks that names pass through as bytes and are not reinterpreted.
    tree.file("\xff\xfe.tmp");
    EXPECT_EQ(remove("a/b/junk.tmp"), DeleteOutcome::Deleted);
    EXPECT_EQ(remove("\xff\xfe.tmp"), DeleteOutcome::Deleted);
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{"a/b/kept.tmp"});
    // A second deletion of the same path finds nothing there and reports Gone, not an error.
    EXPECT_EQ(remove("a/b/junk.tmp"), DeleteOutcome::Gone);
}

TEST_F(FileDeleteTest, OnlyTheFileThatWasListed) {
    const std::string path = tree.file("a/listed.tmp");
    // This id belongs to the first file, and the later deletions compare against it.
    const auto listed = Folder::openRoot(tree.path("a/"))->fileInfo("listed.tmp");
    ASSERT_TRUE(listed);
    // Another file comes to stand under the name, as when a program saves by renaming.
    const std::string other = tree.file("a/other.tmp", 2);
    // The rename replaces the listed file, so a two-byte file with a different id now stands at
    // the same path.
    std::filesystem::rename(other, path);
    // The id no longer matches, so the file now under the name stays and Swapped is reported.
    EXPECT_EQ(deleteFile(path, tree.root().size(), listed->id).outcome, DeleteOutcome::Swapped);
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{"a/listed.tmp"});
    const auto now = Folder::openRoot(tree.path("a/"))->fileInfo("listed.tmp");
    // With the id read afresh, the same path deletes.
    EXPECT_EQ(deleteFile(path, tree.root().size(), now->id).outcome, DeleteOutcome::Deleted);
}

// A deleter keeps the folders of one file open for the next: one that is swapped for a link in
// between must not lead the next deletion outside the root.
TEST_F(FileDeleteTest, FoldersKeptOpenBetweenFilesNeverLeadOutside) {
    TempTree outside;
    outside.file("f2.tmp");
    tree.file("a/f1.tmp");
    tree.file("a/f2.tmp");
    tree.file("b/f3.tmp");
    FileDeleter deleter;
    EXPECT_EQ(deleter.remove(tree.path("a/f1.tmp"), tree.root().size()).outcome,
              DeleteOutcome::Deleted);
    // Moving "a" away and putting a link to the outside tree under its name happens after the
    // deleter has opened the original folder.
    std::filesystem::rename(tree.path("a"), tree.path("moved"));
    tree.link("a", outside.root());
    // The folder the first file was reached through is the one still open: its file goes, the
    // one the link leads to stays.
    EXPECT_EQ(deleter.remove(tree.path("a/f2.tmp"), tree.root().size()).outcome,
              DeleteOutcome::Deleted);
    EXPECT_EQ(outside.nonFolders(), std::set<std::string>{"f2.tmp"});
    // Another folder is reached afresh.
    EXPECT_EQ(deleter.remove(tree.path("b/f3.tmp"), tree.root().size()).outcome,
              DeleteOutcome::Deleted);
    // Having moved on to "b", the deleter opens "a" again, finds the link there and refuses.
    EXPECT_EQ(deleter.remove(tree.path("a/f2.tmp"), tree.root().size()).outcome,
              DeleteOutcome::Denied);
    // The link named "a" is the only non-folder left: f1, f2 and f3 are gone, and the moved folder
    // is empty.
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{"a"});
    EXPECT_EQ(outside.nonFolders(), std::set<std::string>{"f2.tmp"});
}

TEST_F(FileDeleteTest, LeavesWhatIsNoLongerARegularFile) {
    TempTree outside;
    outside.file("precious");
    tree.folder("folder.tmp");
    tree.link("link.tmp", outside.path("precious"));
    ASSERT_EQ(::mkfifo(tree.path("fifo.tmp").c_str(), 0644), 0);
    const auto before = tree.nonFolders();
    // Every kind of non-regular entry, and a name with nothing behind it, yields Gone, so a caller
    // treats them all alike.
    for (const char* name : {"folder.tmp", "link.tmp", "fifo.tmp", "missing.tmp"}) {
        EXPECT_EQ(remove(name), DeleteOutcome::Gone) << name;
    }
    // Nothing was removed from the tree and the link's target outside survives, so the link was
    // neither followed nor unlinked.
    EXPECT_EQ(tree.nonFolders(), before);
    EXPECT_EQ(outside.nonFolders(), std::set<std::string>{"precious"});
}

TEST_F(FileDeleteTest, NeverFollowsAFolderSwappedForALink) {
    TempTree outside;
    outside.file("b/f.tmp");
    tree.file("a/b/f.tmp");
    // The real folder "a" is replaced by a link to a tree that holds the same relative path
    // b/f.tmp.
    std::filesystem::remove_all(tree.path("a"));
    tree.link("a", outside.root());
    // The result is Denied rather than Gone: the walk stops at the link instead of reporting the
    // file as missing.
    EXPECT_EQ(remove("a/b/f.tmp"), DeleteOutcome::Denied);
    EXPECT_EQ(outside.nonFolders(), std::set<std::string>{"b/f.tmp"});
}

TEST_F(FileDeleteTest, NothingOutsideItsRoot) {
    TempTree outside;
    outside.file("f.tmp");
    // Builds root/../<outside folder name>/f.tmp, a path that begins with the root prefix yet
    // climbs out of it.
    const std::string escape =
        tree.path("../") +
        std::filesystem::path(outside.path("f.tmp")).parent_path().filename().string() + "/f.tmp";
    EXPECT_EQ(deleteFile(escape, tree.root().size()).outcome, DeleteOutcome::Denied);
    // A root length of zero gives no root at all and is refused.
    EXPECT_EQ(deleteFile(outside.path("f.tmp"), 0).outcome, DeleteOutcome::Denied);
    EXPECT_EQ(deleteFile(outside.path("f.tmp"), 3).outcome,
              DeleteOutcome::Denied);  // not a folder's end
    EXPECT_EQ(outside.nonFolders(), std::set<std::string>{"f.tmp"});
}

TEST_F(FileDeleteTest, LeavesWriteProtectedFiles) {
    tree.file("readonly.tmp");
    // The file is read-only for everyone. The test runs with whatever permission override the
    // process has, and the file still stays.
    ASSERT_EQ(::chmod(tree.path("readonly.tmp").c_str(), 0444), 0);
    EXPECT_EQ(remove("readonly.tmp"), DeleteOutcome::WriteProtected);
    tree.file("user-readonly.tmp");
    // Mode 0466 leaves the owner read-only while group and others may write, so the owner's own
    // bits are the ones that count.
    ASSERT_EQ(::chmod(tree.path("user-readonly.tmp").c_str(), 0466), 0);
    {
        // Drops the override for this scope, so the check sees the plain user permissions.
        test::WithoutPermissionOverride asUser;
        EXPECT_EQ(remove("user-readonly.tmp"), DeleteOutcome::WriteProtected);
    }
    EXPECT_EQ(tree.nonFolders(), (std::set<std::string>{"readonly.tmp", "user-readonly.tmp"}));
}

TEST_F(FileDeleteTest, LeavesFilesThatAnotherProcessHolds) {
    tree.file("open.tmp");
    tree.file("mapped.tmp");
    {
        HeldByAnotherProcess opened(tree.path("open.tmp"), HeldByAnotherProcess::Hold::Open);
        // The other process maps the file and then closes its handles, so only the mapping holds
        // it.
        HeldByAnotherProcess mapped(tree.path("mapped.tmp"),
                                    HeldByAnotherProcess::Hold::MappedThenClosed);
        EXPECT_EQ(remove("open.tmp"), DeleteOutcome::InUse);
        EXPECT_EQ(remove("mapped.tmp"), DeleteOutcome::InUse);
        EXPECT_EQ(tree.nonFolders(), (std::set<std::string>{"open.tmp", "mapped.tmp"}));
    }
    // Once the other process let go, the same files go.
    EXPECT_EQ(remove("open.tmp"), DeleteOutcome::Deleted);
    EXPECT_EQ(remove("mapped.tmp"), DeleteOutcome::Deleted);
}

TEST_F(FileDeleteTest, WithoutALeaseTheProcessesOwnListsTell) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    // Another user's file: this process may not lease it, so it reads /proc instead.
    tree.file("theirs-open.tmp");
    tree.file("theirs-free.tmp");
    for (const char* name : {"theirs-open.tmp", "theirs-free.tmp"}) {
        // Gives both files to another user and group id and opens them to everyone, so only the
        // lease is out of reach, not access.
        ASSERT_EQ(::chown(tree.path(name).c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(tree.path(name).c_str(), 0666), 0);
    }
    HeldByAnotherProcess opened(tree.path("theirs-open.tmp"), HeldByAnotherProcess::Hold::Open);
    test::WithoutPermissionOverride asUser;
    // The file another process holds is still found in use without a lease.
    EXPECT_EQ(remove("theirs-open.tmp"), DeleteOutcome::InUse);
    // The free file deletes, so the fallback does not report every file it cannot lease as in use.
    EXPECT_EQ(remove("theirs-free.tmp"), DeleteOutcome::Deleted);
}

TEST_F(FileDeleteTest, FilesBelowAnotherMountAreNotReached) {
    if (!test::enterPrivateMountNamespace()) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    const std::string mounted = tree.folder("mounted");
    // A fresh file system is mounted over the folder, so the file created below it lives on
    // another mount.
    ASSERT_TRUE(test::mountScratch(mounted));
    tree.file("mounted/f.tmp");
    // The walk refuses to cross into another mount, and the file stays.
    EXPECT_EQ(remove("mounted/f.tmp"), DeleteOutcome::Denied);
    EXPECT_TRUE(std::filesystem::exists(tree.path("mounted/f.tmp")));
    ::umount(mounted.c_str());
}

}  // namespace
}  // namespace sweepwise::platform
