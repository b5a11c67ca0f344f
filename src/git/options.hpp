// The option records of git_log, git_diff and git_push, as the page sends them.
#pragma once

#include <optional>
#include <string>

#include "json/decode.hpp"
#include "json/describe.hpp"

namespace quellorn::git {

// An empty optional means the caller sent no such member; the fallbacks noted beside the members
// are not stored here, so the code that runs the log has to supply them.
struct LogOpts {
    std::optional<json::Usize> limit;  // none: 50
    std::optional<std::string> branch;  // none: HEAD
    std::optional<std::string> file;
};
inline auto json_record(json::Tag<LogOpts>) {
    using T = LogOpts;
    return json::record("LogOpts",
                        json::optional_defaulted("limit", &T::limit),
                        json::optional_defaulted("branch", &T::branch),
                        json::optional_defaulted("file", &T::file));
}

enum class DiffSide { Head, Index, Workdir };
// Each word is paired with its enumerator explicitly, so reordering the enum changes nothing for
// the page, while a new side needs its own entry here.
constexpr auto json_variants(json::Tag<DiffSide>) {
    return json::variants<DiffSide>(
        {{"head", DiffSide::Head}, {"index", DiffSide::Index}, {"workdir", DiffSide::Workdir}});
}

// With no member sent, the initialisers stand and the record asks for Head against Workdir. The
// two commits are separate optionals, so one may be present without the other, and nothing in this
// record rejects that.
struct DiffOpts {
    std::optional<std::string> file;
    DiffSide from = DiffSide::Head;
    DiffSide to = DiffSide::Workdir;
    std::optional<std::string> commit_a;
    std::optional<std::string> commit_b;
};
inline auto json_record(json::Tag<DiffOpts>) {
    using T = DiffOpts;
    // "from" and "to" use defaulted because their members are plain enums with a starting value;
    // the others are optionals, where absence itself is kept.
    return json::record("DiffOpts",
                        json::optional_defaulted("file", &T::file),
                        json::defaulted("from", &T::from),
                        json::defaulted("to", &T::to),
                        json::optional_defaulted("commit_a", &T::commit_a),
                        json::optional_defaulted("commit_b", &T::commit_b));
}

// Read, type-checked and not used: pushing is not offered.
struct PushOpts {
    std::optional<std::string> remote;
    std::optional<std::string> branch;
};
inline auto json_record(json::Tag<PushOpts>) {
    using T = PushOpts;
    return json::record("PushOpts",
                        json::optional_defaulted("remote", &T::remote),
                        json::optional_defaulted("branch", &T::branch));
}

}  // namespace quellorn::git
