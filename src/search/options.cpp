/*
 * Checks search ids as they are decoded from JSON values and wraps file-system errors as search
 * errors.
 */
#include "search/options.hpp"

#include "fs/io_error.hpp"

namespace quellorn::search {

bool is_valid_search_id(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        // Plain ranges keep this to ASCII: std::isalnum follows the locale and is undefined for
        // negative char values, which bytes of non-ASCII text can have.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

SearchError search_error_from_fs(const errors::FsError& error) { return SearchError::sandbox(fs::message_text(error)); }

}  // namespace quellorn::search

namespace quellorn::json {

std::expected<search::SearchId, std::string> Codec<search::SearchId>::from_value(const Value& v) {
    if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
    if (!search::is_valid_search_id(v.as_string())) return std::unexpected(invalid_value(v, expecting()));
    return search::SearchId{v.as_string()};
}

}  // namespace quellorn::json
