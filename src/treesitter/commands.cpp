/*
 * Runs the tree-sitter commands on a path sent by the caller. The path is resolved against the
 * hive roots first, and one that does not resolve ends as a sandbox error before any file is read.
 * Reading and parsing then run inside a guard that turns exceptions into parser_setup errors.
 */
#include "treesitter/commands.hpp"

#include <exception>

#include "treesitter/goto_definition.hpp"
#include "treesitter/languages.hpp"
#include "treesitter/outline_file.hpp"

namespace quellorn::treesitter {
namespace {

using errors::TsError;

// Parsing work that ends by an exception (memory running out on a huge tree)
// answers like a blocking job that did not complete.
template <class Work>
auto completed(Work&& work) -> decltype(work()) {
    // The return type is that of work(), so the work must answer an expected whose error can be
    // built from a TsError. Errors it returns itself pass through unchanged; only exceptions are
    // converted.
    try {
        return work();
    } catch (const std::exception& e) {
        return std::unexpected(TsError::parser_setup(std::string("join: ") + e.what()));
    } catch (...) {
        return std::unexpected(TsError::parser_setup("join: the work ended abnormally"));
    }
}

}  // namespace

std::expected<std::shared_ptr<const OutlineResult>, TsError> outline_command(const std::string& file_path,
                                                                            const fs::HiveRoots& roots,
                                                                            ParseCache& cache) {
    auto resolved = roots.resolve(file_path);
    if (!resolved) return std::unexpected(TsError::sandbox(resolved.error()));
    // The outline gets both the path as sent and the resolved one.
    return completed([&] { return outline_file(cache, file_path, *resolved); });
}

std::expected<GotoDefinitionResult, TsError> goto_definition_command(const std::string& file_path, std::uint32_t line,
                                                                    std::uint32_t column, const fs::HiveRoots& roots) {
    auto resolved = roots.resolve(file_path);
    if (!resolved) return std::unexpected(TsError::sandbox(resolved.error()));
    return completed([&] { return goto_definition_blocking(*resolved, line, column); });
}

// Copies the names into strings, so the result does not depend on the table.
std::vector<std::string> supported_language_names() {
    std::vector<std::string> names;
    for (const auto& language : supported_languages()) names.emplace_back(language.name);
    return names;
}

void invalidate_cached_outline(const std::string& path, ParseCache& cache) { cache.invalidate(path); }

}  // namespace quellorn::treesitter
