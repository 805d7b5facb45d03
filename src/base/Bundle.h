// Where the application bundle is: two folders above the program's own resolved executable, so a
// copied bundle works from anywhere.
#pragma once

#include <filesystem>

namespace oravi::Bundle {

std::filesystem::path root();       // …/Velmora.app
std::filesystem::path resources();  // …/Velmora.app/Contents/Resources
std::filesystem::path helpers();    // …/Velmora.app/Contents/Helpers

}  // namespace oravi::Bundle
