/*
 * Compiles the outline queries and shares one compiled copy per language among concurrent requests
 * without a mutex. A request looks in the language's atomic slot, compiles on a miss and tries to
 * publish its copy; a request that loses the race deletes its own and uses the winner's. Compile
 * failures are turned into a message giving the place in the query text.
 */
#include "treesitter/compiled_queries.hpp"

#include <array>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <string>

#include "treesitter/languages.hpp"
#include "treesitter/outline_queries.hpp"

namespace quellorn::treesitter {
namespace {

using errors::TsError;

std::string_view error_kind_text(TSQueryError error) {
    switch (error) {
        case TSQueryErrorSyntax: return "invalid syntax";
        case TSQueryErrorNodeType: return "invalid node type";
        case TSQueryErrorField: return "invalid field name";
        case TSQueryErrorCapture: return "invalid capture name";
        case TSQueryErrorStructure: return "impossible pattern";
        case TSQueryErrorLanguage: return "incompatible grammar";
        case TSQueryErrorNone: break;
    }
    return "query error";
}

// "invalid node type \"create_procedure\" at line 5, column 2 of the sql outline query"
std::string describe_query_error(std::string_view language, std::string_view source, std::uint32_t offset,
                                 TSQueryError error) {
    // Clamped so that the scan for the line below stays inside the text.
    if (offset > source.size()) offset = static_cast<std::uint32_t>(source.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // The word the compiler stopped at, for the errors that name something.
    std::size_t end = offset;
    while (end < source.size() && (std::isalnum(static_cast<unsigned char>(source[end])) || source[end] == '_' ||
                                   source[end] == '.' || source[end] == '-')) {
        ++end;
    }
    std::string text(error_kind_text(error));
    // Nothing is quoted when the offset is at the end of the text or on punctuation such as a
    // parenthesis.
    if (end > offset) text += " \"" + std::string(source.substr(offset, end - offset)) + "\"";
    text += " at line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1) + " of the " +
            std::string(language) + " outline query";
    return text;
}

// One slot per language of the table, filled once. The queries are never freed:
// they serve every request until the process ends.
std::array<std::atomic<const TSQuery*>, kLanguageCount>& query_slots() {
    // A null slot means not compiled yet.
    static std::array<std::atomic<const TSQuery*>, kLanguageCount> slots{};
    return slots;
}

}  // namespace

std::expected<TSQuery*, TsError> compile_query(std::string_view language, const TSLanguage* grammar,
                                               std::string_view source) {
    std::uint32_t error_offset = 0;
    TSQueryError error = TSQueryErrorNone;
    TSQuery* query =
        ts_query_new(grammar, source.data(), static_cast<std::uint32_t>(source.size()), &error_offset, &error);
    if (!query) return std::unexpected(TsError::query_build(describe_query_error(language, source, error_offset, error)));
    return query;
}

// The slot is chosen by language name alone and the grammar is used only when compiling, so
// callers must pass the grammar belonging to that name.
std::expected<const TSQuery*, TsError> compiled_outline_query(std::string_view language, const TSLanguage* grammar) {
    auto source = outline_query_source(language);
    const SupportedLanguage* entry = language_by_name(language);
    if (!source || !entry) return std::unexpected(TsError::query_build("no tags.scm for language " + std::string(language)));
    // The entry points into the same table, so its distance from the start is its row: typescript,
    // the second row, uses slot 1.
    auto& slot = query_slots()[static_cast<std::size_t>(entry - supported_languages().data())];
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the finished query behind it.
    if (const TSQuery* stored = slot.load(std::memory_order_acquire)) return stored;

    auto compiled = compile_query(language, grammar, *source);
    if (!compiled) return std::unexpected(compiled.error());
    const TSQuery* expected = nullptr;
    // Succeeds only while the slot is still null; on failure it writes the stored pointer into
    // expected, which is returned below. The strong form matters: a weak one may fail spuriously
    // and leave expected null.
    if (slot.compare_exchange_strong(expected, *compiled, std::memory_order_acq_rel)) return *compiled;
    // Another request stored its copy first; that one serves everybody.
    ts_query_delete(*compiled);
    return expected;
}

}  // namespace quellorn::treesitter
