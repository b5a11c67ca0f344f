#include "search/reader_threads.hpp"

#include <system_error>
#include <utility>

namespace quellorn::search {
namespace {

// A reader can hold the last reference to what owns this list and so end up
// here itself, as the last thing it does: it is let go instead of joined.
void join_or_release(std::thread& thread) {
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

}  // namespace

ReaderThreads::~ReaderThreads() { join_all(); }

std::expected<void, std::string> ReaderThreads::start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    std::erase_if(readers_, [](Reader& reader) {
        if (!reader.returned->load(std::memory_order_acquire)) return false;
        join_or_release(reader.thread);
        return true;
    });
    auto returned = std::make_shared<std::atomic<bool>>(false);
    readers_.reserve(readers_.size() + 1);  // a thread once started is always kept
    try {
        std::thread thread([body = std::move(body), returned]() mutable {
            body();
            body = nullptr;  // what the reader held goes before it counts as returned
            returned->store(true, std::memory_order_release);
        });
        readers_.push_back(Reader{std::move(thread), std::move(returned)});
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }
    return {};
}

void ReaderThreads::join_all() {
    std::vector<Reader> readers;
    {
        std::lock_guard lock(mutex_);
        readers.swap(readers_);
    }
    for (auto& reader : readers) join_or_release(reader.thread);
}

}  // namespace quellorn::search
