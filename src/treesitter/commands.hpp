// The bodies of the tree-sitter commands: each takes what its command reads
// off the call and answers its result or its TsError.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "errors/ts_error.hpp"
#include "fs/hive_roots.hpp"
#include "treesitter/parse_cache.hpp"
#include "treesitter/records.hpp"

namespace quellorn::treesitter {

// The outline of the file `file_path` names inside a hive root (sandbox with
// the file-system error otherwise). Blocking: it reads and may parse the file.
[[nodiscard]]
std::expected<std::shared_ptr<const OutlineResult>, errors::TsError> outline_command(const std::string& file_path,
                                                                                    const fs::HiveRoots& roots,
                                                                                    ParseCache& cache);

// Go to definition in the file `file_path` names inside a hive root. Blocking.
[[nodiscard]]
std::expected<GotoDefinitionResult, errors::TsError> goto_definition_command(const std::string& file_path,
                                                                            std::uint32_t line, std::uint32_t column,
                                                                            const fs::HiveRoots& roots);

// The names of the supported languages, in table order.
std::vector<std::string> supported_language_names();

// Forgets the cached outline of `path`, compared as given (never resolved).
void invalidate_cached_outline(const std::string& path, ParseCache& cache);

}  // namespace quellorn::treesitter
