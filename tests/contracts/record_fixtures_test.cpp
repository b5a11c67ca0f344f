// Every record the page reads with a schema, written by the backend's own writer
// and compared byte for byte with the fixture that the page's tests parse. A member
// renamed or retyped on either side fails one of the two tests.
//
// After a deliberate change of a record, rewrite the fixtures with
//   QUELLORN_WRITE_FIXTURES=1 contract_tests
// and let the page's schema tests say whether the page still reads them.
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/result_writer.hpp"
#include "commands/cli_workers/worker_slots.hpp"
#include "db/recovery_notice.hpp"
#include "db/store/records_json.hpp"
#include "errors/fs_error.hpp"
#include "errors/git_error.hpp"
#include "errors/ts_error.hpp"
#include "fs/records.hpp"
#include "git/records.hpp"
#include "hives/hive_records.hpp"
#include "json/reader.hpp"
#include "memory/memory_commands.hpp"
#include "pty/shells.hpp"
#include "search/records.hpp"
#include "errors/search_error.hpp"
#include "services/cli_detection/cli_detection.hpp"
#include "services/cli_registry/cli_registry.hpp"
#include "shell/shell_commands.hpp"
#include "tasks/task_records.hpp"
#include "treesitter/records.hpp"

namespace {

namespace stdfs = std::filesystem;
using namespace quellorn;
using app::result_to_json;

// Reads up to the first NUL, as it takes a C string. Text with a NUL inside needs a std::string
// built with a length, as in search_hits().
std::optional<std::string> text(const char* s) { return std::string(s); }

// Throws instead of returning an error. The producers run inside the test body, so GoogleTest
// reports the exception as a failure of that one fixture.
json::Value parsed(std::string_view text) {
    auto value = json::parse(text);
    if (!value) throw std::runtime_error("bad JSON in the test");
    return *value;
}

// The two rows swap their optional members, so each of those is written once with a value and once
// without. The first name also has quotes and an emoji to exercise escaping. Values go in by
// position here and in the builders below: two neighbouring members of the same type can change
// places without a compile error, and only the fixture comparison can show it.
std::vector<hives::Hive> hive_list() {
    return {
        {"6f1c2d3e-0000-4a5b-8c7d-000000000001", "Bienenstock \"Nord\" 🐝", "/home/ada/projects/bee yard", "jade",
         text(R"({"grid":{"root":{},"height":600,"width":800,"orientation":"HORIZONTAL"},"panels":{}})"),
         text("solo-dev"), text("/usr/bin/zsh"), 1700000000, 1700000500, std::nullopt, text("task-1")},
        {"6f1c2d3e-0000-4a5b-8c7d-000000000002", "Queen", "/srv/queen", "#1A2b3C", std::nullopt, std::nullopt,
         std::nullopt, 1700000600, 1700000600, 1700000900, std::nullopt},
    };
}

std::vector<pty::DetectedShell> detected_shells() {
    auto zsh = pty::DetectedShell::for_kind("/usr/bin/zsh", pty::ShellKind::Sh);
    // The flag is set after construction, so the other two rows show what for_kind() leaves in it.
    zsh.is_default = true;
    return {zsh, pty::DetectedShell::for_kind("/bin/bash", pty::ShellKind::Sh),
            pty::DetectedShell::for_kind("/bin/sh", pty::ShellKind::Sh)};
}

// One success and two failures, because the two factories fill the record differently. A failure
// carries a code and a message in place of the path and name.
std::vector<fs::FolderValidation> folder_validations() {
    using fs::FolderErrorCode;
    using fs::FolderValidation;
    return {FolderValidation::success("/home/ada/projects/bee yard", "bee yard"),
            FolderValidation::failure(FolderErrorCode::DoesNotExist, "folder does not exist: /nowhere"),
            FolderValidation::failure(FolderErrorCode::NotWritable, "folder is not writable: /usr")};
}

// The first row fills both optional texts and sets the flag; the second leaves the texts out and
// clears it. The texts contain JSON but are passed as plain strings.
std::vector<store::RecentHive> recent_hives() {
    return {{"h-1", "/home/ada/bees", "Bees", "jade", text(R"({"version":1})"), text(R"([{"cli_id":"claude","count":2}])"),
             1700001000, true},
            {"h-2", "/srv/queen", "Queen", "#00ff00", std::nullopt, std::nullopt, 1700000000, false}};
}

// Covers both values of the flag, together with a layout that is present in one row and absent in
// the other.
std::vector<store::BookmarkWithMeta> bookmarks_with_meta() {
    return {{"b-1", "h-1", 1700002000, "Bees", "/home/ada/bees", "jade", true, text(R"({"version":1})")},
            {"b-2", "h-gone", 1700001000, "Old", "/tmp/old", "red", false, std::nullopt}};
}

// The layout is a parsed json::Value here, whereas LayoutPreset further down takes its layout as
// text. The rows also differ in mode, flag, last time and the optional text of their single agent
// entry.
std::vector<store::RoomPreset> room_presets() {
    return {
        {"solo-dev", "Solo", "One agent, one terminal.",
         parsed(R"({"version":1,"root":{"type":"pane","widget":"terminal","id":"t0"}})"), {{"claude", 1, std::nullopt}},
         store::QueenMode::Standby, true, std::nullopt},
        {"rp_0f8e2c1a-9b7d-4e3f-a2b1-c0d9e8f7a6b5", "Mine", "Saved from a hive.",
         parsed(R"({"version":1,"root":{"type":"split","direction":"horizontal","ratio":0.5,"children":[)"
                R"({"type":"pane","widget":"terminal","id":"a"},{"type":"pane","widget":"editor","id":"b"}]}})"),
         {{"codex", 1, text("fast")}}, store::QueenMode::Active, false, 1700000000},
    };
}

// The one producer that reads its data from disk: it loads the registry file from the resources
// folder. An edit to that file therefore changes the output, and the fixture has to be rewritten
// with it. A load failure throws with the loader's joined messages.
std::string cli_registry() {
    auto registry = cli::load_cli_registry_file(stdfs::path(QUELLORN_RESOURCES) / cli::kRegistryFileName);
    if (!registry) throw std::runtime_error(registry.error().joined());
    return result_to_json(registry->get_json(std::nullopt).value());
}

// The third member is plain text, so the compiler does not check the spelling of "installed",
// "version-unparseable" or "not_installed". The rows go from all optional members filled to none.
std::vector<cli::CliDetection> cli_detections() {
    return {{"claude", "Claude Code", "installed", text("/home/ada/.local/bin/claude"), text("1.0.43"), text("path"),
             1700000000123},
            {"aider", "Aider", "version-unparseable", text("/usr/local/bin/aider"), std::nullopt,
             text("curated-location"), 1700000000123},
            {"cursor", "Cursor", "not_installed", std::nullopt, std::nullopt, std::nullopt, 1700000000123}};
}

// The numbers 0 and 4 show that positions may start at zero and need not be consecutive. The
// optional members are all present in the first row and all absent in the second.
std::vector<workers::WorkerSlot> worker_slots() {
    return {{"slot-1", 0, "h-1", "claude", text("opus"), text("src"), text("claude --resume")},
            {"slot-2", 4, "h-1", "codex", std::nullopt, std::nullopt, std::nullopt}};
}

// The positions 1024.5 and 2048.0 pin how a double is written with and without a fraction. The
// first row has a line break and quotes to escape and filled lists; the second has an empty text
// and empty lists.
std::vector<tasks::Task> task_list() {
    return {
        {"t-1", text("h-1"), std::nullopt, "Write the \"hello\" page", "Line one\nLine two", "active", "high", 1024.5,
         {"ui", "docs"}, text("slot-1"), text("code-gen"), {"t-0"}, {{"renders", true}, {"has a test", false}},
         1700000000, 1700000100, std::nullopt, text("solo-dev")},
        {"t-2", std::nullopt, text("t-1"), "Follow-up", "", "backlog", "medium", 2048.0, {}, std::nullopt,
         std::nullopt, {}, {}, 1700000200, std::nullopt, std::nullopt, std::nullopt},
    };
}

// Each row fills just one of its two optional location texts, a different one each time. The
// second row also has a size of 0, which must be written as a number and not left out as if
// absent.
std::vector<tasks::TaskAttachment> task_attachments() {
    return {{"a-1", "t-1", "screen shot.png", "image/png", 48213, text("/home/ada/.local/share/quellorn/attachments/a-1"),
             std::nullopt, 1700000300},
            {"a-2", "t-1", "empty.txt", "text/plain", 0, std::nullopt, text("tasks/t-1/a-2"), 1700000400}};
}

// Shows three combinations of the optional numbers: the folder has a time but no size, the file
// has both, and the link has neither.
std::vector<fs::DirEntry> dir_entries() {
    using fs::EntryKind;
    return {{"src", "/home/ada/bees/src", EntryKind::Dir, std::nullopt, 1700000000},
            {"README.md", "/home/ada/bees/README.md", EntryKind::File, 1234, 1700000100},
            {"latest", "/home/ada/bees/latest", EntryKind::Symlink, std::nullopt, std::nullopt}};
}

std::vector<fs::FsChangeEvent> fs_changes() {
    using K = fs::FsChangeKind;
    std::vector<fs::FsChangeEvent> events;
    // The kinds are listed by hand, so a new enumerator gets no event here until it is added to
    // this list.
    for (auto kind : {K::Create, K::Modify, K::Remove, K::Rename, K::Other})
        events.push_back({"watch-1", "/home/ada/bees/src/main.ts", kind});
    return events;
}

// Three states of a file's content: complete ("# Bees\n" is 7 bytes, equal to the stated size),
// cut short (4 characters of 5000000 bytes, flag set), and without text. The last one keeps the
// flag false, so absent text is not the same as cut text.
fs::DirectorySnapshot dir_snapshot() {
    return {{{"README.md", text("# Bees\n"), 7, false}, {"big.log", text("0123"), 5000000, true},
             {"logo.png", std::nullopt, 2048, false}}};
}

// The three inner lists are separate members of the record, so moving a row changes which member
// it is written to. Only the renamed file fills the optional text, which holds its old path.
git::GitStatus git_status() {
    using K = git::GitStatusKind;
    return {{{"src/a.ts", K::Modified, std::nullopt}, {"src/conflict.ts", K::Conflicted, std::nullopt}},
            {{"src/new name.ts", K::Renamed, text("src/old name.ts")}, {"gone.ts", K::Deleted, std::nullopt}},
            {{"notes.md", K::Untracked, std::nullopt}}};
}

// The hunk numbers agree with its lines: one context and one deleted line make 2 old lines, one
// context and two added lines make 3 new ones. Keep them in step when editing. The other two files
// have no hunks: an added binary without an old path and a deleted file without a new one.
git::GitDiff git_diff() {
    using L = git::GitDiffLineKind;
    return {{{text("src/a.ts"), text("src/a.ts"), git::GitStatusKind::Modified, false,
              {{3, 2, 3, 3, "@@ -3,2 +3,3 @@ function a()", {{L::Ctx, "  let x = 1;"}, {L::Del, "  return x;"},
                                                            {L::Add, "  x += 1;"}, {L::Add, "  return x;"}}}}},
             {std::nullopt, text("logo.png"), git::GitStatusKind::Added, true, {}},
             {text("old.ts"), std::nullopt, git::GitStatusKind::Deleted, false, {}}}};
}

// Shared by the log and the blame record, so a change here alters two fixtures.
git::GitSignature ada() { return {"Ada Lovelace", "ada@example.org", 1700000000}; }

// A merge with two parents, then a first commit with none, which must still be written with an
// empty list. The short ids are the first seven characters of the full ones.
std::vector<git::GitCommit> git_log() {
    return {{"9fceb02d0ae598e95dc970b74767f19372d61af8", "9fceb02", "Merge branch 'x'", ada(),
             {"a1b2c3d4e5f60718293a4b5c6d7e8f9012345678", "0f1e2d3c4b5a69788796a5b4c3d2e1f0a9b8c7d6"}},
            {"a1b2c3d4e5f60718293a4b5c6d7e8f9012345678", "a1b2c3d", "First commit", ada(), {}}};
}

// The first list has one branch with an upstream and one without; the second holds the remote
// branch.
git::GitBranches git_branches() {
    return {{{"main", true, text("origin/main")}, {"feature/x", false, std::nullopt}},
            {{"origin/main", false, std::nullopt}}};
}

git::GitBlameLine git_blame() { return {"a1b2c3d4e5f60718293a4b5c6d7e8f9012345678", "a1b2c3d", ada(), "First commit"}; }

// Errors are turned into JSON values here and written as one array, so a single fixture covers the
// plain kinds as well as those that carry a message or a number.
std::vector<json::Value> fs_error_payloads() {
    using errors::FsError;
    // The size 10485761 is one more than 10 * 1024 * 1024, so it is the smallest size above 10
    // MiB.
    const FsError all[] = {FsError::empty_path(),     FsError::path_escape(),
                           FsError::no_hive_root(),   FsError::not_found(),
                           FsError::already_exists(), FsError::file_too_large(10485761),
                           FsError::invalid_utf8(),   FsError::watch_handle_not_found(),
                           FsError::trash("no trash can"), FsError::watcher("too many watches"),
                           FsError::io("Permission denied")};
    std::vector<json::Value> payloads;
    for (const auto& e : all) payloads.push_back(e.to_json_value());
    return payloads;
}

std::vector<json::Value> git_error_payloads() {
    using errors::GitError;
    // The timeout is the one entry with two arguments, a command and a number. The argument-free
    // kinds show what a payload looks like without extra detail.
    const GitError all[] = {GitError::not_a_repo(),        GitError::path_escape(),
                            GitError::no_signature(),      GitError::merge_in_progress(),
                            GitError::conflict(),          GitError::not_implemented(),
                            GitError::invalid_argument("empty commit message"), GitError::other("index locked"),
                            GitError::timeout("git fetch", 30000)};
    std::vector<json::Value> payloads;
    for (const auto& e : all) payloads.push_back(e.to_json_value());
    return payloads;
}

std::vector<json::Value> ts_error_payloads() {
    using errors::TsError;
    // The first entry wraps a file system error, so the fixture pins how one error's payload
    // appears inside another's.
    const TsError all[] = {TsError::sandbox(errors::FsError::path_escape()), TsError::io("Permission denied"),
                           TsError::invalid_utf8(), TsError::parser_setup("no grammar for .zz"),
                           TsError::parse_failed(), TsError::query_build("bad capture @x")};
    std::vector<json::Value> payloads;
    for (const auto& e : all) payloads.push_back(e.to_json_value());
    return payloads;
}

std::vector<json::Value> search_error_payloads() {
    using errors::SearchError;
    // The messages include an unclosed parenthesis and a long text with slashes, both of which
    // have to come through the writer unchanged in meaning.
    const SearchError all[] = {SearchError::sandbox("path escapes hive root"),
                               SearchError::binary_not_found("no rg binary found next to current_exe or under bin/rg/x86_64-unknown-linux-gnu/"),
                               SearchError::invalid_regex("(unclosed"), SearchError::io("rg stdout pipe missing"),
                               SearchError::unknown_search_id()};
    std::vector<json::Value> payloads;
    for (const auto& e : all) payloads.push_back(e.to_json_value());
    return payloads;
}

// Context on both sides, characters beyond the two-byte range, a NUL, and a hit
// whose only match lay past the cut (no span, column 1).
std::vector<search::SearchHit> search_hits() {
    // Spans count characters from 0 with an open end, not bytes: in the first hit {4, 8} is the
    // four letters of "café", although é takes two bytes, and {12, 13} is the bee, which takes
    // four. The column counts from 1, so the match at 4 has column 5. The NUL text passes its
    // length, 8, because a plain literal would end after "nul".
    return {{"src/main.rs", 10, 5, "let caf\xc3\xa9 = \"\xf0\x9f\x90\x9d\";", {{4, 8}, {12, 13}}, {"fn main() {", "    // \ttab"}, {"}"}},
            {"notes/a b.txt", 1, 1, std::string("nul\0here", 8), {{0, 0}}, {}, {}},
            {"long.min.js", 3, 1, std::string(500, 'x'), {}, {}, {}}};
}

treesitter::OutlineResult outline_result() {
    using K = treesitter::OutlineKind;
    // Built apart from the list as the only item with a detail text and an enclosing name; the
    // others leave both empty. The escaped bytes in the last item are U+FFFD, the replacement
    // character.
    treesitter::OutlineItem with_detail{K::Method, "area", text("(): number"), 12, 3, 14, text("Circle")};
    return {"src/shapes.ts", "typescript",
            {{K::Interface, "Shape", std::nullopt, 1, 1, 4, std::nullopt},
             {K::Class, "Circle", std::nullopt, 6, 1, 15, std::nullopt},
             with_detail,
             {K::Export, "scale \xef\xbf\xbd", std::nullopt, 17, 1, 19, std::nullopt}},
            12};
}

std::vector<treesitter::GotoDefinitionResult> goto_definitions() {
    using R = treesitter::GotoDefinitionResult;
    // One value from each of four factories. Only found() carries an outline item, and
    // not_in_file() carries just the name that was looked up.
    return {R::found({treesitter::OutlineKind::Function, "add", std::nullopt, 10, 1, 12, std::nullopt}),
            R::not_in_file("printf"), R::not_identifier(), R::unsupported()};
}

// Pairs a file name with a function that makes its content. Because the function is called only in
// the test body, building the table at program start creates no records, and a producer that
// throws fails its own test while the others still run.
struct Fixture {
    const char* file;
    std::function<std::string()> produce;
};

// Gives failure messages the file name; without it GoogleTest would print the bytes of the struct.
void PrintTo(const Fixture& fixture, std::ostream* out) { *out << fixture.file; }

// A new record needs a row here and then a run in writing mode to create its file. The part of the
// file name before the first dot must be unique, as it becomes the test name.
const Fixture kFixtures[] = {
    {"hive-list.json", [] { return result_to_json(hive_list()); }},
    {"detected-shells.json", [] { return result_to_json(detected_shells()); }},
    {"folder-validations.json", [] { return result_to_json(folder_validations()); }},
    {"recent-hives.json", [] { return result_to_json(recent_hives()); }},
    {"recent-files.json",
     [] {
         // Quotes in one path and a non-ASCII letter in the other check that the first are escaped
         // and the second is written in a stable form.
         return result_to_json(std::vector<store::RecentFile>{{"src/main \"hive\".ts", 1700000000123},
                                                              {"docs/ü/notes.md", 1700000000000}});
     }},
    {"bookmarks.json",
     [] { return result_to_json(std::vector<store::Bookmark>{{"b-1", "h-1", 1700002000}, {"b-2", "h-2", 1}}); }},
    {"bookmarks-with-meta.json", [] { return result_to_json(bookmarks_with_meta()); }},
    {"layout-presets.json",
     [] {
         // The layout is passed as text, so its quotes belong to a string value, and even a change
         // of spacing inside it would alter the fixture.
         return result_to_json(std::vector<store::LayoutPreset>{
             {"lp-1", "Two columns",
              R"({"version":1,"root":{"type":"split","direction":"horizontal","ratio":0.5,"children":[)"
              R"({"type":"pane","widget":"terminal","id":"a"},{"type":"pane","widget":"editor","id":"b"}]}})",
              1700000000}});
     }},
    {"recent-layouts.json",
     [] {
         return result_to_json(std::vector<store::RecentLayout>{
             {"rl-1", R"({"version":1,"root":{"type":"pane","widget":"terminal","id":"t0"}})", 1700000100}});
     }},
    {"room-presets.json", [] { return result_to_json(room_presets()); }},
    {"clone-progress.json", [] { return result_to_json(git::CloneProgress{120, 480, 5242880}); }},
    {"cli-registry.json", cli_registry},
    {"cli-detections.json", [] { return result_to_json(cli_detections()); }},
    {"worker-slots.json", [] { return result_to_json(worker_slots()); }},
    {"tasks.json", [] { return result_to_json(task_list()); }},
    {"task-attachments.json", [] { return result_to_json(task_attachments()); }},
    {"dir-entries.json", [] { return result_to_json(dir_entries()); }},
    {"fs-changes.json", [] { return result_to_json(fs_changes()); }},
    {"dir-snapshot.json", [] { return result_to_json(dir_snapshot()); }},
    {"git-status.json", [] { return result_to_json(git_status()); }},
    {"git-diff.json", [] { return result_to_json(git_diff()); }},
    {"git-log.json", [] { return result_to_json(git_log()); }},
    {"git-branches.json", [] { return result_to_json(git_branches()); }},
    {"git-blame.json", [] { return result_to_json(git_blame()); }},
    {"diff-prefs.json", [] { return result_to_json(store::DiffPrefs{"h-1", "side-by-side"}); }},
    {"search-state.json",
     [] {
         // The last two members are also JSON held as text, as is the layout of a preset. The
         // query has quotes of its own and the replacement a "$" and a non-ASCII letter.
         return result_to_json(store::SearchState{"h-1", "fn \"bee\"", "$1 ü", R"({"caseInsensitive":false,"regex":true,"wholeWord":false,"include":["src/**"],"exclude":[],"context":2})",
                                                  R"(["src/main.rs","notes/a b.txt"])"});
     }},
    {"source-control-prefs.json",
     [] {
         return result_to_json(std::vector<store::SourceControlPrefs>{{"h-1", true, text("Fix the \"bee\" count")},
                                                                      {"h-2", false, std::nullopt}});
     }},
    {"editor-state.json",
     [] {
         return result_to_json(store::EditorState{"h-1", "/home/ada/bees/src/main \"hive\".ts", 1204, 1180, 360,
                                                  1700003000});
     }},
    {"graph-layout-points.json",
     [] {
         // Covers a negative fraction, zero and a very large number. 1e21 is where JavaScript
         // itself begins to print numbers with an exponent, so the bytes pin how the writer spells
         // such values.
         return result_to_json(std::vector<store::GraphLayoutPoint>{{"m-0123456789abcdef", 12.5, -3.25},
                                                                    {"m-fedcba9876543210", 0.0, 1e21}});
     }},
    {"editor-tabs.json",
     [] {
         // Both tabs belong to the same panel id and differ in position, 0 and 1, and in the flag,
         // which is set on the second.
         return result_to_json(std::vector<store::EditorTab>{{"h-1:editor:0", "/home/ada/bees/README.md", 0, false},
                                                             {"h-1:editor:0", "/home/ada/bees/src/ü.rs", 1, true}});
     }},
    {"file-tree-state.json",
     [] {
         return result_to_json(std::vector<store::FileTreeState>{{"h-1", "/home/ada/bees/src", true},
                                                                 {"h-1", "/home/ada/bees/src/lib", true}});
     }},
    {"editor-open-at.json", [] { return result_to_json(shell::EditorOpenAt{"/home/ada/bees/src/app.ts", 42, 7}); }},
    {"ping.json", [] { return result_to_json(shell::PingResult{true, "0.1.0"}); }},
    {"database-set-aside-notices.json",
     [] {
         // The second notice has no path for the set-aside copy, so the page must be able to read
         // a notice where that member is empty.
         return result_to_json(std::vector<db::DatabaseSetAsideNotice>{
             {"/home/ada/.local/share/quellorn/quellorn.db", text("/home/ada/.local/share/quellorn/quellorn.db.corrupt-1700000000"),
              "sqlite error: file is not a database"},
             {"/home/ada/.local/share/quellorn/quellorn.db", std::nullopt, "sqlite error: database disk image is malformed"}});
     }},
    {"fs-errors.json", [] { return result_to_json(fs_error_payloads()); }},
    {"git-errors.json", [] { return result_to_json(git_error_payloads()); }},
    {"ts-errors.json", [] { return result_to_json(ts_error_payloads()); }},
    {"search-errors.json", [] { return result_to_json(search_error_payloads()); }},
    {"search-hits.json", [] { return result_to_json(search_hits()); }},
    {"search-done.json",
     [] {
         // The first id looks like a UUID and the second does not, so a reader may not insist on
         // that form. The two flags are false in one row and true in the other.
         return result_to_json(std::vector<search::SearchDone>{{"3f0c9a5e-8d1b-4c2e-9f3a-5b6c7d8e9f00", 42, 17, false, false},
                                                             {"fallback_1", 100000, 2350, true, true}});
     }},
    {"search-started.json", [] { return result_to_json(search::SearchStarted{"3f0c9a5e-8d1b-4c2e-9f3a-5b6c7d8e9f00"}); }},
    {"mcp-call-results.json",
     [] {
         // The text inside the first result is itself JSON, so its quotes must be escaped again on
         // writing. The failed calls leave the result at its default and carry a message instead.
         return result_to_json(std::vector<memory::McpCallResult>{
             {true, parsed(R"({"content":[{"type":"text","text":"{\"items\":[],\"total\":0}"}]})"), std::nullopt},
             {false, {}, "subprocess not running"},
             {false, {}, "rpc error -32001: no memory named or identified by \"x\""}});
     }},
    {"memory-subprocess-failed.json",
     [] {
         return result_to_json(
             memory::SupervisorStatus{"/home/ada/bees", 5, "subprocess exited: Ok(ExitStatus(ExitStatus(1)))"});
     }},
    {"outline-result.json", [] { return result_to_json(outline_result()); }},
    {"goto-definitions.json", [] { return result_to_json(goto_definitions()); }},
};

// Returns no value when the file cannot be opened, which keeps a fixture that does not exist apart
// from one that is empty.
std::optional<std::string> read_file(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordFixture : public testing::TestWithParam<Fixture> {};

TEST_P(RecordFixture, WriterProducesTheFixtureByteForByte) {
    const auto& fixture = GetParam();
    const stdfs::path path = stdfs::path(QUELLORN_UI_FIXTURES) / fixture.file;
    // Runs the producer before the mode is chosen, so a producer that throws in writing mode
    // leaves the stored file untouched.
    const std::string produced = fixture.produce();
    // Only the presence of the variable counts: an empty value or "0" also switches to writing.
    if (std::getenv("QUELLORN_WRITE_FIXTURES")) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the skip. Truncating removes the tail of a longer old version.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << produced;
        // Returns from the test as skipped, so a writing run is not mistaken for a passed
        // comparison. The check needs a second run without the variable.
        GTEST_SKIP() << "rewrote " << path;
    }
    const auto stored = read_file(path);
    // Must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(stored) << "missing fixture " << path;
    // Nothing is trimmed, so a final newline added to a fixture by an editor makes this fail
    // unless the writer emits one too.
    EXPECT_EQ(produced, *stored) << fixture.file;
}

std::string fixture_name(const testing::TestParamInfo<Fixture>& info) {
    std::string name;
    // Stops at the first dot and replaces what GoogleTest does not accept in a name:
    // "hive-list.json" becomes "hive_list". The cast keeps std::isalnum defined for bytes above
    // 127.
    for (const char* c = info.param.file; *c && *c != '.'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Records, RecordFixture, testing::ValuesIn(kFixtures), fixture_name);

}  // namespace
