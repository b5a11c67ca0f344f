// The Linux pseudo-terminal layer under the session pool: open a pty of a given
// size and start a program in it as the leader of a new session, with the pty as
// its controlling terminal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "util/unique_fd.hpp"

namespace quellorn::pty {

struct [[nodiscard]] PtyOpenError {
    // The system offers no pseudo-terminals at all (no /dev/ptmx or devpts).
    bool unavailable = false;
    std::string text;
};

// The controlling side of a new pty, close-on-exec and non-blocking, with its
// window set to rows x cols.
[[nodiscard]] std::expected<util::UniqueFd, PtyOpenError> open_pty_master(std::uint16_t rows, std::uint16_t cols);

// Sets the window size; the kernel tells the foreground job with SIGWINCH.
[[nodiscard]] std::expected<void, std::string> resize_pty(int master, std::uint16_t rows, std::uint16_t cols);

// The program's environment with `overrides` added or replacing, and TERM set
// for the terminal the page draws when the result has none.
std::vector<std::string> merged_environment(char** base, const std::map<std::string, std::string>& overrides);

struct PtyChild {
    pid_t pid = -1;
    util::UniqueFd pidfd;  // the only handle through which the child is signalled and reaped
};

struct PtyCommand {
    std::string program;            // a bare name is looked up on the PATH of `environment`
    std::vector<std::string> args;  // after the program name
    std::string cwd;
    std::vector<std::string> environment;  // "NAME=value" entries
};

// Starts `command` on the pty behind `master`: a new session whose controlling
// terminal is the pty, standard streams on it, every other descriptor closed,
// signal dispositions and mask reset. Failures carry the system's text.
[[nodiscard]] std::expected<PtyChild, std::string> spawn_in_pty(int master, const PtyCommand& command);

}  // namespace quellorn::pty
