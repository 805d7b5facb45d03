/*
 * Builds a read-only Qt window for a loaded project: a heading with the document path, sample
 * rate, bit depth and the first tempo and meter, above a vertical splitter with a scene tree and a
 * track table. Both trees hold text copies of the project's values, made once when the window is
 * built. runProjectWindow creates the QApplication before any widget and blocks in its event loop
 * until the window closes.
 */
#include "ProjectWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace oravi::kestrune {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// Each scene gets a row with one child per slot; a slot whose track, clip or source does not
// resolve still gets a row, with a placeholder name, and a missing clip shows start frame 0.
QTreeWidget* sceneTree(const quaverloom::Project& project) {
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({"Scene / track", "Source", "Start frame"});
    for (const auto& scene : project.scenes) {
        auto* item = new QTreeWidgetItem(tree, QStringList{text(scene.name)});
        for (const auto& [trackID, clipID] : scene.slots) {
            const auto* track = project.track(trackID);
            const auto* clip = project.clip(clipID);
            // The source is looked up only when the clip resolved, since its id comes from the
            // clip.
            const auto* source = clip ? project.source(clip->source) : nullptr;
            // Created with a parent item, so the tree owns it and no pointer is kept.
            new QTreeWidgetItem(item, QStringList{track ? text(track->name) : QString("(missing track)"),
                                                  source ? text(source->path) : QString("(missing source)"),
                                                  QString::number(clip ? clip->at : 0)});
        }
    }
    // Expanded so every slot is visible without opening each scene.
    tree->expandAll();
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return tree;
}

QTreeWidget* trackTree(const quaverloom::Project& project) {
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({"Track", "Kind", "Output", "Clips"});
    tree->setRootIsDecorated(false);
    for (const auto& track : project.tracks) {
        int clips = 0;
        // Scans every clip for each track, so the work grows as tracks times clips.
        for (const auto& clip : project.clips) clips += clip.track == track.id ? 1 : 0;
        new QTreeWidgetItem(tree, QStringList{text(track.name), text(track.kind), text(track.output),
                                              QString::number(clips)});
    }
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return tree;
}

}  // namespace

int runProjectWindow(int argc, char** argv, const std::filesystem::path& document,
                     const quaverloom::Project& project) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(text(project.name) + " — Kestrune (stand-in)");

    // The layout is parented to content and content becomes the window's central widget, so the
    // window owns every widget added below.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    QString heading = text(document.string()) + "\n" + QString::number(project.sampleRate) + " Hz, " +
                      QString::number(project.bitDepth) + "-bit";
    // Only the first tempo and meter are shown; with 'g' and 6 digits, 120 prints as "120" and
    // 123.456789 as "123.457".
    if (!project.tempo.empty()) heading += ", " + QString::number(project.tempo.front().bpm, 'g', 6) + " BPM";
    if (!project.meter.empty())
        heading += ", " + QString::number(project.meter.front().numerator) + "/" +
                   QString::number(project.meter.front().denominator);
    layout->addWidget(new QLabel(heading));
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(sceneTree(project));
    split->addWidget(trackTree(project));
    layout->addWidget(split);
    window.setCentralWidget(content);
    window.resize(900, 600);
    window.show();
    return application.exec();
}

}  // namespace oravi::kestrune
