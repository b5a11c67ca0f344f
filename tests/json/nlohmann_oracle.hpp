// nlohmann-json as an independent reader to compare ours with. Its rules agree
// with ours except in these known places, which the comparison leaves out:
//  - nesting: it has no limit, ours refuses a 128th level;
//  - "-0": an integer 0 for it, the float -0.0 for us;
//  - a leading UTF-8 byte-order mark: it skips one, ours refuses it;
//  - a NUL byte: it ends the input for it, ours refuses it.
// (Repeated keys agree: both keep the last value.)
#pragma once

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "json/reader.hpp"
#include "json/value.hpp"

namespace quellorn::test {

inline bool same_value(const json::Value& ours, const nlohmann::json& theirs) {
    using json::Kind;
    switch (ours.kind()) {
        case Kind::Null: return theirs.is_null();
        case Kind::Bool: return theirs.is_boolean() && theirs.get<bool>() == ours.as_bool();
        case Kind::UInt:
            return (theirs.is_number_unsigned() && theirs.get<std::uint64_t>() == ours.as_uint()) ||
                   (ours.as_uint() == 0 && theirs.is_number_integer() && theirs.get<std::int64_t>() == 0);
        case Kind::Int: return theirs.is_number_integer() && theirs.get<std::int64_t>() == ours.as_int();
        case Kind::Float:
            if (theirs.is_number_float())
                return theirs.get<double>() == ours.as_float() &&
                       std::signbit(theirs.get<double>()) == std::signbit(ours.as_float());
            // "-0"
            return ours.as_float() == 0 && std::signbit(ours.as_float()) && theirs.is_number_integer() &&
                   theirs.get<std::int64_t>() == 0;
        case Kind::String: return theirs.is_string() && theirs.get_ref<const std::string&>() == ours.as_string();
        case Kind::Array: {
            if (!theirs.is_array() || theirs.size() != ours.as_array().size()) return false;
            for (std::size_t i = 0; i < theirs.size(); ++i)
                if (!same_value(ours.as_array()[i], theirs[i])) return false;
            return true;
        }
        case Kind::Object: {
            if (!theirs.is_object() || theirs.size() != ours.as_object().size()) return false;
            for (const auto& [key, member] : ours.as_object()) {
                auto it = theirs.find(key);
                if (it == theirs.end() || !same_value(member, *it)) return false;
            }
            return true;
        }
    }
    return false;
}

// Why the two readers disagree on `text`, or nothing when they agree or the
// text falls under a known difference.
inline std::optional<std::string> disagreement_with_nlohmann(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) return std::nullopt;
    const auto ours = json::parse(text);
    if (!ours && ours.error().message == "recursion limit exceeded") return std::nullopt;
    const auto theirs = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (ours.has_value() != !theirs.is_discarded())
        return ours ? std::string("only ours accepts") : "only nlohmann accepts; ours: " + ours.error().to_string();
    if (ours && !same_value(*ours, theirs)) return std::string("different values");
    return std::nullopt;
}

}  // namespace quellorn::test
