// The player's command line: --open-show <package> [--render <file.wav> [--from <frame>]
// [--frames <n>] [--lanes all|foh]].
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace oravi::liveboard {

enum class Lanes { all, foh };

struct Options {
    std::filesystem::path package;
    std::optional<std::filesystem::path> render;  // absent: open the window
    std::int64_t from = 0;
    std::optional<std::int64_t> frames;  // absent: to the end of the show
    Lanes lanes = Lanes::all;
};

// Fails with std::invalid_argument naming what is wrong.
Options parseOptions(const std::vector<std::string>& arguments);

inline constexpr const char* usage =
    "usage: liveboard --open-show <package> [--render <file.wav> [--from <frame>] [--frames <n>] [--lanes "
    "all|foh]]\n"
    "  --lanes all  every output port (the click on its port) and the front-of-house pair\n"
    "  --lanes foh  the front-of-house pair only, without the click (an in-ear signal)";

}  // namespace oravi::liveboard
