#include <cstring>
#include <utility>

#include "app/cli/Commands.h"
#include "app/cli/Operands.h"
#include "app/cli/RevisionOverrides.h"
#include "app/cli/ShowSource.h"
#include "base/Messages.h"
#include "export/PackageWriter.h"

namespace oravi::commands {

void exportShow(const std::vector<std::string>& arguments, Console& console) {
    // The revisions are inspected while the package is written: nothing about the overrides or the
    // output depends on the inspection, and neither can fail because of it.
    auto show = readSourceWorksheet(arguments);
    require(arguments.size() >= 3,
            uiText("請指定演出包輸出路徑。", "Give the output path for the show package."));
    applyOverrides(show.show, arguments, 3);
    const auto& output = arguments[2];
    const auto exported = Velmora::exportShow(std::move(show), operandPath(output), &console);
    const auto songs = std::to_string(exported.setlist.size());
    const auto files = std::to_string(exported.media.size());
    try {
        console.printLine(
            uiText(exported.title + " · " + songs + "首 · " + files + "個檔案 · " + output,
                   exported.title + " · " + songs + " songs · " + files + " files · " + output));
    } catch (const OutputFailed& failure) {
        // The package is complete; whoever reads the failure must not think the export failed.
        const std::string reason = std::strerror(failure.error());
        throw ShowError(uiText("演出包已寫入「" + output + "」，但無法輸出結果：" + reason + "。",
                               "The show package was written to \"" + output +
                                   "\", but the result could not be printed: " + reason + "."));
    }
}

}  // namespace oravi::commands
