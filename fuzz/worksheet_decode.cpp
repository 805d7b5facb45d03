// Any bytes as a worksheet: decoding fails with the JSON library's error or gives a worksheet that
// validation either accepts or refuses with a ShowError; an accepted one writes and reads back equal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/JSONText.h"
#include "base/Messages.h"
#include "model/ShowProject.h"
#include "model/Validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    oravi::ShowProject project;
    try {
        project = oravi::decodeShowProject(std::vector<std::uint8_t>(data, data + size));
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    try {
        oravi::Velmora::validate(project);
    } catch (const oravi::ShowError&) {
        return 0;
    }
    const auto text = oravi::json(nlohmann::json(project));
    const auto again = oravi::decodeShowProject(std::vector<std::uint8_t>(text.begin(), text.end()));
    if (oravi::json(nlohmann::json(again)) != text) {
        std::fprintf(stderr, "worksheet_decode: a saved worksheet reads back different\n");
        std::abort();
    }
    return 0;
}
