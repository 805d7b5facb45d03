// What inspection finds, as it stores it and as it is shown. Scans, stems and the package's
// manifest keep these texts in Chinese, whatever the language: they are data, and two packages of
// one show must not differ by the language they were exported in. Display code turns a stored text
// into the current language with ShowLabels::shown. "{}" marks a value, in the same order in both
// languages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oravi {

struct StoredText {
    std::string_view zh;
    std::string_view en;
};

// `pattern` with `values` put in place of its "{}" marks, in order.
std::string filledIn(std::string_view pattern, const std::vector<std::string>& values);
// The Chinese form with its values: what inspection stores.
inline std::string stored(const StoredText& text, const std::vector<std::string>& values = {}) {
    return filledIn(text.zh, values);
}

namespace InspectionTexts {

// Where a stem starts.
inline constexpr StoredText placementUnread{"讀取失敗", "could not be read"};
inline constexpr StoredText placementManual{"人工指定", "set manually"};
inline constexpr StoredText placementUnconfirmed{"起點待確認", "start not confirmed"};
inline constexpr StoredText placementBWF{"BWF時間戳", "BWF timestamp"};
inline constexpr StoredText placementCommon{"已確認共同起點", "confirmed common start"};

// Where a song's tempo comes from.
inline constexpr StoredText tempoFromWorksheet{"工作單事件", "worksheet events"};
inline constexpr StoredText tempoNotSet{"未設定", "not set"};

// A stem's problems and notes.
inline constexpr StoredText offsetOutOfRange{
    "偏移{}超出範圍，可填0至{} samples（{}分鐘）。",
    "The offset {} is out of range; use 0 to {} samples ({} minutes)."};
inline constexpr StoredText bwfKeptForReference{
    "保留原BWF時間戳供核對，依工作單共同起點放置。",
    "The BWF timestamp is kept for reference; the stem is placed at the worksheet's common start."};
inline constexpr StoredText startUnconfirmed{
    "起點未確認。請指定sample偏移、有效的BWF起點或共同bounce起點。",
    "The start is not confirmed. Give a sample offset, a valid BWF start or a common bounce start."};
inline constexpr StoredText paddedBefore{
    "開始前補{} frames，不移動檔內音訊。",
    "{} frames of silence come first; the audio in the file is not moved."};
inline constexpr StoredText reservedRole{
    "click由速度圖產生，LTC需另行交接。請將來源參考檔移出stem資料夾。",
    "The click is made from the tempo map and LTC is handed over separately. Move this reference file out "
    "of the stem folder."};
inline constexpr StoredText unknownRole{
    "未辨識輸出角色。請在工作單指定角色。",
    "The output role was not recognised. Give the role in the worksheet."};
inline constexpr StoredText nameNotUTF8{"檔名不是有效的UTF-8，請改名。",
                                        "The file name is not valid UTF-8. Rename the file."};
inline constexpr StoredText incompleteOrTooLong{
    "WAV資料不完整，或超出單軌{}分鐘限制。",
    "The WAV data is incomplete or longer than the {}-minute limit per stem."};
inline constexpr StoredText unsupportedEncoding{
    "支援mono／stereo PCM16/24/32及32-bit float RIFF WAV/BWF。",
    "Only mono or stereo RIFF WAV/BWF in 16-, 24- or 32-bit PCM or 32-bit float can be played."};
inline constexpr StoredText sampleRateMismatch{
    "取樣率{}與Show的{}不符，請先在來源DAW確認並轉換。",
    "The sample rate {} differs from the show's {}. Check it and convert it in the source DAW first."};
inline constexpr StoredText channelsMismatch{"{}聲道與{}路輸出不符。",
                                             "Channel count {} does not match the role's output count {}."};
inline constexpr StoredText oneNonFiniteSample{
    "有1個樣本不是數值（NaN或無限大），在{}秒。音訊已損壞，請從來源重新匯出此分軌。",
    "1 sample is not a number (NaN or infinite), at {} s. The audio is damaged: export the stem again from "
    "its source."};
inline constexpr StoredText nonFiniteSamples{
    "有{}個樣本不是數值（NaN或無限大），第一個在{}秒。音訊已損壞，請從來源重新匯出此分軌。",
    "{} samples are not numbers (NaN or infinite), the first at {} s. The audio is damaged: export the stem "
    "again from its source."};

// A revision's problems and notes.
inline constexpr StoredText namedStemMissing{"找不到已指定的stem「{}」。",
                                             "The stem \"{}\" named in the worksheet was not found."};
inline constexpr StoredText stemProblem{"{} · {}", "{} · {}"};
inline constexpr StoredText roleTwice{"{}有多個stem，請指定不同的角色，或在來源DAW先合成一個stem。",
                                      "{} has several stems. Give them different roles, or combine them into "
                                      "one stem in the source DAW first."};
inline constexpr StoredText identicalContent{"內容完全相同的檔案 · {}", "Files with identical content · {}"};
inline constexpr StoredText lengthUncovered{
    "輸出長度須涵蓋每個stem與尾音，上限{}分鐘。",
    "The song's length must cover every stem and its tail, at most {} minutes."};
inline constexpr StoredText lengthsDiffer{
    "stem原始長度不同。匯出只補靜音，完整保留各軌音訊。",
    "The stems have different lengths. The export only adds silence and keeps "
    "all of every stem's audio."};
inline constexpr StoredText tempoOutsideAudio{"速度或拍號事件落在音訊範圍外。",
                                              "A tempo or meter event lies outside the audio."};
inline constexpr StoredText cueUnusable{"Cue「{}」缺名稱或超出音訊範圍。",
                                        "The cue \"{}\" has no name or lies outside the audio."};
inline constexpr StoredText tooManyClicks{"單曲click事件超過{}，請檢查拍號或速度。",
                                          "The song has more than {} clicks. Check its meter and tempo."};

// Every stored text, for display.
const std::vector<StoredText>& all();

}  // namespace InspectionTexts

}  // namespace oravi
