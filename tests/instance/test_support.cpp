/*
 * Gives the instance tests temporary folders, socket connections and child processes with captured
 * output. A Child is built from a command by fork and exec, with a pipe on each output stream;
 * read_line() and wait() take from those pipes. The pid drives the cleanup: wait() and terminate()
 * reap the child and set it to -1, and the destructor kills a child that still has one.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/instance/unix_socket.hpp"

extern char** environ;

namespace quellorn::test {

util::UniqueFd connect_to(const std::filesystem::path& path) {
    util::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = platform::unix_socket_address(path);
    if (!fd || !address ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return util::UniqueFd();
    return fd;
}

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
    // holds the real path afterwards.
    std::string pattern = "/tmp/quellorn-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders made read-only by a test must become writable again to be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec); !ec && it != decltype(it)();
         it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

Child::Child(const ChildCommand& command) {
    // Keyed by name so that a value in the command replaces the inherited one instead of standing
    // beside it.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : command.env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> env_entries;
    for (const auto& [name, value] : env) env_entries.push_back(name + "=" + value);
    // These arrays only point into env_entries and args, so both must be complete and stay alive
    // until exec. They are built before the fork because allocating in the child of a threaded
    // process may deadlock.
    std::vector<char*> envp, argv;
    for (auto& e : env_entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command.args;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    // Close-on-exec keeps the pipes out of other children, which would otherwise hold the write
    // ends open and delay end of file. The copies made by dup2 lose the flag and survive exec.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string cwd = command.cwd.string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

Child::~Child() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
}

bool Child::has_ended() const {
    siginfo_t info{};
    // waitid also returns 0 when nothing has ended, leaving si_pid at zero, so the pid is compared
    // too.
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
}

ChildResult Child::wait() {
    ChildResult result;
    // Both pipes are polled together: draining one first could block a child that has filled the
    // other.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_streams = 2;
    while (open_streams > 0) {
        if (::poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // End of stream or a read error. poll skips a negative descriptor, and the
                // destructor closes the real one.
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Child::read_line() {
    // Read byte by byte so that whatever follows the line stays in the pipe for a later wait().
    std::string line;
    char c = 0;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

void Child::terminate() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string find_program(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    // With PATH set to "/a::/b" this tries /a, skips the empty entry and then tries /b; the first
    // executable match wins.
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

ChildResult run_child(const ChildCommand& command) { return Child(command).wait(); }

}  // namespace quellorn::test
