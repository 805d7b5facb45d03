// Parsing JSON that comes from outside the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace oravi {

// What to do with an object that has the same key twice. The library keeps the last one, so a
// reader and a person (or another program) may see different values in the same file.
enum class DuplicateKeys { keepLast, refuse };

// An object of the document has `key` twice (with DuplicateKeys::refuse).
class DuplicateJSONKey : public std::runtime_error {
public:
    explicit DuplicateJSONKey(std::string key);
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

// Refuses nesting deeper than 64 levels while parsing, before a deep document can cost memory or
// stack. Failures are the JSON library's parse errors, and DuplicateJSONKey.
nlohmann::json parseJSON(std::string_view text, DuplicateKeys duplicates = DuplicateKeys::keepLast);
nlohmann::json parseJSON(const std::vector<std::uint8_t>& bytes,
                         DuplicateKeys duplicates = DuplicateKeys::keepLast);

// A JSON library failure while decoding the file at `url`, as the user reads it: a sentence in the
// current language naming the file and the line and column (or the key path) where the library
// knows them, then the library's own description without its bracketed code.
//   "show.json" is not valid JSON at line 1, column 33. Detail: syntax error while parsing value …
[[noreturn]] void throwJSONFileError(const nlohmann::json::exception& failure,
                                     const std::filesystem::path& url);

// A duplicated key as the user reads it, naming the file by the whole of `url`:
//   "pkg/show.json" has the key "title" twice in one object.
[[noreturn]] void throwDuplicateKeyError(const DuplicateJSONKey& failure, const std::filesystem::path& url);

// Decodes a file's bytes with `decode` (parsing and conversion); JSON library failures become
// throwJSONFileError's message, a duplicated key throwDuplicateKeyError's.
template <class Decode>
auto decodeJSONFile(const std::filesystem::path& url, Decode&& decode) -> decltype(decode()) {
    try {
        return decode();
    } catch (const nlohmann::json::exception& failure) {
        throwJSONFileError(failure, url);
    } catch (const DuplicateJSONKey& failure) {
        throwDuplicateKeyError(failure, url);
    }
}

}  // namespace oravi
