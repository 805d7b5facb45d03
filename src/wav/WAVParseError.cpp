#include "wav/WAVParseError.h"

#include "base/Messages.h"

namespace oravi {

namespace {
std::string describe(WAVParseError::Kind kind, const std::string& chunkID) {
    switch (kind) {
        case WAVParseError::Kind::tooShort:
            return uiText("檔案太短，不是WAV檔案。", "The file is too short to be a WAV file.");
        case WAVParseError::Kind::notRIFF:
            return uiText("檔案不是RIFF格式。", "The file is not in RIFF format.");
        case WAVParseError::Kind::notWAVE:
            return uiText("RIFF檔案的類型不是WAVE。", "The RIFF file is not of type WAVE.");
        case WAVParseError::Kind::truncatedChunk:
            return uiText("區塊「" + chunkID + "」不完整。", "The chunk \"" + chunkID + "\" is cut short.");
    }
    return {};
}
}  // namespace

WAVParseError::WAVParseError(Kind kind, std::string chunkID)
    : kind_(kind), chunkID_(std::move(chunkID)), text_(describe(kind_, chunkID_)) {}

}  // namespace oravi
