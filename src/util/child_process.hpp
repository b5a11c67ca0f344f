// A child process whose standard streams are piped (or tied to /dev/null), found
// again by a pidfd so that a kill never reaches another process that reused its
// id. Letting go of it kills and reaps it: no helper outlives its owner, and none
// is left a zombie.
#pragma once

#include <sys/types.h>

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "util/unique_fd.hpp"

namespace quellorn::util {

// What a standard stream of the child is connected to.
enum class ChildStream { Pipe, Null };

struct ChildSpec {
    std::string program;
    std::vector<std::string> args;  // after the program
    std::string cwd;                // empty: this process's working folder
    // Set on top of this process's environment, in order (a later pair wins).
    std::vector<std::pair<std::string, std::string>> env;
    ChildStream stdin_stream = ChildStream::Pipe;
    ChildStream stdout_stream = ChildStream::Pipe;
    ChildStream stderr_stream = ChildStream::Pipe;
};

// How a child ended.
struct ExitOutcome {
    enum class Kind { Exited, Signaled, WaitFailed };
    Kind kind = Kind::Exited;
    int value = 0;      // exit code, or signal number
    std::string error;  // WaitFailed: the system's text

    // "Ok(ExitStatus(ExitStatus(N)))" for an exit with code N,
    // "Ok(ExitStatus(signal: S))" for a death by signal S,
    // "Err(<system text>)" when waiting failed.
    std::string diagnostic() const;
};

class ChildProcess {
public:
    // Starts `spec.program` (a path; the search path is not consulted) in
    // `spec.cwd` with its argument vector as given (no shell), new pipes or
    // /dev/null for its standard streams as `spec` asks and every other
    // descriptor closed, in a process group of its own, with default signal
    // handling. Fails with the system's error text.
    [[nodiscard]] static std::expected<std::unique_ptr<ChildProcess>, std::string> spawn(const ChildSpec& spec);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The parent's ends of the pipes; each can be taken once (then empty), and
    // is empty for a stream tied to /dev/null.
    util::UniqueFd take_stdin() { return std::move(stdin_); }
    util::UniqueFd take_stdout() { return std::move(stdout_); }
    util::UniqueFd take_stderr() { return std::move(stderr_); }

    // Sends SIGKILL; a child that has already ended is left alone. Any thread.
    void kill();

    // Blocks until the child ends and reaps it. Called by one thread at a time;
    // kill() from another thread ends the wait.
    ExitOutcome wait();

private:
    ChildProcess(pid_t pid, util::UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

    pid_t pid_;
    util::UniqueFd pidfd_;
    util::UniqueFd stdin_, stdout_, stderr_;
    std::mutex reap_mutex_;
    bool reaped_ = false;
};

}  // namespace quellorn::util
