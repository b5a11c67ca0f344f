/*
 * Walks a folder tree with an explicit stack instead of recursion and leaves out what the ignore
 * rules name. walk_tree keeps two stacks in step: the open listings, and the rule frames in
 * IgnoreStack, which also hold the folders above the root at the bottom. An entry is examined,
 * tested against the rules and shown to the visitor; a folder is then opened and pushed on both
 * stacks, so its contents come next. list_tree gathers the visits into records, and
 * read_dir_recursive adds finding the root and a debug message.
 */
#include "fs/tree_walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "fs/diagnostics.hpp"
#include "fs/ignore_rules.hpp"
#include "fs/ignore_sources.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "fs/read_ops.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The ignore rules one folder contributes.
struct Frame {
    std::string dir;
    IgnoreRules dot_ignore;
    IgnoreRules gitignore;
    IgnoreRules exclude;  // info/exclude of a repository whose top is this folder
    bool has_git = false;
    bool in_repository = false;  // this folder or one above it is a repository's top

    // Speaks of rules only: a frame with a .git but no rules is empty too, which is why ignored()
    // reads has_git outside this test.
    bool empty() const { return dot_ignore.empty() && gitignore.empty() && exclude.empty(); }
};

// Leaves in_repository false, because that depends on the frame below it on the stack;
// mark_repository sets it after the frame is pushed.
Frame load_frame(const std::string& dir, int dir_fd, const WalkOptions& options) {
    Frame frame;
    frame.dir = dir;
    if (auto text = read_small_file_at(dir_fd, ".ignore")) frame.dot_ignore = IgnoreRules::parse(*text);
    if (!options.ignore_gitignore) {
        if (auto text = read_small_file_at(dir_fd, ".gitignore")) frame.gitignore = IgnoreRules::parse(*text);
        struct stat st {};
        // Whatever kind of .git exists counts, a file as well as a folder, since git uses a file
        // there for submodules and linked worktrees.
        frame.has_git = ::fstatat(dir_fd, ".git", &st, 0) == 0;
        if (frame.has_git)
            if (auto git_dir = git_dir_of(dir, dir_fd))
                if (auto text = read_small_file(*git_dir + "/info/exclude")) frame.exclude = IgnoreRules::parse(*text);
    }
    return frame;
}

// `path` must lie below `dir`. For /a/b and /a/b/c/d.txt it drops 5 characters and leaves c/d.txt;
// "/" already ends in the separator, so only 1 goes.
std::string_view relative_to(std::string_view dir, std::string_view path) {
    if (dir == "/") return path.substr(1);
    return path.substr(dir.size() + 1);
}

class IgnoreStack {
public:
    explicit IgnoreStack(const WalkOptions& options) : options_(options) {}

    // The folders above the walk's root, outermost first, then the root. Each
    // is reached from the one below it by "..", so these are the folders the
    // root really lies in.
    void load_ancestors_and_root(int root_fd, const std::string& root) {
        const Components names = split_components(root);
        std::vector<util::UniqueFd> above;  // the parent first, "/" last
        int at = root_fd;
        while (above.size() < names.size()) {
            util::UniqueFd parent(::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            // When a parent cannot be opened the climb ends, and that folder and those above it
            // get frames without rules.
            if (!parent) break;
            at = parent.get();
            above.push_back(std::move(parent));
        }
        std::string dir = "/";
        for (std::size_t depth = 0; depth <= names.size(); ++depth) {
            if (depth > 0) dir = join_path(dir, names[depth - 1]);
            // For the root /a/b, depth 0 has up = 2 and takes above[1], which is "/"; depth 1
            // takes above[0], which is /a; depth 2 is the root itself.
            const std::size_t up = names.size() - depth;  // how far above the root
            int fd = up == 0 ? root_fd : (up <= above.size() ? above[up - 1].get() : -1);
            if (fd < 0) {
                // The empty frame keeps one frame for each depth, so that mark_repository can
                // still hand in_repository on from the frame before.
                frames_.push_back(Frame{dir, {}, {}, {}, false});
                mark_repository();
                continue;
            }
            frames_.push_back(load_frame(dir, fd, options_));
            mark_repository();
        }
        // Comes last because load_global searches the finished frames for a repository's top.
        if (!options_.ignore_gitignore) load_global(root);
    }

    // Needs a matching pop() when the folder is left; otherwise its rules would be applied to
    // paths outside it.
    void push(const std::string& dir, int dir_fd) {
        frames_.push_back(load_frame(dir, dir_fd, options_));
        mark_repository();
    }
    void pop() { frames_.pop_back(); }

    // True when the rules say `path` (inside the innermost frame's folder) is ignored.
    bool ignored(std::string_view path, bool is_dir) const {
        // Each of the three sources is settled separately by the innermost folder that has a
        // match, and only then does their order decide. A match in an outer .ignore therefore
        // outranks one in an inner .gitignore.
        IgnoreMatch dot = IgnoreMatch::None, git = IgnoreMatch::None, exclude = IgnoreMatch::None;
        bool saw_git = false;
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            const Frame& f = *it;
            if (!f.empty()) {
                std::string_view rel = relative_to(f.dir, path);
                if (dot == IgnoreMatch::None && !f.dot_ignore.empty()) dot = f.dot_ignore.match(rel, is_dir);
                // Rules of folders above a repository's top do not reach into it.
                if (!saw_git) {
                    const bool counts = !options_.gitignore_needs_repository || f.in_repository;
                    if (counts && git == IgnoreMatch::None && !f.gitignore.empty()) git = f.gitignore.match(rel, is_dir);
                    if (exclude == IgnoreMatch::None && !f.exclude.empty()) exclude = f.exclude.match(rel, is_dir);
                }
            }
            // Noted only after the frame's own rules were asked, so the .gitignore and
            // info/exclude of the repository's top still count while those above it do not. The
            // .ignore files are not affected.
            saw_git = saw_git || f.has_git;
        }
        for (IgnoreMatch m : {dot, git, exclude}) {
            // The first source with a match gives the answer, even when the match is not Ignore;
            // the later sources and the global rules are then not asked.
            if (m != IgnoreMatch::None) return m == IgnoreMatch::Ignore;
        }
        // The base is the walk's root or a folder above it, so every path lies below it.
        if (!global_.empty()) return global_.match(relative_to(global_base_, path), is_dir) == IgnoreMatch::Ignore;
        return false;
    }

private:
    void mark_repository() {
        Frame& top = frames_.back();
        // The frame before already carries the answer for all folders above it, so looking one
        // step back is enough. Needs at least one frame on the stack.
        top.in_repository = top.has_git || (frames_.size() > 1 && frames_[frames_.size() - 2].in_repository);
    }

    // Global rules are relative to the repository's top, or to the walk's root
    // outside any repository.
    void load_global(const std::string& root) {
        auto file = global_excludes_path();
        if (!file) return;
        auto text = read_small_file(*file);
        if (!text) return;
        global_ = IgnoreRules::parse(*text);
        global_base_ = root;
        // Searches from the root outwards, so the nearest repository's top wins. This runs once
        // before the walk, so a repository met further down does not change the base.
        for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
            if (it->has_git) {
                global_base_ = it->dir;
                break;
            }
        }
    }

    // Only a reference, so the options must outlive this object.
    const WalkOptions& options_;
    std::vector<Frame> frames_;
    IgnoreRules global_;
    std::string global_base_;
};

struct Level {
    DirHandle dir;
    std::string path;
};

}  // namespace

void walk_tree(int root_fd, const std::string& root_path, const WalkOptions& options,
               const std::function<bool(const WalkEntry&)>& visit) {
    IgnoreStack ignores(options);
    // Leaves the root's own frame on top, the one popped when the root's listing ends.
    ignores.load_ancestors_and_root(root_fd, root_path);

    // fdopendir takes over its descriptor and closedir closes it, so the walk opens one of its own
    // and `root_fd` stays open for the caller.
    int listing_fd = ::openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) return;
    DirHandle root_dir(::fdopendir(listing_fd));
    if (!root_dir) {
        ::close(listing_fd);
        return;
    }
    std::vector<Level> stack;
    stack.push_back({std::move(root_dir), root_path});

    while (!stack.empty()) {
        // Good only until the stack changes: push_back may move the levels and pop_back destroys
        // this one. Each turn fetches it anew.
        Level& level = stack.back();
        struct dirent* d = ::readdir(level.dir.get());
        // A read error ends the folder just as its end does. Both stacks are popped together, so
        // the top frame again belongs to the folder being listed.
        if (d == nullptr) {
            stack.pop_back();
            ignores.pop();
            continue;
        }
        std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        if (options.skip_hidden && name.starts_with('.')) continue;
        const int dir_fd = ::dirfd(level.dir.get());
        struct stat st {};
        if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const bool is_dir = S_ISDIR(st.st_mode);
        std::string path = join_path(level.path, name);
        if (ignores.ignored(path, is_dir)) continue;
        // The name lies in readdir's buffer and the path belongs to the level, so neither outlasts
        // the visit. On false the return destroys the stack, which closes the open listings.
        if (!visit(WalkEntry{dir_fd, name, level.path, st})) return;
        if (!is_dir) continue;

        int child_fd = ::openat(dir_fd, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child_fd < 0) continue;
        DirHandle child(::fdopendir(child_fd));
        if (!child) {
            ::close(child_fd);
            continue;
        }
        // Must come before the next line, which moves `path` away. `child_fd` now belongs to
        // `child` and stays open while the ignore files are read through it.
        ignores.push(path, child_fd);
        stack.push_back({std::move(child), std::move(path)});
    }
}

std::vector<DirEntry> list_tree(int root_fd, const std::string& root_path, const WalkOptions& options) {
    std::vector<DirEntry> out;
    // The record is built during the visit, while the entry's references still hold, and the
    // answer is always true, so the walk runs to its end.
    walk_tree(root_fd, root_path, options, [&](const WalkEntry& entry) {
        out.push_back(make_dir_entry(entry.folder_path, entry.name, entry.status));
        return true;
    });
    return out;
}

std::expected<std::vector<DirEntry>, FsError> read_dir_recursive(const HiveRoots& roots, std::string_view root,
                                                                 bool ignore_gitignore) {
    const auto start = std::chrono::steady_clock::now();
    auto place = roots.locate(root);
    if (!place) return std::unexpected(place.error());
    auto folder = open_listed_folder(*place);
    if (!folder) return std::unexpected(folder.error());
    // Only the first option is given and the other two stay false: hidden names are listed, and
    // .gitignore files, unless turned off, count outside repositories too.
    auto entries = list_tree(folder->get(), place->path(), WalkOptions{ignore_gitignore});
    diag::emit(diag::Level::Debug, "fs_read_dir_recursive",
               {{"root", place->path()},
                {"count", std::to_string(entries.size())},
                {"gitignored_off", ignore_gitignore ? "true" : "false"},
                {"duration_ms", diag::elapsed_ms(start)}});
    return entries;
}

}  // namespace quellorn::fs
