/*
 * Checks a hive's name and colour, and folds names so that spellings differing only in case or
 * outer spaces compare equal. The checks stop at the first failure, name before colour, and report
 * it as an invalid DbError. Launching uses the checks, while the name lookup uses the folded key.
 */
#include "hives/hive_rules.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "db/store/text_rules.hpp"
#include "util/text.hpp"

namespace quellorn::hives {

namespace {

// Matched exactly, so "Red" is refused. The count must equal the number of names: a larger one
// would add empty texts, and an empty colour would then pass.
constexpr std::array<std::string_view, 12> kColorNames = {"sky",   "red",   "jade",  "teal",   "rose",   "lime",
                                                          "queen", "cream", "yellow", "purple", "indigo", "neutral"};

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool is_valid_hive_color(std::string_view color) {
    if (std::find(kColorNames.begin(), kColorNames.end(), color) != kColorNames.end()) return true;
    // The size is tested first, so color[0] is not read from an empty text. "#1a2B3c" passes;
    // "#fff" does not.
    return color.size() == 7 && color[0] == '#' && std::all_of(color.begin() + 1, color.end(), is_hex_digit);
}

db::DbResult<void> validate_hive_name(std::string_view name) {
    if (store::is_blank(name)) return std::unexpected(db::DbError::invalid("name cannot be empty"));
    // Counts the name as given, outer spaces included. The message spells out the limit, so it
    // must change along with the constant.
    if (store::char_count(name) > kHiveNameMaxChars)
        return std::unexpected(db::DbError::invalid("name too long (max 100 chars)"));
    return {};
}

db::DbResult<void> validate_hive_fields(std::string_view name, std::string_view color) {
    if (auto ok = validate_hive_name(name); !ok) return ok;
    if (!is_valid_hive_color(color)) return std::unexpected(db::DbError::invalid("invalid color: " + std::string(color)));
    return {};
}

std::string hive_name_key(std::string_view name) {
    const std::string_view trimmed = util::trim(name);
    // Texts from the page are UTF-8; anything else is folded in its ASCII letters only.
    if (!g_utf8_validate(trimmed.data(), static_cast<gssize>(trimmed.size()), nullptr)) {
        std::string folded(trimmed);
        for (char& c : folded) c = g_ascii_tolower(c);
        return folded;
    }
    // GLib allocates the result, so it is held with g_free as its deleter and copied into a
    // std::string before it is released.
    std::unique_ptr<gchar, decltype(&g_free)> lowered(
        g_utf8_strdown(trimmed.data(), static_cast<gssize>(trimmed.size())), &g_free);
    return lowered ? std::string(lowered.get()) : std::string();
}

}  // namespace quellorn::hives
