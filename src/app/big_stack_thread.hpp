// Runs one function on a named thread with a stack of a chosen size and waits for
// its result. Start-up builds the configuration this way.
#pragma once

#include <pthread.h>

#include <cstring>
#include <exception>
#include <expected>
#include <optional>
#include <string>
#include <utility>

namespace quellorn::app {

struct [[nodiscard]] ThreadFailure {
    bool could_not_start = false;  // else: the function ended by an exception
    std::string message;
};

template <class F>
auto run_on_thread_with_stack(const char* name, std::size_t stack_bytes, F&& fn)
    -> std::expected<decltype(fn()), ThreadFailure> {
    using Result = decltype(fn());
    struct Job {
        F fn;
        const char* name;
        std::optional<Result> result;
        std::string failure;
    } job{std::forward<F>(fn), name, std::nullopt, {}};

    auto body = [](void* raw) -> void* {
        auto* j = static_cast<Job*>(raw);
        pthread_setname_np(pthread_self(), j->name);
        try {
            j->result.emplace(j->fn());
        } catch (const std::exception& e) {
            j->failure = e.what();
        } catch (...) {
            j->failure = "unknown failure";
        }
        return nullptr;
    };

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, body, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(ThreadFailure{true, std::strerror(rc)});
    pthread_join(thread, nullptr);
    if (!job.result) return std::unexpected(ThreadFailure{false, job.failure});
    return std::move(*job.result);
}

}  // namespace quellorn::app
