// How a C++ type declares its JSON form, once, for every reader and writer.
//
// A record lists its members in declaration order (which is also the order of
// its positional array form) with the presence kind of each:
//
//   struct Keybinding {
//       std::string id, command, chord;
//       std::optional<std::string> when;
//   };
//   inline auto json_record(json::Tag<Keybinding>) {
//       using T = Keybinding;
//       return json::record("Keybinding",
//           json::required("id", &T::id),
//           json::required("command", &T::command),
//           json::required("chord", &T::chord),
//           json::optional("when", &T::when));
//   }
//
// An enumeration lists its variant names in declaration order:
//
//   enum class DiffSide { Head, Index, Workdir };
//   constexpr auto json_variants(json::Tag<DiffSide>) {
//       return json::variants<DiffSide>({{"head", DiffSide::Head}, {"index", DiffSide::Index},
//                                        {"workdir", DiffSide::Workdir}});
//   }
//
// Both functions are found by argument-dependent lookup, so they live in the
// namespace of the type they describe (or are hidden friends of it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace quellorn::json {

template <class T>
struct Tag {};

// What an absent member means (object form: key missing; positional form:
// array ended before the member).
enum class Presence {
    Required,           // absent: "missing field" / invalid length; null: a type error
    Optional,           // absent or null: none; positional: the element must be there
    OptionalDefaulted,  // absent or null: none; positional: may be left off the end
    Defaulted,          // absent or left off: the default; null: a type error
};

// Marks a defaulted member whose default is the value the record's own
// default member initializer gives it.
struct KeepInitializer {};

template <class C, class M, Presence P, class D = KeepInitializer>
struct Member {
    using Class = C;
    using Type = M;
    static constexpr Presence presence = P;
    // May the positional form stop before this member?
    static constexpr bool may_be_left_off = P == Presence::OptionalDefaulted || P == Presence::Defaulted;
    static constexpr bool has_fallback = !std::is_same_v<D, KeepInitializer>;

    std::string_view name;
    M C::*field;
    D fallback{};
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <class T>
concept OptionalType = detail::IsOptional<T>::value;

template <class C, class M>
constexpr auto required(std::string_view name, M C::*field) {
    return Member<C, M, Presence::Required>{name, field};
}

template <class C, OptionalType M>
constexpr auto optional(std::string_view name, M C::*field) {
    return Member<C, M, Presence::Optional>{name, field};
}

template <class C, OptionalType M>
constexpr auto optional_defaulted(std::string_view name, M C::*field) {
    return Member<C, M, Presence::OptionalDefaulted>{name, field};
}

// Defaulted to whatever the record's default member initializer gives.
template <class C, class M>
constexpr auto defaulted(std::string_view name, M C::*field) {
    return Member<C, M, Presence::Defaulted>{name, field};
}

// Defaulted to `value` (anything M can be made from: "backlog", 50, false).
template <class C, class M, class D>
requires std::is_constructible_v<M, const D&>
constexpr auto defaulted(std::string_view name, M C::*field, D value) {
    return Member<C, M, Presence::Defaulted, D>{name, field, value};
}

template <class C, class... Members>
struct RecordDescription {
    static constexpr std::size_t size = sizeof...(Members);
    static_assert(size <= 64, "a record is limited to 64 members");

    std::string_view name;
    std::tuple<Members...> members;

    // Calls f(member, index) for each member in declaration order while f returns true.
    template <class F>
    constexpr bool each(F&& f) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>) { return (f(std::get<I>(members), I) && ...); }
        (std::index_sequence_for<Members...>{});
    }

    // Calls f(member, index) for the member named `key`; false when no member has that name.
    template <class F>
    constexpr bool find(std::string_view key, F&& f) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return ((std::get<I>(members).name == key && (f(std::get<I>(members), I), true)) || ...);
        }
        (std::index_sequence_for<Members...>{});
    }
};

template <class First, class... Rest>
constexpr auto record(std::string_view name, First first, Rest... rest) {
    using C = typename First::Class;
    static_assert((std::is_same_v<C, typename Rest::Class> && ...), "all members must belong to one record");
    return RecordDescription<C, First, Rest...>{name, {first, rest...}};
}

template <class E>
struct Variant {
    std::string_view name;
    E value;
};

template <class E, std::size_t N>
constexpr std::array<Variant<E>, N> variants(const Variant<E> (&list)[N]) {
    return std::to_array(list);
}

template <class T>
concept Record = requires {
    json_record(Tag<T>{});
};

template <class T>
concept Enumeration = std::is_enum_v<T> && requires {
    json_variants(Tag<T>{});
};

// The JSON name of an enumeration value (empty for a value not in its list).
template <Enumeration E>
constexpr std::string_view name_of(E value) {
    for (const auto& v : json_variants(Tag<E>{}))
        if (v.value == value) return v.name;
    return {};
}

}  // namespace quellorn::json
