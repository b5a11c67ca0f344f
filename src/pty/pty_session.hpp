// One live terminal session: the pty, its child (the leader of a new session),
// its input, and the state of a kill in progress. The map of the pool holds it;
// the exit watcher holds it until the child has ended and been reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pty/event_flag.hpp"
#include "pty/flow_credit.hpp"
#include "pty/foreground.hpp"
#include "pty/pseudo_terminal.hpp"
#include "pty/pty_events.hpp"
#include "pty/pty_input.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::pty {

// How long a killed session's processes get to end after SIGHUP before SIGKILL.
inline constexpr std::chrono::milliseconds kKillGrace{2000};

class PtySession {
public:
    // `credit`: what bounds the session's output on its way to the page (null: nothing).
    PtySession(std::string id, std::string hive_id, util::UniqueFd master, PtyChild child, std::shared_ptr<PtyInput> input,
               std::shared_ptr<EventFlag> ended, std::shared_ptr<FlowCredit> credit = nullptr);
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    const std::string& id() const { return id_; }
    const std::string& hive_id() const { return hive_id_; }
    pid_t pid() const { return pid_; }

    [[nodiscard]] std::expected<void, std::string> write(std::string_view bytes) { return input_->write(bytes); }
    [[nodiscard]] std::expected<void, std::string> resize(std::uint16_t rows, std::uint16_t cols);
    // The program that has the terminal's keyboard, unless that is the shell itself.
    std::optional<ForegroundProgram> foreground();
    // The page processed `units` of output; ignored without flow control, where
    // the program counts what reached the page itself.
    void acknowledge(std::uint64_t units) {
        if (credit_ && credit_->pacing() == FlowCredit::Pacing::Page) credit_->acknowledge(units);
    }

    // Sends SIGHUP (and SIGCONT, so stopped jobs see it) to every process of the
    // session; the exit watcher sends SIGKILL to whatever is left after the grace
    // period. Nothing happens once the child has been reaped. The reader stops
    // waiting for the page in any case.
    void request_kill();

    // Exit watcher: blocks until the child has ended (escalating a kill in
    // progress) and answers how it ended. The child stays unreaped.
    PtyExitStatus wait_for_exit();
    // Exit watcher, after wait_for_exit: when the session was killed, waits for its
    // other processes until the grace period ends and kills the rest; then reaps
    // the child.
    void finish();

    // A session whose threads could not all be started: kill everything now and reap.
    void abort();

    const std::shared_ptr<EventFlag>& ended() const { return ended_; }

private:
    void escalate_locked();

    const std::string id_;
    const std::string hive_id_;

    std::mutex master_mutex_;
    util::UniqueFd master_;

    std::shared_ptr<PtyInput> input_;
    std::shared_ptr<EventFlag> ended_;
    std::shared_ptr<FlowCredit> credit_;

    // The child: signalled only while unreaped, reaped only by the exit watcher.
    const pid_t pid_;
    util::UniqueFd pidfd_;
    EventFlag wake_;  // tells the exit watcher that a kill was requested

    std::mutex killer_mutex_;
    bool reaped_ = false;
    bool wait_failed_ = false;
    bool kill_requested_ = false;
    bool escalated_ = false;
    std::chrono::steady_clock::time_point kill_deadline_{};
};

}  // namespace quellorn::pty
