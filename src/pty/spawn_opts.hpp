// The `opts` argument of pty_spawn.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "json/describe.hpp"

namespace quellorn::pty {

struct SpawnOpts {
    std::string hive_id;  // kept as given; groups sessions for kill_hive and the statistics
    std::string cmd;
    std::vector<std::string> args;
    std::string cwd;
    std::map<std::string, std::string> env;  // added to, or replacing in, the program's environment
    std::uint16_t cols = 0;
    std::uint16_t rows = 0;
    // The page acknowledges processed output with pty_ack; the reader waits for
    // it. Without it, output that the page does not take in fast enough is dropped.
    bool flow_control = true;
};

inline auto json_record(json::Tag<SpawnOpts>) {
    using T = SpawnOpts;
    return json::record("SpawnOpts", json::required("hive_id", &T::hive_id), json::required("cmd", &T::cmd),
                        json::defaulted("args", &T::args), json::required("cwd", &T::cwd),
                        json::defaulted("env", &T::env), json::required("cols", &T::cols),
                        json::required("rows", &T::rows), json::defaulted("flow_control", &T::flow_control));
}

}  // namespace quellorn::pty
