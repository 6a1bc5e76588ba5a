#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <span>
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
// How far ahead of the walk the helpers may be, in folders taken that the walk has not reached;
// once there, they wait until the walk is this much closer again. Far enough that the walk never
// catches up while the disk keeps pace, near enough that what they brought in is still cached when
// the walk gets there.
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
// After fewer of them the walk no longer waits for the helpers: its own listing would not wait
// on the disk either, and waiting would only hand the processor back and forth.
constexpr int kCachedFolders = 16;
// The helpers yield the processor to the user-interface thread, which paints while they read.
constexpr int kHelperNice = 10;

std::atomic<std::uint64_t> g_foldersListed{0};

using Span = std::span<const std::uint32_t>;

// The walk's order; it also compares a place with the leading part of another without a copy.
struct WalkOrder {
    using is_transparent = void;
    bool operator()(Span a, Span b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

// Whether the folder at `above` holds the one at `place`, or is that one.
bool holds(Span above, Span place) {
    return above.size() <= place.size() && std::equal(above.begin(), above.end(), place.begin());
}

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
    // Folders by their place in the walk, so that the smallest is the one the walk reaches first.
    using Key = Place;

    // What one helper is doing, for the walk that waits on it.
    struct Work {
        enum class Phase { Idle, Listing, LookingUp };
        Phase phase = Phase::Idle;
        Key key;
    };

    int rootFd = -1;
    std::uint64_t rootMount = 0;
    bool knowsMount = false;
    Wanted wanted = nullptr;
    std::chrono::milliseconds delay{0};

    // The walk only ever tries this lock: a helper that holds it may be kept off the processor
    // for a long while by its lower priority, and the window must not wait for that.
    std::mutex mutex;
    std::condition_variable wake;  // helpers: more to list, the walk came nearer, or stop
    // Counts the ends of listings and look-ups; the walk sleeps on it as on a futex.
    std::atomic<std::uint32_t> changes{0};
    std::atomic<bool> walkWaits{false};
    std::map<Key, std::string, WalkOrder> pending;  // folders to list: their paths below the root
    std::vector<Work> work;                         // one a helper
    int busy = 0;                                   // helpers listing a folder taken from `pending`
    Key walkAt;                                     // the folder the walk is in or about to list
    // Folders taken that lie ahead of the walk: they bound how far the helpers may go.
    std::set<Key, WalkOrder> ahead;
    int waitingForWalk = 0;
    std::atomic<bool> stopped{false};
    int warmInARow = 0;
    int warmFolders = kWarmFolders;  // 0: never taken to be cached
    std::vector<std::thread> threads;

    ~Impl() {
        if (rootFd >= 0) {
            ::close(rootFd);
        }
    }

    void run(Work& self);
    void standInForASlowDisk();
    void listFolder(Work& self, const std::string& path, std::vector<std::uint64_t>& buffer);
    int openFolder(const std::string& path) const;
    // The first folder still worth listing; those the walk has left behind are dropped. Under
    // the lock.
    std::map<Key, std::string, WalkOrder>::iterator nextWanted();
    bool warmLocked(const Key& place) const;
    // Under the lock: the walk is at the place; true when helpers held back should be woken.
    bool walkIsAt(const Key& place);
    // Wakes the walk if it waits; `forTheWalk` says whether what changed can matter to it.
    void changed(bool forTheWalk);
};

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

void ReadAhead::Impl::changed(bool forTheWalk) {
    if (!forTheWalk) {
        return;
    }
    changes.fetch_add(1);
    if (walkWaits.load()) {
        ::syscall(SYS_futex, &changes, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

bool ReadAhead::Impl::walkIsAt(const Key& place) {
    if (walkAt != place) {
        walkAt = place;
        ahead.erase(ahead.begin(), ahead.upper_bound(place));
    }
    // A helper held back may now go on, or may be needed for a folder the walk is in.
    return waitingForWalk > 0 &&
           (!warmLocked(place) || ahead.size() + kResumeSlack <= kAheadFolders);
}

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

void ReadAhead::Impl::standInForASlowDisk() {
    if (delay.count() > 0) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, delay, [this] { return stopped.load(); });
    }
}

void ReadAhead::Impl::listFolder(Work& self, const std::string& path,
                                 std::vector<std::uint64_t>& buffer) {
    standInForASlowDisk();
    const long blocksBefore = blocksRead();
    const int fd = openFolder(path);
    std::string subfolders;  // NUL-ended names, in listing order
    std::string files;       // the same for the files the walk will look up
    // The first file is looked up whatever its name: the walk may ask about any file for its
    // status line, and one look-up brings in the inodes of a folder's files, which file systems
    // keep together.
    bool anyFile = false;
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
                } else if (type == DT_REG && (wanted(name) || !anyFile)) {
                    files.append(name).push_back('\0');
                }
                anyFile = anyFile || type == DT_REG;
            }
            if (stopped.load(std::memory_order_relaxed)) {
                break;
            }
        }
        g_foldersListed.fetch_add(1, std::memory_order_relaxed);
    }
    bool forTheWalk = false;
    {
        const std::lock_guard lock(mutex);
        Key child = self.key;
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
        self.phase = Work::Phase::LookingUp;
        // Whether the listing read the disk; the files' look-ups below hardly would if it did not.
        const long blocksAfter = blocksRead();
        warmInARow = blocksAfter == blocksBefore && blocksAfter >= 0 ? warmInARow + 1 : 0;
        if (warmFolders > 0 && warmInARow >= warmFolders) {
            stopped.store(true);
        }
        forTheWalk = holds(self.key, walkAt) || warmLocked(walkAt);
    }
    changed(forTheWalk);
    wake.notify_all();
    standInForASlowDisk();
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
    {
        const std::lock_guard lock(mutex);
        self.phase = Work::Phase::Idle;
        forTheWalk = self.key == walkAt;
    }
    changed(forTheWalk);
}

std::map<ReadAhead::Impl::Key, std::string, WalkOrder>::iterator ReadAhead::Impl::nextWanted() {
    auto next = pending.begin();
    // The walk has been through every folder before its own but those that hold it.
    while (next != pending.end() && WalkOrder()(next->first, walkAt) &&
           !holds(next->first, walkAt)) {
        next = pending.erase(next);
    }
    return next;
}

bool ReadAhead::Impl::warmLocked(const Key& place) const {
    if (stopped.load() || (warmFolders > 0 && warmInARow >= kCachedFolders)) {
        return true;
    }
    // The folder's place is known only once every folder above it is listed.
    for (std::size_t depth = 0; depth <= place.size(); ++depth) {
        if (pending.contains(Span(place.data(), depth))) {
            return false;
        }
    }
    for (const Work& each : work) {
        if ((each.phase == Work::Phase::Listing && holds(each.key, place)) ||
            (each.phase == Work::Phase::LookingUp && each.key == place)) {
            return false;
        }
    }
    return true;
}

void ReadAhead::Impl::run(Work& self) {
    ::setpriority(PRIO_PROCESS, ::gettid(), kHelperNice);
    std::vector<std::uint64_t> buffer(kListingBytes / 8);  // getdents64 wants 8-byte alignment
    std::unique_lock lock(mutex);
    for (;;) {
        if (stopped.load()) {
            break;
        }
        const auto next = nextWanted();
        if (next == pending.end()) {
            if (busy == 0) {
                break;  // the whole tree is read, or the walk is past what is left
            }
            wake.wait(lock);
            continue;
        }
        // A folder that holds the walk's, or is it, is always wanted at once.
        const bool beyond = WalkOrder()(walkAt, next->first);
        if (beyond && ahead.size() >= kAheadFolders) {
            // The walk wakes the waiters once it has come near enough; the timeout only guards
            // against a walk that has ended without a word.
            ++waitingForWalk;
            wake.wait_for(lock, std::chrono::milliseconds(200));
            --waitingForWalk;
            continue;
        }
        auto taken = pending.extract(next);
        if (beyond) {
            ahead.insert(taken.key());
        }
        ++busy;
        self.key = std::move(taken.key());
        self.phase = Work::Phase::Listing;
        lock.unlock();
        listFolder(self, taken.mapped(), buffer);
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
    impl->delay = std::chrono::milliseconds(setting("SWEEPWISE_READ_AHEAD_DELAY", 0));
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
    // Sized before any helper starts: each keeps a reference to its own.
    impl->work.resize(std::size_t(helpers));
    for (int i = 0; i < helpers; ++i) {
        try {
            impl->threads.emplace_back([raw = impl.get(), i] { raw->run(raw->work[i]); });
        } catch (const std::system_error&) {
            break;  // fewer helpers only warm less
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (impl->threads.empty()) {
        return nullptr;
    }
    return std::unique_ptr<ReadAhead>(new ReadAhead(std::move(impl)));
}

std::uint64_t ReadAhead::foldersListed() {
    return g_foldersListed.load();
}

ReadAhead::ReadAhead(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

bool ReadAhead::reached(const Place& place) {
    Impl& d = *m_impl;
    if (d.stopped.load()) {
        return true;  // the rest of the walk, at every folder: no lock, no copy of the place
    }
    std::unique_lock lock(d.mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;  // the wait that follows tells them
    }
    const bool wakeHelpers = d.walkIsAt(place);
    const bool warm = d.warmLocked(place);
    lock.unlock();
    if (wakeHelpers) {
        d.wake.notify_all();
    }
    return warm;
}

bool ReadAhead::waitUntilWarm(const Place& place, std::chrono::milliseconds most) {
    using Clock = std::chrono::steady_clock;
    // While a helper holds the lock, the walk looks again this soon.
    constexpr auto kRetry = std::chrono::microseconds(200);
    Impl& d = *m_impl;
    const auto end = Clock::now() + most;
    d.walkWaits.store(true);
    bool warm = false;
    for (;;) {
        const std::uint32_t seen = d.changes.load();
        bool known = false;
        bool wakeHelpers = false;
        if (std::unique_lock lock(d.mutex, std::try_to_lock); lock.owns_lock()) {
            known = true;
            wakeHelpers = d.walkIsAt(place);
            warm = d.warmLocked(place);
        }
        if (wakeHelpers) {
            d.wake.notify_all();
        }
        const auto now = Clock::now();
        if (warm || now >= end) {
            break;
        }
        const auto left = known ? end - now : std::min<Clock::duration>(end - now, kRetry);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
        ::syscall(SYS_futex, &d.changes, FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
    }
    d.walkWaits.store(false);
    return warm;
}

void ReadAhead::stop() {
    Impl& d = *m_impl;
    if (d.stopped.exchange(true)) {
        return;
    }
    { const std::lock_guard lock(d.mutex); }
    d.wake.notify_all();
    d.changed(true);
}

ReadAhead::~ReadAhead() {
    stop();
    for (std::thread& helper : m_impl->threads) {
        helper.join();
    }
}

}  // namespace sweepwise::platform
