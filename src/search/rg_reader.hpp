// The reader of one ripgrep search: reads rg's output line by line as it
// arrives, on a thread of its own, hands each line to the line handler, stops
// at the hit cap, and ends the search with exactly one "rg:done:".
#pragma once

#include <expected>
#include <memory>
#include <string>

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

// Starts the reader on a thread of the registry's. At the end of rg's output (or
// a read failure) the search leaves the registry and its process is reaped; at
// the hit cap the process is killed and reaped first, and "rg:done:" says
// truncated. A search cancelled meanwhile has had its process killed and reaped
// by the canceller. The system's refusal of a thread is answered as its text,
// and nothing was started.
[[nodiscard]] std::expected<void, std::string> rg_stdout_reader(RgReaderInput input);

}  // namespace quellorn::search
