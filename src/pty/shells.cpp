/*
 * Finds the shells a terminal can offer and the arguments that start each one. The environment,
 * the password database and the search path are first gathered into a ShellSearch, and the
 * detection then builds an ordered list from that alone and the file system. A shell's kind comes
 * from its file name or, failing that, from a hint, and decides its label and login arguments.
 */
#include "pty/shells.hpp"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "json/writer.hpp"
#include "pty/executable_lookup.hpp"

namespace quellorn::pty {

namespace {

std::string real_path_of(const std::string& path) {
    char resolved[PATH_MAX];
    // A path that cannot be resolved stands for itself, so it can still be compared with others.
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

std::optional<std::string> account_shell() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it knows no limit; 16384 bytes are used then.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A missing entry is not an error for getpwuid_r: it returns 0 and leaves `found` null, so
    // both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_shell == nullptr || found->pw_shell[0] == '\0')
        return std::nullopt;
    // Copied, because pw_shell points into `buffer`, which ends with this function.
    return std::string(found->pw_shell);
}

}  // namespace

std::string_view shell_label(ShellKind kind) {
    switch (kind) {
        case ShellKind::Zsh: return "zsh";
        case ShellKind::Bash: return "bash";
        case ShellKind::Fish: return "fish";
        case ShellKind::Sh: return "sh";
        case ShellKind::PowerShell7: return "PowerShell 7";
        case ShellKind::PowerShell5: return "PowerShell 5";
        case ShellKind::Cmd: return "cmd";
    }
    return "sh";
}

std::vector<std::string> shell_login_args(ShellKind kind) {
    switch (kind) {
        case ShellKind::Zsh:
        case ShellKind::Bash:
        case ShellKind::Sh: return {"-l"};
        case ShellKind::Fish: return {"--login"};
        case ShellKind::PowerShell7:
        case ShellKind::PowerShell5:
            // -NoExit keeps the shell open after -Command has run; the catch swallows the error
            // where PSReadLine does not know the option.
            return {"-NoLogo", "-NoExit", "-Command", "try { Set-PSReadLineOption -PredictionSource None } catch {}"};
        case ShellKind::Cmd: return {};
    }
    return {};
}

ShellKind shell_kind_from_file_name(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "PWSH.EXE" becomes "pwsh" after lowering, but "bash-5.2"
    // becomes "bash-5", matches nothing and ends as Cmd.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string lowered(name);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lowered == "zsh") return ShellKind::Zsh;
    if (lowered == "bash") return ShellKind::Bash;
    if (lowered == "fish") return ShellKind::Fish;
    if (lowered == "sh") return ShellKind::Sh;
    if (lowered == "pwsh") return ShellKind::PowerShell7;
    if (lowered == "powershell") return ShellKind::PowerShell5;
    return ShellKind::Cmd;
}

DetectedShell DetectedShell::for_kind(std::string path, ShellKind hint) {
    ShellKind kind = shell_kind_from_file_name(path);
    // Cmd also stands for an unknown name, so "/usr/bin/dash" with the hint Sh is listed as "sh"
    // and started with "-l".
    if (kind == ShellKind::Cmd || kind == ShellKind::Sh) kind = hint;
    return DetectedShell{std::move(path), std::string(shell_label(kind)), kind, false, shell_login_args(kind)};
}

void write_json(std::string& out, const DetectedShell& shell) {
    json::ObjectWriter(out)
        .field("path", shell.path)
        .field("label", shell.label)
        .field("kind", json::name_of(shell.kind))
        .field("is_default", shell.is_default)
        .field("login_args", shell.login_args)
        .end();
}

ShellSearch shell_search_from_process() {
    ShellSearch search;
    if (const char* shell = std::getenv("SHELL")) search.shell_variable = shell;
    search.account_shell = account_shell();
    search.search_path = process_search_path();
    return search;
}

std::vector<DetectedShell> find_installed_shells(const ShellSearch& search) {
    std::vector<DetectedShell> shells;
    std::set<std::string> seen;
    auto add = [&](const std::string& path, ShellKind hint) {
        // The first path to reach a file wins and is listed as given, not resolved. If $SHELL is
        // /bin/bash and PATH finds /usr/bin/bash, the second is dropped when both resolve to the
        // same file.
        if (!seen.insert(real_path_of(path)).second) return;
        shells.push_back(DetectedShell::for_kind(path, hint));
    };

    for (const auto& candidate : {search.shell_variable, search.account_shell}) {
        if (candidate && !candidate->empty() && candidate->front() == '/' && is_executable_file(*candidate)) {
            add(*candidate, ShellKind::Sh);
            // The account's shell is a fallback only; a usable $SHELL ends the search here.
            break;
        }
    }
    // The order matters: when neither user shell is usable, the first of these found becomes the
    // default.
    static constexpr std::pair<std::string_view, ShellKind> kOnPath[] = {
        {"zsh", ShellKind::Zsh}, {"bash", ShellKind::Bash}, {"fish", ShellKind::Fish}, {"sh", ShellKind::Sh}};
    for (const auto& [name, kind] : kOnPath)
        if (auto found = find_executable(name, search.search_path)) add(*found, kind);

    // Added without a check that the file exists, so that front() below has an entry to mark.
    if (shells.empty()) shells.push_back(DetectedShell{"/bin/sh", "sh", ShellKind::Sh, false, shell_login_args(ShellKind::Sh)});
    shells.front().is_default = true;
    return shells;
}

std::vector<DetectedShell> find_installed_shells() { return find_installed_shells(shell_search_from_process()); }

}  // namespace quellorn::pty
