/*
 * Applies the size limit while reading and turns the reader's error into the io error that callers
 * pass on.
 */
#include "treesitter/source_file.hpp"

#include "fs/file_bytes.hpp"

namespace quellorn::treesitter {

std::expected<std::string, errors::TsError> read_source_file(const std::string& resolved) {
    auto bytes = fs::read_regular_file(resolved, kMaxSourceBytes);
    if (!bytes) return std::unexpected(errors::TsError::io(bytes.error().text()));
    return std::move(*bytes);
}

}  // namespace quellorn::treesitter
