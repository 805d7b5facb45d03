#include "app/cli/Interruption.h"
#include "app/cli/VelmoraApp.h"

#ifdef VELMORA_HAS_WINDOW
#include "app/window/WindowMain.h"
#endif

int main(int argc, char** argv) {
    // Before any work: a signal that comes while the program is still starting up is then taken
    // as a request to stop like any later one, with its line and its status.
    oravi::commands::catchInterruptions();
#ifdef VELMORA_HAS_WINDOW
    // The toolkit handles the window's lifetime with the usual signal behaviour.
    return oravi::VelmoraApp::main(argc, argv, [](int count, char** values) {
        oravi::commands::releaseInterruptions();
        return oravi::startWindow(count, values);
    });
#else
    return oravi::VelmoraApp::main(argc, argv, {});
#endif
}
