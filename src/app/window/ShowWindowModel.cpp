/*
 * Holds the state of the show window: the loaded show, its problems, the selection, the stem being
 * edited, the undo history, and the running job with its results or messages. It carries out every
 * user action and emits changed so the window can redraw from the getters. Long jobs (loading,
 * export, DAW import and handoff, rescanning an edited revision, level measurement) go through
 * runInBackground: startWork sets busy_, the job runs on a copy of what it needs, and either its
 * done callback or finish clears busy_ again. While busy_ is set, almost every action returns
 * early and unavailable() gives the reason, so positions found before a job still hold when it
 * ends. Setlist and revision edits arrive as ShowEdit commands pushed by commit.
 */
#include "app/window/ShowWindowModel.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "app/window/RecentWorksheets.h"
#include "app/window/ShowEdits.h"
#include "base/Bundle.h"
#include "base/DestinationParts.h"
#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/JSONText.h"
#include "base/LanguageHold.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/PlatformErrorText.h"
#include "base/Progress.h"
#include "base/UserDefaults.h"
#include "daw/ExportThenImport.h"
#include "export/PackageWriter.h"
#include "export/Schedule.h"
#include "inspect/DemoShow.h"
#include "inspect/ShowReading.h"
#include "inspect/SongInspection.h"
#include "io/SavedDocument.h"
#include "levels/LevelMeter.h"
#include "levels/LevelWarnings.h"
#include "model/ShowRules.h"

namespace oravi {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Rethrows to reach the message. A thrown value that is not a std::exception is reported as "?".
std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return localMessage(error);
    } catch (...) {
        return "?";
    }
}

}  // namespace

// Accepts an optional sign followed only by ASCII digits, rejecting empty text, a lone sign,
// spaces and decimals. A leading '+' is skipped before from_chars, which does not accept it, while
// '-' is passed through. Examples: "+480" gives 480, "-12" gives -12, "1.5" gives none. A value
// beyond int64, such as twenty 9s, makes from_chars report out of range and also gives none.
std::optional<std::int64_t> parseOffset(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t start = 0;
    if (text[0] == '+' || text[0] == '-') start = 1;
    if (start == text.size()) return std::nullopt;
    for (std::size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    std::int64_t value = 0;
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

ShowWindowModel::ShowWindowModel(WindowServices& services, QObject* parent)
    : QObject(parent), services_(services), work_(this) {
    // Progress reports from the running job reach the window through progressed.
    connect(&work_, &BackgroundWork::reported, this, &ShowWindowModel::progressed);
}

// Stops the job and waits for it, because every job's callbacks capture this model.
ShowWindowModel::~ShowWindowModel() { work_.stopAndWait(); }

std::string ShowWindowModel::language() const { return ShowLanguage::english() ? "en" : "zh"; }

bool ShowWindowModel::languageFromEnvironment() const { return std::getenv("ORAVI_SHOW_LANG") != nullptr; }

void ShowWindowModel::setLanguage(const std::string& language) {
    // The environment decides while it names a language; the saved choice would only mislead.
    if (languageFromEnvironment()) return;
    // Any value other than "en" is stored as "zh".
    UserDefaults::setString("showLanguage", language == "en" ? "en" : "zh");
    // Problem texts are built in the language active when they are checked, so they are rebuilt
    // before the window redraws.
    recheck();
    emit changed();
}

void ShowWindowModel::recheck() {
    const ShowLanguage::Hold language;
    // With no show there are no problems, which also leaves nothing to block the export actions.
    problems_ = show_ ? Velmora::checkSchedule(*show_) : std::vector<ShowProblem>{};
}

// The pointers lead into problems_ and become invalid at the next recheck.
std::vector<const ShowProblem*> ShowWindowModel::problemsOf(const std::string& entryID) const {
    std::vector<const ShowProblem*> found;
    for (const auto& problem : problems_)
        if (problem.entry == entryID) found.push_back(&problem);
    return found;
}

// An index past the end is ignored. A problem with no entry keeps the current selection but still
// sets focusedStem_, to the problem's stem or to none.
void ShowWindowModel::selectProblem(std::size_t index) {
    if (index >= problems_.size()) return;
    const auto& problem = problems_[index];
    if (problem.entry) selection_ = problem.entry;
    focusedStem_ = problem.stem;
    emit changed();
}

// Success calls done, which must clear busy_ itself; any failure goes to finish with the
// cancellation text.
template <class Result>
void ShowWindowModel::runInBackground(std::function<Result(ProgressObserver*)> work,
                                      std::function<void(Result)> done, std::string cancelled) {
    work_.run<Result>(
        std::move(work), std::move(done),
        [this, cancelled = std::move(cancelled)](std::exception_ptr failure) { finish(failure, cancelled); });
}

// measuring only changes the wording of the cancel button and status line to Stop. Starting work
// clears old messages but not results; callers that produce a new result call forgetResults
// themselves.
void ShowWindowModel::startWork(bool cancellable, bool measuring) {
    busy_ = true;
    measuring_ = measuring;
    cancellable_ = cancellable;
    error_.reset();
    notice_.reset();
    emit changed();
}

void ShowWindowModel::forgetResults() {
    exported_.reset();
    handoff_.reset();
    handoffNote_.reset();
}

void ShowWindowModel::keepExported(const fs::path& package) {
    exported_ = package;
    playerInstalled_ = services_.playbackInstalled();
}

void ShowWindowModel::fail(const std::string& message) {
    error_ = message;
    notice_.reset();
    emit changed();
}

// Decides whether a failed job was cancelled or actually failed. A cancelled job shows its
// cancellation text as a notice; any other failure, or a job passed an empty cancellation text,
// shows the exception's message as an error.
void ShowWindowModel::finish(std::exception_ptr failure, const std::string& cancelled) {
    bool wasCancelled = false;
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCancelled&) {
        wasCancelled = true;
    } catch (...) {
        // A job asked to stop may also end with whatever its last step threw while stopping.
        wasCancelled = work_.stopping();
    }
    if (wasCancelled && !cancelled.empty()) {
        notice_ = cancelled;
    } else {
        error_ = describe(failure);
    }
    // Only this failure path resets busy_ and cancellable_ here; successful jobs reset them in
    // their own done callbacks.
    busy_ = false;
    cancellable_ = false;
    emit changed();
}

void ShowWindowModel::cancel() {
    if (!canCancel()) return;
    work_.stop();
    emit changed();
}

// Returns true when the caller may replace or close the show. For the bundled demos, canSave is
// false, so the question offers discarding instead of saving.
bool ShowWindowModel::settleUnsavedChanges() {
    if (!show_ || !unsaved()) return true;
    const auto name = show_->source.filename().string();
    const auto canSave = canSaveWorksheet();
    const auto question =
        canSave
            ? uiText("「" + name + "」有尚未儲存的調整。要先儲存工作單嗎？",
                     "\u201c" + name + "\u201d has changes that are not saved. Save the worksheet first?")
            : uiText(
                  "「" + name + "」是App內的示範工作單，調整無法儲存。要放棄調整嗎？",
                  "\u201c" + name +
                      "\u201d is a demonstration inside the app; its changes cannot be saved. Discard them?");
    switch (services_.askAboutUnsavedChanges(q(question), canSave)) {
        case UnsavedChoice::save:
            saveWorksheet();
            // A save that fails leaves unsaved() true, so the caller stops and the error stays on
            // screen.
            return !unsaved();
        case UnsavedChoice::discard:
            return true;
        case UnsavedChoice::stay:
            return false;
    }
    // Any other choice keeps the window as it is.
    return false;
}

// Asks about running work first and unsaved changes second, and stops the job only after both
// answers allow closing, so declining either question leaves the work running.
bool ShowWindowModel::mayClose() {
    if (busy_ &&
        !services_.confirm(q(uiText("工作仍在進行。要取消並關閉視窗嗎？寫到一半的檔案會被移除。",
                                    "Work is still running. Cancel it and close the window? Anything "
                                    "half-written is removed.")),
                           q(uiText("取消並關閉", "Cancel and Close")))) {
        return false;
    }
    if (!settleUnsavedChanges()) return false;
    if (busy_) work_.stop();
    return true;
}

// Returns the reason an action cannot run now, or none. Checks run in order: busy blocks
// everything except save; loading needs nothing more; everything else needs a show; the
// export-like actions also need zero problems. Example: with 3 problems the text is "Fix 3
// problems before exporting. The first: " followed by the first problem's text.
std::optional<std::string> ShowWindowModel::unavailable(WindowAction action) const {
    const bool loadAction = action == WindowAction::loadShow;
    if (busy_ && action != WindowAction::save)
        return uiText("正在處理，完成或取消後才能使用。",
                      "Available when the running work has finished or is cancelled.");
    if (loadAction) return std::nullopt;
    if (!show_) return uiText("請先載入工作單。", "Load a worksheet first.");
    const bool exports = action == WindowAction::exportShow || action == WindowAction::importShow ||
                         action == WindowAction::editSong || action == WindowAction::handoff ||
                         action == WindowAction::handoffUpdate;
    if (exports && !problems_.empty()) {
        const auto count = std::to_string(problems_.size());
        return uiText("匯出前須修正" + count + "個問題。第一個：",
                      "Fix " + count + (problems_.size() == 1 ? " problem" : " problems") +
                          " before exporting. The first: ") +
               problems_.front().text;
    }
    switch (action) {
        case WindowAction::save:
            if (worksheetInsideBundle())
                return uiText("示範工作單在App內，不能另存；請開啟自己的工作單。",
                              "The demonstrations live inside the app and cannot be saved; open a worksheet "
                              "of your own.");
            return std::nullopt;
        case WindowAction::editSong:
        case WindowAction::handoffUpdate:
            if (!selection_) return uiText("請先選取一首歌。", "Select a song first.");
            return std::nullopt;
        case WindowAction::measureLevels: {
            if (!selection_) return uiText("請先選取一首歌。", "Select a song first.");
            const auto* scan = selectedScan();
            if (!scan || std::none_of(scan->stems.begin(), scan->stems.end(), isMeasurable))
                return uiText("這個版本沒有可量測的分軌。",
                              "This revision has no stem that can be measured.");
            return std::nullopt;
        }
        case WindowAction::moveUp:
            if (!canMove(-1)) return uiText("已經是第一首。", "This is already the first song.");
            return std::nullopt;
        case WindowAction::moveDown:
            if (!canMove(1)) return uiText("已經是最後一首。", "This is already the last song.");
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Runs once per model. Only the path right after --open-show is used; a trailing flag with no path
// is ignored.
void ShowWindowModel::loadLaunchArguments(const QStringList& arguments) {
    if (didLoadLaunchArguments_) return;
    didLoadLaunchArguments_ = true;
    const auto at = arguments.indexOf("--open-show");
    if (at >= 0 && at + 1 < arguments.size()) load(fs::absolute(arguments[at + 1].toStdString()));
}

// Reads the show in the background, leaving the current show untouched until the result arrives. A
// successful load replaces the show, selects the first setlist entry, and clears the problems,
// results and undo history.
void ShowWindowModel::load(const fs::path& url) {
    if (busy_) return;
    // A large show takes a while to read; nothing is written, so stopping it leaves nothing behind.
    startWork(true);
    const auto cancelled = uiText("已取消載入，仍顯示原來的內容。",
                                  "Loading cancelled; the window shows what it showed before.");
    runInBackground<LoadedShow>(
        [url](ProgressObserver* progress) { return Velmora::read(url, progress); },
        [this, cancelled](LoadedShow loaded) {
            busy_ = false;
            cancellable_ = false;
            // Cancel pressed as the last file was read: the user turned this show down.
            if (work_.stopping()) {
                notice_ = cancelled;
                emit changed();
                return;
            }
            show_ = std::move(loaded);
            // Level results are reread against the new show before recheck and selection, so
            // nothing from the previous show survives.
            levels_.reread(*show_);
            selection_.reset();
            focusedStem_.reset();
            recheck();
            if (!show_->project.setlist.empty()) selection_ = show_->project.setlist.front().id;
            exported_.reset();
            handoff_.reset();
            handoffNote_.reset();
            // The undo history belonged to the previous show and cannot apply to this one.
            edits_.clear();
            // After the window has drawn the show: writing the settings file waits for the disk.
            if (!worksheetInsideBundle())
                QTimer::singleShot(0, this, [source = show_->source] { RecentWorksheets::add(source); });
            emit changed();
        },
        cancelled);
}

void ShowWindowModel::loadDemo(bool tour) {
    if (busy_) return;
    fs::path url;
    try {
        // demoURL throws when the demonstration is missing; the message is shown and nothing is
        // loaded.
        url = demoURL(tour);
    } catch (const std::exception& missing) {
        fail(localMessage(missing));
        return;
    }
    if (settleUnsavedChanges()) load(url);
}

void ShowWindowModel::chooseShow() {
    if (busy_ || !settleUnsavedChanges()) return;
    const auto chosen =
        services_.chooseOpen(q(uiText("選擇Show工作單。來源檔以唯讀方式檢查。",
                                      "Choose a show worksheet. Source files are checked read-only.")),
                             panelFolder(false), false);
    if (chosen) load(*chosen);
}

void ShowWindowModel::openDropped(const fs::path& url) {
    if (busy_ || !settleUnsavedChanges()) return;
    load(url);
}

// Decided by device and inode, so a second way into the bundle (a link, a bind mount) is seen through.
bool ShowWindowModel::worksheetInsideBundle() const {
    // Without a loaded show this is false.
    return show_ && isSameOrInside(show_->source, Bundle::root());
}

// Picks the folder a file panel opens in. Example: for /shows/tour/show.json, false gives
// /shows/tour and true gives /shows. For a bundled demo or no show, it gives the documents folder
// when a show is loaded and true was asked, otherwise the home folder.
fs::path ShowWindowModel::panelFolder(bool besideWorksheetFolder) const {
    if (!show_ || worksheetInsideBundle()) {
        // Return in a panel that starts inside the bundle would write into the application.
        return show_ && besideWorksheetFolder ? services_.documentsFolder() : services_.homeFolder();
    }
    const auto folder = show_->source.parent_path();
    return besideWorksheetFolder ? folder.parent_path() : folder;
}

bool ShowWindowModel::canSaveWorksheet() const { return show_.has_value() && !worksheetInsideBundle(); }

// Writes the project over its source file. setClean marks the current point of the history as
// saved, which clears unsaved() until the next edit or undo.
void ShowWindowModel::saveWorksheet() {
    if (!canSaveWorksheet()) return;
    try {
        saveReplacing(show_->source, oravi::json(nlohmann::json(show_->project)));
        error_.reset();
        notice_ = uiText("已儲存" + show_->source.filename().string(),
                         "Saved " + show_->source.filename().string());
        edits_.setClean();
    } catch (const std::exception& failure) {
        error_ = localMessage(failure);
        notice_.reset();
    }
    emit changed();
}

// Saves a copy under a new name, then edits that copy. Both paths are resolved before comparing,
// so a link to the same folder passes, while another folder throws and the error is shown, because
// the worksheet's media paths are relative to its folder.
void ShowWindowModel::saveWorksheetAs() {
    if (!canSaveWorksheet()) return;
    const auto folder = show_->source.parent_path();
    const auto chosen =
        services_.chooseSave(q(uiText("存成同一資料夾下的新工作單，保留原檔和素材路徑。",
                                      "Save as a new worksheet in the same folder; the original and the "
                                      "media paths stay as they are.")),
                             folder, q(uiText("Show - Draft.json", "Show - Draft.json")), false,
                             q(uiText("已存在同名工作單，請用新名稱。",
                                      "A worksheet of that name exists already; choose a new name.")));
    if (!chosen) return;
    try {
        require(resolvedPath(chosen->parent_path()) == resolvedPath(folder),
                uiText("請在同一個資料夾另存，讓素材的相對路徑有效。",
                       "Save it in the same folder so the relative media paths still work."));
        saveAsNew(*chosen, oravi::json(nlohmann::json(show_->project)));
        // From now on the window edits the file just written: the title names it, Save replaces it.
        // Same folder, so the media paths it holds mean the same.
        show_->source = folder / chosen->filename();
        error_.reset();
        notice_ = uiText("已另存到" + chosen->string(), "Saved to " + chosen->string());
        edits_.setClean();
        // Added to the recent list at once, unlike load, which defers this step.
        RecentWorksheets::add(show_->source);
    } catch (const std::exception& failure) {
        error_ = localMessage(failure);
        notice_.reset();
    }
    emit changed();
}

// Exports the show into a new folder and, when a DAW import mode is pending, imports it too. The
// mode is read and cleared first, so a declined dialog or a failed schedule check never carries it
// into a later plain export.
void ShowWindowModel::chooseExport() {
    if (!show_ || busy_) return;
    const auto mode = importMode_;
    importMode_.reset();
    try {
        // Builds the schedule only to validate the show; if it throws, the error appears before
        // any folder is asked for.
        Velmora::schedule(*show_);
    } catch (const std::exception& failure) {
        fail(localMessage(failure));
        return;
    }
    const auto chosen = services_.chooseSave(
        q(uiText("選擇新資料夾名稱。演出包包含音訊、速度與輸出清單。",
                 "Name a new folder. The show package holds the audio, tempo and output list.")),
        panelFolder(true), "ORAVI Show Package", true,
        q(uiText("已存在同名演出包，請用新名稱。",
                 "A show package of that name exists already; choose a new name.")));
    if (!chosen) return;
    forgetResults();
    startWork(true);
    const auto url = *chosen;
    // The job works on this copy, so it never reads show_, which the window keeps showing.
    const LoadedShow copy = *show_;
    const auto exportCancelled = uiText("已取消匯出，寫到一半的演出包已移除。",
                                        "Export cancelled; the partly written show package was removed.");
    if (!mode) {
        runInBackground<bool>(
            [copy, url](ProgressObserver* progress) {
                // The comma operator returns true after exportShow, because runInBackground needs
                // a result value.
                return (Velmora::exportShow(copy, url, progress), true);
            },
            [this, url](bool) {
                keepExported(url);
                busy_ = false;
                cancellable_ = false;
                emit changed();
            },
            exportCancelled);
        return;
    }
    const auto import = [this](const fs::path& package, const DAWBridge::ImportMode& importMode,
                               const fs::path& destination, ProgressObserver* progress) {
        return services_.importPackage(package, importMode, destination, progress);
    };
    runInBackground<DAWBridge::ExportedAndImported>(
        [copy, url, mode, import](ProgressObserver* progress) {
            return DAWBridge::exportThenImport(copy, url, *mode, import, progress);
        },
        [this](DAWBridge::ExportedAndImported outcome) {
            keepExported(outcome.package);
            // An opened document ends the flow. If opening it throws, only the error is kept, and
            // the package from keepExported stays.
            if (outcome.document) {
                try {
                    services_.openDocument(*outcome.document);
                } catch (const std::exception& failure) {
                    error_ = localMessage(failure);
                }
            } else if (outcome.importFailure) {
                // Only a failed import is examined here, since the package itself was finished.
                importEnded(outcome);
            }
            busy_ = false;
            cancellable_ = false;
            emit changed();
        },
        exportCancelled);
}

// Treats the import as cancelled when a stop was requested or the failure was OperationCancelled.
// Any other failure becomes an error, and the finished package is kept either way.
void ShowWindowModel::importEnded(const DAWBridge::ExportedAndImported& outcome) {
    bool cancelled = work_.stopping();
    try {
        std::rethrow_exception(outcome.importFailure);
    } catch (const OperationCancelled&) {
        cancelled = true;
    } catch (const std::exception& failure) {
        if (!cancelled) error_ = localMessage(failure);
    } catch (...) {
        if (!cancelled) error_ = "?";
    }
    if (!cancelled) return;
    // The package is complete, so it stays whichever way the import was stopped.
    notice_ =
        outcome.importStarted
            ? uiText("已取消DAW匯入，寫到一半的DAW資料夾已移除；演出包保留。",
                     "DAW import cancelled; the partly written DAW folder was removed. The show package "
                     "was kept.")
            : uiText("已取消DAW匯入；演出包已完成並保留。",
                     "DAW import cancelled; the finished show package was kept.");
}

void ShowWindowModel::exportAndImportShow() {
    if (busy_) return;
    // Sets the mode that chooseExport reads and clears.
    importMode_ = DAWBridge::ImportMode::show();
    chooseExport();
}

void ShowWindowModel::exportAndEditSelectedSong() {
    if (!selection_ || busy_) return;
    // Limits the import to the selected entry.
    importMode_ = DAWBridge::ImportMode::entry(*selection_);
    chooseExport();
}

// Writes a handoff folder for one DAW target. baseline and entry arrive only through
// chooseHandoffBaseline, which also switches the proposed folder name to the single-song update.
void ShowWindowModel::chooseHandoff(HandoffBridge::Target target, const std::optional<fs::path>& baseline,
                                    const std::optional<std::string>& entry) {
    if (!show_ || busy_) return;
    const auto label = HandoffBridge::label(target);
    const auto proposed =
        entry ? uiText("DAW單曲更新", "DAW Song Update") : uiText("DAW整場交付", "DAW Show Handoff");
    const auto chosen = services_.chooseSave(
        q(uiText("為" + label + "建立新的交付資料夾。", "Create a new handoff folder for " + label + ".")),
        panelFolder(true), q(proposed), true);
    if (!chosen) return;
    forgetResults();
    startWork(true);
    const LoadedShow copy = *show_;
    const auto url = *chosen;
    using Handed = std::pair<HandoffBridge::Result, fs::path>;
    runInBackground<Handed>(
        [this, copy, url, target, baseline, entry](ProgressObserver* progress) {
            return services_.handoff(copy, url, target, baseline, entry, progress);
        },
        [this](Handed handed) {
            // Keeps the handoff output and its note for the footer, and the show package the
            // handoff also wrote.
            handoff_ = fs::path(handed.first.output);
            handoffNote_ = handed.first.proToolsMessage;
            keepExported(handed.second);
            busy_ = false;
            cancellable_ = false;
            emit changed();
        },
        uiText("已取消交付，寫到一半的交付資料夾和演出包已移除。",
               "Handoff cancelled; the partly written handoff folder and show package were removed."));
}

void ShowWindowModel::chooseHandoffBaseline(HandoffBridge::Target target) {
    if (!selection_ || busy_) return;
    const auto chosen =
        services_.chooseOpen(q(uiText("選擇這次更新前、已交付的演出包資料夾。",
                                      "Choose the show package folder delivered before this update.")),
                             panelFolder(true), true);
    // Asks for the previously delivered package, then starts a handoff limited to the selected
    // song.
    if (chosen) chooseHandoff(target, *chosen, *selection_);
}

// Builds one warning line per problem in each measured stem, prefixed with the stem's source name.
// A scan that throws or has no stored levels gives no warnings. Measured levels and stems are
// paired by index up to the shorter list.
std::vector<std::string> ShowWindowModel::levelWarningsOf(const ShowProject::SetEntry& entry) const {
    std::vector<std::string> warnings;
    if (!show_) return warnings;
    const RevisionScan* scan = nullptr;
    try {
        scan = &show_->scan(entry);
    } catch (const std::exception&) {
        return warnings;
    }
    const auto* measured = levels_.find(*scan);
    if (!measured) return warnings;
    for (std::size_t i = 0; i < measured->size() && i < scan->stems.size(); ++i)
        if (const auto& levels = (*measured)[i])
            for (const auto& warning : levelWarnings(*levels))
                warnings.push_back(scan->stems[i].sourceName + " · " + warning);
    return warnings;
}

const ShowProject::SetEntry* ShowWindowModel::selectedEntry() const {
    if (!show_ || !selection_) return nullptr;
    for (const auto& entry : show_->project.setlist)
        if (entry.id == *selection_) return &entry;
    return nullptr;
}

// A scan that throws counts as no scan.
const RevisionScan* ShowWindowModel::selectedScan() const {
    const auto* entry = selectedEntry();
    if (!entry) return nullptr;
    try {
        return &show_->scan(*entry);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// True when the selected entry's new position stays inside the setlist. Example: in 5 songs, index
// 0 with offset -1 gives -1, so the move is refused; index 4 with offset +1 gives 5, also refused.
bool ShowWindowModel::canMove(int offset) const {
    if (busy_ || !show_ || show_->project.setlist.empty() || !selection_) return false;
    const auto& setlist = show_->project.setlist;
    for (std::size_t i = 0; i < setlist.size(); ++i)
        if (setlist[i].id == *selection_) {
            const auto target = static_cast<std::int64_t>(i) + offset;
            return target >= 0 && target < static_cast<std::int64_t>(setlist.size());
        }
    return false;
}

void ShowWindowModel::move(int offset) {
    if (!canMove(offset)) return;
    const auto& setlist = show_->project.setlist;
    for (std::size_t i = 0; i < setlist.size(); ++i)
        if (setlist[i].id == *selection_) {
            // The move becomes an undoable command from position i to i plus offset.
            commit(new MoveEntry(*this, i, static_cast<std::size_t>(static_cast<std::int64_t>(i) + offset)));
            return;
        }
}

void ShowWindowModel::showEdited(const std::string& entry) {
    // The focused stem is kept only while the selection stays on the same entry.
    if (selection_ != entry) focusedStem_.reset();
    selection_ = entry;
    levels_.reread(*show_);
    recheck();
    error_.reset();
    notice_.reset();
    // An edited show no longer matches the exported package, so the footer's package buttons
    // disappear.
    exported_.reset();
    // No `changed` here: the history is not up to date until its command returns (see commit()).
}

void ShowWindowModel::commit(ShowEdit* edit) {
    // changed is emitted after push, so the window reads a history that already holds the command.
    edits_.push(edit);
    emit changed();
}

// Undo and redo are also refused while the edit sheet is open or work runs, so neither the sheet's
// stem nor a job's positions can change under them.
bool ShowWindowModel::canUndo() const { return show_ && !busy_ && !editing_ && edits_.canUndo(); }

bool ShowWindowModel::canRedo() const { return show_ && !busy_ && !editing_ && edits_.canRedo(); }

void ShowWindowModel::undo() {
    if (!canUndo()) return;
    edits_.undo();
    emit changed();
}

void ShowWindowModel::redo() {
    if (!canRedo()) return;
    edits_.redo();
    emit changed();
}

std::optional<std::string> ShowWindowModel::undoName() const {
    if (!canUndo()) return std::nullopt;
    // index()-1 is the command an undo would revert. Every command reaches edits_ through commit
    // as a ShowEdit.
    return static_cast<const ShowEdit*>(edits_.command(edits_.index() - 1))->name();
}

std::optional<std::string> ShowWindowModel::redoName() const {
    if (!canRedo()) return std::nullopt;
    return static_cast<const ShowEdit*>(edits_.command(edits_.index()))->name();
}

void ShowWindowModel::openRecent(const fs::path& url) {
    if (busy_ || !settleUnsavedChanges()) return;
    load(url);
}

void ShowWindowModel::select(const std::optional<std::string>& entryID) {
    if (selection_ != entryID) focusedStem_.reset();
    selection_ = entryID;
    emit changed();
}

// Replaces the entry's revision as an undoable command. An unknown entry does nothing.
void ShowWindowModel::updateRevision(const std::string& entry, const std::string& revision) {
    if (!show_ || busy_) return;
    for (const auto& item : show_->project.setlist)
        if (item.id == entry) {
            // Choosing the revision already shown is no edit to keep.
            if (item.revision == revision) {
                error_.reset();
                notice_.reset();
                emit changed();
            } else {
                commit(new ChooseRevision(*this, entry, item.revision, revision));
            }
            return;
        }
}

// Opens the edit sheet for a stem, prefilled from the selected revision's placement. A stem with
// no placement starts with an empty role (automatic) and an empty offset.
void ShowWindowModel::beginEdit(const Stem& stem) {
    if (busy_) return;
    role_.clear();
    offset_.clear();
    if (const auto* scan = selectedScan(); scan && scan->revision.stems) {
        if (const auto found = scan->revision.stems->find(stem.sourceName);
            found != scan->revision.stems->end()) {
            role_ = found->second.role.value_or("");
            if (found->second.frames) offset_ = std::to_string(*found->second.frames);
        }
    }
    editing_ = stem;
    emit changed();
}

void ShowWindowModel::setRole(const std::string& role) {
    role_ = role;
    emit changed();
}

void ShowWindowModel::setOffset(const std::string& offset) {
    offset_ = offset;
    emit changed();
}

// An empty offset is valid. Otherwise the text must parse and fall within the range that
// offsetRange derives from the show's sample rate. "12a" fails, which keeps Apply disabled.
bool ShowWindowModel::offsetIsValid() const {
    if (offset_.empty()) return true;
    const auto value = parseOffset(offset_);
    return value && show_ && Velmora::offsetRange(show_->project.sampleRate).contains(*value);
}

void ShowWindowModel::cancelEdit() {
    editing_.reset();
    emit changed();
}

// Applies the sheet's role and offset to a copy of the project, rescans that revision in the
// background, and commits a ReplaceRevision holding the states before and after. Each lookup that
// finds nothing returns and leaves the sheet open.
void ShowWindowModel::apply() {
    if (!editing_ || !show_ || busy_ || !offsetIsValid()) return;
    const auto stem = *editing_;
    // A copy of the worksheet to change; the scans are only looked at (a large show's are many).
    struct {
        ShowProject project;
        const fs::path& source;
        const std::map<std::string, std::vector<RevisionScan>>& scans;
    } copy{show_->project, show_->source, show_->scans};
    const auto* entry = selectedEntry();
    if (!entry) return;
    auto* song = [&]() -> ShowProject::Song* {
        for (auto& candidate : copy.project.songs)
            if (candidate.id == entry->song) return &candidate;
        return nullptr;
    }();
    if (!song) return;
    ShowProject::Revision* revision = nullptr;
    std::size_t revisionIndex = 0;
    // No break: if two revisions share the id, the last one found is edited.
    for (std::size_t i = 0; i < song->revisions.size(); ++i)
        if (song->revisions[i].id == entry->revision) {
            revision = &song->revisions[i];
            revisionIndex = i;
        }
    const auto scans = copy.scans.find(song->id);
    if (!revision || scans == copy.scans.end()) return;
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < scans->second.size(); ++i)
        if (scans->second[i].revision.id == revision->id) {
            position = i;
            break;
        }
    if (!position) return;
    // The state before the change is captured before the copy is modified, so undo restores the
    // old placement and scan.
    ReplaceRevision::State before{*revision, scans->second[*position]};

    auto stems = revision->stems.value_or(std::map<std::string, ShowProject::Placement>{});
    // With both fields empty the stem's placement is removed, and the worksheet falls back to the
    // automatic role and start. An empty offset alone stores a placement without frames.
    if (role_.empty() && offset_.empty()) {
        stems.erase(stem.sourceName);
    } else {
        ShowProject::Placement placement;
        if (!role_.empty()) placement.role = role_;
        placement.frames = parseOffset(offset_);
        stems[stem.sourceName] = placement;
    }
    revision->stems = std::move(stems);

    fs::path folder;
    try {
        // Velmora::child may throw for the revision's folder; the sheet then closes and the error
        // shows, with nothing changed.
        folder = Velmora::child(revision->folder, copy.source.parent_path());
    } catch (const std::exception& failure) {
        editing_.reset();
        error_ = localMessage(failure);
        emit changed();
        return;
    }
    editing_.reset();
    // Not cancellable, so the footer shows no cancel button for this rescan.
    startWork(false);
    const auto changedRevision = *revision;
    const auto index = *position;
    const auto songID = song->id;
    const auto entryID = entry->id;
    runInBackground<RevisionScan>(
        [project = std::move(copy.project), changedRevision, folder](ProgressObserver*) {
            return Velmora::inspect(changedRevision, folder, project);
        },
        [this, before = std::move(before), changedRevision, entryID, songID, revisionIndex,
         index](RevisionScan scan) mutable {
            // cancellable_ is already false from startWork(false).
            busy_ = false;
            // The show could not change meanwhile (the window is disabled while busy), so the
            // positions found above still hold.
            commit(new ReplaceRevision(*this, entryID, songID, revisionIndex, index, std::move(before),
                                       {changedRevision, std::move(scan)}));
        });
}

// Measures the selected revision's stems in the background. The unavailable check guarantees a
// selected scan with at least one measurable stem before the scan is read below.
void ShowWindowModel::measureSelectedLevels() {
    if (unavailable(WindowAction::measureLevels)) return;
    const auto* scan = selectedScan();
    startWork(true, true);
    // The origin is taken before the job, so the values found are stored against the scan that was
    // measured.
    auto origin = levels_.originOf(*scan);
    const auto cancelled = uiText("已取消音量量測，未保留任何部分結果。",
                                  "Level measurement cancelled; no partial values were kept.");
    runInBackground<std::vector<RevisionLevels>>(
        [copy = *scan](ProgressObserver* progress) { return Velmora::measureLevels({&copy}, progress); },
        [this, origin = std::move(origin), cancelled](std::vector<RevisionLevels> measured) mutable {
            // Asked to stop as the last stem was finished: the user turned these values down, and
            // the window says so rather than showing them.
            if (work_.stopping()) {
                notice_ = cancelled;
            } else {
                // One scan was passed in, so the first result is the only one.
                levels_.keep(std::move(origin), std::move(measured.front()));
            }
            busy_ = false;
            cancellable_ = false;
            emit changed();
        },
        cancelled);
}

void ShowWindowModel::revealPackage() {
    // Does nothing until an export has stored a package.
    if (exported_) services_.reveal(*exported_);
}

void ShowWindowModel::revealHandoff() {
    if (handoff_) services_.reveal(*handoff_);
}

void ShowWindowModel::showManual() {
    try {
        services_.showManual();
    } catch (const std::exception& failure) {
        fail(localMessage(failure));
    }
}

void ShowWindowModel::openPlayer() {
    // No exported package means nothing to play. A failure to start playback is shown as an error.
    if (!exported_) return;
    try {
        services_.openPlayback(*exported_);
    } catch (const std::exception& failure) {
        fail(localMessage(failure));
    }
}

}  // namespace oravi
