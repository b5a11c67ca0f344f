// The user's key bindings file, "keybindings.json" in the program's config folder.
// The page merges these over its built-in bindings; the backend only stores them.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"
#include "json/writer.hpp"

namespace quellorn::shell {

struct Keybinding {
    std::string id;
    std::string command;
    std::string chord;
    std::optional<std::string> when;

    friend bool operator==(const Keybinding&, const Keybinding&) = default;
};

inline auto json_record(json::Tag<Keybinding>) {
    using T = Keybinding;
    return json::record("Keybinding", json::required("id", &T::id), json::required("command", &T::command),
                        json::required("chord", &T::chord), json::optional("when", &T::when));
}

// `when` is left out when absent, so a binding without a context has three members.
void write_json(std::string& out, const Keybinding& b, json::Layout layout = {});

// The file's text: two-space indentation, no final newline, "[]" when empty.
std::string format_bindings_file(const std::vector<Keybinding>& bindings);

// Errors are the texts the page shows: "io: ...", "parse: ...", "config dir unavailable: ...".
// A file that cannot be looked at (most often: there is none yet) reads as no bindings.
[[nodiscard]] std::expected<std::vector<Keybinding>, std::string> read_bindings_file(const std::filesystem::path& file);
[[nodiscard]]
std::expected<void, std::string> write_bindings_file(const std::filesystem::path& file,
                                                                   const std::vector<Keybinding>& bindings);

// The same against <config dir>/keybindings.json.
[[nodiscard]] std::expected<std::vector<Keybinding>, std::string> read_user_bindings();
[[nodiscard]] std::expected<void, std::string> write_user_bindings(const std::vector<Keybinding>& bindings);

}  // namespace quellorn::shell
