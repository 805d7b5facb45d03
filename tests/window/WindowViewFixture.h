// What the view tests share: a window on the scripted services, ways to find what it shows, and
// screenshots into the build folder for a person to look at.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTest>

#include "FakeServices.h"
#include "app/window/ShowWindow.h"

namespace oravi::test {

namespace fs = std::filesystem;

// Writes what `widget` looks like to the screenshots folder. On a real X server (the screenshot run
// under Xvfb with a window manager) the screen is grabbed, so the frame and title bar are in it;
// offscreen, the widget draws itself.
inline void saveScreenshot(QWidget& widget, const std::string& name) {
    QTest::qWait(50);  // let the window manager draw its frame
    QCoreApplication::processEvents();
    const bool onX = QGuiApplication::platformName() == "xcb";
    const auto folder = fs::path(VELMORA_TEST_OUTPUT) / (onX ? "x11" : "");
    fs::create_directories(folder);
    const auto file = folder / (name + ".png");
    QPixmap picture;
    if (onX && widget.isWindow() && widget.screen()) {
        const auto frame = widget.frameGeometry();
        picture = widget.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    } else {
        picture = widget.grab();
    }
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()))) << file;
}

// Every text the window shows right now: visible labels, buttons and list rows.
inline QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    for (const auto* label : root.findChildren<QLabel*>())
        if (label->isVisibleTo(&root)) texts << label->text();
    for (const auto* button : root.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&root)) texts << button->text();
    for (const auto* list : root.findChildren<QListWidget*>())
        if (list->isVisibleTo(&root))
            for (int row = 0; row < list->count(); ++row) texts << list->item(row)->text();
    return texts;
}

inline bool showsText(const QWidget& root, const QString& text) { return visibleTexts(root).contains(text); }

inline QAbstractButton* buttonNamed(const QWidget& root, const QString& text) {
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->text() == text && button->isVisibleTo(&root)) return button;
    return nullptr;
}

class WindowView : public ::testing::Test {
protected:
    PrivateSettings settings{"zh"};
    FakeServices services;
    ShowWindowModel model{services};
    ShowWindow window{model};

    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void useLanguage(const char* language) {
        auto* segment = buttonNamed(window, std::string(language) == "en" ? "English" : "中文");
        ASSERT_TRUE(segment);
        segment->click();
        ASSERT_EQ(model.language(), language);
    }
    void loadDemo() {
        model.load(demoWorksheet());
        ASSERT_TRUE(waitUntilIdle(model));
        ASSERT_TRUE(model.show());
    }
    void screenshot(QWidget& widget, const std::string& name) { saveScreenshot(widget, name); }
    QDialog* editSheet() {
        for (auto* dialog : window.findChildren<QDialog*>())
            if (dialog->isVisible()) return dialog;
        return nullptr;
    }
};

}  // namespace oravi::test
