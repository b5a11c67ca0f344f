#include "db/store/text_rules.hpp"

#include <uuid/uuid.h>

#include "json/reader.hpp"
#include "util/text.hpp"

namespace quellorn::store {

bool is_blank(std::string_view text) { return util::trim(text).empty(); }

std::size_t char_count(std::string_view text) {
    // Every scalar value has exactly one lead byte; continuation bytes are 10xxxxxx.
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t len;
        char32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + len > text.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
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
    char text[37];
    uuid_unparse_lower(raw, text);
    return text;
}

std::string new_prefixed_id(std::string_view prefix) { return std::string(prefix) + new_uuid(); }

}  // namespace quellorn::store
