// The texts the git backend produces without a repository: error mapping and
// redaction, the cuts, reversing patches, and reading clone URLs.
#include <git2.h>
#include <gtest/gtest.h>

#include <string>

#include "git/clone_repo.hpp"
#include "git/clone_url.hpp"
#include "git/git_errors.hpp"
#include "git/git_text.hpp"
#include "git/patch.hpp"
#include "json/writer.hpp"

namespace quellorn::git {
namespace {

std::string payload(const GitError& e) { return json::to_string(e.to_json_value()); }

// `count` copies of `word` joined by single spaces.
std::string words(int count, const std::string& word) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? " " : "") + word;
    return out;
}

TEST(GitErrorMapping, ByCodeAndClass) {
    struct Case {
        int code, klass;
        const char* message;
        const char* json;
    } cases[] = {
        {GIT_ENOTFOUND, GIT_ERROR_REPOSITORY, "could not find repository at '/home/u/x'", R"({"code":"not_a_repo"})"},
        {GIT_ENOTFOUND, GIT_ERROR_REFERENCE, "reference 'refs/heads/nope' not found",
         R"({"code":"other","message":"reference 'refs/heads/nope' not found"})"},
        {GIT_EUNMERGED, GIT_ERROR_INDEX, "x", R"({"code":"conflict"})"},
        {GIT_ECONFLICT, GIT_ERROR_CHECKOUT, "x", R"({"code":"conflict"})"},
        {GIT_EMERGECONFLICT, GIT_ERROR_MERGE, "x", R"({"code":"conflict"})"},
        {GIT_ELOCKED, GIT_ERROR_OS, "failed to lock '/r/.git/index.lock'", R"({"code":"other","message":"repository locked"})"},
        {GIT_EAUTH, GIT_ERROR_HTTP, "too many redirects or authentication replays",
         R"({"code":"other","message":"auth failed"})"},
        {-99, GIT_ERROR_NONE, "odd  code\there", R"({"code":"other","message":"odd code here"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(payload(from_libgit2(c.code, c.klass, c.message)), c.json) << c.message;
}

TEST(GitErrorMapping, RedactsPathsAndCutsAt120Bytes) {
    struct Case {
        std::string message, cleaned;
    } cases[] = {
        {"failed to stat '/home/alice/secret/file.txt'", "failed to stat <path>"},
        {"cannot open C:\\Users\\bob\\x and \"C:\\Temp\"", "cannot open <path> and <path>"},
        {"see https://example.test/x and ~/notes.md or sub\\dir\\f.c", "see <path> and <path> or sub\\dir\\f.c"},
        {"  leading\n\nand\u00a0trailing \t ", "leading and trailing"},
        {std::string(81, 'w') + " end", "<path> end"},
        {std::string(80, 'w') + " end", std::string(80, 'w') + " end"},
        {" \t\n", ""},
        {words(40, "abcd"), words(24, "abcd") + " \u2026"},
        {words(23, "abcd") + " abcde", words(23, "abcd") + " abcde"},  // exactly 120 bytes
        // byte 120 falls inside "é" (bytes 119-120): the cut comes before it
        {words(23, "abcd") + " cccc\u00e9xyz", words(23, "abcd") + " cccc\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_message(c.message), c.cleaned) << c.message;
}

TEST(GitErrorMapping, SandboxRefusals) {
    EXPECT_EQ(payload(from_sandbox(FsError::no_hive_root())), R"({"code":"path_escape"})");
    EXPECT_EQ(payload(from_sandbox(FsError::path_escape())), R"({"code":"path_escape"})");
    EXPECT_EQ(payload(from_sandbox(FsError::empty_path())), R"({"code":"other","message":"path is empty"})");
    EXPECT_EQ(payload(from_sandbox(FsError::not_found())), R"({"code":"other","message":"not found"})");
    // not redacted, cut at 80 bytes
    EXPECT_EQ(from_sandbox(FsError::io("/x " + std::string(100, 'z'))).text(),
              "io: /x " + std::string(73, 'z') + "\u2026");
}

TEST(GitErrorMapping, DisplayTexts) {
    EXPECT_EQ(display_text(GitError::not_a_repo()), "not a repository");
    EXPECT_EQ(display_text(GitError::invalid_argument("line is 1-based")), "invalid argument: line is 1-based");
    EXPECT_EQ(display_text(GitError::timeout("git_log", 30002)), "git git_log timed out after 30002ms");
    EXPECT_EQ(display_text(GitError::other("auth failed")), "git: auth failed");
    EXPECT_EQ(payload(GitError::timeout("git_status", 30001)),
              R"({"code":"timeout","message":{"command":"git_status","elapsed_ms":30001}})");
    EXPECT_EQ(payload(GitError::not_implemented()), R"({"code":"not_implemented"})");
}

TEST(TextCuts, CharactersAndBytes) {
    EXPECT_EQ(take_chars("h\u00e9llo w\u00f6rld", 4), "h\u00e9ll");
    EXPECT_EQ(take_chars("short", 160), "short");
    EXPECT_EQ(cut_bytes("\u20ac\u20ac", 4), "\u20ac\u2026");  // 3-byte characters
    EXPECT_EQ(lossy_text(std::string_view("a\xff" "b", 3)), "a\uFFFD" "b");
    EXPECT_EQ(utf8_or_empty("caf\xe9"), "");
    EXPECT_EQ(utf8_or_empty("caf\u00e9"), "caf\u00e9");
}

TEST(ReversePatch, SwapsSidesAndKeepsEverythingElse) {
    struct Case {
        const char* patch;
        const char* reversed;
    } cases[] = {
        {"", ""},
        {"--- a/f\n+++ b/f\n@@ -3,5 +3,6 @@ fn main()\n ctx\n-old\n+new\n+more\n",
         "--- a/f\n+++ b/f\n@@ -3,6 +3,5 @@ fn main()\n ctx\n+old\n-new\n-more\n"},
        // content lines that look like file headers stay; bare "---" swaps
        {"--- a/f\n+++ b/f\n@@ -1 +1 @@\n--- x\n+++ y\n---\n+++\n", "--- a/f\n+++ b/f\n@@ -1 +1 @@\n--- x\n+++ y\n+--\n-++\n"},
        // CRLF endings and a last line without ending survive
        {"@@ -1,2 +1,2 @@\r\n-a\r\n+b\r\n c", "@@ -1,2 +1,2 @@\r\n+a\r\n-b\r\n c"},
        {"diff --git a/f b/f\nnew file mode 100644\nindex 0000000..e69de29\n\\ No newline at end of file\n",
         "diff --git a/f b/f\nnew file mode 100644\nindex 0000000..e69de29\n\\ No newline at end of file\n"},
        // headers that cannot be read stay as they are
        {"@@ -1 @@\n@@ broken\n@@ +1 -1 @@\n", "@@ -1 @@\n@@ broken\n@@ +1 -1 @@\n"},
        {"@@   -10,4    +10,6   extra @@tail\n", "@@ -10,6 +10,4 @@tail\n"},
        // end-of-file markers: the removed lines come first, each keeps its marker
        {"@@ -1,3 +1,3 @@\n a\n b\n-c\n\\ No newline at end of file\n+C\n\\ No newline at end of file\n",
         "@@ -1,3 +1,3 @@\n a\n b\n-C\n\\ No newline at end of file\n+c\n\\ No newline at end of file\n"},
        {"@@ -2,2 +2,2 @@\n b\n-c\n\\ No newline at end of file\n+c\n", "@@ -2,2 +2,2 @@\n b\n-c\n+c\n\\ No newline at end of file\n"},
        // ... and only in the hunk: the next file's headers stay where they are
        {"@@ -1 +1 @@\n-x\n\\ No newline at end of file\n+y\n--- a/g\n+++ b/g\n@@ -1 +1 @@\n-p\n+q\n",
         "@@ -1 +1 @@\n-y\n+x\n\\ No newline at end of file\n--- a/g\n+++ b/g\n@@ -1 +1 @@\n+p\n-q\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(reverse_patch(c.patch), c.reversed) << c.patch;
}

TEST(CloneUrl, FolderNames) {
    struct Case {
        const char* url;
        const char* name;  // nullptr: refused
    } cases[] = {
        {"https://host.test/owner/repo.git", "repo"},
        {"https://host.test/owner/repo/", "repo"},
        {"  https://host.test/owner/repo.git  ", "repo"},
        {"git@host.test:owner/repo.git", "repo"},
        {"git@host.test:repo.git", "repo"},
        {"ssh://git@host.test/owner/repo.git.git", "repo.git"},
        {"ssh://git@host.test:2222/repo", "repo"},
        {"https://host.test/owner/.git", nullptr},
        {"https://host.test/owner/..", nullptr},
        {"https://host.test/owner/.", nullptr},
        {"https://host.test/a\\b", nullptr},
        {"http://host.test/owner/repo.git", nullptr},
        {"HTTPS://host.test/owner/repo.git", nullptr},
        {"/srv/git/repo.git", nullptr},
        {"file:///srv/git/repo.git", nullptr},
        {"https://host.test//", nullptr},
    };
    for (const auto& c : cases) {
        auto name = repo_name_from_url(c.url);
        if (c.name) EXPECT_EQ(name.value_or("<refused>"), c.name) << c.url;
        else EXPECT_FALSE(name.has_value()) << c.url << " gave " << *name;
    }
    EXPECT_FALSE(repo_name_from_url(std::string("https://host.test\0evil/repo.git", 31)).has_value());
}

TEST(CloneUrl, CredentialsLeaveTheAddress) {
    struct Case {
        const char* url;
        const char* stored;
        const char* shown;
        const char* user;  // nullptr: none offered
        const char* password;
    } cases[] = {
        {"https://host.test/o/r.git", "https://host.test/o/r.git", "https://host.test/o/r.git", nullptr, nullptr},
        {"https://alice:s%40cret@host.test/o/r.git", "https://host.test/o/r.git", "https://***@host.test/o/r.git",
         "alice", "s@cret"},
        {"https://ghp_token1234@host.test/o/r.git", "https://host.test/o/r.git", "https://***@host.test/o/r.git",
         "ghp_token1234", nullptr},
        {"ssh://git@host.test/o/r.git", "ssh://git@host.test/o/r.git", "ssh://git@host.test/o/r.git", nullptr, nullptr},
        {"ssh://git:hunter22@host.test/o/r.git", "ssh://git@host.test/o/r.git", "ssh://git:***@host.test/o/r.git",
         "git", "hunter22"},
        {"https://host.test/o/r@x.git", "https://host.test/o/r@x.git", "https://host.test/o/r@x.git", nullptr, nullptr},
        {"git@host.test:o/r.git", "git@host.test:o/r.git", "git@host.test:o/r.git", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        auto a = split_credentials(c.url);
        EXPECT_EQ(a.url, c.stored) << c.url;
        EXPECT_EQ(a.shown, c.shown) << c.url;
        EXPECT_EQ(a.username.value_or("<none>"), c.user ? c.user : "<none>") << c.url;
        EXPECT_EQ(a.password.value_or("<none>"), c.password ? c.password : "<none>") << c.url;
    }
}

TEST(CloneUrl, CredentialsWithAnUnencodedSlashAreUnclearAndHidden) {
    auto a = split_credentials("https://alice:s3cret/pw@host.test/o/r.git");
    EXPECT_TRUE(a.unclear_credentials);
    EXPECT_EQ(a.shown, "https://***@host.test/o/r.git");
    EXPECT_EQ(redact_secrets("cannot reach alice:s3cret/pw, s3cret/pw or alice", a.secrets), "cannot reach ***, *** or ***");
    // An "@" in the path alone, with no "user:" before the first "/": an ordinary address.
    for (const char* url : {"https://host.test/o/r@x.git", "https://host.test/@scope/r.git", "git@host.test:o/r.git"}) {
        EXPECT_FALSE(split_credentials(url).unclear_credentials) << url;
        EXPECT_EQ(split_credentials(url).shown, url);
    }
}

TEST(CloneUrl, MessagesLoseSecrets) {
    auto a = split_credentials("https://alice:s%40cret-pw@host.test/o/r.git");
    auto e = map_clone_error(GIT_ERROR, GIT_ERROR_NET,
                             "failed to reach https://alice:s%40cret-pw@host.test/ as alice with s@cret-pw", a.secrets);
    EXPECT_EQ(e.code(), GitCloneError::Code::Network);
    EXPECT_EQ(e.text(), "failed to reach https://***@host.test/ as *** with ***");
    EXPECT_EQ(map_clone_error(GIT_EAUTH, GIT_ERROR_HTTP, "x", {}).code(), GitCloneError::Code::Auth);
    EXPECT_EQ(map_clone_error(GIT_ECERTIFICATE, GIT_ERROR_SSL, "the SSL certificate is invalid", {}).code(),
              GitCloneError::Code::Network);
    EXPECT_EQ(json::to_string(map_clone_error(GIT_ERROR, GIT_ERROR_OS, std::string(300, 'x'), {}).to_json_value()),
              R"({"code":"other","message":")" + std::string(160, 'x') + R"("})");
}

}  // namespace
}  // namespace quellorn::git
