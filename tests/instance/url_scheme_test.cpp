/*
 * Tests the registration of the program as handler of quellorn links, from the text functions up
 * to a real launch. Table tests compare strings for the Exec quoting and the edit of
 * mimeapps.list. The UrlScheme fixture then points XDG_DATA_HOME and XDG_CONFIG_HOME into a
 * temporary folder, so register_url_scheme() writes its desktop entry and mimeapps.list there and
 * the tests can compare whole files. One test has the helper program launch a link through GIO in
 * a child process, and the last ones cover the atomic file write and the path of the running
 * program.
 */
#include "platform/instance/url_scheme.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/instance/atomic_file.hpp"
#include "platform/instance/desktop_entry.hpp"
#include "platform/instance/mimeapps.hpp"
#include "scoped_env.hpp"
#include "test_support.hpp"

namespace quellorn::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// A file that cannot be opened reads as an empty string, so a comparison with expected text also
// proves that the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the next line already
// sees the contents. The parent folder must exist.
void write_file(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// Sorted because directory iteration has no fixed order. Hidden names are included, so a leftover
// temporary file shows up whatever it is called. Throws when `dir` does not exist.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DesktopExecArgument, QuotesAndEscapesForTheExecKey) {
    struct Case {
        std::string path, written;
    };
    // Two layers of escaping add up. Inside the quotes a backslash goes before a double quote,
    // backtick, dollar sign or backslash, and the string value then doubles those backslashes:
    // /a"b first becomes /a\"b and then /a\\"b, while a single backslash ends up as four. A
    // percent sign is doubled because Exec uses it for field codes, and a line feed or tab becomes
    // a two-character escape.
    const Case cases[] = {
        {"/opt/quellorn/quellorn", R"("/opt/quellorn/quellorn")"},
        {"/my apps/q", R"("/my apps/q")"},
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a$HOME", R"("/a\\$HOME")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        {"/100%/q%u", R"("/100%%/q%%u")"},
        {"/a'b;c&d", R"("/a'b;c&d")"},
        {"/line\nbreak\ttab", R"("/line\nbreak\ttab")"},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_exec_argument(c.path), c.written) << c.path;
}

TEST(WithDefaultApplication, SetsTheEntryAndKeepsEverythingElse) {
    struct Case {
        const char* name;
        std::string before, after;
    };
    // The line feed is part of the entry, so the expected texts below also check the line ends.
    const std::string ours = "x-scheme-handler/quellorn=quellorn.desktop\n";
    // Covers where the entry goes. A missing group is appended after a blank line, except in an
    // empty file, and an unfinished last line is ended first. In an existing group a new entry
    // follows the last one, ahead of the blank line. An old entry is replaced where it stands,
    // even with spaces around the equals sign, and a repeat further down is dropped.
    const Case cases[] = {
        {"empty file", "", "[Default Applications]\n" + ours},
        {"other group only", "[Added Associations]\ntext/plain=a.desktop;\n",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + ours},
        {"no newline at end", "[Added Associations]\ntext/plain=a.desktop;",
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n" + ours},
        {"added after the group's last entry",
         "# mine\n[Default Applications]\nx-scheme-handler/https=firefox.desktop\n\n[Added Associations]\nx=y\n",
         "# mine\n[Default Applications]\nx-scheme-handler/https=firefox.desktop\n" + ours +
             "\n[Added Associations]\nx=y\n"},
        {"replaced in place",
         "[Default Applications]\na/b=c.desktop\nx-scheme-handler/quellorn = old.desktop\nd/e=f.desktop\n",
         "[Default Applications]\na/b=c.desktop\n" + ours + "d/e=f.desktop\n"},
        {"repeated entry kept once",
         "[Default Applications]\nx-scheme-handler/quellorn=a.desktop\nk=v\nx-scheme-handler/quellorn=b.desktop\n",
         "[Default Applications]\n" + ours + "k=v\n"},
        {"same key in another group untouched",
         "[Added Associations]\nx-scheme-handler/quellorn=old.desktop;\n[Default Applications]\n",
         "[Added Associations]\nx-scheme-handler/quellorn=old.desktop;\n[Default Applications]\n" + ours},
        {"similar keys and comments untouched",
         "[Default Applications]\nx-scheme-handler/quellorn2=z.desktop\n#x-scheme-handler/quellorn=c.desktop\n",
         "[Default Applications]\nx-scheme-handler/quellorn2=z.desktop\n#x-scheme-handler/quellorn=c.desktop\n" + ours},
    };
    for (const auto& c : cases)
        EXPECT_EQ(with_default_application(c.before, "x-scheme-handler/quellorn", "quellorn.desktop"), c.after)
            << c.name;
}

class UrlScheme : public ::testing::Test {
protected:
    // Declared first because members are built in order and the paths below need it; it is also
    // destroyed last.
    TempDir root;
    // Only paths so far: neither folder exists until a test or the registration makes it.
    fs::path data_home = root.path() / "data";
    fs::path config_home = root.path() / "config";
    // register_url_scheme() takes just the program path, so these variables decide where it
    // writes.
    ScopedEnv data_env{"XDG_DATA_HOME", data_home.string()};
    ScopedEnv config_env{"XDG_CONFIG_HOME", config_home.string()};
    fs::path desktop_file = data_home / "applications" / "quellorn.desktop";
    fs::path mimeapps = config_home / "mimeapps.list";
};

TEST_F(UrlScheme, WritesBothFilesIntoFreshFolders) {
    auto registered = register_url_scheme("/opt/quellorn/quellorn");
    ASSERT_TRUE(registered) << registered.error();
    EXPECT_EQ(read_file(desktop_file),
              "[Desktop Entry]\nType=Application\nName=Quellorn\nExec=\"/opt/quellorn/quellorn\" %u\nTerminal=false\n"
              "NoDisplay=true\nMimeType=x-scheme-handler/quellorn;\n");
    EXPECT_EQ(read_file(mimeapps), "[Default Applications]\nx-scheme-handler/quellorn=quellorn.desktop\n");
    // Exactly one name in each folder means that no temporary file stayed behind.
    EXPECT_EQ(names_in(desktop_file.parent_path()), std::vector<std::string>{"quellorn.desktop"});
    EXPECT_EQ(names_in(config_home), std::vector<std::string>{"mimeapps.list"});
}

TEST_F(UrlScheme, KeepsTheUsersOtherHandlersAndTheFilesMode) {
    fs::create_directories(config_home);
    // Groups before and after the edited one, and another handler inside it, show whether the edit
    // strays from its own line.
    const std::string before =
        "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
        "x-scheme-handler/mailto=thunderbird.desktop\nx-scheme-handler/quellorn=old-copy.desktop\n\n"
        "[Removed Associations]\nimage/png=gimp.desktop;\n";
    // The mode is set after the write, since the stream creates the file with a mode that depends
    // on the umask.
    write_file(mimeapps, before);
    ::chmod(mimeapps.c_str(), 0600);

    ASSERT_TRUE(register_url_scheme("/opt/quellorn/quellorn"));
    EXPECT_EQ(read_file(mimeapps),
              "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
              "x-scheme-handler/mailto=thunderbird.desktop\nx-scheme-handler/quellorn=quellorn.desktop\n\n"
              "[Removed Associations]\nimage/png=gimp.desktop;\n");
    struct stat st {};
    ASSERT_EQ(::stat(mimeapps.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Running again changes nothing.
    const std::string once = read_file(mimeapps);
    ASSERT_TRUE(register_url_scheme("/opt/quellorn/quellorn"));
    EXPECT_EQ(read_file(mimeapps), once);
}

TEST_F(UrlScheme, EditsTheTargetOfALinkedMimeappsList) {
    const fs::path dotfiles = root.path() / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(config_home);
    write_file(dotfiles / "mimeapps.list", "[Default Applications]\na/b=c.desktop\n");
    // Renaming a new file over the link would replace the link itself, so the test checks both
    // that the link is still there and that its target was changed.
    fs::create_symlink(dotfiles / "mimeapps.list", mimeapps);

    ASSERT_TRUE(register_url_scheme("/opt/quellorn/quellorn"));
    EXPECT_TRUE(fs::is_symlink(mimeapps));
    EXPECT_EQ(read_file(dotfiles / "mimeapps.list"),
              "[Default Applications]\na/b=c.desktop\nx-scheme-handler/quellorn=quellorn.desktop\n");
}

// The registered entry, read and run by GIO the way a desktop opens a clicked link,
// starts the program file at an awkward path with the link as its only argument.
// (No "%" in this path: GIO looks for the Exec program before it turns "%%" back into
// "%", so it skips such an entry; the quoting table covers "%".)
TEST_F(UrlScheme, ADesktopStartsTheProgramWithTheLinkAsItsOnlyArgument) {
    // Holds the characters that need a backslash in Exec (double quote, dollar sign, backtick,
    // backslash) plus spaces and apostrophes.
    const fs::path program_dir = root.path() / "my apps" / R"(it's "q" $HOME `id` \back)";
    const fs::path program = program_dir / "quellorn";
    const fs::path out = root.path() / "argv.txt";
    fs::create_directories(program_dir);
    // The script writes its own path, its argument count and its first argument, one per line, to
    // the file named by QUELLORN_TEST_OUT.
    write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" \"$1\" > \"$QUELLORN_TEST_OUT\"\n");
    fs::permissions(program, fs::perms::owner_all);

    auto registered = register_url_scheme(program);
    ASSERT_TRUE(registered) << registered.error();

    // Used for the system-wide folders and HOME, so that handlers installed on the machine cannot
    // answer for the link.
    const fs::path empty = root.path() / "empty";
    fs::create_directories(empty);
    // The ampersand, bar and dollar sign would break the link if a shell saw it unquoted, and %20
    // shows that nothing decodes it on the way.
    const std::string link = "quellorn://auth/callback?code=a%20b|c&state=$x";
    // A separate process matters because GLib looks up the XDG folders once and keeps them.
    // Removing XDG_CURRENT_DESKTOP keeps desktop-specific mimeapps lists out of the search.
    const auto child = test::run_child({{test::helper_path(), "launch-link", link},
                                        {{"XDG_DATA_HOME", data_home.string()},
                                         {"XDG_CONFIG_HOME", config_home.string()},
                                         {"XDG_DATA_DIRS", empty.string()},
                                         {"XDG_CONFIG_DIRS", empty.string()},
                                         {"XDG_CURRENT_DESKTOP", std::nullopt},
                                         {"HOME", empty.string()},
                                         {"QUELLORN_TEST_OUT", out.string()}},
                                        {}});
    // The helper waits for the launched program and passes on its exit status, so the output file
    // is complete from here on.
    ASSERT_EQ(child.exit_code, 0) << child.err;
    EXPECT_EQ(child.out, "quellorn.desktop\n");
    // The argument count of 1 proves that the link was not split.
    EXPECT_EQ(read_file(out), program.string() + "\n1\n" + link + "\n");
}

TEST_F(UrlScheme, FailuresAreReturnedAndLeaveNothingHalfWritten) {
    // A folder cannot be made below a plain file, not even by root, so these failures do not
    // depend on who runs the test.
    const fs::path blocker = root.path() / "a-file";
    write_file(blocker, "x");
    struct Case {
        const char* name;
        fs::path exe;
        // Without a value the fixture's own folder is used.
        std::optional<fs::path> data_home, config_home;
        bool mimeapps_is_a_folder;
        // True for failures in the mimeapps.list step: the desktop entry is written before it and
        // stays.
        bool expect_desktop_file;
    };
    const Case cases[] = {
        {"relative program path", "quellorn", {}, {}, false, false},
        {"program path not UTF-8", "/opt/\xFF/quellorn", {}, {}, false, false},
        {"data folder cannot be made", "/opt/q", blocker / "data", {}, false, false},
        {"config folder cannot be made", "/opt/q", {}, blocker / "config", false, true},
        {"mimeapps.list unreadable", "/opt/q", {}, {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share these folders, so a desktop entry from an earlier case would spoil the
        // existence check.
        fs::remove_all(data_home);
        fs::remove_all(config_home);
        const fs::path data = c.data_home.value_or(data_home), config = c.config_home.value_or(config_home);
        // Hides the fixture's member of the same name, for this pass of the loop only.
        ScopedEnv data_env("XDG_DATA_HOME", data.string());
        ScopedEnv config_env("XDG_CONFIG_HOME", config.string());
        // A folder in the file's place makes the read fail for root as well.
        if (c.mimeapps_is_a_folder) fs::create_directories(config / "mimeapps.list" / "inside");

        EXPECT_FALSE(register_url_scheme(c.exe));
        EXPECT_EQ(fs::exists(data / "applications" / "quellorn.desktop"), c.expect_desktop_file);
        // names_in() throws on a missing folder, and some cases fail before the folder is made.
        if (fs::is_directory(data / "applications")) {
            for (const auto& name : names_in(data / "applications")) EXPECT_EQ(name, "quellorn.desktop");
        }
        if (fs::is_directory(config)) {
            for (const auto& name : names_in(config)) EXPECT_EQ(name, "mimeapps.list");
        }
    }
}

TEST(AtomicFile, ReplacesWholeOrNotAtAll) {
    TempDir root;
    const fs::path file = root.path() / "f.txt";
    write_file(file, "old");
    ASSERT_TRUE(write_file_atomically(file, "new contents", 0640));
    EXPECT_EQ(read_file(file), "new contents");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));

    // The rename fails when a non-empty folder stands where the file belongs.
    const fs::path occupied = root.path() / "occupied";
    fs::create_directories(occupied / "inside");
    EXPECT_FALSE(write_file_atomically(occupied, "x", 0644));
    EXPECT_FALSE(write_file_atomically(root.path() / "missing" / "f.txt", "x", 0644));
    // Root is not held back by the permission bits, so the write would succeed there.
    if (::geteuid() != 0) {
        const fs::path locked = root.path() / "locked";
        fs::create_directories(locked);
        write_file(locked / "f.txt", "kept");
        // Without write permission no name can be added or replaced in the folder, while its files
        // stay readable. TempDir gives the permission back before removing it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(write_file_atomically(locked / "f.txt", "x", 0644));
        EXPECT_EQ(read_file(locked / "f.txt"), "kept");
    }
    // No temporary file is left behind.
    std::vector<std::string> expected{"f.txt", "occupied"};
    // In sorted order, as names_in() returns the names.
    if (::geteuid() != 0) expected = {"f.txt", "locked", "occupied"};
    EXPECT_EQ(names_in(root.path()), expected);
}

TEST(RunningExecutablePath, IsThisTestProgram) {
    auto path = running_executable_path();
    ASSERT_TRUE(path) << path.error();
    EXPECT_TRUE(path->is_absolute());
    // Tied to the name of the test binary; whoever renames that binary must change it here too.
    EXPECT_EQ(path->filename(), "instance_tests");
}

}  // namespace
}  // namespace quellorn::platform
