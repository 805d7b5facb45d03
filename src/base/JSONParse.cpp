#include "base/JSONParse.h"

#include <regex>

#include "base/Messages.h"

namespace oravi {

namespace {
constexpr int deepestNesting = 64;

nlohmann::json parseBounded(const char* begin, const char* end) {
    std::size_t depth = 0;
    const nlohmann::json::parser_callback_t guard = [&depth](int, nlohmann::json::parse_event_t event,
                                                             nlohmann::json&) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start || event == Event::array_start) {
            if (++depth > static_cast<std::size_t>(deepestNesting))
                throw nlohmann::json::parse_error::create(
                    101, 0, "JSON nesting is deeper than " + std::to_string(deepestNesting) + " levels",
                    nullptr);
        } else if (event == Event::object_end || event == Event::array_end) {
            --depth;
        }
        return true;
    };
    return nlohmann::json::parse(begin, end, guard);
}
}  // namespace

nlohmann::json parseJSON(std::string_view text) {
    return parseBounded(text.data(), text.data() + text.size());
}

nlohmann::json parseJSON(const std::vector<std::uint8_t>& bytes) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return parseBounded(begin, begin + bytes.size());
}

void throwJSONFileError(const nlohmann::json::exception& failure, const std::filesystem::path& url) {
    const auto name = url.filename().string();
    // The library's text is "[json.exception.<kind>.<code>] " and then, for parse errors, "parse
    // error at line L, column C: <description>", for the others "(<key path>) <description>"
    // when it knows the path.
    std::string text = failure.what();
    if (const auto close = text.find("] ");
        text.starts_with("[json.exception.") && close != std::string::npos)
        text.erase(0, close + 2);
    std::smatch found;
    if (std::regex_match(text, found, std::regex(R"(parse error at line (\d+), column (\d+): ([\s\S]*))"))) {
        const auto line = found[1].str();
        const auto column = found[2].str();
        const auto detail = found[3].str();
        throw ShowError(
            uiText("「" + name + "」第" + line + "行第" + column + "欄不是有效的JSON。詳細：" + detail,
                   "\"" + name + "\" is not valid JSON at line " + line + ", column " + column +
                       ". Detail: " + detail));
    }
    if (std::regex_match(text, found, std::regex(R"(parse error(?: at [^:]*)?: ([\s\S]*))"))) {
        const auto detail = found[1].str();
        throw ShowError(uiText("「" + name + "」不是有效的JSON。詳細：" + detail,
                               "\"" + name + "\" is not valid JSON. Detail: " + detail));
    }
    if (std::regex_match(text, found, std::regex(R"(\((/[^)]*)\) ([\s\S]*))"))) {
        const auto path = found[1].str();
        const auto detail = found[2].str();
        throw ShowError(
            uiText("「" + name + "」在" + path + "的值不符合格式。詳細：" + detail,
                   "\"" + name + "\" has a value of the wrong kind at " + path + ". Detail: " + detail));
    }
    throw ShowError(uiText("「" + name + "」的內容不符合格式。詳細：" + text,
                           "\"" + name + "\" does not have the expected content. Detail: " + text));
}

}  // namespace oravi
