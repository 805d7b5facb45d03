// The main window: header with the actions, the setlist and the selected song's detail, the footer.
// It draws the model's state and forwards every control to a model action.
#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

#include "app/window/ShowWindowModel.h"

class QDialog;

namespace oravi {

class ShowWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ShowWindow(ShowWindowModel& model, QWidget* parent = nullptr);

    // Redraws everything from the model (called on every change).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void buildFooter(QWidget* footer);
    void refreshHeader();
    void refreshSetlist();
    void refreshDetail();
    void refreshFooter();
    void refreshEditSheet();
    QWidget* detailFor(const ShowProject::SetEntry& entry, const RevisionScan& scan);

    ShowWindowModel& model_;
    bool refreshing_ = false;

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QButtonGroup* languages_ = nullptr;
    QPushButton* chinese_ = nullptr;
    QPushButton* english_ = nullptr;
    QPushButton* demo_ = nullptr;
    QPushButton* tour_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* export_ = nullptr;
    QToolButton* editInDAW_ = nullptr;
    QToolButton* sendToDAW_ = nullptr;

    QStackedWidget* body_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* emptyDemo_ = nullptr;
    QLabel* setlistHeading_ = nullptr;
    QToolButton* moveUp_ = nullptr;
    QToolButton* moveDown_ = nullptr;
    QListWidget* setlist_ = nullptr;
    QScrollArea* detail_ = nullptr;

    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* handoffCaption_ = nullptr;
    QPushButton* revealHandoff_ = nullptr;
    QPushButton* revealPackage_ = nullptr;
    QPushButton* openPlayer_ = nullptr;

    QDialog* editSheet_ = nullptr;
};

}  // namespace oravi
