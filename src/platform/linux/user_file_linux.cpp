/*
 * Reads small regular files whole and appends lines to text files, using plain POSIX calls on
 * Linux. Both open with O_NONBLOCK and then check fstat, so a FIFO or device is refused as
 * NotRegular rather than read or written. appendLine creates the missing parent folders through
 * makeFolders, with mode 0700, and creates the file with mode 0600.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/user_file.h"

namespace sweepwise::platform {

ReadOutcome readSmallFile(const std::string& path, std::size_t maxBytes, std::string& contents) {
    contents.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR comes when a folder part of the path is not a folder, so it also counts as
        // Missing.
        return errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Unreadable;
    }
    struct stat st {};
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(fd, &st) != 0) {
        outcome = ReadOutcome::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        outcome = ReadOutcome::NotRegular;
    } else if (std::size_t(st.st_size) > maxBytes) {
        outcome = ReadOutcome::TooBig;
    } else {
        // The buffer starts at fstat's length. Each time it fills, it grows by 4096, and only a
        // read of 0 ends the loop. For a 10-byte file and maxBytes 100: read 10, grow to 4106,
        // read 0, shrink to 10.
        contents.resize(std::size_t(st.st_size));
        std::size_t filled = 0;
        for (;;) {
            if (filled == contents.size()) {
                contents.resize(filled + 4096);  // the file may have grown since
            }
            const ssize_t n = ::read(fd, contents.data() + filled, contents.size() - filled);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                outcome = ReadOutcome::Unreadable;
                break;
            }
            if (n == 0) {
                break;
            }
            filled += std::size_t(n);
            // A file that grew past maxBytes after fstat gives TooBig.
            if (filled > maxBytes) {
                outcome = ReadOutcome::TooBig;
                break;
            }
        }
        // On any outcome but Read, contents is left empty.
        contents.resize(outcome == ReadOutcome::Read ? filled : 0);
    }
    ::close(fd);
    return outcome;
}

namespace {

bool makeFolders(const std::string& folder) {
    // An existing path counts only if stat shows it is a folder. An empty folder string counts as
    // done.
    if (folder.empty() || ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        return folder.empty() || (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    // Only ENOENT means a parent is missing, so the parent is created first, recursively. A parent
    // that is "/" or that has no slash fails.
    if (errno != ENOENT) {
        return false;
    }
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0 || !makeFolders(folder.substr(0, slash))) {
        return false;
    }
    // EEXIST here accepts a folder created meanwhile.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

AppendOutcome appendLine(const std::string& path, std::string_view line) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) {
        return AppendOutcome::FolderNotCreated;
    }
    const int fd =
        ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno == EISDIR ? AppendOutcome::NotRegular : AppendOutcome::Unwritable;
    }
    struct stat st {};
    AppendOutcome outcome = AppendOutcome::Appended;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        outcome = AppendOutcome::NotRegular;
    } else {
        char last = '\n';
        // If the last byte cannot be read, it is taken as a newline. For a file "a" and the line
        // "b", the bytes "\nb\n" are written.
        if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1) {
            last = '\n';
        }
        std::string bytes;
        if (last != '\n') {
            bytes.push_back('\n');
        }
        bytes.append(line).push_back('\n');
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A write of 0 bytes counts as a failure, so the loop cannot spin.
            if (n <= 0) {
                outcome = AppendOutcome::Unwritable;
                break;
            }
            written += std::size_t(n);
        }
        if (outcome == AppendOutcome::Appended && ::fsync(fd) != 0) {
            outcome = AppendOutcome::Unwritable;
        }
    }
    ::close(fd);
    return outcome;
}

}  // namespace sweepwise::platform
