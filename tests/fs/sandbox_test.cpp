// The hive-root sandbox on real folders: what resolves, what escapes, and how
// roots are registered.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fs/hive_roots.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::TempDir;
using testing::write_file;

// T/app is the hive; beside it lie a sibling sharing its name as a prefix, a
// secret, and a folder outside that links lead to.
class SandboxTest : public ::testing::Test {
protected:
    // The tree is complete before the root is registered, because registration refuses a folder
    // that does not exist. The links can be made in any order, since a symbolic link only stores
    // its target's text and the target need not exist.
    void SetUp() override {
        root = tmp / "app";
        write_file(root + "/src/main.rs", "fn main() {}\n");
        write_file(tmp / "app2/x", "sibling");
        write_file(tmp / "secret.txt", "secret");
        write_file(tmp / "outside/file", "outside");
        // The lone byte 0xE9 is not valid UTF-8, so this name shows whether paths are carried
        // through as raw bytes.
        write_file(root + "/caf\xE9.txt", "latin-1 name");
        symlink(tmp / "outside", root + "/link_out");
        symlink(root + "/src", root + "/link_in");
        symlink(tmp / "nowhere/file", root + "/dangling_out");
        // The first hop of this chain stays inside the root and only the second, link_b, leaves
        // it. A check that follows a single link would miss that.
        symlink(root + "/link_b", root + "/link_a");
        symlink(tmp / "outside", root + "/link_b");
        symlink(root + "/src", tmp / "outside_into_root");
        ASSERT_TRUE(roots.register_root("hive", root));
    }
    // The leading "::" reaches the system call; without it this helper would name itself. It
    // returns void because ASSERT_EQ needs that.
    static void symlink(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0); }

    // "{R}" stands for the root, "{T}" for the temporary folder around it.
    std::string expand(std::string text) const {
        // Each search restarts at the beginning of the text, so the loop ends only because no
        // value contains its own key. With a root of /t/app, "{R}/src" becomes "/t/app/src", while
        // an error code such as "path_escape" has no key and comes back unchanged.
        for (auto [key, value] : {std::pair<std::string, std::string>{"{R}", root}, {"{T}", tmp.path()}}) {
            for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
                text.replace(at, key.size(), value);
        }
        return text;
    }

    TempDir tmp;
    // Resolved paths are compared with text built from this one, so the path of the temporary
    // folder must be absolute and free of links.
    std::string root;
    HiveRoots roots;
};

// Serves both resolve and resolve_entry. Both strings may hold placeholders and have to go through
// expand before use.
struct ResolveCase {
    const char* request;
    const char* expected;  // the resolved path, or an error code
};

TEST_F(SandboxTest, ResolvesInsideAndRefusesEverythingElse) {
    // For "{R}/link_out/../src" the text is folded first, giving {R}/src; following the link first
    // would lead to {T}/src, outside. {T}/app2 starts with the same characters as {T}/app, so
    // containment has to be decided on whole path components. {T}/outside_into_root/main.rs shows
    // that where the links end counts, not where the text begins. Trimming covers the no-break
    // space as well as ASCII blanks.
    const ResolveCase cases[] = {
        // the root itself and what lies in it, existing or not yet
        {"{R}", "{R}"},
        {"{R}/src", "{R}/src"},
        {"{R}/./src//main.rs", "{R}/src/main.rs"},
        {"{R}/new/deeper/File.TXT", "{R}/new/deeper/File.TXT"},
        {"src/main.rs", "{R}/src/main.rs"},
        {"new/file", "{R}/new/file"},
        {" \t{R}/src\u00A0\n", "{R}/src"},
        {"{R}/caf\xE9.txt", "{R}/caf\xE9.txt"},
        // ".." is applied to the text before links are followed
        {"{R}/src/..", "{R}"},
        {"{R}/../app/src", "{R}/src"},
        {"{R}/link_out/../src", "{R}/src"},
        {"{R}/missing/sub/..", "path_escape"},
        // outside: parents, siblings sharing the prefix, absolute paths
        {"{R}/../secret.txt", "path_escape"},
        {"../app2/x", "path_escape"},
        {"{T}/app2/x", "path_escape"},
        {"{T}/app2", "path_escape"},
        {"{T}", "path_escape"},
        {"/etc/passwd", "path_escape"},
        {"/", "path_escape"},
        {"../../../../../../../etc/passwd", "path_escape"},
        // links: out is refused (also through a chain), in is followed
        {"{R}/link_out", "path_escape"},
        {"{R}/link_out/file", "path_escape"},
        {"{R}/link_out/not-yet/created.txt", "path_escape"},
        {"{R}/link_a/file", "path_escape"},
        {"{R}/link_in/main.rs", "{R}/src/main.rs"},
        {"{T}/outside_into_root/main.rs", "{R}/src/main.rs"},
        // a dangling link names a place inside until something exists there
        {"{R}/dangling_out", "{R}/dangling_out"},
        // blank
        {"", "empty_path"},
        {" \t \r\n", "empty_path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto resolved = roots.resolve(expand(c.request));
        std::string expected = expand(c.expected);
        // Expanded paths begin with a slash and error codes with a letter, so the first character
        // tells which outcome a row expects. The expected text must therefore not be empty.
        if (expected.front() == '/') {
            // This has to be an ASSERT: the next line dereferences the result, which is valid only
            // on success. The streamed error is evaluated only when the assertion fails, and then
            // there is one.
            ASSERT_TRUE(resolved) << resolved.error().code_name();
            EXPECT_EQ(*resolved, expected);
        } else {
            ASSERT_FALSE(resolved) << *resolved;
            EXPECT_EQ(resolved.error().code_name(), expected);
        }
    }
}

// Only the folder holding the entry has its links followed. {R}/link_out is accepted because the
// link itself lies in the root, while {T}/outside_into_root is refused because its parent is {T},
// although its target is inside. In {R}/a/b/.. the dots are applied first, which leaves "a" as the
// last name, and it need not exist.
TEST_F(SandboxTest, EntriesKeepTheirLastNameUnresolved) {
    const ResolveCase cases[] = {
        {"{R}/link_out", "{R}/link_out"},
        {"{R}/link_in", "{R}/link_in"},
        {"{R}/link_in/main.rs", "{R}/src/main.rs"},
        {"{R}/src/new.txt", "{R}/src/new.txt"},
        {"{R}/a/b/..", "{R}/a"},
        {"{R}", "{R}"},
        {"{R}/link_out/file", "path_escape"},
        {"{T}/outside_into_root", "path_escape"},
        {"{R}/..", "path_escape"},
        {"/", "path_escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto entry = roots.resolve_entry(expand(c.request));
        std::string expected = expand(c.expected);
        if (expected.front() == '/') {
            ASSERT_TRUE(entry) << entry.error().code_name();
            EXPECT_EQ(entry->path(), expected);
        } else {
            ASSERT_FALSE(entry) << entry->path();
            EXPECT_EQ(entry.error().code_name(), expected);
        }
    }
}

TEST_F(SandboxTest, RelativePathsAreRefusedWhileSeveralRootsAreRegistered) {
    // app2 was made in SetUp, and until this call paths in it are escapes.
    ASSERT_TRUE(roots.register_root("other", tmp / "app2"));
    EXPECT_EQ(roots.resolve("src/main.rs").error(), FsError::path_escape());
    EXPECT_EQ(roots.resolve_entry("src/main.rs").error(), FsError::path_escape());
    // Absolute paths are unambiguous, and may lie in either root.
    EXPECT_EQ(*roots.resolve(root + "/src/main.rs"), root + "/src/main.rs");
    EXPECT_EQ(*roots.resolve(tmp / "app2/x"), tmp / "app2/x");
    // Relative paths depend on how many roots are registered at the time of the call, so dropping
    // back to one makes them work again.
    roots.unregister("other");
    EXPECT_EQ(*roots.resolve("src/main.rs"), root + "/src/main.rs");
}

TEST_F(SandboxTest, HoldsRootCoversRootsAndTheirAncestors) {
    EXPECT_TRUE(roots.holds_root(root));
    EXPECT_TRUE(roots.holds_root(tmp.path()));
    EXPECT_FALSE(roots.holds_root(root + "/src"));
    // app2 exists and shares the root's leading characters, but it is neither a root nor above
    // one.
    EXPECT_FALSE(roots.holds_root(tmp / "app2"));
}

TEST(HiveRootRegistration, RootsMustBeExistingFoldersOtherThanTheSystemRoot) {
    TempDir tmp;
    write_file(tmp / "a/file.txt", "x");
    ASSERT_EQ(::symlink((tmp / "a").c_str(), (tmp / "via-link").c_str()), 0);
    HiveRoots roots;
    // With no root at all the error is no_hive_root, which callers can tell apart from a path
    // outside the registered roots.
    EXPECT_EQ(roots.resolve(tmp / "a").error(), FsError::no_hive_root());

    EXPECT_EQ(roots.register_root("h", tmp / "missing").error(), FsError::not_found());
    EXPECT_EQ(roots.register_root("h", tmp / "a/file.txt").error(), FsError::io("not a directory"));
    EXPECT_EQ(roots.register_root("h", "/").error().code(), FsError::Code::Io);
    // This spelling resolves to "/", so the system root is recognised after resolving and not by
    // its text.
    EXPECT_EQ(roots.register_root("h", "/tmp/..").error().code(), FsError::Code::Io);
    // The text is taken as given: surrounding spaces are part of the name.
    EXPECT_EQ(roots.register_root("h", " " + tmp / "a").error(), FsError::not_found());
    // None of the failed registrations may leave an entry behind.
    EXPECT_EQ(roots.size(), 0u);

    // The answer is the resolved folder, with the link followed, and not the text that was passed
    // in.
    EXPECT_EQ(*roots.register_root("h", tmp / "via-link"), tmp / "a");
    EXPECT_EQ(*roots.register_root("h", tmp / "a/../a/"), tmp / "a");
    EXPECT_EQ(roots.size(), 1u);
    // The temporary folder contains the root of "h", so nested roots can be registered side by
    // side.
    ASSERT_TRUE(roots.register_root("", tmp.path()));  // the empty id is a key like any other
    EXPECT_EQ(roots.size(), 2u);
    roots.unregister("never-registered");
    roots.unregister("");
    EXPECT_EQ(roots.size(), 1u);
    roots.unregister("h");
    EXPECT_EQ(roots.resolve(tmp / "a").error(), FsError::no_hive_root());
}

TEST(HiveRootRegistration, ReRegisteringAnIdReplacesItsRoot) {
    TempDir tmp;
    std::filesystem::create_directories(tmp / "one");
    std::filesystem::create_directories(tmp / "two");
    HiveRoots roots;
    ASSERT_TRUE(roots.register_root("h", tmp / "one"));
    ASSERT_TRUE(roots.register_root("h", tmp / "two"));
    EXPECT_EQ(roots.size(), 1u);
    // The old root stops counting at once. The file need not exist for this, as missing paths
    // inside a root do resolve.
    EXPECT_EQ(roots.resolve(tmp / "one/x").error(), FsError::path_escape());
    EXPECT_EQ(*roots.resolve(tmp / "two/x"), tmp / "two/x");
}

TEST(HiveRootCommands, RegisterAndUnregisterThroughTheDispatcher) {
    TempDir tmp;
    write_file(tmp / "app/a.txt", "a");
    write_file(tmp / "file.txt", "f");
    testing::FsHarness fs;
    using testing::js;
    const std::string read_a = "{\"path\":" + js(tmp / "app/a.txt") + "}";
    EXPECT_EQ(fs.call("fs_read_file", read_a).json, "{\"code\":\"no_hive_root\"}");

    // The answer's JSON is compared as exact text for successes and failures alike, and ok tells
    // the two apart.
    struct Case {
        std::string command;
        std::string args;
        bool ok;
        std::string json;
    };
    // The rows share one harness and must stay in this order. The failed registrations leave no
    // root, the fourth row adds "h", removing "other" does not disturb it, and removing "h" makes
    // the same read fail again. File errors are objects with a code, while argument errors are
    // plain strings. The last row gets an argument error although no root is registered by then,
    // so arguments are checked first.
    const Case cases[] = {
        {"fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(tmp / "missing") + "}", false, "{\"code\":\"not_found\"}"},
        {"fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(tmp / "file.txt") + "}", false,
         "{\"code\":\"io\",\"message\":\"not a directory\"}"},
        {"fs_register_hive_root", "{\"hiveId\":\"h\"}", false,
         "\"invalid args `root` for command `fs_register_hive_root`: command fs_register_hive_root missing required key root\""},
        {"fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(tmp / "app/./") + "}", true, js(tmp / "app")},
        {"fs_read_file", read_a, true, "\"a\""},
        {"fs_unregister_hive_root", "{\"hiveId\":\"other\"}", true, "null"},
        {"fs_read_file", read_a, true, "\"a\""},
        {"fs_unregister_hive_root", "{\"hiveId\":\"h\"}", true, "null"},
        {"fs_read_file", read_a, false, "{\"code\":\"no_hive_root\"}"},
        {"fs_create_dir", "{\"path\":\"x\",\"recursive\":\"yes\"}", false,
         "\"invalid args `recursive` for command `fs_create_dir`: invalid type: string \\\"yes\\\", expected a boolean\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args);
        auto answer = fs.call(c.command, c.args);
        EXPECT_EQ(answer.ok, c.ok);
        EXPECT_EQ(answer.json, c.json);
    }
}

}  // namespace
}  // namespace quellorn::fs
