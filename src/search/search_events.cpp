/*
 * Writes a search's hit and done records as JSON and emits them through the app handle. The event
 * name is the prefix followed by the search id, so a listener must know the id to pick up one
 * search's events.
 */
#include "search/search_events.hpp"

#include <string>

namespace quellorn::search {
namespace {

void send(runtime::AppHandle& app, std::string_view prefix, std::string_view search_id, std::string payload) {
    std::string name;
    name.reserve(prefix.size() + search_id.size());
    name.append(prefix).append(search_id);
    (void)app.emit(name, std::move(payload));
}

}  // namespace

void emit_rg_hit(runtime::AppHandle& app, std::string_view search_id, const SearchHit& hit) {
    std::string payload;
    write_json(payload, hit);
    send(app, kHitEventPrefix, search_id, std::move(payload));
}

void emit_rg_done(runtime::AppHandle& app, std::string_view search_id, const SearchDone& done) {
    std::string payload;
    write_json(payload, done);
    send(app, kDoneEventPrefix, search_id, std::move(payload));
}

void emit_rg_fallback(runtime::AppHandle& app, std::string_view search_id) {
    // The payload is the JSON literal null, not an empty string.
    send(app, kFallbackEventPrefix, search_id, "null");
}

}  // namespace quellorn::search
