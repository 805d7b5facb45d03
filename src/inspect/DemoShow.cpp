/*
 * Finds one of the two demo worksheets in the bundle's resources and turns every failure to find
 * it into the same ShowError.
 */
#include "inspect/DemoShow.h"

#include <sys/stat.h>

#include "base/Bundle.h"
#include "base/Messages.h"

namespace oravi {

std::filesystem::path demoURL(bool tour) {
    const auto missing = uiText("找不到App內的示範工作單。", "The demo worksheet inside the app is missing.");
    std::filesystem::path resources;
    try {
        resources = Bundle::resources();
    } catch (const std::exception&) {
        throw ShowError(missing);
    }
    auto url = resources / "Demo" / (tour ? "Tour30.json" : "Show.json");
    struct stat status {};
    // Only the stat call's success is checked, so any entry at the path passes, whatever its type.
    require(::stat(url.c_str(), &status) == 0, missing);
    return url;
}

}  // namespace oravi
