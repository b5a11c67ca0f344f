// How a table entry binds a command to its body:
//
//   bind<Body, Params...>
//
// reads the listed parameters off the call and calls Body with them, in the
// listed order. Body is a function named for what it does (or a member function,
// whose object is then the first parameter). The parameters:
//
//   Arg<T, "key">   the argument `key` decoded as T; a std::optional<T> may be missing or null
//   State<T>        the managed object of type T, passed as T& (StateName<T> names it in errors)
//   App             the application handle, passed as runtime::AppHandle&
//   SystemClock     the wall clock in whole Unix seconds, for bodies that stamp what they store
//
// Every argument is read before any state is taken (so an argument error wins
// over a missing state), each kind in its listed order. The first one that fails
// answers the call, and the body does not run.
//
// What the body returns is the answer: std::expected<T, E> answers T as JSON or E
// as its error (a text, or a typed error's payload); a plain T answers T; void
// answers null. A synchronous or inline command runs its body in its lane; an
// asynchronous one reads its parameters on a runtime worker and runs its body on
// the blocking pool.
#pragma once

#include <algorithm>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/dispatcher.hpp"
#include "app/invocation.hpp"
#include "app/state_names.hpp"
#include "db/store/clock.hpp"
#include "runtime/app_handle.hpp"

namespace quellorn::app {

// A text fixed at compile time, so that an argument's key is part of its type.
template <std::size_t N>
struct Key {
    char text[N]{};
    constexpr Key(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <class T, Key K>
struct Arg {};
template <class T>
struct State {};
struct App {};
struct SystemClock {};

namespace binding {

template <class P>
struct Param;

template <class T, Key K>
struct Param<Arg<T, K>> {
    static constexpr bool is_argument = true;
    using Held = T;
    static std::optional<Held> take(Invocation& inv) { return inv.arg<T>(K.view()); }
    static T&& pass(Held& held) { return std::move(held); }
};

template <class T>
struct Param<State<T>> {
    static constexpr bool is_argument = false;
    using Held = std::shared_ptr<T>;
    static std::optional<Held> take(Invocation& inv) {
        auto object = inv.state<T>(StateName<T>::value);
        if (!object) return std::nullopt;
        return object;
    }
    static T& pass(Held& held) { return *held; }
};

template <>
struct Param<App> {
    static constexpr bool is_argument = false;
    using Held = runtime::AppHandlePtr;
    static std::optional<Held> take(Invocation& inv) {
        if (inv.app()) return inv.app();
        inv.fail(std::string_view("the application handle is not available"));
        return std::nullopt;
    }
    static runtime::AppHandle& pass(Held& held) { return *held; }
};

template <>
struct Param<SystemClock> {
    static constexpr bool is_argument = false;
    struct Held {};
    static std::optional<Held> take(Invocation&) { return Held{}; }
    static const store::Clock& pass(Held&) { return store::system_clock(); }
};

template <class... Ps>
using Slots = std::tuple<std::optional<typename Param<Ps>::Held>...>;

// Fills every slot, the arguments first. False when one failed: the call has
// been answered then.
template <class... Ps>
bool take_all(Invocation& inv, Slots<Ps...>& slots) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool ok = true;
        ((ok = ok && (!Param<Ps>::is_argument || (std::get<I>(slots) = Param<Ps>::take(inv)).has_value())), ...);
        ((ok = ok && (Param<Ps>::is_argument || (std::get<I>(slots) = Param<Ps>::take(inv)).has_value())), ...);
        return ok;
    }(std::index_sequence_for<Ps...>{});
}

// body(leading..., the filled slots in their order)
template <class... Ps, class Body, class... Leading>
decltype(auto) call_with(Body&& body, Slots<Ps...>& slots, Leading&&... leading) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
        return std::invoke(std::forward<Body>(body), std::forward<Leading>(leading)...,
                           Param<Ps>::pass(*std::get<I>(slots))...);
    }(std::index_sequence_for<Ps...>{});
}

template <class T>
inline constexpr bool is_expected = false;
template <class T, class E>
inline constexpr bool is_expected<std::expected<T, E>> = true;

template <auto Body, class... Ps>
void run_and_answer(Invocation& inv, Slots<Ps...>& slots) {
    using Result = decltype(call_with<Ps...>(Body, slots));
    if constexpr (std::is_void_v<Result>) {
        call_with<Ps...>(Body, slots);
        inv.succeed(NoValue{});
    } else if constexpr (is_expected<std::remove_cvref_t<Result>>) {
        inv.answer(call_with<Ps...>(Body, slots));
    } else {
        inv.succeed(call_with<Ps...>(Body, slots));
    }
}

template <auto Body, class... Ps>
void run_bound(runtime::CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), env.states);
    Slots<Ps...> slots;
    if (!take_all<Ps...>(inv, slots)) return;
    if (env.entry.mode != RunMode::Asynchronous) return run_and_answer<Body, Ps...>(inv, slots);
    env.runtime.spawn_blocking([inv = std::move(inv), slots = std::move(slots)]() mutable {
        run_and_answer<Body, Ps...>(inv, slots);
    });
}

}  // namespace binding

template <auto Body, class... Params>
inline constexpr CommandFn bind = &binding::run_bound<Body, Params...>;

// For a body that answers on its own (later, or in several steps): the values of
// Params read as bind<> reads them (states as shared pointers), or nothing when
// one failed and the call has been answered.
template <class... Params>
std::optional<std::tuple<typename binding::Param<Params>::Held...>> take(Invocation& inv) {
    binding::Slots<Params...> slots;
    if (!binding::take_all<Params...>(inv, slots)) return std::nullopt;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<typename binding::Param<Params>::Held...>(std::move(*std::get<I>(slots))...);
    }(std::index_sequence_for<Params...>{});
}

}  // namespace quellorn::app
