#include "app/cli/ShowSource.h"

#include <sys/stat.h>

#include "model/Bundle.h"
#include "model/Messages.h"

namespace oravi::commands {

std::filesystem::path demoURL(bool tour) {
    const auto missing = uiText("找不到App內的示範工作單。", "The demo worksheet inside the app is missing.");
    std::filesystem::path resources;
    try {
        resources = Bundle::resources();
    } catch (const std::exception&) {
        throw ShowError(missing);
    }
    const auto url = resources / "Demo" / (tour ? "Tour30.json" : "Show.json");
    struct stat status {};
    require(::stat(url.c_str(), &status) == 0, missing);
    return url;
}

LoadedShow loadSource(const std::vector<std::string>& arguments) {
    const auto& source = arguments.at(1);
    if (source == "--tour" || source == "--demo") return Velmora::read(demoURL(source == "--tour"));
    return Velmora::read(std::filesystem::absolute(source));
}

}  // namespace oravi::commands
