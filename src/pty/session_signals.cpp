#include "pty/session_signals.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace quellorn::pty {

namespace {

// The session id in /proc/<pid>/stat: "pid (comm) state ppid pgrp session ...".
// The command name may hold spaces and parentheses, so fields count from the last ")".
std::optional<pid_t> session_of(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    util::UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    char buffer[1024];
    ssize_t n;
    do {
        n = ::read(fd.get(), buffer, sizeof buffer - 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
    std::string_view stat(buffer, static_cast<std::size_t>(n));
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // After ")": state, ppid, pgrp, session.
    for (int field = 0; field < 4; ++field) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t end = rest.find(' ');
        const std::string_view value = rest.substr(0, end);
        if (field == 3) {
            int sid = 0;
            auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), sid);
            if (ec != std::errc()) return std::nullopt;
            return static_cast<pid_t>(sid);
        }
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

}  // namespace

util::UniqueFd open_pidfd(pid_t pid) {
    // pidfds are close-on-exec by the kernel's rule.
    // Raw system calls: glibc 2.36 declares its wrappers without C linkage for C++.
    return util::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

bool pidfd_has_exited(int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool pidfd_signal(int pidfd, int signal) {
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

std::vector<util::UniqueFd> session_members(pid_t leader) {
    std::vector<util::UniqueFd> members;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return members;
    while (const dirent* entry = ::readdir(proc)) {
        int pid = 0;
        const std::string_view name(entry->d_name);
        auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (ec != std::errc() || ptr != name.data() + name.size() || pid <= 0) continue;
        // Take the handle first, then check the session: if the process is still
        // alive after the check, the check read that very process.
        util::UniqueFd pidfd = open_pidfd(pid);
        if (!pidfd) continue;
        if (session_of(pid) != leader) continue;
        if (pidfd_has_exited(pidfd.get())) continue;
        members.push_back(std::move(pidfd));
    }
    ::closedir(proc);
    return members;
}

std::size_t signal_session(pid_t leader, int signal) {
    std::size_t signalled = 0;
    for (const util::UniqueFd& member : session_members(leader))
        if (pidfd_signal(member.get(), signal)) ++signalled;
    return signalled;
}

}  // namespace quellorn::pty
