// The session-token commands against a real Secret Service. run_with_keyring.sh
// starts each suite in a private D-Bus session (or none) and says which through
// QUELLORN_KEYRING_MODE; without it every test is skipped, so that a plain run
// never touches the user's own keyring.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/harness.hpp"
#include "json/writer.hpp"

// Drives the token commands through a dispatch harness and compares the JSON text they answer.
// Each fixture asks for one keyring mode in its setup and skips its tests under any other. The
// unlocked suite begins each test with a clear, because what a test stores outlives both its
// fixture and the process. One test uses that persistence: it starts this same binary again with a
// filter and an extra environment variable, and the child suite reads back what the parent stored.
// The locked and absent-service suites pin the error texts instead.
extern char** environ;

namespace quellorn::testing {
namespace {

// Gives the text as a JSON string, surrounding quotes included, so the result serves both as an
// argument value and as the expected answer of a get.
std::string quoted(const std::string& text) {
    std::string out;
    json::escape_text(out, text);
    return out;
}

class TokenCommands : public ::testing::Test {
protected:
    void require_mode(const char* mode) {
        const char* current = std::getenv("QUELLORN_KEYRING_MODE");
        // The null test comes first because building a std::string from a null pointer is
        // undefined. GTEST_SKIP returns from this helper alone, so a caller with more work to do
        // has to look at IsSkipped() itself.
        if (!current || std::string(current) != mode)
            GTEST_SKIP() << "runs only under run_with_keyring.sh " << mode;
    }
    Answer call(const std::string& command, const std::string& args = "{}") { return harness.call(command, args); }
    std::string ok(const std::string& command, const std::string& args = "{}") {
        auto answer = call(command, args);
        EXPECT_TRUE(answer.ok) << command << " -> " << answer.json;
        return answer.json;
    }
    std::string refused(const std::string& command, const std::string& args = "{}") {
        auto answer = call(command, args);
        EXPECT_FALSE(answer.ok) << command << " -> " << answer.json;
        return answer.json;
    }
    std::string set(const std::string& token) { return ok("auth_token_set", R"({"token":)" + quoted(token) + "}"); }

    // gtest builds a new fixture for each test, so the harness is new each time while the keyring
    // behind it is not.
    DispatchHarness harness{app::commands::token_commands()};
};

class UnlockedKeyring : public TokenCommands {
protected:
    void SetUp() override {
        require_mode("unlocked");
        // Without this return the clear below would still run after a skip, and would delete a
        // token from whatever keyring the session has.
        if (IsSkipped()) return;
        ok("auth_token_clear");
    }
};

TEST_F(UnlockedKeyring, NothingStoredReadsAsNullAndClearsWithoutError) {
    EXPECT_EQ(ok("auth_token_get"), "null");
    EXPECT_EQ(ok("auth_token_clear"), "null");
    EXPECT_EQ(ok("auth_token_clear"), "null");
}

TEST_F(UnlockedKeyring, TokensComeBackByteForByte) {
    // The explicit length 10 keeps the embedded NUL: "nul", the zero byte and "inside" make 3 + 1
    // + 6 bytes, where the plain constructor would stop at 3. Each round overwrites the token of
    // the one before.
    for (const std::string& token : {std::string("abc"), std::string("trailing blank "), std::string("  both  "),
                                    std::string("\xC3\xA9\xE2\x82\xAC \"quoted\" \\ slash"),
                                    std::string("nul\0inside", 10), std::string(4096, 'k')}) {
        EXPECT_EQ(set(token), "null");
        EXPECT_EQ(ok("auth_token_get"), quoted(token));
    }
}

TEST_F(UnlockedKeyring, AStoreReplacesTheTokenAndAClearRemovesIt) {
    set("first");
    set("second");
    EXPECT_EQ(ok("auth_token_get"), R"("second")");
    EXPECT_EQ(ok("auth_token_clear"), "null");
    EXPECT_EQ(ok("auth_token_get"), "null");
}

TEST_F(UnlockedKeyring, ABlankTokenIsRefusedAndTheStoredOneStays) {
    set("kept");
    // The last entry is the UTF-8 form of U+3000, the ideographic space, so blank means more than
    // ASCII whitespace here.
    for (const std::string blank : {"", "   ", "\t\n", "\xE3\x80\x80"})
        EXPECT_EQ(refused("auth_token_set", R"({"token":)" + quoted(blank) + "}"), R"("token is empty")");
    EXPECT_EQ(ok("auth_token_get"), R"("kept")");
    EXPECT_EQ(refused("auth_token_set", "{}"),
              R"("invalid args `token` for command `auth_token_set`: command auth_token_set missing required key token")");
    EXPECT_EQ(refused("auth_token_set", R"({"token":null})"),
              R"("invalid args `token` for command `auth_token_set`: invalid type: null, expected a string")");
}

// What one run stores, the next run of the program reads.
TEST_F(UnlockedKeyring, AnotherProcessReadsTheStoredToken) {
    set("shared between runs");
    // The filter names the child suite by text, so renaming that suite means changing this string
    // too. gtest also reports success for skipped tests, so the exit status checked below says
    // something only while the child really runs its comparison.
    std::string filter = "--gtest_filter=UnlockedKeyringChild.*";
    std::string expect = "QUELLORN_EXPECTED_TOKEN=shared between runs";
    std::vector<char*> env;
    // Copies the pointers, not the strings, and leaves this process's own environment unchanged.
    // The array has to end in a null pointer, and `expect` has to live until the spawn.
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(expect.data());
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal has to end
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Derives from TokenCommands and not from UnlockedKeyring, whose setup would clear the token
// before the child could read it.
class UnlockedKeyringChild : public TokenCommands {};

TEST_F(UnlockedKeyringChild, ReadsTheExpectedToken) {
    const char* expected = std::getenv("QUELLORN_EXPECTED_TOKEN");
    if (!expected) GTEST_SKIP() << "started by AnotherProcessReadsTheStoredToken only";
    EXPECT_EQ(ok("auth_token_get"), quoted(expected));
}

class LockedKeyring : public TokenCommands {
protected:
    void SetUp() override { require_mode("locked"); }
};

// After the refused store, get answers null and clear succeeds, so on a locked keyring with no
// token these two are not errors.
TEST_F(LockedKeyring, StoringFailsWithTheStoresTextAndNothingElseIsKept) {
    EXPECT_EQ(refused("auth_token_set", R"({"token":"secret-value"})"),
              R"("Cannot create an item in a locked collection")");
    EXPECT_EQ(ok("auth_token_get"), "null");
    EXPECT_EQ(ok("auth_token_clear"), "null");
}

class NoSecretService : public TokenCommands {
protected:
    void SetUp() override { require_mode("none"); }
};

TEST_F(NoSecretService, EveryCommandAnswersTheStoresErrorText) {
    const std::string error = refused("auth_token_get");
    // Only the start of the text is fixed, hence the prefix test and the missing closing quote in
    // the literal. The set and clear below must then repeat the whole text of this first answer.
    EXPECT_EQ(error.rfind(R"("Could not connect)", 0), 0u) << error;
    EXPECT_EQ(refused("auth_token_set", R"({"token":"secret-value"})"), error);
    EXPECT_EQ(refused("auth_token_clear"), error);
    // The emptiness check needs no store.
    EXPECT_EQ(refused("auth_token_set", R"({"token":" "})"), R"("token is empty")");
}

}  // namespace
}  // namespace quellorn::testing
