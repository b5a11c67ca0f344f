/*
 * Opens the master side of a pty, prepares a child's environment, and starts the child on the
 * slave side as leader of its own session. The master must be opened first, because the spawn asks
 * it for the slave's path. Failures come back as the system's error text, and descriptors already
 * opened are closed by their owners on the way out. A started child is returned together with a
 * pidfd, never without one.
 */
#include "pty/pseudo_terminal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "pty/executable_lookup.hpp"
#include "pty/session_signals.hpp"

namespace quellorn::pty {

namespace {

std::string error_text(int error) { return std::strerror(error); }

// The result is a view into `environment`, valid only while that vector is unchanged. `found`
// tells a variable set to nothing from one that is missing.
std::string_view value_of(const std::vector<std::string>& environment, std::string_view name, bool& found) {
    for (const auto& entry : environment) {
        // The "=" must follow the name at once, so "PATHX=1" does not answer for PATH; the size
        // check keeps that index inside the entry.
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
            found = true;
            return std::string_view(entry).substr(name.size() + 1);
        }
    }
    found = false;
    return {};
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    // A copy would destroy the same attribute and action objects twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::expected<util::UniqueFd, PtyOpenError> open_pty_master(std::uint16_t rows, std::uint16_t cols) {
    util::UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master) {
        const int error = errno;
        // The flag is true only when the pty device itself is missing; every other failure here
        // leaves it false.
        return std::unexpected(PtyOpenError{error == ENOENT || error == ENODEV, error_text(error)});
    }
    if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0)
        return std::unexpected(PtyOpenError{false, error_text(errno)});
    // Input and output of the page are UTF-8: let erase work on whole characters.
    termios modes{};
    // A failure here is passed over: the terminal still works without this mode.
    if (::tcgetattr(master.get(), &modes) == 0) {
        modes.c_iflag |= IUTF8;
        (void)::tcsetattr(master.get(), TCSANOW, &modes);
    }
    if (auto sized = resize_pty(master.get(), rows, cols); !sized) return std::unexpected(PtyOpenError{false, sized.error()});
    // Reads and writes of the pool must never block a thread that serves others.
    const int flags = ::fcntl(master.get(), F_GETFL);
    // F_SETFL replaces the status flags, so the new one is added to those just read.
    if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return std::unexpected(PtyOpenError{false, error_text(errno)});
    return master;
}

std::expected<void, std::string> resize_pty(int master, std::uint16_t rows, std::uint16_t cols) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    if (::ioctl(master, TIOCSWINSZ, &size) != 0) return std::unexpected(error_text(errno));
    return {};
}

std::vector<std::string> merged_environment(char** base, const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = base; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        // An overridden name is left out here and added below, so it does not appear twice. An
        // entry without "=" is kept as it is.
        if (equals != std::string_view::npos && overrides.count(std::string(text.substr(0, equals))) != 0) continue;
        merged.emplace_back(text);
    }
    // An override of TERM, even an empty one, counts as present and keeps the default below from
    // being added.
    for (const auto& [name, value] : overrides) merged.push_back(name + "=" + value);
    bool has_term = false;
    (void)value_of(merged, "TERM", has_term);
    // A program started from the desktop has no TERM; the page's terminal is an xterm.
    if (!has_term) merged.emplace_back("TERM=xterm-256color");
    return merged;
}

std::expected<PtyChild, std::string> spawn_in_pty(int master, const PtyCommand& command) {
    char slave_path[128];
    if (::ptsname_r(master, slave_path, sizeof slave_path) != 0) return std::unexpected(error_text(errno));

    // posix_spawnp would search the program's own PATH; the child's may differ.
    std::string program = command.program;
    if (program.find('/') == std::string::npos) {
        bool has_path = false;
        std::string_view search = value_of(command.environment, "PATH", has_path);
        // Declared outside the branch because `search` only views it and is still used after the
        // branch ends.
        std::string default_path;
        if (!has_path) {
            default_path = process_search_path();
            search = default_path;
        }
        auto found = find_executable(program, search);
        if (!found) return std::unexpected(error_text(ENOENT));
        program = std::move(*found);
    }

    SpawnSetup setup;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    // The program ignores SIGPIPE; a shell must start with every default back.
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    // The new session is made before the file actions run, so the child is already its leader when
    // it opens the slave.
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // A session leader's first terminal opened without O_NOCTTY becomes its controlling terminal.
    posix_spawn_file_actions_addopen(&setup.actions, 0, slave_path, O_RDWR, 0);
    // Input, output and errors share the one open slave; closing from 3 upwards then leaves the
    // child no other descriptor of this program.
    posix_spawn_file_actions_adddup2(&setup.actions, 0, 1);
    posix_spawn_file_actions_adddup2(&setup.actions, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // This happens before the program is executed, so a relative program path containing "/" is
    // resolved from this folder, and a folder that cannot be entered makes the spawn fail.
    posix_spawn_file_actions_addchdir_np(&setup.actions, command.cwd.c_str());

    std::vector<char*> argv;
    argv.reserve(command.args.size() + 2);
    // The child sees the name as it was given: "bash" stays "bash" even when /usr/bin/bash is run.
    // The pointers borrow from `command`, which outlives the call.
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& arg : command.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(command.environment.size() + 1);
    for (const auto& entry : command.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    // posix_spawn returns its error number, so errno is not consulted.
    if (spawned != 0) return std::unexpected(error_text(spawned));

    PtyChild child{pid, {}};
    child.pidfd = open_pidfd(pid);
    if (!child.pidfd) {
        // Saved first, because kill and waitpid may overwrite errno.
        const int error = errno;
        // Without a handle the child could not be killed safely later: end it now.
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waiting collects the killed child so no zombie stays behind; an interrupting signal only
        // repeats the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return std::unexpected(error_text(error));
    }
    return child;
}

}  // namespace quellorn::pty
