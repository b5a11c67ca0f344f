// The three events of a search, named after its id: at most one "rg:fallback:",
// then its hits, then exactly one "rg:done:". A failed delivery is ignored: the
// search goes on and counts the hit as sent.
#pragma once

#include <string_view>

#include "runtime/app_handle.hpp"
#include "search/records.hpp"

namespace quellorn::search {

inline constexpr std::string_view kHitEventPrefix = "rg:hit:";
inline constexpr std::string_view kDoneEventPrefix = "rg:done:";
inline constexpr std::string_view kFallbackEventPrefix = "rg:fallback:";

void emit_rg_hit(runtime::AppHandle& app, std::string_view search_id, const SearchHit& hit);
void emit_rg_done(runtime::AppHandle& app, std::string_view search_id, const SearchDone& done);
// Sent without a payload (null), before rg_search answers, when the in-process
// search takes over.
void emit_rg_fallback(runtime::AppHandle& app, std::string_view search_id);

}  // namespace quellorn::search
