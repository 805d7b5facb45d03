// Any bytes as a package manifest: decoding fails with the JSON library's error or succeeds; nothing
// else may escape.
#include <cstdint>
#include <vector>

#include "base/JSONParse.h"
#include "package/ShowManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto manifest =
            oravi::parseJSON(std::vector<std::uint8_t>(data, data + size)).get<oravi::ShowManifest>();
        (void)manifest;
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
