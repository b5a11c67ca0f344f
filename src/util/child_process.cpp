/*
 * Starts a program with posix_spawn and follows it by pidfd until it is reaped. spawn() makes the
 * pipes, describes the child's descriptors, arguments and environment, and returns an object
 * holding the pidfd and the parent's pipe ends. wait() reaps the child and notes that in reaped_
 * under reap_mutex_; the destructor reads the flag to learn whether a kill and a reap are still
 * owed.
 */
#include "util/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "util/spawn_attributes.hpp"

extern char** environ;

namespace quellorn::util {

namespace {

struct Pipe {
    UniqueFd read, write;
};

// A pipe for a piped stream; two empty ends for one tied to /dev/null.
std::expected<Pipe, std::string> make_pipe(ChildStream stream) {
    if (stream == ChildStream::Null) return Pipe{};
    int fds[2];
    // Close-on-exec keeps these ends out of other programs started meanwhile: a stray copy of a
    // write end would keep its reader from seeing end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The child's descriptor `target` becomes `end` of a pipe, or /dev/null.
void connect_stream(posix_spawn_file_actions_t& actions, int target, const UniqueFd& end, int null_flags) {
    if (end) {
        // The duplicate does not inherit close-on-exec, so it stays open in the new program.
        posix_spawn_file_actions_adddup2(&actions, end.get(), target);
    } else {
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", null_flags, 0);
    }
}

// This process's environment with `overrides` set on top, as "NAME=value" texts.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
    // Keeps one value per name, the last given. With A=0 and B=3 inherited and overrides A=1, A=2,
    // the inherited A is skipped and the result is B=3, A=2.
    std::map<std::string, std::string, std::less<>> set;
    for (const auto& [name, value] : overrides) set[name] = value;
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        const auto eq = text.find('=');
        if (eq != std::string_view::npos && set.contains(text.substr(0, eq))) continue;
        env.emplace_back(text);
    }
    for (const auto& [name, value] : set) env.push_back(name + "=" + value);
    return env;
}

// Raw system calls: glibc 2.36 declares its pidfd wrappers without C linkage for C++.
UniqueFd open_pidfd(pid_t pid) { return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); }

int send_signal(int pidfd, int sig) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

}  // namespace

std::string ExitOutcome::diagnostic() const {
    switch (kind) {
        case Kind::Exited: return "Ok(ExitStatus(ExitStatus(" + std::to_string(static_cast<unsigned>(value)) + ")))";
        case Kind::Signaled: return "Ok(ExitStatus(signal: " + std::to_string(value) + "))";
        case Kind::WaitFailed: return "Err(" + error + ")";
    }
    return {};
}

std::expected<std::unique_ptr<ChildProcess>, std::string> ChildProcess::spawn(const ChildSpec& spec) {
    auto in = make_pipe(spec.stdin_stream);
    if (!in) return std::unexpected(in.error());
    auto out = make_pipe(spec.stdout_stream);
    if (!out) return std::unexpected(out.error());
    auto err = make_pipe(spec.stderr_stream);
    if (!err) return std::unexpected(err.error());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    connect_stream(actions, 0, in->read, O_RDONLY);
    connect_stream(actions, 1, out->write, O_WRONLY);
    connect_stream(actions, 2, err->write, O_WRONLY);
    // The child does this before it executes the program, so a relative spec.program is looked up
    // from the new folder.
    if (!spec.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.cwd.c_str());
    // Added last, because the pipe ends must still be open when the child duplicates them onto 0,
    // 1 and 2.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    util::init_helper_spawn_attributes(attr);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(spec.program.c_str()));
    for (const auto& arg : spec.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // envp points into these strings, so env must be complete before the pointers are taken and
    // must live until posix_spawn returns.
    const std::vector<std::string> env = child_environment(spec.env);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number instead of setting errno; a missing program gives "No
    // such file or directory (os error 2)".
    if (spawned != 0) return std::unexpected(std::string(std::strerror(spawned)) + " (os error " + std::to_string(spawned) + ")");

    UniqueFd pidfd = open_pidfd(pid);
    if (!pidfd) {
        // Saved first, as the calls below may change errno. The child is reaped here because no
        // ChildProcess exists yet to do it.
        const std::string text = std::strerror(errno);
        ::kill(pid, SIGKILL);  // not reaped yet, so the id is still this child's
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(text);
    }
    std::unique_ptr<ChildProcess> child(new ChildProcess(pid, std::move(pidfd)));
    // Only the parent's ends are kept. The child's ends close here when in, out and err go out of
    // scope; otherwise the parent's own write end would hold off end of file on its reads.
    child->stdin_ = std::move(in->write);
    child->stdout_ = std::move(out->read);
    child->stderr_ = std::move(err->read);
    return child;
}

void ChildProcess::kill() {
    // A pidfd keeps naming this child even after it is reaped, so this is safe
    // against a new process with the same id.
    (void)send_signal(pidfd_.get(), SIGKILL);
}

ExitOutcome ChildProcess::wait() {
    siginfo_t info{};
    int rc;
    do {
        // WEXITED reports endings, not stops, and consumes the child: a second call fails with
        // ECHILD and returns WaitFailed.
        rc = ::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return {ExitOutcome::Kind::WaitFailed, 0, std::string(std::strerror(errno)) + " (os error " + std::to_string(errno) + ")"};
    {
        std::lock_guard lock(reap_mutex_);
        reaped_ = true;
    }
    if (info.si_code == CLD_EXITED) return {ExitOutcome::Kind::Exited, info.si_status, {}};
    return {ExitOutcome::Kind::Signaled, info.si_status, {}};
}

ChildProcess::~ChildProcess() {
    // Copied out so that the lock is not held during the blocking wait below.
    bool reaped;
    {
        std::lock_guard lock(reap_mutex_);
        reaped = reaped_;
    }
    if (reaped) return;
    kill();
    siginfo_t info{};
    // Repeats only after an interruption; any other error, such as ECHILD, ends the loop.
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0 && errno == EINTR) {
    }
}

}  // namespace quellorn::util
