// Reading back the package's tables, exactly in the form the table writer (csv) produces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oravi {

// The rows of `text` when it has the table writer's form: every field in double quotes with the
// quotes inside doubled, fields joined by ",", every row ended by CR LF. Anything else (an unquoted
// field, a lone quote, a bare line feed, a missing final CR LF) gives nothing. Fields come back
// with their quotes undone and the writer's "'" prefix kept.
std::optional<std::vector<std::vector<std::string>>> readQuotedCSV(std::string_view text);

}  // namespace oravi
