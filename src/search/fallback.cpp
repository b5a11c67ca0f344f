#include "search/fallback.hpp"

#include <chrono>

#include "search/fallback_walk.hpp"
#include "search/file_search.hpp"
#include "search/glob_set.hpp"
#include "search/search_events.hpp"
#include "search/search_regex.hpp"

namespace quellorn::search {

std::expected<SearchDone, SearchError> fallback_search(const RgOpts& opts, const SearchTree& tree,
                                                       runtime::AppHandle& app, const std::atomic<bool>& cancelled) {
    const auto started = std::chrono::steady_clock::now();
    auto regex = build_search_regex(opts);
    if (!regex) return std::unexpected(regex.error());
    auto include = build_glob_set(opts.glob);
    if (!include) return std::unexpected(include.error());
    auto exclude = build_glob_set(opts.exclude_glob);
    if (!exclude) return std::unexpected(exclude.error());

    FallbackRun run(opts, **regex, app, cancelled);
    walk_search_files(tree, WalkChoices{opts.search_hidden, opts.follow_symlinks}, [&](const SearchFile& file) {
        if (run.cancel_seen()) return false;
        if (*include && !(*include)->matches(file.relative_path)) return true;
        if (*exclude && (*exclude)->matches(file.relative_path)) return true;
        util::UniqueFd fd = file.open();
        if (!fd) return true;
        search_file(run, fd.get(), file.relative_path);
        return !run.stopped();
    });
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
