/*
 * Builds the user-facing text for each header failure once, at construction, in the current
 * language.
 */
#include "wav/WAVFileHeaderError.h"

#include "base/Messages.h"

namespace oravi {

WAVFileHeaderError::WAVFileHeaderError(WAVParseError error)
    : kind_(Kind::parse),
      parseError_(std::move(error)),
      text_(uiText("WAV標頭無效。", "The WAV header is not valid. ") + parseError_->what()) {}

WAVFileHeaderError::WAVFileHeaderError(Kind kind)
    : kind_(kind),
      text_(kind == Kind::empty ? uiText("WAV檔案是空的。", "The WAV file is empty.")
                                : uiText("無法讀取WAV標頭。", "Could not read the WAV header.")) {}

}  // namespace oravi
