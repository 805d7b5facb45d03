#include "app/window/WindowMain.h"

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/window/DesktopServices.h"
#include "app/window/ShowWindow.h"
#include "app/window/WindowLanguage.h"
#include "base/Messages.h"

namespace oravi {

namespace {

std::string noDisplayText() {
    return uiText(
        "視窗需要圖形桌面；沒有顯示器時請改用 --inspect、--export、--levels、--verify、--to-daw 或 --handoff"
        "（說明見 man velmora）。",
        "The window needs a graphical session; without a display, use --inspect, --export, --levels, "
        "--verify, --to-daw or --handoff (see man velmora).");
}

bool hasVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// What the toolkit says while it connects to the display is held back: when it cannot connect it
// ends with a fatal message, and the user reads our one line instead of its report and an abort.
std::vector<std::string>& heldMessages() {
    static std::vector<std::string> held;
    return held;
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        const auto line = noDisplayText() + "\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(1);
    }
    heldMessages().push_back(text.toStdString());
}

}  // namespace

int startWindow(int argc, char** argv) {
    if (!hasVariable("QT_QPA_PLATFORM") && !hasVariable("DISPLAY") && !hasVariable("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s\n", noDisplayText().c_str());
        return 1;
    }
    const auto previousHandler = qInstallMessageHandler(holdStartupMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const auto& message : heldMessages()) std::fprintf(stderr, "%s\n", message.c_str());
    heldMessages().clear();

    QApplication::setOrganizationName("ORAVI");
    QApplication::setApplicationName("Velmora");
    QApplication::setDesktopFileName("velmora");
    installToolkitTranslation(application);
    DesktopServices services;
    ShowWindowModel model(services);
    ShowWindow window(model);
    services.setParentWidget(&window);
    window.show();
    // Lets tests and packaging checks start the window once and end cleanly. exit(), not quit():
    // quit() closes the window first, and closing during work asks the user a question.
    if (std::getenv("VELMORA_EXIT_AFTER_LAUNCH"))
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
    return application.exec();
}

}  // namespace oravi
