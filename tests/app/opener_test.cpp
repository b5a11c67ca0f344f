// The system opener against a real GIO lookup: a handler of our own, registered in
// temporary XDG folders, records the arguments it is started with.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/opener.hpp"

namespace quellorn::testing {
namespace {

namespace fs = std::filesystem;

// Lets the opener start a real program and checks what that program was given. SetUp writes a
// script, a desktop entry that runs it and a list that makes it the default for https addresses
// and folders. Each test calls the opener in a forked child whose environment points at those
// files, then the parent reads the script's record file. The child's exit code tells whether the
// opener reported what the test wanted, and the record tells what was actually launched.
class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs and tests apart; clearing the folder first
        // removes what an earlier process with the same id may have left, which would otherwise
        // count as recorded lines.
        root = fs::temp_directory_path() / ("opener-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "data/applications");
        fs::create_directories(root / "config");
        record = root / "record.txt";
        auto script = root / "record.sh";
        // Writes each argument on a line of its own, so an address split at a space would show up
        // as two lines. The stream is a temporary and is closed at the end of the statement,
        // before the file is made executable.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string()
                              << "'; done\n";
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(root / "data/applications/recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/https;inode/directory;\n";
        std::ofstream(root / "config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/https=recorder.desktop\ninode/directory=recorder.desktop\n";
    }
    void TearDown() override {
        // One test makes root its current folder, so the process steps out before root is deleted.
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(root);
    }

    // Runs `action` in a child whose environment sees only our handler.
    int in_child(const std::function<bool()>& action) {
        // Forking keeps the changed environment out of the test process, and GLib, which remembers
        // the XDG folders once it has read them, meets the new values first in the child. The
        // child leaves through _exit so that it runs none of the test program's exit handlers.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            ::setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
            ::setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
            ::setenv("HOME", root.c_str(), 1);
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ::_exit(action() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // 0 means the action returned true and 1 that it returned false; -1 stands for a child
        // that did not exit normally.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The handler may still be running when the opener has returned, so the file is read again
    // every 100 ms, up to 100 times, or about ten seconds. Surplus lines are returned too and fail
    // the comparison, as does the empty list after a timeout.
    std::vector<std::string> recorded_lines(std::size_t expected) {
        for (int i = 0; i < 100; ++i) {
            std::ifstream in(record);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= expected) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }

    fs::path root;
    fs::path record;
};

TEST_F(OpenerTest, AnAddressReachesTheHandlerAsOneArgument) {
    // A shell would run the $(id) and the backticks and split at the space and semicolon; the
    // record must hold the text unchanged.
    const std::string url = "https://example.org/a?x=$(id)&y=`id` ;z";
    EXPECT_EQ(in_child([&] { return platform::open_with_default_handler(url).has_value(); }), 0);
    EXPECT_EQ(recorded_lines(1), std::vector<std::string>{url});
}

// The handler gets one item: the local file as a file address, which GIO may turn
// back into the absolute path for handlers that take paths; never a bare "-rf".
TEST_F(OpenerTest, APathIsHandedOverWholeAndAbsolute) {
    fs::create_directories(root / "-rf here");
    // Set in the parent and inherited by the child, this is the folder against which the relative
    // name is resolved.
    fs::current_path(root);
    EXPECT_EQ(in_child([&] { return platform::open_with_default_handler("-rf here").has_value(); }), 0);
    EXPECT_EQ(recorded_lines(1), std::vector<std::string>{(root / "-rf here").string()});
}

TEST_F(OpenerTest, RevealOpensTheFolderOfAFileAndNeverTheFile) {
    fs::create_directories(root / "project");
    std::ofstream(root / "project/run.sh") << "#!/bin/sh\ntouch should-not-exist\n";
    EXPECT_EQ(in_child([&] { return platform::reveal_in_file_manager((root / "project/run.sh").string()).has_value(); }),
              0);
    EXPECT_EQ(recorded_lines(1), std::vector<std::string>{(root / "project").string()});
}

TEST_F(OpenerTest, NoHandlerIsAnErrorText) {
    fs::remove(root / "config/mimeapps.list");
    fs::remove(root / "data/applications/recorder.desktop");
    // The result is negated, so exit code 0 here means that the opener returned an error.
    EXPECT_EQ(in_child([&] { return !platform::open_with_default_handler("https://example.org").has_value(); }), 0);
}

}  // namespace
}  // namespace quellorn::testing
