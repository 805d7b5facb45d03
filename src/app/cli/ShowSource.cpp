#include "app/cli/ShowSource.h"

#include "inspect/DemoShow.h"
#include "inspect/ShowReading.h"

namespace oravi::commands {

LoadedShow loadSource(const std::vector<std::string>& arguments) {
    const auto& source = arguments.at(1);
    if (source == "--tour" || source == "--demo") return Velmora::read(demoURL(source == "--tour"));
    return Velmora::read(std::filesystem::absolute(source));
}

}  // namespace oravi::commands
