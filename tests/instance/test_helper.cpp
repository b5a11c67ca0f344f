// A second program for the tests: a later start of the program, a desktop launching a
// link, or a start-up failing without a display.
//
//   instance_test_helper second-start [args...]   exit 0 handed over, 3 full instance,
//                                                 4 primary, 1 error
//   instance_test_helper launch-link <uri>        starts the default handler of the
//                                                 link's scheme, exits with its status
//   instance_test_helper error-dialog <title> <body>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/instance/error_dialog.hpp"
#include "platform/instance/single_instance.hpp"

namespace {

int second_start(int argc, char** argv) {
    auto role = quellorn::platform::acquire_single_instance(quellorn::platform::this_start(argc, argv));
    if (!role) {
        std::fprintf(stderr, "%s\n", role.error().c_str());
        return 1;
    }
    if (role->handed_over) return 0;
    return role->listener ? 4 : 3;
}

void remember_pid(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<GPid*>(data) = pid; }

int launch_link(const char* uri) {
    const std::string scheme = g_uri_peek_scheme(uri);
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (handler == nullptr) {
        std::fprintf(stderr, "no handler for %s\n", scheme.c_str());
        return 2;
    }
    std::printf("%s\n", g_app_info_get_id(handler));
    GList* uris = g_list_append(nullptr, const_cast<char*>(uri));
    GPid pid = 0;
    GError* error = nullptr;
    const gboolean launched = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(handler), uris, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr, &remember_pid,
        &pid, &error);
    g_list_free(uris);
    g_object_unref(handler);
    if (!launched) {
        std::fprintf(stderr, "%s\n", error->message);
        g_error_free(error);
        return 2;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 2;
    return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "second-start") return second_start(argc, argv);
    if (mode == "launch-link" && argc == 3) return launch_link(argv[2]);
    if (mode == "error-dialog" && argc == 4) {
        quellorn::platform::show_blocking_error(argv[2], argv[3]);
        return 0;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 64;
}
