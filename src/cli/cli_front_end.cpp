/*
 * Runs the command-line program: run parses the arguments, reads any --from list, then builds a
 * CliUi, a Sweeper and a CliFrontEnd, and either lists what was found or cleans it, ending with an
 * exit code. CliFrontEnd is the view the Sweeper reports to. It counts deleted, absent and
 * not-removed rows and writes one record per row to the output stream. Progress is a single line
 * on the error stream that each draw rewrites, and it is shown only when that stream is the real
 * stderr and a terminal. endProgress clears the progress line before any other text goes to the
 * error stream, so messages never mix with it.
 */
#include "cli/cli_front_end.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/path_text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "scan/folder_scan.h"

namespace sweepwise::cli {

namespace {

// In this raw string the backslash sequences are printed as they stand, so the help shows the
// escape forms literally.
constexpr const char* kHelp =
    R"(用法：sweepwise-cli scan  [位置] [--format tsv|json] [--null]
      sweepwise-cli clean [位置] [--yes] [--from 文件|-] [--format tsv|json] [--null]

查找垃圾文件（scan），或删除它们（clean）。不加 --yes 时 clean 只列出将要删除的文件，
什么也不删。

位置（可以组合；不给出时为快速扫描）：
  --quick          快速扫描：临时文件夹、Windows 临时文件夹、缓存和 Cookie 文件夹
  --temp           临时文件夹（标准垃圾文件）
  --cache          缓存文件夹
  --cookies        Cookie 文件夹
  --drive 路径     整个分区或文件夹，只找以垃圾文件结尾命名的文件（可重复）
  --all-drives     所有固定硬盘分区

输出：
  --format tsv     每行一个文件：路径、制表符、大小（默认）
  --format json    每行一个 JSON 对象：{"path": …, "size": …}
  --null           每个路径原样输出，以 NUL 结尾（只用于 tsv）
  路径中的反斜杠、制表符、换行符、控制字符和不是 UTF-8 的字节写作 \\ \t \n \r \xHH，
  这样每个输出的路径都能交给 --from 并找回同一个文件。

清理：
  --yes            真的删除
  --from 文件      只删除文件（或 - 表示标准输入）中列出的路径，每行一个（用 --null 时以
                   NUL 分隔）；每个路径必须位于所选位置之下，并且现在仍是垃圾文件

退出码：0 成功；1 有文件未能删除；2 用法错误。
  --help           显示本帮助
  --version        显示版本
)";

// Gives the reason text shown on the error stream. Deleted, NotTicked and Absent are not failures
// and get an empty text, as does any value outside the enum.
std::string_view reasonText(RowOutcome outcome) {
    switch (outcome) {
        case RowOutcome::InUse:
            return "文件正被其他程序使用";
        case RowOutcome::WriteProtected:
            return "文件是写保护的";
        case RowOutcome::PackageOwned:
            return "文件属于已安装的软件包";
        case RowOutcome::Kept:
            return "文件在保留列表中";
        case RowOutcome::Vanished:
            return "文件在删除前已不存在";
        case RowOutcome::Swapped:
            return "扫描后此处已换成另一个文件";
        case RowOutcome::Denied:
            return "无法删除：经由链接或其他挂载点，或被拒绝";
        case RowOutcome::NotPutBack:
            return "文件被移开后既未删除也未能放回";
        case RowOutcome::RowGone:
            return "此行已不存在";
        case RowOutcome::Deleted:
        case RowOutcome::NotTicked:
        case RowOutcome::Absent:
            break;
    }
    return "";
}

// The whole of a stream, or nothing when it cannot be read.
std::optional<std::string> readAll(const std::string& name, std::FILE* in) {
    // "-" reads the given stream in 64 KiB chunks. A read error discards everything read so far. A
    // named file is opened in binary, so NUL and \r bytes reach listedPaths unchanged.
    if (name == "-") {
        std::string text;
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
            text.append(buffer, n);
        }
        return std::ferror(in) ? std::nullopt : std::optional(text);
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

// Refreshes only while progress is on and at least kProgressInterval has passed since the last
// refresh.
void CliUi::pump() {
    if (eventsDue()) {
        m_last = m_system.now();
        refresh(true);
    }
}

bool CliUi::eventsDue() const {
    return m_progress && m_system.now() - m_last >= kProgressInterval;
}

// Writes "title：text" to stderr. A yes/no question is answered No, and any other flags are
// answered Ok.
int CliUi::messageBox(std::string_view text, int flags, std::string_view title) {
    std::fprintf(stderr, "%.*s：%.*s\n", int(title.size()), title.data(), int(text.size()),
                 text.data());
    // Nobody can answer: a question is answered No, which changes nothing.
    return flags == platform::kMessageQuestionYesNo ? platform::kAnswerNo : platform::kAnswerOk;
}

// Every output stream is flushed first, so that text buffered so far is written before status 1
// ends the program.
void CliUi::endProgram() {
    std::fflush(nullptr);
    platform::endProgramNow(1);
}

CliFrontEnd::CliFrontEnd(const Options& options, Sweeper& core, std::FILE* out, std::FILE* err,
                         bool progress)
    : m_options(options), m_core(core), m_out(out), m_err(err), m_progress(progress) {
    // The drive list starts with the fixed drives when --all-drives is given, then adds each
    // --drive not already present, in order. Duplicates are found by exact string match, so
    // "/home" and "/home/" are both kept.
    m_core.setView(*this);
    // Not the window's start-up: it would leave an empty file in the temporary folder.
    if (m_options.allDrives) {
        m_drives = m_core.system().fixedDrives();
    }
    for (const std::string& drive : m_options.drives) {
        if (std::find(m_drives.begin(), m_drives.end(), drive) == m_drives.end()) {
            m_drives.push_back(drive);
        }
    }
    // The destructor clears this callback, so the ui keeps no call into a front end that is gone.
    m_core.ui().setRefresh([this](bool) { drawProgress(); });
}

CliFrontEnd::~CliFrontEnd() {
    m_core.ui().setRefresh({});
}

bool CliFrontEnd::optionTicked(ScanOption option) {
    switch (option) {
        case ScanOption::StandardJunk:
            return m_options.temp;
        case ScanOption::InternetCache:
            return m_options.cache;
        case ScanOption::Cookies:
            return m_options.cookies;
        case ScanOption::SelectedDrives:
            return !m_drives.empty();
    }
    return false;
}

// Unlike the constructor, this appends without a duplicate check.
void CliFrontEnd::addDrive(std::string_view root) {
    m_drives.emplace_back(root);
}

// Status and count texts are dropped: run prints its own summary.
void CliFrontEnd::setStatusText(std::string_view) {}

void CliFrontEnd::setCountText(std::string_view) {}

// Only the folder of the path is kept, and only when progress is shown.
void CliFrontEnd::walkingAt(std::string_view path) {
    if (m_progress) {
        m_where.assign(platform::folderOf(path));
    }
}

void CliFrontEnd::showNotice(std::string_view text) {
    endProgress();
    std::fprintf(m_err, "提示：%.*s\n", int(text.size()), text.data());
}

// Unless forced, draws at most once per kProgressInterval. While cleaning, the line is the
// cleaning count. Otherwise it shows the file count, the byte count and the escaped folder being
// walked.
void CliFrontEnd::drawProgress(bool force) {
    if (!m_progress) {
        return;
    }
    const auto now = m_core.system().now();
    if (!force && now - m_lastDrawn < CliUi::kProgressInterval) {
        return;
    }
    m_lastDrawn = now;
    std::string line;
    if (!m_cleaning.empty()) {
        line = m_cleaning;
    } else {
        line = std::to_string(m_core.junkList().count()) + " 个文件，" +
               std::to_string(m_core.scanState().JunkBytes) + " Byte  ";
        // The folder's end is what tells most: its start is cut to keep the line short.
        std::string where = escapePath(m_where);
        // A folder longer than 60 bytes keeps its last 57 bytes behind "...". The cut moves
        // forward past UTF-8 continuation bytes (10xxxxxx), so the line never starts
        // mid-character. For example, 70 bytes gives a cut at 13, or later if byte 13 continues a
        // character.
        if (where.size() > 60) {
            std::size_t cut = where.size() - 57;
            while (cut < where.size() && (static_cast<unsigned char>(where[cut]) & 0xC0) == 0x80) {
                ++cut;
            }
            where = "..." + where.substr(cut);
        }
        line += where;
    }
    // \r returns to the start of the line and ESC[K erases to its end, so each draw overwrites the
    // previous one.
    std::fprintf(m_err, "\r\x1b[K%s", line.c_str());
    std::fflush(m_err);
    m_progressShown = true;
}

void CliFrontEnd::endProgress() {
    if (m_progressShown) {
        std::fputs("\r\x1b[K", m_err);
        m_progressShown = false;
    }
}

void CliFrontEnd::printRows() {
    JunkList& junk = m_core.junkList();
    for (int row = 1; row <= junk.count(); ++row) {
        printRow(junk.path(row), junk.size(row));
    }
}

void CliFrontEnd::printRow(std::string_view path, std::int64_t size) {
    const std::string length = std::to_string(size);
    writeRecord(path, ",\"size\":" + length, "\t" + length);
}

// With --null the raw path is written with a NUL after it and the extra fields are dropped. JSON
// writes the escaped path as a JSON string followed by the fields. TSV writes the escaped path,
// then the tab-led fields.
void CliFrontEnd::writeRecord(std::string_view path, const std::string& jsonFields,
                              const std::string& tsvFields) {
    std::string line;
    if (m_options.null) {
        line.assign(path).push_back('\0');
    } else if (m_options.format == Format::Json) {
        line = "{\"path\":" + jsonString(escapePath(path)) + jsonFields + "}\n";
    } else {
        line = escapePath(path) + tsvFields + "\n";
    }
    std::fwrite(line.data(), 1, line.size(), m_out);
}

// Counts are truncated to whole numbers. The draw is forced when the value reaches the maximum, so
// the final count is always shown.
void CliFrontEnd::showProgress(float value, float maximum) {
    if (m_progress) {
        m_cleaning = "正在清理：" + std::to_string(std::int64_t(value)) + " / " +
                     std::to_string(std::int64_t(maximum)) + " 个文件";
        drawProgress(value == maximum);
    }
}

// The record goes to the output stream with the reason's script name, and a readable line goes to
// the error stream. Both name where a file was left, when it was left somewhere.
void CliFrontEnd::showNotRemoved(const NotRemoved& file) {
    ++m_notRemoved;
    std::string json = ",\"removed\":false,\"reason\":" + jsonString(outcomeName(file.why));
    std::string tsv = "\t" + std::string(outcomeName(file.why));
    if (!file.strandedAt.empty()) {
        json += ",\"left_at\":" + jsonString(escapePath(file.strandedAt));
        tsv += "\t" + escapePath(file.strandedAt);
    }
    writeRecord(file.path, json, tsv);

    endProgress();
    std::string why(reasonText(file.why));
    if (!file.strandedAt.empty()) {
        why += "，现在位于 " + escapePath(file.strandedAt);
    }
    std::fprintf(m_err, "未删除：%s（%s）\n", escapePath(file.path).c_str(), why.c_str());
}

// Only Deleted and Absent are counted here. Failures are counted in showNotRemoved.
void CliFrontEnd::rowHandled(std::string_view, std::int64_t size, RowOutcome outcome) {
    if (outcome == RowOutcome::Deleted) {
        ++m_deleted;
        m_deletedBytes += size;
    } else if (outcome == RowOutcome::Absent) {
        ++m_absent;
    }
}

namespace {

// Returns 2, the usage-error exit code.
int usage(std::FILE* err, const std::string& why) {
    std::fprintf(err, "sweepwise-cli：%s\n请用 sweepwise-cli --help 查看用法。\n", why.c_str());
    return 2;
}

// The paths that --from names: one escaped path a line, or raw paths each ended by NUL.
std::optional<std::vector<std::string>> listedPaths(const Options& options, std::FILE* in,
                                                    std::FILE* err) {
    const std::optional<std::string> text = readAll(*options.from, in);
    if (!text) {
        usage(err, "无法读取 " + *options.from + "。");
        return std::nullopt;
    }
    std::vector<std::string> paths;
    const char end = options.null ? '\0' : '\n';
    int number = 0;
    for (std::size_t at = 0; at < text->size();) {
        std::size_t stop = text->find(end, at);
        if (stop == std::string::npos) {
            stop = text->size();
        }
        std::string_view item(text->data() + at, stop - at);
        at = stop + 1;
        ++number;
        // NUL-separated paths are taken raw: no unescaping and no \r stripping.
        if (options.null) {
            if (!item.empty()) {
                paths.emplace_back(item);
            }
            continue;
        }
        if (item.ends_with('\r')) {
            item.remove_suffix(1);  // a line written on Windows
        }
        if (item.empty()) {
            continue;
        }
        std::optional<std::string> path = unescapePath(item);
        if (!path) {
            usage(err, *options.from + " 第 " + std::to_string(number) +
                           " 行有无法识别的转义序列：" + std::string(item));
            return std::nullopt;
        }
        paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace

int run(const std::vector<std::string>& arguments, platform::System& system, std::FILE* in,
        std::FILE* out, std::FILE* err) {
    const Parsed parsed = parseArguments(arguments);
    if (!parsed.options) {
        return usage(err, parsed.error);
    }
    const Options& options = *parsed.options;
    // Help and version return before any list is read or any scan runs.
    if (options.command == Command::Help) {
        std::fputs(kHelp, out);
        return 0;
    }
    if (options.command == Command::Version) {
        std::fputs("sweepwise-cli 2.15\n", out);
        return 0;
    }
    std::optional<std::vector<std::string>> listed;
    // The list is read before any scanning object is built, so a bad list exits with 2 and nothing
    // is scanned.
    if (options.from) {
        listed = listedPaths(options, in, err);
        if (!listed) {
            return 2;
        }
    }

    const bool progress = platform::errorStreamIsTerminal() && err == stderr;
    CliUi ui(system, progress);
    Sweeper core(system, ui, Sweeper::FrontEnd::CommandLine);
    CliFrontEnd front(options, core, out, err, progress);

    if (listed) {
        // ListForCleaning returns the listed paths it turned down, and each is reported as
        // skipped.
        for (const std::string& path : core.ListForCleaning(*listed)) {
            std::fprintf(err, "跳过（不在所选位置之下，或不再是垃圾文件）：%s\n",
                         escapePath(path).c_str());
        }
    } else {
        // The package database is read while the walk goes on.
        system.readPackageFilesAhead();
        core.Start();
        core.LeaveOutPackageFiles();
    }
    front.endProgress();
    JunkList& junk = core.junkList();
    const std::string found = FoundCountText(junk.count(), core.scanState().JunkBytes);
    // Scan, or clean without --yes, prints the rows and the found count, then exits 0 without
    // deleting.
    if (options.command == Command::Scan || !options.yes) {
        front.printRows();
        std::fprintf(err, "%s\n", found.c_str());
        if (options.command == Command::Clean) {
            std::fputs("这只是预览，什么也没有删除；加上 --yes 才会删除这些文件。\n", err);
        }
        return 0;
    }
    if (junk.count() == 0) {
        std::fprintf(err, "%s\n没有要删除的文件。\n", found.c_str());
        return 0;
    }
    // Only a full scan selects every row. With --from, the rows are cleaned as ListForCleaning
    // left them.
    if (!listed) {
        core.SelectAll();
    }
    core.CleanSelected();
    front.endProgress();
    std::fprintf(err, "已删除 %d 个文件，共 %s Byte。\n", front.deleted(),
                 std::to_string(front.deletedBytes()).c_str());
    if (front.absent() > 0) {
        std::fprintf(err, "%d 个文件在删除前已不存在或已为空。\n", front.absent());
    }
    // Any file not removed makes the exit code 1.
    if (front.notRemoved() > 0) {
        std::fprintf(err, "未清除文件 %d 个。您可以关闭其他的程序后重试。\n", front.notRemoved());
        return 1;
    }
    return 0;
}

}  // namespace sweepwise::cli
