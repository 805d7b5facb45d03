#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/LossyUTF8.h"

namespace oravi {
namespace {

std::string decoded(std::string_view bytes) {
    const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    return decodeUTF8Lossy(raw);
}

#define FFFD "\xEF\xBF\xBD"

TEST(WAVLossyUTF8, ReplacesEachMaximalIllFormedSubpartOnce) {
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    const Case cases[] = {
        {"data", "data"},
        {std::string_view("\0\x7F", 2), std::string_view("\0\x7F", 2)},
        {"\xE9\x9F\xB3\xF0\x9F\x8E\xB5", "\xE9\x9F\xB3\xF0\x9F\x8E\xB5"},  // three- and four-byte characters
        {"a\xFF"
         "b",
         "a" FFFD "b"},
        {"\x80\x80", FFFD FFFD},  // lone continuation bytes, one each
        {"\xE9\x9F"
         "a",
         FFFD "a"},                                 // a cut three-byte character is one subpart
        {"\xF0\x9F\x8E", FFFD},                     // cut at the end of the input
        {"\xE9\xE9\x9F\xB3", FFFD "\xE9\x9F\xB3"},  // the breaking byte starts the next character
        {"\xC0\xAF", FFFD FFFD},                    // overlong: C0 can start nothing
        {"\xE0\x80\xAF", FFFD FFFD FFFD},           // overlong three-byte form
        {"\xED\xA0\x80", FFFD FFFD FFFD},           // a surrogate
        {"\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},  // past U+10FFFF
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},   // U+10FFFF itself
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded(c.bytes), c.text) << ::testing::PrintToString(std::string(c.bytes));
    }
}

}  // namespace
}  // namespace oravi
