#include <cstring>

#include "app/cli/Commands.h"
#include "app/cli/Operands.h"
#include "app/cli/ShowSource.h"
#include "export/PackageWriter.h"
#include "base/Messages.h"

namespace oravi::commands {

namespace {

// "entry=revision": the key runs to the first "=" after any leading ones; the revision is the rest.
void applyOverride(LoadedShow& show, const std::string& argument) {
    const auto failure = uiText("無法套用版本「" + argument + "」。", "Could not apply the revision \"" + argument + "\".");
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
            return;
        }
    throw ShowError(failure);
}

}  // namespace

void exportShow(const std::vector<std::string>& arguments, Console& console) {
    auto show = loadSource(arguments, console);
    require(arguments.size() >= 3, uiText("請指定演出包輸出路徑。", "Give the output path for the show package."));
    for (std::size_t i = 3; i < arguments.size(); ++i) applyOverride(show, arguments[i]);
    const auto& output = arguments[2];
    const auto exported = Velmora::exportShow(show, operandPath(output), &console);
    const auto songs = std::to_string(exported.setlist.size());
    const auto files = std::to_string(exported.media.size());
    try {
        console.printLine(uiText(exported.title + " · " + songs + "首 · " + files + "個檔案 · " + output,
                                 exported.title + " · " + songs + " songs · " + files + " files · " + output));
    } catch (const OutputFailed& failure) {
        // The package is complete; whoever reads the failure must not think the export failed.
        const std::string reason = std::strerror(failure.error());
        throw ShowError(uiText("演出包已寫入「" + output + "」，但無法輸出結果：" + reason + "。",
                               "The show package was written to \"" + output + "\", but the result could not be printed: " +
                                   reason + "."));
    }
}

}  // namespace oravi::commands
