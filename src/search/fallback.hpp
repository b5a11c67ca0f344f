// The in-process search, used when ripgrep cannot be found or started. It reads
// the same options and sends the same events, with the same text cut and hit
// cap, walking the root with the file listing's ignore rules and never leaving
// it: a link is followed (when asked) only to a place inside the root, and only
// regular files are read.
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <string>

#include "runtime/app_handle.hpp"
#include "search/active_searches.hpp"
#include "search/fallback_walk.hpp"
#include "search/options.hpp"
#include "search/records.hpp"

namespace quellorn::search {

// Searches `tree` until the walk ends, `cancelled` is seen, or the hit cap is
// reached. invalid_regex when the pattern or a glob cannot be compiled; nothing
// has been sent then.
[[nodiscard]] std::expected<SearchDone, SearchError> fallback_search(const RgOpts& opts, const SearchTree& tree,
                                                       runtime::AppHandle& app, const std::atomic<bool>& cancelled);

// The blocking job of one fallback search: runs it, sends its "rg:done:" (zero
// hits when it could not run), then leaves the registry.
void fallback_search_job(const RgOpts& opts, const SearchTree& tree, const runtime::AppHandlePtr& app,
                         const std::shared_ptr<SearchRun>& run, const std::shared_ptr<ActiveSearches>& searches);

}  // namespace quellorn::search
