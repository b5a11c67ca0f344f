// The outline of a file on disk, answered from the parse cache while the file's
// bytes are unchanged.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "errors/ts_error.hpp"
#include "treesitter/parse_cache.hpp"
#include "treesitter/records.hpp"

namespace quellorn::treesitter {

// `file_path` is the path as the page sent it (the answer's `file`); `resolved`
// is where the sandbox put it. A file of no known language answers language
// "plain" with no items and is never cached. A cached answer is returned as it
// was stored: its `file` and `parsed_ms` are those of the request that built it.
[[nodiscard]]
std::expected<std::shared_ptr<const OutlineResult>, errors::TsError> outline_file(ParseCache& cache,
                                                                                  std::string_view file_path,
                                                                                  const std::string& resolved);

}  // namespace quellorn::treesitter
