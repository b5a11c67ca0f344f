/*
 * Does a full parse with a new parser for each call, so calls share no parser state.
 */
#include "treesitter/syntax_tree.hpp"

#include <cstdint>
#include <limits>
#include <string>

namespace quellorn::treesitter {

using errors::TsError;

std::expected<TreePtr, TsError> parse_source(const TSLanguage* grammar, std::string_view bytes) {
    ParserPtr parser(ts_parser_new());
    if (!parser) return std::unexpected(TsError::parser_setup("cannot create a parser"));
    // The language must be set before parsing, since a parser without one gives no tree.
    if (!ts_parser_set_language(parser.get(), grammar)) {
        return std::unexpected(TsError::parser_setup(
            "incompatible grammar: ABI version " + std::to_string(ts_language_abi_version(grammar)) +
            ", the runtime loads " + std::to_string(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) + " to " +
            std::to_string(TREE_SITTER_LANGUAGE_VERSION)));
    }
    // The runtime counts bytes in 32 bits.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(TsError::parse_failed());
    // The null argument means there is no old tree to reuse. The tree outlives the parser, which
    // is deleted on return, but holds no copy of the text: callers need the same bytes to read
    // node names.
    TSTree* tree = ts_parser_parse_string(parser.get(), nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (!tree) return std::unexpected(TsError::parse_failed());
    return TreePtr(tree);
}

}  // namespace quellorn::treesitter
