/*
 * Runs the built command-line program as a child process on a temporary tree, with standard input
 * and output going through files and standard error through a file or a pseudo-terminal, and
 * checks its exit code, printed rows, messages and which files it deleted. walkOrder works out the
 * files and order a scan should report straight from the file system, so most expected output is
 * built rather than written out. The fixture's environment points the temporary, cache, config and
 * home folders into the tree, and a private /var/tmp is mounted once for the suite where the
 * machine allows it. The cases cover output formats, the quick scan's roots, a clean that only
 * previews, deleting with --yes, refused deletions, lists read back through --from, progress on a
 * terminal and usage errors.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/path_text.h"
#include "common/fixture.h"
#include "common/named_case.h"
#include "common/tree_snapshot.h"
#include "scan/junk_rules.h"

namespace sweepwise::cli {
namespace {

using test::TempTree;
using Args = std::vector<std::string>;
using Strings = std::vector<std::string>;

// code stays -1 when the pseudo-terminal cannot be set up or the child did not exit normally.
struct Result {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A last piece without a terminator still counts, and no empty entry follows a final terminator:
// "a\nb" and "a\nb\n" both give {"a", "b"}.
Strings lines(const std::string& text, char end = '\n') {
    Strings found;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line, end);) {
        found.push_back(line);
    }
    return found;
}

// The files a search of the root records, in the walk's order: a folder's files in listing
// order, then its subfolders in listing order, dot-folders left out.
void walkOrder(const std::string& folder, bool driveMode, Strings& files) {
    Strings subfolders;
    DIR* dir = ::opendir(folder.c_str());
    ASSERT_NE(dir, nullptr);
    // Entries come in readdir's order, unsorted; "." and ".." start with a dot and are skipped
    // with the dot-folders.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string path = folder + name;
        struct stat st {};
        // lstat does not follow symbolic links, so a link is neither a folder nor a regular file
        // here and is never walked or counted.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        if (S_ISDIR(st.st_mode)) {
            if (name[0] != '.') {
                subfolders.push_back(path + "/");
            }
        } else if (S_ISREG(st.st_mode) && st.st_size > 0 && !endsInIndexDat(path) &&
                   (!driveMode || meetsJunkRule(path))) {
            // Only non-empty regular files count, never one ending in index.dat, and in drive mode
            // only those meeting a junk rule.
            files.push_back(path);
        }
    }
    ::closedir(dir);
    // A folder's subfolders are walked after all its files, depth first.
    for (const std::string& subfolder : subfolders) {
        walkOrder(subfolder, driveMode, files);
    }
}

// Runs the installed program's build on fixture locations: every folder it may read is below
// the tree, and /var/tmp is this process's own scratch folder.
class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // If either step fails the flag stays false and the quick-scan test is skipped.
        s_privateVarTmp = test::enterPrivateMountNamespace() && test::mountScratch("/var/tmp");
    }

    CliTest() {
        // "out" holds the files that stand for the child's standard streams.
        for (const char* folder : {"temp", "cache", "cookies", "config", "home", "drive", "out"}) {
            tree.folder(folder);
        }
    }

    // With `terminal`, standard error is a terminal's (a pseudo-terminal this test reads).
    Result run(const Args& arguments, const std::string& input = {}, bool terminal = false) {
        const std::string in = tree.path("out/in"), out = tree.path("out/out"),
                          err = tree.path("out/err");
        // Written even when empty, so the child reads this file and never the test's own standard
        // input.
        std::ofstream(in, std::ios::binary) << input;
        // Only these variables are passed, none inherited, so the program finds the tree's folders
        // and not the user's.
        std::vector<std::string> environment{
            "PATH=/usr/bin:/bin",
            "TMPDIR=" + tree.path("temp"),
            "XDG_CACHE_HOME=" + tree.path("cache"),
            "XDG_CONFIG_HOME=" + tree.path("config"),
            "HOME=" + tree.path("home"),
        };
        // The pointers point into strings that outlive execve; the casts are needed because execve
        // takes non-const arrays.
        std::vector<char*> argv{const_cast<char*>(SWEEPWISE_CLI)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& variable : environment) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);

        // The test keeps the master side; the child opens the slave side as its standard error,
        // with O_NOCTTY so it does not become a controlling terminal.
        const int master = terminal ? ::posix_openpt(O_RDWR | O_NOCTTY) : -1;
        if (terminal && (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)) {
            // A default Result, with code -1, stands for a terminal that could not be set up.
            return {};
        }
        const std::string slave = terminal ? ::ptsname(master) : "";
        const pid_t child = ::fork();
        if (child == 0) {
            // Listed in descriptor order, so the dup2 loop puts input on 0, output on 1 and error
            // on 2.
            const int fds[] = {::open(in.c_str(), O_RDONLY),
                               ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                               terminal ? ::open(slave.c_str(), O_RDWR | O_NOCTTY)
                                        : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
            for (int i = 0; i < 3; ++i) {
                ::dup2(fds[i], i);
            }
            ::execve(SWEEPWISE_CLI, argv.data(), envp.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        std::string shown;
        // Read only after the child has exited; non-blocking, the loop ends at the first read that
        // returns nothing or fails instead of waiting.
        if (terminal) {
            char buffer[4096];
            ::fcntl(master, F_SETFL, O_NONBLOCK);
            for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
                shown.append(buffer, std::size_t(n));
            }
            ::close(master);
        }
        // Any end other than a normal exit gives -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out),
                terminal ? shown : readFile(err)};
    }

    // A drive of junk and non-junk, with names that are no valid UTF-8 and that hold a tab
    // and a line break, a dot-folder, an empty file and a link out of the tree.
    void makeDrive(const std::string& folder) {
        // Sizes are byte counts: the five junk files hold 3, 4, 5, 6 and 8 bytes, 26 in all, the
        // total that the terminal test expects.
        tree.file(folder + "/a b.tmp", 3);
        tree.file(folder + "/\xff\xfe.bak", 4);
        tree.file(folder + "/tab\there.chk", 5);
        tree.file(folder + "/line\nbreak.dmp", 6);
        tree.file(folder + "/readme.txt", 7);
        // Empty, in a dot-folder, or reached only through the link: none of these three is meant
        // to be reported.
        tree.file(folder + "/empty.tmp", 0);
        tree.file(folder + "/sub/deeper/Thumbs.db", 8);
        tree.file(folder + "/sub/notes.txt", 9);
        tree.file(folder + "/.hidden/x.tmp", 10);
        tree.link(folder + "/out", tree.path("home"));
        tree.file("home/not-below.tmp", 11);
    }

    // Builds the tab-separated rows a scan prints, escaped path then size in bytes.
    std::string tsvRows(const Strings& paths) {
        std::string text;
        for (const std::string& path : paths) {
            text +=
                escapePath(path) + "\t" + std::to_string(std::filesystem::file_size(path)) + "\n";
        }
        return text;
    }

    TempTree tree;
    static bool s_privateVarTmp;
};

bool CliTest::s_privateVarTmp = false;

using test::PrintTo;

struct ScanCase {
    const char* name;
    bool driveMode;
    bool json;
};

class CliScanTest : public CliTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(CliScanTest, PrintsTheRowsInTheWalksOrder) {
    const ScanCase& c = GetParam();
    // Ends in a slash because walkOrder joins names straight onto the folder.
    const std::string root = c.driveMode ? tree.path("drive/") : tree.path("cache/");
    makeDrive(c.driveMode ? "drive" : "cache");
    Args arguments{"scan"};
    if (c.driveMode) {
        arguments.insert(arguments.end(), {"--drive", tree.path("drive")});
    } else {
        arguments.push_back("--cache");
    }
    if (c.json) {
        arguments.insert(arguments.end(), {"--format", "json"});
    }
    const Result result = run(arguments);
    ASSERT_EQ(result.code, 0) << result.err;

    Strings expected;
    walkOrder(root, c.driveMode, expected);
    // Drive mode keeps the five junk files; folder mode has no junk filter and adds readme.txt and
    // notes.txt, giving 7 of 42 bytes.
    ASSERT_EQ(expected.size(), c.driveMode ? 5u : 7u);
    std::string text;
    std::int64_t bytes = 0;
    for (const std::string& path : expected) {
        const auto size = std::int64_t(std::filesystem::file_size(path));
        bytes += size;
        // JSON output is one object per line, its path escaped and then quoted as a JSON string.
        text += c.json ? "{\"path\":" + jsonString(escapePath(path)) +
                             ",\"size\":" + std::to_string(size) + "}\n"
                       : escapePath(path) + "\t" + std::to_string(size) + "\n";
    }
    EXPECT_EQ(result.out, text);
    // The total goes to standard error, with the file count and the summed sizes.
    EXPECT_EQ(result.err, "已发现垃圾文件" + std::to_string(expected.size()) + " 个，总计大小共" +
                              std::to_string(bytes) + "Byte\n");
}

const ScanCase kScanCases[] = {
    {"folder_mode_tsv", false, false},
    {"folder_mode_json", false, true},
    {"drive_mode_tsv", true, false},
    {"drive_mode_json", true, true},
};

INSTANTIATE_TEST_SUITE_P(Formats, CliScanTest, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, TheQuickScanTakesTheTemporaryFoldersTheCacheAndNoDrive) {
    // Without a private /var/tmp the test would write into the machine's real folder.
    if (!s_privateVarTmp) {
        GTEST_SKIP() << "no private mount namespace here: /var/tmp would be this machine's own";
    }
    tree.file("temp/t.log", 1);
    tree.file("cache/c.bin", 2);
    tree.file("drive/d.tmp", 3);
    std::ofstream("/var/tmp/v.log") << "1234";
    const Result result = run({"scan"});
    EXPECT_EQ(result.code, 0) << result.err;
    // Temporary folder first, then /var/tmp, then the cache; the file under drive is not reported.
    EXPECT_EQ(result.out, tree.path("temp/") + "t.log\t1\n/var/tmp/v.log\t4\n" +
                              tree.path("cache/") + "c.bin\t2\n");
    std::filesystem::remove("/var/tmp/v.log");
}

TEST_F(CliTest, ACleanWithoutYesDeletesNothing) {
    makeDrive("drive");
    const auto before = test::snapshot(tree.path("drive"));
    const Result result = run({"clean", "--drive", tree.path("drive")});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(test::snapshot(tree.path("drive")), before);
    Strings expected;
    walkOrder(tree.path("drive/"), true, expected);
    EXPECT_EQ(result.out, tsvRows(expected));
    // Without --yes the same rows are printed, and standard error says it was only a preview.
    EXPECT_NE(result.err.find("这只是预览"), std::string::npos) << result.err;
}

TEST_F(CliTest, YesDeletesExactlyTheJunkItFound) {
    makeDrive("drive");
    tree.file("cache/k/c.bin", 2);
    // A file ending in index.dat, which the scan never takes, so it must survive.
    tree.file("cache/index.dat", 2);
    const auto before = test::snapshot(tree.root());
    const Result result = run({"clean", "--yes", "--cache", "--drive", tree.path("drive")});
    EXPECT_EQ(result.code, 0) << result.err;
    // When every file goes, nothing is printed on standard output.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test::removedPaths(before, test::snapshot(tree.root())),
              (std::set<std::string>{"cache/k/c.bin", "drive/a b.tmp", "drive/\xff\xfe.bak",
                                     "drive/tab\there.chk", "drive/line\nbreak.dmp",
                                     "drive/sub/deeper/Thumbs.db"}));
    // The drive's 26 junk bytes plus the 2 bytes of cache/k/c.bin make 6 files and 28 bytes.
    EXPECT_NE(result.err.find("已删除 6 个文件，共 28 Byte。"), std::string::npos) << result.err;
}

TEST_F(CliTest, FilesThatMayNotGoAreToldWithTheirReasonAndExit1) {
    const std::string held = tree.file("cache/held/h.tmp", 2);
    const std::string readOnly = tree.file("cache/ro/r.tmp", 3);
    tree.file("cache/ok/o.tmp", 4);
    // Readable by its owner only; the program is expected to report it as write-protected.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    // Kept open by another process, to be reported as in use.
    test::HeldByAnotherProcess holder(held, test::HeldByAnotherProcess::Hold::Open);
    const auto before = test::snapshot(tree.root());
    const Result result = run({"clean", "--cache", "--yes"});
    // Exit code 1 when any file was not removed.
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(test::removedPaths(before, test::snapshot(tree.root())),
              std::set<std::string>{"cache/ok/o.tmp"});
    // In the walk's order, each with the reason.
    Strings order;
    // Only the refused files are printed, each with its reason, in the order walkOrder gives.
    walkOrder(tree.path("cache/"), false, order);
    std::string expected;
    for (const std::string& path : order) {
        if (path == held) {
            expected += escapePath(held) + "\tin-use\n";
        } else if (path == readOnly) {
            expected += escapePath(readOnly) + "\twrite-protected\n";
        }
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_NE(result.err.find("未删除：" + held + "（文件正被其他程序使用）"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("未清除文件 2 个。"), std::string::npos) << result.err;
}

// What a scan printed goes back through --from to the same files, and nothing the list names
// that a scan of the roots would not list now is deleted.
TEST_F(CliTest, FromDeletesOnlyListedFilesThatAreStillJunkBelowTheRoots) {
    makeDrive("drive");
    TempTree outside;
    const std::string away = outside.file("away.tmp", 1);
    const Result scan = run({"scan", "--drive", tree.path("drive")});
    ASSERT_EQ(scan.code, 0);

    // Since the scan: one file is emptied, one renamed to a name that is no junk.
    std::ofstream(tree.path("drive/a b.tmp"), std::ios::trunc).flush();
    std::filesystem::rename(tree.path("drive/tab\there.chk"), tree.path("drive/tab\there.txt"));
    // Appended lines a scan would not list now: the renamed file, a file outside the tree, a
    // non-junk file, one in a dot-folder, one reached through the link and one reached through
    // "..".
    const std::string list = scan.out + escapePath(tree.path("drive/tab\there.txt")) + "\n" + away +
                             "\n" + tree.path("drive/readme.txt") + "\n" +
                             tree.path("drive/.hidden/x.tmp") + "\n" +
                             tree.path("drive/out/not-below.tmp") + "\n" +
                             tree.path("drive/../home/not-below.tmp") + "\n";
    Strings paths;
    for (const std::string& line : lines(list)) {
        // Keeps the path column only, dropping the tab and size.
        paths.push_back(line.substr(0, line.find('\t')));
    }
    std::string input;
    for (const std::string& path : paths) {
        input += path + "\n";
    }

    const auto before = test::snapshot(tree.root());
    const Result result =
        run({"clean", "--drive", tree.path("drive"), "--from", "-", "--yes"}, input);
    EXPECT_EQ(result.code, 0) << result.err;
    // Of the five scanned files, the emptied and the renamed ones stay.
    EXPECT_EQ(test::removedPaths(before, test::snapshot(tree.root())),
              (std::set<std::string>{"drive/\xff\xfe.bak", "drive/line\nbreak.dmp",
                                     "drive/sub/deeper/Thumbs.db"}));
    EXPECT_TRUE(std::filesystem::exists(away));
    // Eleven paths in all, the five scanned and six appended, less the three deleted leaves 8
    // passed over, plus one line for the total.
    EXPECT_EQ(lines(result.err).size(), 8u + 1u) << result.err;  // 8 passed over, the total
}

TEST_F(CliTest, NullEndedPathsGoBackThroughFromAsTheyAre) {
    makeDrive("drive");
    // With --null the names are ended by NUL bytes and compare equal to the raw paths, line break
    // and tab included.
    const Result scan = run({"scan", "--null", "--drive", tree.path("drive")});
    ASSERT_EQ(scan.code, 0);
    Strings expected;
    walkOrder(tree.path("drive/"), true, expected);
    EXPECT_EQ(lines(scan.out, '\0'), expected);

    const auto before = test::snapshot(tree.root());
    const Result clean =
        run({"clean", "--null", "--yes", "--drive", tree.path("drive"), "--from", "-"}, scan.out);
    EXPECT_EQ(clean.code, 0) << clean.err;
    // Every listed file is removed: five, the same count as the scan.
    EXPECT_EQ(test::removedPaths(before, test::snapshot(tree.root())).size(), expected.size());
}

// On a terminal a progress line comes and goes before the total; the rows are as without it.
TEST_F(CliTest, ATerminalSeesOneLineOfProgress) {
    makeDrive("drive");
    const Result plain = run({"scan", "--drive", tree.path("drive")});
    // The same scan, with standard error on the pseudo-terminal.
    const Result shown = run({"scan", "--drive", tree.path("drive")}, {}, true);
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.out, plain.out);
    // The terminal turns each line break into a return and a line break.
    const std::string total = "已发现垃圾文件5 个，总计大小共26Byte\r\n";
    ASSERT_TRUE(shown.err.ends_with(total)) << shown.err;
    const std::string progress = shown.err.substr(0, shown.err.size() - total.size());
    // Each progress line starts with a return and an erase-line sequence; the first shows 0 files,
    // 0 bytes and the root.
    EXPECT_TRUE(progress.starts_with("\r\x1b[K0 个文件，0 Byte  " + tree.path("drive/")))
        << progress;
    // The last erase leaves no progress text on the line before the total.
    EXPECT_TRUE(progress.ends_with("\r\x1b[K")) << progress;
    EXPECT_EQ(progress.find('\n'), std::string::npos) << progress;
}

TEST_F(CliTest, UsageErrorsExit2WithAMessage) {
    struct Case {
        Args arguments;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {{}, {}, "缺少命令：scan 或 clean。"},
        {{"scan", "--drive", "relative"}, {}, "--drive 的路径必须是绝对路径：relative"},
        {{"clean", "--from", "-", "--cache"}, "/ok\n/bad\\q\n", "- 第 2 行有无法识别的转义序列"},
        {{"clean", "--from", tree.path("no-such-list")}, {}, "无法读取"},
    };
    const auto before = test::snapshot(tree.root());
    for (const Case& c : cases) {
        const Result result = run(c.arguments, c.input);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Each message points to the help command.
        EXPECT_NE(result.err.find("sweepwise-cli --help"), std::string::npos);
        EXPECT_EQ(result.out, "");
    }
    // None of the failed runs removed anything from the tree.
    EXPECT_EQ(test::removed(before, test::snapshot(tree.root())).size(), 0u);
}

}  // namespace
}  // namespace sweepwise::cli
