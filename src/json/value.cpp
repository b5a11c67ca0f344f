/*
 * Converts numbers to double, and looks up or sets object members on a Value.
 */
#include "json/value.hpp"

namespace quellorn::json {

double Value::to_double() const {
    switch (kind()) {
        case Kind::UInt: return static_cast<double>(as_uint());
        case Kind::Int: return static_cast<double>(as_int());
        case Kind::Float: return as_float();
        default: return 0.0;
    }
}

const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const auto& o = as_object();
    // std::less<> in Object lets the string_view be compared directly, without building a
    // std::string.
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

Value& Value::set(std::string key, Value v) {
    if (is_null()) v_ = Object{};
    // Throws std::bad_variant_access when the value was neither null nor an object.
    auto& o = as_object();
    auto [it, inserted] = o.insert_or_assign(std::move(key), std::move(v));
    return it->second;
}

}  // namespace quellorn::json
