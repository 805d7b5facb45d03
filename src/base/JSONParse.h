// Parsing JSON that comes from outside the program.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace oravi {

// Refuses nesting deeper than 64 levels while parsing, before a deep document can cost memory or
// stack. Failures are the JSON library's parse errors.
nlohmann::json parseJSON(std::string_view text);
nlohmann::json parseJSON(const std::vector<std::uint8_t>& bytes);

}  // namespace oravi
