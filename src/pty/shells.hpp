// Which command shells a terminal can start, and which one it starts by default.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/describe.hpp"

namespace quellorn::pty {

enum class ShellKind { Zsh, Bash, Fish, Sh, PowerShell7, PowerShell5, Cmd };

constexpr auto json_variants(json::Tag<ShellKind>) {
    return json::variants<ShellKind>({{"zsh", ShellKind::Zsh},
                                      {"bash", ShellKind::Bash},
                                      {"fish", ShellKind::Fish},
                                      {"sh", ShellKind::Sh},
                                      {"power_shell7", ShellKind::PowerShell7},
                                      {"power_shell5", ShellKind::PowerShell5},
                                      {"cmd", ShellKind::Cmd}});
}

std::string_view shell_label(ShellKind kind);
// The arguments that start the shell as a login shell.
std::vector<std::string> shell_login_args(ShellKind kind);
// The kind a path names, by its file name without extension, ASCII letters
// lowered; an unknown name is Cmd.
ShellKind shell_kind_from_file_name(std::string_view path);

struct DetectedShell {
    std::string path;
    std::string label;
    ShellKind kind = ShellKind::Sh;
    bool is_default = false;
    std::vector<std::string> login_args;

    // The entry for `path`; a name that reads as Cmd or Sh takes `hint` instead.
    static DetectedShell for_kind(std::string path, ShellKind hint);
};
void write_json(std::string& out, const DetectedShell& shell);

// What the detection looks at, so that tests can set it.
struct ShellSearch {
    std::optional<std::string> shell_variable;  // $SHELL
    std::optional<std::string> account_shell;   // the password database's shell
    std::string search_path;                    // PATH
};
ShellSearch shell_search_from_process();

// The user's shell ($SHELL, else the account's) when it is an absolute path to
// an executable file, then zsh, bash, fish and sh from PATH, each file once
// (compared by its real path); "/bin/sh" when nothing was found. The first entry
// is the default. Never empty.
std::vector<DetectedShell> find_installed_shells(const ShellSearch& search);
std::vector<DetectedShell> find_installed_shells();

}  // namespace quellorn::pty
