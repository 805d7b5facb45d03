// Text from a show (titles, ids, names, paths) as it may be printed: one line, nothing that a
// terminal would act on.
#pragma once

#include <string>
#include <string_view>

namespace oravi {

// `text` with every control character shown as a visible symbol: U+0000–U+001F as the matching
// symbol of the U+2400 block (NUL as ␀, line feed as ␊, escape as ␛), DEL as ␡. The C1 controls
// and the line and paragraph separators (U+0085, U+2028, U+2029, which some terminals and editors
// break lines at) have no symbol of their own and are shown as U+FFFD. Everything else, bytes
// that are not UTF-8 included, passes unchanged.
std::string visibleText(std::string_view text);

}  // namespace oravi
