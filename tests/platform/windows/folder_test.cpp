/*
 * Windows tests of Folder and FolderListing, of the free helpers fileLength and realFolder, and of
 * nameMatches. Folder::openRoot opens a root by path and openSubfolder moves down one real folder
 * at a time. fileLength and fileInfo answer for regular files only. listAll reads a whole listing
 * and turns each entry into a kind letter. Tests cover links, long names and names that are not
 * valid UTF-16, paths past MAX_PATH, and Windows pattern rules.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/fixture.h"
#include "common/windows/wine.h"
#include "platform/file_delete.h"
#include "platform/folder.h"
#include "platform/windows/native_folder.h"
#include "platform/windows/wtf8.h"

namespace sweepwise::platform {
namespace {

using test::TempTree;

// Each name with its kind as listed: 'd' a real folder, 'f' a regular file, '-' anything else.
std::map<std::string, char> listAll(const Folder& folder) {
    // Keyed by name, so a duplicate entry in the listing would be kept only once.
    std::map<std::string, char> entries;
    FolderListing listing;
    // read fills the listing from the folder, and next walks it using the caller's cursor.
    EXPECT_TRUE(listing.read(folder));
    FolderEntry entry;
    for (std::size_t cursor = 0; listing.next(cursor, entry);) {
        // An entry is never both kinds; a link or any other entry is neither.
        EXPECT_FALSE(entry.isDirectory && entry.isRegular);
        // The name view ends on a terminating zero, so it can be passed on as a C string.
        EXPECT_EQ(entry.name.data()[entry.name.size()], '\0');
        entries.emplace(std::string(entry.name), entry.isDirectory ? 'd'
                                                 : entry.isRegular ? 'f'
                                                                   : '-');
    }
    return entries;
}

const std::string kCjk = "\xe6\x96\x87\xe4\xbb\xb6.tmp";  // 文件.tmp
const std::string kAstral = "\xf0\x9f\x98\x80.tmp";       // U+1F600

TEST(FolderTest, ListsEveryEntryAndMarksOnlyRealFolders) {
    TempTree tree;
    TempTree outside;
    tree.file("file.tmp");
    tree.folder("sub");
    tree.folder(".dot");
    tree.file("name with spaces.tmp");
    tree.file(kCjk);
    tree.file(kAstral);
    // A link to the other tree lists as '-', neither folder nor file.
    tree.link("to-outside", outside.root());

    const auto root = Folder::openRoot(tree.root());
    ASSERT_TRUE(root);
    // "." and ".." are listed as real folders too.
    const std::map<std::string, char> expected{
        {".", 'd'},
        {"..", 'd'},
        {"file.tmp", 'f'},
        {"sub", 'd'},
        {".dot", 'd'},
        {"to-outside", '-'},
        {"name with spaces.tmp", 'f'},
        {kCjk, 'f'},
        {kAstral, 'f'},
    };
    EXPECT_EQ(listAll(*root), expected);
    // A second listing of the same handle starts again from the first entry.
    EXPECT_EQ(listAll(*root), expected);
}

TEST(FolderTest, AFolderOfManyLongNamesIsListedWhole) {
    TempTree tree;
    std::map<std::string, char> expected{{".", 'd'}, {"..", 'd'}};
    // Far more than one 64 KiB query holds.
    for (int i = 0; i < 1500; ++i) {
        // The number prefix keeps every name distinct.
        const std::string name = std::to_string(i) + std::string(200, 'x');
        tree.file(name);
        expected.emplace(name, 'f');
    }
    const auto root = Folder::openRoot(tree.root());
    ASSERT_TRUE(root);
    EXPECT_EQ(listAll(*root), expected);
}

// Names that are not valid UTF-16 exist on NTFS; they travel as WTF-8 and come back exactly.
TEST(FolderTest, NamesWithLoneSurrogatesAreListedMeasuredAndDeletedExactly) {
    if (test::underWine()) {
        GTEST_SKIP() << "Wine stores names as UTF-8 on the host and refuses a lone surrogate";
    }
    TempTree tree;
    // The wide forms are built directly, since a lone surrogate cannot come from valid UTF-8.
    const std::wstring root = *toUtf16(tree.root());
    // One name holds a high surrogate with no low one after it; the other holds a low surrogate
    // with no high one before it.
    const std::wstring high = root + wchar_t(0xD800) + L"high.tmp";
    const std::wstring low = root + L"low" + wchar_t(0xDC00) + L".tmp";
    for (const std::wstring& name : {high, low}) {
        // CREATE_NEW fails rather than open a file that already exists.
        UniqueHandle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(file.get(), "abc", 3, &written, nullptr));
    }
    // The expected WTF-8 spellings of the two wide names.
    const std::string highName = "\xed\xa0\x80high.tmp";
    const std::string lowName = "low\xed\xb0\x80.tmp";

    const auto folder = Folder::openRoot(tree.root());
    ASSERT_TRUE(folder);
    EXPECT_EQ(listAll(*folder), (std::map<std::string, char>{
                                    {".", 'd'}, {"..", 'd'}, {highName, 'f'}, {lowName, 'f'}}));
    // The member takes a name in the folder and the free function takes a full path; both find the
    // three bytes.
    EXPECT_EQ(folder->fileLength(highName.c_str()), 3);
    EXPECT_EQ(fileLength(tree.root() + lowName), 3);

    const std::string path = tree.root() + highName;
    // Only the high-surrogate file goes; the other stays.
    EXPECT_EQ(deleteFile(path, tree.root().size()).outcome, DeleteOutcome::Deleted);
    EXPECT_EQ(tree.nonFolders(), std::set<std::string>{lowName});
}

TEST(FolderTest, SubfoldersOpenOnlyForRealFolders) {
    TempTree tree;
    tree.file("sub\\inner.tmp", 4);
    tree.file("file");
    const auto root = Folder::openRoot(tree.root());
    ASSERT_TRUE(root);

    // A real folder opens, and its files can be measured.
    const auto sub = root->openSubfolder("sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->fileLength("inner.tmp"), 4);
    // A regular file and a missing name both yield nothing.
    EXPECT_FALSE(root->openSubfolder("file"));
    EXPECT_FALSE(root->openSubfolder("missing"));
}

// The walk never asks for a folder that its listing marks as a link; opening one directly must
// fail all the same, in case the entry was swapped after the listing.
TEST(FolderTest, AFolderLinkIsNeverOpenedAsASubfolder) {
    if (test::underWine()) {
        GTEST_SKIP() << "Wine 8 follows a Unix link even when asked to open the entry itself";
    }
    TempTree tree;
    TempTree outside;
    outside.file("precious.tmp");
    tree.link("to-outside", outside.root());
    const auto root = Folder::openRoot(tree.root());
    ASSERT_TRUE(root);
    // Opening the link as a subfolder fails, so the outside tree cannot be reached through it.
    EXPECT_FALSE(root->openSubfolder("to-outside"));
}

TEST(FolderTest, ARootGivenThroughALinkIsFollowed) {
    TempTree tree;
    TempTree outside;
    outside.file("inside.tmp", 6);
    const std::string link = tree.link("to-outside", outside.root());
    // The link is the caller's choice of root.
    const auto root = Folder::openRoot(link + "\\");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->fileLength("inside.tmp"), 6);
    // realFolder resolves the link to the same folder as the outside root and keeps a final
    // separator.
    EXPECT_EQ(realFolder(link), realFolder(outside.root()));
    EXPECT_TRUE(realFolder(link)->ends_with('\\'));
}

TEST(FolderTest, LengthsAndIdentitiesOnlyForRegularFiles) {
    TempTree tree;
    TempTree outside;
    tree.file("five.tmp", 5);
    tree.file("other.tmp", 5);
    tree.file("empty.tmp", 0);
    tree.folder("sub");
    tree.link("to-outside", outside.root());
    const auto root = Folder::openRoot(tree.root());
    ASSERT_TRUE(root);

    EXPECT_EQ(root->fileLength("five.tmp"), 5);
    EXPECT_EQ(root->fileLength("empty.tmp"), 0);
    EXPECT_EQ(fileLength(tree.path("five.tmp")), 5);
    // A folder, a link, a missing name and the folder itself give neither a length nor an id,
    // whether asked of the folder or by path.
    for (const char* name : {"sub", "to-outside", "missing", "."}) {
        EXPECT_FALSE(root->fileLength(name)) << name;
        EXPECT_FALSE(root->fileInfo(name)) << name;
        EXPECT_FALSE(fileLength(tree.path(name))) << name;
    }

    const auto five = root->fileInfo("five.tmp");
    const auto other = root->fileInfo("other.tmp");
    ASSERT_TRUE(five && other);
    EXPECT_EQ(five->length, 5);
    // The id is known. Files of equal size still get different ids, the same file gets the same id
    // each time, and both files share a volume.
    EXPECT_TRUE(five->id.known());
    EXPECT_NE(five->id, other->id);
    EXPECT_EQ(root->fileInfo("five.tmp")->id, five->id);
    EXPECT_EQ(five->id.volume, other->id.volume);
}

// The folders of a path past MAX_PATH; each name is 101 characters.
std::string longRelative() {
    std::string relative;
    for (int level = 0; level < 4; ++level) {
        // Four levels of 101-character names plus separators come to 408 characters, beyond the
        // MAX_PATH of 260 before the root is even added.
        relative += std::to_string(level) + std::string(100, 'd') + "\\";
    }
    return relative;
}

// A path past MAX_PATH reaches the file in its long form.
TEST(FolderTest, PathsLongerThanMaxPathWork) {
    TempTree tree;
    const std::string file = tree.file(longRelative() + "deep.tmp", 7);
    // Confirms the test's premise that the path really is longer than MAX_PATH.
    ASSERT_GT(file.size(), std::size_t(MAX_PATH));

    EXPECT_EQ(fileLength(file), 7);
    // A root opened past MAX_PATH, then its file measured by name.
    const auto deep = Folder::openRoot(tree.path(longRelative()));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->fileLength("deep.tmp"), 7);
}

TEST(FolderTest, RealFolderOfAPathLongerThanMaxPath) {
    if (test::underWine()) {
        GTEST_SKIP() << "Wine's GetFinalPathNameByHandleW fails past MAX_PATH (ERROR_MORE_DATA)";
    }
    TempTree tree;
    tree.folder(longRelative());
    const auto root = realFolder(tree.root());
    ASSERT_TRUE(root);
    // The resolved long folder equals the resolved root followed by the same relative part, final
    // separator included.
    EXPECT_EQ(realFolder(tree.path(longRelative())), *root + longRelative());
}

struct PatternCase {
    const char* name;
    const char* pattern;
    const char* entry;
    bool matches;
};

class PatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, MatchesAsWindowsDoes) {
    EXPECT_EQ(nameMatches(GetParam().pattern, GetParam().entry), GetParam().matches);
}

// As in Windows, "*.*" also matches a name with no dot, and matching ignores case, including for
// non-ASCII names.
INSTANTIATE_TEST_SUITE_P(
    Patterns, PatternTest,
    ::testing::Values(PatternCase{"star_dot_star_matches_a_name_without_dot", "*.*", "README",
                                  true},
                      PatternCase{"star_matches_everything", "*", "a.tmp", true},
                      PatternCase{"ending", "*.tmp", "a.tmp", true},
                      PatternCase{"case_is_ignored", "*.tmp", "A.TMP", true},
                      PatternCase{"ending_elsewhere", "*.tmp", "a.tmp.txt", false},
                      PatternCase{"question_mark_is_one_character", "?.tmp", "a.tmp", true},
                      PatternCase{"question_mark_is_only_one", "?.tmp", "ab.tmp", false},
                      PatternCase{"non_ascii", "*.tmp", "\xe6\x96\x87.tmp", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sweepwise::platform
