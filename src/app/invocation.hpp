// The steps every command shares between the call and its reply: read each
// argument by its key, take each managed state object by its type, run the body,
// and answer with the result as JSON or the error as a JSON value. The first
// argument or state that fails answers the call, and the body does not run.
// Error texts name the command as the call does.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/managed_state.hpp"
#include "app/result_writer.hpp"
#include "errors/error_payload.hpp"
#include "json/arguments.hpp"
#include "runtime/command_call.hpp"

namespace quellorn::app {

class Invocation {
public:
    Invocation(runtime::CommandCall call, const StateRegistry& states) : call_(std::move(call)), states_(&states) {}

    const std::string& command() const { return call_.name; }

    // The argument `key` as T; a std::optional<T> reads a missing key and null as
    // none. Nothing when it failed: the call has been answered then.
    template <class T>
    std::optional<T> arg(std::string_view key) {
        if (answered()) return std::nullopt;
        if (std::holds_alternative<std::vector<std::uint8_t>>(call_.arguments)) {
            reject(json::argument_error(key, command(), json::bytes_payload(command(), key)));
            return std::nullopt;
        }
        auto read = json::read_argument<T>(std::get<json::Value>(call_.arguments), command(), key);
        if (!read) {
            reject(std::move(read.error()));
            return std::nullopt;
        }
        return std::move(*read);
    }

    // An optional argument: the outer optional is empty when the call has been
    // answered with an argument error.
    template <class T>
    std::optional<std::optional<T>> optional_arg(std::string_view key) {
        return arg<std::optional<T>>(key);
    }

    // The managed object of type T, named `name` in the error text.
    template <class T>
    std::shared_ptr<T> state(std::string_view name) {
        auto object = states_->get<T>();
        if (!object && !answered()) {
            reject("state not managed for field `" + std::string(name) + "` on command `" + command() +
                   "`. You must register the state before using this command");
        }
        return object;
    }

    const runtime::AppHandlePtr& app() const { return call_.app; }
    bool answered() const { return call_.reply.answered(); }

    // Answers with a body's outcome: its value written as JSON, or its error (a
    // text as a JSON string, a typed error as its payload object).
    template <class T, class E>
    void answer(const std::expected<T, E>& outcome) {
        if (outcome) succeed(*outcome);
        else fail(outcome.error());
    }
    template <class E>
    void answer(const std::expected<void, E>& outcome) {
        if (outcome) succeed(NoValue{});
        else fail(outcome.error());
    }

    template <class T>
    void succeed(const T& value) {
        std::move(call_.reply).succeed(result_to_json(value));
    }

    template <class E>
    void fail(const E& error) {
        if constexpr (std::is_convertible_v<const E&, std::string_view>) {
            std::move(call_.reply).fail(json::Value(std::string(std::string_view(error))));
        } else {
            static_assert(errors::HasJsonPayload<E>, "a command error is a text or has a JSON payload");
            std::move(call_.reply).fail(error.to_json_value());
        }
    }

private:
    void reject(std::string text) { std::move(call_.reply).fail(json::Value(std::move(text))); }

    runtime::CommandCall call_;
    const StateRegistry* states_;
};

}  // namespace quellorn::app
