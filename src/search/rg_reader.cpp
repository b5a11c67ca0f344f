#include "search/rg_reader.hpp"

#include <array>
#include <chrono>
#include <string_view>

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include "search/rg_stream.hpp"
#include "search/search_events.hpp"
#include "util/utf8.hpp"

namespace quellorn::search {
namespace {

using Clock = std::chrono::steady_clock;

class RgReader : public std::enable_shared_from_this<RgReader> {
public:
    RgReader(asio::thread_pool& pool, RgReaderInput input)
        : input_(std::move(input)),
          stream_(pool.get_executor()),
          state_{input_.opts, input_.root, input_.searches->warn(), {}, {}, 0} {}

    void start() {
        // A search replaced before it began has had its end sent for it.
        if (!input_.run->begin()) return;
        started_ = Clock::now();
        std::error_code failed;
        stream_.assign(input_.output.release(), failed);
        if (failed) return end_with_read_failure(failed.message());
        read_more();
    }

private:
    void read_more() {
        stream_.async_read_some(asio::buffer(chunk_),
                                [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                                    self->on_read(ec, n);
                                });
    }

    void on_read(const std::error_code& ec, std::size_t n) {
        std::string_view bytes(chunk_.data(), n);
        while (!bytes.empty()) {
            const std::size_t newline = bytes.find('\n');
            if (newline == std::string_view::npos) {
                line_.append(bytes);
                break;
            }
            line_.append(bytes.substr(0, newline + 1));
            bytes.remove_prefix(newline + 1);
            if (!take_line()) return;
        }
        if (!ec) return read_more();
        if (ec == asio::error::eof) {
            // The last line need not end with a line feed.
            if (!line_.empty() && !take_line()) return;
            return end();
        }
        end_with_read_failure(ec.message());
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
        std::error_code ignored;
        stream_.close(ignored);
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
    asio::posix::stream_descriptor stream_;
    // As much as a default pipe holds: each read is a trip through the runtime's
    // queue, and with 8 KiB reads those trips cost a third more than ripgrep's own run.
    std::array<char, 65536> chunk_{};
    std::string line_;
    RgStreamState state_;
    bool truncated_ = false;
    Clock::time_point started_;
};

}  // namespace

void rg_stdout_reader(asio::thread_pool& pool, RgReaderInput input) {
    std::make_shared<RgReader>(pool, std::move(input))->start();
}

}  // namespace quellorn::search
