// A sink that keeps every report, and lets a test wait for the one it expects.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pty/pty_events.hpp"

namespace quellorn::testing {

// Reports can come from other threads than the test's. Each callback stores its record under the
// mutex and notifies after releasing it, and the readers return copies, so a test holds nothing
// that a later report could change.
class RecordingSink : public pty::PtyEventSink {
public:
    struct Exit {
        std::string id;
        pty::PtyExitStatus status;
    };

    void on_data(std::string_view id, std::string_view bytes) override {
        {
            std::lock_guard lock(mutex_);
            // The comparison adds 1 for each earlier exit with this id, and 0 for the exits of
            // other sessions.
            for (const auto& e : exits_) data_after_exit_ += e.id == id;
            // The views are copied into strings, since the record has to outlive the call.
            batches_.push_back({std::string(id), std::string(bytes)});
        }
        changed_.notify_all();
    }
    void on_exit(std::string_view id, const pty::PtyExitStatus& status) override {
        {
            std::lock_guard lock(mutex_);
            exits_.push_back({std::string(id), status});
        }
        changed_.notify_all();
    }
    void on_error(std::string_view id, std::string_view message) override {
        {
            std::lock_guard lock(mutex_);
            errors_.push_back({std::string(id), std::string(message)});
        }
        changed_.notify_all();
    }

    // Every byte delivered for `id`, in order.
    std::string output(const std::string& id) const {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const auto& [batch_id, bytes] : batches_)
            if (batch_id == id) all += bytes;
        return all;
    }
    std::vector<std::string> batches(const std::string& id) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> list;
        for (const auto& [batch_id, bytes] : batches_)
            if (batch_id == id) list.push_back(bytes);
        return list;
    }
    // The batches of `id` from the `first`-th on.
    std::vector<std::string> batches_since(const std::string& id, std::size_t first) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> list;
        // The index moves only for batches of this id, because && skips the increment for the
        // others. With first = 1 and batches of a, b, a, the first a has index 0 and is dropped, b
        // is not counted, and the second a has index 1 and is kept.
        std::size_t index = 0;
        for (const auto& [batch_id, bytes] : batches_)
            if (batch_id == id && index++ >= first) list.push_back(bytes);
        return list;
    }
    std::optional<pty::PtyExitStatus> exit_of(const std::string& id) const {
        std::lock_guard lock(mutex_);
        // The first exit wins if there are several; exit_count is there to notice a repeated one.
        for (const auto& e : exits_)
            if (e.id == id) return e.status;
        return std::nullopt;
    }
    std::size_t exit_count(const std::string& id) const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const auto& e : exits_) n += e.id == id;
        return n;
    }
    // Batches of any session that came after an exit of the same session.
    std::size_t data_after_exit() const {
        std::lock_guard lock(mutex_);
        return data_after_exit_;
    }
    std::vector<std::string> errors(const std::string& id) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> list;
        for (const auto& [error_id, message] : errors_)
            if (error_id == id) list.push_back(message);
        return list;
    }

    // Waits until `done` holds (checked after every report); false when `limit`
    // passed first. The limit only keeps a failing test from hanging.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            // `done` usually calls output() or exit_of(), which lock the same mutex. std::mutex is
            // not recursive, so the lock is released for the call and taken again before
            // returning, as wait_for expects to hold it.
            lock.unlock();
            const bool ok = done();
            lock.lock();
            return ok;
        });
    }
    bool wait_for_output(const std::string& id, const std::string& needle) {
        // The search runs over the joined output, so a needle split between two batches is still
        // found.
        return wait_until([&] { return output(id).find(needle) != std::string::npos; });
    }
    bool wait_for_exit(const std::string& id) {
        return wait_until([&] { return exit_of(id).has_value(); });
    }

private:
    // Mutable because the const readers have to lock it too.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, std::string>> batches_;
    std::vector<Exit> exits_;
    std::vector<std::pair<std::string, std::string>> errors_;
    std::size_t data_after_exit_ = 0;
};

}  // namespace quellorn::testing
