/*
 * Holds the fixed table of supported languages, tying each name to its grammar function and file
 * extensions, and looks rows up by name, extension or path. A path lookup extracts the extension
 * and hands it to the extension lookup. Results are pointers into the constant table, so they stay
 * valid for the whole run and nobody frees them; null means no match.
 */
#include "treesitter/languages.hpp"

#include <filesystem>
#include <string>

#include "util/utf8.hpp"

extern "C" {
// The grammars export these functions with C linkage, so the names must match their symbols
// exactly or linking fails.
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_html();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_yaml();
const TSLanguage* tree_sitter_markdown();
const TSLanguage* tree_sitter_sql();
const TSLanguage* tree_sitter_bash();
}

namespace quellorn::treesitter {
namespace {

using Ext = std::string_view;
constexpr Ext kJavascript[] = {"js", "mjs", "cjs", "jsx"};
constexpr Ext kTypescript[] = {"ts"};
// Separate from ts because tsx has a grammar of its own, whereas jsx is handled by the javascript
// one.
constexpr Ext kTsx[] = {"tsx"};
constexpr Ext kPython[] = {"py", "pyi"};
constexpr Ext kRust[] = {"rs"};
constexpr Ext kGo[] = {"go"};
constexpr Ext kJava[] = {"java"};
// Headers ending in h are parsed as C, even in a C++ project.
constexpr Ext kC[] = {"c", "h"};
constexpr Ext kCpp[] = {"cc", "hh", "cpp", "cxx", "hpp", "hxx"};
constexpr Ext kHtml[] = {"htm", "html"};
constexpr Ext kCss[] = {"css", "scss", "less"};
constexpr Ext kJson[] = {"json", "jsonc"};
constexpr Ext kYaml[] = {"yml", "yaml"};
constexpr Ext kMarkdown[] = {"md", "markdown"};
constexpr Ext kSql[] = {"sql"};
constexpr Ext kBash[] = {"sh", "bash", "zsh"};

// Row order matters: it is the order in which names are listed, and compiled_outline_query uses
// the row number as its slot. Extensions are written in lower case without the dot, and each
// belongs to one row, so the search order cannot change a match.
constexpr std::array<SupportedLanguage, kLanguageCount> kLanguages = {{
    {"javascript", tree_sitter_javascript, kJavascript},
    {"typescript", tree_sitter_typescript, kTypescript},
    {"tsx", tree_sitter_tsx, kTsx},
    {"python", tree_sitter_python, kPython},
    {"rust", tree_sitter_rust, kRust},
    {"go", tree_sitter_go, kGo},
    {"java", tree_sitter_java, kJava},
    {"c", tree_sitter_c, kC},
    {"cpp", tree_sitter_cpp, kCpp},
    {"html", tree_sitter_html, kHtml},
    {"css", tree_sitter_css, kCss},
    {"json", tree_sitter_json, kJson},
    {"yaml", tree_sitter_yaml, kYaml},
    {"markdown", tree_sitter_markdown, kMarkdown},
    {"sql", tree_sitter_sql, kSql},
    {"bash", tree_sitter_bash, kBash},
}};

}  // namespace

std::span<const SupportedLanguage, kLanguageCount> supported_languages() { return kLanguages; }

const SupportedLanguage* language_for_extension(std::string_view extension) {
    if (extension.empty()) return nullptr;
    // Only ASCII letters fold, so an extension with other letters never matches.
    std::string lowered(extension);
    // The table is lower case, so "TSX" becomes "tsx" and matches, and "C" is taken as C, not C++.
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& language : kLanguages) {
        for (auto known : language.extensions) {
            if (known == lowered) return &language;
        }
    }
    return nullptr;
}

const SupportedLanguage* language_for_path(std::string_view path) {
    // Only the part from the last dot counts: "a.d.ts" gives ".ts", while a name like ".bashrc"
    // has no extension at all.
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.size() <= 1) return nullptr;  // none, or a name that ends in a dot
    std::string_view without_dot = std::string_view(extension).substr(1);
    if (!util::is_valid_utf8(without_dot)) return nullptr;
    return language_for_extension(without_dot);
}

// Exact and case-sensitive, unlike the extension lookup.
const SupportedLanguage* language_by_name(std::string_view name) {
    for (const auto& language : kLanguages) {
        if (language.name == name) return &language;
    }
    return nullptr;
}

}  // namespace quellorn::treesitter
