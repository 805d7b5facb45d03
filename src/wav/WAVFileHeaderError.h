// Why a stem's header could not be read from its file.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "wav/WAVParseError.h"

namespace oravi {

class WAVFileHeaderError : public std::exception {
public:
    enum class Kind {
        parse,       // the chunk walker refused the bytes; parseError() says why
        unreadable,  // could not be opened or read, not a regular file, or no window to read
        empty,       // the file has no bytes, or none could be read
    };

    explicit WAVFileHeaderError(WAVParseError error);
    static WAVFileHeaderError unreadable() { return WAVFileHeaderError(Kind::unreadable); }
    static WAVFileHeaderError empty() { return WAVFileHeaderError(Kind::empty); }

    Kind kind() const noexcept { return kind_; }
    const std::optional<WAVParseError>& parseError() const noexcept { return parseError_; }

    // Users meet this text in a stem's problem list, so it reads as a sentence in their language.
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const WAVFileHeaderError& other) const noexcept {
        return kind_ == other.kind_ && parseError_ == other.parseError_;
    }

private:
    explicit WAVFileHeaderError(Kind kind);

    Kind kind_;
    std::optional<WAVParseError> parseError_;
    std::string text_;
};

}  // namespace oravi
