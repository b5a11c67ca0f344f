// The languages that outline and go to definition understand: each with its
// grammar and the file-name extensions that select it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

struct TSLanguage;

namespace quellorn::treesitter {

struct SupportedLanguage {
    std::string_view name;
    const TSLanguage* (*grammar)();
    std::span<const std::string_view> extensions;  // lower case, without the dot
};

inline constexpr std::size_t kLanguageCount = 16;

// In the order `tree_sitter_supported_languages` answers.
std::span<const SupportedLanguage, kLanguageCount> supported_languages();

// The language of a file-name extension (without its dot), compared after
// lower-casing ASCII letters only; nothing for an empty or unknown extension.
const SupportedLanguage* language_for_extension(std::string_view extension);

// The language of a path's last name: the text after its last dot, as file
// names count extensions (".bashrc" and "Makefile" have none; an extension that
// is not UTF-8 counts as empty).
const SupportedLanguage* language_for_path(std::string_view path);

// The language of exactly this (lower-case) name.
const SupportedLanguage* language_by_name(std::string_view name);

}  // namespace quellorn::treesitter
