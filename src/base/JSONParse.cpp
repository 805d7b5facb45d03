/*
 * Parses JSON text or bytes through a callback that caps nesting at 64 levels and, on request,
 * refuses duplicate keys. Separate functions turn failures into bilingual ShowError messages
 * naming the file. parseBounded tracks depth and a stack of key sets through the parser's start,
 * end and key events. throwDuplicateKeyError and throwJSONFileError convert DuplicateJSONKey and
 * the library's exceptions.
 */
#include "base/JSONParse.h"

#include <regex>
#include <set>

#include "base/Messages.h"
#include "base/VisibleText.h"

namespace oravi {

namespace {
constexpr int deepestNesting = 64;

nlohmann::json parseBounded(const char* begin, const char* end, DuplicateKeys duplicates) {
    std::size_t depth = 0;
    // The keys seen so far in each object still open, innermost last.
    std::vector<std::set<std::string>> keys;
    const bool refuse = duplicates == DuplicateKeys::refuse;
    const nlohmann::json::parser_callback_t guard =
        [&depth, &keys, refuse](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
            using Event = nlohmann::json::parse_event_t;
            if (event == Event::object_start || event == Event::array_start) {
                // Arrays and objects both count toward the depth. Input opening 65 brackets in a
                // row throws as the 65th opens.
                if (++depth > static_cast<std::size_t>(deepestNesting))
                    throw nlohmann::json::parse_error::create(
                        101, 0, "JSON nesting is deeper than " + std::to_string(deepestNesting) + " levels",
                        nullptr);
                // Only objects push a key set, and only when refusing. The pop below matches the
                // same events, so keys.back() is always the innermost open object.
                if (refuse && event == Event::object_start) keys.emplace_back();
            } else if (event == Event::object_end || event == Event::array_end) {
                --depth;
                if (refuse && event == Event::object_end) keys.pop_back();
            } else if (refuse && event == Event::key) {
                auto key = parsed.get<std::string>();
                // {"a":1,"a":2} throws DuplicateJSONKey("a") at the second key. The same key in a
                // sibling or nested object is allowed, because each object has its own set.
                if (!keys.back().insert(key).second) throw DuplicateJSONKey(std::move(key));
            }
            // Returning true keeps every parsed value.
            return true;
        };
    return nlohmann::json::parse(begin, end, guard);
}
}  // namespace

DuplicateJSONKey::DuplicateJSONKey(std::string key)
    : std::runtime_error("duplicate JSON key"), key_(std::move(key)) {}

nlohmann::json parseJSON(std::string_view text, DuplicateKeys duplicates) {
    return parseBounded(text.data(), text.data() + text.size(), duplicates);
}

nlohmann::json parseJSON(const std::vector<std::uint8_t>& bytes, DuplicateKeys duplicates) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return parseBounded(begin, begin + bytes.size(), duplicates);
}

void throwDuplicateKeyError(const DuplicateJSONKey& failure, const std::filesystem::path& url) {
    const auto name = visibleText(url.string());
    const auto key = visibleText(failure.key());
    throw ShowError(uiText("「" + name + "」的同一個物件中有兩個「" + key + "」鍵。",
                           "\"" + name + "\" has the key \"" + key + "\" twice in one object."));
}

void throwJSONFileError(const nlohmann::json::exception& failure, const std::filesystem::path& url) {
    // Uses only the file name, whereas throwDuplicateKeyError shows the whole path.
    const auto name = url.filename().string();
    // The library's text is "[json.exception.<kind>.<code>] " and then, for parse errors, "parse
    // error at line L, column C: <description>", for the others "(<key path>) <description>"
    // when it knows the path.
    std::string text = failure.what();
    if (const auto close = text.find("] ");
        text.starts_with("[json.exception.") && close != std::string::npos)
        text.erase(0, close + 2);
    std::smatch found;
    // When the text gives a line and column, the message repeats both along with the library's
    // description.
    if (std::regex_match(text, found, std::regex(R"(parse error at line (\d+), column (\d+): ([\s\S]*))"))) {
        const auto line = found[1].str();
        const auto column = found[2].str();
        const auto detail = found[3].str();
        throw ShowError(
            uiText("「" + name + "」第" + line + "行第" + column + "欄不是有效的JSON。詳細：" + detail,
                   "\"" + name + "\" is not valid JSON at line " + line + ", column " + column +
                       ". Detail: " + detail));
    }
    // Other parse-error texts keep only the description after the colon.
    if (std::regex_match(text, found, std::regex(R"(parse error(?: at [^:]*)?: ([\s\S]*))"))) {
        const auto detail = found[1].str();
        throw ShowError(uiText("「" + name + "」不是有效的JSON。詳細：" + detail,
                               "\"" + name + "\" is not valid JSON. Detail: " + detail));
    }
    // Other errors that start with a parenthesised JSON pointer, such as "(/tracks/0) type must be
    // ...", report that pointer as the place.
    if (std::regex_match(text, found, std::regex(R"(\((/[^)]*)\) ([\s\S]*))"))) {
        const auto path = found[1].str();
        const auto detail = found[2].str();
        throw ShowError(
            uiText("「" + name + "」在" + path + "的值不符合格式。詳細：" + detail,
                   "\"" + name + "\" has a value of the wrong kind at " + path + ". Detail: " + detail));
    }
    // Anything else is reported with the whole remaining text as the detail.
    throw ShowError(uiText("「" + name + "」的內容不符合格式。詳細：" + text,
                           "\"" + name + "\" does not have the expected content. Detail: " + text));
}

}  // namespace oravi
