/*
 * Saves and restores the main window's geometry and two splitter states as base64 text under three
 * UserDefaults keys. Restoring skips any key with nothing stored. Saving gives up on the first
 * std::exception.
 */
#include "app/window/WindowLayout.h"

#include <QByteArray>
#include <QMainWindow>
#include <QSplitter>
#include <exception>
#include <string>

#include "base/UserDefaults.h"

namespace oravi::WindowLayout {

namespace {

QByteArray stored(const char* key) {
    const auto text = UserDefaults::string(key);
    // A missing key gives an empty array, which restore treats as "keep the default".
    return text ? QByteArray::fromBase64(QByteArray::fromStdString(*text)) : QByteArray();
}

void store(const char* key, const QByteArray& value) {
    UserDefaults::setString(key, value.toBase64().toStdString());
}

}  // namespace

void restore(QMainWindow& window, QSplitter& setlistSplit, QSplitter& timelineSplit) {
    // The result of restoreGeometry/restoreState is ignored: data Qt cannot read leaves the widget
    // as it was.
    if (const auto geometry = stored("windowGeometry"); !geometry.isEmpty()) window.restoreGeometry(geometry);
    if (const auto state = stored("setlistSplit"); !state.isEmpty()) setlistSplit.restoreState(state);
    if (const auto state = stored("timelineSplit"); !state.isEmpty()) timelineSplit.restoreState(state);
}

void remember(const QMainWindow& window, const QSplitter& setlistSplit, const QSplitter& timelineSplit) {
    // A throw stops the remaining stores, while keys already written stay written.
    try {
        store("windowGeometry", window.saveGeometry());
        store("setlistSplit", setlistSplit.saveState());
        store("timelineSplit", timelineSplit.saveState());
    } catch (const std::exception&) {
        // Nothing of the show is lost; the next start simply uses the default size.
    }
}

}  // namespace oravi::WindowLayout
