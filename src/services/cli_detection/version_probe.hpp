// Runs an agent CLI's version command once, under a deadline, and collects what
// it printed. The probe runs in a process group of its own, so that a probe
// that overstays its deadline is killed with everything it started, and reaped.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quellorn::cli {

struct ProbeRun {
    enum class End {
        Exited,      // ended by itself; see `success`
        Timeout,     // still running (or still holding its output open) at the deadline
        SpawnError,  // could not be started, or waiting or reading failed
    };
    End end = End::SpawnError;
    bool success = false;  // exit status 0
    std::string out;
    std::string err;
};

// `program` with `args` after it (the first one an argument, not a program
// name), standard input from /dev/null, the program's environment with
// NO_COLOR=1, the current folder inherited.
ProbeRun run_version_probe(const std::string& program, const std::vector<std::string>& args,
                           std::chrono::nanoseconds timeout);

}  // namespace quellorn::cli
