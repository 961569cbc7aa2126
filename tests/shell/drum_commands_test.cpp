// The drum commands from the menus, with the program's own dialogs: Edit > Drum Set and
// Automatic Drum Track in a score (OK is one undo step named for it) and Create Automatic Drum
// Track Pattern in a MIDI document (the style file it writes), with their pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialogs/drum_set_dialog.h"
#include "dialogs/drum_track_create_dialog.h"
#include "dialogs/select_auto_drum_pattern.h"
#include "operations/undo_list.h"
#include "platform/desktop.h"
#include "platform/stringtable.h"
#include "score/drum_data.h"
#include "score/drum_set.h"
#include "score/drum_track_list.h"
#include "score/score.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace drum_commands_test {

constexpr UINT kDrumSet = 32789;
constexpr UINT kAutomaticDrumTrack = 33174;
constexpr UINT kCreatePattern = 22466;

struct DrumCommands : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        app.InstallScoreViewDialogs();
    }
    void OpenScore() {
        doc = OpenMadeScore("etude.enf", 2);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
    }
    void Send(UINT id) {
        view->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    std::string LastUndoName() const {
        const CUndoList* undo = doc->GetUndoList();
        return undo->UndoCount() ? ly::LoadStringById(undo->GetGroup(0)->GetNameId()).value_or("") : "";
    }
    static ly::DialogAnswer Picture(UINT dialog, const char* name) {
        return ly::DialogAnswer(dialog).Run(
            [name](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / name).string())); });
    }
};

// Drum Set opens on the score's table; "Default" and OK give the score the default table as the
// step "Change Drum Set"; undo brings the old one back.
TEST_F(DrumCommands, DrumSetFromTheEditMenuScreenshot) {
    OpenScore();
    ASSERT_EQ(lytest::CommandEnabled(*view, kDrumSet), TRUE);
    ScoreDrumSet& drums = doc->GetScore()->GetDrumSet();
    drums.keys[0] = 81;
    drums.keys[24] = 0;
    const ScoreDrumSet before = drums;
    script.QueueDialog(
        Picture(CDrumSetDlg::kTemplate, "drum_set_from_menu.png").Press(CDrumSetDlg::kDefault).Press(IDOK));
    Send(kDrumSet);
    EXPECT_EQ(script.Records("Dialog").size(), 1u);
    EXPECT_EQ(doc->GetScore()->GetDrumSet(), ScoreDrumSet());
    EXPECT_EQ(LastUndoName(), "Change Drum Set");
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(doc->GetScore()->GetDrumSet(), before);
}

// Automatic Drum Track lists the shipped styles; one inserted from the third measure plays there
// after OK, as the step "Change automatic drum track pattern"; Cancel changes nothing.
TEST_F(DrumCommands, AutomaticDrumTrackFromTheEditMenuScreenshot) {
    OpenScore();
    ASSERT_EQ(lytest::CommandEnabled(*view, kAutomaticDrumTrack), TRUE);
    const std::size_t steps = doc->GetUndoList()->UndoCount();
    script.QueueDialog(ly::DialogAnswer(CSelectAutoDrumPtrn::kTemplate)
                           .Select(CSelectAutoDrumPtrn::kStyles, 0)
                           .Press(CSelectAutoDrumPtrn::kInsert)
                           .Press(IDCANCEL));
    Send(kAutomaticDrumTrack);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), steps);
    EXPECT_EQ(doc->GetScore()->GetDrumTrack().CountStyles(), 0);

    std::string chosen;
    script.QueueDialog(Picture(CSelectAutoDrumPtrn::kTemplate, "automatic_drum_track_from_menu.png")
                           .Run([&chosen](HWND h) {
                               char text[260] = {};
                               LVITEM item{};
                               item.pszText = text;
                               item.cchTextMax = sizeof text;
                               ::SendDlgItemMessage(h, CSelectAutoDrumPtrn::kStyles, LVM_GETITEMTEXT, 0,
                                                    reinterpret_cast<LPARAM>(&item));
                               chosen = text;
                           })
                           .Select(CSelectAutoDrumPtrn::kStyles, 0)
                           .SetText(CSelectAutoDrumPtrn::kFrom, "3")
                           .Press(CSelectAutoDrumPtrn::kInsert)
                           .Press(IDOK));
    Send(kAutomaticDrumTrack);
    ASSERT_FALSE(chosen.empty()) << "no shipped style listed";
    const CDrumTrackList& track = doc->GetScore()->GetDrumTrack();
    ASSERT_EQ(track.GetCount(), 2);
    EXPECT_TRUE(track.GetEntry(0).IsSilent());
    EXPECT_EQ(track.GetEntry(1).GetName(), chosen);
    EXPECT_EQ(track.GetEntry(1).GetFirst(), 2);
    EXPECT_TRUE(track.GetEntry(1).HasEvents());
    EXPECT_EQ(LastUndoName(), "Change automatic drum track pattern");
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(doc->GetScore()->GetDrumTrack().CountStyles(), 0);
}

// Create Automatic Drum Track Pattern in a MIDI document: the notes of its first measure become
// a style of the user's own, which the Automatic Drum Track dialog then lists.
TEST_F(DrumCommands, CreatePatternFromTheMidiDocumentScreenshot) {
    doc = OpenMidiBytes(lytest::TwoNoteSong());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(lytest::CommandEnabled(*doc, kCreatePattern), TRUE);
    script.QueueDialog(Picture(CDrumTrackCreateDialog::kTemplate, "drum_pattern_from_menu.png")
                           .SetText(CDrumTrackCreateDialog::kName, "Menu Groove")
                           .Press(IDOK));
    doc->OnCmdMsg(kCreatePattern, CN_COMMAND, nullptr, nullptr);
    ly::PumpMessages();
    CDrumData style("Menu Groove");
    EXPECT_TRUE(style.Exists());
    ASSERT_TRUE(style.Load(true));
    EXPECT_TRUE(style.HasEvents());
    std::remove(style.GetFilePath(true).c_str());
}

}  // namespace drum_commands_test
