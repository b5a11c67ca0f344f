#include "platform/opener.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace quellorn::platform {
namespace {

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct GObjectUnref {
    void operator()(void* o) const { g_object_unref(o); }
};
struct GFree {
    void operator()(void* p) const { g_free(p); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using FilePtr = std::unique_ptr<GFile, GObjectUnref>;
using CharPtr = std::unique_ptr<char, GFree>;

// "scheme:" followed by anything: RFC 3986 scheme characters before the colon.
bool has_uri_scheme(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!g_ascii_isalpha(text[0])) return false;
    for (char c : text.substr(0, colon))
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// A path becomes a file:// URI, so that nothing in it (a leading "-", spaces,
// quotes) can be read as anything but the one item it is.
std::string to_uri(std::string_view text) {
    if (has_uri_scheme(text)) return std::string(text);
    std::filesystem::path p(text);
    if (p.is_relative()) p = std::filesystem::absolute(p);
    FilePtr file(g_file_new_for_path(p.c_str()));
    CharPtr uri(g_file_get_uri(file.get()));
    return uri ? std::string(uri.get()) : std::string();
}

std::expected<void, std::string> launch_uri(const std::string& uri) {
    GError* raw = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) {
        ErrorPtr error(raw);
        return std::unexpected(error ? std::string(error->message) : std::string("no default handler for ") + uri);
    }
    return {};
}

// Asks the desktop's file manager to show the item selected in its folder.
bool show_item_over_dbus(const std::string& uri) {
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    if (bus == nullptr) {
        ErrorPtr error(raw);
        return false;
    }
    std::unique_ptr<GDBusConnection, GObjectUnref> bus_owner(bus);
    const gchar* uris[] = {uri.c_str(), nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr, &raw);
    if (reply == nullptr) {
        ErrorPtr error(raw);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace

std::expected<void, std::string> open_with_default_handler(std::string_view text) {
    auto uri = to_uri(text);
    if (uri.empty()) return std::unexpected(std::string("cannot make an address of ") + std::string(text));
    return launch_uri(uri);
}

std::expected<void, std::string> reveal_in_file_manager(std::string_view path) {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::absolute(p);
    struct stat st {};
    bool is_dir = ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (is_dir) return open_with_default_handler(p.string());
    if (show_item_over_dbus(to_uri(p.string()))) return {};
    // No file manager answers on D-Bus: open the folder that holds the item.
    return open_with_default_handler(p.parent_path().string());
}

}  // namespace quellorn::platform
