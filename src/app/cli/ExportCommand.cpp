#include "app/cli/Commands.h"
#include "app/cli/RevisionOverrides.h"
#include "app/cli/ShowSource.h"
#include "export/PackageWriter.h"
#include "base/Messages.h"

namespace oravi::commands {

void exportShow(const std::vector<std::string>& arguments) {
    auto show = loadSource(arguments);
    require(arguments.size() >= 3, uiText("請指定演出包輸出路徑。", "Give the output path for the show package."));
    applyOverrides(show, arguments, 3);
    const auto& output = arguments[2];
    const auto exported = Velmora::exportShow(show, std::filesystem::absolute(output));
    const auto songs = std::to_string(exported.setlist.size());
    const auto files = std::to_string(exported.media.size());
    printLine(uiText(exported.title + " · " + songs + "首 · " + files + "個檔案 · " + output,
                     exported.title + " · " + songs + " songs · " + files + " files · " + output));
}

}  // namespace oravi::commands
