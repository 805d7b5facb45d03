// Why the chunk walker refused a buffer outright. Everything short of these is reported in the
// walk's result instead, for the caller to judge.
#pragma once

#include <exception>
#include <string>

namespace oravi {

class WAVParseError : public std::exception {
public:
    enum class Kind {
        tooShort,  // fewer than 12 bytes: no room for the RIFF header
        notRIFF,   // bytes 0-3 are not "RIFF"
        notWAVE,   // bytes 8-11 are not "WAVE"
    };

    static WAVParseError tooShort() { return WAVParseError(Kind::tooShort); }
    static WAVParseError notRIFF() { return WAVParseError(Kind::notRIFF); }
    static WAVParseError notWAVE() { return WAVParseError(Kind::notWAVE); }

    Kind kind() const noexcept { return kind_; }

    // The description in the language current when the error was made.
    const char* what() const noexcept override { return text_.c_str(); }

    // Equal when they describe the same defect, whatever language their texts were made in.
    bool operator==(const WAVParseError& other) const noexcept { return kind_ == other.kind_; }

private:
    explicit WAVParseError(Kind kind);

    Kind kind_;
    std::string text_;
};

}  // namespace oravi
