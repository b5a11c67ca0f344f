// The blocking error message that ends a failed start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quellorn::platform {

struct ErrorDialogText {
    std::string title;
    std::string body;
};

// An error's message followed by each underlying cause's message, ": " between them,
// on one line.
std::string join_error_chain(const std::vector<std::string>& messages);

// The texts shown when a bundled resource file fails to load; `error_chain` as built by
// join_error_chain.
ErrorDialogText cli_registry_error_text(std::string_view error_chain);
ErrorDialogText room_preset_error_text(std::string_view error_chain);

// The text shown when the local database cannot be opened (after recovery) or its
// folder cannot be made; `database` names the file when it is known (empty: not).
ErrorDialogText database_error_text(std::string_view database, std::string_view error_chain);

// Writes the title and body to stderr, then, when a display can be opened, shows a modal
// error message with one OK button and no parent window and returns once it is
// dismissed. The dialog runs a nested main loop, so main-context sources (such as the
// instance listener) keep being served meanwhile. Call on the main thread.
void show_blocking_error(std::string_view title, std::string_view body);

}  // namespace quellorn::platform
