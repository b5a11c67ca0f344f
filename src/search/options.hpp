// What a text search is asked to do: the options of rg_search as the page sends
// them, and the error both search commands answer with.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/fs_error.hpp"
#include "errors/search_error.hpp"
#include "json/decode.hpp"
#include "json/describe.hpp"

namespace quellorn::search {

using errors::SearchError;

// A search's id as the page chose it. It becomes part of event names
// ("rg:hit:" + id), so only 1 to 128 ASCII letters, digits, "-" and "_" are
// taken: an id with a space or a colon would send events nobody hears, or
// events that another listener's name happens to match.
struct SearchId {
    std::string value;
    friend bool operator==(const SearchId&, const SearchId&) = default;
};

bool is_valid_search_id(std::string_view id);

// The options of one search (the argument `opts` of rg_search), members in
// their declared order, which is also the order of the array form.
struct RgOpts {
    SearchId search_id;
    std::string pattern;
    std::string root;  // resolved inside the hive roots before anything is read
    bool case_insensitive = false;
    bool regex = false;  // false: `pattern` is a literal text
    bool whole_word = false;
    std::vector<std::string> glob;          // include patterns
    std::vector<std::string> exclude_glob;  // exclude patterns
    std::optional<std::uint32_t> max_results;  // matching lines taken from any one file
    bool search_hidden = false;
    bool follow_symlinks = false;
    std::uint32_t context_before = 0;
    std::uint32_t context_after = 0;

    const std::string& id() const { return search_id.value; }
};

inline auto json_record(json::Tag<RgOpts>) {
    using T = RgOpts;
    return json::record("RgOpts",
                        json::required("searchId", &T::search_id),
                        json::required("pattern", &T::pattern),
                        json::required("root", &T::root),
                        json::defaulted("caseInsensitive", &T::case_insensitive),
                        json::defaulted("regex", &T::regex),
                        json::defaulted("wholeWord", &T::whole_word),
                        json::defaulted("glob", &T::glob),
                        json::defaulted("excludeGlob", &T::exclude_glob),
                        json::optional("maxResults", &T::max_results),
                        json::defaulted("searchHidden", &T::search_hidden),
                        json::defaulted("followSymlinks", &T::follow_symlinks),
                        json::defaulted("contextBefore", &T::context_before),
                        json::defaulted("contextAfter", &T::context_after));
}

// "sandbox" with the file-system error's display text.
SearchError search_error_from_fs(const errors::FsError& error);

}  // namespace quellorn::search

namespace quellorn::json {

template <>
struct Codec<search::SearchId> {
    static std::string_view expecting() { return "a search id of 1 to 128 ASCII letters, digits, '-' or '_'"; }
    [[nodiscard]] static std::expected<search::SearchId, std::string> from_value(const Value& v);
    [[nodiscard]] static std::expected<search::SearchId, ParseError> from_text(TextReader& r) {
        return detail::scalar_from_text<search::SearchId>(r);
    }
};

}  // namespace quellorn::json
