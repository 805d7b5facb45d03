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
#include "app/window/StemTable.h"

class QAction;
class QHBoxLayout;
class QVBoxLayout;
class QResizeEvent;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QComboBox;
class QDialog;
class QLineEdit;
class QMenu;

namespace oravi {
class ProblemsPanel;
}

namespace oravi {

class ShowWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ShowWindow(ShowWindowModel& model, QWidget* parent = nullptr);

    // Redraws everything from the model (called on every change).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildHeader(QWidget* header);
    void buildMenuBar();
    void buildFooter(QWidget* footer);
    void refreshHeader();
    void refreshMenuBar();
    void arrangeHeader();
    void refreshProgress();
    void refreshSetlist();
    void refreshDetail();
    void refreshFooter();
    void refreshEditSheet();
    // Why the language cannot be switched here (the environment decides), or nothing.
    std::optional<std::string> languageLock() const;
    // The selected song's detail, drawn part by part.
    QWidget* detailFor(const ShowProject::SetEntry& entry, const RevisionScan& scan);
    const ShowProject::Song* songOf(const ShowProject::SetEntry& entry) const;
    void addSongHeading(QVBoxLayout* layout, QWidget* content, const ShowProject::SetEntry& entry,
                        const RevisionScan& scan);
    std::optional<std::string> comparedWithFirstRevision(const ShowProject::Song* song,
                                                         const RevisionScan& scan) const;
    void addStems(QVBoxLayout* layout, QWidget* content, const RevisionScan& scan);
    void addTempoCuesAndOutputs(QVBoxLayout* layout, QWidget* content, const RevisionScan& scan);

    ShowWindowModel& model_;
    bool refreshing_ = false;

    QWidget* header_ = nullptr;
    QHBoxLayout* headerUpper_ = nullptr;
    QHBoxLayout* headerLower_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QPushButton* chinese_ = nullptr;
    QPushButton* english_ = nullptr;
    QPushButton* demo_ = nullptr;
    QPushButton* tour_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* editInDAW_ = nullptr;
    QPushButton* sendToDAW_ = nullptr;
    // Built once: a menu must not be replaced while one of its items is being handled. The two
    // DAW menus hang both under their header buttons and in the menu bar.
    QMenu* editMenu_ = nullptr;
    QMenu* sendMenu_ = nullptr;
    QAction* importShow_ = nullptr;
    QAction* editSong_ = nullptr;
    std::vector<QAction*> handoffItems_;
    QMenu* updateMenu_ = nullptr;
    std::vector<QAction*> updateItems_;

    QMenu* fileMenu_ = nullptr;
    QAction* openItem_ = nullptr;
    QAction* saveItem_ = nullptr;
    QAction* saveAsItem_ = nullptr;
    QAction* exportItem_ = nullptr;
    QAction* quitItem_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    QAction* chineseItem_ = nullptr;
    QAction* englishItem_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* manualItem_ = nullptr;
    QAction* aboutItem_ = nullptr;

    QStackedWidget* body_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* emptyDemo_ = nullptr;
    QPushButton* emptyOpen_ = nullptr;
    QLabel* setlistHeading_ = nullptr;
    QToolButton* moveUp_ = nullptr;
    QToolButton* moveDown_ = nullptr;
    QListWidget* setlist_ = nullptr;
    QSplitter* split_ = nullptr;
    QSplitter* timelineSplit_ = nullptr;  // the timeline above, the setlist and the detail below
    QScrollArea* detail_ = nullptr;
    ProblemsPanel* problems_ = nullptr;
    std::optional<std::string> detailEntry_;  // whose detail is drawn, to keep its scroll position
    StemTableState stemTable_;                // the stem table's sort and selection, kept across redraws

    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* cancelWork_ = nullptr;
    QLabel* handoffCaption_ = nullptr;
    QPushButton* revealHandoff_ = nullptr;
    QPushButton* revealPackage_ = nullptr;
    QPushButton* openPlayer_ = nullptr;

    // The edit sheet, built when editing begins and updated in place while it is open, so typing
    // never loses the field under the cursor.
    QDialog* editSheet_ = nullptr;
    QLabel* sheetTitle_ = nullptr;
    QLabel* roleLabel_ = nullptr;
    QComboBox* roles_ = nullptr;
    QLabel* offsetLabel_ = nullptr;
    QLineEdit* offsetField_ = nullptr;
    QLabel* offsetHelp_ = nullptr;
    QLabel* offsetRange_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    void buildEditSheet();
};

}  // namespace oravi
