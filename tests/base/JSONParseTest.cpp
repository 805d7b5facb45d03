#include <gtest/gtest.h>

#include "base/JSONParse.h"

namespace oravi {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJSON, AcceptsSixtyFourLevelsAndRefusesDeeperNestingWithoutOverflowing) {
    EXPECT_NO_THROW(parseJSON(nested(64)));
    EXPECT_THROW(parseJSON(nested(65)), nlohmann::json::parse_error);
    // Deep enough to overflow a recursive parser's stack if the bound did not stop it early.
    EXPECT_THROW(parseJSON(nested(100000)), nlohmann::json::parse_error);
    EXPECT_THROW(parseJSON(std::string(100000, '{')), nlohmann::json::exception);
}

TEST(ParseJSON, DepthCountsOpenContainersNotSiblings) {
    std::string wide = "[";
    for (int i = 0; i < 1000; ++i) wide += (i ? "," : "") + nested(63);
    wide += "]";
    EXPECT_EQ(parseJSON(wide).size(), 1000u);
    EXPECT_EQ(parseJSON(std::string(R"({"a": {"b": [1, 2, {"c": null}]}})"))["a"]["b"][2]["c"], nullptr);
}

}  // namespace
}  // namespace oravi
