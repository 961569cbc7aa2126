// Autosave and recovery: the recovery number and file, the counts of actions and minutes that
// write it, the rules, the busy document, the user's own folder, the offer at start-up, and a
// program killed while editing whose next start gets the autosaved score back.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/autosave.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "tests/support/test_support.h"

// Drives a score document's autosave object and the start-up recovery against a temporary state
// folder, an in-memory profile and scripted message boxes. Edits, minutes and timer ticks go into
// the document's m_autosave, and the tests then look for the recovery file, delete it and go on,
// so that a file found later must be a new write. Preferences 112, 116 and 118 hold the rule, the
// minutes and the actions, and setting 1537 holds the last number given out; they and g_pApp must
// be set before a document is made or edited. Recovery runs first with an application that records
// how it was called, then with the real one under a main window, and last on a copy left by a
// child process that was killed.
extern char** environ;

namespace autosave_test {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Compared as a whole with the box text, so a change of wording or of the line break in the
// program must be made here too.
constexpr const char* kQuestion = "Lyrano ended abnormally.\nWould you like to retrieve your latest job?";
// The child of the kill test finds the parent's state folder here.
constexpr const char* kChildStateVariable = "LYTEST_AUTOSAVE_KILL_STATE";

// A score document with a one-staff, one-bar score of its own, or empty to read one.
class ScoreDoc : public CLyrano4Doc {
public:
    // With false the document has no score until Read gives it one, so SetTempo must not be called
    // before that. The transaction is created last, when the score is complete, because SetTempo
    // dereferences GetTransaction().
    explicit ScoreDoc(bool withScore = true) {
        if (!withScore) return;
        m_pScore = std::make_unique<CScore>();
        m_pScore->SetDocument(this);
        CPart* part = new CPart(++m_nIdCounter);
        m_pScore->AddPart(part);
        part->InitEmpty(m_pScore.get());
        part->GetGrid()->AddStaff(0, CStaff::kNormal, 0);
        part->GetGrid()->InsertSystemAt(0, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
        CreateTransaction();
    }
    // One undoable edit: the default tempo, quarter = BPM.
    void SetTempo(int bpm) { m_pScore->SetDefaultTempo(*GetTransaction(), 4, 0, bpm); }
    // Reads the native file PATH as this document's score.
    bool Read(const std::string& path) {
        // The fresh score replaces one the document already had, even when the load then fails.
        // The load has two steps, and the score is read only if LoadFile succeeded.
        m_pScore = std::make_unique<CScore>();
        RecordReader reader(path, this);
        return reader.LoadFile() && m_pScore->Load(this, reader);
    }
};

std::int32_t TempoOf(const CScore* score) {
    std::int32_t unit = 0, dots = 0, bpm = 0;
    score->GetDefaultTempo(unit, dots, bpm);
    return bpm;
}

// The new-document step as far as recovery needs it: reads the recovered path into a document
// of its own and records what it was asked with.
class RecoveryApp : public CLyrano4App {
public:
    // The flags and the path are recorded at the moment of the call, since recovery resets them
    // before it returns. RecoveredDocument() is set only after a successful read; left null, it
    // tells the caller that the copy could not be opened and has to be kept.
    void OnFileNew() override {
        flagsSeen.push_back(m_dwAppFlags);
        pathsSeen.push_back(RecoveredPath());
        auto doc = std::make_unique<ScoreDoc>(false);
        if (doc->Read(RecoveredPath())) {
            RecoveredDocument() = doc.get();
            opened.push_back(std::move(doc));
        }
    }
    std::vector<std::uint32_t> flagsSeen;
    std::vector<std::string> pathsSeen;
    // Keeps the recovered documents alive after RecoverAutosavedFiles returns, so that a test can
    // still look into their scores.
    std::vector<std::unique_ptr<ScoreDoc>> opened;
};

struct Autosave : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    lytest::TempDir state;
    // Must stay below state, whose path it takes, and above app: members are built in this order
    // and destroyed in reverse, so the variable is in place for the whole life of the application.
    lytest::ScopedEnv stateHome{"XDG_STATE_HOME", state.path().c_str()};
    RecoveryApp app;

    Autosave() {
        app.BuildProgramPreferences();
        app.RegisterProgramSettings();
        g_pApp = &app;
    }
    // Ends in a slash so that a file name can be appended directly, in the same form as
    // GetAutosaveFolder() returns.
    std::string Folder() const { return (state / "lyrano" / "Autosave").string() + "/"; }
    // Writes a good recovery copy of a score whose tempo is BPM to PATH.
    void PutScore(const std::string& path, int bpm) {
        // This document takes a recovery number of its own, so a call moves setting 1537 on by
        // one. WriteScoreFile writes to the path it is given and not to the document's autosave
        // path, so the file stays when the document goes. A failed assertion leaves only this
        // helper; the calling test runs on.
        ScoreDoc doc;
        doc.SetTempo(bpm);
        ASSERT_TRUE(doc.WriteScoreFile(path));
    }
};

TEST_F(Autosave, EachDocumentTakesTheNextNumberAndWrapsAfter9999) {
    struct Case {
        std::int32_t last, number;
        const char* name;
    };
    // The number is the last one plus one, and 10000 becomes 0: 41 gives 42, 9999 gives 0. A
    // stored -1 gives 0 by the plain addition. The name pads the number to four digits.
    const Case cases[] = {
        {0, 1, "recover0001.enf"},    {41, 42, "recover0042.enf"}, {9998, 9999, "recover9999.enf"},
        {9999, 0, "recover0000.enf"}, {-1, 0, "recover0000.enf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        app.SetSettingInt(1537, c.last);
        CAutosave autosave;
        EXPECT_EQ(autosave.GetNumber(), c.number);
        EXPECT_EQ(autosave.GetFileName(), c.name);
        EXPECT_EQ(app.GetSettingInt(1537), c.number);
        // The store's key is the setting's id in hexadecimal, 1537 = 6 * 256 + 1 = 0x601, while
        // the value is decimal text. Reading the store directly shows that the number is saved
        // when the autosave object is made, not at exit, so the next run goes on from it even
        // after a crash.
        EXPECT_EQ(profile.store().ReadValue("Settings", "601"), std::to_string(c.number));  // 1537
        EXPECT_EQ(autosave.GetPath(), Folder() + c.name);
    }
}

TEST_F(Autosave, TheFolderIsTheUsersOwnUnderTheStateFolder) {
    // This call has to come before the stat, which expects the folder to exist once it has been
    // asked for.
    EXPECT_EQ(GetAutosaveFolder(), Folder());
    struct stat st;
    ASSERT_EQ(stat(Folder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may list, enter or write the folder; group and others get no bits at all.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Autosave, RecoveryFileNames) {
    for (const char* name : {"recover0000.enf", "recover0042.enf", "recover9999.enf"})
        EXPECT_TRUE(IsRecoveryFileName(name)) << name;
    // Near misses, each breaking one part of the pattern "recover", four digits, ".enf": three or
    // five digits, a letter or a minus sign among the digits, another case, or extra characters
    // before or after. The name with a leading dot and a random tail has the look of a temporary
    // file.
    for (const char* name : {"notes.txt", "recover042.enf", "recover00042.enf", "recover00a1.enf",
                             "Recover0001.enf", "recover0001.ENF", "recover0001.enf~", "xrecover0001.enf",
                             ".recover0001.enf.Xy12Ab", "recover-001.enf", ""})
        EXPECT_FALSE(IsRecoveryFileName(name)) << name;
}

// Which of COUNT actions or minutes wrote the file, under RULE with intervals MINUTES and ACTIONS.
struct CountCase {
    std::int32_t rule;
    bool byActions;
    int count;
    std::int32_t minutes, actions;
    // Step numbers counted from 1, not times: {30, 60} means that the file was there after the
    // 30th and the 60th step.
    std::vector<int> written;
};

TEST_F(Autosave, TheRuleAndTheCountsDecideWhenTheCopyIsWritten) {
    // Rule 0 listens to minutes only, 1 to actions only, 2 to both, and any other value tried here
    // to neither. A write starts the count again: 65 actions at an interval of 30 write at 30 and
    // 60 and leave 5 over.
    const CountCase cases[] = {
        // The defaults: rule 2, every 10 minutes, every 30 actions.
        {2, true, 65, 10, 30, {30, 60}},
        {2, false, 25, 10, 30, {10, 20}},
        {1, true, 65, 10, 30, {30, 60}},
        {1, false, 25, 10, 30, {}},
        {0, true, 65, 10, 30, {}},
        {0, false, 25, 10, 30, {10, 20}},
        {3, true, 65, 10, 30, {}},
        {3, false, 25, 10, 30, {}},
        {-1, true, 65, 10, 30, {}},
        // Intervals below 1 count as 1.
        {2, true, 3, 10, 0, {1, 2, 3}},
        {2, false, 3, -5, 30, {1, 2, 3}},
        {2, true, 7, 10, 3, {3, 6}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rule " << c.rule << (c.byActions ? " actions " : " minutes ")
                                          << c.minutes << "/" << c.actions);
        app.SetPreferenceInt(112, c.rule);
        app.SetPreferenceInt(116, c.minutes);
        app.SetPreferenceInt(118, c.actions);
        // A new document for each case starts with both counts at zero; a shared one would carry
        // the remainder of the case before into this one.
        ScoreDoc doc;
        const std::string path = doc.m_autosave.GetPath();
        std::vector<int> written;
        for (int i = 1; i <= c.count; ++i) {
            if (c.byActions)
                doc.SetTempo(60 + i);
            else
                doc.m_autosave.OnMinute();
            // The copy is deleted as soon as it is seen, so its presence after a later step can
            // only come from that step.
            if (ly::FileExists(path)) {
                written.push_back(i);
                ASSERT_TRUE(ly::DeleteFile(path));
            }
        }
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(Autosave, UndoAndRedoCountAsActions) {
    // With an interval of 2, the edit is 1 and the undo is 2, which writes; the redo is 1 again
    // and the last edit is 2, which writes a second time.
    app.SetPreferenceInt(118, 2);
    ScoreDoc doc;
    const std::string path = doc.m_autosave.GetPath();
    doc.SetTempo(90);
    EXPECT_FALSE(ly::FileExists(path));
    ASSERT_TRUE(doc.GetUndoList()->Undo());
    ASSERT_TRUE(ly::FileExists(path));
    ASSERT_TRUE(ly::DeleteFile(path));
    ASSERT_TRUE(doc.GetUndoList()->Redo());
    EXPECT_FALSE(ly::FileExists(path));
    doc.SetTempo(100);
    EXPECT_TRUE(ly::FileExists(path));
}

// Views of one document each forward their timer: a tick within 59 seconds of the counted one
// is not a minute.
TEST_F(Autosave, OneMinuteCountsOnceWhateverTheNumberOfViews) {
    app.SetPreferenceInt(116, 1);
    ScoreDoc doc;
    const std::string path = doc.m_autosave.GetPath();
    // Times are passed in rather than read from the clock, so ten minutes of ticks run without
    // waiting.
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    struct Tick {
        std::chrono::milliseconds at;
        bool counted;
    };
    // The 59 seconds run from the last counted tick, not from the last tick seen. After 0 s,
    // 58.999 s is too early and 59 s counts; from there 117 s is only 58 s on and 118 s is 59 s
    // on. The long gap up to 600 s counts as one minute, not as eight.
    const Tick ticks[] = {
        {seconds(0), true},    {seconds(0), false},
        {seconds(30), false},  {std::chrono::milliseconds(58999), false},
        {seconds(59), true},   {seconds(60), false},
        {seconds(117), false}, {seconds(118), true},
        {seconds(600), true},  {seconds(600), false},
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.at.count());
        doc.m_autosave.OnMinuteTick(t0 + t.at);
        EXPECT_EQ(ly::FileExists(path), t.counted);
        // The result is ignored on purpose: after an uncounted tick there is no file to delete.
        ly::DeleteFile(path);
    }
}

TEST_F(Autosave, OnlyTimerOneOfTheViewsIsAMinute) {
    app.SetPreferenceInt(116, 1);
    ScoreDoc doc;
    const std::string path = doc.m_autosave.GetPath();
    doc.OnAutosaveTimer(2);
    EXPECT_FALSE(ly::FileExists(path));
    // No time is passed here, unlike with OnMinuteTick, so the second call below is refused only
    // because it follows within 59 seconds of real time.
    doc.OnAutosaveTimer(1);
    EXPECT_TRUE(ly::FileExists(path));
    ASSERT_TRUE(ly::DeleteFile(path));
    doc.OnAutosaveTimer(1);  // a second view's tick of the same minute
    EXPECT_FALSE(ly::FileExists(path));
}

// A busy document is being changed: a save that falls due waits for the first count after.
TEST_F(Autosave, ABusyDocumentCountsButSavesAtTheFirstCountAfter) {
    enum class Next { Action, Minute, Tick };
    struct Case {
        bool structure;  // the application's structure flag instead of the document's
        Next next;
    };
    const Case cases[] = {
        {false, Next::Action}, {false, Next::Minute}, {false, Next::Tick}, {true, Next::Action}};
    for (const Case& c : cases) {
        // Names the failing case by number: 0 to 2 for the next step, plus 10 with the structure
        // flag, so 10 is an action after a busy structure.
        SCOPED_TRACE(int(c.next) + (c.structure ? 10 : 0));
        app.SetPreferenceInt(118, 3);
        ScoreDoc doc;
        const std::string path = doc.m_autosave.GetPath();
        const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
        // Counted as a minute, so the ticks one, two and three seconds later are not minutes. With
        // the default of 10 minutes this one count does not make a save due.
        doc.m_autosave.OnMinuteTick(t0);
        if (c.structure)
            app.m_bStructureBusy = true;
        else
            doc.m_bBusy = 1;
        // The save falls due at the third edit, 63, and the fourth comes while it is still
        // waiting. The copy read back below must hold 64: it is taken when the file is written,
        // not when the save fell due.
        for (int bpm : {61, 62, 63, 64}) doc.SetTempo(bpm);
        doc.m_autosave.OnMinuteTick(t0 + seconds(1));
        EXPECT_FALSE(ly::FileExists(path));
        app.m_bStructureBusy = false;
        doc.m_bBusy = 0;
        // Clearing the flags writes nothing by itself; the waiting save needs another count or
        // tick to set it off.
        EXPECT_FALSE(ly::FileExists(path));
        switch (c.next) {
            case Next::Action:
                doc.m_autosave.OnAction();
                break;
            case Next::Minute:
                doc.m_autosave.OnMinute();
                break;
            case Next::Tick:
                doc.m_autosave.OnMinuteTick(t0 + seconds(2));
                break;  // not a minute itself
        }
        ASSERT_TRUE(ly::FileExists(path));
        ScoreDoc copy(false);
        ASSERT_TRUE(copy.Read(path));
        EXPECT_EQ(TempoOf(copy.GetScore()), 64);
        // Done once: the next tick writes nothing.
        ASSERT_TRUE(ly::DeleteFile(path));
        // Shows that the waiting save was cleared when it was written. Were it still marked as
        // due, this tick would write the file again.
        doc.m_autosave.OnMinuteTick(t0 + seconds(3));
        EXPECT_FALSE(ly::FileExists(path));
    }
}

TEST_F(Autosave, CountsFromAWorkerThreadNeverWrite) {
    app.SetPreferenceInt(118, 3);
    ScoreDoc doc;
    const std::string path = doc.m_autosave.GetPath();
    std::thread worker([&] {
        // Three actions reach the interval, and the direct Save() below asks once more; from a
        // thread other than the main one both only leave the save waiting.
        for (int i = 0; i < 3; ++i) doc.m_autosave.OnAction();
        doc.m_autosave.Save();
    });
    worker.join();
    EXPECT_FALSE(ly::FileExists(path));
    // The first tick counts as minute 1 of the default 10, which is not enough to write. The file
    // that appears is therefore the save left over from the worker.
    doc.m_autosave.OnMinuteTick(std::chrono::steady_clock::time_point{} + std::chrono::hours(1));
    EXPECT_TRUE(ly::FileExists(path));
}

// A write that fails says nothing and leaves the last good copy; the temporary file beside it
// never passes for a recovery file.
TEST_F(Autosave, AFailedWriteKeepsTheLastGoodCopySilently) {
    app.SetPreferenceInt(118, 1);
    ScoreDoc doc;
    const std::string path = doc.m_autosave.GetPath();
    doc.SetTempo(70);
    // The bytes of the last good copy. The edits below set other tempos, so equal bytes later mean
    // that the file was not replaced by a newer score.
    const auto good = ly::ReadFileBytes(path);
    ASSERT_TRUE(good.has_value());
    for (ly::AtomicWriteStage stage : {ly::AtomicWriteStage::Create, ly::AtomicWriteStage::Write,
                                       ly::AtomicWriteStage::Sync, ly::AtomicWriteStage::Rename}) {
        SCOPED_TRACE(int(stage));
        std::vector<std::string> besides;
        // Asked at the stages of a write; returning true makes that stage fail. At the Write stage
        // the temporary file already exists, so the folder is listed then to catch its name.
        ly::ScopedService<ly::AtomicWriteFailureService> failing([&](ly::AtomicWriteStage s) {
            if (s == ly::AtomicWriteStage::Write)
                for (const ly::FolderEntry& e : ly::ListFolder(Folder()))
                    if (e.name != "recover0001.enf") besides.push_back(e.name);
            return s == stage;
        });
        doc.SetTempo(80 + int(stage));
        EXPECT_EQ(ly::ReadFileBytes(path), good);
        for (const std::string& name : besides) EXPECT_FALSE(IsRecoveryFileName(name)) << name;
        // A failure at Create ends the attempt before the Write stage, so no name is collected.
        // The other three get as far as Write once and find exactly one temporary file.
        EXPECT_EQ(besides.size(), stage == ly::AtomicWriteStage::Create ? 0u : 1u);
    }
    EXPECT_TRUE(script.Records().empty());
    ASSERT_EQ(ly::ListFolder(Folder()).size(), 1u);  // no temporary file is left
    // The next write that works replaces the copy.
    doc.SetTempo(90);
    ScoreDoc copy(false);
    ASSERT_TRUE(copy.Read(path));
    EXPECT_EQ(TempoOf(copy.GetScore()), 90);
}

TEST_F(Autosave, TheDocumentTakesItsCopyAlongWhenItGoes) {
    app.SetPreferenceInt(118, 1);
    auto doc = std::make_unique<ScoreDoc>();
    const std::string path = doc->m_autosave.GetPath();
    doc->SetTempo(70);
    ASSERT_TRUE(ly::FileExists(path));
    // Destroying the document deletes the copy it wrote, so a score closed in the normal way is
    // not offered at the next start.
    doc.reset();
    EXPECT_FALSE(ly::FileExists(path));

    // A document that never wrote leaves a file of its name alone (a copy from an earlier run).
    PutScore(path, 75);
    // Sets the number back so that the next document takes 1 again and shares the path of the file
    // just put there. Without this it would get a different name, and the check below would prove
    // nothing.
    app.SetSettingInt(1537, 0);
    auto idle = std::make_unique<ScoreDoc>();
    ASSERT_EQ(idle->m_autosave.GetPath(), path);
    idle.reset();
    EXPECT_TRUE(ly::FileExists(path));
}

TEST_F(Autosave, NoIsDeletedYesOpensAndDeletesOtherFilesAreLeftAlone) {
    const std::string folder = GetAutosaveFolder();
    // Written as 3 before 1 on purpose: the answers further down then show that files are offered
    // by name and not in order of creation.
    PutScore(folder + "recover0003.enf", 63);
    PutScore(folder + "recover0001.enf", 61);
    PutScore(state / "elsewhere.enf", 99);
    std::ofstream(folder + "notes.txt") << "mine";
    std::ofstream(folder + "recover12.enf") << "mine";
    // A folder and a symbolic link with valid recovery names. Only regular files are offered, so
    // neither uses up one of the two queued answers, and the link's target is not touched.
    fs::create_directory(folder + "recover0002.enf");
    fs::create_symlink(state / "elsewhere.enf", folder + "recover0004.enf");
    // An unrelated flag that must survive: APPF_AUTOSAVE_FILE is added to it while a copy is
    // opened and taken away afterwards.
    app.m_dwAppFlags = APPF_CD_EXPORT;

    // Answers are used in the order queued: No goes to recover0001, which is deleted unopened, and
    // Yes to recover0003, which is opened and then deleted.
    script.QueueMessageBox(IDNO);
    script.QueueMessageBox(IDYES);
    RecoverAutosavedFiles();

    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, kQuestion);
        // The mask keeps the button part of the type only, so the test does not fix the icon.
        EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNO);
    }
    // The first by name was answered No; the second was opened with the flag set.
    ASSERT_EQ(app.pathsSeen.size(), 1u);
    EXPECT_EQ(app.pathsSeen[0], folder + "recover0003.enf");
    EXPECT_EQ(app.flagsSeen[0], APPF_CD_EXPORT | APPF_AUTOSAVE_FILE);
    EXPECT_EQ(app.m_dwAppFlags, APPF_CD_EXPORT);
    ASSERT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(TempoOf(app.opened[0]->GetScore()), 63);
    EXPECT_FALSE(fs::exists(folder + "recover0001.enf"));
    EXPECT_FALSE(fs::exists(folder + "recover0003.enf"));
    EXPECT_TRUE(fs::exists(folder + "notes.txt"));
    EXPECT_TRUE(fs::exists(folder + "recover12.enf"));
    EXPECT_TRUE(fs::is_directory(folder + "recover0002.enf"));
    EXPECT_TRUE(fs::is_symlink(folder + "recover0004.enf"));
    EXPECT_TRUE(fs::exists(state / "elsewhere.enf"));
    EXPECT_EQ(RecoveredPath(), "");
    // The document is still alive in app.opened, so the null comes from recovery resetting the
    // pointer, not from the document being destroyed.
    EXPECT_EQ(RecoveredDocument(), nullptr);
}

TEST_F(Autosave, ACopyThatCannotBeOpenedIsKeptAndItsPathTold) {
    const std::string path = GetAutosaveFolder() + "recover0007.enf";
    PutScore(path, 61);
    auto bytes = ly::ReadFileBytes(path);
    // Makes sure that half of the file is still a real beginning of a score and not next to
    // nothing.
    ASSERT_TRUE(bytes.has_value() && bytes->size() > 20);
    bytes->resize(bytes->size() / 2);  // the program died during a write
    ASSERT_TRUE(ly::AtomicWriteFile(path, std::span<const std::uint8_t>(*bytes)));

    script.QueueMessageBox(IDYES);
    RecoverAutosavedFiles();

    EXPECT_EQ(app.pathsSeen.size(), 1u);
    EXPECT_TRUE(app.opened.empty());
    EXPECT_EQ(app.m_dwAppFlags & APPF_AUTOSAVE_FILE, 0u);
    EXPECT_EQ(ly::ReadFileBytes(path), bytes);
    const auto boxes = script.Records("MessageBox");
    // Only the first and the last box are fixed. Others may come between them, such as a message
    // about the unreadable file.
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes.front().text, kQuestion);
    EXPECT_EQ(boxes.back().text, "The autosaved score could not be opened. It is kept in:\n" + path);
}

TEST_F(Autosave, NothingHappensWithoutTheApplication) {
    // Cleared after the fixture has set it. The 40 actions and 20 minutes below are more than the
    // default 30 and 10, so with an application both would have written a copy.
    g_pApp = nullptr;
    PutScore(GetAutosaveFolder() + "recover0001.enf", 61);
    ScoreDoc doc;
    for (int i = 0; i < 40; ++i) doc.m_autosave.OnAction();
    for (int i = 0; i < 20; ++i) doc.m_autosave.OnMinute();
    RecoverAutosavedFiles();
    EXPECT_TRUE(script.Records().empty());
    EXPECT_TRUE(fs::exists(GetAutosaveFolder() + "recover0001.enf"));
    // The one entry is the copy prepared above: it was neither offered nor deleted, and the
    // document added none of its own.
    EXPECT_EQ(ly::ListFolder(GetAutosaveFolder()).size(), 1u);
}

// The program's own new-document step: the score template under a main window.
struct AutosaveRecovery : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    lytest::TempDir state;
    lytest::ScopedEnv stateHome{"XDG_STATE_HOME", state.path().c_str()};
    CLyrano4App app;

    // The preferences and g_pApp come first, then the templates, then the frame, so that the
    // application is set up before a window is loaded.
    void SetUp() override {
        app.BuildProgramPreferences();
        app.RegisterProgramSettings();
        g_pApp = &app;
        ASSERT_TRUE(app.CreateDocTemplates());
        auto* frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(128));
        app.m_pMainWnd = frame;
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion, before it had set the main
        // window.
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        // Handles what destroying the window has posted while the application still exists.
        ly::PumpMessages();
    }
    std::vector<CLyrano4Doc*> ScoreDocuments() const {
        std::vector<CLyrano4Doc*> out;
        // GetNextDoc moves pos on and sets it to null after the last document. A document of
        // another class shows up as a null entry, which the tests check for before using it.
        for (POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition(); pos;)
            out.push_back(dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos)));
        return out;
    }
};

TEST_F(AutosaveRecovery, YesOpensTheCopyAsAnUntitledModifiedDocumentAndDeletesIt) {
    const std::string path = GetAutosaveFolder() + "recover0042.enf";
    {
        // Destroyed at the end of this block, before recovery starts. It was made outside the
        // template, so ScoreDocuments() does not list it either way.
        ScoreDoc doc;
        doc.SetTempo(65);
        ASSERT_TRUE(doc.WriteScoreFile(path));
    }
    script.QueueMessageBox(IDYES);
    RecoverAutosavedFiles();
    const auto docs = ScoreDocuments();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_NE(docs[0], nullptr);
    // The copy is deleted after opening, so the score is then only in memory. The empty path and
    // the modified flag mark it as not saved anywhere yet.
    EXPECT_EQ(std::string(docs[0]->GetPathName()), "");
    EXPECT_TRUE(docs[0]->IsModified());
    EXPECT_EQ(docs[0]->m_bRecovered, 1);
    ASSERT_NE(docs[0]->GetScore(), nullptr);
    EXPECT_EQ(TempoOf(docs[0]->GetScore()), 65);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(app.m_dwAppFlags & APPF_AUTOSAVE_FILE, 0u);
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_EQ(script.Records("MessageBox")[0].text, kQuestion);
}

TEST_F(AutosaveRecovery, ADamagedCopyOpensNothingAndIsKept) {
    const std::string path = GetAutosaveFolder() + "recover0042.enf";
    std::vector<std::uint8_t> bytes;
    {
        ScoreDoc doc;
        ASSERT_TRUE(doc.WriteScoreFile(path));
        bytes = ly::ReadFileBytes(path).value();
    }
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(ly::AtomicWriteFile(path, std::span<const std::uint8_t>(bytes)));
    script.QueueMessageBox(IDYES);
    RecoverAutosavedFiles();
    // Lets messages posted by the failed opening run before the documents are counted.
    ly::PumpMessages();
    EXPECT_TRUE(ScoreDocuments().empty());
    EXPECT_EQ(ly::ReadFileBytes(path), bytes);
    EXPECT_EQ(app.m_dwAppFlags & APPF_AUTOSAVE_FILE, 0u);
    const auto boxes = script.Records("MessageBox");
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes.back().text, "The autosaved score could not be opened. It is kept in:\n" + path);
}

// The child of the kill test: edits until a copy is autosaved, edits once more, and is killed.
TEST(AutosaveKilledChild, EditsUntilKilled) {
    const char* parentState = std::getenv(kChildStateVariable);
    // In an ordinary run of the whole program the variable is not set and the test skips itself;
    // otherwise it would kill the test run.
    if (!parentState) GTEST_SKIP() << "run by AutosaveRecovery.KilledWhileEditingTheNextStartGetsTheAutosave";
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    // The copy has to land in the parent's folder, since that is where the parent looks after the
    // kill.
    lytest::ScopedEnv stateHome("XDG_STATE_HOME", parentState);
    CLyrano4App app;
    app.BuildProgramPreferences();
    app.RegisterProgramSettings();
    g_pApp = &app;
    app.SetPreferenceInt(118, 3);
    // Kept on the heap because a document deletes its copy when it is destroyed; a failed
    // assertion that leaves the test early must not do that either.
    auto* doc = new ScoreDoc;  // never destroyed: the process dies
    const std::string path = doc->m_autosave.GetPath();
    // The third edit, 63, reaches the interval of 3 and writes the copy. The edit to 64 after it
    // is only 1 of the next 3 and is lost with the process.
    for (int bpm : {61, 62, 63}) doc->SetTempo(bpm);
    ASSERT_TRUE(ly::FileExists(path));
    doc->SetTempo(64);
    // The test program's private folders go now: nothing removes them after the kill.
    const fs::path own = fs::path(std::getenv("XDG_CONFIG_HOME")).parent_path();
    // Searching backwards from position 0 tests only the start of the name. The folder is removed
    // only if its name begins with this prefix, so a real configuration folder is left alone.
    if (own.filename().string().rfind("lytest-home-", 0) == 0) fs::remove_all(own);
    // This signal cannot be caught: no destructor and no exit handler runs, so the copy stays
    // behind as after a real crash.
    raise(SIGKILL);
}

TEST_F(AutosaveRecovery, KilledWhileEditingTheNextStartGetsTheAutosave) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // Added to the child's environment only. This process does not get the variable, so its own
    // run of the child test still skips.
    env.push_back(std::string(kChildStateVariable) + "=" + state.path().string());
    std::vector<char*> envp;
    // The pointers are taken only once env is complete. Adding a string later could move the
    // others and leave these pointing at freed memory.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=AutosaveKilledChild.EditsUntilKilled";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself instead of setting errno, so 0 is the only
    // success.
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that skipped its test or failed an assertion exits normally and is caught here with
    // its exit status; -1 stands for neither an exit nor a signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit status "
                                     << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    // The child starts with an empty profile of its own, so its only document takes number 1.
    const std::string path = GetAutosaveFolder() + "recover0001.enf";
    ASSERT_TRUE(ly::FileExists(path));
    script.QueueMessageBox(IDYES);
    RecoverAutosavedFiles();
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    EXPECT_EQ(script.Records("MessageBox")[0].text, kQuestion);
    const auto docs = ScoreDocuments();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_NE(docs[0], nullptr);
    ASSERT_NE(docs[0]->GetScore(), nullptr);
    EXPECT_EQ(TempoOf(docs[0]->GetScore()), 63);  // the edits up to the autosave, not the last one
    EXPECT_TRUE(docs[0]->IsModified());
    EXPECT_FALSE(ly::FileExists(path));
}

}  // namespace autosave_test
