// git_status on a generated repository of 50,000 files with 500 changes,
// against `git status --porcelain` on the same repository in the same run;
// prints each as a ratio to the git command line.
// Usage: git_status_bench [files] [changes] [rounds] [folder for the repository]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/dispatcher.hpp"
#include "app/serial_lanes.hpp"
#include "fs/hive_roots.hpp"
#include "git/libgit2_library.hpp"
#include "git/repo_cache.hpp"
#include "git/status.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "../support/median_time.hpp"

// Generates a git repository with a known spread of changes and times four ways of getting its
// status: two git command lines, the program's git_status command through the dispatcher, and the
// status function called directly on an open repository. Comparing the last two separates the cost
// of dispatch and the JSON answer from that of the status work. Setup must finish before any
// timing, since all four read the same working tree. The repository handle, lanes and runtime are
// released before the folder is deleted.
extern char** environ;

namespace {

using namespace quellorn;
using Clock = std::chrono::steady_clock;

class NullApp : public runtime::AppHandle {
public:
    std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
    void present_main_window() override {}
    std::filesystem::path local_data_dir() const override { return {}; }
    std::filesystem::path config_dir() const override { return {}; }
};

// Runs a command line with git's configuration cut off from the machine's and
// its output thrown away; false when it fails.
bool run(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    env_text.emplace_back("GIT_CONFIG_GLOBAL=/dev/null");
    env_text.emplace_back("GIT_CONFIG_NOSYSTEM=1");
    std::vector<char*> envp, argv;
    // Pointers are taken only once env_text is complete. Adding another string could move the
    // vector's storage and leave earlier pointers dangling.
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    // argv needs mutable characters, so the arguments are copied and the pointers refer to the
    // copy, which lives until the function returns.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Changes folder in the child alone; this process keeps its own working directory.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code, so WIFEXITED is tested first and such an end
    // counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void write_text(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

// 50 folders of 20 folders of short source files, committed; then `changes`
// changes spread over the tree: four in five files modified, one in ten
// deleted, one in ten new and untracked.
bool generate_repository(const std::string& root, int files, int changes) {
    std::filesystem::create_directories(root);
    if (!run({"git", "init", "-q", "-b", "main"}, root)) return false;
    const int per_folder = std::max(1, files / 1000);
    std::vector<std::string> paths;
    const std::string text = "export const value = 42; // a line of source text that an editor would show\n";
    for (int a = 0; a < 50 && static_cast<int>(paths.size()) < files; ++a)
        for (int b = 0; b < 20 && static_cast<int>(paths.size()) < files; ++b) {
            const std::string dir = root + "/pkg" + std::to_string(a) + "/mod" + std::to_string(b);
            std::filesystem::create_directories(dir);
            for (int f = 0; f < per_folder && static_cast<int>(paths.size()) < files; ++f) {
                paths.push_back(dir + "/file" + std::to_string(f) + ".ts");
                write_text(paths.back(), text);
            }
        }
    if (!run({"git", "add", "-A"}, root)) return false;
    // Name and email are passed on the command line because the global and system configuration,
    // where git would normally find them, are switched off in run.
    if (!run({"git", "-c", "user.name=Bench", "-c", "user.email=bench@example.test", "commit", "-q", "-m", "tree"}, root))
        return false;
    // Past the index's own second, so no entry is "racily clean" and both sides
    // compare file stamps rather than contents.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Stores the current file stamps in the index before the changes are made, so the timed status
    // calls can pass over untouched files without reading them.
    if (!run({"git", "update-index", "-q", "--refresh"}, root)) return false;
    // Spreads the changes evenly: 50,000 files and 500 changes give a step of 100, so files 0,
    // 100, 200 and so on up to 49,900 are picked.
    const std::size_t step = std::max<std::size_t>(1, paths.size() / static_cast<std::size_t>(changes));
    for (int i = 0; i < changes; ++i) {
        const std::string& path = paths[(static_cast<std::size_t>(i) * step) % paths.size()];
        // Of every ten picks, number 8 is deleted, number 9 gets a new file beside it and the
        // other eight are modified, so 500 changes make 50, 50 and 400. A new file such as
        // file0.ts.new.ts sits among tracked files, so git lists it by itself and not as a whole
        // untracked folder. The modified text is longer than the original, so the size alone
        // reveals the change.
        if (i % 10 == 8) std::filesystem::remove(path);
        else if (i % 10 == 9) write_text(path + ".new.ts", "export const added = 1;\n");
        else write_text(path, text + "// changed\n");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 50'000;
    const int changes = argc > 2 ? std::atoi(argv[2]) : 500;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 9;
    std::string base = argc > 4 ? argv[4] : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/quellorn-git-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string root = std::filesystem::canonical(pattern).string() + "/repo";
    if (!generate_repository(root, files, changes)) {
        std::fprintf(stderr, "cannot build the repository with git\n");
        return 1;
    }

    // libgit2 has to be initialised before its other functions are used, including the direct
    // git_repository_open further down.
    git::ensure_libgit2();
    auto roots = std::make_shared<fs::HiveRoots>();
    (void)roots->register_root("bench", root);
    app::StateRegistry states;
    states.manage(roots);
    states.manage(std::make_shared<git::RepoCache>());
    app::SerialLanes lanes;
    runtime::AsyncRuntime runtime(2, 4);
    app::Dispatcher dispatcher(app::commands::git_commands(), states, lanes, runtime);
    lanes.start();
    auto handle = std::make_shared<NullApp>();
    // A lambda called on the spot builds the JSON text once, outside the timing. The path is
    // escaped because the folder comes from the command line; the quotes around it must come from
    // escape_text, as none are added here.
    const std::string args = "{\"root\":" + [&] {
        std::string q;
        json::escape_text(q, root);
        return q;
    }() + "}";

    std::size_t answer_bytes = 0;
    bool answered_ok = false;
    // Sends one command and blocks until its reply arrives. A promise can be fulfilled only once,
    // so each call creates its own. Parsing the arguments is part of the measured time.
    auto status_command = [&] {
        std::promise<runtime::Reply> promise;
        auto future = promise.get_future();
        runtime::ReplyChannel reply([&](runtime::Reply r) { promise.set_value(std::move(r)); });
        dispatcher.invoke_handler(runtime::CommandCall{"git_status", json::parse(args).value(), handle, std::move(reply)});
        auto r = future.get();
        answered_ok = r.ok;
        answer_bytes = r.success_json.size();
    };
    std::size_t entries = 0;
    // Opened once before the rounds, so status_body measures the collection without the cost of
    // opening the repository.
    git_repository* repo = nullptr;
    git_repository_open(&repo, root.c_str());
    auto status_body = [&] {
        auto s = git::collect_status(repo);
        // A failed collection counts as 0 entries, which shows up in the printed summary.
        entries = s ? s->changes.size() + s->staged.size() + s->untracked.size() : 0;
    };

    // This time is the divisor for all rows in the table, so its own row prints 1.00.
    const double cli = quellorn::bench::median_ms(rounds, [&] { run({"git", "status", "--porcelain"}, root); });
    const double cli_all = quellorn::bench::median_ms(rounds, [&] { run({"git", "status", "--porcelain", "--untracked-files=all"}, root); });
    const double command = quellorn::bench::median_ms(rounds, status_command);
    const double body = quellorn::bench::median_ms(rounds, status_body);
    git_repository_free(repo);
    lanes.stop();
    runtime.shutdown();

    std::printf("repository: %d files, %d changes, %zu status entries, answer %zu bytes%s (%s)\n", files, changes,
                entries, answer_bytes, answered_ok ? "" : " [FAILED]", root.c_str());
    std::printf("median of %d rounds after a warm-up, warm caches\n\n", rounds);
    std::printf("%-52s %10s %18s\n", "status", "ms", "x git --porcelain");
    auto row = [&](const char* name, double ms) { std::printf("%-52s %10.1f %18.2f\n", name, ms, ms / cli); };
    row("git status --porcelain", cli);
    row("git status --porcelain --untracked-files=all", cli_all);
    row("git_status command (dispatcher, frame, JSON answer)", command);
    row("collect_status body alone", body);
    std::filesystem::remove_all(std::filesystem::path(root).parent_path());
    // The flag holds the outcome of the last git_status round, and a failed reply there becomes
    // exit code 1.
    return answered_ok ? 0 : 1;
}
