#include "base/JSONText.h"

namespace oravi {

std::string json(const nlohmann::json& value) {
    // nlohmann::json keeps object keys in a std::map, so they come out sorted by bytes.
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

}  // namespace oravi
