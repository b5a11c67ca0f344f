// Every variant of the ten error types as the page receives it: the compact
// text of its payload, tag first, `message` only where the variant has data.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "errors/db_error_wire.hpp"
#include "errors/error_payload.hpp"
#include "errors/fs_error.hpp"
#include "errors/git_clone_error.hpp"
#include "errors/git_error.hpp"
#include "errors/hive_launch_error.hpp"
#include "errors/pty_error.hpp"
#include "errors/search_error.hpp"
#include "errors/ts_error.hpp"
#include "errors/worker_diff_error.hpp"
#include "errors/worker_spawn_error.hpp"
#include "json/writer.hpp"

namespace quellorn::errors {
namespace {

// Checked at compile time, so a type that stops satisfying HasJsonPayload breaks the build before
// any test can run.
static_assert(HasJsonPayload<FsError> && HasJsonPayload<GitError> && HasJsonPayload<GitCloneError> &&
              HasJsonPayload<TsError> && HasJsonPayload<SearchError> && HasJsonPayload<HiveLaunchError> &&
              HasJsonPayload<WorkerDiffError> && HasJsonPayload<WorkerSpawnError> && HasJsonPayload<PtyError> &&
              HasJsonPayload<DbErrorWire>);
// The opposite case: a HasJsonPayload that accepted everything would pass the assertion above but
// fail here.
static_assert(!HasJsonPayload<std::string>);

// Goes through both steps, the type's own to_json_value and then the JSON writer, so a change in
// either one shows up in the compared text.
template <class E>
std::string payload(const E& e) {
    return json::to_string(e.to_json_value());
}

// Exact text is compared, so key order, spacing and the name of the tag key all count. The tag is
// `code` for FsError, GitError, GitCloneError, TsError and SearchError, and `kind` for the other
// five types. A variant name shared by two types need not have the same shape: `sandbox` nests a
// whole FsError payload in TsError but holds plain text in SearchError, and `not_found` is bare in
// FsError but has a message in PtyError.
TEST(ErrorPayloadTest, Catalogue) {
    // Data keeps its own JSON type: a number for file_too_large, an object for timeout, text for
    // most others. PtyError differs in that its message is a finished sentence, so
    // limit_exceeded(64) gives "limit exceeded: max 64", and even its variants without an argument
    // have one. The row with "(os error 13)" needs the raw-string delimiter j, because the )"
    // inside its text would otherwise end the literal early.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {payload(FsError::empty_path()), R"({"code":"empty_path"})"},
        {payload(FsError::path_escape()), R"({"code":"path_escape"})"},
        {payload(FsError::no_hive_root()), R"({"code":"no_hive_root"})"},
        {payload(FsError::not_found()), R"({"code":"not_found"})"},
        {payload(FsError::already_exists()), R"({"code":"already_exists"})"},
        {payload(FsError::file_too_large(10485761)), R"({"code":"file_too_large","message":10485761})"},
        {payload(FsError::invalid_utf8()), R"({"code":"invalid_utf8"})"},
        {payload(FsError::watch_handle_not_found()), R"({"code":"watch_handle_not_found"})"},
        {payload(FsError::trash("no trash")), R"({"code":"trash","message":"no trash"})"},
        {payload(FsError::watcher("inotify limit")), R"({"code":"watcher","message":"inotify limit"})"},
        {payload(FsError::io("Permission denied (os error 13)")),
         R"j({"code":"io","message":"Permission denied (os error 13)"})j"},

        {payload(GitError::not_a_repo()), R"({"code":"not_a_repo"})"},
        {payload(GitError::path_escape()), R"({"code":"path_escape"})"},
        {payload(GitError::no_signature()), R"({"code":"no_signature"})"},
        {payload(GitError::merge_in_progress()), R"({"code":"merge_in_progress"})"},
        {payload(GitError::conflict()), R"({"code":"conflict"})"},
        {payload(GitError::not_implemented()), R"({"code":"not_implemented"})"},
        {payload(GitError::invalid_argument("bad ref")), R"({"code":"invalid_argument","message":"bad ref"})"},
        {payload(GitError::timeout("git_status", 1500)),
         R"({"code":"timeout","message":{"command":"git_status","elapsed_ms":1500}})"},
        {payload(GitError::other("x")), R"({"code":"other","message":"x"})"},

        {payload(GitCloneError::invalid_url("u")), R"({"code":"invalid_url","message":"u"})"},
        {payload(GitCloneError::destination_exists("/d")), R"({"code":"destination_exists","message":"/d"})"},
        {payload(GitCloneError::destination_outside_allowed_roots("/e")),
         R"({"code":"destination_outside_allowed_roots","message":"/e"})"},
        {payload(GitCloneError::no_home_dir()), R"({"code":"no_home_dir"})"},
        {payload(GitCloneError::auth()), R"({"code":"auth"})"},
        {payload(GitCloneError::network("reset")), R"({"code":"network","message":"reset"})"},
        {payload(GitCloneError::other("o")), R"({"code":"other","message":"o"})"},

        {payload(TsError::sandbox(FsError::path_escape())), R"({"code":"sandbox","message":{"code":"path_escape"}})"},
        {payload(TsError::sandbox(FsError::file_too_large(3))),
         R"({"code":"sandbox","message":{"code":"file_too_large","message":3}})"},
        {payload(TsError::io("e")), R"({"code":"io","message":"e"})"},
        {payload(TsError::invalid_utf8()), R"({"code":"invalid_utf8"})"},
        {payload(TsError::parser_setup("p")), R"({"code":"parser_setup","message":"p"})"},
        {payload(TsError::parse_failed()), R"({"code":"parse_failed"})"},
        {payload(TsError::query_build("q")), R"({"code":"query_build","message":"q"})"},

        {payload(SearchError::sandbox("s")), R"({"code":"sandbox","message":"s"})"},
        {payload(SearchError::binary_not_found("rg")), R"({"code":"binary_not_found","message":"rg"})"},
        {payload(SearchError::invalid_regex("(")), R"({"code":"invalid_regex","message":"("})"},
        {payload(SearchError::io("i")), R"({"code":"io","message":"i"})"},
        {payload(SearchError::unknown_search_id()), R"({"code":"unknown_search_id"})"},

        {payload(HiveLaunchError::db("d")), R"({"kind":"db","message":"d"})"},
        {payload(HiveLaunchError::vrask_memory_init("mkdir failed")),
         R"({"kind":"vrask_memory_init","message":"mkdir failed"})"},
        {payload(HiveLaunchError::invalid("v")), R"({"kind":"invalid","message":"v"})"},

        {payload(WorkerDiffError::path_traversal("../x")), R"({"kind":"path_traversal","message":"../x"})"},
        {payload(WorkerDiffError::no_hive_root()), R"({"kind":"no_hive_root"})"},
        {payload(WorkerDiffError::git("g")), R"({"kind":"git","message":"g"})"},
        {payload(WorkerDiffError::invalid("i")), R"({"kind":"invalid","message":"i"})"},

        {payload(WorkerSpawnError::db("d")), R"({"kind":"db","message":"d"})"},
        {payload(WorkerSpawnError::unknown_cli("zed")), R"({"kind":"unknown_cli","message":"zed"})"},
        {payload(WorkerSpawnError::invalid("i")), R"({"kind":"invalid","message":"i"})"},

        {payload(PtyError::not_found("p1")), R"({"kind":"not_found","message":"pty not found: p1"})"},
        {payload(PtyError::limit_exceeded(64)), R"({"kind":"limit_exceeded","message":"limit exceeded: max 64"})"},
        {payload(PtyError::spawn_failed("ENOENT")), R"({"kind":"spawn_failed","message":"spawn failed: ENOENT"})"},
        {payload(PtyError::io("EIO")), R"({"kind":"io","message":"io error: EIO"})"},
        {payload(PtyError::conpty_unavailable()),
         R"({"kind":"conpty_unavailable","message":"conpty unavailable on this Windows version"})"},
        {payload(PtyError::cwd_outside_hive_root()),
         R"({"kind":"cwd_outside_hive_root","message":"cwd is outside every registered Hive root"})"},

        {payload(DbErrorWire::sqlite("busy")), R"({"kind":"sqlite","message":"busy"})"},
        {payload(DbErrorWire::migration("m")), R"({"kind":"migration","message":"m"})"},
        {payload(DbErrorWire::not_found("hive h1")), R"({"kind":"not_found","message":"hive h1"})"},
        {payload(DbErrorWire::invalid("name too long")), R"({"kind":"invalid","message":"name too long"})"},
        {payload(DbErrorWire::io("disk")), R"({"kind":"io","message":"disk"})"},
    };
    // Guards against a row lost or repeated in an edit, and has to change together with the rows.
    // By type, in the order above: 11 + 9 + 7 + 7 + 5 + 3 + 4 + 3 + 6 + 5 = 60.
    EXPECT_EQ(cases.size(), 60u);  // the catalogue's 59 variants, sandbox twice
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists every row
    // that differs.
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

// Looks at the value tree instead of the text, to tell a key that is absent from one that is
// present with an empty or null value.
TEST(ErrorPayloadTest, VariantsWithoutDataHaveNoMessageKey) {
    const json::Value v = FsError::not_found().to_json_value();
    ASSERT_TRUE(v.is_object());
    // The one member is the tag itself.
    EXPECT_EQ(v.as_object().size(), 1u);
    // find returns a null pointer for an absent key, so a caller has to test the result before
    // using it.
    EXPECT_EQ(v.find("message"), nullptr);
    // An empty text is still data.
    EXPECT_EQ(payload(FsError::io("")), R"({"code":"io","message":""})");
    // A number stays a number.
    EXPECT_TRUE(FsError::file_too_large(5).to_json_value().find("message")->is_number());
}

// The other texts in this file hold hardly anything that needs escaping; this one puts a newline,
// quotes, a tab and a backslash into one message.
TEST(ErrorPayloadTest, TextsNeedingEscapesStayValidJson) {
    // The argument is an ordinary literal, so it holds a real newline, a real tab and a single
    // backslash. The expected text is a raw literal, where \n is a backslash followed by the
    // letter n, just as JSON must spell it.
    EXPECT_EQ(payload(GitError::other("line1\n\"quoted\"\t\\")),
              R"({"code":"other","message":"line1\n\"quoted\"\t\\"})");
}

// Covers what C++ callers use directly, without going through JSON: the stored data, the names of
// the tags, and equality.
TEST(ErrorPayloadTest, AccessorsAndNames) {
    EXPECT_EQ(FsError::io("t").text(), "t");
    // A variant without data answers with an empty text rather than failing, so text() alone does
    // not tell "no message" from an empty message. The code, or the missing key in the payload,
    // does.
    EXPECT_EQ(FsError::not_found().text(), "");
    // size() gives back the number passed to file_too_large, the same one that the payload carries
    // as its message.
    EXPECT_EQ(FsError::file_too_large(9).size(), 9u);
    EXPECT_EQ(FsError::trash("x").code(), FsError::Code::Trash);
    // The details are read inside the expression that creates the error, while that temporary is
    // still alive.
    EXPECT_EQ(GitError::timeout("git_log", 30000).timeout_details()->elapsed_ms, 30000u);
    // Null for a variant other than timeout, so the pointer also answers whether there are details
    // to read.
    EXPECT_EQ(GitError::other("x").timeout_details(), nullptr);
    // The nested FsError is kept as a value of its own type and compared as one, not flattened to
    // its name or text.
    EXPECT_EQ(*TsError::sandbox(FsError::path_escape()).sandbox_error(), FsError::path_escape());
    // display() is the same sentence that the payload sends as `message`, while kind_name() below
    // is the same word that it sends as `kind`.
    EXPECT_EQ(PtyError::limit_exceeded(8).display(), "limit exceeded: max 8");
    EXPECT_EQ(PtyError::limit_exceeded(8).kind_name(), "limit_exceeded");
    EXPECT_EQ(WorkerDiffError::no_hive_root().kind_name(), "no_hive_root");
    EXPECT_EQ(GitCloneError::destination_outside_allowed_roots("r").code_name(), "destination_outside_allowed_roots");
    // Equality covers the data as well as the variant: two io errors with different texts are
    // different errors.
    EXPECT_NE(FsError::io("a"), FsError::io("b"));
    // Two errors built separately from the same text are equal, so tests can compare whole errors
    // instead of picking out fields.
    EXPECT_EQ(DbErrorWire::io("a"), DbErrorWire::io("a"));
}

}  // namespace
}  // namespace quellorn::errors
