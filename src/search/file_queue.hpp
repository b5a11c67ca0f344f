// The files the walk of a fallback search has opened, on their way to the
// threads that search them. Bounded, so that a walk far ahead of the searching
// holds few descriptors.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "util/unique_fd.hpp"

namespace quellorn::search {

struct OpenedFile {
    util::UniqueFd fd;
    std::string relative_path;
};

class FileQueue {
public:
    explicit FileQueue(std::size_t capacity) : capacity_(capacity) {}

    // Waits while the queue is full.
    void push(OpenedFile file);
    // Waits for a file; none once the queue is closed and empty.
    std::optional<OpenedFile> pop();
    // No more files will come.
    void close();

private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<OpenedFile> files_;
    bool closed_ = false;
};

}  // namespace quellorn::search
