// The main window's state and every action that changes it, apart from any widget. Long operations
// run on a background thread with a copy of the show; their results are applied on the thread the
// model lives on, and `changed` tells the views to draw again.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/window/WindowServices.h"
#include "inspect/LoadedShow.h"

namespace oravi {

class ShowWindowModel : public QObject {
    Q_OBJECT

public:
    explicit ShowWindowModel(WindowServices& services, QObject* parent = nullptr);

    // State, read by the views.
    const std::optional<LoadedShow>& show() const { return show_; }
    const std::optional<std::string>& selection() const { return selection_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::filesystem::path>& exported() const { return exported_; }
    const std::optional<Stem>& editing() const { return editing_; }
    const std::string& role() const { return role_; }
    const std::string& offset() const { return offset_; }
    const std::optional<std::filesystem::path>& handoff() const { return handoff_; }
    const std::optional<std::string>& handoffNote() const { return handoffNote_; }
    std::string language() const;

    // Actions.
    void loadLaunchArguments(const QStringList& arguments);
    void load(const std::filesystem::path& url);
    void loadDemo(bool tour);
    void chooseShow();
    bool canSaveWorksheet() const;
    void saveWorksheet();
    void chooseExport();
    void exportAndImportShow();
    void exportAndEditSelectedSong();
    void chooseHandoff(HandoffBridge::Target target, const std::optional<std::filesystem::path>& baseline = {},
                       const std::optional<std::string>& entry = {});
    void chooseHandoffBaseline(HandoffBridge::Target target);
    bool canMove(int offset) const;
    void move(int offset);
    void select(const std::optional<std::string>& entryID);
    void updateRevision(const std::string& entry, const std::string& revision);
    void beginEdit(const Stem& stem);
    void setRole(const std::string& role);
    void setOffset(const std::string& offset);
    bool offsetIsValid() const;
    void apply();
    void cancelEdit();
    void revealPackage();
    void revealHandoff();
    void openPlayer();
    void setLanguage(const std::string& language);

    // The selected entry and its scan, when both exist.
    const ShowProject::SetEntry* selectedEntry() const;
    const RevisionScan* selectedScan() const;

signals:
    void changed();

private:
    // Runs `work` on a background thread and `done` with its outcome back on this object's thread.
    template <class Result>
    void runInBackground(std::function<Result()> work, std::function<void(Result)> done);
    void fail(const std::string& message);
    void finishWithError(std::exception_ptr failure);
    bool worksheetInsideBundle() const;

    WindowServices& services_;
    std::optional<LoadedShow> show_;
    std::optional<std::string> selection_;
    bool busy_ = false;
    std::optional<std::string> error_;
    std::optional<std::filesystem::path> exported_;
    std::optional<Stem> editing_;
    std::string role_;
    std::string offset_;
    bool didLoadLaunchArguments_ = false;
    std::optional<std::filesystem::path> handoff_;
    std::optional<std::string> handoffNote_;
    std::optional<DAWBridge::ImportMode> importMode_;
};

// The offset text of the edit sheet as a number, when it is a decimal integer (optional sign).
std::optional<std::int64_t> parseOffset(const std::string& text);

}  // namespace oravi
