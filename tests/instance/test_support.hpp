// Temp folders and child processes for the instance tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/unique_fd.hpp"

namespace quellorn::test {

// A stream socket connected to the Unix socket at `path`; empty when nobody listens there.
util::UniqueFd connect_to(const std::filesystem::path& path);

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ChildCommand {
    std::vector<std::string> args;  // args[0] is the program
    // Variables to set (a value) or remove (nullopt); the rest of the environment is inherited.
    std::map<std::string, std::optional<std::string>> env;
    std::filesystem::path cwd;  // empty: the test's own
};

struct ChildResult {
    int exit_code = -1;  // -1 when ended by a signal
    std::string out, err;
};

class Child {
public:
    explicit Child(const ChildCommand& command);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();  // kills and reaps a child that was never waited for

    pid_t pid() const { return pid_; }
    // True once the child has ended; does not reap it.
    bool has_ended() const;
    // Reads both output streams to their end, then reaps the child.
    ChildResult wait();
    // One line of the child's standard output, without its line feed.
    std::string read_line();
    // Asks the child to end (SIGTERM) and reaps it.
    void terminate();

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
};

ChildResult run_child(const ChildCommand& command);

inline const char* helper_path() { return INSTANCE_TEST_HELPER; }

// The full path of `program` found on PATH, or empty.
std::string find_program(const std::string& program);

}  // namespace quellorn::test
