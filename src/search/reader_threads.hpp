// The threads that read ripgrep's output, one per running search. A reader
// blocks in read() on its own thread, so rg's output reaches it without a trip
// through the runtime's queue, and a long stretch of lines never holds up the
// runtime's other work. Each thread ends by itself when its search has ended;
// those that ended are joined when the next one starts, and join_all (the
// program's end) waits for every one, so no reader outlives the program.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quellorn::search {

class ReaderThreads {
public:
    ReaderThreads() = default;
    ReaderThreads(const ReaderThreads&) = delete;
    ReaderThreads& operator=(const ReaderThreads&) = delete;
    ~ReaderThreads();

    // Runs `body` on a thread of its own; the system's refusal as an error text.
    [[nodiscard]] std::expected<void, std::string> start(std::function<void()> body);
    // Waits until every reader started so far has returned.
    void join_all();

private:
    struct Reader {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> returned;
    };

    std::mutex mutex_;
    std::vector<Reader> readers_;
};

}  // namespace quellorn::search
