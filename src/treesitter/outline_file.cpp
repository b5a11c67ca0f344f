/*
 * Reads and hashes the file on each request, so a cache hit saves the parse but not the read, and
 * on a miss picks the language from the path, outlines the bytes and shares the stored result.
 */
#include "treesitter/outline_file.hpp"

#include "treesitter/languages.hpp"
#include "treesitter/outline.hpp"
#include "treesitter/source_file.hpp"

namespace quellorn::treesitter {

std::expected<std::shared_ptr<const OutlineResult>, errors::TsError> outline_file(ParseCache& cache,
                                                                                  std::string_view file_path,
                                                                                  const std::string& resolved) {
    auto bytes = read_source_file(resolved);
    if (!bytes) return std::unexpected(bytes.error());
    const std::uint64_t hash = content_hash(*bytes);
    if (auto cached = cache.get(resolved, hash)) return cached;

    // This comes after the cache lookup, so a file of no known language is read and hashed on each
    // request too.
    const SupportedLanguage* language = language_for_path(resolved);
    if (!language) return std::make_shared<const OutlineResult>(OutlineResult{std::string(file_path), "plain", {}, 0});

    auto result = outline_source(language->name, *bytes);
    if (!result) return std::unexpected(result.error());
    // outline_source leaves `file` empty, and it must be filled before the move below, after which
    // the result is const.
    result->file = std::string(file_path);
    auto shared = std::make_shared<const OutlineResult>(std::move(*result));
    cache.put(resolved, hash, shared);
    return shared;
}

}  // namespace quellorn::treesitter
