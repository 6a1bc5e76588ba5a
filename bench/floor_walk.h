/*
 * Counts the non-empty regular files below a root whose names pass isJunkName, with their total
 * size, using raw getdents64 listings; both walkers skip dot-folders, stay on the root's device
 * and return a Found. FloorWalk recurses on one thread and descends only after a folder's listing
 * is fully read, because every level shares its one listing buffer. ParallelFloorWalk keeps a
 * shared stack of folder paths relative to the root's descriptor, and worker threads take from it
 * and push onto it under one mutex until it is empty and no worker is busy.
 */
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "junk_names.h"

namespace sweepwise::bench {

// Bytes asked of each getdents64 call; buffers hold kListingBytes / 8 uint64_t words, so it must
// stay a multiple of 8.
inline constexpr std::size_t kListingBytes = 64 * 1024;

// The least a walk must do for the same answer: one getdents64 listing per folder, names tested
// first and fstatat only for the entries still in the running. With statAll it stats every file,
// as the product has to for its status line, and tests the name afterwards.
class FloorWalk {
public:
    // When paths is not null, the full path of each counted file is appended to it; the caller
    // owns the vector, and it must outlive run().
    FloorWalk(bool drive, bool statAll, std::vector<std::string>* paths)
        : m_drive(drive), m_statAll(statAll), m_paths(paths) {}

    struct Found {
        bool opened = false;
        std::int64_t rows = 0;
        std::int64_t bytes = 0;
    };

    // root should end with "/", because paths are built as m_path plus the name. If the root
    // cannot be opened or stat'ed, the result is the default Found, with opened false and zero
    // counts.
    Found run(const std::string& root) {
        m_rows = m_bytes = 0;
        m_path = root;
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            return {};
        }
        // The root's device is passed down so that subfolders on other file systems are left out.
        walk(fd, st.st_dev);
        ::close(fd);
        return {true, m_rows, m_bytes};
    }

private:
    void walk(int fd, dev_t device) {
        std::string subfolders;  // NUL-ended names: the listing buffer is reused below
        for (;;) {
            // Zero means the end of the folder and a negative value means an error; both stop the
            // listing, and entries already examined still count.
            const ssize_t n = ::getdents64(fd, m_listing.get(), kListingBytes);
            if (n <= 0) {
                break;
            }
            const char* bytes = reinterpret_cast<const char*>(m_listing.get());
            for (ssize_t at = 0; at < n;) {
                const auto* record = reinterpret_cast<const dirent64*>(bytes + at);
                // Advance before examining: d_reclen covers the name and its padding up to the
                // next record.
                at += record->d_reclen;
                examine(fd, record->d_name, record->d_type, subfolders);
            }
        }
        // Each child's name is appended to m_path for its walk, then cut back to base. For
        // example, "/t/" plus "a" becomes "/t/a/" and is resized to 3 characters for the next
        // sibling.
        const std::size_t base = m_path.size();
        for (std::size_t at = 0; at < subfolders.size();) {
            const char* name = subfolders.c_str() + at;
            const std::size_t length = std::strlen(name);
            at += length + 1;
            // O_NOFOLLOW makes a symlink to a folder fail here, so the walk never follows links.
            const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                continue;
            }
            // Same device, same file system: enough to stay off other mounts here, though a bind
            // mount of the same file system would slip through.
            struct stat st {};
            if (::fstat(child, &st) == 0 && st.st_dev == device) {
                // m_path is only needed for the collected paths; without them it stays at the
                // root.
                if (m_paths != nullptr) {
                    m_path.append(name, length).push_back('/');
                }
                walk(child, device);
                m_path.resize(base);
            }
            ::close(child);
        }
    }

    // The order keeps stats rare. Folders are queued without a stat, and file names are tested
    // before any fstatat unless statAll is set. DT_UNKNOWN entries, from file systems that leave
    // d_type empty, are always stat'ed.
    void examine(int fd, const char* name, unsigned char type, std::string& subfolders) {
        const std::string_view view(name);
        if (view == "." || view == "..") {
            return;
        }
        if (type == DT_DIR) {
            if (name[0] != '.') {
                subfolders.append(view).push_back('\0');
            }
            return;
        }
        if (type != DT_REG && type != DT_UNKNOWN) {
            return;  // links, sockets, devices: never junk
        }
        if (!m_statAll && type == DT_REG && !isJunkName(view, m_drive)) {
            return;
        }
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return;
        }
        // An entry that was DT_UNKNOWN but is a folder gets the same dot-folder rule as DT_DIR.
        if (S_ISDIR(st.st_mode)) {
            if (name[0] != '.') {
                subfolders.append(view).push_back('\0');
            }
            return;
        }
        // The name is tested here again, so that with statAll every file is stat'ed first. Empty
        // files never count.
        if (!S_ISREG(st.st_mode) || st.st_size == 0 || !isJunkName(view, m_drive)) {
            return;
        }
        ++m_rows;
        m_bytes += st.st_size;
        if (m_paths != nullptr) {
            m_paths->push_back(m_path + std::string(view));
        }
    }

    bool m_drive;
    bool m_statAll;
    std::vector<std::string>* m_paths;
    // getdents64 records must be 8-byte aligned.
    std::unique_ptr<std::uint64_t[]> m_listing{new std::uint64_t[kListingBytes / 8]};
    std::string m_path;
    std::int64_t m_rows = 0;
    std::int64_t m_bytes = 0;
};

// The same work shared by several threads, in no particular order: what overlapping the disk's
// answers can give at best with that many threads, whatever the order of the rows.
class ParallelFloorWalk {
public:
    // threads is the number of workers started by each run().
    ParallelFloorWalk(bool drive, int threads) : m_drive(drive), m_threads(threads) {}

    FloorWalk::Found run(const std::string& root) {
        m_rows = m_bytes = 0;
        m_rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (m_rootFd < 0 || ::fstat(m_rootFd, &st) != 0) {
            if (m_rootFd >= 0) {
                ::close(m_rootFd);
            }
            return {};
        }
        m_device = st.st_dev;
        // The stack starts with ".", and subfolders become "./a", "./a/b" and so on, each opened
        // relative to m_rootFd.
        m_pending = {"."};
        m_busy = 0;
        std::vector<std::thread> workers;
        for (int i = 0; i < m_threads; ++i) {
            workers.emplace_back([this] { work(); });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        ::close(m_rootFd);
        return {true, m_rows.load(), m_bytes.load()};
    }

private:
    // A worker finding the stack empty waits only while another worker is busy, since that worker
    // may still push subfolders. Each finished listing notifies all waiters so they take new work
    // or see that m_busy is 0 and leave; the final notify wakes the rest to exit.
    void work() {
        std::unique_ptr<std::uint64_t[]> listing(new std::uint64_t[kListingBytes / 8]);
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_pending.empty()) {
                if (m_busy == 0) {
                    break;
                }
                m_wake.wait(lock);
                continue;
            }
            std::string path = std::move(m_pending.back());
            m_pending.pop_back();
            ++m_busy;
            lock.unlock();
            std::vector<std::string> subfolders;
            list(path, listing.get(), subfolders);
            lock.lock();
            --m_busy;
            for (std::string& subfolder : subfolders) {
                m_pending.push_back(std::move(subfolder));
            }
            m_wake.notify_all();
        }
        m_wake.notify_all();
    }

    // The device is checked for every folder here, the root included. Entries whose d_type is
    // neither DT_DIR nor DT_REG are skipped, with no fstatat to resolve them.
    void list(const std::string& path, std::uint64_t* buffer,
              std::vector<std::string>& subfolders) {
        const int fd =
            ::openat(m_rootFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_dev != m_device) {
            if (fd >= 0) {
                ::close(fd);
            }
            return;
        }
        std::int64_t rows = 0;
        std::int64_t bytes = 0;
        for (;;) {
            const ssize_t n = ::getdents64(fd, buffer, kListingBytes);
            if (n <= 0) {
                break;
            }
            const char* at = reinterpret_cast<const char*>(buffer);
            for (ssize_t offset = 0; offset < n;) {
                const auto* record = reinterpret_cast<const dirent64*>(at + offset);
                offset += record->d_reclen;
                const std::string_view name(record->d_name);
                if (name == "." || name == "..") {
                    continue;
                }
                if (record->d_type == DT_DIR) {
                    if (name[0] != '.') {
                        subfolders.push_back(path + "/" + std::string(name));
                    }
                    continue;
                }
                if (record->d_type != DT_REG || !isJunkName(name, m_drive)) {
                    continue;
                }
                struct stat file {};
                if (::fstatat(fd, record->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(file.st_mode) && file.st_size != 0) {
                    ++rows;
                    bytes += file.st_size;
                }
            }
        }
        ::close(fd);
        // Each folder's totals are added once, as atomics, so the mutex is never taken for
        // counting.
        m_rows += rows;
        m_bytes += bytes;
    }

    bool m_drive;
    int m_threads;
    int m_rootFd = -1;
    dev_t m_device = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::string> m_pending;  // paths below the root, from "."
    // Workers listing outside the lock; guarded by m_mutex.
    int m_busy = 0;
    std::atomic<std::int64_t> m_rows{0};
    std::atomic<std::int64_t> m_bytes{0};
};

}  // namespace sweepwise::bench
