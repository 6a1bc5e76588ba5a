/*
 * Runs FolderScan and platform::deleteFile over file trees built directly with system calls: paths
 * longer than PATH_MAX, a folder of a hundred thousand entries, a folder removed partway through
 * its walk, FIFOs, sockets and device nodes, and a temporary folder on a full tmpfs. Each test
 * builds its tree through TempTree or descriptor-relative *at calls and walks it with search. It
 * then checks with expectRows that JunkList, ScanState::JunkBytes and the count caption agree with
 * the lengths it wrote. FolderScan reads and writes the fixture's own state, junk, view and ui
 * members, so a test that walks twice clears junk and JunkBytes itself between walks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/fake_system.h"
#include "common/fixture.h"
#include "common/tree_snapshot.h"
#include "platform/file_delete.h"
#include "platform/system.h"
#include "scan/folder_scan.h"

namespace sweepwise {
namespace {

using test::TempTree;
using test::TestUi;

// Keeps the last status and count texts the scan sets, so a test can read the caption once the
// walk is over.
struct CountView : ScanView {
    std::string status;
    std::string count;
    void setStatusText(std::string_view text) override { status = text; }
    void setCountText(std::string_view text) override { count = text; }
};

// A walk of a root whose rows are checked against the lengths the fixture gave its files.
class BadInputsTest : public ::testing::Test {
protected:
    // The mode is set before the walk starts because the walk reads DriveScanMode; every test
    // passes the pattern "*.*". The check after the call expects the walk to be over once
    // StartSearch returns, so callers read the results right away.
    void search(bool driveMode, const std::string& root) {
        state.DriveScanMode = driveMode;
        scan.StartSearch(root, "*.*");
        EXPECT_FALSE(state.SearchRunning);
    }

    // Rows are numbered from 1 to count(). A path seen twice fails the emplace and is reported by
    // name, and the map keeps only its first size.
    std::map<std::string, std::int64_t> rows() const {
        std::map<std::string, std::int64_t> found;
        for (int row = 1; row <= junk.count(); ++row) {
            EXPECT_TRUE(found.emplace(junk.path(row), junk.size(row)).second) << junk.path(row);
        }
        return found;
    }

    // The count caption, the total and every row's size agree with what was made.
    void expectRows(const std::map<std::string, std::int64_t>& made) {
        EXPECT_EQ(rows(), made);
        // The total is summed from the made lengths, not from the rows, so JunkBytes is held to
        // what was written rather than to what was listed.
        std::int64_t total = 0;
        for (const auto& [path, length] : made) {
            total += length;
        }
        EXPECT_EQ(state.JunkBytes, total);
        // With no rows the caption is not checked. For files of 7 and 3 bytes the expected caption
        // holds 2 and 10.
        if (!made.empty()) {
            EXPECT_EQ(view.count, "已发现垃圾文件" + std::to_string(made.size()) +
                                      " 个，总计大小共" + std::to_string(total) + "Byte");
        }
    }

    TempTree tree{TempTree::Backing::MemoryWherePossible};
    ScanState state;
    JunkList junk;
    CountView view;
    TestUi ui;
    // Members are built in declaration order, and scan takes references to the four members above
    // it, so it must stay declared after them.
    FolderScan scan{state, junk, view, ui};
};

// Folders of 250-byte names, made relative to each other: the whole path is longer than any
// path the system accepts in one piece.
std::string deepFolder(const TempTree& tree, int levels) {
    // Each level is made and opened relative to the previous level's descriptor, which is then
    // closed, so no call receives more than one name. A name is one digit and 247 'd's, so each
    // level adds 249 bytes with its slash; ten levels add 2490.
    int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string path = tree.root();
    for (int level = 0; level < levels; ++level) {
        const std::string name = std::to_string(level) + std::string(247, 'd');
        EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += name + "/";
    }
    ::close(fd);
    return path;
}

// Reopens a folder made by deepFolder one openat per level below the root. The part after the root
// must be names each followed by '/', as deepFolder returns it. If a level fails to open, the loop
// stops and the caller gets the negative descriptor.
int openDeep(const TempTree& tree, const std::string& folder) {
    int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string_view rest = std::string_view(folder).substr(tree.root().size());
    while (!rest.empty() && fd >= 0) {
        const auto slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        rest.remove_prefix(slash + 1);
    }
    return fd;
}

// Creates or truncates the file relative to an open folder and sets its exact length with
// ftruncate, without writing data. A failing ASSERT leaves only this helper, not the calling test.
void makeFileAt(int folder, const std::string& name, std::int64_t length) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::ftruncate(fd, length), 0);
    ::close(fd);
}

TEST_F(BadInputsTest, PathDeeperThanPathMaxIsWalkedSizedAndDeleted) {
    const std::string middle = deepFolder(tree, 10);
    // Ten more levels below the middle: more than 5000 bytes in all.
    int fd = openDeep(tree, middle);
    std::string deep = middle;
    for (int level = 0; level < 10; ++level) {
        const std::string name = std::to_string(level) + std::string(247, 'e');
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        deep += name + "/";
    }
    makeFileAt(fd, "deep.tmp", 7);
    ::close(fd);
    fd = openDeep(tree, middle);
    makeFileAt(fd, "middle.bak", 3);
    ::close(fd);
    // Twenty levels of 249 bytes put the file 4980 bytes below the root. That is over PATH_MAX, so
    // any call given the whole path in one piece fails with ENAMETOOLONG.
    ASSERT_GT(deep.size(), std::size_t(PATH_MAX));

    // Drive mode lists only junk endings; both .tmp and .bak qualify, ten and twenty levels down.
    search(true, tree.root());
    expectRows({{deep + "deep.tmp", 7}, {middle + "middle.bak", 3}});
    // The first call removes the file; the second finds nothing at the path and reports Gone.
    EXPECT_EQ(platform::deleteFile(deep + "deep.tmp", tree.root().size()).outcome,
              platform::DeleteOutcome::Deleted);
    EXPECT_EQ(platform::deleteFile(deep + "deep.tmp", tree.root().size()).outcome,
              platform::DeleteOutcome::Gone);
}

TEST_F(BadInputsTest, HundredThousandEntriesInOneFolder) {
    const std::string folder = tree.folder("many");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::map<std::string, std::int64_t> made;
    // Odd i gives .tmp and even i gives .txt, with length i % 5. Drive mode lists only nonempty
    // .tmp files: i = 7 is listed with 2 bytes, i = 5 is empty and i = 8 is .txt. Of the 50000 odd
    // i, the 10000 multiples of 5 drop out, which leaves 40000 expected rows.
    for (int i = 0; i < 100'000; ++i) {
        const std::string name = "f" + std::to_string(i) + (i % 2 ? ".tmp" : ".txt");
        makeFileAt(fd, name, i % 5);  // every fifth file is empty and never listed
        if (i % 5 != 0 && i % 2 == 1) {
            made.emplace(folder + "/" + name, i % 5);
        }
    }
    ::close(fd);
    // The folder, with a trailing slash, is the root of the walk.
    search(true, folder + "/");
    expectRows(made);
}

TEST_F(BadInputsTest, FolderRemovedDuringItsWalk) {
    for (int i = 1; i <= 20; ++i) {
        tree.file("a/" + std::to_string(i) + ".tmp", i);
    }
    tree.file("a/sub/x.tmp", 50);
    tree.file("b/2.tmp", 60);
    std::map<std::string, std::int64_t> recordedBefore;
    bool removed = false;
    // The test relies on onPump being reached during the walk, which the ASSERT on removed
    // confirms. The hook fires once, right after the first a/ row appears, and keeps the rows seen
    // up to then.
    ui.onPump = [&] {
        // Once the first file of a/ is recorded, a/ goes with everything below it.
        if (!removed && junk.count() > 0 && junk.path(junk.count()).starts_with(tree.path("a/"))) {
            removed = true;
            recordedBefore = rows();
            std::filesystem::remove_all(tree.path("a"));
        }
    };
    search(true, tree.root());
    ASSERT_TRUE(removed);
    // Exactly one a/ row may come before the removal. That makes two rows if b/ was walked first
    // and its file is row 1, and one otherwise.
    ASSERT_EQ(recordedBefore.size(), junk.path(1).starts_with(tree.path("b/")) ? 2u : 1u);
    // Adding b/2.tmp does nothing if it was already recorded. a/ rows recorded before the removal
    // stay expected, and none recorded after it.
    recordedBefore.emplace(tree.path("b/2.tmp"), 60);
    expectRows(recordedBefore);
}

TEST_F(BadInputsTest, FifosSocketsAndDeviceNodesAreNeitherListedNorOpened) {
    const std::string folder = tree.folder("special");
    ASSERT_EQ(::mkfifo((folder + "/fifo.tmp").c_str(), 0666), 0);
    // A FIFO that a writer holds open: a probe that opened it would block for good.
    ASSERT_EQ(::mkfifo((folder + "/busy.tmp").c_str(), 0666), 0);
    // The reader is opened first, because opening a FIFO write-only and non-blocking fails while
    // no reader holds it. Both stay open until the end of the test.
    const int reader = ::open((folder + "/busy.tmp").c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open((folder + "/busy.tmp").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder + "/socket.tmp";
    // The comparison is strictly less, so the zeroed address keeps a terminating NUL after the
    // copied path.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    // bind creates the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Making device nodes needs privilege. Without it the test goes on, and the expected entry
    // count below drops from 7 to 5.
    const bool nodes =
        ::mknod((folder + "/char.tmp").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
        ::mknod((folder + "/block.bak").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
    tree.file("special/real.tmp", 4);
    tree.file("special/real.txt", 5);

    // Each mode walks the same folder, with rows and JunkBytes cleared in between. Only real.tmp
    // has a junk ending, so drive mode lists it alone and folder mode adds real.txt; no special
    // entry is listed in either mode.
    for (const bool driveMode : {true, false}) {
        junk.clear();
        state.JunkBytes = 0;
        search(driveMode, folder + "/");
        std::map<std::string, std::int64_t> expected{{folder + "/real.tmp", 4}};
        if (!driveMode) {
            expected.emplace(folder + "/real.txt", 5);
        }
        expectRows(expected);
    }
    // Deleting what a row's path now names leaves every one of them.
    const auto before = test::snapshot(folder);
    // Every special entry is reported as Gone, and the snapshot afterwards shows each of them
    // still present and unchanged.
    for (const char* name : {"fifo.tmp", "busy.tmp", "socket.tmp", "char.tmp", "block.bak"}) {
        EXPECT_EQ(platform::deleteFile(folder + "/" + name, folder.size() + 1).outcome,
                  platform::DeleteOutcome::Gone)
            << name;
    }
    EXPECT_EQ(test::snapshot(folder), before);
    // The five are fifo.tmp, busy.tmp, socket.tmp, real.tmp and real.txt; the two device nodes
    // make seven.
    EXPECT_EQ(before.size(), nodes ? 7u : 5u);
    ::close(sock);
    ::close(writer);
    ::close(reader);
}

// Sets TMPDIR for one test and puts the old value back.
struct TemporaryFolderVariable {
    // Left empty when TMPDIR was unset, so the destructor unsets the variable instead of setting
    // an empty value.
    std::optional<std::string> old;
    explicit TemporaryFolderVariable(const std::string& value) {
        if (const char* was = std::getenv("TMPDIR")) {
            old = was;
        }
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TemporaryFolderVariable() {
        if (old) {
            ::setenv("TMPDIR", old->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
};

TEST_F(BadInputsTest, TemporaryFileOnAFullDiskStillGivesTheFolderAndTheWalkGoesOn) {
    // Mounting tmpfs needs a mount namespace of the test's own; without one the test is skipped,
    // not failed.
    if (!test::enterPrivateMountNamespace()) {
        GTEST_SKIP() << "needs a private mount namespace for a small file system";
    }
    struct Case {
        const char* name;
        const char* options;
        bool newFile;  // an empty file needs an inode but no data block
    };
    // In the inodes case both the 1 MiB of blocks and the 16 inodes are used up, so TemporaryFile
    // can create nothing. In the blocks case only the 64 KiB of data runs out, and with inodes
    // left an empty file can still be made, which newFile counts.
    for (const Case& c : {Case{"inodes", "size=1m,nr_inodes=16", false},
                          Case{"blocks", "size=64k,nr_inodes=1000", true}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = tree.folder(c.name);
        // Each case mounts its own tmpfs over a fresh folder of the tree and detaches it at the
        // end of the iteration.
        ASSERT_EQ(::mount("sweepwise-test", folder.c_str(), "tmpfs", 0, c.options), 0);
        // Fill it: data until no block is left, then empty files until no inode is left.
        std::map<std::string, std::int64_t> made;
        const std::string data = folder + "/data.bin";
        const int fd = ::open(data.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        std::int64_t written = 0;
        // Writes 4096-byte blocks until write fails or returns 0. Partial writes are added by n,
        // so written is the file's real length and the expected size of its row.
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) {
            written += n;
        }
        // errno is read right after the last write, before close can change it.
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
        made.emplace(data, written);
        if (!c.newFile) {
            // Empty files are made until open fails. They add no expected rows, since empty files
            // are not listed.
            for (int i = 0;; ++i) {
                const std::string name = folder + "/e" + std::to_string(i);
                const int e = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (e < 0) {
                    EXPECT_EQ(errno, ENOSPC);
                    break;
                }
                ::close(e);
            }
        }
        const auto before = test::snapshot(folder);

        // Declared inside the loop, so TMPDIR is put back before each case's unmount.
        TemporaryFolderVariable variable(folder);
        platform::HostSystem system;
        // Even with the disk full, TemporaryFile returns the folder with a trailing slash. The
        // folder gains one entry only in the blocks case.
        EXPECT_EQ(system.TemporaryFile(""), folder + "/");
        EXPECT_EQ(test::snapshot(folder).size(), before.size() + (c.newFile ? 1 : 0));

        junk.clear();
        state.JunkBytes = 0;
        // Folder mode over the full folder lists only data.bin, at its written length.
        search(false, folder + "/");
        expectRows(made);
        ::umount2(folder.c_str(), MNT_DETACH);
    }
}

}  // namespace
}  // namespace sweepwise
