// ORAVI Liveboard, our stand-in for the live player: opens a show package through the timeline
// loader (so a tampered package is refused exactly as an import would refuse it) and either
// bounces it to a float WAV through the timeline reader or shows what it holds in a window.
#include <iostream>
#include <string>
#include <vector>

#include "Options.h"
#include "Render.h"
#include "package/PlaybackTimeline.h"

#ifdef LIVEBOARD_WINDOW
#include "ShowWindow.h"
#endif

int main(int argc, char** argv) {
    using namespace oravi;
    liveboard::Options options;
    try {
        options = liveboard::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "liveboard: " << error.what() << "\n" << liveboard::usage << "\n";
        return 2;
    }

    PlaybackTimeline timeline;
    try {
        timeline = PlaybackTimeline::load(options.package);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }

    if (options.render) {
        try {
            const auto frames = liveboard::render(timeline, options);
            std::cout << "Rendered " << frames << " frames of \"" << timeline.manifest.title << "\" to "
                      << options.render->string() << "\n";
        } catch (const std::exception& error) {
            std::cerr << error.what() << "\n";
            return 1;
        }
        return 0;
    }
#ifdef LIVEBOARD_WINDOW
    return liveboard::runShowWindow(argc, argv, timeline);
#else
    std::cerr << "liveboard: this build has no window; use --render <file.wav>\n";
    return 1;
#endif
}
