/*
 * Checks the user-facing text of WAVParseError and WAVFileHeaderError in Chinese and English, and
 * that these errors compare by kind rather than by text. textsOf builds an error once under each
 * language and reads its what() while that language is in force. The second test makes an error
 * under zh and compares it under en.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "support/Environment.h"
#include "wav/WAVFileHeaderError.h"
#include "wav/WAVParseError.h"

namespace oravi {
namespace {

struct Texts {
    std::string zh;
    std::string en;
};

template <class Make>
Texts textsOf(Make make) {
    Texts texts;
    {
        const test::ScopedLanguage language("zh");
        texts.zh = make().what();
    }
    {
        const test::ScopedLanguage language("en");
        texts.en = make().what();
    }
    return texts;
}

// Users read these texts in a stem's problem list, so each case needs its own sentence in both
// languages, following the message conventions (「」 and 。 in Chinese, quotes and . in English).
TEST(WAVErrorText, EveryCaseReadsAsItsOwnSentenceInBothLanguages) {
    // Wraps a parse error; the expected text is the invalid-header sentence followed by the parse
    // error's own sentence.
    const auto parse = [](WAVParseError error) { return WAVFileHeaderError(std::move(error)); };
    const std::vector<std::pair<Texts, Texts>> cases = {
        {textsOf([] { return WAVFileHeaderError::unreadable(); }),
         {"無法讀取WAV標頭。", "Could not read the WAV header."}},
        {textsOf([] { return WAVFileHeaderError::empty(); }), {"WAV檔案是空的。", "The WAV file is empty."}},
        {textsOf([] { return WAVParseError::tooShort(); }),
         {"檔案太短，不是WAV檔案。", "The file is too short to be a WAV file."}},
        {textsOf([] { return WAVParseError::notRIFF(); }),
         {"檔案不是RIFF格式。", "The file is not in RIFF format."}},
        {textsOf([] { return WAVParseError::notWAVE(); }),
         {"RIFF檔案的類型不是WAVE。", "The RIFF file is not of type WAVE."}},
        {textsOf([&] { return parse(WAVParseError::notWAVE()); }),
         {"WAV標頭無效。RIFF檔案的類型不是WAVE。",
          "The WAV header is not valid. The RIFF file is not of type WAVE."}},
    };
    // Collects the English texts; insert().second is false on a repeat, so two cases sharing a
    // sentence fail.
    std::set<std::string> seen;
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual.zh, expected.zh);
        EXPECT_EQ(actual.en, expected.en);
        EXPECT_TRUE(seen.insert(actual.en).second) << actual.en;
    }
}

TEST(WAVErrorText, ErrorsCompareByCaseNotByTheLanguageTheyWereMadeIn) {
    // The optional lets the error be made inside the zh scope and still be used after that scope
    // ends.
    std::optional<WAVFileHeaderError> chinese;
    {
        const test::ScopedLanguage language("zh");
        chinese = WAVFileHeaderError(WAVParseError::notWAVE());
    }
    const test::ScopedLanguage language("en");
    EXPECT_EQ(*chinese, WAVFileHeaderError(WAVParseError::notWAVE()));
    EXPECT_NE(*chinese, WAVFileHeaderError(WAVParseError::notRIFF()));
    EXPECT_NE(WAVFileHeaderError::unreadable(), WAVFileHeaderError::empty());
    // parseError() holds the wrapped parse error only for errors built from one; errors made
    // directly by empty() hold none.
    EXPECT_EQ(chinese->parseError()->kind(), WAVParseError::Kind::notWAVE);
    EXPECT_FALSE(WAVFileHeaderError::empty().parseError().has_value());
}

}  // namespace
}  // namespace oravi
