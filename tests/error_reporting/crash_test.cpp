#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "loopback_server.hpp"
#include "platform/error_reporting/error_tracking.hpp"
#include "test_support.hpp"

extern char** environ;

namespace quellorn::platform {
namespace {

using testing::LoopbackServer;
using testing::ScopedEnv;

constexpr const char* kChild = ERROR_REPORTING_CHILD;

class CrashTest : public ::testing::Test {
protected:
    testing::TempDir cache_;
    ScopedEnv cache_home_{"XDG_CACHE_HOME", cache_.path().string()};

    std::filesystem::path crash_folder() const { return cache_.path() / "quellorn" / "crash"; }

    // Runs the child with reporting pointed at `dsn` and this test's cache folder; returns
    // its wait status.
    int run_child(const std::string& mode, const std::string& dsn) {
        std::vector<std::string> env = {"QUELLORN_SENTRY_DSN=" + dsn, "XDG_CACHE_HOME=" + cache_.path().string(),
                                        "HOME=" + cache_.path().string()};
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = kChild;
        std::string argument = mode;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, kChild, nullptr, nullptr, argv, envp.data()) != 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }
};

const nlohmann::json& exception_of(const nlohmann::json& event) { return event.at("exception").at("values").at(0); }

TEST_F(CrashTest, FatalSignalIsSentAtTheNextStart) {
    struct Case {
        const char* mode;
        int signal;
        const char* type;
    };
    for (const Case c : {Case{"segv", SIGSEGV, "SIGSEGV"}, Case{"abort", SIGABRT, "SIGABRT"}}) {
        SCOPED_TRACE(c.mode);
        testing::RefusingPort nobody;
        const int status = run_child(c.mode, nobody.dsn());
        // The handler puts the default action back, so the child still dies of its signal.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        ASSERT_EQ(testing::files_ending(crash_folder(), ".crash").size(), 1u);

        LoopbackServer server;
        ScopedEnv dsn("QUELLORN_SENTRY_DSN", server.dsn());
        auto guard = init_error_tracking();
        ASSERT_NE(guard, nullptr);
        guard.reset();

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto event = testing::parse_envelope(requests[0].body).event;
        EXPECT_EQ(event.at("level"), "fatal");
        EXPECT_EQ(event.at("release"), "quellorn-desktop@0.7.10");
        const auto& exception = exception_of(event);
        EXPECT_EQ(exception.at("type"), c.type);
        EXPECT_EQ(exception.at("mechanism").at("type"), "signalhandler");
        EXPECT_EQ(exception.at("mechanism").at("meta").at("signal").at("number"), c.signal);

        // The module list is the child's, and the crashing frame of the null write lies in
        // the child's own code.
        nlohmann::json child_image;
        for (const auto& image : event.at("debug_meta").at("images"))
            if (image.at("code_file") == kChild) child_image = image;
        ASSERT_FALSE(child_image.is_null());
        const auto& frames = exception.at("stacktrace").at("frames");
        ASSERT_FALSE(frames.empty());
        if (c.signal == SIGSEGV) {
            EXPECT_EQ(exception.at("value"), "Segmentation fault at address 0x0");
            const auto crashing = std::stoull(frames.back().at("instruction_addr").get<std::string>(), nullptr, 16);
            const auto start = std::stoull(child_image.at("image_addr").get<std::string>(), nullptr, 16);
            EXPECT_GE(crashing, start);
            EXPECT_LT(crashing, start + child_image.at("image_size").get<std::uint64_t>());
        }
        EXPECT_TRUE(testing::files_ending(crash_folder(), ".crash").empty());
    }
}

TEST_F(CrashTest, RecordStaysUntilTheServerHasIt) {
    testing::RefusingPort nobody;
    const int status = run_child("segv", nobody.dsn());
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(testing::files_ending(crash_folder(), ".crash").size(), 1u);
    {
        ScopedEnv dsn("QUELLORN_SENTRY_DSN", nobody.dsn());
        auto guard = init_error_tracking();
        ASSERT_NE(guard, nullptr);
    }
    EXPECT_EQ(testing::files_ending(crash_folder(), ".crash").size(), 1u);

    LoopbackServer server;
    ScopedEnv dsn("QUELLORN_SENTRY_DSN", server.dsn());
    init_error_tracking().reset();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(testing::files_ending(crash_folder(), ".crash").empty());
}

TEST_F(CrashTest, BrokenAndUnfinishedRecordsAreDroppedUnsent) {
    std::filesystem::create_directories(crash_folder());
    std::ofstream(crash_folder() / "1700000000000-77.crash") << "not a crash record";
    std::ofstream(crash_folder() / "1700000000001-78.partial") << "cut short";
    std::ofstream(crash_folder() / "unrelated.txt") << "left alone";

    LoopbackServer server;
    ScopedEnv dsn("QUELLORN_SENTRY_DSN", server.dsn());
    init_error_tracking().reset();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(testing::files_ending(crash_folder(), ".crash").empty());
    EXPECT_TRUE(testing::files_ending(crash_folder(), ".partial").empty());
    EXPECT_TRUE(std::filesystem::exists(crash_folder() / "unrelated.txt"));
}

TEST_F(CrashTest, UncaughtExceptionIsReportedOnce) {
    LoopbackServer server;
    const int status = run_child("throw", server.dsn());
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto event = testing::parse_envelope(requests[0].body).event;
    EXPECT_EQ(event.at("level"), "fatal");
    const auto& exception = exception_of(event);
    EXPECT_EQ(exception.at("type"), "std::runtime_error");
    EXPECT_EQ(exception.at("value"), "boom from the child");
    EXPECT_EQ(exception.at("mechanism").at("type"), "terminate");
    EXPECT_FALSE(exception.at("stacktrace").at("frames").empty());
    // The abort that ends the child is the same failure; it leaves no second record.
    EXPECT_TRUE(testing::files_ending(crash_folder(), ".crash").empty());
}

}  // namespace
}  // namespace quellorn::platform
