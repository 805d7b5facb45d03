#include "base/JSONParse.h"

namespace oravi {

namespace {
constexpr int deepestNesting = 64;

nlohmann::json parseBounded(const char* begin, const char* end) {
    std::size_t depth = 0;
    const nlohmann::json::parser_callback_t guard = [&depth](int, nlohmann::json::parse_event_t event, nlohmann::json&) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start || event == Event::array_start) {
            if (++depth > static_cast<std::size_t>(deepestNesting))
                throw nlohmann::json::parse_error::create(
                    101, 0, "JSON nesting is deeper than " + std::to_string(deepestNesting) + " levels", nullptr);
        } else if (event == Event::object_end || event == Event::array_end) {
            --depth;
        }
        return true;
    };
    return nlohmann::json::parse(begin, end, guard);
}
}  // namespace

nlohmann::json parseJSON(std::string_view text) { return parseBounded(text.data(), text.data() + text.size()); }

nlohmann::json parseJSON(const std::vector<std::uint8_t>& bytes) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return parseBounded(begin, begin + bytes.size());
}

}  // namespace oravi
