/*
 * Asks the terminal for its foreground process group and turns the group's number into a command
 * name through /proc. The leader's entry is tried first because it needs one file; only when that
 * gives no name are the other processes searched for a member.
 */
#include "pty/foreground.hpp"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "json/writer.hpp"

namespace quellorn::pty {

namespace {

std::string read_comm(const std::filesystem::path& proc_entry) {
    std::ifstream in(proc_entry / "comm");
    std::string name;
    if (!in || !std::getline(in, name)) return {};
    return name;
}

// The process group of /proc/<pid>/stat: the fifth field, counted after the
// command name's closing parenthesis (the name itself may hold spaces and ")").
std::optional<pid_t> stat_group(const std::filesystem::path& proc_entry) {
    std::ifstream in(proc_entry / "stat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string stat = text.str();
    // The last ")" is taken: in "12 (a) b) S 1 12" the text after it is "S 1 12", giving state S,
    // parent 1 and group 12.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, ppid, group;
    if (!(rest >> state >> ppid >> group)) return std::nullopt;
    pid_t value = 0;
    const auto [end, error] = std::from_chars(group.data(), group.data() + group.size(), value);
    // The whole field must be a number; a partly read one counts as no group.
    if (error != std::errc{} || end != group.data() + group.size()) return std::nullopt;
    return value;
}

}  // namespace

void write_json(std::string& out, const ForegroundProgram& program) {
    json::ObjectWriter(out).field("pgid", static_cast<std::int64_t>(program.pgid)).field("name", program.name).end();
}

std::string process_group_name(pid_t pgid) {
    const std::filesystem::path proc("/proc");
    // A process group's number is its leader's pid, so it names the leader's folder directly.
    if (std::string leader = read_comm(proc / std::to_string(pgid)); !leader.empty()) return leader;
    std::error_code error;
    // With the error code, a /proc that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        // Only folders starting with a digit are processes; others, such as /proc/sys, are passed
        // over.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) continue;
        // A process may end between the listing and the reading; it is then skipped.
        if (stat_group(entry.path()) == pgid) {
            if (std::string member = read_comm(entry.path()); !member.empty()) return member;
        }
    }
    return {};
}

std::optional<ForegroundProgram> foreground_program(int master_fd, pid_t shell_group) {
    const pid_t group = ::tcgetpgrp(master_fd);
    // tcgetpgrp gives -1 on failure and 0 when no group is in the foreground; neither is a
    // program.
    if (group <= 0 || group == shell_group) return std::nullopt;
    return ForegroundProgram{group, process_group_name(group)};
}

}  // namespace quellorn::pty
