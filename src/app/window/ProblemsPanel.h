// The show-wide problems list: every problem of every setlist entry, scheduling included, each row
// naming its song; choosing a row selects that song and marks the stem the problem concerns.
#pragma once

#include <QDockWidget>
#include <QListWidget>

#include "app/window/ShowWindowModel.h"

namespace oravi {

class ProblemsPanel : public QDockWidget {
    Q_OBJECT

public:
    ProblemsPanel(ShowWindowModel& model, QWidget* parent);

    // Redraws the list and its count from the model.
    void refresh();
    QListWidget* list() const { return list_; }

    // The height of the panel while it lists problems.
    static constexpr int listedHeight = 110;

private:
    void showListOnlyWithProblems(bool anyProblem);
    int titleBarHeight() const;

    ShowWindowModel& model_;
    QListWidget* list_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace oravi
