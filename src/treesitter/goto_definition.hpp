// Go to definition inside one file: the identifier under the caret, looked up
// among the names of the file's outline.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <tree_sitter/api.h>

#include "errors/ts_error.hpp"
#include "treesitter/records.hpp"

namespace quellorn::treesitter {

// True for the node kinds that name something, in every grammar alike.
bool is_identifier_node(TSNode node);

// The definition of the name under the caret at 1-based `line` and byte
// `column` (0 counts as 1) in the file at `resolved`: the first outline item of
// that name on another line than `line`. A file of no known language answers
// unsupported, but only once it has been read, so a missing file is an io error.
[[nodiscard]]
std::expected<GotoDefinitionResult, errors::TsError> goto_definition_blocking(const std::string& resolved,
                                                                              std::uint32_t line,
                                                                              std::uint32_t column);

// The same for bytes already in memory, in the language of that table entry.
[[nodiscard]]
std::expected<GotoDefinitionResult, errors::TsError> goto_definition_in_source(std::string_view language,
                                                                               std::string_view bytes,
                                                                               std::uint32_t line,
                                                                               std::uint32_t column);

}  // namespace quellorn::treesitter
