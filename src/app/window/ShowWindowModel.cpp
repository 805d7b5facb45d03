#include "app/window/ShowWindowModel.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "export/PackageWriter.h"
#include "inspect/DemoShow.h"
#include "inspect/ShowReading.h"
#include "export/Schedule.h"
#include "inspect/SongInspection.h"
#include "base/Bundle.h"
#include "base/DestinationParts.h"
#include "base/GuardedFiles.h"
#include "model/ShowRules.h"
#include "base/JSONText.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/UserDefaults.h"

namespace oravi {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

template <class Result>
struct Outcome {
    std::optional<Result> value;
    std::exception_ptr failure;
};

std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "?";
    }
}

// Writes a new file; an existing file of that name makes the write fail and stays untouched.
void writeNewFileOnly(const fs::path& url, const std::string& text) {
    const int descriptor = ::open(url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) throwPlatformError("save", url);
    std::size_t done = 0;
    while (done < text.size()) {
        const auto wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int failure = errno;
            ::close(descriptor);
            ::unlink(url.c_str());
            throw PlatformError(failure, "save", url);
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (::close(descriptor) != 0) throwPlatformError("save", url);
}

}  // namespace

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

ShowWindowModel::ShowWindowModel(WindowServices& services, QObject* parent) : QObject(parent), services_(services) {}

std::string ShowWindowModel::language() const { return UserDefaults::string("showLanguage").value_or("zh") == "en" ? "en" : "zh"; }

void ShowWindowModel::setLanguage(const std::string& language) {
    UserDefaults::setString("showLanguage", language == "en" ? "en" : "zh");
    emit changed();
}

template <class Result>
void ShowWindowModel::runInBackground(std::function<Result()> work, std::function<void(Result)> done) {
    QPointer<ShowWindowModel> self(this);
    QThreadPool::globalInstance()->start([self, work = std::move(work), done = std::move(done)] {
        auto outcome = std::make_shared<Outcome<Result>>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        if (!self) return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, outcome, done] {
                if (!self) return;
                if (outcome->failure) {
                    self->finishWithError(outcome->failure);
                } else {
                    done(std::move(*outcome->value));
                }
            },
            Qt::QueuedConnection);
    });
}

void ShowWindowModel::fail(const std::string& message) {
    error_ = message;
    emit changed();
}

void ShowWindowModel::finishWithError(std::exception_ptr failure) {
    error_ = describe(failure);
    busy_ = false;
    emit changed();
}

void ShowWindowModel::loadLaunchArguments(const QStringList& arguments) {
    if (didLoadLaunchArguments_) return;
    didLoadLaunchArguments_ = true;
    const auto at = arguments.indexOf("--open-show");
    if (at >= 0 && at + 1 < arguments.size()) load(fs::absolute(arguments[at + 1].toStdString()));
}

void ShowWindowModel::load(const fs::path& url) {
    busy_ = true;
    error_.reset();
    emit changed();
    runInBackground<LoadedShow>([url] { return Velmora::read(url); },
                                [this](LoadedShow loaded) {
                                    show_ = std::move(loaded);
                                    selection_.reset();
                                    if (!show_->project.setlist.empty()) selection_ = show_->project.setlist.front().id;
                                    exported_.reset();
                                    handoff_.reset();
                                    handoffNote_.reset();
                                    busy_ = false;
                                    emit changed();
                                });
}

void ShowWindowModel::loadDemo(bool tour) {
    fs::path url;
    try {
        url = demoURL(tour);
    } catch (const std::exception& missing) {
        fail(missing.what());
        return;
    }
    load(url);
}

void ShowWindowModel::chooseShow() {
    const auto chosen = services_.chooseOpen(q(uiText("選擇Show工作單。來源檔以唯讀方式檢查。",
                                                      "Choose a show worksheet. Source files are checked read-only.")),
                                             false);
    if (chosen) load(*chosen);
}

bool ShowWindowModel::worksheetInsideBundle() const {
    if (!show_) return false;
    std::error_code error;
    const auto bundle = fs::weakly_canonical(Bundle::root(), error).string();
    const auto source = show_->source.string();
    return !error && (source == bundle || source.starts_with(bundle + "/"));
}

bool ShowWindowModel::canSaveWorksheet() const { return show_.has_value() && !worksheetInsideBundle(); }

void ShowWindowModel::saveWorksheet() {
    if (!show_) return;
    const auto folder = show_->source.parent_path();
    const auto chosen = services_.chooseSave(q(uiText("存成同一資料夾下的新工作單，保留原檔和素材路徑。",
                                                      "Save as a new worksheet in the same folder; the original and the media paths stay as they are.")),
                                             folder, q(uiText("Show - Draft.json", "Show - Draft.json")), false);
    if (!chosen) return;
    try {
        require(resolvedPath(chosen->parent_path()) == resolvedPath(folder),
                uiText("請在同一個資料夾另存，讓素材的相對路徑有效。", "Save it in the same folder so the relative media paths still work."));
        writeNewFileOnly(*chosen, oravi::json(nlohmann::json(show_->project)));
        error_.reset();
    } catch (const std::exception& failure) {
        error_ = failure.what();
    }
    emit changed();
}

void ShowWindowModel::chooseExport() {
    if (!show_) return;
    const auto mode = importMode_;
    importMode_.reset();
    try {
        Velmora::schedule(*show_);
    } catch (const std::exception& failure) {
        fail(failure.what());
        return;
    }
    const auto start = worksheetInsideBundle() ? services_.documentsFolder() : show_->source.parent_path().parent_path();
    const auto chosen = services_.chooseSave(q(uiText("選擇新資料夾名稱。演出包包含音訊、速度與輸出清單。",
                                                      "Name a new folder. The show package holds the audio, tempo and output list.")),
                                             start, "ORAVI Show Package", true);
    if (!chosen) return;
    busy_ = true;
    error_.reset();
    emit changed();
    const auto url = *chosen;
    const LoadedShow copy = *show_;
    runInBackground<bool>([copy, url] { return (Velmora::exportShow(copy, url), true); },
                          [this, url, mode](bool) {
                              exported_ = url;
                              if (!mode) {
                                  busy_ = false;
                                  emit changed();
                                  return;
                              }
                              emit changed();
                              const auto named = splitDestination(url);
                              const auto daw = named.folder / (named.name.string() + " - DAW");
                              runInBackground<fs::path>(
                                  [this, url, mode, daw] { return services_.importPackage(url, *mode, daw); },
                                  [this](fs::path document) {
                                      try {
                                          services_.openDocument(document);
                                      } catch (const std::exception& failure) {
                                          error_ = failure.what();
                                      }
                                      busy_ = false;
                                      emit changed();
                                  });
                          });
}

void ShowWindowModel::exportAndImportShow() {
    importMode_ = DAWBridge::ImportMode::show();
    chooseExport();
}

void ShowWindowModel::exportAndEditSelectedSong() {
    if (!selection_) return;
    importMode_ = DAWBridge::ImportMode::entry(*selection_);
    chooseExport();
}

void ShowWindowModel::chooseHandoff(HandoffBridge::Target target, const std::optional<fs::path>& baseline,
                                    const std::optional<std::string>& entry) {
    if (!show_) return;
    const auto label = HandoffBridge::label(target);
    const auto proposed = entry ? uiText("DAW單曲更新", "DAW Song Update") : uiText("DAW整場交付", "DAW Show Handoff");
    const auto chosen = services_.chooseSave(q(uiText("為" + label + "建立新的交付資料夾。", "Create a new handoff folder for " + label + ".")),
                                             show_->source.parent_path().parent_path(), q(proposed), true);
    if (!chosen) return;
    busy_ = true;
    error_.reset();
    emit changed();
    const LoadedShow copy = *show_;
    const auto url = *chosen;
    using Handed = std::pair<HandoffBridge::Result, fs::path>;
    runInBackground<Handed>([this, copy, url, target, baseline, entry] {
                                return services_.handoff(copy, url, target, baseline, entry);
                            },
                            [this](Handed handed) {
                                handoff_ = fs::path(handed.first.output);
                                handoffNote_ = handed.first.proToolsMessage;
                                exported_ = handed.second;
                                busy_ = false;
                                emit changed();
                            });
}

void ShowWindowModel::chooseHandoffBaseline(HandoffBridge::Target target) {
    if (!selection_) return;
    const auto chosen = services_.chooseOpen(q(uiText("選擇這次更新前、已交付的演出包資料夾。",
                                                      "Choose the show package folder delivered before this update.")),
                                             true);
    if (chosen) chooseHandoff(target, *chosen, *selection_);
}

const ShowProject::SetEntry* ShowWindowModel::selectedEntry() const {
    if (!show_ || !selection_) return nullptr;
    for (const auto& entry : show_->project.setlist)
        if (entry.id == *selection_) return &entry;
    return nullptr;
}

const RevisionScan* ShowWindowModel::selectedScan() const {
    const auto* entry = selectedEntry();
    if (!entry) return nullptr;
    try {
        return &show_->scan(*entry);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ShowWindowModel::canMove(int offset) const {
    if (!show_ || show_->project.setlist.empty() || !selection_) return false;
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
    auto& setlist = show_->project.setlist;
    for (std::size_t i = 0; i < setlist.size(); ++i)
        if (setlist[i].id == *selection_) {
            std::swap(setlist[i], setlist[static_cast<std::size_t>(static_cast<std::int64_t>(i) + offset)]);
            break;
        }
    error_.reset();
    exported_.reset();
    emit changed();
}

void ShowWindowModel::select(const std::optional<std::string>& entryID) {
    selection_ = entryID;
    emit changed();
}

void ShowWindowModel::updateRevision(const std::string& entry, const std::string& revision) {
    if (!show_) return;
    for (auto& item : show_->project.setlist)
        if (item.id == entry) {
            item.revision = revision;
            error_.reset();
            exported_.reset();
            emit changed();
            return;
        }
}

void ShowWindowModel::beginEdit(const Stem& stem) {
    role_.clear();
    offset_.clear();
    if (const auto* scan = selectedScan(); scan && scan->revision.stems) {
        if (const auto found = scan->revision.stems->find(stem.sourceName); found != scan->revision.stems->end()) {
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

bool ShowWindowModel::offsetIsValid() const {
    if (offset_.empty()) return true;
    const auto value = parseOffset(offset_);
    return value && show_ && Velmora::offsetRange(show_->project.sampleRate).contains(*value);
}

void ShowWindowModel::cancelEdit() {
    editing_.reset();
    emit changed();
}

void ShowWindowModel::apply() {
    if (!editing_ || !show_ || !offsetIsValid()) return;
    const auto stem = *editing_;
    auto copy = *show_;
    const auto* entry = selectedEntry();
    if (!entry) return;
    auto* song = [&]() -> ShowProject::Song* {
        for (auto& candidate : copy.project.songs)
            if (candidate.id == entry->song) return &candidate;
        return nullptr;
    }();
    if (!song) return;
    ShowProject::Revision* revision = nullptr;
    for (auto& candidate : song->revisions)
        if (candidate.id == entry->revision) revision = &candidate;
    const auto scans = copy.scans.find(song->id);
    if (!revision || scans == copy.scans.end()) return;
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < scans->second.size(); ++i)
        if (scans->second[i].revision.id == revision->id) {
            position = i;
            break;
        }
    if (!position) return;

    auto stems = revision->stems.value_or(std::map<std::string, ShowProject::Placement>{});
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
        folder = Velmora::child(revision->folder, copy.source.parent_path());
    } catch (const std::exception& failure) {
        editing_.reset();
        error_ = failure.what();
        emit changed();
        return;
    }
    editing_.reset();
    busy_ = true;
    emit changed();
    const auto changedRevision = *revision;
    const auto index = *position;
    const auto songID = song->id;
    runInBackground<LoadedShow>(
        [copy, changedRevision, folder, songID, index]() mutable {
            copy.scans[songID][index] = Velmora::inspect(changedRevision, folder, copy.project);
            return copy;
        },
        [this](LoadedShow updated) {
            show_ = std::move(updated);
            error_.reset();
            exported_.reset();
            busy_ = false;
            emit changed();
        });
}

void ShowWindowModel::revealPackage() {
    if (exported_) services_.reveal(*exported_);
}

void ShowWindowModel::revealHandoff() {
    if (handoff_) services_.reveal(*handoff_);
}

void ShowWindowModel::openPlayer() {
    if (!exported_) return;
    try {
        services_.openPlayback(*exported_);
    } catch (const std::exception& failure) {
        fail(failure.what());
    }
}

}  // namespace oravi
