/*
 * Checks how shells are recognised, labelled and found. Kinds are tested on bare paths that need
 * not exist, while the search tests build folders of fake executables and pass them in through
 * ShellSearch. The results then do not depend on the shells, the account or the PATH of the
 * machine. Several tests compare the JSON text, which pins the order of the entries and of their
 * fields as well.
 */
#include <gtest/gtest.h>

#include "json/writer.hpp"
#include "pty/shells.hpp"
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

using pty::ShellKind;

std::string to_json(const std::vector<pty::DetectedShell>& shells) {
    std::string out = "[";
    for (std::size_t i = 0; i < shells.size(); ++i) {
        if (i > 0) out += ',';
        write_json(out, shells[i]);
    }
    return out + "]";
}

TEST(Shells, KindFromFileNameAndTheHintRule) {
    struct Case {
        std::string path;
        ShellKind kind;
    };
    // The folder is dropped with either kind of slash, and case and ".exe" do not matter. The rest
    // must match in full, so "zsh-5.9" is not zsh. Unrecognised names, the empty one included,
    // read as Cmd.
    const Case cases[] = {
        {"/usr/bin/zsh", ShellKind::Zsh},   {"C:\\Git\\bin\\BASH.EXE", ShellKind::Bash},
        {"/opt/fish", ShellKind::Fish},     {"sh", ShellKind::Sh},
        {"/usr/bin/pwsh", ShellKind::PowerShell7}, {"powershell.exe", ShellKind::PowerShell5},
        {"cmd.exe", ShellKind::Cmd},        {"/usr/bin/nu", ShellKind::Cmd},
        {"/bin/dash", ShellKind::Cmd},      {"", ShellKind::Cmd},
        {"/usr/bin/zsh-5.9", ShellKind::Cmd},
    };
    for (const auto& c : cases) EXPECT_EQ(pty::shell_kind_from_file_name(c.path), c.kind) << c.path;

    // The hint Sh applies to dash, whose name alone reads as Cmd, but gives way to a name such as
    // zsh. The hint Bash, in turn, wins over the name sh.
    EXPECT_EQ(pty::DetectedShell::for_kind("/bin/dash", ShellKind::Sh).kind, ShellKind::Sh);
    EXPECT_EQ(pty::DetectedShell::for_kind("/bin/sh", ShellKind::Bash).kind, ShellKind::Bash);
    EXPECT_EQ(pty::DetectedShell::for_kind("/bin/zsh", ShellKind::Sh).kind, ShellKind::Zsh);
}

TEST(Shells, PowerShellEntriesCarryTheirFourStartArguments) {
    const auto shell = pty::DetectedShell::for_kind("/usr/bin/pwsh", ShellKind::Sh);
    std::string out;
    write_json(out, shell);
    EXPECT_EQ(out,
              R"({"path":"/usr/bin/pwsh","label":"PowerShell 7","kind":"power_shell7","is_default":false,)"
              R"("login_args":["-NoLogo","-NoExit","-Command","try { Set-PSReadLineOption -PredictionSource None } catch {}"]})");
}

// The fake shells only have to exist and be executable. write_script also creates their folder, so
// tests can name folders freely.
struct ShellSearchTest : ::testing::Test {
    TempDir dir;
    std::string fake(const std::string& folder, const std::string& name) {
        const auto path = dir / folder / name;
        write_script(path, "exit 0");
        return path.string();
    }
};

TEST_F(ShellSearchTest, UsersShellComesFirstThenTheKnownShellsOnPathInOrder) {
    const std::string fish = fake("home", "fish");
    const std::string bash = fake("a", "bash");
    const std::string zsh = fake("b", "zsh");
    fake("b", "bash");  // shadowed by a/bash
    const std::string sh = fake("b", "sh");
    // The fields are the user's shell, the account's shell and the search path. Path order decides
    // which bash wins, here the one in a, but not the order of the list: zsh from b still comes
    // before bash from a.
    pty::ShellSearch search{fish, std::nullopt, (dir / "a").string() + ":relative:" + (dir / "b").string()};
    EXPECT_EQ(to_json(pty::find_installed_shells(search)),
              "[" R"({"path":")" + fish + R"(","label":"fish","kind":"fish","is_default":true,"login_args":["--login"]},)" +
                  R"({"path":")" + zsh + R"(","label":"zsh","kind":"zsh","is_default":false,"login_args":["-l"]},)" +
                  R"({"path":")" + bash + R"(","label":"bash","kind":"bash","is_default":false,"login_args":["-l"]},)" +
                  R"({"path":")" + sh + R"(","label":"sh","kind":"sh","is_default":false,"login_args":["-l"]})" + "]");
}

TEST_F(ShellSearchTest, TheSameFileIsListedOnceWhateverPathNamesIt) {
    const std::string bash = fake("bin", "bash");
    std::filesystem::create_directories(dir / "usr");
    std::filesystem::create_symlink(dir / "bin", dir / "usr" / "bin");
    // Both folders on the path and the user's shell lead to one file through the symlink, so the
    // path texts differ while the file is the same. The entry keeps the user's spelling and not
    // the resolved path.
    pty::ShellSearch search{(dir / "usr/bin/bash").string(), std::nullopt,
                            (dir / "bin").string() + ":" + (dir / "usr/bin").string()};
    const auto shells = pty::find_installed_shells(search);
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(shells[0].path, (dir / "usr/bin/bash").string());
    EXPECT_EQ(shells[0].kind, ShellKind::Bash);
}

TEST_F(ShellSearchTest, AnUnusableShellVariableFallsBackToTheAccountsShell) {
    const std::string account = fake("etc", "zsh");
    write_file(dir / "noexec" / "bash", "#!/bin/sh\n", 0644);
    // Four ways for the variable to be of no use: a bare name, a file without the execute bit, a
    // path that does not exist, and no value.
    for (const std::optional<std::string>& variable :
         {std::optional<std::string>("bash"), std::optional<std::string>((dir / "noexec/bash").string()),
          std::optional<std::string>((dir / "missing").string()), std::optional<std::string>()}) {
        // The empty path rules out other finds, so the single entry must come from the account.
        pty::ShellSearch search{variable, account, ""};
        const auto shells = pty::find_installed_shells(search);
        ASSERT_EQ(shells.size(), 1u);
        EXPECT_EQ(shells[0].path, account);
        EXPECT_TRUE(shells[0].is_default);
    }
}

TEST_F(ShellSearchTest, NothingFoundGivesTheShFallback) {
    pty::ShellSearch search{std::nullopt, std::nullopt, ""};
    EXPECT_EQ(to_json(pty::find_installed_shells(search)),
              R"([{"path":"/bin/sh","label":"sh","kind":"sh","is_default":true,"login_args":["-l"]}])");
}

TEST_F(ShellSearchTest, AnUnknownShellReadsAsSh) {
    const std::string dash = fake("bin", "dash");
    pty::ShellSearch search{dash, std::nullopt, ""};
    const auto shells = pty::find_installed_shells(search);
    ASSERT_EQ(shells.size(), 1u);
    // By file name alone dash reads as Cmd, as the first test shows. The search hints Sh, and both
    // the kind and the label follow that.
    EXPECT_EQ(shells[0].kind, ShellKind::Sh);
    EXPECT_EQ(shells[0].label, "sh");
}

}  // namespace
}  // namespace quellorn::testing
