// The sheet that edits one stem's role and offset.
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "app/window/ProblemsPanel.h"
#include "app/window/ProgressLine.h"
#include "app/window/SetlistRow.h"
#include "app/window/ShowWindow.h"
#include "app/window/WindowColours.h"
#include "app/window/WindowWidgets.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "levels/LevelWarnings.h"
#include "model/ShowRules.h"

namespace oravi {

using namespace WindowWidgets;

// Builds a new window-modal dialog each time an edit begins; refreshEditSheet calls it only when
// model_.editing() is set and no sheet exists. Every label and button starts with empty text
// because refreshEditSheet fills all texts on each refresh, so a language switch also relabels an
// open sheet.
void ShowWindow::buildEditSheet() {
    editSheet_ = new QDialog(this);
    editSheet_->setWindowModality(Qt::WindowModal);
    editSheet_->setFixedWidth(400);
    auto* layout = new QVBoxLayout(editSheet_);
    layout->setContentsMargins(20, 20, 20, 20);
    sheetTitle_ = label({}, editSheet_);
    auto font = sheetTitle_->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    sheetTitle_->setFont(font);
    layout->addWidget(sheetTitle_);
    roleLabel_ = new QLabel(editSheet_);
    layout->addWidget(roleLabel_);
    roles_ = new QComboBox(editSheet_);
    // activated fires only for a choice made by the user, never for setCurrentIndex, so rebuilding
    // the list in refreshEditSheet does not write back into the model. The role sent is the item's
    // data, not its shown text: the Automatic entry carries an empty string, which apply() turns
    // into a placement with no role.
    connect(roles_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) model_.setRole(roles_->itemData(index).toString().toStdString());
    });
    layout->addWidget(roles_);
    offsetLabel_ = new QLabel(editSheet_);
    layout->addWidget(offsetLabel_);
    offsetField_ = new QLineEdit(editSheet_);
    // textEdited, unlike textChanged, ignores programmatic setText, so refreshEditSheet copying
    // the model's offset into the field does not echo it back into the model.
    connect(offsetField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setOffset(text.toStdString()); });
    layout->addWidget(offsetField_);
    offsetHelp_ = label({}, editSheet_, true);
    layout->addWidget(offsetHelp_);
    offsetRange_ = label({}, editSheet_, true);
    layout->addWidget(offsetRange_);
    auto* buttons = new QDialogButtonBox(editSheet_);
    cancel_ = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    apply_ = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    apply_->setDefault(true);
    apply_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.cancelEdit(); });
    connect(apply_, &QPushButton::clicked, this, [this] { model_.apply(); });
    layout->addWidget(buttons);
    // Escape, the window's close button.
    connect(editSheet_, &QDialog::rejected, this, [this] {
        // A null editSheet_ means refreshEditSheet has already let go of this sheet, so a late
        // rejected signal does not cancel an edit that no longer belongs to it.
        if (editSheet_) model_.cancelEdit();
    });
}

// Mirrors the model into the sheet. With no edit in progress it tears the sheet down; otherwise it
// builds the sheet if needed and rewrites every text, the role list and Apply's state from the
// model on every call.
void ShowWindow::refreshEditSheet() {
    const auto& editing = model_.editing();
    if (!editing) {
        if (editSheet_) {
            // editSheet_ is cleared before hide() so the rejected handler sees null. deleteLater
            // defers deletion to the event loop, because this can run inside the sheet's own
            // signal, as in Apply clicked, model_.apply(), changed, then this refresh.
            auto* sheet = editSheet_;
            editSheet_ = nullptr;
            sheet->hide();
            sheet->deleteLater();
        }
        return;
    }
    const bool opening = !editSheet_;
    if (opening) buildEditSheet();
    const auto& show = *model_.show();
    const auto range = Velmora::offsetRange(show.project.sampleRate);
    editSheet_->setWindowTitle(q(editing->sourceName));
    sheetTitle_->setText(q(editing->sourceName));
    roleLabel_->setText(ui("輸出角色", "Output role"));
    {
        // The blocker silences the combo box while it is cleared, refilled and repositioned, so
        // none of those steps emits a signal.
        const QSignalBlocker quiet(roles_);
        roles_->clear();
        roles_->addItem(ui("自動辨識", "Automatic"), QString());
        // known starts true for an empty role because the Automatic item carries exactly that
        // value. After that, any patch role equal to the model's role sets it.
        bool known = model_.role().empty();
        for (const auto& patch : show.project.patch) {
            roles_->addItem(q(patch.role), q(patch.role));
            known = known || patch.role == model_.role();
        }
        // A worksheet role that no patch offers is still listed under its raw value, so findData
        // can match it and the sheet shows what the worksheet holds instead of falling back to
        // another entry.
        if (!known)
            roles_->addItem(q(uiText(model_.role() + " · 工作單原值（無法使用）",
                                     model_.role() + " · worksheet value (not usable)")),
                            q(model_.role()));
        roles_->setCurrentIndex(roles_->findData(q(model_.role())));
    }
    offsetLabel_->setText(ui("偏移（samples）", "Offset (samples)"));
    // Writing only when the text differs keeps the cursor and the field's undo while the user
    // types, since each keystroke passes through the model and back here.
    if (offsetField_->text() != q(model_.offset())) offsetField_->setText(q(model_.offset()));
    offsetHelp_->setText(ui("留白時使用工作單已確認的起點或BWF時間戳。",
                            "Leave empty to use the confirmed start in the worksheet or the BWF timestamp."));
    const auto lower = std::to_string(range.lower);
    const auto upper = std::to_string(range.upper);
    offsetRange_->setText(
        q(uiText("可填" + lower + "至" + upper + "的整數samples（60分鐘）；偏移加分軌長度也不得超過上限。",
                 "A whole number of samples from " + lower + " to " + upper +
                     " (60 minutes); offset plus stem length must stay within that too.")));
    cancel_->setText(ui("取消", "Cancel"));
    apply_->setText(ui("套用", "Apply"));
    // An empty offset counts as valid, so Apply stays enabled when the field is cleared.
    apply_->setEnabled(model_.offsetIsValid());
    // Focus and cursor are set only on opening, so refreshes during typing never move them.
    // end(false) places the cursor after the prefilled offset without selecting it.
    if (opening) {
        editSheet_->show();
        offsetField_->setFocus();
        offsetField_->end(false);
    }
}

}  // namespace oravi
