/*
 * Composes the title and body of each start-up error and shows them. The text builders are pure
 * and share one layout, a lead followed by the error chain, while the display function goes to
 * stderr first and then to GTK.
 */
#include "platform/instance/error_dialog.hpp"

#include <gtk/gtk.h>

#include <cstdio>

namespace quellorn::platform {
namespace {

ErrorDialogText resource_error_text(std::string_view title, std::string_view lead, std::string_view error_chain) {
    return {std::string(title), std::string(lead) + "\n\n" + std::string(error_chain)};
}

}  // namespace

std::string join_error_chain(const std::vector<std::string>& messages) {
    std::string chain;
    for (const auto& message : messages) {
        // The separator depends on the text so far, not on the position: {"", "a"} gives "a", but
        // {"a", "", "b"} gives "a: : b".
        if (!chain.empty()) chain += ": ";
        chain += message;
    }
    return chain;
}

ErrorDialogText cli_registry_error_text(std::string_view error_chain) {
    return resource_error_text("Quellorn \u2014 CLI registry error",
                               "Quellorn cannot start because the bundled CLI capability registry failed to load.",
                               error_chain);
}

ErrorDialogText room_preset_error_text(std::string_view error_chain) {
    return resource_error_text("Quellorn \u2014 Room preset registry error",
                               "Quellorn cannot start because the bundled Room preset registry failed to load.",
                               error_chain);
}

ErrorDialogText database_error_text(std::string_view database, std::string_view error_chain) {
    std::string lead = "Quellorn cannot start because its local database could not be opened.";
    // The database line becomes part of the lead, so it stands between the explanation and the
    // error chain, with a blank line on either side.
    if (!database.empty()) lead += "\n\nDatabase: " + std::string(database);
    return resource_error_text("Quellorn \u2014 Database error", lead, error_chain);
}

void show_blocking_error(std::string_view title, std::string_view body) {
    // Written first and always: without a display this is the only trace of the failure.
    std::fprintf(stderr, "%.*s\n%.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(body.size()),
                 body.data());
    std::fflush(stderr);
    // Unlike gtk_init, this check returns false when no display can be opened instead of ending
    // the process.
    if (!gtk_init_check(nullptr, nullptr)) return;

    // GTK takes null-terminated strings, which a string_view does not promise, hence the copies.
    const std::string title_text(title), body_text(body);
    // The body is passed as an argument to "%s" because the parameter is a printf format; a
    // percent sign in an error message would otherwise be read as a conversion.
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", body_text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title_text.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));  // how it was dismissed does not matter
    // gtk_dialog_run does not destroy the dialog when it returns.
    gtk_widget_destroy(dialog);
}

}  // namespace quellorn::platform
