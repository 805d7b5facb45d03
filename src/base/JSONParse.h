// Parsing JSON that comes from outside the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace oravi {

// Refuses nesting deeper than 64 levels while parsing, before a deep document can cost memory or
// stack. Failures are the JSON library's parse errors.
nlohmann::json parseJSON(std::string_view text);
nlohmann::json parseJSON(const std::vector<std::uint8_t>& bytes);

// A JSON library failure while decoding the file at `url`, as the user reads it: a sentence in the
// current language naming the file and the line and column (or the key path) where the library
// knows them, then the library's own description without its bracketed code.
//   "show.json" is not valid JSON at line 1, column 33. Detail: syntax error while parsing value …
[[noreturn]] void throwJSONFileError(const nlohmann::json::exception& failure,
                                     const std::filesystem::path& url);

// Decodes a file's bytes with `decode` (parsing and conversion); JSON library failures become
// throwJSONFileError's message.
template <class Decode>
auto decodeJSONFile(const std::filesystem::path& url, Decode&& decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const nlohmann::json::exception& failure) {
        throwJSONFileError(failure, url);
    }
}

}  // namespace oravi
