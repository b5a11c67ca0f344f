// The program's commands, by name. Each area lists its own commands next to its
// wrappers; a command joins when its body exists.
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/dispatcher.hpp"

namespace quellorn::app {

std::span<const CommandEntry> command_table() {
    static const std::vector<CommandEntry> table = [] {
        std::vector<CommandEntry> all;
        for (auto group : commands::all_command_groups()) all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return table;
}

}  // namespace quellorn::app
