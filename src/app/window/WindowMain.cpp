#include "app/window/WindowMain.h"

#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "app/window/DesktopServices.h"
#include "app/window/ShowWindow.h"

namespace oravi {

int startWindow(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName("ORAVI");
    QApplication::setApplicationName("Velmora");
    QApplication::setDesktopFileName("velmora");
    DesktopServices services;
    ShowWindowModel model(services);
    ShowWindow window(model);
    services.setParentWidget(&window);
    window.show();
    // Lets tests and packaging checks start the window once and end cleanly.
    if (std::getenv("VELMORA_EXIT_AFTER_LAUNCH")) QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}

}  // namespace oravi
