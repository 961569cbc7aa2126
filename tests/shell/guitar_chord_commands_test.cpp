// The guitar-chord tool and Edit > Guitar Chord Library with the program's own dialog: a chord
// placed with the tool, its diagram changed in the dialog, saved, closed and opened again: the
// chord and its diagram come back as edited, and the page shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialogs/guch_edit_sheet.h"
#include "dialogs/guch_main_dialog.h"
#include "editing/palette_set.h"
#include "platform/datafiles.h"
#include "platform/desktop.h"
#include "platform/propsheet.h"
#include "score/measure.h"
#include "shell/lyrano_view.h"
#include "symbols/guitar_chord.h"
#include "tests/shell/insertion_session.h"
#include "tests/shell/score_app.h"

namespace guitar_chord_commands_test {

constexpr UINT kGuitarChordTool = 16531;
constexpr UINT kGuitarChordLibrary = 149;
constexpr std::int32_t kAboveStaff = 0x8800C;

// The guitar-chord symbols of bar BAR, in order.
std::vector<CGuitarChordChunk*> Chords(insertion_session::ScoreView& s, int bar) {
    std::vector<CGuitarChordChunk*> chords;
    for (CScoreObject* object : s.Measure(bar)->GetChunks())
        if (auto* chord = dynamic_cast<CGuitarChordChunk*>(object)) chords.push_back(chord);
    return chords;
}

struct GuitarChordCommands : lytest::FramedApp {
    CGuitarChunkData savedCurrent = CPaletteSet::s_currentChord;
    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        app.InstallScoreViewDialogs();
        std::filesystem::remove(ly::UserDataFilePath(CGuchLibrary::kUserFile));
        CPaletteSet::s_currentChord = CGuitarChunkData();
    }
    void TearDown() override {
        g_paletteSet.ResetToolChecks(true);
        CPaletteSet::s_currentChord = savedCurrent;
        lytest::FramedApp::TearDown();
    }
    void Shot(const std::string& name) {
        ly::PumpMessages();
        frame->UpdateWindow();
        EXPECT_TRUE(ly::SaveWindowPicture(frame->m_hWnd, (lytest::OutputDir() / (name + ".png")).string()));
    }
};

TEST_F(GuitarChordCommands, PlaceEditSaveAndReopenScreenshot) {
    frame->MoveWindow(0, 0, 1100, 800);
    NewPartDescription part = insertion_session::Part({{0, 2 | 16 | 32, 1, 2}}, 1, 2);
    const std::string path = (dir / "chords.enf").string();
    CLyrano4Doc* doc = OpenScore(insertion_session::WriteNewScore(path, part, "Chords"));
    ASSERT_NE(doc, nullptr);
    CGuitarChunkData edited;
    {
        insertion_session::ScoreView s(doc);
        ASSERT_TRUE(s.Ready());
        EXPECT_EQ(lytest::CommandEnabled(*s.view, kGuitarChordLibrary), TRUE);
        // The tool's first chord is the shipped library's second one; Change moves the lowest
        // string's marker to the fifth fret... of a diagram of four rows: its third.
        script.QueueDialog(ly::DialogAnswer(CGuchMainDlg::kTemplate)
                               .Run([](HWND h) {
                                   EXPECT_TRUE(ly::SaveWindowPicture(
                                       h, (lytest::OutputDir() / "guitar_chord_from_tool.png").string()));
                               })
                               .Press(CGuchMainDlg::kChange)
                               .Press(IDOK));
        script.QueueDialog(
            ly::DialogAnswer("PropertySheet")
                .Run([](HWND h) {
                    auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandle(h));
                    auto* page = sheet ? dynamic_cast<CGuchTabDlg*>(sheet->GetActivePage()) : nullptr;
                    ASSERT_NE(page, nullptr);
                    HWND diagram = page->GetDiagram().m_hWnd;
                    ::UpdateWindow(diagram);
                    const auto& xs = page->GetDiagram().StringX();
                    const auto& ys = page->GetDiagram().FretY();
                    ASSERT_GE(ys.size(), 4u);
                    // String 6 (the highest) gets a dot on the third fret row; string 1 is muted.
                    ::SendMessage(diagram, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xs.back() + 1, ys[3] - 3));
                    ::SendMessage(page->m_hWnd, WM_COMMAND, MAKEWPARAM(guch::kMuteMarker, BN_CLICKED), 0);
                    ::SendMessage(diagram, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xs.front() + 1, ys[0] - 6));
                    ::UpdateWindow(diagram);
                    EXPECT_TRUE(ly::SaveWindowPicture(
                        h, (lytest::OutputDir() / "guitar_chord_change_sheet.png").string()));
                })
                .Press(IDOK));
        s.Tool(kGuitarChordTool);
        ASSERT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(kGuitarChordTool));
        s.Click(s.ClientPoint(s.QuarterX(0, 0), kAboveStaff));
        EXPECT_EQ(script.PendingDialogs(), 0);
        const std::vector<CGuitarChordChunk*> chords = Chords(s, 0);
        ASSERT_EQ(chords.size(), 1u);
        edited = chords[0]->GetRecord();
        EXPECT_NE(edited.root, 0);
        const int strings = edited.GetStringCount();
        ASSERT_GE(strings, 4);
        EXPECT_EQ(edited.strings[strings - 1] & 0x3F, 0x13);
        EXPECT_EQ(edited.strings[0] & 0x3F, 0x20);
        // The program's current chord is the one placed.
        EXPECT_EQ(CPaletteSet::s_currentChord, edited);
        g_paletteSet.ResetToolChecks(true);
        s.Paint();
        Shot("guitar_chord_placed");
    }
    ASSERT_TRUE(doc->DoFileSave());
    doc->OnCloseDocument();
    ly::PumpMessages();
    doc = OpenScore(path);
    ASSERT_NE(doc, nullptr);
    insertion_session::ScoreView s(doc);
    ASSERT_TRUE(s.Ready());
    const std::vector<CGuitarChordChunk*> chords = Chords(s, 0);
    ASSERT_EQ(chords.size(), 1u);
    EXPECT_EQ(chords[0]->GetRecord(), edited);
    s.Paint();
    Shot("guitar_chord_reopened");
    // The changed library went back to the user's file.
    CGuchLibrary saved;
    EXPECT_GT(saved.LoadFile(ly::UserDataFilePath(CGuchLibrary::kUserFile)), 0);
}

}  // namespace guitar_chord_commands_test
