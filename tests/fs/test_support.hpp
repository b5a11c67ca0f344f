// Real folders for the file-system tests: temporary trees, files written and
// read back, a private environment, and a dispatcher with the file commands.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/events/app_fs_change_sink.hpp"
#include "fs/fs_watchers.hpp"
#include "fs/hive_roots.hpp"
#include "json/writer.hpp"
#include "../app/harness.hpp"
#include "../support/temp_files.hpp"

namespace quellorn::testing {

namespace stdfs = std::filesystem;


// Names directly inside a folder, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs `body` in a child process and answers what it returned; nothing when
// it answered a text starting with "\x01" (it could not run there).
inline std::optional<std::string> run_in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(fds[0]);
        const std::string result = body();
        (void)!::write(fds[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (out.starts_with('\x01')) return std::nullopt;
    return out;
}

// Runs `body` without the privileges that let root ignore file permissions:
// in a child process as the user and group 65534 ("nobody") when the tests run
// as root, directly otherwise. Nothing when privileges cannot be dropped.
inline std::optional<std::string> run_unprivileged(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    return run_in_child([&]() -> std::string {
        if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0)
            return body();
        return "\x01" "cannot drop privileges";
    });
}

// `text` as a JSON string literal.
inline std::string js(const std::string& text) {
    std::string out;
    json::escape_text(out, text);
    return out;
}

// A dispatcher with the file commands and their managed state, as setup registers it.
class FsHarness {
public:
    FsHarness() : h(app::commands::fs_commands()) {
        h.states.manage(roots);
        h.states.manage(app::make_fs_watchers(h.app));
    }

    Answer call(const std::string& name, const std::string& args = "{}") { return h.call(name, args); }

    // The "fs:change" payloads recorded so far.
    std::vector<std::string> changes() const {
        std::vector<std::string> out;
        for (const auto& e : h.app->events())
            if (e.name == "fs:change") out.push_back(e.payload);
        return out;
    }

    // Waits until `done` holds for the recorded changes; false after `limit`.
    bool wait_for_changes(const std::function<bool(const std::vector<std::string>&)>& done,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(changes())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done(changes());
    }

    std::shared_ptr<fs::HiveRoots> roots = std::make_shared<fs::HiveRoots>();
    DispatchHarness h;
};

// One member of every object of a JSON array answer, in order.
inline std::vector<std::string> member_of_each(const std::string& answer_json, const char* member) {
    std::vector<std::string> out;
    auto parsed = json::parse(answer_json);
    if (!parsed || !parsed->is_array()) return {"<not an array: " + answer_json + ">"};
    for (const auto& element : parsed->as_array()) {
        const json::Value* v = element.find(member);
        out.push_back(v && v->is_string() ? v->as_string() : "<missing>");
    }
    return out;
}

inline std::string change_json(const std::string& handle, const std::string& path, const std::string& kind) {
    return "{\"handle\":" + js(handle) + ",\"path\":" + js(path) + ",\"kind\":\"" + kind + "\"}";
}

}  // namespace quellorn::testing
