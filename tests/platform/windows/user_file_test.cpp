/*
 * Exercises readSmallFile and appendLine on real files. It checks which outcome each kind of path
 * gives, where the size limit falls, the newline appendLine adds, and the folders it creates or
 * fails to create.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/fixture.h"
#include "platform/user_file.h"
#include "platform/windows/native_folder.h"

namespace sweepwise::platform {
namespace {

using test::TempTree;

// Reads up to 1 MiB and records a failure unless the file is read.
std::string contentsOf(const std::string& path) {
    std::string text;
    EXPECT_EQ(readSmallFile(path, 1 << 20, text), ReadOutcome::Read);
    return text;
}

TEST(UserFileTest, ReadsOnlySmallRegularFiles) {
    TempTree tree;
    tree.folder("dir");
    tree.file("big", 11);
    tree.file("empty", 0);
    std::string text = "left over";
    EXPECT_EQ(readSmallFile(tree.path("missing"), 10, text), ReadOutcome::Missing);
    // A failed read empties the text instead of keeping what it held.
    EXPECT_EQ(text, "");
    EXPECT_EQ(readSmallFile(tree.path("no\\such\\folder"), 10, text), ReadOutcome::Missing);
    EXPECT_EQ(readSmallFile(tree.path("dir"), 10, text), ReadOutcome::NotRegular);
    // The limit is inclusive: 11 bytes against a limit of 10 is too big, while the 5-byte file
    // below is read with a limit of 5.
    EXPECT_EQ(readSmallFile(tree.path("big"), 10, text), ReadOutcome::TooBig);
    EXPECT_EQ(readSmallFile(tree.path("empty"), 10, text), ReadOutcome::Read);
    EXPECT_EQ(text, "");

    ASSERT_EQ(appendLine(tree.path("small"), "a\r\nb"), AppendOutcome::Appended);
    EXPECT_EQ(readSmallFile(tree.path("small"), 5, text), ReadOutcome::Read);
    // appendLine adds the newline: 4 bytes of line plus one make 5.
    EXPECT_EQ(text, "a\r\nb\n");
}

// Reading a pipe would wait for its server to write: it is refused before anything is read.
TEST(UserFileTest, APipeIsNotRead) {
    // The process id makes the name unique. The server handle stays open through the read, so the
    // pipe exists when it is opened.
    const std::string name =
        "\\\\.\\pipe\\sweepwise-test-" + std::to_string(::GetCurrentProcessId());
    UniqueHandle pipe(::CreateNamedPipeW(widePath(name)->c_str(), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr));
    ASSERT_TRUE(pipe);
    std::string text;
    EXPECT_EQ(readSmallFile(name, 10, text), ReadOutcome::NotRegular);
}

TEST(UserFileTest, AppendsLinesCreatingTheFileAndItsFolders) {
    TempTree tree;
    const std::string file = tree.path("config\\sweepwise\\keep.txt");
    const std::string line = "C:\\a\\\xe6\x96\x87 \xf0\x9f\x98\x80.tmp";
    EXPECT_EQ(appendLine(file, line), AppendOutcome::Appended);
    EXPECT_EQ(contentsOf(file), line + "\n");

    // A last line without its newline gets one before the new line.
    ASSERT_EQ(appendLine(file, "# no newline at the end"), AppendOutcome::Appended);
    // Adds a last line without a newline behind appendLine's back; the handle is closed before the
    // next append.
    UniqueHandle handle(::CreateFileW(widePath(file)->c_str(), FILE_APPEND_DATA, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(handle.get(), "x", 1, &written, nullptr));
    handle.reset();
    EXPECT_EQ(appendLine(file, "C:\\b\\"), AppendOutcome::Appended);
    EXPECT_EQ(contentsOf(file), line + "\n# no newline at the end\nx\nC:\\b\\\n");
}

TEST(UserFileTest, AppendingFailsWhereNoFileCanBe) {
    TempTree tree;
    tree.file("plain", 1);
    tree.folder("dir\\keep.txt");
    // plain is a file, so the folder plain\sweepwise cannot be made.
    EXPECT_EQ(appendLine(tree.path("plain\\sweepwise\\keep.txt"), "C:\\x"),
              AppendOutcome::FolderNotCreated);
    EXPECT_EQ(appendLine(tree.path("dir\\keep.txt"), "C:\\x"), AppendOutcome::NotRegular);
    // Neither failure leaves a file behind: plain is still the only one.
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{"plain"});
}

}  // namespace
}  // namespace sweepwise::platform
