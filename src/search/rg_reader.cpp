#include "search/rg_reader.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "search/rg_stream.hpp"
#include "search/search_events.hpp"
#include "util/utf8.hpp"

namespace quellorn::search {
namespace {

using Clock = std::chrono::steady_clock;

class RgReader {
public:
    explicit RgReader(RgReaderInput input)
        : input_(std::move(input)), state_{input_.opts, input_.root, input_.searches->warn(), {}, {}, 0} {}

    void run() {
        // rg wakes the reader with every file's results. An ordinary thread so
        // woken takes the processor from the rg thread that wrote, and rg's other
        // threads then wait at its output lock: with that, a search took up to half
        // as long again as rg alone. As a batch thread the reader waits its turn.
        // Refused, the reader only runs as an ordinary thread.
        sched_param batch{};
        (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        // A search replaced before it began has had its end sent for it.
        if (!input_.run->begin()) return;
        started_ = Clock::now();
        for (;;) {
            const ssize_t n = ::read(input_.output.get(), chunk_.data(), chunk_.size());
            if (n > 0) {
                if (!take_bytes(std::string_view(chunk_.data(), static_cast<std::size_t>(n)))) return;
                continue;
            }
            if (n == 0) {
                // The last line need not end with a line feed.
                if (!line_.empty() && !take_line()) return;
                return end();
            }
            if (errno == EINTR) continue;
            return end_with_read_failure(std::strerror(errno));
        }
    }

private:
    // False when the search has ended.
    bool take_bytes(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t newline = bytes.find('\n');
            if (newline == std::string_view::npos) {
                line_.append(bytes);
                return true;
            }
            line_.append(bytes.substr(0, newline + 1));
            bytes.remove_prefix(newline + 1);
            if (!take_line()) return false;
        }
        return true;
    }

    // Handles the line in line_; false when the search has ended.
    bool take_line() {
        if (!util::is_valid_utf8(line_)) {
            end_with_read_failure("stream did not contain valid UTF-8");
            return false;
        }
        if (state_.emitted >= MAX_SEARCH_HITS) {
            truncated_ = true;
            end();
            return false;
        }
        handle_rg_json_line(state_, line_, *input_.app);
        line_.clear();
        return true;
    }

    void end_with_read_failure(const std::string& error) {
        if (state_.warn) state_.warn("rg stdout read failed", {{"error", error}});
        end();
    }

    void end() {
        flush_pending_hit(state_, *input_.app);
        // rg may still be writing (a read failure, the cap): closing the pipe first
        // means it can never block on a full pipe while it is waited for.
        input_.output.reset();
        const std::string& id = input_.opts.id();
        if (input_.searches->remove(id, input_.run.get())) {
            if (auto process = input_.run->take_process()) {
                if (truncated_) process->kill();
                (void)process->wait();
            }
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
        emit_rg_done(*input_.app, id,
                     SearchDone{id, state_.emitted, static_cast<std::uint64_t>(elapsed.count()), truncated_, false});
        input_.run->finish();
    }

    RgReaderInput input_;
    // As much as one read can bring: rg's pipe is larger, and a read takes
    // whatever has gathered in it since the last.
    std::array<char, 65536> chunk_{};
    std::string line_;
    RgStreamState state_;
    bool truncated_ = false;
    Clock::time_point started_;
};

}  // namespace

std::expected<void, std::string> rg_stdout_reader(RgReaderInput input) {
    std::shared_ptr<ActiveSearches> searches = input.searches;
    // The reader lives on the heap: its 64 KiB buffer is no load for the thread's stack.
    auto reader = std::make_shared<RgReader>(std::move(input));
    return searches->readers().start([reader] { reader->run(); });
}

}  // namespace quellorn::search
