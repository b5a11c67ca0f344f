// The outline query of each language: the patterns whose matches become outline
// items. In each pattern @name marks the node that names the item, and the other
// capture gives its kind (by the capture's name) and its position.
#pragma once

#include <optional>
#include <string_view>

namespace quellorn::treesitter {

// The query text for a language name; typescript and tsx share one text, each
// compiled against its own grammar. Nothing for a name without a query.
std::optional<std::string_view> outline_query_source(std::string_view language);

}  // namespace quellorn::treesitter
