#include "app/window/ProblemsPanel.h"

#include <QMainWindow>
#include <map>

#include "app/window/WindowColours.h"
#include "base/Messages.h"

namespace oravi {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ProblemsPanel::ProblemsPanel(ShowWindowModel& model, QWidget* parent)
    : QDockWidget(parent), model_(model), list_(new QListWidget(this)) {
    setObjectName("problems");
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    list_->setWordWrap(true);
    list_->setAlternatingRowColors(false);
    // Warnings keep their colour readable on the selected row as well.
    WindowColours::useLightSelection(list_);
    setWidget(list_);
    // Activated (click, Enter) rather than the current row: refreshing the list moves no selection.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!refreshing_) model_.selectProblem(static_cast<std::size_t>(list_->row(item)));
    });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (!refreshing_) model_.selectProblem(static_cast<std::size_t>(list_->row(item)));
    });
}

void ProblemsPanel::refresh() {
    refreshing_ = true;
    const auto& problems = model_.problems();
    const auto& show = model_.show();
    setWindowTitle(q(uiText("待修正 · ", "Problems · ") + std::to_string(problems.size())));
    list_->setAccessibleName(windowTitle());
    while (list_->count() > static_cast<int>(problems.size())) delete list_->takeItem(list_->count() - 1);
    while (list_->count() < static_cast<int>(problems.size())) new QListWidgetItem(list_);
    std::map<std::string, std::pair<std::size_t, std::string>> entries;  // id -> position, title
    if (show)
        for (std::size_t i = 0; i < show->project.setlist.size(); ++i) {
            const auto& entry = show->project.setlist[i];
            entries[entry.id] = {i + 1, show->title(entry.song)};
        }
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const auto& problem = problems[i];
        std::string where = uiText("工作單", "Worksheet");
        if (problem.entry) {
            const auto found = entries.find(*problem.entry);
            where = found == entries.end() ? *problem.entry
                                           : std::to_string(found->second.first) + " " + found->second.second;
        }
        const auto kind = problem.scheduling ? uiText("排程", "Scheduling") : uiText("歌曲", "Song");
        auto* item = list_->item(static_cast<int>(i));
        item->setText(q(where + " · " + kind + "\n" + problem.text));
        item->setForeground(WindowColours::warning);
        item->setToolTip(q(problem.text));
    }
    list_->setEnabled(!problems.empty() || !show);
    if (problems.empty()) list_->clearSelection();
    showListOnlyWithProblems(!problems.empty());
    refreshing_ = false;
}

void ProblemsPanel::showListOnlyWithProblems(bool anyProblem) {
    // With nothing to fix the panel is only its title, "Problems · 0", so the setlist and the detail
    // keep the height; the list comes back a few lines high with the first problem.
    // The list stays shown at no height: a dock whose only widget is hidden elides its own title.
    if (anyProblem == (list_->maximumHeight() > 0)) return;
    list_->setMaximumHeight(anyProblem ? QWIDGETSIZE_MAX : 0);
    if (auto* window = qobject_cast<QMainWindow*>(parentWidget()))
        window->resizeDocks({this}, {anyProblem ? listedHeight : titleBarHeight()}, Qt::Vertical);
}

int ProblemsPanel::titleBarHeight() const { return minimumSizeHint().height(); }

}  // namespace oravi
