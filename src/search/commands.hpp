// The bodies of rg_search and rg_cancel. A search runs after rg_search has
// answered: ripgrep when its executable is beside the program and starts, the
// in-process search otherwise; either way its results arrive as events named
// after its id, ending with one "rg:done:".
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "fs/hive_roots.hpp"
#include "runtime/app_handle.hpp"
#include "runtime/async_runtime.hpp"
#include "search/active_searches.hpp"
#include "search/options.hpp"
#include "search/records.hpp"

namespace quellorn::search {

// Where a started search runs and reports.
struct SearchServices {
    std::shared_ptr<ActiveSearches> searches;
    runtime::AppHandlePtr app;
    runtime::AsyncRuntime& runtime;  // readers on its workers, in-process searches on its blocking pool
};

// Resolves the root inside the hive roots (sandbox otherwise), checks a regular
// expression when ripgrep will run it (invalid_regex), starts the search and
// answers its id. When the in-process search takes over, "rg:fallback:" has gone
// out before this returns. May wait for a search it replaces: blocking.
[[nodiscard]] std::expected<SearchStarted, SearchError> rg_search(const RgOpts& opts, const fs::HiveRoots& roots,
                                                    const SearchServices& services);

// Stops the search running under `search_id`: true when one was found (its
// ripgrep process has exited by then), false otherwise. Its "rg:done:" still
// follows. Blocking.
bool rg_cancel(const std::string& search_id, ActiveSearches& searches);

}  // namespace quellorn::search
