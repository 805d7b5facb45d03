/*
 * Reads a package's cues.csv back into Cue records. parseCSV splits the text into rows of fields,
 * following quotes, doubled quotes and CR, LF or CRLF row ends. readCues maps the header row's
 * names to column positions and requires all seven known columns. It checks that every later row
 * has as many fields as the header, then converts each row. Text fields lose the apostrophe put
 * before formula-like values, and the three number columns must parse whole.
 */
#include "CueSheet.h"

#include <map>
#include <stdexcept>

#include "base/GuardedFiles.h"
#include "base/UnicodeText.h"

namespace corvane {

std::vector<std::vector<std::string>> parseCSV(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool rowHasContent = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // An opening quote counts as content, so a line holding only "" still gives a row with
            // one empty field.
            quoted = true;
            rowHasContent = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            rowHasContent = true;
        } else if (c == '\r' || c == '\n') {
            // CRLF is one row end, not two. A blank line gives no row because nothing on it set
            // rowHasContent or filled field.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (rowHasContent || !field.empty()) {
                row.push_back(std::move(field));
                rows.push_back(std::move(row));
            }
            row.clear();
            field.clear();
            rowHasContent = false;
        } else {
            field += c;
            rowHasContent = true;
        }
    }
    if (quoted) throw std::runtime_error("cues.csv ends inside a quoted field");
    // Text that does not end with a line break still yields its last row.
    if (rowHasContent || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

std::string unneutralised(const std::string& field) {
    // The apostrophe is only taken off when what follows, after trimming, begins with = + - or @.
    // "'=1" gives "=1" and "' -5" gives " -5", while "'abc" and a lone "'" stay as they are.
    if (field.size() < 2 || field[0] != '\'') return field;
    const auto rest = oravi::unicode::trimmed(std::string_view(field).substr(1));
    if (!rest.empty() && (rest[0] == '=' || rest[0] == '+' || rest[0] == '-' || rest[0] == '@'))
        return field.substr(1);
    return field;
}

std::int64_t number(const std::string& field, const char* column) {
    std::size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(unneutralised(field), &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole field must be consumed: "12x" fails because used is 2 of 3. stoll throwing on no
    // digits or on overflow also ends here through used being 0.
    if (used == 0 || used != unneutralised(field).size())
        throw std::runtime_error(std::string("cues.csv has a ") + column +
                                 " that is not a whole number: " + field);
    return value;
}

}  // namespace

std::vector<Cue> readCues(const std::filesystem::path& cuesCSV) {
    // Reads at most 33554432 bytes (32 MiB) of the file.
    const auto bytes = oravi::boundedFile(cuesCSV, 33554432);
    const auto rows = parseCSV(std::string(bytes.begin(), bytes.end()));
    if (rows.empty()) throw std::runtime_error("cues.csv has no header row");
    std::map<std::string, std::size_t> column;
    // With a repeated header name, the later column wins.
    for (std::size_t i = 0; i < rows[0].size(); ++i) column[rows[0][i]] = i;
    for (const char* name : {"entry", "song", "cue", "tick", "song_sample", "show_sample", "smpte_non_drop"})
        if (!column.count(name))
            throw std::runtime_error(std::string("cues.csv has no column \"") + name + "\"");

    std::vector<Cue> cues;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // The number reported counts parsed rows with the header as row 1, so skipped blank lines
        // are not counted.
        if (row.size() != rows[0].size())
            throw std::runtime_error("cues.csv row " + std::to_string(r + 1) + " has " +
                                     std::to_string(row.size()) + " fields, the header " +
                                     std::to_string(rows[0].size()));
        const auto at = [&](const char* name) { return unneutralised(row[column[name]]); };
        // number() is given the raw field and removes the apostrophe itself, so a neutralised
        // "'-5" reads as -5.
        cues.push_back({at("entry"), at("song"), at("cue"), number(row[column["tick"]], "tick"),
                        number(row[column["song_sample"]], "song_sample"),
                        number(row[column["show_sample"]], "show_sample"), at("smpte_non_drop")});
    }
    return cues;
}

}  // namespace corvane
