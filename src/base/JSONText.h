// The one JSON writer of every file the program writes: pretty printed, keys sorted in byte order,
// slashes unescaped, UTF-8, no final line break.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace oravi {

std::string json(const nlohmann::json& value);

}  // namespace oravi
