/*
 * Checks that parseJSON accepts at most 64 levels of nesting, counts only containers that are open
 * at once, and fails on deeper input with an exception rather than a stack overflow. It also
 * checks the messages decodeJSONFile produces. decodeFailure runs a parse and a decode under one
 * language and returns the resulting ShowError message. Each parameterised case then compares that
 * message word for word.
 */
#include <gtest/gtest.h>

#include "base/JSONParse.h"
#include "base/Messages.h"
#include "support/Environment.h"

namespace oravi {
namespace {

// nested(3) is "[[[]]]": three arrays, each one inside the one before.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJSON, AcceptsSixtyFourLevelsAndRefusesDeeperNestingWithoutOverflowing) {
    // Exactly at the bound, which is allowed.
    EXPECT_NO_THROW(parseJSON(nested(64)));
    EXPECT_THROW(parseJSON(nested(65)), nlohmann::json::parse_error);
    // Deep enough to overflow a recursive parser's stack if the bound did not stop it early.
    EXPECT_THROW(parseJSON(nested(100000)), nlohmann::json::parse_error);
    // Unclosed objects; the test expects the base nlohmann::json::exception, so parse_error or any
    // other library exception derived from it passes.
    EXPECT_THROW(parseJSON(std::string(100000, '{')), nlohmann::json::exception);
}

// Each element has depth 63, and the outer array adds one, giving 64 at most. So the 1000 siblings
// must not add up to a deeper count.
TEST(ParseJSON, DepthCountsOpenContainersNotSiblings) {
    std::string wide = "[";
    for (int i = 0; i < 1000; ++i) {
        if (i) wide += ",";
        wide += nested(63);
    }
    wide += "]";
    EXPECT_EQ(parseJSON(wide).size(), 1000u);
    EXPECT_EQ(parseJSON(std::string(R"({"a": {"b": [1, 2, {"c": null}]}})"))["a"]["b"][2]["c"], nullptr);
}

struct Decoded {
    int value = 0;
};
// Found by argument-dependent lookup for get<Decoded>(). at() throws on a missing key or index,
// and get<int>() throws a type_error on a string, which yields the "/songs/0/id" case.
void from_json(const nlohmann::json& in, Decoded& out) {
    out.value = in.at("songs").at(0).at("id").get<int>();
}

// Returns "(decoded)" when nothing throws, so an unexpected success shows up in the failed
// comparison.
std::string decodeFailure(const std::string& text, const std::string& language) {
    test::ScopedLanguage chosen(language);
    try {
        // Only the file name "show.json" from this path appears in the expected messages.
        decodeJSONFile("/shows/tour/show.json", [&] { return parseJSON(text).get<Decoded>(); });
    } catch (const ShowError& error) {
        return error.message();
    }
    return "(decoded)";
}

struct FileErrorCase {
    const char* text;
    const char* language;
    const char* message;
};

class JSONFileError : public ::testing::TestWithParam<FileErrorCase> {};

// The file's name and where the library found the fault, in the current language; the library's
// own description follows without its "[json.exception…]" code.
TEST_P(JSONFileError, NamesTheFileAndWhereWithoutTheLibrarysCode) {
    EXPECT_EQ(decodeFailure(GetParam().text, GetParam().language), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONFileError,
    ::testing::Values(
        FileErrorCase{
            "{\n  \"title\": x}", "en",
            "\"show.json\" is not valid JSON at line 2, column 12. Detail: syntax error while parsing value "
            "- invalid literal; last read: '\"title\": x'"},
        FileErrorCase{"{\n  \"title\": x}", "zh",
                      "「show.json」第2行第12欄不是有效的JSON。詳細：syntax error while parsing value - "
                      "invalid literal; "
                      "last read: '\"title\": x'"},
        FileErrorCase{R"({"songs": [{"id": "a"}]})", "en",
                      "\"show.json\" has a value of the wrong kind at /songs/0/id. Detail: type must be "
                      "number, but is string"},
        FileErrorCase{R"({"songs": [{"id": "a"}]})", "zh",
                      "「show.json」在/songs/0/id的值不符合格式。詳細：type must be number, but is string"},
        FileErrorCase{"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]"
                      "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                      "en",
                      "\"show.json\" is not valid JSON. Detail: JSON nesting is deeper than 64 levels"}));

}  // namespace
}  // namespace oravi
