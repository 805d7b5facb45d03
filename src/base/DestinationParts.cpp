/*
 * Splits a destination into folder and name after absolute() and lexical normalisation. A trailing
 * separator leaves an empty filename, so one parent_path step removes it before the split.
 */
#include "base/DestinationParts.h"

namespace oravi {

DestinationParts splitDestination(const std::filesystem::path& destination) {
    auto named = std::filesystem::absolute(destination).lexically_normal();
    if (!named.has_filename()) named = named.parent_path();
    return {named.parent_path(), named.filename()};
}

}  // namespace oravi
