// Strict reading of JSON fields: a required key must be present with exactly its JSON type, an
// integer must be a JSON integer that fits, and null stands for an absent optional key. Failures
// are the JSON library's own exceptions, so their text names the JSON path.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace oravi::jsonfield {

using nlohmann::json;

const json& object(const json& value);
const json& array(const json& value);
std::string string(const json& value);
bool boolean(const json& value);
std::int64_t int64(const json& value);
std::uint64_t uint64(const json& value);

// The value of a required key of an object.
const json& required(const json& object, const char* key);
// The value of an optional key, or nullptr when it is missing or null.
const json* optional(const json& object, const char* key);

}  // namespace oravi::jsonfield
