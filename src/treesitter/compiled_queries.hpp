// The compiled outline query of each language: compiled on first use, then kept
// for the rest of the run and shared read-only by every request.
#pragma once

#include <expected>
#include <string_view>

#include <tree_sitter/api.h>

#include "errors/ts_error.hpp"

namespace quellorn::treesitter {

// The language's compiled outline query. A query that does not compile answers
// query_build with the compiler's complaint and its place, and nothing is kept,
// so the next request tries again; a language without a query answers
// query_build "no tags.scm for language {name}". Requests that compile at the
// same time each compile, and the first to finish is the one kept.
[[nodiscard]]
std::expected<const TSQuery*, errors::TsError> compiled_outline_query(std::string_view language,
                                                                      const TSLanguage* grammar);

// Compiles a query text against a grammar without keeping it: the same text and
// error as above. The caller owns the query.
[[nodiscard]]
std::expected<TSQuery*, errors::TsError> compile_query(std::string_view language, const TSLanguage* grammar,
                                                       std::string_view source);

}  // namespace quellorn::treesitter
