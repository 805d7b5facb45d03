#include "app/cli/VelmoraApp.h"

#ifdef VELMORA_HAS_WINDOW
#include "app/window/WindowMain.h"
#endif

int main(int argc, char** argv) {
#ifdef VELMORA_HAS_WINDOW
    return oravi::VelmoraApp::main(argc, argv, oravi::startWindow);
#else
    return oravi::VelmoraApp::main(argc, argv, {});
#endif
}
