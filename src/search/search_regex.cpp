/*
 * Compiles search patterns with RE2 and words the errors for those it refuses. check_pattern gives
 * RE2's verdict, rg_accepts_pattern asks ripgrep itself, and pattern_refused combines both answers
 * into one error; build_search_regex makes the expression for matching in-process.
 */
#include "search/search_regex.hpp"

#include "util/child_process.hpp"

namespace quellorn::search {
namespace {

RE2::Options quiet_options() {
    RE2::Options options;
    // Errors are returned to the caller, so RE2 need not log them as well.
    options.set_log_errors(false);
    return options;
}

}  // namespace

std::expected<void, std::string> check_pattern(const std::string& pattern) {
    RE2 re(pattern, quiet_options());
    if (!re.ok()) return std::unexpected(re.error());
    return {};
}

SearchError pattern_refused(const std::string& pattern, const std::string& engine_error, bool rg_accepts) {
    if (!rg_accepts) return SearchError::invalid_regex(pattern);
    return SearchError::invalid_regex("ripgrep accepts the pattern " + pattern +
                                      " but the program's pattern check (RE2) does not: " + engine_error);
}

bool rg_accepts_pattern(const std::filesystem::path& rg, const std::string& pattern) {
    util::ChildSpec spec;
    spec.program = rg.string();
    // The "--" keeps a pattern such as "-v" from being read as an option, and "--no-config" keeps
    // a user's configuration file from changing the result.
    spec.args = {"--no-config", "--no-messages", "--", pattern, "/dev/null"};
    spec.stdin_stream = util::ChildStream::Null;
    spec.stdout_stream = util::ChildStream::Null;
    spec.stderr_stream = util::ChildStream::Null;
    auto child = util::ChildProcess::spawn(spec);
    // An rg that cannot start counts as not accepting, which leads pattern_refused to the plain
    // error.
    if (!child) return false;
    // 0 or 1: the pattern compiled (found or not found); 2: an error.
    const util::ExitOutcome outcome = (*child)->wait();
    return outcome.kind == util::ExitOutcome::Kind::Exited && outcome.value < 2;
}

std::expected<std::unique_ptr<const RE2>, SearchError> build_search_regex(const RgOpts& opts) {
    std::string expression = opts.regex ? opts.pattern : RE2::QuoteMeta(opts.pattern);
    // The group makes both boundaries apply to every alternative: without it, foo|bar would become
    // \bfoo|bar\b and match "food".
    if (opts.whole_word) expression = "\\b(?:" + expression + ")\\b";
    RE2::Options options = quiet_options();
    options.set_case_sensitive(!opts.case_insensitive);
    auto re = std::make_unique<const RE2>(expression, options);
    if (!re->ok()) return std::unexpected(SearchError::invalid_regex(re->error()));
    return re;
}

}  // namespace quellorn::search
