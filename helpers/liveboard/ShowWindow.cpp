/*
 * Builds a read-only Qt window over an already loaded PlaybackTimeline. It shows a bold title, a
 * line with the rate, the lane count and the total running time, then two flat tables: the setlist
 * and the output patch. clockText turns frame counts into clock text at the timeline's rate, and
 * portsText turns port lists into text. Both tables come from the table helper. runShowWindow owns
 * the QApplication and blocks in its event loop until the window closes.
 */
#include "ShowWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace oravi::liveboard {

namespace {

// h:mm:ss.mmm of a frame count at the show's rate.
QString clockText(std::int64_t frames, std::int64_t rate) {
    // Truncates to whole milliseconds before splitting: at 48000 Hz, 178728000 frames give 3723500
    // ms, printed as 1:02:03.500. Hours are not wrapped, so a long show simply shows more hours.
    const auto milliseconds = frames * 1000 / rate;
    char text[48];
    std::snprintf(
        text, sizeof text, "%lld:%02lld:%02lld.%03lld", static_cast<long long>(milliseconds / 3600000),
        static_cast<long long>(milliseconds / 60000 % 60), static_cast<long long>(milliseconds / 1000 % 60),
        static_cast<long long>(milliseconds % 1000));
    return QString::fromLatin1(text);
}

QString portsText(const std::vector<std::int64_t>& ports) {
    QStringList parts;
    for (const auto port : ports) parts << QString::number(port);
    // Ports {3, 4} read as "3/4"; an empty list gives empty text.
    return parts.join(QLatin1Char('/'));
}

QTreeWidget* table(const QStringList& headers, QWidget* parent) {
    auto* tree = new QTreeWidget(parent);
    tree->setHeaderLabels(headers);
    // Rows never have children, so the expand decoration is dropped and each table reads as a
    // plain list.
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    return tree;
}

}  // namespace

int runShowWindow(int argc, char** argv, const PlaybackTimeline& timeline) {
    // The application object must exist before any widget is made. The window lives on this stack
    // frame, and the widgets parented to it are torn down with it when exec returns.
    QApplication application(argc, argv);
    const auto& manifest = timeline.manifest;
    const auto rate = timeline.rate();

    QWidget window;
    window.setWindowTitle(QString::fromStdString(manifest.title) + QStringLiteral(" — ORAVI Liveboard"));
    auto* layout = new QVBoxLayout(&window);

    auto* title = new QLabel(QString::fromStdString(manifest.title), &window);
    auto font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("%1 Hz · %2 lanes · %3 total")
                                     .arg(rate)
                                     .arg(timeline.lanes())
                                     .arg(clockText(timeline.frames(), rate)),
                                 &window));

    auto* setlist = table({"#", "Song", "Revision", "Start", "Length", "Overlap"}, &window);
    for (std::size_t i = 0; i < manifest.setlist.size(); ++i) {
        const auto& entry = manifest.setlist[i];
        // Each item is given the tree as its parent, which takes ownership of it; the Length
        // column is end frame minus start frame.
        new QTreeWidgetItem(
            setlist,
            {QString::number(i + 1), QString::fromStdString(entry.title),
             QString::fromStdString(entry.revisionTitle), clockText(entry.startFrame, rate),
             clockText(entry.endFrame - entry.startFrame, rate), clockText(entry.entry.overlapFrames, rate)});
    }
    setlist->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(new QLabel(QStringLiteral("Setlist"), &window));
    // Stretch factors 2 and 1 give the setlist two thirds of the spare height and the patch one
    // third.
    layout->addWidget(setlist, 2);

    auto* patch = table({"Role", "Ports", "Destination"}, &window);
    for (const auto& row : manifest.patch)
        new QTreeWidgetItem(patch, {QString::fromStdString(row.role), portsText(row.ports),
                                    QString::fromStdString(rawValue(row.destination))});
    patch->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(new QLabel(QStringLiteral("Outputs"), &window));
    layout->addWidget(patch, 1);

    window.resize(720, 560);
    window.show();
    return application.exec();
}

}  // namespace oravi::liveboard
