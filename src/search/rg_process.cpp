/*
 * Finds the rg executable, builds its arguments and starts it. The RgLookup from
 * for_running_program tells locate_rg_binary which folders to try; the path found there and the
 * list from rg_arguments are what spawn_rg takes. No state is kept between the calls, and the
 * search errors come back as values.
 */
#include "search/rg_process.hpp"

#include <unistd.h>

#include <system_error>

namespace quellorn::search {
namespace {

bool is_file(const std::filesystem::path& candidate) {
    // With an error code the check does not throw: a missing or unreachable path is simply not a
    // file, and the lookup moves on to the next place.
    std::error_code ignored;
    return std::filesystem::is_regular_file(candidate, ignored);
}

}  // namespace

std::string_view rg_target_triple() { return QUELLORN_RG_TARGET_TRIPLE; }

RgLookup RgLookup::for_running_program() {
    RgLookup lookup;
    std::error_code failed;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", failed);
    // If the link cannot be read, program_dir stays empty and only the development folder is
    // searched.
    if (!failed) lookup.program_dir = exe.parent_path();
    lookup.dev_root = std::filesystem::path(QUELLORN_RG_DEV_ROOT);
    return lookup;
}

std::expected<std::filesystem::path, SearchError> locate_rg_binary(const RgLookup& lookup) {
    if (lookup.program_dir) {
        auto beside = *lookup.program_dir / "rg";
        if (is_file(beside)) return beside;
    }
    if (lookup.dev_root) {
        const auto folder = *lookup.dev_root / "bin" / "rg";
        auto in_triple = folder / std::string(rg_target_triple()) / "rg";
        if (is_file(in_triple)) return in_triple;
        auto named = folder / ("rg-" + std::string(rg_target_triple()));
        if (is_file(named)) return named;
    }
    return std::unexpected(SearchError::binary_not_found("no rg binary found next to current_exe or under bin/rg/" +
                                                         std::string(rg_target_triple()) + "/"));
}

std::vector<std::string> rg_arguments(const RgOpts& opts, const std::string& root) {
    std::vector<std::string> args = {"--json", "--no-config", "--no-messages"};
    if (opts.case_insensitive) args.emplace_back("-i");
    // Ripgrep takes a pattern as a regular expression by default; without -F a literal "a.b" would
    // also find "axb".
    if (!opts.regex) args.emplace_back("-F");
    if (opts.whole_word) args.emplace_back("-w");
    if (opts.search_hidden) args.emplace_back("--hidden");
    if (opts.follow_symlinks) args.emplace_back("-L");
    for (const auto& glob : opts.glob) {
        args.emplace_back("-g");
        args.push_back(glob);
    }
    // Excludes must follow the includes: ripgrep lets the later of two matching globs decide, so
    // with "*.cpp" and then "!gen.cpp", gen.cpp stays out.
    for (const auto& glob : opts.exclude_glob) {
        args.emplace_back("-g");
        args.push_back("!" + glob);
    }
    // Tests for presence, not for zero: a given 0 is still passed on as "-m 0", while an absent
    // value sets no limit.
    if (opts.max_results) {
        args.emplace_back("-m");
        args.push_back(std::to_string(*opts.max_results));
    }
    if (opts.context_before != 0) {
        args.emplace_back("-B");
        args.push_back(std::to_string(opts.context_before));
    }
    if (opts.context_after != 0) {
        args.emplace_back("-A");
        args.push_back(std::to_string(opts.context_after));
    }
    args.emplace_back("--");
    args.push_back(opts.pattern);
    args.push_back(root);
    return args;
}

std::expected<std::unique_ptr<util::ChildProcess>, SearchError> spawn_rg(const std::filesystem::path& rg,
                                                                          const std::vector<std::string>& args) {
    util::ChildSpec spec;
    spec.program = rg.string();
    spec.args = args;
    spec.stdin_stream = util::ChildStream::Null;
    spec.stdout_stream = util::ChildStream::Pipe;
    // Only the output is piped; a piped standard error would need a reader too, or rg could block
    // once that pipe was full.
    spec.stderr_stream = util::ChildStream::Null;
    auto child = util::ChildProcess::spawn(spec);
    if (!child) return std::unexpected(SearchError::io(child.error()));
    return std::move(*child);
}

}  // namespace quellorn::search
