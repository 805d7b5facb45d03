// What the window finds before any export: scheduling problems on the entries they concern and in
// the show-wide problems list, in the language in force; Save in place and Save As through the
// careful writer; platform failures in the window's language; the language switch under
// ORAVI_SHOW_LANG.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "FakeServices.h"
#include "ModelFixture.h"
#include "TwoSongShows.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/PlatformErrorText.h"
#include "export/Schedule.h"
#include "inspect/ShowReading.h"
#include "io/SavedDocument.h"
#include "io/WriteCalls.h"
#include "support/Environment.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

using ShowCheck = ModelFixture;

// The default CollidingShow must fail scheduling on its second entry only: exactly one problem,
// attached to e2 and flagged as a scheduling problem, with e1 left without any.
TEST_F(ShowCheck, ASchedulingFaultIsShownOnItsEntryAndStopsExportBeforeAnyoneTries) {
    CollidingShow show;
    loadShow(show.worksheetPath());
    ASSERT_EQ(model.problems().size(), 1u);
    const auto& problem = model.problems().front();
    EXPECT_EQ(problem.entry, "e2");
    EXPECT_TRUE(problem.scheduling);
    EXPECT_EQ(problem.text, "The timecode block of \"Song B\" overlaps another one or runs past 24 hours.");
    EXPECT_TRUE(model.problemsOf("e1").empty());
    EXPECT_EQ(model.problemsOf("e2").size(), 1u);
    // Each of these five actions must be refused, and each refusal must quote the problem's text,
    // so the window never words the same fault two ways.
    for (const auto action : {WindowAction::exportShow, WindowAction::importShow, WindowAction::editSong,
                              WindowAction::handoff, WindowAction::handoffUpdate}) {
        const auto reason = model.unavailable(action);
        ASSERT_TRUE(reason);
        EXPECT_NE(reason->find(problem.text), std::string::npos) << *reason;
    }
    // The export itself refuses with the same words, in the same language.
    try {
        // The scheduler itself must throw on this show, and its what() must equal the problem text
        // exactly. ADD_FAILURE below is reached only if schedule returns normally.
        Velmora::schedule(*model.show());
        ADD_FAILURE() << "scheduled";
    } catch (const std::exception& refused) {
        EXPECT_EQ(std::string(refused.what()), problem.text);
    }

    // Switching the language re-words the existing problem without a reload: the count stays at
    // one, the text turns into its Chinese form with the song name kept, and the export refusal
    // counts the problems (here 1) in Chinese.
    model.setLanguage("zh");
    ASSERT_EQ(model.problems().size(), 1u);
    EXPECT_EQ(model.problems().front().text, "Song B的timecode區段重疊或超出24小時。");
    EXPECT_NE(model.unavailable(WindowAction::exportShow)->find("匯出前須修正1個問題"), std::string::npos);
}

TEST_F(ShowCheck, AShowThatSchedulesHasNoProblemsAndExports) {
    // With 250 passed to CollidingShow the same two songs schedule, so the problem list is empty
    // and export is offered and succeeds.
    CollidingShow show(250);
    loadShow(show.worksheetPath());
    EXPECT_TRUE(model.problems().empty());
    EXPECT_FALSE(model.unavailable(WindowAction::exportShow));
    EXPECT_NO_THROW(Velmora::schedule(*model.show()));
}

TEST_F(ShowCheck, ChangingTheShowChecksAgain) {
    CollidingShow show(250);
    // The added v2 revision of the second song points at songs/missing. Loading shows no problem
    // because e2 still plays v1; switching e2 to v2 and back shows that every revision change
    // checks the show again.
    show.worksheet["songs"][1]["revisions"].push_back(defaultRevision("v2", "songs/missing"));
    show.save();
    loadShow(show.worksheetPath());
    EXPECT_TRUE(model.problems().empty());
    model.updateRevision("e2", "v2");
    EXPECT_FALSE(model.problems().empty());
    EXPECT_TRUE(model.unavailable(WindowAction::exportShow));
    model.updateRevision("e2", "v1");
    EXPECT_TRUE(model.problems().empty());
}

TEST_F(ShowCheck, TheProblemsListHoldsEveryProblemAndAChosenOneSelectsItsSongAndStem) {
    CollidingShow show;
    // A stem override with the role "tuba" on the colliding song must add a stem-level problem
    // beside the scheduling one, hence at least two problems.
    show.worksheet["songs"][1]["revisions"][0]["stems"] = {{"bass.wav", {{"role", "tuba"}}}};
    show.save();
    loadShow(show.worksheetPath());
    const auto& problems = model.problems();
    ASSERT_GE(problems.size(), 2u);
    const auto stemProblem =
        std::find_if(problems.begin(), problems.end(), [](const auto& p) { return p.stem.has_value(); });
    ASSERT_NE(stemProblem, problems.end());
    EXPECT_EQ(stemProblem->entry, "e2");
    EXPECT_EQ(stemProblem->stem, "bass.wav");
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const auto& p) { return p.scheduling; }));

    // Selecting e1 first means the check after selectProblem proves the selection moved; the index
    // passed is the stem problem's position in problems().
    model.select(std::string("e1"));
    model.selectProblem(static_cast<std::size_t>(stemProblem - problems.begin()));
    EXPECT_EQ(model.selection(), "e2");
    EXPECT_EQ(model.focusedStem(), "bass.wav");
    // Selecting an entry directly drops the stem focus that selectProblem had set.
    model.select(std::string("e1"));
    EXPECT_FALSE(model.focusedStem());
}

// Save and Save As

TEST_F(ShowCheck, SaveReplacesTheWorksheetInPlaceKeepingItsPermissions) {
    // A mode other than the usual default lets the test see whether saving in place carries the
    // mode over to the replacement file.
    CollidingShow show(250);
    ::chmod(show.worksheetPath().c_str(), 0640);
    loadShow(show.worksheetPath());
    model.select(std::string("e2"));
    // Moving e2 up gives an unsaved change that is visible in the written file: e2 becomes the
    // first entry.
    model.move(-1);
    ASSERT_TRUE(model.unsaved());
    model.saveWorksheet();
    EXPECT_FALSE(model.error()) << *model.error();
    EXPECT_FALSE(model.unsaved());
    // Save of a loaded worksheet asks for no file panel, so the fake records no save request.
    EXPECT_TRUE(services.saves.empty());
    const auto saved = Velmora::read(show.worksheetPath());
    EXPECT_EQ(saved.project.setlist.front().id, "e2");
    struct stat status {};
    ASSERT_EQ(::stat(show.worksheetPath().c_str(), &status), 0);
    // Masking with 07777 drops the file-type bits and compares only the permission, set-id and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Nothing but the worksheet and the song folders: no file of the save is left beside it.
    for (const auto& item : fs::directory_iterator(show.root()))
        EXPECT_TRUE(item.path() == show.worksheetPath() || item.is_directory()) << item.path();
}

// Each of the three steps of the write fails in turn; after every one the worksheet must hold its
// original bytes and no leftover file may sit beside it.
TEST_F(ShowCheck, AFailedSaveLeavesTheOldFileWholeAndNothingBesideIt) {
    CollidingShow show(250);
    const auto original = readFile(show.worksheetPath());
    loadShow(show.worksheetPath());
    model.select(std::string("e2"));
    model.move(-1);
    // All three rounds reuse the same unsaved model: since each save fails, unsaved stays true and
    // the next round saves the same edit.
    for (const auto step : {"write", "flush", "rename"}) {
        SCOPED_TRACE(step);
        auto calls = WriteCalls::system();
        const std::string failing = step;
        // Each replacement sets errno and returns -1 through a comma expression, the shape of a
        // failing system call.
        if (failing == "write")
            calls.pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; };
        if (failing == "flush") calls.fsync = [](int) { return errno = EIO, -1; };
        if (failing == "rename")
            calls.renameReplacing = [](const char*, const char*) { return errno = EACCES, -1; };
        {
            // The inner block limits the faulty calls to this one save; the file reads after it
            // run on the normal calls.
            const ScopedWriteCalls faulty(calls);
            model.saveWorksheet();
        }
        ASSERT_TRUE(model.error());
        // Whatever step failed, the message must name show.json.
        EXPECT_NE(model.error()->find("show.json"), std::string::npos) << *model.error();
        EXPECT_TRUE(model.unsaved());
        EXPECT_EQ(readFile(show.worksheetPath()), original);
        for (const auto& item : fs::directory_iterator(show.root()))
            EXPECT_TRUE(item.path() == show.worksheetPath() || item.is_directory()) << item.path();
    }
}

// The writer is called directly here, without the model: replacing through a symbolic link must
// throw a PlatformError carrying ELOOP instead of following the link.
TEST_F(ShowCheck, ReplacingRefusesALinkAndLeavesItAndItsFileAlone) {
    TempDir folder;
    writeFile(folder / "real.json", "old");
    fs::create_symlink(folder / "real.json", folder / "linked.json");
    try {
        saveReplacing(folder / "linked.json", "new");
        ADD_FAILURE() << "saved over a link";
    } catch (const PlatformError& refused) {
        EXPECT_EQ(refused.code().value(), ELOOP);
        const ScopedLanguage english("en");
        EXPECT_EQ(
            localMessage(refused),
            "Could not save \"linked.json\": it is a link (or too many links deep) and is not followed.");
    }
    // After the refusal the link is still a link and its target still holds "old".
    EXPECT_TRUE(fs::is_symlink(folder / "linked.json"));
    EXPECT_EQ(readFile(folder / "real.json"), "old");
}

// Trace: move(-1) gives e2,e1, which Save As writes to the draft; move(1) on the selected e2 gives
// e1,e2 again, and Save then writes that to the draft, so the draft starts with e1 while the
// original stays byte for byte as it was.
TEST_F(ShowCheck, AfterSaveAsSaveWritesTheNewFileAndLeavesTheOriginal) {
    CollidingShow show(250);
    const auto original = readFile(show.worksheetPath());
    loadShow(show.worksheetPath());
    model.select(std::string("e2"));
    model.move(-1);
    services.saveAnswers.push_back(show.path("Show - Draft.json"));
    model.saveWorksheetAs();
    ASSERT_FALSE(model.error()) << *model.error();
    EXPECT_EQ(model.show()->source.filename(), "Show - Draft.json");
    model.move(1);
    model.saveWorksheet();
    ASSERT_FALSE(model.error()) << *model.error();
    EXPECT_EQ(readFile(show.worksheetPath()), original);
    EXPECT_EQ(Velmora::read(show.path("Show - Draft.json")).project.setlist.front().id, "e1");
}

// The language of every text

struct ErrorCase {
    // The errno value the PlatformError is built from.
    int error;
    // The English reason alone, without the "Could not open" frame and the closing full stop the
    // test adds.
    const char* en;
    // The Chinese reason alone; the test adds the Chinese frame and the full-width closing stop.
    const char* zh;
};

// Runs once for each ErrorCase row listed in the instantiation below.
class PlatformErrorLanguage : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PlatformErrorLanguage, IsToldInTheLanguageInForce) {
    // Only the file name, last-train, must appear in the messages, never the folder /x.
    const PlatformError failure(GetParam().error, "open", "/x/last-train");
    {
        const ScopedLanguage english("en");
        EXPECT_EQ(localMessage(failure),
                  std::string("Could not open \"last-train\": ") + GetParam().en + ".");
    }
    const ScopedLanguage chinese("zh");
    // In Chinese the frame uses corner quotes, a full-width colon and a full-width stop.
    EXPECT_EQ(localMessage(failure), std::string("無法開啟「last-train」：") + GetParam().zh + "。");
    // Through the plain exception too, the way the window meets failures.
    const std::exception& plain = failure;
    // Calling through a std::exception reference checks that localMessage still finds the platform
    // error behind the plain exception.
    EXPECT_EQ(localMessage(plain), std::string("無法開啟「last-train」：") + GetParam().zh + "。");
}

// Nine common errno values, each with both texts; the ELOOP row matches the message checked in the
// link test above.
INSTANTIATE_TEST_SUITE_P(
    CommonErrors, PlatformErrorLanguage,
    ::testing::Values(ErrorCase{ENOENT, "there is no file or folder of that name", "檔案或資料夾不存在"},
                      ErrorCase{EACCES, "permission was refused", "沒有權限"},
                      ErrorCase{ENOSPC, "the disk is full", "磁碟空間不足"},
                      ErrorCase{EEXIST, "a file or folder of that name exists already",
                                "已有同名的檔案或資料夾"},
                      ErrorCase{ENOTDIR, "a part of the path is not a folder", "路徑中有一段不是資料夾"},
                      ErrorCase{EISDIR, "it is a folder or special file, not a plain file",
                                "這是資料夾或特殊檔案，不是一般檔案"},
                      ErrorCase{ELOOP, "it is a link (or too many links deep) and is not followed",
                                "這是連結（或連結太多層），不會跟隨"},
                      ErrorCase{ENAMETOOLONG, "the name is too long", "名稱太長"},
                      ErrorCase{EROFS, "the disk is read-only", "磁碟是唯讀的"}));

// The window is set to Chinese before the load, so the missing-file error must not carry the C
// library's English "No such file" wording.
TEST_F(ShowCheck, AMissingWorksheetFailsInTheWindowsLanguage) {
    TempDir folder;
    model.setLanguage("zh");
    loadAndWait(folder / "last-train");
    ASSERT_TRUE(model.error());
    EXPECT_EQ(model.error()->find("No such file"), std::string::npos) << *model.error();
}

// With ORAVI_SHOW_LANG set, the environment's language wins: setLanguage("zh") leaves the language
// at "en", and uiText, given the Chinese text first and the English second, returns the English
// one.
TEST_F(ShowCheck, UnderTheEnvironmentsLanguageTheSwitchChangesNothing) {
    const ScopedEnv language("ORAVI_SHOW_LANG", "en");
    EXPECT_TRUE(model.languageFromEnvironment());
    EXPECT_EQ(model.language(), "en");
    model.setLanguage("zh");
    EXPECT_EQ(model.language(), "en");
    EXPECT_EQ(uiText("中", "en"), "en");
}

}  // namespace
}  // namespace oravi::test
