#include <gtest/gtest.h>
#include <signal.h>

#include <exception>
#include <fstream>

#include "loopback_server.hpp"
#include "platform/error_reporting/error_tracking.hpp"
#include "platform/error_reporting/hub.hpp"
#include "platform/error_reporting/release.hpp"
#include "test_support.hpp"

namespace quellorn::platform {
namespace {

using testing::LoopbackServer;
using testing::ScopedEnv;

constexpr const char* kDsnVariable = "QUELLORN_SENTRY_DSN";

class ErrorTrackingTest : public ::testing::Test {
protected:
    testing::TempDir cache_;
    ScopedEnv cache_home_{"XDG_CACHE_HOME", cache_.path().string()};
    ScopedEnv environment_{"SENTRY_ENVIRONMENT", std::nullopt};

    std::filesystem::path crash_folder() const { return cache_.path() / "quellorn" / "crash"; }
};

// The SIGSEGV handler in place, to see that nothing was installed or that it was put back.
void* segv_handler() {
    struct sigaction current {};
    ::sigaction(SIGSEGV, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) ? reinterpret_cast<void*>(current.sa_sigaction)
                                           : reinterpret_cast<void*>(current.sa_handler);
}

TEST_F(ErrorTrackingTest, StaysOffWithoutAUsableAddress) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        bool explains_on_stderr;
    };
    const Case cases[] = {
        {"unset", std::nullopt, false},
        {"empty", std::string(), false},
        {"not UTF-8", std::string("https://k@example.com/1\xFF"), false},
        {"not an address", std::string("not a dsn"), true},
    };
    LoopbackServer server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv dsn(kDsnVariable, c.value);
        const auto threads_before = testing::thread_count();
        const auto terminate_before = std::get_terminate();
        void* const segv_before = segv_handler();

        ::testing::internal::CaptureStderr();
        auto guard = init_error_tracking();
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(guard, nullptr);
        EXPECT_EQ(testing::thread_count(), threads_before);
        EXPECT_EQ(std::get_terminate(), terminate_before);
        EXPECT_EQ(segv_handler(), segv_before);
        EXPECT_FALSE(std::filesystem::exists(cache_.path() / "quellorn"));
        if (c.explains_on_stderr) {
            EXPECT_NE(said.find(kDsnVariable), std::string::npos) << said;
            EXPECT_EQ(said.find("not a dsn"), std::string::npos) << "the value itself is not echoed";
        } else {
            EXPECT_EQ(said, "");
        }
        report_fatal("nobody hears this");  // sends synchronously when on; must not send at all here
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ErrorTrackingTest, ReportFatalArrivesAsAnEnvelope) {
    LoopbackServer server;
    ScopedEnv dsn(kDsnVariable, server.dsn("feedc0de", "42"));
    ScopedEnv marker("QUELLORN_TEST_PRIVATE", "private-value-7f3a");
    auto guard = init_error_tracking();
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(crash_folder()));
    EXPECT_EQ(std::filesystem::status(crash_folder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    report_fatal("error while building Quellorn: cannot open display");
    // report_fatal returns once the server has it: the caller exits next.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/42/envelope/");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-sentry-envelope");
    EXPECT_EQ(request.headers.at("x-sentry-auth"),
              "Sentry sentry_version=7, sentry_client=quellorn/0.7.10, sentry_key=feedc0de");

    const auto envelope = testing::parse_envelope(request.body);
    EXPECT_EQ(envelope.header.at("dsn"), server.dsn("feedc0de", "42"));
    EXPECT_TRUE(envelope.header.contains("sent_at"));
    EXPECT_EQ(envelope.item_header.at("type"), "event");
    const auto& event = envelope.event;
    EXPECT_EQ(event.at("event_id"), envelope.header.at("event_id"));
    EXPECT_EQ(event.at("release"), "quellorn-desktop@0.7.10");
    EXPECT_EQ(event.at("release"), release_name());
    EXPECT_EQ(event.at("environment"), "production");
    EXPECT_EQ(event.at("level"), "fatal");
    EXPECT_EQ(event.at("platform"), "native");
    const auto& exception = event.at("exception").at("values").at(0);
    EXPECT_EQ(exception.at("type"), "FatalError");
    EXPECT_EQ(exception.at("value"), "error while building Quellorn: cannot open display");
    EXPECT_FALSE(exception.at("stacktrace").at("frames").empty());
    EXPECT_EQ(event.at("contexts").at("os").at("name"), "Linux");
    EXPECT_FALSE(event.at("contexts").at("device").at("arch").get<std::string>().empty());
    EXPECT_TRUE(event.at("contexts").at("app").contains("app_start_time"));

    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    bool lists_self = false;
    for (const auto& image : event.at("debug_meta").at("images")) lists_self |= image.at("code_file") == self;
    EXPECT_TRUE(lists_self);

    // Neither the environment nor the command line travels.
    EXPECT_EQ(request.body.find("private-value-7f3a"), std::string::npos);
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    for (std::size_t start = arguments.find('\0'); start != std::string::npos && start + 1 < arguments.size();) {
        const std::size_t end = arguments.find('\0', start + 1);
        const std::string argument = arguments.substr(start + 1, end - start - 1);
        if (!argument.empty()) {
            EXPECT_EQ(request.body.find(argument), std::string::npos) << argument;
        }
        start = end;
    }
}

TEST_F(ErrorTrackingTest, EnvironmentNameComesFromSentryEnvironment) {
    LoopbackServer server;
    ScopedEnv dsn(kDsnVariable, server.dsn());
    ScopedEnv name("SENTRY_ENVIRONMENT", "staging");
    auto guard = init_error_tracking();
    ASSERT_NE(guard, nullptr);
    report_fatal("stop");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(testing::parse_envelope(requests[0].body).event.at("environment"), "staging");
}

TEST_F(ErrorTrackingTest, ReportsQueuedJustBeforeReleaseAreDelivered) {
    LoopbackServer server;
    ScopedEnv dsn(kDsnVariable, server.dsn());
    void* const segv_before = segv_handler();
    const auto terminate_before = std::get_terminate();
    auto guard = init_error_tracking();
    ASSERT_NE(guard, nullptr);
    EXPECT_NE(segv_handler(), segv_before);
    EXPECT_NE(std::get_terminate(), terminate_before);
    auto client = error_reporting::bound_client();
    ASSERT_NE(client, nullptr);
    for (int i = 0; i < 3; ++i) {
        error_reporting::Event event;
        event.exception_type = "QueuedAtExit";
        event.exception_value = "report " + std::to_string(i);
        event.mechanism = "test";
        ASSERT_TRUE(client->capture(std::move(event)));
    }
    client.reset();
    guard.reset();

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto event = testing::parse_envelope(requests[i].body).event;
        EXPECT_EQ(event.at("exception").at("values").at(0).at("value"), "report " + std::to_string(i));
        EXPECT_EQ(event.at("level"), "error");
    }
    // Released: the integrations are gone and nothing is bound any more.
    EXPECT_EQ(error_reporting::bound_client(), nullptr);
    EXPECT_EQ(segv_handler(), segv_before);
    EXPECT_EQ(std::get_terminate(), terminate_before);
}

TEST_F(ErrorTrackingTest, UnreachableServerDoesNotHoldTheExit) {
    struct Case {
        const char* name;
        bool hangs;
    };
    for (const Case c : {Case{"connection refused", false}, Case{"server never answers", true}}) {
        SCOPED_TRACE(c.name);
        std::optional<LoopbackServer> silent;
        std::optional<testing::RefusingPort> refusing;
        if (c.hangs)
            silent.emplace(LoopbackServer::Behaviour::NeverAnswer);
        else
            refusing.emplace();
        ScopedEnv dsn(kDsnVariable, c.hangs ? silent->dsn() : refusing->dsn());
        auto guard = init_error_tracking();
        ASSERT_NE(guard, nullptr);
        report_fatal("first");  // gives up after the shutdown time-out when unanswered
        auto client = error_reporting::bound_client();
        for (int i = 0; i < 5; ++i) {
            error_reporting::Event event;
            event.exception_type = "Pending";
            event.mechanism = "test";
            client->capture(std::move(event));
        }
        client.reset();
        guard.reset();  // must come back although nothing can be delivered
        if (c.hangs) {
            EXPECT_GE(silent->requests().size(), 1u);
        }
    }
}

TEST_F(ErrorTrackingTest, OnlyOneGuardAtATime) {
    LoopbackServer server;
    ScopedEnv dsn(kDsnVariable, server.dsn());
    auto first = init_error_tracking();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(init_error_tracking(), nullptr);
    first.reset();
    auto again = init_error_tracking();
    EXPECT_NE(again, nullptr);
}

}  // namespace
}  // namespace quellorn::platform
