/*
 * Passes opened files between threads under one mutex; those waiting for room and those waiting
 * for a file share one condition variable, so each change wakes them all, lest a single wake reach
 * the wrong kind.
 */
#include "search/file_queue.hpp"

namespace quellorn::search {

void FileQueue::push(OpenedFile file) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return files_.size() < capacity_; });
    files_.push_back(std::move(file));
    changed_.notify_all();
}

std::optional<OpenedFile> FileQueue::pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !files_.empty() || closed_; });
    if (files_.empty()) return std::nullopt;
    OpenedFile file = std::move(files_.front());
    files_.pop_front();
    changed_.notify_all();
    return file;
}

void FileQueue::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

}  // namespace quellorn::search
