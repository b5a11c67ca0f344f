#include "search/fallback.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "search/fallback_walk.hpp"
#include "search/file_queue.hpp"
#include "search/file_search.hpp"
#include "search/glob_set.hpp"
#include "search/search_events.hpp"
#include "search/search_regex.hpp"

namespace quellorn::search {

namespace {

// Threads that search files side by side: as many as the machine has cores, up
// to eight (reading many more files at once gains nothing on a disk).
unsigned search_thread_count() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

// Opened files waiting per searching thread.
constexpr std::size_t kQueuedFilesPerThread = 16;

}  // namespace

std::expected<SearchDone, SearchError> fallback_search(const RgOpts& opts, const SearchTree& tree,
                                                       runtime::AppHandle& app, const std::atomic<bool>& cancelled) {
    const auto started = std::chrono::steady_clock::now();
    auto regex = build_search_regex(opts);
    if (!regex) return std::unexpected(regex.error());
    auto include = build_glob_set(opts.glob);
    if (!include) return std::unexpected(include.error());
    auto exclude = build_glob_set(opts.exclude_glob);
    if (!exclude) return std::unexpected(exclude.error());

    const unsigned thread_count = search_thread_count();
    std::vector<FileSearcher> searchers;
    searchers.reserve(thread_count);
    const bool pass_many_lines = matches_stay_within_lines(opts);
    searchers.emplace_back(std::move(*regex), pass_many_lines);
    for (unsigned i = 1; i < thread_count; ++i) {
        auto own = build_search_regex(opts);
        if (!own) return std::unexpected(own.error());
        searchers.emplace_back(std::move(*own), pass_many_lines);
    }

    FallbackRun run(opts, app, cancelled);
    FileQueue queue(kQueuedFilesPerThread * thread_count);
    {
        std::vector<std::jthread> threads;
        // Closed on every way out, a throw included, before the threads are joined.
        struct CloseQueue {
            FileQueue& queue;
            ~CloseQueue() { queue.close(); }
        } close_queue{queue};
        threads.reserve(thread_count);
        for (auto& searcher : searchers) {
            threads.emplace_back([&run, &queue, &searcher] {
                while (auto file = queue.pop()) {
                    // After a stop the queue is only emptied (the walk may be waiting for room).
                    if (run.stopped()) continue;
                    try {
                        search_file(run, searcher, file->fd.get(), file->relative_path);
                    } catch (...) {
                        // Out of memory in one file: the others are still searched.
                    }
                }
            });
        }
        walk_search_files(tree, WalkChoices{opts.search_hidden, opts.follow_symlinks}, [&](const SearchFile& file) {
            if (run.cancel_seen() || run.stopped()) return false;
            if (*include && !(*include)->matches(file.relative_path)) return true;
            if (*exclude && (*exclude)->matches(file.relative_path)) return true;
            util::UniqueFd fd = file.open();
            if (fd) queue.push(OpenedFile{std::move(fd), file.relative_path});
            return true;
        });
    }  // the queue is closed and every thread has finished here
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return SearchDone{opts.id(), run.emitted(), static_cast<std::uint64_t>(elapsed.count()), run.truncated(), true};
}

void fallback_search_job(const RgOpts& opts, const SearchTree& tree, const runtime::AppHandlePtr& app,
                         const std::shared_ptr<SearchRun>& run, const std::shared_ptr<ActiveSearches>& searches) {
    // A search replaced before it began has had its end sent for it.
    if (!run->begin()) return;
    const std::string& id = opts.id();
    SearchDone done{id, 0, 0, false, true};
    try {
        if (auto searched = fallback_search(opts, tree, *app, run->cancel_flag())) done = *searched;
    } catch (...) {
        // Out of memory or worse: the search still ends with its one done event.
    }
    // Out of the registry before its end is told: a cancel that follows the
    // done event finds nothing, as it does for a ripgrep search.
    searches->remove(id, run.get());
    emit_rg_done(*app, id, done);
    run->finish();
}

}  // namespace quellorn::search
