/*
 * Both functions read argument 1 as the source: "--tour" or "--demo" picks a demo URL (the tour
 * one only for "--tour"), and anything else becomes a path through operandPath. loadSource reads
 * the whole show with progress, while readSourceWorksheet stops after Velmora::readWorksheet.
 */
#include "app/cli/ShowSource.h"

#include "app/cli/Operands.h"
#include "inspect/DemoShow.h"
#include "inspect/ShowReading.h"

namespace oravi::commands {

LoadedShow loadSource(const std::vector<std::string>& arguments, ProgressObserver& progress) {
    const auto& source = arguments.at(1);
    if (source == "--tour" || source == "--demo")
        return Velmora::read(demoURL(source == "--tour"), &progress);
    return Velmora::read(operandPath(source), &progress);
}

Velmora::UninspectedShow readSourceWorksheet(const std::vector<std::string>& arguments) {
    const auto& source = arguments.at(1);
    if (source == "--tour" || source == "--demo") return Velmora::readWorksheet(demoURL(source == "--tour"));
    return Velmora::readWorksheet(operandPath(source));
}

}  // namespace oravi::commands
