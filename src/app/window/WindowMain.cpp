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
    // Lets tests and packaging checks start the window once and end cleanly. exit(), not quit():
    // quit() closes the window first, and closing during work asks the user a question.
    if (std::getenv("VELMORA_EXIT_AFTER_LAUNCH")) QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
    return application.exec();
}

}  // namespace oravi
