#include "treesitter/goto_definition.hpp"

#include <array>
#include <optional>

#include "treesitter/compiled_queries.hpp"
#include "treesitter/languages.hpp"
#include "treesitter/outline.hpp"
#include "treesitter/source_file.hpp"
#include "treesitter/syntax_tree.hpp"
#include "util/utf8.hpp"

namespace quellorn::treesitter {
namespace {

using errors::TsError;

bool point_lte(TSPoint a, TSPoint b) { return a.row < b.row || (a.row == b.row && a.column <= b.column); }

// Both ends count: a caret just after an identifier is still on it.
bool contains(TSNode node, TSPoint point) {
    return point_lte(ts_node_start_point(node), point) && point_lte(point, ts_node_end_point(node));
}

// The deepest node that holds the caret, walking siblings in order so that of two
// nodes touching at the caret the earlier one wins. A leaf that holds it counts
// only when it is an identifier; a node with children counts whatever its kind.
std::optional<TSNode> deepest_containing(TSNode root, TSPoint point) {
    TreeCursor cursor(root);
    if (!ts_tree_cursor_goto_first_child(cursor.get())) return std::nullopt;
    std::optional<TSNode> candidate;
    while (true) {
        TSNode node = ts_tree_cursor_current_node(cursor.get());
        if (!contains(node, point)) {
            if (ts_tree_cursor_goto_next_sibling(cursor.get())) continue;
            if (!ts_tree_cursor_goto_parent(cursor.get()) || !ts_tree_cursor_goto_next_sibling(cursor.get())) break;
            continue;
        }
        if (ts_node_child_count(node) == 0) {
            if (is_identifier_node(node)) candidate = node;
            break;
        }
        candidate = node;
        ts_tree_cursor_goto_first_child(cursor.get());
    }
    return candidate;
}

std::optional<TSNode> identifier_at(TSNode root, TSPoint point) {
    TSNode smallest = ts_node_descendant_for_point_range(root, point, point);
    if (!ts_node_is_null(smallest) && is_identifier_node(smallest)) return smallest;
    auto walked = deepest_containing(root, point);
    if (walked && is_identifier_node(*walked)) return walked;
    return std::nullopt;
}

}  // namespace

bool is_identifier_node(TSNode node) {
    static constexpr std::array<std::string_view, 10> kKinds = {
        "identifier",         "type_identifier",      "field_identifier",     "property_identifier",
        "shorthand_property_identifier", "package_identifier", "namespace_identifier", "constant_identifier",
        "variable_name",      "constant"};
    const std::string_view kind = ts_node_type(node);
    for (auto k : kKinds) {
        if (k == kind) return true;
    }
    return false;
}

std::expected<GotoDefinitionResult, TsError> goto_definition_in_source(std::string_view language,
                                                                       std::string_view bytes, std::uint32_t line,
                                                                       std::uint32_t column) {
    const SupportedLanguage* entry = language_by_name(language);
    if (!entry) return std::unexpected(TsError::query_build("unknown language " + std::string(language)));
    const TSLanguage* grammar = entry->grammar();
    auto tree = parse_source(grammar, bytes);
    if (!tree) return std::unexpected(tree.error());

    const TSPoint point{line > 0 ? line - 1 : 0, column > 0 ? column - 1 : 0};
    auto identifier = identifier_at(ts_tree_root_node(tree->get()), point);
    if (!identifier) return GotoDefinitionResult::not_identifier();
    const std::uint32_t start = ts_node_start_byte(*identifier);
    const std::uint32_t end = ts_node_end_byte(*identifier);
    if (start >= end || end > bytes.size()) return GotoDefinitionResult::not_identifier();
    const std::string name = util::utf8_lossy(bytes.substr(start, end - start));

    // The outline of the tree already parsed: the same items a fresh parse gives.
    auto query = compiled_outline_query(entry->name, grammar);
    if (!query) return std::unexpected(query.error());
    for (const auto& item : extract_outline(tree->get(), *query, bytes)) {
        // Items on the caret's own line (as sent) are the name being defined there.
        if (item.name == name && item.line != line) return GotoDefinitionResult::found(item);
    }
    return GotoDefinitionResult::not_in_file(name);
}

std::expected<GotoDefinitionResult, TsError> goto_definition_blocking(const std::string& resolved, std::uint32_t line,
                                                                      std::uint32_t column) {
    auto bytes = read_source_file(resolved);
    if (!bytes) return std::unexpected(bytes.error());
    const SupportedLanguage* language = language_for_path(resolved);
    if (!language) return GotoDefinitionResult::unsupported();
    return goto_definition_in_source(language->name, *bytes, line, column);
}

}  // namespace quellorn::treesitter
