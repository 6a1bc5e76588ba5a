#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/read_ahead.h"

namespace sweepwise::platform {

namespace {

// Several helpers, because a disk answers several requests at once faster than one after the
// other; they spend their time waiting on it, not on a core.
constexpr int kDefaultHelpers = 4;
constexpr int kMostHelpers = 16;
// How far ahead of the walk the helpers may be, in folders; once there, they wait until the walk
// is this much closer again. Far enough that the walk never catches up while the disk keeps
// pace, near enough that what they brought in is still cached when the walk gets there.
constexpr std::uint64_t kAheadFolders = 2048;
constexpr std::uint64_t kResumeSlack = 256;
// Folders listed whose subfolders wait for a helper; beyond this, further subfolders are left to
// the walk alone.
constexpr std::size_t kMostPending = 32 * 1024;
// Longer paths below the root are left to the walk, which opens folder by folder.
constexpr std::size_t kLongestPath = 3072;
constexpr std::size_t kListingBytes = 32 * 1024;
// After this many folders in a row that the helpers listed without reading the disk, the tree is
// taken to be cached already: helpers would only compete with the walk for the processor.
constexpr int kWarmFolders = 256;
// The helpers yield the processor to the user-interface thread, which paints while they read.
constexpr int kHelperNice = 10;

std::atomic<std::uint64_t> g_foldersListed{0};

int openat2(int dirFd, const char* path, std::uint64_t flags, std::uint64_t resolve) {
    open_how how{};
    how.flags = flags;
    how.resolve = resolve;
    return int(::syscall(SYS_openat2, dirFd, path, &how, sizeof how));
}

int setting(const char* variable, int unset) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') {
        return unset;
    }
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error != std::errc() || at != end || value < 0 ? unset : value;
}

}  // namespace

struct ReadAhead::Impl {
    // The position of a folder in the walk's order: the indexes of the subfolders that lead to
    // it, so that the smallest key is the folder the walk reaches first.
    using Key = std::vector<std::uint32_t>;

    int rootFd = -1;
    std::uint64_t rootMount = 0;
    bool knowsMount = false;
    Wanted wanted = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::map<Key, std::string> pending;  // folders to list, by key: their paths below the root
    int busy = 0;                        // helpers listing a folder taken from `pending`
    std::atomic<std::uint64_t> taken{0};
    std::atomic<std::uint64_t> entered{0};
    std::atomic<int> waitingForWalk{0};
    std::atomic<bool> stopped{false};
    int warmInARow = 0;
    int warmFolders = kWarmFolders;  // 0: never taken to be cached
    std::vector<std::thread> helpers;

    ~Impl() {
        if (rootFd >= 0) {
            ::close(rootFd);
        }
    }

    void run();
    void listFolder(const Key& key, const std::string& path, std::vector<std::uint64_t>& buffer);
    int openFolder(const std::string& path) const;
};

int ReadAhead::Impl::openFolder(const std::string& path) const {
    constexpr std::uint64_t kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    constexpr std::uint64_t kResolve =
        RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    if (path.empty()) {
        return openat2(rootFd, ".", kFlags, kResolve);
    }
    // The same look the walk takes before it opens: no automount point is ever triggered.
    struct statx stx {};
    if (::statx(rootFd, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MNT_ID, &stx) != 0 ||
        !S_ISDIR(stx.stx_mode) ||
        (knowsMount && (stx.stx_mask & STATX_MNT_ID) != 0 && stx.stx_mnt_id != rootMount)) {
        return -1;
    }
    return openat2(rootFd, path.c_str(), kFlags, kResolve);
}

// Blocks this thread has read from storage so far.
long blocksRead() {
    rusage usage{};
    return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : -1;
}

void ReadAhead::Impl::listFolder(const Key& key, const std::string& path,
                                 std::vector<std::uint64_t>& buffer) {
    const long blocksBefore = blocksRead();
    const int fd = openFolder(path);
    std::string subfolders;  // NUL-ended names, in listing order
    std::string files;       // the same for the files the walk will look up
    if (fd >= 0) {
        char* bytes = reinterpret_cast<char*>(buffer.data());
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, bytes, buffer.size() * 8);
            if (n <= 0) {
                break;
            }
            for (long at = 0; at < n;) {
                const auto* record = reinterpret_cast<const dirent64*>(bytes + at);
                at += record->d_reclen;
                const std::string_view name(record->d_name);
                unsigned char type = record->d_type;
                if (type == DT_UNKNOWN) {
                    // The walk's listing looks such entries up; so does this one.
                    struct stat st {};
                    if (::fstatat(fd, record->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                        type = static_cast<unsigned char>(IFTODT(st.st_mode));
                    }
                }
                if (type == DT_DIR && !name.starts_with('.')) {
                    subfolders.append(name).push_back('\0');
                } else if (type == DT_REG && wanted(name)) {
                    files.append(name).push_back('\0');
                }
            }
            if (stopped.load(std::memory_order_relaxed)) {
                break;
            }
        }
        g_foldersListed.fetch_add(1, std::memory_order_relaxed);
    }
    {
        const std::lock_guard lock(mutex);
        Key child = key;
        child.push_back(0);
        for (std::size_t at = 0; at < subfolders.size() && pending.size() < kMostPending;
             ++child.back()) {
            const std::size_t length = std::strlen(subfolders.c_str() + at);
            if (path.size() + 1 + length <= kLongestPath) {
                std::string childPath = path;
                if (!childPath.empty()) {
                    childPath.push_back('/');
                }
                childPath.append(subfolders, at, length);
                pending.emplace(child, std::move(childPath));
            }
            at += length + 1;
        }
        --busy;
        // Whether the listing read the disk; the files' look-ups below hardly would if it did not.
        const long blocksAfter = blocksRead();
        warmInARow = blocksAfter == blocksBefore && blocksAfter >= 0 ? warmInARow + 1 : 0;
        if (warmFolders > 0 && warmInARow >= warmFolders) {
            stopped.store(true);
        }
    }
    wake.notify_all();
    // The files' inodes, while the other helpers go on to the subfolders.
    for (std::size_t at = 0; fd >= 0 && at < files.size();) {
        if (stopped.load(std::memory_order_relaxed)) {
            break;
        }
        const char* name = files.c_str() + at;
        struct statx stx {};
        ::statx(fd, name, AT_SYMLINK_NOFOLLOW, STATX_SIZE, &stx);
        at += std::strlen(name) + 1;
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

void ReadAhead::Impl::run() {
    ::setpriority(PRIO_PROCESS, ::gettid(), kHelperNice);
    std::vector<std::uint64_t> buffer(kListingBytes / 8);  // getdents64 wants 8-byte alignment
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopped.load()) {
            break;
        }
        if (pending.empty()) {
            if (busy == 0) {
                break;  // the whole tree is read
            }
            wake.wait(lock);
            continue;
        }
        if (taken.load() >= entered.load() + kAheadFolders) {
            // The walk wakes the waiters once it has come near enough; the timeout only guards
            // against a walk that has ended without a word.
            waitingForWalk.fetch_add(1);
            if (taken.load() >= entered.load() + kAheadFolders) {
                wake.wait_for(lock, std::chrono::milliseconds(200));
            }
            waitingForWalk.fetch_sub(1);
            continue;
        }
        auto next = pending.extract(pending.begin());
        ++busy;
        taken.fetch_add(1);
        lock.unlock();
        listFolder(next.key(), next.mapped(), buffer);
        lock.lock();
    }
    lock.unlock();
    wake.notify_all();
}

std::unique_ptr<ReadAhead> ReadAhead::start(const std::string& root, Wanted wanted) {
    const int helpers = std::min(setting("SWEEPWISE_READ_AHEAD", kDefaultHelpers), kMostHelpers);
    if (helpers == 0) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->warmFolders = setting("SWEEPWISE_READ_AHEAD_WARM", kWarmFolders);
    impl->wanted = wanted;
    impl->rootFd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (impl->rootFd < 0) {
        return nullptr;
    }
    struct statx stx {};
    if (::statx(impl->rootFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0 &&
        (stx.stx_mask & STATX_MNT_ID) != 0) {
        impl->knowsMount = true;
        impl->rootMount = stx.stx_mnt_id;
    }
    // Without openat2 (before Linux 5.6, or behind a filter that refuses it) the helpers could
    // not open folders as strictly as the walk does.
    const int probe = impl->openFolder("");
    if (probe < 0) {
        return nullptr;
    }
    ::close(probe);
    impl->pending.emplace(Impl::Key{}, std::string());

    // Signals stay with the program's own threads.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    for (int i = 0; i < helpers; ++i) {
        try {
            impl->helpers.emplace_back([raw = impl.get()] { raw->run(); });
        } catch (const std::system_error&) {
            break;  // fewer helpers only warm less
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (impl->helpers.empty()) {
        return nullptr;
    }
    return std::unique_ptr<ReadAhead>(new ReadAhead(std::move(impl)));
}

std::uint64_t ReadAhead::foldersListed() {
    return g_foldersListed.load();
}

ReadAhead::ReadAhead(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

void ReadAhead::entered() {
    Impl& d = *m_impl;
    const std::uint64_t walk = d.entered.fetch_add(1) + 1;
    if (d.waitingForWalk.load() > 0 && d.taken.load() + kResumeSlack <= walk + kAheadFolders) {
        // Under the lock, so that a helper about to wait cannot miss it.
        { const std::lock_guard lock(d.mutex); }
        d.wake.notify_all();
    }
}

void ReadAhead::stop() {
    Impl& d = *m_impl;
    if (d.stopped.exchange(true)) {
        return;
    }
    { const std::lock_guard lock(d.mutex); }
    d.wake.notify_all();
}

ReadAhead::~ReadAhead() {
    stop();
    for (std::thread& helper : m_impl->helpers) {
        helper.join();
    }
}

}  // namespace sweepwise::platform
