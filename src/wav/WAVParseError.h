// Why the chunk walker refused a buffer outright. Everything short of these is reported in the
// walk's result instead, for the caller to judge.
#pragma once

#include <exception>
#include <string>

namespace oravi {

class WAVParseError : public std::exception {
public:
    enum class Kind {
        tooShort,        // fewer than 12 bytes: no room for the RIFF header
        notRIFF,         // bytes 0-3 are not "RIFF"
        notWAVE,         // bytes 8-11 are not "WAVE"
        truncatedChunk,  // a chunk cut short; the walker reports those through `truncated` instead
    };

    static WAVParseError tooShort() { return WAVParseError(Kind::tooShort); }
    static WAVParseError notRIFF() { return WAVParseError(Kind::notRIFF); }
    static WAVParseError notWAVE() { return WAVParseError(Kind::notWAVE); }
    static WAVParseError truncatedChunk(std::string chunkID) {
        return WAVParseError(Kind::truncatedChunk, std::move(chunkID));
    }

    Kind kind() const noexcept { return kind_; }
    const std::string& chunkID() const noexcept { return chunkID_; }  // truncatedChunk only

    // The description in the language current when the error was made.
    const char* what() const noexcept override { return text_.c_str(); }

    // Equal when they describe the same defect, whatever language their texts were made in.
    bool operator==(const WAVParseError& other) const noexcept {
        return kind_ == other.kind_ && chunkID_ == other.chunkID_;
    }

private:
    explicit WAVParseError(Kind kind, std::string chunkID = {});

    Kind kind_;
    std::string chunkID_;
    std::string text_;
};

}  // namespace oravi
