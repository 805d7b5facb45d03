/*
 * Reads and writes the recent-worksheets list as one percent-encoded, "|"-joined string in the
 * user defaults. add reads the list, moves the path to the front, trims it to limit and stores it;
 * clear stores an empty line.
 */
#include "app/window/RecentWorksheets.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <exception>
#include <string>

#include "base/UserDefaults.h"

namespace oravi::RecentWorksheets {

namespace fs = std::filesystem;

namespace {

constexpr const char* key = "recentWorksheets";

void store(const std::vector<fs::path>& paths) {
    QByteArray line;
    for (const auto& path : paths) {
        if (!line.isEmpty()) line += '|';
        // "/" is left unencoded so paths stay readable in the line, while "|" is encoded so the
        // split below cannot cut a path.
        line += QByteArray::fromStdString(path.string()).toPercentEncoding("/");
    }
    try {
        UserDefaults::setString(key, line.toStdString());
    } catch (const std::exception&) {
        // See add(): the menu simply keeps what it had.
    }
}

}  // namespace

std::vector<fs::path> list() {
    std::vector<fs::path> paths;
    const auto line = UserDefaults::string(key);
    // A missing or empty value gives an empty list.
    if (!line || line->empty()) return paths;
    for (const auto& part : QByteArray::fromStdString(*line).split('|')) {
        // Entries past limit or repeated are also skipped, so an edited store still yields at most
        // limit distinct paths.
        const auto path = QByteArray::fromPercentEncoding(part).toStdString();
        // Only absolute paths were ever written; anything else is not ours to open.
        if (!path.empty() && path.front() == '/' && paths.size() < limit &&
            std::find(paths.begin(), paths.end(), fs::path(path)) == paths.end())
            paths.emplace_back(path);
    }
    return paths;
}

void add(const fs::path& worksheet) {
    auto paths = list();
    // Removing first means reopening a worksheet moves it to the front instead of listing it
    // twice.
    std::erase(paths, worksheet);
    paths.insert(paths.begin(), worksheet);
    if (paths.size() > limit) paths.resize(limit);
    store(paths);
}

void clear() { store({}); }

}  // namespace oravi::RecentWorksheets
