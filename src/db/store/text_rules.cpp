/*
 * Text helpers for the store: blank and length tests, a JSON syntax check that discards the parsed
 * value, and random ids.
 */
#include "db/store/text_rules.hpp"

#include <uuid/uuid.h>

#include "json/reader.hpp"
#include "util/text.hpp"

namespace quellorn::store {

bool is_blank(std::string_view text) { return util::trim(text).empty(); }

std::size_t char_count(std::string_view text) {
    // Every scalar value has exactly one lead byte; continuation bytes are 10xxxxxx.
    std::size_t count = 0;
    // "é" is the bytes C3 A9: C3 counts, A9 is skipped, giving 1.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

db::DbResult<void> check_json_text(std::string_view what, std::string_view text) {
    auto parsed = json::parse(text);
    if (parsed) return {};
    return std::unexpected(
        db::DbError::invalid(std::string(what) + " is not valid JSON: " + parsed.error().to_string()));
}

std::string new_uuid() {
    uuid_t raw;
    uuid_generate_random(raw);
    // A UUID's text is 36 characters, plus the terminating zero.
    char text[37];
    uuid_unparse_lower(raw, text);
    return text;
}

std::string new_prefixed_id(std::string_view prefix) { return std::string(prefix) + new_uuid(); }

}  // namespace quellorn::store
