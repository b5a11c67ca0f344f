// folder_validate: every check in its order, as answers rather than errors.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fs/folder_validation.hpp"
#include "fs/read_ops.hpp"
#include "json/writer.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::FsHarness;
using testing::js;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Goes through the JSON writer, so the tests compare the whole text: member order and exact
// wording count, not just the outcome.
std::string answer_of(std::string_view path) {
    std::string out;
    write_json(out, validate_folder(path));
    return out;
}

// The two values are passed separately because the basename need not be the last part of the
// canonical path, as the `alias` row below shows.
std::string ok(const std::string& canonical, const std::string& basename) {
    return "{\"status\":\"ok\",\"canonical_path\":" + js(canonical) + ",\"basename\":" + js(basename) + "}";
}
// `code` is pasted in as it stands, so it must hold nothing that JSON would escape; `message` goes
// through `js`.
std::string error(const std::string& code, const std::string& message) {
    return "{\"status\":\"error\",\"code\":\"" + code + "\",\"message\":" + js(message) + "}";
}

TEST(FolderValidate, AnswersEveryOutcomeInOrder) {
    TempDir tmp;
    write_file(tmp / "app/file.txt", "x");
    ASSERT_EQ(::symlink((tmp / "app").c_str(), (tmp / "alias").c_str()), 0);
    struct Case {
        std::string path;
        std::string json;
    };
    // The canonical path has links and dots resolved, while the basename comes from the path as
    // given: `alias` leads to `app` but keeps its own name, and `app/..` leads to the temp folder
    // with an empty name. `app/sub/..` fails because `sub` is missing; folding the dots as text
    // would have wrongly given `app`. In the padded row `/` binds before `+`, so the spaces
    // surround the full path.
    const Case cases[] = {
        {"", error("empty", "path is empty")},
        {"   ", error("empty", "path is empty")},
        {tmp / "missing", error("does_not_exist", "path does not exist")},
        {tmp / "app/file.txt", error("not_a_directory", "path is a file, not a directory")},
        {"  " + tmp / "app/  ", ok(tmp / "app", "app")},
        {tmp / "app/./", ok(tmp / "app", "app")},
        {tmp / "app/sub/..", error("does_not_exist", "path does not exist")},
        {tmp / "app/..", ok(tmp.path(), "")},
        {tmp / "alias", ok(tmp / "app", "alias")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(answer_of(c.path), c.json);
    }
    // Several rows above validated `app` successfully, and the write check must leave nothing
    // behind in it.
    EXPECT_EQ(names_in(tmp / "app"), (std::vector<std::string>{"file.txt"}));
}

TEST(FolderValidate, AUsersFileNamedLikeTheProbeIsLeftAlone) {
    TempDir tmp;
    // The probe's name is already taken here. The folder must still count as writable, and the
    // file must keep both its place and its content.
    write_file(tmp / std::string(kWriteProbeName), "mine");
    EXPECT_EQ(answer_of(tmp.path()), ok(tmp.path(), std::filesystem::path(tmp.path()).filename().string()));
    EXPECT_EQ(read_file(tmp / std::string(kWriteProbeName)), "mine");
    EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{std::string(kWriteProbeName)}));
}

TEST(FolderValidate, FoldersWithoutPermissionAreNotReadableOrNotWritable) {
    TempDir tmp;
    // Lets a user who is not the owner reach the entries inside.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    std::filesystem::create_directories(tmp / "read-only");
    std::filesystem::create_directories(tmp / "write-only");
    // Each folder lacks a single permission: 0555 can be listed but not written, 0333 written but
    // not listed. The answer therefore shows which check refused it.
    ASSERT_EQ(::chmod((tmp / "read-only").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((tmp / "write-only").c_str(), 0333), 0);
    write_file(tmp / "secret.txt", "x");
    // Open to its owner alone, so "Permission denied" below proves that the callback really ran
    // with neither the owner's rights nor root's.
    ASSERT_EQ(::chmod((tmp / "secret.txt").c_str(), 0600), 0);

    // The three results come back joined by newlines in one string, in the order they are asked
    // for.
    auto answers = testing::run_unprivileged([&] {
        HiveRoots roots;
        (void)roots.register_root("h", tmp.path());
        auto read = read_text_file(roots, tmp / "secret.txt");
        return answer_of(tmp / "read-only") + "\n" + answer_of(tmp / "write-only") + "\n" +
               (read ? std::string("read") : read.error().text());
    });
    if (!answers) GTEST_SKIP() << "cannot run without privileges here";
    EXPECT_EQ(*answers, error("not_writable", "directory is not writable") + "\n" +
                            error("not_readable", "directory is not readable") + "\n" + "Permission denied (os error 13)");
    EXPECT_TRUE(names_in(tmp / "read-only").empty());
}

TEST(FolderValidate, AnswersThroughTheDispatcherAndNeverFails) {
    TempDir tmp;
    FsHarness fs;
    EXPECT_EQ(fs.call("folder_validate", "{\"path\":" + js(tmp.path()) + "}").json,
              ok(tmp.path(), std::filesystem::path(tmp.path()).filename().string()));
    // A failed check is still a successful call: the error sits inside the answer. Only the
    // wrongly typed argument further down makes the call itself fail, with a plain string instead
    // of a status object.
    auto missing = fs.call("folder_validate", "{\"path\":" + js(tmp / "missing") + "}");
    EXPECT_TRUE(missing.ok);
    EXPECT_EQ(missing.json, error("does_not_exist", "path does not exist"));
    auto no_path = fs.call("folder_validate", "{\"path\":7}");
    EXPECT_FALSE(no_path.ok);
    EXPECT_EQ(no_path.json, "\"invalid args `path` for command `folder_validate`: invalid type: integer `7`, expected a string\"");
}

}  // namespace
}  // namespace quellorn::fs
