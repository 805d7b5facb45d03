/*
 * Parses the arguments strictly as option and value pairs, each option taking the next word, so
 * their order is free and a repeated option's last value wins. The render-only options only set a
 * flag while parsing; the checks run after the loop, so --render may come after them.
 */
#include "Options.h"

#include <charconv>
#include <stdexcept>

namespace oravi::liveboard {

namespace {

// Accepts only digits filling the whole text: "12x" and out-of-range numbers fail in from_chars,
// "+5" fails as from_chars takes no plus sign, and "-3" parses but is refused as negative.
std::int64_t frameNumber(const std::string& option, const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        throw std::invalid_argument(option + " needs a whole number of frames, not \"" + text + "\"");
    return value;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    bool haveShow = false;
    bool renderOnly = false;  // --from, --frames or --lanes given
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& option = arguments[i];
        // Every word in option position needs a following value, so a trailing option alone is an
        // error before it is even recognised.
        if (i + 1 >= arguments.size()) throw std::invalid_argument("missing value after " + option);
        const auto& value = arguments[++i];
        if (option == "--open-show") {
            options.package = value;
            haveShow = true;
        } else if (option == "--render") {
            options.render = value;
        } else if (option == "--from") {
            options.from = frameNumber(option, value);
            renderOnly = true;
        } else if (option == "--frames") {
            options.frames = frameNumber(option, value);
            renderOnly = true;
        } else if (option == "--lanes") {
            if (value != "all" && value != "foh")
                throw std::invalid_argument("--lanes is all or foh, not \"" + value + "\"");
            // After the check above only the two names remain, so anything but "foh" means all.
            options.lanes = value == "foh" ? Lanes::foh : Lanes::all;
            renderOnly = true;
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    // Checked after the loop so a missing package is reported only when no other argument failed
    // first.
    if (!haveShow) throw std::invalid_argument("--open-show <package> is required");
    if (renderOnly && !options.render)
        throw std::invalid_argument("--from, --frames and --lanes go with --render");
    return options;
}

}  // namespace oravi::liveboard
