#include "app/window/WindowLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "base/Messages.h"

namespace oravi {

QTranslator* installToolkitTranslation(QCoreApplication& application) {
    if (ShowLanguage::english()) return nullptr;
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_TW"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Without the translations package the dialogs stay in English; nothing else changes.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace oravi
