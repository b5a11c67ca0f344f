/*
 * Checks how route_command sorts a command name, a window label and a flag for our own page into
 * one of four outcomes: own, host, refused or unsupported. Names that start with "plugin:" are
 * held against the grants, and a granted name that the host does not implement comes back as
 * unsupported. The last test compares the implemented commands with the grants, so a command
 * carried out without a grant fails here.
 */
#include "host/host_routing.hpp"

#include <gtest/gtest.h>

#include <set>

#include "config/allow_list.hpp"

namespace quellorn::host {
namespace {

TEST(HostRouting, OwnCommandsAreNeverLookedUpInTheAllowList) {
    // The prefix counts only with its exact case and its colon, so "Plugin:window|close" and
    // "plugin" are still our own, as is the empty name.
    for (const char* name : {"ping", "fs_read_file", "no_such_command", "Plugin:window|close", "plugin", ""}) {
        EXPECT_TRUE(std::holds_alternative<OwnCommand>(route_command(name, "main", true))) << name;
        // Not even for another window or foreign content: the dispatcher decides.
        EXPECT_TRUE(std::holds_alternative<OwnCommand>(route_command(name, "other", false))) << name;
    }
}

TEST(HostRouting, RefusedHostCommandsNameThemselves) {
    // The last two names carry the prefix but no command, and they are refused rather than passed
    // on as our own.
    for (const char* name : {"plugin:window|maximize", "plugin:window|unmaximize", "plugin:window|set_size",
                             "plugin:dialog|save", "plugin:dialog|message", "plugin:os|hostname", "plugin:os|arch",
                             "plugin:deep-link|register", "plugin:window-state|save_window_state",
                             "plugin:webview|print", "plugin:", "plugin:window|"}) {
        const Route route = route_command(name, "main", true);
        ASSERT_TRUE(std::holds_alternative<RefusedCommand>(route)) << name;
        EXPECT_EQ(std::get<RefusedCommand>(route).text, std::string(name) + " not allowed");
    }
}

TEST(HostRouting, GrantsHoldOnlyForTheMainWindowShowingOurOwnPage) {
    // Each refusal below changes just one condition of this granted call, the label or the flag,
    // so both are shown to matter.
    EXPECT_EQ(route_command("plugin:window|minimize", "main", true), Route(HostCommand::WindowMinimize));
    EXPECT_TRUE(std::holds_alternative<RefusedCommand>(route_command("plugin:window|minimize", "other", true)));
    EXPECT_TRUE(std::holds_alternative<RefusedCommand>(route_command("plugin:window|minimize", "main", false)));
}

TEST(HostRouting, EveryCommandWeCarryOutIsGrantedAndTheRestAreAnsweredUnsupported) {
    std::set<std::string_view> implemented;
    for (const auto& [name, command] : implemented_host_commands()) {
        EXPECT_TRUE(config::host_command_allowed(name, "main", true)) << name << " is carried out but not granted";
        // A name entered twice would also upset the count at the end of this test.
        EXPECT_TRUE(implemented.insert(name).second) << name << " twice";
        EXPECT_EQ(route_command(name, "main", true), Route(command)) << name;
    }
    // The ones the page's own code calls are among them.
    for (const char* used : {"plugin:window|minimize", "plugin:window|toggle_maximize", "plugin:window|close",
                             "plugin:window|start_dragging", "plugin:window|is_maximized",
                             "plugin:window|is_fullscreen", "plugin:window|is_focused", "plugin:window|set_fullscreen",
                             "plugin:dialog|open", "plugin:event|listen", "plugin:event|unlisten",
                             "plugin:os|platform", "plugin:os|version", "plugin:deep-link|get_current"})
        EXPECT_TRUE(implemented.contains(used)) << used;

    std::size_t unsupported = 0;
    for (std::string_view name : config::allowed_host_commands()) {
        if (implemented.contains(name)) continue;
        const Route route = route_command(name, "main", true);
        ASSERT_TRUE(std::holds_alternative<UnsupportedCommand>(route)) << name;
        EXPECT_EQ(std::get<UnsupportedCommand>(route).text, std::string(name) + " is not supported by this host");
        ++unsupported;
    }
    // Implemented names are skipped by the loop and counted through the set: with 14 implemented
    // out of 20 granted, the loop has to find 6.
    EXPECT_EQ(unsupported + implemented.size(), config::allowed_host_commands().size());
}

}  // namespace
}  // namespace quellorn::host
