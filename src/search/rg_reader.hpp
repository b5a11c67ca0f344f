// The reader of one ripgrep search: reads rg's output line by line as it
// arrives, without holding a thread while it waits, hands each line to the line
// handler, stops at the hit cap, and ends the search with exactly one "rg:done:".
#pragma once

#include <memory>
#include <string>

#include <asio/thread_pool.hpp>

#include "runtime/app_handle.hpp"
#include "search/active_searches.hpp"
#include "search/options.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::search {

struct RgReaderInput {
    RgOpts opts;
    std::string root;         // the resolved root rg was given
    util::UniqueFd output;    // rg's standard output
    runtime::AppHandlePtr app;
    std::shared_ptr<ActiveSearches> searches;
    std::shared_ptr<SearchRun> run;  // registered under the search's id
};

// Starts the reader on `pool`. At the end of rg's output (or a read failure) the
// search leaves the registry and its process is reaped; at the hit cap the
// process is killed and reaped first, and "rg:done:" says truncated. A search
// cancelled meanwhile has had its process killed and reaped by the canceller.
void rg_stdout_reader(asio::thread_pool& pool, RgReaderInput input);

}  // namespace quellorn::search
