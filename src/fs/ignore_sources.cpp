/*
 * Finds and reads the git files that hold ignore rules outside the ordinary folders. The global
 * excludes path is worked out from the environment and up to two config files, which a small line
 * scanner searches for a single key. A repository's git folder is found from its ".git" entry, be
 * it a folder or a file that points elsewhere. All reading goes through one size-limited reader,
 * and a failure of any kind comes back as an empty optional.
 */
#include "fs/ignore_sources.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "fs/path_rules.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

constexpr std::size_t kMaxIgnoreFileBytes = 16 * 1024 * 1024;

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The value of core.excludesFile in one git config text, if it sets one.
std::optional<std::string> excludes_file_setting(std::string_view text) {
    // Later settings overwrite earlier ones, so the last non-empty value in the text is the
    // result.
    std::optional<std::string> found;
    bool in_core = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim_blanks(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // The whole header must read "core": a subsection such as [core "x"] does not count,
            // and a header without its "]" gives an empty name, which leaves the section.
            std::string_view section = trim_blanks(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
            in_core = ascii_lower(section) == "core";
            // A key may follow its header on the same line, as in "[core] excludesFile = /x", so
            // the rest of the line goes on to the key test.
            line = close == std::string_view::npos ? std::string_view{} : trim_blanks(line.substr(close + 1));
            if (line.empty()) continue;
        }
        if (!in_core) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (ascii_lower(trim_blanks(line.substr(0, eq))) != "excludesfile") continue;
        std::string_view raw = trim_blanks(line.substr(eq + 1));
        std::string value;
        bool quoted = false;
        // Quotes are dropped but protect "#" and ";", which otherwise start a comment: the raw
        // text "a#b" # note, with its quotes, gives a#b and a blank, and the trim below takes the
        // blank off.
        for (std::size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == '"') {
                quoted = !quoted;
            } else if (c == '\\' && i + 1 < raw.size()) {
                char n = raw[++i];
                value += n == 't' ? '\t' : n == 'n' ? '\n' : n;
            } else if (!quoted && (c == '#' || c == ';')) {
                break;
            } else {
                value += c;
            }
        }
        value = std::string(trim_blanks(value));
        if (!value.empty()) found = value;
    }
    return found;
}

}  // namespace

std::optional<std::string> read_small_file_at(int dir_fd, const char* name) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file test
    // below then turns the FIFO away.
    util::UniqueFd fd(::openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxIgnoreFileBytes)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    while (true) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, since the file can grow after fstat reported its size.
        if (text.size() > kMaxIgnoreFileBytes) return std::nullopt;
    }
    return text;
}

std::optional<std::string> read_small_file(const std::string& path) { return read_small_file_at(AT_FDCWD, path.c_str()); }

std::optional<std::string> global_excludes_path() {
    const char* home_env = std::getenv("HOME");
    std::string home = home_env && *home_env ? home_env : "";
    const char* xdg_env = std::getenv("XDG_CONFIG_HOME");
    std::string config_home = xdg_env && *xdg_env ? xdg_env : (home.empty() ? "" : home + "/.config");

    std::optional<std::string> setting;
    if (!config_home.empty())
        if (auto text = read_small_file(config_home + "/git/config"))
            if (auto v = excludes_file_setting(*text)) setting = v;
    // Read second, so that a value found here replaces the one from the config folder.
    if (!home.empty())
        if (auto text = read_small_file(home + "/.gitconfig"))
            if (auto v = excludes_file_setting(*text)) setting = v;
    if (setting) {
        // Dropping only the "~" keeps the slash: with home "/home/u", "~/x" becomes "/home/u/x".
        if (setting->starts_with("~/")) {
            if (home.empty()) return std::nullopt;
            return home + setting->substr(1);
        }
        return setting;
    }
    if (config_home.empty()) return std::nullopt;
    return config_home + "/git/ignore";
}

std::optional<std::string> git_dir_of(const std::string& dir, int dir_fd) {
    struct stat st {};
    // No flag against following links is given, so a ".git" link to a folder counts as that
    // folder.
    if (::fstatat(dir_fd, ".git", &st, 0) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return join_path(dir, ".git");
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    auto text = read_small_file_at(dir_fd, ".git");
    if (!text) return std::nullopt;
    std::string_view line = trim_blanks(std::string_view(*text).substr(0, text->find('\n')));
    if (!line.starts_with("gitdir:")) return std::nullopt;
    std::string target(trim_blanks(line.substr(7)));
    if (target.empty()) return std::nullopt;
    // A relative target counts from the folder holding the ".git" file: "../r/.git" in "/w/a"
    // gives "/w/a/../r/.git", with the ".." left in.
    return target.front() == '/' ? target : join_path(dir, target);
}

}  // namespace quellorn::fs
