// The steps every command shares between the call and its reply: read each
// argument by its key, take each managed state object by its type, run the body,
// and answer with the result as JSON or the error as a JSON value. The first
// argument or state that fails answers the call, and the body does not run.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/command_call.hpp"
#include "app/managed_state.hpp"
#include "app/result_writer.hpp"
#include "errors/error_payload.hpp"
#include "json/decode.hpp"

namespace quellorn::app {

class Invocation {
public:
    Invocation(CommandCall call, std::string_view command, const StateRegistry& states)
        : call_(std::move(call)), command_(command), states_(states) {}

    // A required argument. Nothing when it failed; the call has been answered then.
    template <class T>
    std::optional<T> arg(std::string_view key) {
        auto found = lookup(key);
        if (!found) return std::nullopt;
        if (*found == nullptr) {
            return fail_arg(key, "command " + std::string(command_) + " missing required key " + std::string(key));
        }
        return decode_arg<T>(key, **found);
    }

    // An optional argument: a missing key and null both read as none. The outer
    // optional is empty when the call has been answered with an argument error.
    template <class T>
    std::optional<std::optional<T>> optional_arg(std::string_view key) {
        auto found = lookup(key);
        if (!found) return std::nullopt;
        if (*found == nullptr || (*found)->is_null()) return std::optional<T>{};
        auto value = decode_arg<T>(key, **found);
        if (!value) return std::nullopt;
        return std::optional<T>(std::move(*value));
    }

    // The managed object of type T, named `name` in the error text.
    template <class T>
    std::shared_ptr<T> state(std::string_view name) {
        auto object = states_.get<T>();
        if (!object && !answered()) {
            std::move(call_.reply)
                .fail(json::Value("state not managed for field `" + std::string(name) + "` on command `" +
                                  std::string(command_) + "`. You must register the state before using this command"));
        }
        return object;
    }

    const AppHandlePtr& app() const { return call_.app; }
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
    // Finds the member `key`: a pointer to it, nullptr when it is absent, or nothing
    // when the call carried a byte body (answered here).
    std::optional<const json::Value*> lookup(std::string_view key) {
        if (answered()) return std::nullopt;
        if (std::holds_alternative<std::vector<std::uint8_t>>(call_.arguments)) {
            fail_arg(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                              " but the IPC call used a bytes payload");
            return std::nullopt;
        }
        const auto& object = std::get<json::Value>(call_.arguments);
        return object.find(key);
    }

    template <class T>
    std::optional<T> decode_arg(std::string_view key, const json::Value& value) {
        auto decoded = json::decode<T>(value);
        if (!decoded) return fail_arg(key, decoded.error());
        return std::move(*decoded);
    }

    std::nullopt_t fail_arg(std::string_view key, const std::string& reason) {
        std::move(call_.reply)
            .fail(json::Value("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                              "`: " + reason));
        return std::nullopt;
    }

    CommandCall call_;
    std::string_view command_;
    const StateRegistry& states_;
};

}  // namespace quellorn::app
