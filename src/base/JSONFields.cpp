/*
 * Type-checked accessors over nlohmann::json that throw the library's own type_error 302 or
 * out_of_range 406 instead of converting. Each getter checks the type first and reads second.
 * required and optional first insist that the value is an object.
 */
#include "base/JSONFields.h"

#include <limits>

namespace oravi::jsonfield {

namespace {
[[noreturn]] void typeMismatch(const json& value, const std::string& expected) {
    throw json::type_error::create(302, "type must be " + expected + ", but is " + value.type_name(), &value);
}
}  // namespace

const json& object(const json& value) {
    if (!value.is_object()) typeMismatch(value, "object");
    return value;
}

const json& array(const json& value) {
    if (!value.is_array()) typeMismatch(value, "array");
    return value;
}

std::string string(const json& value) {
    if (!value.is_string()) typeMismatch(value, "string");
    return value.get_ref<const std::string&>();
}

bool boolean(const json& value) {
    if (!value.is_boolean()) typeMismatch(value, "boolean");
    return value.get<bool>();
}

std::int64_t int64(const json& value) {
    // An unsigned JSON integer must not exceed INT64_MAX. For example, 9223372036854775808 throws
    // 406 instead of wrapping to a negative number.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw json::out_of_range::create(
                406, "integer " + std::to_string(number) + " does not fit a signed 64-bit field", &value);
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_number_integer()) typeMismatch(value, "integer");
    return value.get<std::int64_t>();
}

std::uint64_t uint64(const json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Any value stored as a signed integer is refused here, even a positive one. For example, -1
    // throws 406 naming -1.
    if (value.is_number_integer())
        throw json::out_of_range::create(
            406,
            "integer " + std::to_string(value.get<std::int64_t>()) + " does not fit an unsigned 64-bit field",
            &value);
    // typeMismatch is [[noreturn]], so no return statement is needed after it.
    typeMismatch(value, "unsigned integer");
}

const json& required(const json& value, const char* key) { return object(value).at(key); }

const json* optional(const json& value, const char* key) {
    const auto& fields = object(value);
    const auto found = fields.find(key);
    // An explicit null counts as missing: {"a": null} and {} both give nullptr for "a".
    if (found == fields.end() || found->is_null()) return nullptr;
    return &*found;
}

}  // namespace oravi::jsonfield
