/*
 * Pins the list of granted host commands and the function that decides by it. The first test
 * checks the list as data: its size, order and share per namespace. The parameterized suite then
 * asks about single names with the window and the third argument held at values that permit a
 * grant, and the last test varies those two while the name stays a granted one.
 */
#include "config/allow_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace quellorn::config {
namespace {

TEST(AllowList, HoldsExactly101SortedHostCommandsWithTheGrantedCountPerNamespace) {
    const auto names = allowed_host_commands();
    ASSERT_EQ(names.size(), 101u);
    // Sorting alone would accept equal neighbours, so the next check rules out duplicates. It
    // relies on this order, because adjacent_find sees only repeats that stand side by side.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());

    std::map<std::string, int> per_namespace;
    for (std::string_view name : names) {
        ASSERT_TRUE(name.starts_with("plugin:")) << name;
        const auto bar = name.find('|');
        ASSERT_NE(bar, std::string_view::npos) << name;
        // Seven is the length of "plugin:". In "plugin:window|close" the bar is at 13, so
        // substr(7, 6) gives "window".
        ++per_namespace[std::string(name.substr(7, bar - 7))];
    }
    // The counts add up to 101, the size asserted above. Comparing whole maps also fails on a
    // namespace that is not listed here.
    const std::map<std::string, int> expected{
        {"app", 8},  {"deep-link", 1}, {"dialog", 1},    {"event", 4},    {"image", 5},    {"menu", 22},
        {"os", 2},   {"path", 8},      {"resources", 1}, {"tray", 12},    {"webview", 4},  {"window", 33},
    };
    EXPECT_EQ(per_namespace, expected);
}

struct Decision {
    std::string_view name;
    bool allowed;
};

// GoogleTest finds this through the namespace of Decision, so the two must stay together. The
// quotes make a trailing space in a name visible.
void PrintTo(const Decision& d, std::ostream* os) { *os << '"' << d.name << '"'; }

class HostCommandFromMainWindow : public ::testing::TestWithParam<Decision> {};

TEST_P(HostCommandFromMainWindow, IsDecidedByTheList) {
    EXPECT_EQ(host_command_allowed(GetParam().name, "main", true), GetParam().allowed) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, HostCommandFromMainWindow,
    ::testing::Values(
        // What the page's title bar, palette and pickers call.
        Decision{"plugin:window|minimize", true}, Decision{"plugin:window|toggle_maximize", true},
        Decision{"plugin:window|close", true}, Decision{"plugin:window|start_dragging", true},
        Decision{"plugin:window|is_maximized", true}, Decision{"plugin:window|is_fullscreen", true},
        Decision{"plugin:window|set_fullscreen", true}, Decision{"plugin:window|is_focused", true},
        Decision{"plugin:dialog|open", true}, Decision{"plugin:event|listen", true},
        Decision{"plugin:event|unlisten", true}, Decision{"plugin:os|platform", true},
        Decision{"plugin:os|version", true}, Decision{"plugin:deep-link|get_current", true},
        // Offered by the host but not granted.
        Decision{"plugin:window|maximize", false}, Decision{"plugin:window|unmaximize", false},
        Decision{"plugin:window|set_size", false}, Decision{"plugin:window|start_resize_dragging", false},
        Decision{"plugin:webview|print", false}, Decision{"plugin:app|default_window_icon", false},
        Decision{"plugin:dialog|save", false}, Decision{"plugin:dialog|message", false},
        Decision{"plugin:os|hostname", false}, Decision{"plugin:os|arch", false},
        Decision{"plugin:window-state|save_window_state", false},
        Decision{"plugin:window-state|restore_state", false}, Decision{"plugin:deep-link|register", false},
        // Near misses of granted names.
        Decision{"plugin:Window|minimize", false}, Decision{"plugin:window|minimize ", false},
        Decision{"window|minimize", false}, Decision{"plugin:window|", false}, Decision{"", false},
        // The program's own commands are never granted here; the dispatcher does not ask.
        Decision{"ping", false}));

TEST(AllowList, GrantsNothingToAnotherWindowOrToRemoteContent) {
    // Labels compare exactly: an empty one, another case and a longer name that begins with "main"
    // are each refused.
    for (std::string_view label : {"", "Main", "main2", "settings"}) {
        EXPECT_FALSE(host_command_allowed("plugin:window|minimize", label, true)) << label;
    }
    for (std::string_view name : allowed_host_commands()) {
        EXPECT_TRUE(host_command_allowed(name, "main", true)) << name;
        EXPECT_FALSE(host_command_allowed(name, "main", false)) << name;
    }
}

}  // namespace
}  // namespace quellorn::config
