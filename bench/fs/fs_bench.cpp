// Walks a generated tree of 50,000 files with the recursive listing and the
// snapshot, and `find` over the same tree in the same run; prints each as a
// ratio to `find`. Usage: fs_bench [files] [rounds] [folder for the tree]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/result_writer.hpp"
#include "fs/snapshot.hpp"
#include "fs/tree_walker.hpp"
#include "../support/median_time.hpp"

// Builds a throwaway source tree, walks it with the program's listing and snapshot functions and
// with the external find tool, and prints median times with their ratios to find. Each walk is
// timed both alone and with its result turned into JSON text. The steps run in a fixed order: the
// tree is made, one descriptor for its root is opened and shared by the program's walks,
// everything is timed, and then the folder is deleted.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using quellorn::fs::DirEntry;

// 50 folders of 20 folders of `files / 1000` files, each a short text. A
// .gitignore at the top ignores nothing, so its rules are checked on every entry.
std::size_t generate_tree(const std::string& root, int files) {
    std::filesystem::create_directories(root);
    std::FILE* ignore = std::fopen((root + "/.gitignore").c_str(), "w");
    std::fputs("*.never\nbuild-output/\n", ignore);
    std::fclose(ignore);
    // Integer division sets the size of a folder: 50,000 files give 50 in each of the 1,000
    // folders. With 1,500 the quotient is 1, so 1,000 files are made; the count returned is the
    // number created, not the number asked for.
    const int per_folder = std::max(1, files / 1000);
    std::size_t made = 0;
    const std::string text = "export const value = 42; // a line of source text that an editor would show\n";
    for (int a = 0; a < 50 && static_cast<int>(made) < files; ++a) {
        for (int b = 0; b < 20 && static_cast<int>(made) < files; ++b) {
            std::string dir = root + "/pkg" + std::to_string(a) + "/mod" + std::to_string(b);
            std::filesystem::create_directories(dir);
            for (int f = 0; f < per_folder && static_cast<int>(made) < files; ++f, ++made) {
                int fd = ::open((dir + "/file" + std::to_string(f) + ".ts").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                (void)!::write(fd, text.data(), text.size());
                ::close(fd);
            }
        }
    }
    return made;
}

// Runs `find` with its output thrown away, as the reference walk.
void run_find(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The spawn call wants pointers to mutable characters. They point into the caller's strings,
    // which outlive the child's start, and the null pointer added after them ends the list.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp looks find up in PATH and returns an error number instead of setting errno.
    // Without find there is no reference to divide by, so the process ends.
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start find\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Waiting for the child keeps its whole walk inside the timed section; otherwise just the
    // start of the process would be measured.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 50'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    std::string base = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/quellorn-fs-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string root = std::filesystem::canonical(pattern).string() + "/tree";
    std::size_t made = generate_tree(root, files);

    const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::size_t listed = 0, snapshotted = 0, json_bytes = 0;
    const double find_plain = quellorn::bench::median_ms(rounds, [&] { run_find({"find", root}); });
    // Asking for size and modification time makes find stat the entries, which gives a second
    // reference for walks that collect such details. The doubled backslash leaves the newline
    // escape for find to interpret.
    const double find_stat = quellorn::bench::median_ms(rounds, [&] { run_find({"find", root, "-printf", "%y %s %T@ %p\\n"}); });
    const double listing = quellorn::bench::median_ms(rounds, [&] { listed = quellorn::fs::list_tree(root_fd, root, {}).size(); });
    // The tree is walked again here, so this time covers walk and conversion together; the plain
    // listing time has to be subtracted to see what JSON costs.
    const double listing_json = quellorn::bench::median_ms(rounds, [&] {
        json_bytes = quellorn::app::result_to_json(quellorn::fs::list_tree(root_fd, root, {})).size();
    });
    const double snapshot = quellorn::bench::median_ms(rounds, [&] { snapshotted = quellorn::fs::snapshot_tree(root_fd).entries.size(); });
    const double snapshot_json = quellorn::bench::median_ms(rounds, [&] {
        json_bytes = quellorn::app::result_to_json(quellorn::fs::snapshot_tree(root_fd)).size();
    });

    std::printf("tree: %zu files, %zu entries listed, %zu files in the snapshot (%s)\n", made, listed, snapshotted,
                root.c_str());
    std::printf("median of %d rounds after a warm-up, warm caches\n\n", rounds);
    std::printf("%-36s %10s %14s %14s\n", "walk", "ms", "x find", "x find -printf");
    // A ratio above 1 means slower than find: 30 ms against 20 ms for plain find and 60 ms for the
    // detailed one prints 1.50 and 0.50.
    auto row = [&](const char* name, double ms) {
        std::printf("%-36s %10.1f %14.2f %14.2f\n", name, ms, ms / find_plain, ms / find_stat);
    };
    row("find", find_plain);
    row("find -printf (stat of every entry)", find_stat);
    row("recursive listing", listing);
    row("recursive listing + JSON answer", listing_json);
    row("snapshot", snapshot);
    row("snapshot + JSON answer", snapshot_json);
    std::printf("\n(last JSON answer: %zu bytes)\n", json_bytes);
    ::close(root_fd);
    // root is the "tree" folder inside the mkdtemp folder, so removing its parent clears both.
    std::filesystem::remove_all(std::filesystem::path(root).parent_path());
    return 0;
}
