#include "app/cli/RevisionOverrides.h"

#include <set>

#include "base/Messages.h"

namespace oravi::commands {

namespace {

// "entry=revision": the key runs to the first "=" after any leading ones; the revision is the rest.
// Returns the entry's id.
std::string applyOverride(LoadedShow& show, const std::string& argument) {
    const auto failure =
        uiText("無法套用版本「" + argument + "」。", "Could not apply the revision \"" + argument + "\".");
    const auto keyStart = argument.find_first_not_of('=');
    require(keyStart != std::string::npos, failure);
    const auto equals = argument.find('=', keyStart);
    require(equals != std::string::npos, failure);
    const auto key = argument.substr(keyStart, equals - keyStart);
    // Only the first "=" after the key splits: the revision is everything after it, "=" included
    // ("e1==r2" asks for revision "=r2"), and must not be empty.
    const auto revision = argument.substr(equals + 1);
    require(!revision.empty(), failure);
    for (auto& entry : show.project.setlist)
        if (entry.id == key) {
            entry.revision = revision;
            return key;
        }
    throw ShowError(failure);
}

}  // namespace

void applyOverrides(LoadedShow& show, const std::vector<std::string>& arguments, std::size_t first) {
    // An entry named twice is a typing slip or a script's error; letting the last one win would
    // export a revision the user may not have meant.
    std::set<std::string> entries;
    for (auto i = first; i < arguments.size(); ++i) {
        const auto entry = applyOverride(show, arguments[i]);
        require(entries.insert(entry).second, [&] {
            return uiText("歌單項目「" + entry + "」的版本指定了兩次。",
                          "The setlist entry \"" + entry + "\" is given a revision twice.");
        });
    }
}

}  // namespace oravi::commands
