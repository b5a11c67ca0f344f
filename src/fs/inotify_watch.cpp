/*
 * Watches a folder tree by putting one inotify watch on every folder it can reach, as the kernel's
 * watches are not recursive. A single thread polls the event queue, translates each event into a
 * path through the map of watch descriptors, queues the change in the debouncer and passes on what
 * has become due. New folders are walked and added as their events arrive, and renamed ones get
 * new paths in the map. The two halves of a move are paired by cookie. The maps and the debouncer
 * have no lock: the starting thread fills them before the watch's own thread exists, and
 * afterwards only that thread uses them.
 */
#include "fs/inotify_watch.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "fs/beneath.hpp"
#include "fs/diagnostics.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "util/utf8.hpp"

namespace quellorn::fs {
namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// IN_ONLYDIR makes adding the watch fail if the path is no folder; a watched single file therefore
// uses kEvents alone.
constexpr std::uint32_t kFolderMask = kEvents | IN_ONLYDIR;
// The kernel queues both halves of a rename together; a half still alone after
// this long belongs to a move into or out of the watched tree.
constexpr std::chrono::milliseconds kHalfMoveWait{10};
constexpr int kReadsPerWake = 16;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The test for "/" after the prefix keeps siblings apart: "/w/ab" starts with "/w/a" but is not
// below it.
bool below_or_at(std::string_view folder, std::string_view path) {
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// For inotify, ENOSPC means that the user's watches are used up, not that a disk is full, so the
// system's own text would mislead.
std::string watch_error_text(int err) {
    if (err == ENOSPC) return "the system's limit of watched folders is reached (fs.inotify.max_user_watches)";
    return os_error_text(err);
}

}  // namespace

// Members are initialised in the order of their declaration; root_ comes before debouncer_ there,
// so it is already filled when the debouncer is given it.
InotifyWatch::InotifyWatch(util::UniqueFd root_fd, std::string path, std::string handle, std::shared_ptr<FsEventSink> sink)
    : root_(std::move(path)),
      handle_(std::move(handle)),
      sink_(std::move(sink)),
      root_fd_(std::move(root_fd)),
      debouncer_({kWatchDebounce, kWatchMaxWait, kWatchHeldChanges}, root_) {}

std::expected<std::unique_ptr<InotifyWatch>, std::string> InotifyWatch::start(util::UniqueFd target, std::string path,
                                                                              std::string handle,
                                                                              std::shared_ptr<FsEventSink> sink) {
    std::unique_ptr<InotifyWatch> watch(
        new InotifyWatch(std::move(target), std::move(path), std::move(handle), std::move(sink)));
    watch->inotify_ = util::UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!watch->inotify_) return std::unexpected(watch_error_text(errno));
    watch->stop_ = util::UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!watch->stop_) return std::unexpected(os_error_text(errno));

    struct stat st {};
    if (::fstat(watch->root_fd_.get(), &st) != 0) return std::unexpected(os_error_text(errno));
    if (S_ISDIR(st.st_mode)) {
        if (auto added = watch->watch_tree(watch->root_, false, Clock::now()); !added)
            return std::unexpected(added.error());
    } else {
        int wd = watch->add_watch(watch->root_fd_.get(), watch->root_, kEvents);
        if (wd < 0) return std::unexpected(watch_error_text(errno));
        watch->folders_[wd] = watch->root_;
        watch->root_wd_ = wd;
    }
    // The thread starts last, once everything it reads is in place. It holds a plain pointer,
    // which stays valid because the object lives on the heap and the destructor joins the thread.
    watch->thread_ = std::thread([raw = watch.get()] { raw->run(); });
    return watch;
}

int InotifyWatch::add_watch(int fd, const std::string& path, std::uint32_t mask) {
    // Through the descriptor, so the watch is on the very object that was
    // opened; the system's own link to it must be followed for that.
    const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
    int wd = ::inotify_add_watch(inotify_.get(), by_descriptor.c_str(), mask & ~IN_DONT_FOLLOW);
    if (wd >= 0 || errno != ENOENT) return wd;
    // Without /proc: by the path, not following a link at its end.
    return ::inotify_add_watch(inotify_.get(), path.c_str(), mask | IN_DONT_FOLLOW);
}

// The thread may be sleeping in poll without a timeout, so the eventfd is written to wake it
// before the join. The watch must not be destroyed on its own thread, for instance from inside the
// sink's emit, because a thread cannot join itself. When start failed early there is no thread to
// stop.
InotifyWatch::~InotifyWatch() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        (void)!::write(stop_.get(), &one, sizeof one);
        thread_.join();
    }
}

// Walks depth first with a stack of open listings instead of recursion. Each folder is watched
// before it is listed, so an entry that appears in between shows up in the listing, as an event,
// or as both, but is not missed.
std::expected<void, std::string> InotifyWatch::watch_tree(const std::string& top, bool report_contents,
                                                          Clock::time_point now) {
    // Found again from the watch's own folder, never through a link.
    auto top_fd = open_beneath(root_fd_.get(),
                               top == root_ ? std::string_view{} : std::string_view(top).substr(root_.size() + 1),
                               O_PATH | O_DIRECTORY);
    if (!top_fd) {
        if (top == root_) return std::unexpected(os_error_text(top_fd.error()));
        // A folder below the root may vanish between its event and this walk; that is no error.
        return {};
    }
    struct Level {
        std::unique_ptr<DIR, DirCloser> listing;
        std::string path;
    };
    std::vector<Level> stack;
    // Watches the folder `fd` and queues its listing; false when the watch failed.
    auto enter = [&](int fd, std::string path) -> std::expected<void, std::string> {
        int wd = add_watch(fd, path, kFolderMask);
        if (wd < 0) {
            // The limit stops the watch; a folder that went away or cannot be
            // read is simply not watched.
            if (errno == ENOSPC || errno == ENOMEM || path == root_) return std::unexpected(watch_error_text(errno));
            return {};
        }
        // The kernel returns the same descriptor for a folder that is already watched, so walking
        // it again just refreshes its path here.
        folders_[wd] = path;
        if (path == root_) root_wd_ = wd;
        // The descriptor passed in was opened with O_PATH and cannot be listed, so the folder is
        // opened again through it. If that fails, the folder's own watch remains.
        int listing_fd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listing_fd < 0) return {};
        std::unique_ptr<DIR, DirCloser> listing(::fdopendir(listing_fd));
        // fdopendir takes over the descriptor only on success; on failure it still has to be
        // closed here.
        if (!listing) {
            ::close(listing_fd);
            return {};
        }
        stack.push_back({std::move(listing), std::move(path)});
        return {};
    };
    if (auto entered = enter(top_fd->get(), top); !entered) return entered;
    while (!stack.empty()) {
        // enter may push to the stack and move its elements, so this reference must not be used
        // after that call.
        Level& level = stack.back();
        struct dirent* d = ::readdir(level.listing.get());
        if (d == nullptr) {
            stack.pop_back();
            continue;
        }
        std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        std::string path = join_path(level.path, name);
        if (report_contents) debouncer_.add(FsChangeKind::Create, path, now);
        // Some file systems do not report the type; for DT_UNKNOWN the open with O_DIRECTORY below
        // decides.
        if (d->d_type != DT_DIR && d->d_type != DT_UNKNOWN) continue;
        // A link is opened itself and is then no folder: it is not followed.
        util::UniqueFd child(::openat(::dirfd(level.listing.get()), d->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child) continue;
        if (auto entered = enter(child.get(), std::move(path)); !entered) return entered;
    }
    return {};
}

// Removing a watch makes the kernel queue an IN_IGNORED for it. The entry is gone from the map by
// then, and handle_event drops events whose descriptor it does not know.
void InotifyWatch::forget_tree(const std::string& dir) {
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (below_or_at(dir, it->second)) {
            ::inotify_rm_watch(inotify_.get(), it->first);
            it = folders_.erase(it);
        } else {
            ++it;
        }
    }
}

// A watch stays on its folder through a rename, so only the stored text changes: from "/w/a" to
// "/w/b", "/w/a/c" becomes "/w/b" plus "/c".
void InotifyWatch::rename_tree(const std::string& from, const std::string& to) {
    for (auto& [wd, path] : folders_)
        if (below_or_at(from, path)) path = to + path.substr(from.size());
}

void InotifyWatch::handle_event(std::uint32_t mask, int wd, std::uint32_t cookie, std::string_view name,
                                Clock::time_point now) {
    // Must come before the lookup: an overflow event carries descriptor -1, belongs to no folder
    // and would be dropped there.
    if (mask & IN_Q_OVERFLOW) {
        diag::emit(diag::Level::Warn, "watch error", {{"handle", handle_}, {"error", "event queue overflow"}});
        // Changes were lost: the page has to look at the whole place again.
        debouncer_.add_overflow(now);
        return;
    }
    auto found = folders_.find(wd);
    if (found == folders_.end()) return;
    // The kernel has ended this watch, for example because the folder was deleted, so its
    // descriptor means nothing any more.
    if (mask & IN_IGNORED) {
        folders_.erase(found);
        return;
    }
    const std::string path = name.empty() ? found->second : join_path(found->second, name);
    const bool is_dir = mask & IN_ISDIR;
    const bool is_root = wd == root_wd_;
    // A folder's own watch repeats what its parent's watch reports about it;
    // only the watched root has no parent watch to hear from.
    const bool about_itself = name.empty();
    if (about_itself && !is_root) return;

    if (mask & IN_CREATE) {
        debouncer_.add(FsChangeKind::Create, path, now);
        // Files may have been put into the new folder before its watch existed, so what the walk
        // finds is reported as created.
        if (is_dir) (void)watch_tree(path, true, now);
    }
    if (mask & (IN_MODIFY | IN_ATTRIB)) debouncer_.add(FsChangeKind::Modify, path, now);
    if (mask & IN_CLOSE_WRITE) debouncer_.add(FsChangeKind::Other, path, now);
    if (mask & (IN_DELETE | IN_DELETE_SELF)) debouncer_.add(FsChangeKind::Remove, path, now);
    if (mask & IN_MOVE_SELF) debouncer_.add(FsChangeKind::Rename, path, now);
    // Nothing is reported yet: the matching IN_MOVED_TO turns this into one rename, or
    // settle_half_moves reports it alone.
    if (mask & IN_MOVED_FROM) half_moves_[cookie] = HalfMove{path, is_dir, now};
    if (mask & IN_MOVED_TO) {
        auto from = half_moves_.find(cookie);
        if (from != half_moves_.end()) {
            debouncer_.add_rename(from->second.path, path, now);
            if (is_dir) {
                rename_tree(from->second.path, path);
                // Renamed before its watch could be added: watch it where it is now.
                bool watched = std::any_of(folders_.begin(), folders_.end(), [&](const auto& f) { return f.second == path; });
                if (!watched) (void)watch_tree(path, true, now);
            }
            half_moves_.erase(from);
        } else {
            debouncer_.add(FsChangeKind::Rename, path, now);
            // A folder moved in from outside is reported as one rename, so its contents are
            // watched but not reported one by one.
            if (is_dir) (void)watch_tree(path, false, now);
        }
    }
}

void InotifyWatch::settle_half_moves(Clock::time_point now, bool all) {
    for (auto it = half_moves_.begin(); it != half_moves_.end();) {
        if (all || now - it->second.at >= kHalfMoveWait) {
            // Queued with the time the half was read, not the time the wait ended.
            debouncer_.add(FsChangeKind::Rename, it->second.path, it->second.at);
            // Moved out of the tree: its folders are no longer ours to watch.
            if (it->second.is_dir) forget_tree(it->second.path);
            it = half_moves_.erase(it);
        } else {
            ++it;
        }
    }
}

void InotifyWatch::read_events() {
    alignas(struct inotify_event) char buffer[64 * 1024];
    // Bounded, so that changes keep being delivered while events keep coming
    // faster than they are read.
    for (int round = 0; round < kReadsPerWake; ++round) {
        ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN)
                diag::emit(diag::Level::Warn, "watch error", {{"handle", handle_}, {"error", os_error_text(errno)}});
            return;
        }
        if (n == 0) return;
        const auto now = Clock::now();
        for (char* p = buffer; p < buffer + n;) {
            auto* ev = reinterpret_cast<struct inotify_event*>(p);
            // The kernel pads names with NUL bytes and len counts the padding, so the name is read
            // up to its first NUL, while the step to the next event uses len.
            std::string_view name = ev->len > 0 ? std::string_view(ev->name) : std::string_view{};
            handle_event(ev->mask, ev->wd, ev->cookie, name, now);
            p += sizeof(struct inotify_event) + ev->len;
        }
    }
}

void InotifyWatch::deliver(Clock::time_point now) {
    for (auto& change : debouncer_.take_ready(now)) {
        // Linux names can be any bytes, so a path is made valid UTF-8 just before it leaves;
        // inside the watch the raw bytes are kept for system calls and comparisons.
        for (const auto& path : change.paths) sink_->emit(FsChangeEvent{handle_, util::utf8_lossy(path), change.kind});
    }
}

int InotifyWatch::poll_timeout_ms(Clock::time_point now) const {
    std::optional<Clock::time_point> due = debouncer_.next_due();
    for (const auto& [cookie, half] : half_moves_) {
        auto t = half.at + kHalfMoveWait;
        if (!due || t < *due) due = t;
    }
    if (!due) return -1;
    // The cast cuts off fractions, so 1 is added: 9.4 ms left gives 9 and then 10. Without it poll
    // could wake just before the due time and find nothing to do. A time already past is raised to
    // 1, as a negative timeout would wait forever.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - now).count() + 1;
    return static_cast<int>(std::clamp<long long>(wait, 1, INT_MAX));
}

void InotifyWatch::run() {
    while (true) {
        struct pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
        int ready = ::poll(fds, 2, poll_timeout_ms(Clock::now()));
        if (ready < 0 && errno != EINTR) {
            diag::emit(diag::Level::Warn, "watch error", {{"handle", handle_}, {"error", os_error_text(errno)}});
            return;
        }
        // Stopping comes before reading, so changes still held in the debouncer are dropped.
        if (fds[1].revents & POLLIN) return;
        if (fds[0].revents & POLLIN) read_events();
        // Taken after reading, so it is not earlier than the times of the events just queued. Lone
        // halves are settled before delivery, so that they are in the debouncer when it is asked.
        // A timeout or EINTR also gets here, with both revents still zero.
        const auto now = Clock::now();
        settle_half_moves(now, false);
        deliver(now);
    }
}

}  // namespace quellorn::fs
