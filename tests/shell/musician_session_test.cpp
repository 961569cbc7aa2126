// A musician's whole session with the program as it starts: the task window's New Score, the New
// Score dialog, notes and a dynamic put in with the palettes, the mouse and the keys, undo and
// redo, Save As, Close, Open and Save again, Print and Save as PDF, Play with the chords lit while
// they sound, export as MIDI and MusicXML read by outside readers, and a MIDI file opened and
// converted to a score. The timer library runs on its virtual clock with one fake output device.
// A picture of the program is written at every step (under Xvfb, scripts/screenshots.sh, also of
// the whole screen with the palettes and dialogs).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/new_score_dialog.h"
#include "editing/palette_set.h"
#include "midi/model/midi.h"
#include "midi/performance/playback.h"
#include "platform/desktop.h"
#include "platform/dynlib.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/print.h"
#include "shell/task_dlg.h"
#include "tests/interchange/niff_file.h"
#include "tests/performance/playback_rig.h"
#include "tests/shell/insertion_session.h"
#include "tests/shell/score_app.h"
#include "tests/support/outside_readers.h"
#include "tests/support/undo_bytes.h"

namespace musician_session_test {

constexpr UINT kFileOpen = 57601;
constexpr UINT kFileClose = 57602;
constexpr UINT kFileSave = 57603;
constexpr UINT kFileSaveAs = 57604;
constexpr UINT kFilePrint = 57607;
constexpr UINT kSaveAsPdf = 34106;
constexpr UINT kFullPages = 34109;
constexpr UINT kMainView = 33199;
constexpr UINT kConvertMidi = 32890;
constexpr UINT kConvertDialog = 178;
constexpr UINT kNewScoreTask = CTaskDlg::kFirstButton + 4;
// The Save As dialog's file types of a score, from 1.
constexpr int kNativeType = 1;
constexpr int kMidi1Type = 3;
constexpr int kMusicXmlType = 4;
constexpr int kNiffType = 5;
constexpr int kFfinType = 6;
// File dialog controls.
constexpr int kFileName = 1152;
constexpr int kFileTypes = 1136;
// New Score dialog controls.
constexpr int kTitle = 1162;
constexpr int kComposer = 1163;
constexpr int kSystemTypes = 1136;
// Staff steps of a treble staff.
constexpr std::int32_t kC4 = 0x87FFE;
constexpr std::int32_t kD4 = 0x87FFF;
constexpr std::int32_t kE4 = 0x88000;
constexpr std::int32_t kF4 = 0x88001;
constexpr std::int32_t kG4 = 0x88002;
constexpr std::int32_t kBelowStaff = 0x87FF8;
// The palettes' tools: the Notes & Rests button, the half note, the Dynamics button with f.
constexpr UINT kQuarterTool = 16403;
constexpr UINT kForteTool = 16513;
constexpr int kNotesPalette = 0;
constexpr int kDynamicsPalette = 4;
constexpr int kForte = 8;

struct MusicianSession : lytest::StartedApp {
    const ly5TestControl* clock = nullptr;
    CMainFrame* frame = nullptr;
    int shots = 0;
    // The session changes the program's tools and edit modes; the tests after it find them as
    // they were.
    const std::uint32_t modes = g_paletteSet.GetModeFlags();

    // The program's own playback window and timer library, switched to the virtual clock and one
    // fake output before start-up lists the devices.
    void SetUp() override {
        CMidiPlayback* playback = GetMidiPlayback();
        ASSERT_NE(playback, nullptr);
        ASSERT_TRUE(playback->LoadMidiLibrary(app.m_environment.midiLibrary.c_str()))
            << ly::GetLastLibraryError();
        clock = playtest::LoadedTestControl();
        ASSERT_NE(clock, nullptr) << "the timer library's test control is missing";
        ASSERT_EQ(clock->UseVirtualClock(1), 1);
        ASSERT_EQ(clock->UseFakeDevices(1, 0), 1);
    }

    void TearDown() override {
        lytest::StartedApp::TearDown();
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, modes);
    }

    // The main window (and under X the whole screen) as the step's picture.
    void Shot(const std::string& step) {
        ly::PumpMessages();
        if (frame) {
            frame->UpdateWindow();
            app.OnIdle(0);
        }
        char name[64];
        std::snprintf(name, sizeof name, "session-%02d-%s", ++shots, step.c_str());
        const std::filesystem::path out = lytest::OutputDir();
        if (frame)
            EXPECT_TRUE(ly::SaveWindowPicture(frame->m_hWnd, (out / (std::string(name) + ".png")).string()));
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform && std::string(platform) == "xcb")
            EXPECT_TRUE(ly::SaveScreenPicture((out / (std::string(name) + "-screen.png")).string()));
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    std::vector<CLyrano4Doc*> Documents() const {
        std::vector<CLyrano4Doc*> docs;
        for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
            CDocTemplate* tmpl = app.GetNextDocTemplate(t);
            for (POSITION d = tmpl->GetFirstDocPosition(); d;)
                if (auto* doc = dynamic_cast<CLyrano4Doc*>(tmpl->GetNextDoc(d))) docs.push_back(doc);
        }
        return docs;
    }
    // File > Save As answered with PATH and file type TYPE.
    void SaveAs(const std::string& path, int type) {
        script.QueueDialog(
            ly::DialogAnswer("FileSave").Select(kFileTypes, type - 1).SetText(kFileName, path).Press(IDOK));
        Command(kFileSaveAs);
        EXPECT_EQ(script.PendingDialogs(), 0);
    }
    // File > Open answered with PATH; the document opened.
    CLyrano4Doc* Open(const std::string& path) {
        script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(kFileName, path).Press(IDOK));
        Command(kFileOpen);
        EXPECT_EQ(script.PendingDialogs(), 0);
        for (CLyrano4Doc* doc : Documents())
            if (doc->GetPathName() == path) return doc;
        return nullptr;
    }
    // A palette's button clicked with the mouse.
    static void ClickPaletteButton(int palette, UINT tool) {
        for (const auto& control : g_paletteSet.Palette(palette).m_controls)
            if (control->GetId() == static_cast<int>(tool)) {
                control->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
                control->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
                ly::PumpMessages();
                return;
            }
        ADD_FAILURE() << "no button " << tool << " on palette " << palette;
    }
    // The keys sounded on the fake output since the last call, in the order they started.
    std::vector<int> SoundedKeys() {
        std::vector<ly5SentMessage> sent(65536);
        sent.resize(static_cast<std::size_t>(clock->TakeSent(0, sent.data(), static_cast<int>(sent.size()))));
        std::vector<int> keys;
        for (const ly5SentMessage& m : sent)
            if ((m.message & 0xF0) == 0x90 && ((m.message >> 16) & 0x7F) != 0)
                keys.push_back(static_cast<int>((m.message >> 8) & 0x7F));
        return keys;
    }
    void RunClock(int ms) {
        for (int t = 0; t < ms; t += 10) {
            clock->AdvanceClock(10 * 1000);
            ly::PumpMessages();
        }
    }
    // The keys of the first staff's chords, bar by bar.
    static std::vector<int> ScoreKeys(CLyrano4Doc& doc) {
        std::vector<int> keys;
        insertion_session::ScoreView s(&doc);
        for (int bar = 0; bar < s.Grid()->GetSystemCount(); ++bar)
            for (CVerticalEventChunk* slice : s.Slices(bar))
                for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
                    if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(v)))
                        for (const auto* note : chord->GetNotes()) keys.push_back(note->GetPitch(true));
        return keys;
    }
};

// The notes as (key, onset in ticks of 480 a quarter).
std::vector<std::pair<int, int>> KeysAndOnsets(const std::vector<lytest::PlayedNote>& notes) {
    std::vector<std::pair<int, int>> out;
    for (const lytest::PlayedNote& n : notes) out.emplace_back(n.pitch, n.onset);
    return out;
}

TEST_F(MusicianSession, FromStartToPrintAndSound) {
    const std::vector<int> entered = {60, 62, 64, 65, 67, 64};
    // Four quarters, then two halves.
    const std::vector<std::pair<int, int>> timed = {{60, 0},    {62, 480},  {64, 960},
                                                    {65, 1440}, {67, 1920}, {64, 2880}};

    // Start: the About box of the first start, then the task window, whose New Score button
    // opens the New Score dialog, filled in and confirmed.
    script.QueueDialog(ly::DialogAnswer(CTaskDlg::kTemplate).Run([&](HWND dialog) {
        Shot("task-window");
        if (CWnd* button = CWnd::FromHandle(::GetDlgItem(dialog, kNewScoreTask))) {
            button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
            button->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        }
    }));
    script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate)
                           .Select(kSystemTypes, 0)
                           .SetText(kTitle, "Morning Song")
                           .SetText(kComposer, "A. Musician")
                           .Run([&](HWND) { Shot("new-score-dialog"); })
                           .Press(IDOK));
    ASSERT_TRUE(app.InitInstance());
    frame = app.MainFrame();
    ASSERT_NE(frame, nullptr);
    frame->MoveWindow(0, 0, 1280, 1024);
    ly::PumpMessages();
    EXPECT_EQ(script.PendingDialogs(), 0);
    std::vector<CLyrano4Doc*> docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    CLyrano4Doc* doc = docs[0];
    ASSERT_TRUE(doc->HasOwnScore());
    EXPECT_EQ(doc->GetScore()->GetTitle(), "Morning Song");
    Shot("new-score");

    // Notes: the quarter from the Notes & Rests palette (shown with F2), four clicks up from
    // middle C; the half note by its key, two clicks in the second bar.
    insertion_session::ScoreView s(doc);
    ASSERT_TRUE(s.Ready());
    s.view->SendMessage(WM_KEYDOWN, VK_F2, 1);
    ly::PumpMessages();
    EXPECT_TRUE(g_paletteSet.IsPaletteVisible(kNotesPalette));
    ClickPaletteButton(kNotesPalette, kQuarterTool);
    ASSERT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(kQuarterTool));
    const std::int32_t quarters[] = {kC4, kD4, kE4, kF4};
    for (int q = 0; q < 4; ++q) s.Click(s.PointInBar(0, s.QuarterX(0, q), quarters[q]));
    s.view->SendMessage(WM_KEYDOWN, '2', 1);
    ly::PumpMessages();
    s.Click(s.PointInBar(1, s.QuarterX(1, 0), kG4));
    s.Click(s.PointInBar(1, s.QuarterX(1, 2), kE4));
    EXPECT_EQ(ScoreKeys(*doc), entered);
    Shot("notes");

    // Ctrl+Z takes the last note back, Ctrl+Y puts it in again.
    s.CtrlKey('Z');
    EXPECT_EQ(ScoreKeys(*doc), std::vector<int>(entered.begin(), entered.end() - 1));
    s.CtrlKey('Y');
    EXPECT_EQ(ScoreKeys(*doc), entered);

    // A forte from the Dynamics palette (F8) under the first bar.
    s.view->SendMessage(WM_KEYDOWN, VK_F8, 1);
    ly::PumpMessages();
    ClickPaletteButton(kDynamicsPalette, kForteTool);
    s.Click(s.PointInBar(0, s.QuarterX(0, 0), kBelowStaff));
    const std::vector<CSimpleMeasureChunk*> marks = s.Marks(0, tags::kDynamics);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->GetKind(), kForte);
    Shot("forte");

    // Save As, Close, Open: the score comes back, its objects numbered afresh; saved, closed,
    // opened and saved again, the file keeps its bytes.
    const std::string path = (dir / "Morning Song.enf").string();
    SaveAs(path, kNativeType);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(doc->IsModified());
    const std::string saved = lytest::ReadFileBytes(path);
    Shot("saved");
    std::string reopened;
    for (int round = 0; round < 2; ++round) {
        Command(kFileClose);
        EXPECT_TRUE(Documents().empty());
        if (round == 0) Shot("closed");
        doc = Open(path);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(ScoreKeys(*doc), entered);
        Command(kFileSave);
        const std::string again = lytest::ReadFileBytes(path);
        if (round == 0)
            EXPECT_EQ(lytest::DifferencesBesideIds(lytest::FileBytes(saved.begin(), saved.end()),
                                                   lytest::FileBytes(again.begin(), again.end())),
                      "");
        else
            EXPECT_TRUE(again == reopened) << "the reopened score saved other bytes";
        reopened = again;
    }
    Shot("reopened");

    // Print to the PDF printer, and Save as PDF: every page.
    const int pages = static_cast<int>(doc->GetScore()->GetPages().size());
    const std::string printed = (dir / "printed.pdf").string();
    script.Queue("PrintDialog", IDOK, ly::PdfPrinterName());
    script.Queue("PdfOutputFile", IDOK, printed);
    Command(kFilePrint);
    EXPECT_EQ(lytest::PdfPages(printed), pages);
    const std::string pdf = (dir / "Morning Song.pdf").string();
    script.Queue("PdfOutputFile", IDOK, pdf);
    Command(kSaveAsPdf);
    EXPECT_EQ(lytest::PdfPages(pdf), pages);
    Command(kFullPages);
    Shot("full-pages");
    Command(kMainView);

    // Play: the notes sound in order and the sounding chord is lit.
    insertion_session::ScoreView played(doc);
    ASSERT_TRUE(played.Ready());
    played.Paint();
    const CSize size(900, 600);
    const std::vector<COLORREF> still = lytest::ViewPixels(*played.view, size);
    SoundedKeys();
    Command(CLyrano4Doc::kPlaybackPlay);
    ASSERT_TRUE(doc->GetMidi()->IsPlaying());
    RunClock(700);
    EXPECT_NE(lytest::ViewPixels(*played.view, size), still) << "no chord is lit while it sounds";
    Shot("playing");
    RunClock(3600);
    Command(CLyrano4Doc::kPlaybackStop);
    EXPECT_FALSE(doc->GetMidi()->IsPlaying());
    EXPECT_EQ(SoundedKeys(), entered);
    ly::PumpMessages();
    EXPECT_EQ(lytest::ViewPixels(*played.view, size), still) << "a chord stays lit after Stop";

    // Export as MIDI and as MusicXML: outside readers find the notes in order.
    const std::string mid = (dir / "Morning Song.mid").string();
    SaveAs(mid, kMidi1Type);
    const std::string xml = (dir / "Morning Song.xml").string();
    SaveAs(xml, kMusicXmlType);
    // And as NIFF and FFIN: a reader of its own walks both files, which hold a head per note.
    const std::string nif = (dir / "Morning Song.nif").string();
    SaveAs(nif, kNiffType);
    const std::string fin = (dir / "Morning Song.fin").string();
    SaveAs(fin, kFfinType);
    EXPECT_TRUE(script.Records("MessageBox").empty());
    std::string walked;
    EXPECT_TRUE(nifftest::WalksClean({nif, fin}, dir, walked)) << walked;
    for (const std::string& file : {nif, fin})
        EXPECT_EQ(nifftest::ReadFile(file).Count("note"), int(entered.size()));
    // The NIFF file opened (File > Open): a new score of the same notes.
    CLyrano4Doc* niffDoc = Open(nif);
    ASSERT_NE(niffDoc, nullptr);
    ASSERT_TRUE(niffDoc->HasOwnScore());
    EXPECT_EQ(ScoreKeys(*niffDoc), entered);
    Shot("niff-opened");
    Command(kFileClose);
    EXPECT_EQ(Documents().size(), 1u);
    if (const std::string missing = lytest::MissingReaders(); !missing.empty()) {
        std::cout << "Outside readers skipped: " << missing << "\n";
    } else {
        std::string error;
        EXPECT_EQ(KeysAndOnsets(lytest::ReadNotesWithMido(mid, dir, error)), timed) << error;
        EXPECT_EQ(KeysAndOnsets(lytest::PlayThroughMuseScore(xml, dir, error)), timed) << error;
    }

    // The MIDI file opened and converted to a new score of the same notes.
    CLyrano4Doc* midiDoc = Open(mid);
    ASSERT_NE(midiDoc, nullptr);
    EXPECT_FALSE(midiDoc->HasOwnScore());
    Shot("midi-opened");
    script.QueueDialog(ly::DialogAnswer(kConvertDialog).Press(IDOK));
    Command(kConvertMidi);
    CLyrano4Doc* converted = nullptr;
    for (CLyrano4Doc* open : Documents())
        if (open != doc && open != midiDoc) converted = open;
    ASSERT_NE(converted, nullptr);
    ASSERT_TRUE(converted->HasOwnScore());
    EXPECT_EQ(ScoreKeys(*converted), entered);
    Shot("converted");
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

}  // namespace musician_session_test
