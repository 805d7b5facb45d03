/*
 * Walks the text once with an index, reading one quoted field at a time. After each field, a comma
 * continues the row and CR LF closes it, while any other character ends the parse with nothing.
 * Empty text gives zero rows rather than nothing.
 */
#include "package/QuotedCSV.h"

namespace oravi {

std::optional<std::vector<std::vector<std::string>>> readQuotedCSV(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') return std::nullopt;
        std::string field;
        ++i;
        while (true) {
            if (i >= text.size()) return std::nullopt;
            if (text[i] == '"') {
                // A doubled quote is a literal quote and a single one closes the field, so "a""b"
                // reads as a"b.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            field += text[i++];
        }
        row.push_back(std::move(field));
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (text.substr(i, 2) != "\r\n") return std::nullopt;
        i += 2;
        rows.push_back(std::move(row));
        row.clear();
    }
    return rows;
}

}  // namespace oravi
