// Task attachments on a real data folder: upload limits and checks, the files
// on disk and their modes, listing, deleting, and opening through the desktop's
// default handler.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "db/open.hpp"
#include "hives/command_fixture.hpp"
#include "platform/opener.hpp"
#include "tasks/attachment_store.hpp"

namespace quellorn::testing {
namespace {

namespace fs = std::filesystem;

// Drives the attachment commands against a real data folder and database, and checks that the two
// agree after uploads, refusals, deletes and opens. An upload travels as Base64 inside JSON and
// ends as attachments/<task>/<attachment id>-<filename> plus a row that holds its path. Many
// refusals are also checked for what they leave behind, since a rejected upload must not leave
// files. The last test forks a child with its own desktop settings to see which path the default
// handler receives.
std::string upload_args(const std::string& task, const std::string& name, const std::string& base64,
                        const std::string& mime = "text/plain") {
    return R"({"input":{"task_id":)" + quoted(task) + R"(,"filename":)" + quoted(name) + R"(,"mime_type":)" +
           quoted(mime) + R"(,"data_base64":)" + quoted(base64) + "}}";
}

// Uses lstat, so a symbolic link would report itself and not its target. The mask drops the file
// type and keeps the permission bits. If lstat fails, the zeroed struct gives 0, which matches
// none of the expected modes.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Base64 of `size` zero bytes, built without holding the bytes themselves.
std::string zeros_base64(std::size_t size) {
    std::string text;
    // Rounds up to whole groups of three bytes, each taking four symbols: 26,214,401 bytes need
    // 8,738,134 groups, or 34,952,536 symbols.
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size / 3; ++i) text += "AAAA";
    // A rest of one byte takes two symbols and two pads, a rest of two bytes three symbols and one
    // pad. The size limit test reaches both: 26,214,400 leaves one byte and 26,214,401 leaves two.
    if (size % 3 == 1) text += "AA==";
    if (size % 3 == 2) text += "AAA=";
    return text;
}

class Attachments : public CommandsTest {
protected:
    // Task t1 has to exist before any upload, because an attachment row refers to its task through
    // a foreign key.
    void SetUp() override {
        CommandsTest::SetUp();
        ok("tasks_create", R"({"input":{"id":"t1","title":"T"}})");
    }
    json::Value upload(const std::string& task, const std::string& name, const std::string& base64) {
        return value("task_attachments_upload", upload_args(task, name, base64));
    }
    std::string upload_refused(const std::string& task, const std::string& name, const std::string& base64) {
        return refused("task_attachments_upload", upload_args(task, name, base64));
    }
    // Only builds the path. Tests use it to look at the folder, or to put something in its place
    // before an upload.
    fs::path task_folder(const std::string& task) const { return data_dir() / "attachments" / task; }
    // A missing folder and an empty one both give an empty set, so a test that cares about the
    // difference checks the folder itself. The set also hides the unspecified order of directory
    // iteration.
    std::set<std::string> files_of(const std::string& task) const {
        std::set<std::string> names;
        if (!fs::exists(task_folder(task))) return names;
        for (const auto& entry : fs::directory_iterator(task_folder(task))) names.insert(entry.path().filename());
        return names;
    }
};

TEST_F(Attachments, AnUploadIsStoredPrivatelyUnderTheTaskFolder) {
    auto stored = upload("t1", "notes.txt", "aGVsbG8=");
    const std::string id = stored.find("id")->as_string();
    EXPECT_EQ(id.rfind("att_", 0), 0u);
    // "att_" and a 36-character UUID.
    EXPECT_EQ(id.size(), 40u);
    const fs::path file = task_folder("t1") / (id + "-notes.txt");
    // The expected text is parsed and written again, so both sides pass through the same writer
    // and formatting cannot differ. The upload time is copied from the answer because it cannot be
    // known beforehand.
    EXPECT_EQ(json::to_string(stored),
              json::to_string(*json::parse(R"({"id":")" + id + R"(","task_id":"t1","filename":"notes.txt",)"
                                           R"("mime_type":"text/plain","size_bytes":5,"local_path":)" +
                                           quoted(file.string()) + R"(,"minio_key":null,"uploaded_at":)" +
                                           member(stored, "uploaded_at") + "}")));
    EXPECT_EQ(read_bytes(file), "hello");
    // Owner-only access is required at each level: the file, the attachments root and the task's
    // folder.
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(data_dir() / "attachments"), 0700u);
    EXPECT_EQ(mode_of(task_folder("t1")), 0700u);

    // The list answers the same record.
    const json::Value list = value("task_attachments_list", R"({"taskId":"t1"})");
    ASSERT_EQ(list.as_array().size(), 1u);
    EXPECT_EQ(json::to_string(list.as_array()[0]), json::to_string(stored));
}

// The attachment id in front of the name keeps equal names apart. The payloads decode to bytes 0,
// 1, 2 and 3, 4, 5, so reading b's file shows that neither upload overwrote the other.
TEST_F(Attachments, TheSameNameTwiceGivesTwoFiles) {
    const std::string a = upload("t1", "same.bin", "AAEC").find("id")->as_string();
    const std::string b = upload("t1", "same.bin", "AwQF").find("id")->as_string();
    EXPECT_NE(a, b);
    EXPECT_EQ(files_of("t1"), (std::set<std::string>{a + "-same.bin", b + "-same.bin"}));
    EXPECT_EQ(read_bytes(task_folder("t1") / (b + "-same.bin")), std::string("\x03\x04\x05"));
    // The two uploads may carry the same time, so the times are set by hand. The later upload gets
    // the earlier time, which shows that the listing goes by uploaded_at, oldest first.
    exec_ok(*db, "UPDATE task_attachments SET uploaded_at = 2 WHERE id = '" + a + "'");
    exec_ok(*db, "UPDATE task_attachments SET uploaded_at = 1 WHERE id = '" + b + "'");
    auto list = value("task_attachments_list", R"({"taskId":"t1"})");
    ASSERT_EQ(list.as_array().size(), 2u);
    EXPECT_EQ(list.as_array()[0].find("id")->as_string(), b);
}

TEST_F(Attachments, TaskIdsMustBeSafeFolderNames) {
    // 64 characters is the longest id accepted. A well-formed id without attachments gives an
    // empty list, not an error.
    EXPECT_EQ(ok("task_attachments_list", R"({"taskId":")" + std::string(64, 'a') + "\"}"), "[]");
    for (const std::string& bad : {std::string(65, 'a'), std::string(""), std::string("a.b"), std::string("a b"),
                                  std::string("a/b"), std::string(".."), std::string("\xC3\xA9")}) {
        EXPECT_EQ(refused("task_attachments_list", R"({"taskId":)" + quoted(bad) + "}"),
                  db_error("invalid", "invalid task_id"))
            << bad;
        EXPECT_EQ(upload_refused(bad, "f.txt", "AAAA"), db_error("invalid", "invalid task_id")) << bad;
    }
    // Neither the listing nor the refused uploads may create the attachments folder.
    EXPECT_FALSE(fs::exists(data_dir() / "attachments"));
}

TEST_F(Attachments, FileNamesAreCleanedAndLimited) {
    // Slashes and backslashes are removed, not read as folders, so the parts run together.
    EXPECT_EQ(member(upload("t1", "a/b\\c.txt", "AAAA"), "filename"), R"("abc.txt")");
    // The explicit length 7 keeps the NUL and what follows it; without it the string would end
    // after "x".
    EXPECT_EQ(member(upload("t1", std::string("x\0y.txt", 7), "AAAA"), "filename"), R"("xy.txt")");
    EXPECT_EQ(member(upload("t1", "  spaced name.md \t", "AAAA"), "filename"), R"("spaced name.md")");
    // The check applies to the cleaned name: "/.." and "\.\." both become "..", " . " becomes ".",
    // and "//" becomes empty.
    for (const std::string unsafe : {"   ", "", ".", "..", "./", " . ", "/..", "\\.\\.", "//"})
        EXPECT_EQ(upload_refused("t1", unsafe, "AAAA"), db_error("invalid", "filename is empty or unsafe")) << unsafe;

    // A name is stored after its attachment id and "-" (41 bytes), and a file
    // name may have 255 bytes: the limit is what they leave, counted in bytes.
    const std::string two_byte = "\xC3\xA9";
    std::string at_limit;
    for (int i = 0; i < 107; ++i) at_limit += two_byte;  // 214 bytes, 107 characters
    const std::string over = at_limit + "y";
    // The Base64 error is the point here: it shows that a name of exactly 214 bytes passed the
    // name check, which runs before decoding.
    EXPECT_EQ(upload_refused("t1", at_limit, "A"), db_error("invalid", "invalid base64 payload: invalid input length 1"));
    EXPECT_EQ(member(upload("t1", at_limit, "AAAA"), "filename"), testing::quoted(at_limit));
    EXPECT_EQ(member(upload("t1", std::string(214, 'n'), "AAAA"), "filename"), quoted(std::string(214, 'n')));
    // One byte more is refused at once, before anything is decoded or written.
    const auto files_before = files_of("t1");
    // The first name has only 108 characters but 215 bytes, so a limit counted in characters would
    // wrongly let it through.
    for (const std::string& too_long : {over, std::string(215, 'n'), std::string(255, 'n'), std::string(256, 'n')})
        EXPECT_EQ(upload_refused("t1", too_long, "AAAA"), db_error("invalid", "filename too long (max 214)"))
            << too_long.size();
    EXPECT_EQ(files_of("t1"), files_before);
    // The cast to BLOB makes length count bytes. On text it would report 107 for the two-byte name
    // above.
    EXPECT_EQ(count("SELECT count(*) FROM task_attachments WHERE length(CAST(filename AS BLOB)) > 214"), 0);
}

TEST_F(Attachments, PayloadsMustBeStrictBase64) {
    EXPECT_EQ(upload_refused("t1", "f", "aGVs\nbG8="),
              db_error("invalid", "invalid base64 payload: invalid symbol 10 at offset 4"));
    EXPECT_EQ(upload_refused("t1", "f", "aGVsbG8"),
              db_error("invalid", "invalid base64 payload: invalid padding: the text must be padded to a multiple of 4"));
    EXPECT_EQ(upload_refused("t1", "f", "%%%"),
              db_error("invalid", "invalid base64 payload: invalid symbol 37 at offset 0"));
    // The payload is decoded before any folder is made, so a bad one leaves the data folder
    // untouched.
    EXPECT_FALSE(fs::exists(data_dir() / "attachments"));
    // An empty payload is an empty file.
    EXPECT_EQ(member(upload("t1", "empty", ""), "size_bytes"), "0");
}

// The limit is 25 * 1024 * 1024 = 26,214,400 decoded bytes; the longer Base64 text does not count.
TEST_F(Attachments, TwentyFiveMebibytesAndNotOneByteMore) {
    EXPECT_EQ(upload_refused("t1", "big.bin", zeros_base64(26'214'401)),
              db_error("invalid", "attachment exceeds 25 MB limit (26214401 bytes)"));
    // The oversized upload must be refused before the attachments folder is created.
    EXPECT_FALSE(fs::exists(data_dir() / "attachments"));
    auto stored = upload("t1", "big.bin", zeros_base64(26'214'400));
    EXPECT_EQ(member(stored, "size_bytes"), "26214400");
    EXPECT_EQ(fs::file_size(stored.find("local_path")->as_string()), 26'214'400u);
}

// The refusal comes from the database's foreign key, and by then a file may already have been
// written. What counts is that none remains; an empty task folder would also pass.
TEST_F(Attachments, AnUploadToAnUnknownTaskLeavesNoFile) {
    EXPECT_EQ(upload_refused("ghost", "f.txt", "AAAA"), db_error("sqlite", "FOREIGN KEY constraint failed"));
    EXPECT_EQ(files_of("ghost"), std::set<std::string>{});
    EXPECT_EQ(count("SELECT count(*) FROM task_attachments"), 0);
}

TEST_F(Attachments, DataFolderProblemsAreIoErrors) {
    // Only the application's copy of the path is emptied. The fixture's data_dir() still knows it
    // and is used to put it back below.
    harness.app->data_dir.clear();
    EXPECT_EQ(upload_refused("t1", "f.txt", "AAAA"),
              db_error("io", "app_local_data_dir: the data folder is not known"));
    // A file where the attachments folder belongs.
    harness.app->data_dir = data_dir();
    write_bytes(data_dir() / "attachments", "x");
    EXPECT_EQ(upload_refused("t1", "f.txt", "AAAA"), db_error("io", "Not a directory"));
}

TEST_F(Attachments, ATaskFolderLinkedOutsideTheRootIsRefused) {
    TempFolder elsewhere;
    // No upload has run yet, so the root must be made by hand before the link can be placed in it.
    fs::create_directories(data_dir() / "attachments");
    fs::create_directory_symlink(elsewhere.path(), task_folder("t1"));
    EXPECT_EQ(upload_refused("t1", "f.txt", "AAAA"),
              db_error("invalid", "attachment directory escapes the attachments root"));
    // The refusal has to come before any write, so nothing may have arrived through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST_F(Attachments, DeleteRemovesTheRowThenTheFile) {
    const std::string id = upload("t1", "f.txt", "AAAA").find("id")->as_string();
    EXPECT_EQ(ok("task_attachments_delete", R"({"id":")" + id + "\"}"), "null");
    EXPECT_EQ(files_of("t1"), std::set<std::string>{});
    EXPECT_TRUE(fs::is_directory(task_folder("t1")));  // the folder stays
    EXPECT_EQ(ok("task_attachments_list", R"({"taskId":"t1"})"), "[]");
    // A second delete of the same id is an error, because the row is already gone.
    EXPECT_EQ(refused("task_attachments_delete", R"({"id":")" + id + "\"}"),
              db_error("not_found", "task_attachment " + id));

    // A file removed by hand, or a row without a file, is no obstacle.
    const std::string gone = upload("t1", "g.txt", "AAAA").find("id")->as_string();
    fs::remove(task_folder("t1") / (gone + "-g.txt"));
    EXPECT_EQ(ok("task_attachments_delete", R"({"id":")" + gone + "\"}"), "null");
    const std::string bare = upload("t1", "h.txt", "AAAA").find("id")->as_string();
    // No WHERE is needed: the two earlier attachments are deleted, so h.txt has the only row left.
    exec_ok(*db, "UPDATE task_attachments SET local_path = NULL");
    EXPECT_EQ(ok("task_attachments_delete", R"({"id":")" + bare + "\"}"), "null");
}

TEST_F(Attachments, DeletingTheTaskRemovesItsFilesAfterItsRows) {
    ok("tasks_create", R"({"input":{"id":"t2","title":"Other"}})");
    upload("t1", "a.txt", "AAAA");
    upload("t1", "b.txt", "AAAA");
    upload("t2", "c.txt", "AAAA");
    ok("tasks_delete", R"({"id":"t1"})");
    EXPECT_EQ(count("SELECT count(*) FROM task_attachments WHERE task_id = 't1'"), 0);
    // Deleting the task also removes its folder, unlike deleting a single attachment, which keeps
    // it.
    EXPECT_FALSE(fs::exists(task_folder("t1")));
    EXPECT_EQ(files_of("t2").size(), 1u);
}

TEST_F(Attachments, OpenFailuresArePlainTexts) {
    // Errors from opening are compared with a bare JSON string, not with the db_error form that
    // the other attachment commands give.
    EXPECT_EQ(refused("task_attachments_open", R"({"id":"att_x"})"), R"("not found: task_attachment att_x")");
    const std::string id = upload("t1", "f.txt", "AAAA").find("id")->as_string();
    exec_ok(*db, "UPDATE task_attachments SET local_path = NULL");
    EXPECT_EQ(refused("task_attachments_open", R"({"id":")" + id + "\"}"),
              quoted("attachment " + id + " has no local copy"));
}

// The real opener, in a child whose desktop knows only a recording handler.
TEST_F(Attachments, OpeningHandsTheStoredPathToTheDefaultHandler) {
    // The space and the $(id) would be split or expanded if the path passed through a shell
    // unquoted. The name must reach the handler unchanged, as one argument.
    const std::string id = upload("t1", "report $(id).txt", "aGk=").find("id")->as_string();
    const fs::path root = tmp.path() / "desktop";
    fs::create_directories(root / "data/applications");
    fs::create_directories(root / "config");
    const fs::path record = root / "record.txt";
    const fs::path script = root / "record.sh";
    // Writes each argument on a line of its own, so a path split at its spaces would show up as
    // several lines.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string() << "'; done\n";
    fs::permissions(script, fs::perms::owner_all);
    // The handler is registered for both text/plain and application/octet-stream, so it is chosen
    // whichever of the two the file is taken for.
    std::ofstream(root / "data/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
        << " %f\nMimeType=text/plain;application/octet-stream;\n";
    std::ofstream(root / "config/mimeapps.list")
        << "[Default Applications]\ntext/plain=recorder.desktop\napplication/octet-stream=recorder.desktop\n";

    const fs::path database = data_dir() / "quellorn.db";
    // The environment changes happen in the child, so the test process keeps its own desktop
    // settings. The child leaves through _exit, which skips the exit handlers and stream flushes
    // inherited from the parent. Its code tells the failures apart: 2 when the database did not
    // open, 1 when opening the attachment failed.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "data").string().append(":/usr/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // A connection of the child's own: the parent's must not cross a fork.
        db::OpenSettings settings;
        settings.diagnostics = nullptr;
        auto child_db = db::db_open_and_migrate(database, settings);
        if (!child_db) ::_exit(2);
        auto opened = tasks::task_attachments_open(**child_db, id, platform::open_with_default_handler);
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> lines;
    // The handler may still be running after the child has exited, so the record is polled every
    // 100 ms, up to 100 times, or about ten seconds. The loop ends as soon as a line appears.
    for (int i = 0; i < 100 && lines.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    EXPECT_EQ(lines, std::vector<std::string>{(task_folder("t1") / (id + "-report $(id).txt")).string()});
}

}  // namespace
}  // namespace quellorn::testing
