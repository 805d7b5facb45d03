/*
 * Reads the bundled demo's Show.json and exports that show into the folder's demo subfolder,
 * returning the package path.
 */
#include "helpers/DemoPackage.h"

#include "export/PackageWriter.h"
#include "inspect/ShowReading.h"
#include "tools/ToolPaths.h"

namespace oravi::test {

std::filesystem::path exportDemoPackage(const TempDir& folder) {
    const auto package = folder / "demo";
    Velmora::exportShow(Velmora::read(bundledDemo() / "Show.json"), package);
    return package;
}

}  // namespace oravi::test
