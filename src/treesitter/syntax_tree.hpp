// Owning handles for the tree-sitter runtime's objects, and the one parse that
// outline and go to definition share.
#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include <tree_sitter/api.h>

#include "errors/ts_error.hpp"

namespace quellorn::treesitter {

struct ParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TreeDeleter {
    void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
struct QueryCursorDeleter {
    void operator()(TSQueryCursor* cursor) const { ts_query_cursor_delete(cursor); }
};
using ParserPtr = std::unique_ptr<TSParser, ParserDeleter>;
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;
using QueryCursorPtr = std::unique_ptr<TSQueryCursor, QueryCursorDeleter>;

// A tree-sitter tree cursor lives on the stack; this ends it with its scope.
class TreeCursor {
public:
    explicit TreeCursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
    ~TreeCursor() { ts_tree_cursor_delete(&cursor_); }
    TreeCursor(const TreeCursor&) = delete;
    TreeCursor& operator=(const TreeCursor&) = delete;
    TSTreeCursor* get() { return &cursor_; }

private:
    TSTreeCursor cursor_;
};

// Parses `bytes` (as they are: no encoding check) with `grammar`. A grammar the
// runtime refuses (an ABI it does not load) answers parser_setup; a parse that
// gives no tree answers parse_failed.
[[nodiscard]] std::expected<TreePtr, errors::TsError> parse_source(const TSLanguage* grammar, std::string_view bytes);

}  // namespace quellorn::treesitter
