/*
 * Gives each parse error kind its fixed message, in the language current when the error is built.
 */
#include "wav/WAVParseError.h"

#include "base/Messages.h"

namespace oravi {

namespace {
std::string describe(WAVParseError::Kind kind) {
    switch (kind) {
        case WAVParseError::Kind::tooShort:
            return uiText("檔案太短，不是WAV檔案。", "The file is too short to be a WAV file.");
        case WAVParseError::Kind::notRIFF:
            return uiText("檔案不是RIFF格式。", "The file is not in RIFF format.");
        case WAVParseError::Kind::notWAVE:
            return uiText("RIFF檔案的類型不是WAVE。", "The RIFF file is not of type WAVE.");
    }
    // This is reached only for a value outside the enum, which gets an empty text.
    return {};
}
}  // namespace

WAVParseError::WAVParseError(Kind kind) : kind_(kind), text_(describe(kind_)) {}

}  // namespace oravi
