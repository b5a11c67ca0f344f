// Blocking work on the runtime's blocking pool, raced against a deadline on a
// timer of the command workers: whichever ends first settles the outcome, once.
// Work that loses keeps running to its end and its result is dropped; it never
// reaches the completion after the deadline has answered.
#pragma once

#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "runtime/async_runtime.hpp"

namespace quellorn::runtime {

using Clock = std::chrono::steady_clock;

struct [[nodiscard]] TimedOut {
    std::uint64_t elapsed_ms = 0;  // since the work was handed to the pool
};
struct [[nodiscard]] WorkFailed {
    std::string what;  // the work ended by an exception instead of returning
};

template <class R>
using BlockingOutcome = std::variant<R, TimedOut, WorkFailed>;

// Whole milliseconds from `since` to now, rounded down.
inline std::uint64_t whole_ms_since(Clock::time_point since) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

namespace detail {

template <class R>
class DeadlineRace {
public:
    using Done = std::move_only_function<void(BlockingOutcome<R>)>;

    DeadlineRace(AsyncRuntime& runtime, Done done) : timer_(runtime.workers()), done_(std::move(done)) {}

    void arm(Clock::time_point handed_over, std::chrono::milliseconds limit,
             const std::shared_ptr<DeadlineRace>& self) {
        std::lock_guard lock(timer_mutex_);
        timer_.expires_at(handed_over + limit);
        timer_.async_wait([self, handed_over](const std::error_code& ec) {
            if (ec) return;  // cancelled: the work ended first
            self->settle(TimedOut{whole_ms_since(handed_over)});
        });
    }

    void finish(BlockingOutcome<R> outcome) {
        if (claimed_.exchange(true)) return;
        {
            std::lock_guard lock(timer_mutex_);
            timer_.cancel();
        }
        deliver(std::move(outcome));
    }

private:
    void settle(BlockingOutcome<R> outcome) {
        if (claimed_.exchange(true)) return;
        deliver(std::move(outcome));
    }
    void deliver(BlockingOutcome<R> outcome) {
        Done done = std::move(done_);
        done(std::move(outcome));
    }

    std::mutex timer_mutex_;
    asio::steady_timer timer_;
    std::atomic<bool> claimed_{false};
    Done done_;
};

template <class R, class Work>
BlockingOutcome<R> run_catching(Work& work) {
    try {
        return BlockingOutcome<R>(std::in_place_index<0>, work());
    } catch (const std::exception& e) {
        return WorkFailed{e.what()};
    } catch (...) {
        return WorkFailed{"the work ended abnormally"};
    }
}

}  // namespace detail

// Runs `work` (returning R) on the blocking pool and hands its outcome to
// `done`: R, TimedOut once `limit` has passed since the hand-over, or
// WorkFailed. Without a limit it simply waits for the work.
template <class R, class Work>
void run_blocking_with_deadline(AsyncRuntime& runtime, std::optional<std::chrono::milliseconds> limit,
                                Work work, std::move_only_function<void(BlockingOutcome<R>)> done) {
    auto race = std::make_shared<detail::DeadlineRace<R>>(runtime, std::move(done));
    const auto handed_over = Clock::now();
    if (limit) race->arm(handed_over, *limit, race);
    runtime.spawn_blocking([race, work = std::move(work)]() mutable {
        race->finish(detail::run_catching<R>(work));
    });
}

}  // namespace quellorn::runtime
