#include "treesitter/outline.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <utility>

#include "treesitter/compiled_queries.hpp"
#include "treesitter/languages.hpp"
#include "treesitter/syntax_tree.hpp"
#include "util/utf8.hpp"

namespace quellorn::treesitter {
namespace {

using errors::TsError;

// The text of a node, or empty when its byte range does not lie inside `bytes`.
std::string node_text(TSNode node, std::string_view bytes) {
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    if (start > end || end > bytes.size()) return {};
    return util::utf8_lossy(bytes.substr(start, end - start));
}

}  // namespace

std::optional<OutlineKind> outline_kind_for_capture(std::string_view capture) {
    if (auto dot = capture.rfind('.'); dot != std::string_view::npos) capture.remove_prefix(dot + 1);
    // A capture named like a kind gives that kind ("other" is never given); a few
    // other names of the usual tag queries give theirs.
    static constexpr std::array<std::pair<std::string_view, OutlineKind>, 3> kAliases = {{
        {"namespace", OutlineKind::Module},
        {"property", OutlineKind::Field},
        {"key", OutlineKind::Field},
    }};
    for (const auto& [alias, kind] : kAliases) {
        if (alias == capture) return kind;
    }
    for (const auto& variant : json_variants(json::Tag<OutlineKind>{})) {
        if (variant.name == capture && variant.value != OutlineKind::Other) return variant.value;
    }
    return std::nullopt;
}

std::vector<OutlineItem> extract_outline(const TSTree* tree, const TSQuery* query, std::string_view bytes) {
    // The kind of each capture of the query, looked up once rather than per match.
    const std::uint32_t capture_count = ts_query_capture_count(query);
    std::vector<std::optional<OutlineKind>> kind_of(capture_count);
    std::vector<bool> is_name(capture_count, false);
    for (std::uint32_t id = 0; id < capture_count; ++id) {
        std::uint32_t length = 0;
        const char* name = ts_query_capture_name_for_id(query, id, &length);
        std::string_view capture(name, length);
        is_name[id] = capture == "name";
        if (!is_name[id]) kind_of[id] = outline_kind_for_capture(capture);
    }

    std::vector<OutlineItem> items;
    QueryCursorPtr cursor(ts_query_cursor_new());
    ts_query_cursor_exec(cursor.get(), query, ts_tree_root_node(tree));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) {
        std::optional<TSNode> name_node;
        std::optional<TSNode> kind_node;
        OutlineKind kind = OutlineKind::Other;
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            if (is_name[capture.index]) {
                name_node = capture.node;  // a later name replaces an earlier one
            } else if (!kind_node && kind_of[capture.index]) {
                kind_node = capture.node;  // the first capture with a kind gives kind and place
                kind = *kind_of[capture.index];
            }
        }
        if (!name_node || !kind_node) continue;
        const TSPoint start = ts_node_start_point(*kind_node);
        const TSPoint end = ts_node_end_point(*kind_node);
        OutlineItem item;
        item.kind = kind;
        item.name = node_text(*name_node, bytes);
        item.line = start.row + 1;
        item.column = start.column + 1;
        item.end_line = end.row + 1;
        items.push_back(std::move(item));
    }

    std::stable_sort(items.begin(), items.end(), [](const OutlineItem& a, const OutlineItem& b) {
        return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
    // One definition matched by two patterns (an exported function is also a
    // function) sorts into neighbours with one name and line: the first stays.
    auto last = std::unique(items.begin(), items.end(), [](const OutlineItem& kept, const OutlineItem& next) {
        return kept.name == next.name && kept.line == next.line;
    });
    items.erase(last, items.end());
    return items;
}

std::expected<std::vector<OutlineItem>, TsError> build_outline(const TSLanguage* grammar, std::string_view language,
                                                               std::string_view bytes) {
    auto tree = parse_source(grammar, bytes);
    if (!tree) return std::unexpected(tree.error());
    auto query = compiled_outline_query(language, grammar);
    if (!query) return std::unexpected(query.error());
    return extract_outline(tree->get(), *query, bytes);
}

std::expected<OutlineResult, TsError> outline_source(std::string_view language, std::string_view bytes) {
    const SupportedLanguage* entry = language_by_name(language);
    if (!entry) return std::unexpected(TsError::query_build("unknown language " + std::string(language)));
    const auto start = std::chrono::steady_clock::now();
    auto items = build_outline(entry->grammar(), entry->name, bytes);
    if (!items) return std::unexpected(items.error());
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return OutlineResult{"", std::string(entry->name), std::move(*items), static_cast<std::uint64_t>(elapsed.count())};
}

}  // namespace quellorn::treesitter
