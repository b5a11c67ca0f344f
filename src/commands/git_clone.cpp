#include "commands/git_clone.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "git/git_text.hpp"
#include "git/repo_paths.hpp"
#include "platform/xdg_dirs.hpp"
#include "util/text.hpp"

namespace quellorn::commands {
namespace {

namespace fsys = std::filesystem;

// Folders of the whole system; on Linux a home folder rarely contains them,
// but a service account's home may be "/".
constexpr std::array<std::string_view, 16> kDeniedSystemFolders = {
    "/etc", "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32",
    "/boot", "/dev", "/proc", "/sys", "/run", "/var", "/opt", "/srv"};

// Below the home folder: every dot-folder (keys in ~/.ssh and ~/.gnupg,
// cloud and tool credentials, ~/.config/autostart and ~/.local/bin, which run
// at login or from PATH, the program's own ~/.quellorn) and ~/bin, which the
// login profile puts on PATH.
bool denied_below_home(const std::string& home, const std::string& path) {
    auto rest = git::relative_below(home, path);
    if (!rest || rest->empty()) return false;
    const std::string first = rest->substr(0, rest->find('/'));
    return first.starts_with('.') || first == "bin";
}

bool denied_system_folder(const std::string& path) {
    for (auto folder : kDeniedSystemFolders)
        if (fs::is_within(folder, path)) return true;
    return false;
}

// The canonical form of `path`, or of its nearest existing ancestor with the
// missing names appended again as written. A name that exists but cannot be
// resolved (a dangling link) ends the walk: creating the folders later would
// follow the link to wherever it points.
std::optional<std::string> canonical_with_walk_up(const std::string& path) {
    fs::Components names = fs::split_components(path);
    std::vector<std::string> missing;
    while (true) {
        if (auto canonical = fs::canonicalize(names)) {
            std::string out = *canonical;
            for (auto it = missing.rbegin(); it != missing.rend(); ++it) out = fs::join_path(out, *it);
            return out;
        }
        if (names.empty()) return std::nullopt;
        struct stat st {};
        if (::lstat(fs::join_absolute(names).c_str(), &st) == 0) return std::nullopt;
        missing.push_back(std::move(names.back()));
        names.pop_back();
    }
}

std::string absolute_text(std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return "/" + std::string(path);
    return fs::join_path(cwd, path);
}

GitCloneError outside(std::string_view trimmed_root) {
    return GitCloneError::destination_outside_allowed_roots(git::take_chars(git::lossy_text(trimmed_root),
                                                                           git::kCloneErrorChars));
}

std::string default_root(const std::string& home) { return fs::join_path(fs::join_path(home, "Quellorn"), "projects"); }

std::optional<std::string> make_folders(const std::string& path) {
    std::error_code ec;
    fsys::create_directories(path, ec);
    if (ec) return fs::os_error_text(ec.value());
    return std::nullopt;
}

bool exists_following_links(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::optional<std::string> home_folder() {
    auto home = platform::home_dir();
    if (!home) return std::nullopt;
    return home->string();
}

std::optional<std::string> default_clone_root_dir() {
    auto home = home_folder();
    if (!home) return std::nullopt;
    return git::lossy_text(default_root(*home));
}

std::expected<std::string, GitCloneError> resolve_clone_destination(const std::optional<std::string>& dest_root,
                                                                    const std::optional<std::string>& home) {
    if (!home) return std::unexpected(GitCloneError::no_home_dir());
    const std::string_view trimmed = dest_root ? util::trim(*dest_root) : std::string_view();
    if (trimmed.empty()) {
        const std::string root = default_root(*home);
        if (!exists_following_links(root))
            if (auto failed = make_folders(root))
                return std::unexpected(GitCloneError::other("cannot create default dest root: " + *failed));
        return root;
    }
    if (trimmed.find('\0') != std::string_view::npos) return std::unexpected(outside(trimmed));
    for (const auto& name : fs::split_components(trimmed))
        if (name == "..") return std::unexpected(outside(trimmed));
    auto root = canonical_with_walk_up(absolute_text(trimmed));
    if (!root) return std::unexpected(outside(trimmed));
    const std::string canonical_home = canonical_with_walk_up(*home).value_or(*home);
    if (!fs::is_within(canonical_home, *root) || denied_below_home(canonical_home, *root) ||
        denied_system_folder(*root))
        return std::unexpected(outside(trimmed));
    return *root;
}

std::expected<PreparedClone, GitCloneError> prepare_clone(std::string_view url,
                                                          const std::optional<std::string>& dest_root,
                                                          const std::optional<std::string>& home) {
    git::CloneAddress address = git::split_credentials(url);
    auto name = git::repo_name_from_url(url);
    if (!name || address.unclear_credentials)
        return std::unexpected(
            GitCloneError::invalid_url(git::take_chars(git::lossy_text(address.shown), git::kCloneErrorChars)));
    auto root = resolve_clone_destination(dest_root, home);
    if (!root) return std::unexpected(root.error());
    const std::string dest = fs::join_path(*root, *name);

    // The root was checked; the folder the clone writes must pass too (a root
    // of ~ with a repository named ".ssh" or "bin").
    const bool explicit_root = dest_root && !util::trim(*dest_root).empty();
    if (explicit_root) {
        const std::string canonical_home = canonical_with_walk_up(*home).value_or(*home);
        if (denied_below_home(canonical_home, dest)) return std::unexpected(outside(util::trim(*dest_root)));
    }
    if (exists_following_links(dest)) return std::unexpected(GitCloneError::destination_exists(git::lossy_text(dest)));
    if (auto failed = make_folders(*root))
        return std::unexpected(GitCloneError::other("cannot create dest root: " + *failed));
    if (::mkdir(dest.c_str(), 0777) != 0) {
        if (errno == EEXIST) return std::unexpected(GitCloneError::destination_exists(git::lossy_text(dest)));
        return std::unexpected(GitCloneError::other("cannot create destination: " + fs::os_error_text(errno)));
    }
    return PreparedClone{std::move(address), dest};
}

std::expected<std::string, GitCloneError> run_clone(const PreparedClone& clone, const git::ProgressSink& progress) {
    auto cloned = git::clone_repo(clone.address, clone.dest, progress);
    if (!cloned) {
        std::error_code ignored;
        fsys::remove_all(clone.dest, ignored);
        return std::unexpected(cloned.error());
    }
    return git::lossy_text(clone.dest);
}

}  // namespace quellorn::commands
