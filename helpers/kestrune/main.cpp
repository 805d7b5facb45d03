// ORAVI Kestrune, our stand-in for the DAW editor: opens a project file written by the utility
// stand-in and shows its scenes, tracks and clips. It only shows; it never changes the file.
//   kestrune <project>          the window (when built with one)
//   kestrune --print <project>  the same contents as text on standard output
#include <iostream>
#include <string>
#include <vector>

#include "Project.h"

#ifdef KESTRUNE_WINDOW
#include "ProjectWindow.h"
#endif

namespace {

constexpr const char* usage = "usage: kestrune [--print] <project file>";

}  // namespace

int main(int argc, char** argv) {
    using namespace oravi;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    bool print = false;
    std::string document;
    if (arguments.size() == 1 && arguments[0] != "--print") {
        document = arguments[0];
    } else if (arguments.size() == 2 && arguments[0] == "--print") {
        print = true;
        document = arguments[1];
    } else {
        std::cerr << usage << "\n";
        return 2;
    }

    quaverloom::Project project;
    try {
        project = quaverloom::open(document);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    if (print) {
        std::cout << quaverloom::summary(project);
        return 0;
    }
#ifdef KESTRUNE_WINDOW
    return kestrune::runProjectWindow(argc, argv, document, project);
#else
    std::cerr << "kestrune: this build has no window; use --print\n";
    return 1;
#endif
}
