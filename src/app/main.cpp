#include "app/cli/VelmoraApp.h"

int main(int argc, char** argv) { return oravi::VelmoraApp::main(argc, argv, {}); }
