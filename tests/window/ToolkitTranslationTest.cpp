// The file dialogs' own words follow the program's language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTranslator>

#include "app/window/WindowLanguage.h"
#include "support/Environment.h"

namespace oravi {
namespace {

// Looks the text up in the translators installed on the application; when none of them has the
// context and text, Qt returns the source text unchanged, which the English test relies on.
QString toolkitText(const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
}

// Under a scoped Chinese language, installs the toolkit's own catalogue. It checks one string
// exactly and two only for differing from English, then removes and deletes the translator so
// later tests in the process see the untranslated toolkit.
TEST(ToolkitTranslation, ChineseTranslatesTheFileDialogsOwnWords) {
    test::ScopedLanguage chinese("zh");
    auto* translator = installToolkitTranslation(*qApp);
    ASSERT_NE(translator, nullptr) << "qtbase_zh_TW.qm (qt6-translations-l10n) is missing";
    EXPECT_EQ(toolkitText("QFileDialog", "Look in:"), QString::fromUtf8("尋找於："));
    EXPECT_NE(toolkitText("QFileDialog", "File &name:"), QString("File &name:"));
    EXPECT_NE(toolkitText("QPlatformTheme", "Cancel"), QString("Cancel"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(ToolkitTranslation, EnglishKeepsTheToolkitsOwnLanguage) {
    test::ScopedLanguage english("en");
    // Under English no translator is installed, so the lookup gives back the source text.
    EXPECT_EQ(installToolkitTranslation(*qApp), nullptr);
    EXPECT_EQ(toolkitText("QFileDialog", "Look in:"), QString("Look in:"));
}

}  // namespace
}  // namespace oravi
