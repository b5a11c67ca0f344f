#include "app/run.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/big_stack_thread.hpp"
#include "app/dispatcher.hpp"
#include "app/serial_lanes.hpp"
#include "app/setup.hpp"
#include "config/app_context.hpp"
#include "host/host.hpp"
#include "platform/error_reporting/error_tracking.hpp"
#include "platform/instance/deep_links.hpp"
#include "platform/instance/hand_over.hpp"
#include "platform/instance/instance_listener.hpp"
#include "platform/instance/single_instance.hpp"
#include "runtime/async_runtime.hpp"

namespace quellorn::app {
namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;
constexpr std::size_t kBlockingThreads = 16;

// A stop with a message: the text goes to stderr and, when reporting is on, to the
// error-report server before the process ends with a failure status.
int stop_with_message(std::unique_ptr<platform::ErrorReportGuard>& reporting, const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    if (reporting) platform::report_fatal(message);
    reporting.reset();  // sends what is queued
    return 1;
}

// Once the exit has been requested, the process ends within this time whatever
// the shutdown still waits for (a git body past its time limit, a clone, which
// has none): a program asked to end by SIGTERM must not stay. Its terminal
// sessions were told to end at the request and are gone by then.
constexpr std::chrono::seconds kExitDeadline{15};

class ExitDeadline {
public:
    ExitDeadline() = default;
    ExitDeadline(const ExitDeadline&) = delete;
    ExitDeadline& operator=(const ExitDeadline&) = delete;
    // The shutdown finished in time.
    ~ExitDeadline() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        if (watch_.joinable()) watch_.join();
    }

    // From the first call on, the clock runs.
    void start() {
        std::lock_guard lock(mutex_);
        if (watch_.joinable() || finished_) return;
        watch_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, kExitDeadline, [this] { return finished_; })) return;
            std::fprintf(stderr, "quellorn: the shutdown did not finish within %lld s; ending now\n",
                         static_cast<long long>(kExitDeadline.count()));
            std::_Exit(1);
        });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    std::thread watch_;
};

}  // namespace

int run(int argc, char** argv) {
    auto reporting = platform::init_error_tracking();
    std::signal(SIGPIPE, SIG_IGN);

    // Taken before anything else can touch argv.
    const platform::HandOver this_start = platform::this_start(argc, argv);
    const std::vector<std::string>& args = this_start.args;
    const bool automation = std::find(args.begin() + 1, args.end(), "--automation") != args.end();

    auto context = run_on_thread_with_stack("create generated configuration", kConfigThreadStack,
                                            [] { return config::generate_context(config::embedded_ui_assets()); });
    if (!context) {
        if (context.error().could_not_start)
            return stop_with_message(reporting, "unable to create thread with 8MiB stack: " + context.error().message);
        std::fprintf(stderr, "creating the generated configuration failed: %s\n", context.error().message.c_str());
        if (reporting) platform::report_fatal("creating the generated configuration failed: " + context.error().message);
        reporting.reset();
        return 101;
    }

    auto role = platform::acquire_single_instance(this_start);
    if (role && role->handed_over) return 0;  // the running instance took our command line
    // Without a working single-instance channel this start still runs on its own.
    std::unique_ptr<platform::InstanceListener> listener = role ? std::move(role->listener) : nullptr;
    if (!role) std::fprintf(stderr, "single instance unavailable: %s\n", role.error().c_str());

    ExitDeadline exit_deadline;  // outlives everything the shutdown ends
    StateRegistry states;
    SerialLanes lanes;
    runtime::AsyncRuntime runtime(std::max(2u, std::thread::hardware_concurrency()), kBlockingThreads);
    Dispatcher dispatcher(command_table(), states, lanes, runtime);
    auto start_links = platform::filter_deep_link_urls(args);

    host::HostHooks hooks;
    hooks.setup = [&](runtime::AppHandlePtr app) -> std::expected<void, std::string> {
        if (auto ok = setup_app(states, app); !ok) {
            if (reporting) platform::report_fatal(ok.error());
            return ok;
        }
        // Hand-overs that arrived during setup waited in the socket's backlog.
        if (listener)
            listener->start([app](platform::HandOver h) {
                forward_second_instance(*app, std::move(h.args), h.working_dir);
            });
        // Links of this very start reach the page once it listens for them.
        emit_deep_links(*app, start_links);
        lanes.start();
        return {};
    };
    hooks.invoke = [&](runtime::CommandCall call) { return dispatcher.invoke_handler(std::move(call)); };
    hooks.on_exit_requested = [&] {
        exit_deadline.start();
        on_exit_requested(states);
    };

    auto status = host::run_host(*context, std::move(hooks), host::HostOptions{automation, start_links});
    lanes.stop();
    runtime.shutdown();
    listener.reset();
    if (!status) return stop_with_message(reporting, "error while building Quellorn: " + status.error());
    return *status;
}

}  // namespace quellorn::app
