// Real repositories for the git tests: temporary folders, the git command line
// as a fixture tool with its configuration cut off from the machine's, and a
// dispatcher with the git commands, the hive roots and the repository cache.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <git2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "fs/hive_roots.hpp"
#include "git/libgit2_library.hpp"
#include "git/repo_cache.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "../app/harness.hpp"
#include "../support/temp_files.hpp"

extern char** environ;

namespace quellorn::testing {

namespace stdfs = std::filesystem;


struct ProcessResult {
    int status = -1;  // exit status, -1 when it did not exit normally
    std::string out;
};

// Runs `argv` in `cwd` with the environment plus `extra`, collecting stdout;
// stderr goes to the test's own.
inline ProcessResult run_process(const std::vector<std::string>& argv, const std::string& cwd,
                                 const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& s : argv_copy) args.push_back(s.data());
    args.push_back(nullptr);

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ProcessResult result;
    if (rc != 0) {
        ::close(pipe_fds[0]);
        return result;
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The git command line, isolated from the machine's configuration.
inline std::map<std::string, std::string> git_env() {
    return {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_TERMINAL_PROMPT", "0"}};
}

inline std::string testing_join(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += a + " ";
    return s;
}

inline std::string git(const std::string& dir, const std::vector<std::string>& args,
                       std::map<std::string, std::string> extra = {}) {
    std::vector<std::string> argv = {"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    for (const auto& [k, v] : git_env()) extra.emplace(k, v);
    auto r = run_process(argv, dir, extra);
    EXPECT_EQ(r.status, 0) << "git failed in " << dir << ": " << testing_join(args);
    return r.out;
}

// A repository in a fresh folder, with a local identity and commits at fixed,
// increasing times (so ids and time order are stable).
class Repo {
public:
    Repo() {
        git(dir.path(), {"init", "-q", "-b", "main"});
        git(dir.path(), {"config", "user.name", "Ada Fixture"});
        git(dir.path(), {"config", "user.email", "ada@example.test"});
    }
    const std::string& path() const { return dir.path(); }
    std::string operator/(const std::string& relative) const { return dir / relative; }

    void write(const std::string& relative, const std::string& bytes) const { write_file(dir / relative, bytes); }
    std::string read(const std::string& relative) const { return read_file(dir / relative); }
    std::string run(const std::vector<std::string>& args) { return git(dir.path(), args, dated()); }

    // Stages everything and commits; answers the new commit's id.
    std::string commit_all(const std::string& message) {
        run({"add", "-A"});
        run({"commit", "-q", "--allow-empty", "-m", message});
        return head();
    }
    std::string head() { return trim_line(run({"rev-parse", "HEAD"})); }

    static std::string trim_line(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        return s;
    }

    TempDir dir;

private:
    std::map<std::string, std::string> dated() {
        const std::string date = std::to_string(1'700'000'000 + 60 * ++ticks_) + " +0000";
        return {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}};
    }
    int ticks_ = 0;
};

// The git commands (and the file commands, for hive registration) behind a
// dispatcher, with the managed states they take.
class GitHarness {
public:
    GitHarness() : entries(table()), harness(entries) {
        roots = std::make_shared<fs::HiveRoots>();
        cache = std::make_shared<git::RepoCache>();
        harness.states.manage(roots);
        harness.states.manage(cache);
    }

    static std::vector<app::CommandEntry> table() {
        std::vector<app::CommandEntry> all;
        for (auto group : {app::commands::git_commands(), app::commands::fs_commands()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }

    void register_root(const std::string& path, const std::string& id = "hive") {
        ASSERT_TRUE(roots->register_root(id, path).has_value()) << path;
    }

    // The answer as the page sees it: the success text, or the failure as JSON text.
    Answer call(const std::string& name, const std::string& args_json) { return harness.call(name, args_json); }

    // The success text of a call that must succeed.
    std::string ok(const std::string& name, const std::string& args_json) {
        auto a = call(name, args_json);
        EXPECT_TRUE(a.ok) << name << " " << args_json << " failed: " << a.json;
        return a.json;
    }
    // The failure text of a call that must fail.
    std::string fails(const std::string& name, const std::string& args_json) {
        auto a = call(name, args_json);
        EXPECT_FALSE(a.ok) << name << " " << args_json << " succeeded: " << a.json;
        return a.json;
    }

    std::vector<app::CommandEntry> entries;  // outlives the dispatcher that points into it
    DispatchHarness harness;
    std::shared_ptr<fs::HiveRoots> roots;
    std::shared_ptr<git::RepoCache> cache;
};

// A JSON string literal of `text`, for building argument objects.
inline std::string q(const std::string& text) {
    std::string out;
    json::escape_text(out, text);
    return out;
}

// The arguments of the commands that take a repository root and a list of paths.
inline std::string paths_args(const std::string& root, const std::vector<std::string>& paths) {
    std::string list;
    for (const auto& p : paths) list += (list.empty() ? "" : ",") + q(p);
    return "{\"root\":" + q(root) + ",\"paths\":[" + list + "]}";
}

// The parsed answer, for checks on parts of it.
inline json::Value parse(const std::string& text) {
    auto v = json::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : json::Value();
}

// Every process of the git tests gets a private home, trash and libgit2
// configuration: the machine's identity can make no test pass or fail.
class IsolatedGitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<TempDir>();
        ::setenv("HOME", home_->path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (*home_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (*home_ / "config").c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
        stdfs::create_directories(*home_ / "empty-config");
        git::ensure_libgit2();
        const std::string empty = *home_ / "empty-config";
        for (int level : {GIT_CONFIG_LEVEL_PROGRAMDATA, GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG,
                          GIT_CONFIG_LEVEL_GLOBAL})
            git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, empty.c_str());
    }
    void TearDown() override { home_.reset(); }
    const std::string& home() const { return home_->path(); }

private:
    std::unique_ptr<TempDir> home_;
};

}  // namespace quellorn::testing
