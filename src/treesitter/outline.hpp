// A file's outline: its definitions, found by running the language's outline
// query over the syntax tree, in the order they appear.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "errors/ts_error.hpp"
#include "treesitter/records.hpp"

namespace quellorn::treesitter {

// The kind a capture name gives, by its last dot-separated segment; nothing for
// "name" (it marks the item's name) and for names that map to no kind.
std::optional<OutlineKind> outline_kind_for_capture(std::string_view capture);

// The items of a parsed tree: one per query match that captured both a name and
// a kind, sorted by line and then column (stable), neighbours with the same name
// on the same line kept once.
std::vector<OutlineItem> extract_outline(const TSTree* tree, const TSQuery* query, std::string_view bytes);

// Parses `bytes` with `grammar` and extracts the outline with the query of `language`.
[[nodiscard]]
std::expected<std::vector<OutlineItem>, errors::TsError> build_outline(const TSLanguage* grammar,
                                                                       std::string_view language,
                                                                       std::string_view bytes);

// The outline of `bytes` in the language of that name, timed; `file` is left
// empty. An unknown name answers query_build "unknown language {name}".
[[nodiscard]]
std::expected<OutlineResult, errors::TsError> outline_source(std::string_view language, std::string_view bytes);

}  // namespace quellorn::treesitter
