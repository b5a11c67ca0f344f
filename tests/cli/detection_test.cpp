// Detection with fake agent CLIs: shell scripts in a temporary PATH folder and
// in the curated folders of a temporary home.
#include <signal.h>

#include <gtest/gtest.h>

#include <thread>

#include "../pty/test_support.hpp"
#include "json/writer.hpp"
#include "services/cli_detection/cli_detection.hpp"

namespace quellorn::testing {
namespace {

using cli::CliDetection;

// Runs detect_cli and detect_all_clis against small shell scripts and checks the status, path,
// version and source they report. The fixture points the search path and the home folder into one
// temporary folder and fixes the clock, so whole JSON answers can be compared. A test writes its
// scripts, builds a registry entry with entry(), runs detection and then reads the result, or the
// marker files the scripts left behind. Those marker files show what was really run, which the
// answer alone cannot tell.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Signal 0 delivers nothing and only asks whether the pid exists. Only ESRCH means it is gone; a
// refusal such as EPERM still proves a process. A zombie counts as existing too, so a false result
// also proves the process was reaped.
bool process_exists(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

// Member order matters: bin and home are built from dir, so dir has to be declared, and thus
// initialised, before them.
struct DetectionTest : ::testing::Test {
    TempDir dir;
    std::filesystem::path bin = dir / "bin";
    std::filesystem::path home = dir / "home";
    cli::DetectOptions options;

    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(home);
        options.home_dir = home;
        // A fixed time, which comes back unchanged as detected_at 1700000000123 in the expected
        // JSON.
        options.now_ms = 1'700'000'000'123;
        options.search_path = bin.string();
    }

    // Fills in only what these tests need, so the result would not pass the registry file's own
    // checks. The default expression captures three numbers after "version ", so "version 1.4.2"
    // gives group 1 as "1.4.2".
    static cli::CliRegistryEntry entry(std::vector<std::string> names,
                                       std::string regex = R"(version (\d+\.\d+\.\d+))") {
        cli::CliRegistryEntry e;
        e.id = "claude";
        e.display_name = "Claude Code";
        e.detect_binaries = std::move(names);
        // Two arguments, so that a test can see both arrive and in which order.
        e.version_cmd = {"--version", "--plain"};
        e.version_regex = std::move(regex);
        return e;
    }

    std::string json(const CliDetection& d) {
        std::string out;
        write_json(out, d);
        return out;
    }
};

TEST_F(DetectionTest, AProgramOnPathIsProbedWithTheVersionArgumentsAndItsVersionRead) {
    // The arguments go to a file and not to the output, which keeps them out of the text the
    // version is searched in. The version sits mid-line, so the expression has to be searched for
    // and not matched against the full line.
    write_script(bin / "qa-tool", "echo \"args: $1 $2\" > \"" + (dir / "args").string() + "\"\necho 'tool version 1.4.2 (build 7)'");
    const CliDetection found = cli::detect_cli(entry({"qa-tool"}), options);
    EXPECT_EQ(json(found), R"({"cli_id":"claude","display_name":"Claude Code","status":"installed","binary_path":")" +
                               (bin / "qa-tool").string() +
                               R"(","version":"1.4.2","source":"path","detected_at":1700000000123})");
    EXPECT_EQ(read_file(dir / "args"), "args: --version --plain\n") << "the first element is an argument";
}

TEST_F(DetectionTest, NothingFoundIsNotInstalled) {
    // The empty name is the edge case: joined to a folder it yields the folder itself, which must
    // not count as a program. Missing values are written as null and not left out.
    EXPECT_EQ(json(cli::detect_cli(entry({"qa-absent", ""}), options)),
              R"({"cli_id":"claude","display_name":"Claude Code","status":"not_installed","binary_path":null,)"
              R"("version":null,"source":null,"detected_at":1700000000123})");
}

TEST_F(DetectionTest, TheVersionIsReadFromStandardErrorToo) {
    // Standard output stays empty here, so the version can only have come from the other stream.
    write_script(bin / "qa-tool", "echo 'tool version 2.0.1' >&2");
    EXPECT_EQ(cli::detect_cli(entry({"qa-tool"}), options).version, "2.0.1");
}

TEST_F(DetectionTest, TheProbeSeesNoColor) {
    // The brackets tell an unset variable from a set one: unset prints NO_COLOR=[] and would leave
    // the group empty, while the expected value is 1.
    write_script(bin / "qa-tool", "echo \"NO_COLOR=[$NO_COLOR]\"");
    const CliDetection found = cli::detect_cli(entry({"qa-tool"}, R"(NO_COLOR=\[(.*)\])"), options);
    EXPECT_EQ(found.status, "installed");
    EXPECT_EQ(found.version, "1");
}

TEST_F(DetectionTest, AFailingProbeIsNotInstalledAndNoOtherNameIsTried) {
    // The first name is found but its probe fails, and that settles the answer. The second script
    // would report 1.0.0 if it were tried, and its marker file would show that it ran. Path and
    // source are dropped although a file was found, unlike after a timeout.
    write_script(bin / "qa-first", "exit 1");
    write_script(bin / "qa-second", "touch \"" + (dir / "second-ran").string() + "\"\necho 'version 1.0.0'");
    const CliDetection found = cli::detect_cli(entry({"qa-first", "qa-second"}), options);
    EXPECT_EQ(found.status, "not_installed");
    EXPECT_EQ(found.binary_path, std::nullopt);
    EXPECT_EQ(found.source, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(dir / "second-ran"));
}

TEST_F(DetectionTest, AProbePastTheDeadlineIsATimeoutAndLeavesNoProcess) {
    options.probe_timeout = std::chrono::milliseconds(300);
    // $$ is the shell's own pid and $! that of the background sleep. Both are written before the
    // last sleep, so the files are there when the 300 ms limit strikes, long before the 30 seconds
    // are over.
    write_script(bin / "qa-slow", "echo $$ > \"" + (dir / "pid").string() + "\"\nsleep 30 &\necho $! > \"" +
                                      (dir / "child").string() + "\"\nsleep 30");
    const CliDetection found = cli::detect_cli(entry({"qa-slow"}), options);
    EXPECT_EQ(json(found), R"({"cli_id":"claude","display_name":"Claude Code","status":"timeout","binary_path":")" +
                               (bin / "qa-slow").string() +
                               R"(","version":null,"source":"path","detected_at":1700000000123})");
    const long probe = std::stol(read_file(dir / "pid"));
    // Checked once without waiting, because detect_cli must have reaped the probe before it
    // returns.
    EXPECT_FALSE(process_exists(probe)) << "the probe was killed and reaped";
    const long child = std::stol(read_file(dir / "child"));
    // The probe's own child is not ours to reap; it only has to be gone.
    bool gone = false;
    // Waits up to 500 times 10 ms, about five seconds. In the stat line the state follows the name
    // in parentheses, as in "123 (sleep) Z", so ") Z" marks a zombie: dead, but not yet reaped by
    // its new parent. An empty line means the entry has vanished.
    for (int i = 0; i < 500 && !gone; ++i) {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string text;
        std::getline(stat, text);
        gone = text.empty() || text.find(") Z") != std::string::npos;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone) << "what the probe started went with it";
}

TEST_F(DetectionTest, AnExpressionThatDoesNotCompileRunsNothing) {
    write_script(bin / "qa-tool", "touch \"" + (dir / "ran").string() + "\"\necho 'version 1.0.0'");
    // The expression is compiled before the search, so path and source are null even though
    // qa-tool is there to be found.
    EXPECT_EQ(json(cli::detect_cli(entry({"qa-tool"}, "(unclosed"), options)),
              R"({"cli_id":"claude","display_name":"Claude Code","status":"version-unparseable","binary_path":null,)"
              R"("version":null,"source":null,"detected_at":1700000000123})");
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST_F(DetectionTest, TheMatchAndItsGroupDecideTheVersion) {
    write_script(bin / "qa-tool", "echo 'tool version 1.4.2'\necho 'blank:   .'");
    struct Case {
        std::string regex;
        std::optional<std::string> version;
        std::string status;
    };
    // Group 1 is used if it took part in the match, otherwise the whole match. A group that
    // matched only spaces gives no version and does not fall back to the whole "blank:   .".
    const Case cases[] = {
        {R"(version (\d+\.\d+\.\d+))", "1.4.2", "installed"},
        {R"(version \d+\.\d+\.\d+)", "version 1.4.2", "installed"},       // no group: the whole match
        {R"((beta)?\d+\.\d+\.\d+)", "1.4.2", "installed"},                 // group 1 did not take part
        {R"(blank:(\s*)\.)", std::nullopt, "version-unparseable"},         // only white space
        {R"(release (\d+))", std::nullopt, "version-unparseable"},         // no match
    };
    for (const auto& c : cases) {
        const CliDetection found = cli::detect_cli(entry({"qa-tool"}, c.regex), options);
        EXPECT_EQ(found.version, c.version) << c.regex;
        EXPECT_EQ(found.status, c.status) << c.regex;
        // Path and source stay filled in for unparseable output too, since the program was found
        // and did run.
        EXPECT_EQ(found.binary_path, (bin / "qa-tool").string()) << c.regex;
        EXPECT_EQ(found.source, "path") << c.regex;
    }
}

TEST_F(DetectionTest, PathIsSearchedForEveryNameBeforeAnyCuratedFolder) {
    // The preferred name lies only in a curated folder and the second name only on PATH. The
    // answer 2.0.0 shows that the place outranks the order of the names.
    write_script(home / ".local/bin/qa-first", "echo 'version 1.0.0'");
    write_script(bin / "qa-second", "echo 'version 2.0.0'");
    const CliDetection found = cli::detect_cli(entry({"qa-first", "qa-second"}), options);
    EXPECT_EQ(found.version, "2.0.0");
    EXPECT_EQ(found.source, "path");
}

TEST_F(DetectionTest, CuratedFoldersAreSearchedNameByName) {
    // Here the name outranks the folder: .local/bin comes before .npm-global/bin in the list, yet
    // qa-first wins from the later folder. Going folder by folder would answer 2.0.0.
    write_script(home / ".local/bin/qa-second", "echo 'version 2.0.0'");
    write_script(home / ".npm-global/bin/qa-first", "echo 'version 1.0.0'");
    const CliDetection found = cli::detect_cli(entry({"qa-first", "qa-second"}), options);
    EXPECT_EQ(found.version, "1.0.0");
    EXPECT_EQ(found.binary_path, (home / ".npm-global/bin/qa-first").string());
    EXPECT_EQ(found.source, "curated-location");
}

TEST_F(DetectionTest, ACuratedFileThatCannotBeRunIsNotInstalled) {
    // Mode 0644 has no execute bit, so the script's valid version line must never be reached.
    write_file(home / ".cargo/bin/qa-tool", "#!/bin/sh\necho 'version 1.0.0'\n", 0644);
    std::filesystem::create_directories(home / ".local/bin/qa-folder");  // a folder does not count
    const CliDetection found = cli::detect_cli(entry({"qa-folder", "qa-tool"}), options);
    EXPECT_EQ(found.status, "not_installed");
    EXPECT_EQ(found.binary_path, std::nullopt);
}

TEST(CuratedLocations, LinuxAndMacFoldersInOrder) {
    const std::filesystem::path home = "/home/u";
    std::vector<std::string> linux;
    for (const auto& p : cli::curated_cli_locations(cli::HostPlatform::Linux, home)) linux.push_back(p.string());
    EXPECT_EQ(linux, (std::vector<std::string>{"/home/u/.local/bin", "/home/u/.cargo/bin", "/home/u/.volta/bin",
                                               "/home/u/.asdf/shims", "/home/u/.bun/bin", "/home/u/.npm-global/bin",
                                               "/usr/local/bin", "/snap/bin"}));
    std::vector<std::string> mac;
    // Without a home folder only the system-wide folders remain.
    for (const auto& p : cli::curated_cli_locations(cli::HostPlatform::MacOs, std::nullopt)) mac.push_back(p.string());
    EXPECT_EQ(mac, (std::vector<std::string>{"/usr/local/bin", "/opt/homebrew/bin", "/opt/local/bin"}));
}

// Every probe waits until all seven have started: run one after the other, the
// first would wait in vain and time out.
TEST_F(DetectionTest, AllEntriesAreProbedAtOnceAndAnsweredInRegistryOrder) {
    // The scripts below wait for exactly seven marker files, so this list and the 7 in their loop
    // must change together.
    const std::vector<std::string> ids = {"claude", "codex", "opencode", "aider", "cline", "goose", "cursor"};
    std::vector<cli::CliRegistryEntry> entries;
    const std::string marks = (dir / "started").string();
    std::filesystem::create_directories(marks);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string name = "qa-" + ids[i];
        // Each script leaves its mark, then polls for about 1.5 seconds and exits with 1 if the
        // others do not show up. After that entry 0 sleeps 0.7 s and entry 6 only 0.1 s, so they
        // finish in reverse order. The sleep is built from one digit, which holds for fewer than
        // ten entries.
        write_script(bin / name, "touch \"" + marks + "/" + ids[i] + "\"\n"
                                 "n=0\n"
                                 "while [ \"$(ls \"" + marks + "\" | wc -l)\" -lt 7 ]; do\n"
                                 "  n=$((n+1)); [ $n -gt 150 ] && exit 1\n"
                                 "  sleep 0.01\n"
                                 "done\n"
                                 // The last entry answers first.
                                 "sleep 0." + std::to_string(ids.size() - i) + "\n"
                                 "echo \"version 1.0." + std::to_string(i) + "\"");
        auto e = entry({name});
        e.id = ids[i];
        e.display_name = ids[i];
        entries.push_back(e);
    }
    const auto results = cli::detect_all_clis(entries, options);
    ASSERT_EQ(results.size(), ids.size());
    // The version 1.0.i ties each result to its own script, so a list in order of completion would
    // fail here.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(results[i].cli_id, ids[i]);
        EXPECT_EQ(results[i].status, "installed") << ids[i] << ": the probes did not run together";
        EXPECT_EQ(results[i].version, "1.0." + std::to_string(i));
        EXPECT_EQ(results[i].detected_at, options.now_ms);
    }
}

}  // namespace
}  // namespace quellorn::testing
