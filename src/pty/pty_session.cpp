/*
 * Ends a terminal session from two sides. A kill request records a deadline, sends SIGHUP and
 * raises wake_; the exit watcher sleeps on the child's pidfd and on wake_, and sends SIGKILL once
 * the deadline passes. The watcher must call wait_for_exit before finish, because the first leaves
 * the child unreaped and the second reaps it. The kill flags and the deadline are shared under
 * killer_mutex_, while the master descriptor has its own lock, so a resize does not hold up a
 * kill.
 */
#include "pty/pty_session.hpp"

#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pty/session_signals.hpp"

namespace quellorn::pty {

namespace {

using Clock = std::chrono::steady_clock;

int millis_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The cast rounds down, so one is added: with 1.7 ms left it gives 1 and poll gets 2, which
    // does not end short of the deadline. A passed deadline gives 0, since poll would take a
    // negative value as no limit.
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

std::string signal_name(int signal) {
    if (const char* abbrev = ::sigabbrev_np(signal)) return std::string("SIG") + abbrev;
    return "signal " + std::to_string(signal);
}

}  // namespace

PtySession::PtySession(std::string id, std::string hive_id, util::UniqueFd master, PtyChild child,
                       std::shared_ptr<PtyInput> input, std::shared_ptr<EventFlag> ended,
                       std::shared_ptr<FlowCredit> credit)
    : id_(std::move(id)),
      hive_id_(std::move(hive_id)),
      master_(std::move(master)),
      input_(std::move(input)),
      ended_(std::move(ended)),
      credit_(std::move(credit)),
      pid_(child.pid),
      pidfd_(std::move(child.pidfd)) {}

std::expected<void, std::string> PtySession::resize(std::uint16_t rows, std::uint16_t cols) {
    std::lock_guard lock(master_mutex_);
    return resize_pty(master_.get(), rows, cols);
}

std::optional<ForegroundProgram> PtySession::foreground() {
    std::lock_guard lock(master_mutex_);
    return foreground_program(master_.get(), pid_);
}

void PtySession::request_kill() {
    {
        std::lock_guard lock(killer_mutex_);
        // A second request must not move the deadline back. The lock is held through the signals,
        // so finish cannot set reaped_ and free the pid in between.
        if (!reaped_ && !kill_requested_) {
            kill_requested_ = true;
            kill_deadline_ = Clock::now() + kKillGrace;
            signal_session(pid_, SIGHUP);
            signal_session(pid_, SIGCONT);
            wake_.raise();
        }
    }
    // The end of a session must not wait for the page's acknowledgements; what
    // the reader takes from now on may be dropped. Released only after the
    // signal: a child held at the window and let go first could write the rest
    // of its output and exit normally before the signal reaches it.
    if (credit_) credit_->release();
}

// The caller holds killer_mutex_.
void PtySession::escalate_locked() {
    signal_session(pid_, SIGKILL);
    escalated_ = true;
}

PtyExitStatus PtySession::wait_for_exit() {
    for (;;) {
        int timeout = -1;
        {
            std::lock_guard lock(killer_mutex_);
            // After SIGKILL was sent the timeout stays -1: only the child's end is left to wait
            // for.
            if (kill_requested_ && !escalated_) timeout = millis_until(kill_deadline_);
            // Without a wake-up descriptor a kill request is only seen by looking again.
            else if (!wake_.valid()) timeout = 100;
        }
        pollfd fds[2] = {{pidfd_.get(), POLLIN, 0}, {wake_.fd(), POLLIN, 0}};
        // Without a wake-up descriptor only the first entry is polled, and the second keeps its
        // zero revents for the test below.
        const int ready = ::poll(fds, wake_.valid() ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) break;  // waitid below reports what is wrong
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) wake_.consume();
        if (ready > 0 && (fds[0].revents & POLLIN) != 0) break;
        // Checked after every return of poll, which may also come from a wake-up or an interrupted
        // call.
        std::lock_guard lock(killer_mutex_);
        if (kill_requested_ && !escalated_ && Clock::now() >= kill_deadline_) escalate_locked();
    }
    siginfo_t info{};
    int waited;
    do {
        // WNOWAIT leaves the child a zombie, so its pid, which is also the session id, stays taken
        // while finish looks for the other members.
        waited = ::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOWAIT);
    } while (waited != 0 && errno == EINTR);
    if (waited != 0) {
        const std::string text = std::strerror(errno);
        std::lock_guard lock(killer_mutex_);
        wait_failed_ = true;
        return {std::nullopt, text};
    }
    // si_status holds the exit code here and a signal number otherwise: exit code 3 gives {3,
    // nullopt}, an end by SIGKILL gives {nullopt, "SIGKILL"}.
    if (info.si_code == CLD_EXITED) return {info.si_status, std::nullopt};
    return {std::nullopt, signal_name(info.si_status)};
}

void PtySession::finish() {
    for (;;) {
        Clock::time_point deadline;
        {
            std::lock_guard lock(killer_mutex_);
            if (!kill_requested_ || wait_failed_) break;
            if (escalated_) {
                // Processes forked after the first sweep get the same end.
                escalate_locked();
                break;
            }
            deadline = kill_deadline_;
        }
        // Scanned afresh each round, so processes forked during the grace period are waited for
        // too. The ended leader is not in the list.
        std::vector<util::UniqueFd> others = session_members(pid_);
        if (others.empty()) break;
        if (Clock::now() >= deadline) {
            std::lock_guard lock(killer_mutex_);
            escalate_locked();
            break;
        }
        std::vector<pollfd> fds;
        // The poll returns as soon as one member ends, or at the deadline; the next round then
        // decides.
        for (const auto& member : others) fds.push_back({member.get(), POLLIN, 0});
        (void)::poll(fds.data(), fds.size(), millis_until(deadline));
    }
    {
        std::lock_guard lock(killer_mutex_);
        // Set before the waitid below frees the pid, so that a late request_kill signals nobody.
        reaped_ = true;
    }
    if (!wait_failed_) {
        siginfo_t info{};
        while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0 && errno == EINTR) {
        }
    }
}

void PtySession::abort() {
    if (credit_) credit_->release();
    {
        std::lock_guard lock(killer_mutex_);
        // Signal and flag share one lock, so a concurrent request_kill either comes first or finds
        // reaped_ set.
        if (!reaped_) signal_session(pid_, SIGKILL);
        reaped_ = true;
    }
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED) != 0 && errno == EINTR) {
    }
    ended_->raise();
}

}  // namespace quellorn::pty
