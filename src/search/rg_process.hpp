// Starting ripgrep: where its executable is found (never on the search path),
// the argument vector it is given, and the process itself. Nothing the page
// sends becomes an option: the pattern and the root follow "--", each glob is an
// argument of its own after "-g", and "--no-config" keeps a configuration file
// named by the environment out.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors/search_error.hpp"
#include "search/options.hpp"
#include "util/child_process.hpp"

namespace quellorn::search {

// The platform part of the development location's folder and file names
// ("x86_64-unknown-linux-gnu").
std::string_view rg_target_triple();

// Where to look for "rg", first hit wins: `program_dir` (the folder of the
// program's own executable), then under `dev_root`: "bin/rg/<triple>/rg" and
// "bin/rg/rg-<triple>". An unknown folder is skipped.
struct RgLookup {
    std::optional<std::filesystem::path> program_dir;
    std::optional<std::filesystem::path> dev_root;

    // The running program's folder and the parent of the folder it was built from.
    static RgLookup for_running_program();
};

// The rg executable, or binary_not_found. A candidate counts only when it is a
// file (a link to one included), not a folder.
[[nodiscard]] std::expected<std::filesystem::path, SearchError> locate_rg_binary(const RgLookup& lookup);

// The arguments after the program's name, in their fixed order.
std::vector<std::string> rg_arguments(const RgOpts& opts, const std::string& root);

// Starts rg with standard input and error on /dev/null and its output piped; the
// working folder and environment are this program's. io with the system's text
// when it cannot be started.
[[nodiscard]] std::expected<std::unique_ptr<util::ChildProcess>, SearchError> spawn_rg(const std::filesystem::path& rg,
                                                                          const std::vector<std::string>& args);

}  // namespace quellorn::search
