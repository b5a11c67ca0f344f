/*
 * Starts a program with its output going into two pipes, and gathers both streams while watching
 * for the process to end, all in one poll loop with a deadline. A pidfd lets the exit be polled
 * next to the pipes, so neither a full pipe nor a silent child can block the caller beyond the
 * time allowed. A run that finishes is reaped and judged by its exit status; one that does not is
 * killed with its process group and then reaped. The result starts out as SpawnError, so every
 * early return reports a failure without setting anything.
 */
#include "services/cli_detection/version_probe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "pty/session_signals.hpp"
#include "util/spawn_attributes.hpp"
#include "util/unique_fd.hpp"

extern char** environ;

namespace quellorn::cli {

namespace {

using util::UniqueFd;
using Clock = std::chrono::steady_clock;

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

bool make_pipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

std::vector<std::string> probe_environment() {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        // An inherited value is dropped first, so the child sees exactly one NO_COLOR entry. The
        // equals sign keeps variables that merely begin with the same letters.
        if (std::string_view(*entry).starts_with("NO_COLOR=")) continue;
        env.emplace_back(*entry);
    }
    env.emplace_back("NO_COLOR=1");
    return env;
}

// Reads what is there; false at the end of the stream or on an error.
bool drain(int fd, std::string& into, bool& failed) {
    char buffer[4096];
    for (;;) {
        // The descriptor must be non-blocking: the loop reads until EAGAIN, and a blocking read
        // there would wait past the deadline.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0) failed = true;
        return false;
    }
}

void reap(int pidfd) {
    siginfo_t info{};
    // Blocks until the process has ended, so it is called only after SIGKILL. A signal arriving
    // here must not leave a zombie behind, hence the retry.
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0 && errno == EINTR) {
    }
}

}  // namespace

ProbeRun run_version_probe(const std::string& program, const std::vector<std::string>& args,
                           std::chrono::nanoseconds timeout) {
    ProbeRun run;
    Pipe out, err;
    if (!make_pipe(out) || !make_pipe(err)) return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    // dup2 gives descriptors 1 and 2 without the close-on-exec flag, so they survive the exec.
    // Everything from 3 up is closed, which keeps the parent's other files out of the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    util::init_helper_spawn_attributes(attr);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The strings must outlive the spawn call and stay unmoved, because envp holds pointers into
    // them. That is why the list is complete before the first pointer is taken.
    const std::vector<std::string> env = probe_environment();
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    // The result is the error number itself, not -1 with errno. The program is used as a path;
    // PATH is not searched.
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) return run;
    const auto deadline = Clock::now() + timeout;
    // The parent's write ends must go, or the pipes would never reach end of stream and every run
    // would last until the deadline.
    out.write.reset();
    err.write.reset();

    UniqueFd pidfd = pty::open_pidfd(pid);
    if (!pidfd) {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return run;
    }
    for (UniqueFd* fd : {&out.read, &err.read}) ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);

    bool out_open = true, err_open = true, exited = false, failed = false;
    // Three things must happen: both streams end and the process exits. A probe that exits while a
    // process it started still holds a pipe open therefore keeps the loop going until the
    // deadline.
    while ((out_open || err_open || !exited) && !failed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd fds[3];
        nfds_t count = 0;
        // Finished sources are left out of the array, so positions shift. With output closed,
        // errors open and the process running, the indices are -1, 0 and 1 and count is 2.
        const int out_index = out_open ? static_cast<int>(count) : -1;
        if (out_open) fds[count++] = {out.read.get(), POLLIN, 0};
        const int err_index = err_open ? static_cast<int>(count) : -1;
        if (err_open) fds[count++] = {err.read.get(), POLLIN, 0};
        const int pid_index = !exited ? static_cast<int>(count) : -1;
        if (!exited) fds[count++] = {pidfd.get(), POLLIN, 0};
        // The time left was rounded down to whole milliseconds, so one is added: at 250.6 ms left,
        // poll waits up to 251 and the next pass finds the deadline reached.
        const int ready = ::poll(fds, count, static_cast<int>(left) + 1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
        // inside drain then returns 0 and marks the stream as ended.
        if (out_index >= 0 && fds[out_index].revents != 0) out_open = drain(out.read.get(), run.out, failed);
        if (err_index >= 0 && fds[err_index].revents != 0) err_open = drain(err.read.get(), run.err, failed);
        if (pid_index >= 0 && fds[pid_index].revents != 0) exited = true;
    }

    if (!failed && !out_open && !err_open && exited) {
        siginfo_t info{};
        int waited;
        do {
            waited = ::waitid(P_PIDFD, static_cast<id_t>(pidfd.get()), &info, WEXITED);
        } while (waited != 0 && errno == EINTR);
        if (waited != 0) return run;
        run.end = ProbeRun::End::Exited;
        // A process killed by a signal has another si_code, so it counts as Exited but not as a
        // success.
        run.success = info.si_code == CLD_EXITED && info.si_status == 0;
        return run;
    }
    // Overstayed (or broke): the probe's group goes, the probe is reaped. The
    // leader is not reaped yet, so its group id still names only its own group.
    ::kill(-pid, SIGKILL);
    reap(pidfd.get());
    run.end = failed ? ProbeRun::End::SpawnError : ProbeRun::End::Timeout;
    return run;
}

}  // namespace quellorn::cli
