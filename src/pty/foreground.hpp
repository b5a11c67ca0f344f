// Which program has a terminal's keyboard. An interactive shell gives the
// terminal to each job it runs in the foreground (its own process group) and
// takes it back at the prompt, so the terminal's foreground group tells an idle
// shell from one that runs vim, an agent CLI or a build.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quellorn::pty {

// pty_foreground: the foreground group of a session's terminal when it is not
// the session's own shell. Members in this order.
struct ForegroundProgram {
    pid_t pgid = 0;
    std::string name;  // the group's command name (its leader's, else a member's); empty when none is left
};
void write_json(std::string& out, const ForegroundProgram& program);

// The foreground group of the terminal whose master is `master_fd`, unless it
// is `shell_group` (the shell sits at its prompt) or the terminal has none any
// more (the shell has ended).
std::optional<ForegroundProgram> foreground_program(int master_fd, pid_t shell_group);

// The command name (/proc/<pid>/comm) of the group's leader or, when the leader
// has ended, of another member; empty when the group has no process left.
std::string process_group_name(pid_t pgid);

}  // namespace quellorn::pty
