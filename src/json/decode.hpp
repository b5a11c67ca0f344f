// Reading typed values out of JSON, on two roads with one set of rules:
//  - the value road, decode<T>(value): command arguments, already parsed into a
//    Value; errors are bare reason texts ("missing field `title`");
//  - the text road, read_text<T>(text): files, stored texts and child-process
//    lines, read front to back; errors carry a position.
// The roads differ where the text shows through: the text road walks object
// members in document order and refuses a repeated member ("duplicate field"),
// the value road walks them in key order (the order a Value keeps) and sees only
// the last of repeated keys; surplus elements of a positional record are
// "invalid length N, expected fewer elements in array" on the value road and
// "trailing characters" at the first surplus element on the text road.
//
// Supported types: std::string, bool, the integers std::uint8_t ... std::int64_t
// and Usize, double, std::optional<T>, std::vector<T>, std::map<std::string, T>,
// Value, and the records and enumerations declared as describe.hpp shows. A new
// leaf type specialises Codec<T> with expecting(), from_value() and from_text().
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace quellorn::json {

// An unsigned size-type number: the same range as std::uint64_t, its own width name ("usize").
struct Usize {
    std::uint64_t value = 0;
    constexpr operator std::uint64_t() const { return value; }
    friend constexpr bool operator==(Usize, Usize) = default;
};

// ---- Reason texts ----

// What was found, for the invalid-type and invalid-value texts: "null", "boolean `true`",
// "integer `-1`", "floating point `5.0`", "string \"x\"", "sequence", "map".
std::string describe_unexpected(const Value& v);
// The same with `unexpected` already described.
std::string invalid_type_described(std::string_view unexpected, std::string_view expected);
std::string invalid_type(const Value& found, std::string_view expected);
std::string invalid_value(const Value& found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
// "unknown variant `X`, expected `a`" / "`a` or `b`" / "one of `a`, `b`, `c`"
std::string unknown_variant(std::string_view name, std::span<const std::string_view> choices);
// "struct X with N elements" ("with 1 element")
std::string positional_expectation(std::string_view record, std::size_t count);

template <class T>
struct Codec;

template <class T>
[[nodiscard]] std::expected<T, std::string> decode(const Value& v) {
    return Codec<T>::from_value(v);
}

// One JSON text holding a T and nothing else.
template <class T>
[[nodiscard]] std::expected<T, ParseError> read_text(std::string_view text) {
    TextReader reader(text);
    auto result = Codec<T>::from_text(reader);
    if (!result) return result;
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return result;
}

namespace detail {

// The text-road error for a value of the wrong kind. A scalar is read first (so
// a malformed one is reported as such) and the position follows it; an array
// or object is described without being read.
ParseError text_invalid_type(TextReader& r, std::string_view expected);

// Text road for types decoded from one scalar: read it, then decode it as a value.
template <class T>
[[nodiscard]] std::expected<T, ParseError> scalar_from_text(TextReader& r) {
    const int c = r.peek();
    if (c == '[' || c == '{' || c == -1) return std::unexpected(text_invalid_type(r, Codec<T>::expecting()));
    auto v = r.read_value();
    if (!v) return std::unexpected(std::move(v.error()));
    auto t = Codec<T>::from_value(*v);
    if (!t) return std::unexpected(r.error(std::move(t.error())));
    return std::move(*t);
}

[[nodiscard]]
std::expected<std::uint64_t, std::string> unsigned_from_value(const Value& v, std::uint64_t max,
                                                                            std::string_view width);
[[nodiscard]] std::expected<std::int64_t, std::string> signed_from_value(const Value& v, std::int64_t min,
                                                                         std::int64_t max, std::string_view width);

}  // namespace detail

// ---- Leaf types ----

template <>
struct Codec<std::string> {
    static std::string_view expecting() { return "a string"; }
    [[nodiscard]] static std::expected<std::string, std::string> from_value(const Value& v);
    [[nodiscard]] static std::expected<std::string, ParseError> from_text(TextReader& r);
};

template <>
struct Codec<bool> {
    static std::string_view expecting() { return "a boolean"; }
    [[nodiscard]] static std::expected<bool, std::string> from_value(const Value& v);
    [[nodiscard]] static std::expected<bool, ParseError> from_text(TextReader& r) {
        return detail::scalar_from_text<bool>(r);
    }
};

template <>
struct Codec<double> {
    static std::string_view expecting() { return "f64"; }
    [[nodiscard]] static std::expected<double, std::string> from_value(const Value& v);
    [[nodiscard]] static std::expected<double, ParseError> from_text(TextReader& r) {
        return detail::scalar_from_text<double>(r);
    }
};

template <>
struct Codec<Value> {
    static std::string_view expecting() { return "any valid JSON value"; }
    [[nodiscard]] static std::expected<Value, std::string> from_value(const Value& v) { return v; }
    [[nodiscard]] static std::expected<Value, ParseError> from_text(TextReader& r) { return r.read_value(); }
};

namespace detail {
// The width names that integer errors use as their expectation.
template <class I>
inline constexpr std::string_view kWidthName{};
template <>
inline constexpr std::string_view kWidthName<std::uint8_t> = "u8";
template <>
inline constexpr std::string_view kWidthName<std::uint16_t> = "u16";
template <>
inline constexpr std::string_view kWidthName<std::uint32_t> = "u32";
template <>
inline constexpr std::string_view kWidthName<std::uint64_t> = "u64";
template <>
inline constexpr std::string_view kWidthName<Usize> = "usize";
template <>
inline constexpr std::string_view kWidthName<std::int32_t> = "i32";
template <>
inline constexpr std::string_view kWidthName<std::int64_t> = "i64";
template <class I>
concept IntegerWidth = !kWidthName<I>.empty();
}  // namespace detail

template <detail::IntegerWidth I>
struct Codec<I> {
    static std::string_view expecting() { return detail::kWidthName<I>; }
    [[nodiscard]] static std::expected<I, std::string> from_value(const Value& v) {
        if constexpr (std::is_same_v<I, Usize>) {
            auto n = detail::unsigned_from_value(v, std::numeric_limits<std::uint64_t>::max(), expecting());
            if (!n) return std::unexpected(std::move(n.error()));
            return Usize{*n};
        } else if constexpr (std::is_unsigned_v<I>) {
            auto n = detail::unsigned_from_value(v, std::numeric_limits<I>::max(), expecting());
            if (!n) return std::unexpected(std::move(n.error()));
            return static_cast<I>(*n);
        } else {
            auto n =
                detail::signed_from_value(v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), expecting());
            if (!n) return std::unexpected(std::move(n.error()));
            return static_cast<I>(*n);
        }
    }
    [[nodiscard]] static std::expected<I, ParseError> from_text(TextReader& r) {
        return detail::scalar_from_text<I>(r);
    }
};

// ---- Containers ----

// null (or, in a record, an absent member) is none.
template <class T>
struct Codec<std::optional<T>> {
    static decltype(auto) expecting() { return Codec<T>::expecting(); }
    [[nodiscard]] static std::expected<std::optional<T>, std::string> from_value(const Value& v) {
        if (v.is_null()) return std::optional<T>();
        auto t = Codec<T>::from_value(v);
        if (!t) return std::unexpected(std::move(t.error()));
        return std::optional<T>(std::move(*t));
    }
    [[nodiscard]] static std::expected<std::optional<T>, ParseError> from_text(TextReader& r) {
        if (r.peek() == 'n') {
            if (auto null = r.skip_value(); !null) return std::unexpected(std::move(null.error()));
            return std::optional<T>();
        }
        auto t = Codec<T>::from_text(r);
        if (!t) return std::unexpected(std::move(t.error()));
        return std::optional<T>(std::move(*t));
    }
};

// The first element that fails fails the whole list (its position is not named).
template <class T>
struct Codec<std::vector<T>> {
    static std::string_view expecting() { return "a sequence"; }
    [[nodiscard]] static std::expected<std::vector<T>, std::string> from_value(const Value& v) {
        if (!v.is_array()) return std::unexpected(invalid_type(v, expecting()));
        std::vector<T> out;
        out.reserve(v.as_array().size());
        for (const auto& item : v.as_array()) {
            auto t = Codec<T>::from_value(item);
            if (!t) return std::unexpected(std::move(t.error()));
            out.push_back(std::move(*t));
        }
        return out;
    }
    [[nodiscard]] static std::expected<std::vector<T>, ParseError> from_text(TextReader& r) {
        if (r.peek() != '[') return std::unexpected(detail::text_invalid_type(r, expecting()));
        if (auto open = r.enter(); !open) return std::unexpected(std::move(open.error()));
        std::vector<T> out;
        for (bool first = true;;) {
            auto more = r.next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return out;
            auto t = Codec<T>::from_text(r);
            if (!t) return std::unexpected(std::move(t.error()));
            out.push_back(std::move(*t));
        }
    }
};

// Member names become the keys; a repeated key keeps its last value.
template <class T>
struct Codec<std::map<std::string, T>> {
    static std::string_view expecting() { return "a map"; }
    [[nodiscard]] static std::expected<std::map<std::string, T>, std::string> from_value(const Value& v) {
        if (!v.is_object()) return std::unexpected(invalid_type(v, expecting()));
        std::map<std::string, T> out;
        for (const auto& [key, item] : v.as_object()) {
            auto t = Codec<T>::from_value(item);
            if (!t) return std::unexpected(std::move(t.error()));
            out.insert_or_assign(key, std::move(*t));
        }
        return out;
    }
    [[nodiscard]] static std::expected<std::map<std::string, T>, ParseError> from_text(TextReader& r) {
        if (r.peek() != '{') return std::unexpected(detail::text_invalid_type(r, expecting()));
        if (auto open = r.enter(); !open) return std::unexpected(std::move(open.error()));
        std::map<std::string, T> out;
        for (bool first = true;;) {
            auto more = r.next_member(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) return out;
            auto key = r.read_string();
            if (!key) return std::unexpected(std::move(key.error()));
            if (auto colon = r.expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
            auto t = Codec<T>::from_text(r);
            if (!t) return std::unexpected(std::move(t.error()));
            out.insert_or_assign(std::move(*key), std::move(*t));
        }
    }
};

// ---- Enumerations: "name", or {"name": null} ----

namespace detail {
template <Enumeration E>
std::string enum_choices_error(std::string_view name) {
    std::vector<std::string_view> names;
    for (const auto& v : json_variants(Tag<E>{})) names.push_back(v.name);
    return unknown_variant(name, names);
}
template <Enumeration E>
[[nodiscard]] std::expected<E, std::string> enum_named(std::string_view name) {
    for (const auto& v : json_variants(Tag<E>{}))
        if (v.name == name) return v.value;
    return std::unexpected(enum_choices_error<E>(name));
}
}  // namespace detail

template <Enumeration E>
struct Codec<E> {
    static std::string_view expecting() { return "string or map"; }

    [[nodiscard]] static std::expected<E, std::string> from_value(const Value& v) {
        if (v.is_string()) return detail::enum_named<E>(v.as_string());
        if (!v.is_object()) return std::unexpected(invalid_type(v, expecting()));
        const auto& members = v.as_object();
        if (members.size() != 1) return std::unexpected(invalid_value(v, "map with a single key"));
        const auto& [name, content] = *members.begin();
        auto e = detail::enum_named<E>(name);
        if (e && !content.is_null()) return std::unexpected(invalid_type(content, "unit"));
        return e;
    }

    [[nodiscard]] static std::expected<E, ParseError> from_text(TextReader& r) {
        const int c = r.peek();
        if (c == '"') return named(r);
        if (c == -1) return std::unexpected(r.peek_error("EOF while parsing a value"));
        if (c != '{') return std::unexpected(r.peek_error("expected value"));
        if (auto open = r.enter(); !open) return std::unexpected(std::move(open.error()));
        switch (r.peek()) {
            case '"': break;
            case '}': return std::unexpected(r.peek_error("expected value"));
            case -1: return std::unexpected(r.peek_error("EOF while parsing a value"));
            default: return std::unexpected(r.peek_error("key must be a string"));
        }
        auto e = named(r);
        if (!e) return e;
        if (auto colon = r.expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
        if (r.peek() != 'n') return std::unexpected(detail::text_invalid_type(r, "unit"));
        if (auto null = r.skip_value(); !null) return std::unexpected(std::move(null.error()));
        const int end = r.peek();
        if (end == -1) return std::unexpected(r.error("EOF while parsing an object"));
        if (end != '}') return std::unexpected(r.error("expected value"));
        r.leave();
        return e;
    }

private:
    [[nodiscard]] static std::expected<E, ParseError> named(TextReader& r) {
        auto name = r.read_string();
        if (!name) return std::unexpected(std::move(name.error()));
        auto e = detail::enum_named<E>(*name);
        if (!e) return std::unexpected(r.error(std::move(e.error())));
        return *e;
    }
};

// ---- Records: object form or positional form ----

namespace detail {

template <class M>
void set_absent(typename M::Class& out, const M& m) {
    if constexpr (M::presence == Presence::Optional || M::presence == Presence::OptionalDefaulted)
        out.*m.field = typename M::Type();
    else if constexpr (M::has_fallback)
        out.*m.field = typename M::Type(m.fallback);
}

// After the object's members: required ones must have been seen; the others
// take their defaults. The first missing member in declaration order is reported.
template <class T, class Desc>
std::optional<std::string> settle_unseen(T& out, const Desc& d, std::uint64_t seen) {
    std::optional<std::string> err;
    d.each([&](const auto& m, std::size_t i) {
        if (seen >> i & 1) return true;
        if constexpr (std::decay_t<decltype(m)>::presence == Presence::Required) {
            err = missing_field(m.name);
            return false;
        } else {
            set_absent(out, m);
            return true;
        }
    });
    return err;
}

template <class T, class Desc>
[[nodiscard]] std::expected<T, std::string> record_from_object(const Desc& d, const Object& object) {
    T out{};
    std::uint64_t seen = 0;
    std::optional<std::string> err;
    for (const auto& [key, value] : object) {  // key order
        d.find(key, [&](const auto& m, std::size_t i) {
            seen |= std::uint64_t{1} << i;
            auto v = Codec<typename std::decay_t<decltype(m)>::Type>::from_value(value);
            if (v)
                out.*m.field = std::move(*v);
            else
                err = std::move(v.error());
        });
        if (err) return std::unexpected(std::move(*err));
    }
    if (auto missing = settle_unseen(out, d, seen)) return std::unexpected(std::move(*missing));
    return out;
}

template <class T, class Desc>
[[nodiscard]] std::expected<T, std::string> record_from_array(const Desc& d, const Array& items) {
    T out{};
    std::optional<std::string> err;
    d.each([&](const auto& m, std::size_t i) {
        using M = std::decay_t<decltype(m)>;
        if (i < items.size()) {
            auto v = Codec<typename M::Type>::from_value(items[i]);
            if (v)
                out.*m.field = std::move(*v);
            else
                err = std::move(v.error());
        } else if constexpr (M::may_be_left_off) {
            set_absent(out, m);
        } else {
            err = invalid_length(i, positional_expectation(d.name, Desc::size));
        }
        return !err;
    });
    if (err) return std::unexpected(std::move(*err));
    if (items.size() > Desc::size) return std::unexpected(invalid_length(items.size(), "fewer elements in array"));
    return out;
}

template <class T, class Desc>
[[nodiscard]] std::expected<T, ParseError> record_from_text_object(const Desc& d, TextReader& r) {
    T out{};
    std::uint64_t seen = 0;
    std::optional<ParseError> err;
    for (bool first = true;;) {  // document order
        auto more = r.next_member(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto key = r.read_string();
        if (!key) return std::unexpected(std::move(key.error()));
        const bool known = d.find(*key, [&](const auto& m, std::size_t i) {
            if (seen >> i & 1) {
                err = r.error(duplicate_field(m.name));
                return;
            }
            seen |= std::uint64_t{1} << i;
            if (auto colon = r.expect_colon(); !colon) {
                err = std::move(colon.error());
                return;
            }
            auto v = Codec<typename std::decay_t<decltype(m)>::Type>::from_text(r);
            if (v)
                out.*m.field = std::move(*v);
            else
                err = std::move(v.error());
        });
        if (err) return std::unexpected(std::move(*err));
        if (!known) {
            if (auto colon = r.expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
            if (auto skipped = r.skip_value(); !skipped) return std::unexpected(std::move(skipped.error()));
        }
    }
    // Reported just after the closing brace.
    if (auto missing = settle_unseen(out, d, seen)) return std::unexpected(r.error(std::move(*missing)));
    return out;
}

template <class T, class Desc>
[[nodiscard]] std::expected<T, ParseError> record_from_text_array(const Desc& d, TextReader& r) {
    T out{};
    std::optional<ParseError> err;
    bool first = true, ended = false;
    d.each([&](const auto& m, std::size_t i) {
        using M = std::decay_t<decltype(m)>;
        if (!ended) {
            auto more = r.next_element(first);
            if (!more) {
                err = std::move(more.error());
                return false;
            }
            ended = !*more;
        }
        if (!ended) {
            auto v = Codec<typename M::Type>::from_text(r);
            if (v)
                out.*m.field = std::move(*v);
            else
                err = std::move(v.error());
        } else if constexpr (M::may_be_left_off) {
            set_absent(out, m);
        } else {
            err = r.error(invalid_length(i, positional_expectation(d.name, Desc::size)));  // after the "]"
        }
        return !err;
    });
    if (err) return std::unexpected(std::move(*err));
    if (!ended) {
        if (auto close = r.close_array(); !close) return std::unexpected(std::move(close.error()));
    }
    return out;
}

}  // namespace detail

template <Record T>
struct Codec<T> {
    static const auto& description() {
        static const auto d = json_record(Tag<T>{});
        return d;
    }
    static std::string expecting() { return "struct " + std::string(description().name); }

    [[nodiscard]] static std::expected<T, std::string> from_value(const Value& v) {
        if (v.is_object()) return detail::record_from_object<T>(description(), v.as_object());
        if (v.is_array()) return detail::record_from_array<T>(description(), v.as_array());
        return std::unexpected(invalid_type(v, expecting()));
    }

    [[nodiscard]] static std::expected<T, ParseError> from_text(TextReader& r) {
        const int c = r.peek();
        if (c != '{' && c != '[') return std::unexpected(detail::text_invalid_type(r, expecting()));
        if (auto open = r.enter(); !open) return std::unexpected(std::move(open.error()));
        if (c == '{') return detail::record_from_text_object<T>(description(), r);
        return detail::record_from_text_array<T>(description(), r);
    }
};

}  // namespace quellorn::json
