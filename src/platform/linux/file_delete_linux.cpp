#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_delete.h"
#include "platform/file_delete_backend.h"
#include "platform/folder.h"
#include "platform/linux/native_folder.h"

namespace sweepwise::platform {

namespace {

using Inode = std::pair<dev_t, ino_t>;

// Where a file system offers no leases, the files that processes hold open or mapped are read
// from /proc instead; one reading serves for a few hundred milliseconds of deletions.
class ProcessFiles {
public:
    bool contains(Inode file) {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_read > std::chrono::milliseconds(300)) {
            read();
            m_read = now;
        }
        return m_files.count(file) != 0;
    }

private:
    void read() {
        m_files.clear();
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr) {
            return;
        }
        const std::string self = std::to_string(::getpid());
        while (const dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || self == entry->d_name) {
                continue;
            }
            const std::string process = std::string("/proc/") + entry->d_name;
            readDescriptors(process + "/fd");
            readMaps(process + "/maps");
        }
        ::closedir(proc);
    }

    void readDescriptors(const std::string& folder) {
        DIR* fds = ::opendir(folder.c_str());
        if (fds == nullptr) {
            return;
        }
        while (const dirent* entry = ::readdir(fds)) {
            struct stat target {};
            if (entry->d_name[0] != '.' &&
                ::fstatat(::dirfd(fds), entry->d_name, &target, 0) == 0 &&
                S_ISREG(target.st_mode)) {
                m_files.emplace(target.st_dev, target.st_ino);
            }
        }
        ::closedir(fds);
    }

    void readMaps(const std::string& file) {
        FILE* maps = std::fopen(file.c_str(), "re");
        if (maps == nullptr) {
            return;
        }
        char line[4096];
        while (std::fgets(line, sizeof line, maps) != nullptr) {
            unsigned major = 0, minor = 0;
            unsigned long long inode = 0;
            if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3 &&
                inode != 0) {
                m_files.emplace(makedev(major, minor), inode);
            }
            // A line longer than the buffer continues in the next read: skip the rest of it.
            while (std::strchr(line, '\n') == nullptr &&
                   std::fgets(line, sizeof line, maps) != nullptr) {
            }
        }
        std::fclose(maps);
    }

    std::set<Inode> m_files;
    std::chrono::steady_clock::time_point m_read{};
};

bool isWriteProtected(int folder, const char* name, const struct stat& entry) {
    // Root may write to anything, but a file that nobody may write to stays protected for it too.
    if ((entry.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    return ::faccessat(folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == EACCES;
}

DeleteOutcome missingOr(DeleteOutcome otherwise) {
    return errno == ENOENT || errno == ENOTDIR ? DeleteOutcome::Gone : otherwise;
}

// No call unlinks a name only while it names a given file, and another process may swap the
// name for a link or a FIFO at any moment: the entry is first moved aside under a name of this
// process's own, and only if what was moved is the file looked at is it unlinked; anything else
// is put back. Should the put-back fail, the entry stays under the private name, which is told.
DeleteResult unlinkIfStill(int folder, const char* name, const struct stat& entry) {
    static unsigned moves = 0;
    static const int process = int(::getpid());
    char aside[64];
    std::snprintf(aside, sizeof aside, ".sweepwise-deleting-%d-%u", process, ++moves);
    if (::renameat2(folder, name, folder, aside, RENAME_NOREPLACE) != 0) {
        // A file system that cannot rename this way still gets the plain deletion.
        if (errno == EINVAL && ::unlinkat(folder, name, 0) == 0) {
            return {DeleteOutcome::Deleted, {}};
        }
        return {missingOr(DeleteOutcome::Denied), {}};
    }
    struct stat moved {};
    const bool same = ::fstatat(folder, aside, &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
                      moved.st_dev == entry.st_dev && moved.st_ino == entry.st_ino;
    if (same && ::unlinkat(folder, aside, 0) == 0) {
        return {DeleteOutcome::Deleted, {}};
    }
    // The file that was looked at is no longer there, or it could not go: put back what was moved.
    const DeleteOutcome outcome = same ? DeleteOutcome::Denied : DeleteOutcome::Swapped;
    if (::renameat2(folder, aside, folder, name, RENAME_NOREPLACE) != 0) {
        return {DeleteOutcome::NotPutBack, aside};
    }
    return {outcome, {}};
}

DeleteResult removeFile(const Folder& folder, const std::string& name, FileId listed) {
    const int dir = NativeFolder::fd(folder);
    struct stat entry {};
    if (::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return {missingOr(DeleteOutcome::Denied), {}};
    }
    if (!S_ISREG(entry.st_mode)) {
        return {DeleteOutcome::Gone, {}};
    }
    if (listed.known() && fileIdOf(entry) != listed) {
        return {DeleteOutcome::Swapped, {}};
    }
    if (isWriteProtected(dir, name.c_str(), entry)) {
        return {DeleteOutcome::WriteProtected, {}};
    }

    // A write lease is granted only while no other process holds the file open or mapped, and
    // while it is held nobody can open it: the check and the deletion cannot be raced.
    const int fd =
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    bool leased = false;
    if (fd >= 0) {
        struct stat held {};
        if (::fstat(fd, &held) != 0 || held.st_dev != entry.st_dev || held.st_ino != entry.st_ino) {
            ::close(fd);
            return {DeleteOutcome::Swapped, {}};  // swapped since it was looked at
        }
        // The lease's break notice would be SIGIO, which ends the process; SIGURG is ignored.
        ::fcntl(fd, F_SETSIG, SIGURG);
        if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
            leased = true;
        } else if (errno == EAGAIN) {
            ::close(fd);
            return {DeleteOutcome::InUse, {}};
        }
    }
    static ProcessFiles processFiles;
    if (!leased && processFiles.contains({entry.st_dev, entry.st_ino})) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {DeleteOutcome::InUse, {}};
    }

    DeleteResult result = unlinkIfStill(dir, name.c_str(), entry);
    if (fd >= 0) {
        ::close(fd);  // which ends the lease
    }
    return result;
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

}  // namespace

namespace backend {

std::optional<Folder> enterFolder(const Folder& parent, std::string_view name,
                                  DeleteOutcome& failure) {
    const std::string plain(name);
    failure = DeleteOutcome::Denied;
    if (!isPlainName(plain)) {
        return std::nullopt;
    }
    auto subfolder = parent.openSubfolder(plain.c_str());
    if (!subfolder) {
        struct stat entry {};
        if (::fstatat(NativeFolder::fd(parent), plain.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            failure = missingOr(DeleteOutcome::Denied);
        }
    }
    return subfolder;
}

DeleteResult removeEntry(const Folder& folder, std::string_view name, FileId listed) {
    const std::string plain(name);
    if (!isPlainName(plain)) {
        return {DeleteOutcome::Denied, {}};
    }
    return removeFile(folder, plain, listed);
}

}  // namespace backend

}  // namespace sweepwise::platform
