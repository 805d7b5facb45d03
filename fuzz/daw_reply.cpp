// Any line as a DAW utility reply to request 1: the answer is an object, or the call fails with a
// ShowError or the JSON library's error; nothing else may escape.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Messages.h"
#include "daw/DAWClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    try {
        if (!oravi::DAWClient::decodeReply(line, 1).is_object()) {
            std::fprintf(stderr, "daw_reply: an answer that is not an object\n");
            std::abort();
        }
    } catch (const oravi::ShowError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
