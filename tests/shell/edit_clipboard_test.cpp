// Edit > Select All, Copy, Cut, Delete, Paste and Paste Replace in the score view: the selection
// goes into the program's score clipboard, which keeps it after its score is closed, and a click
// in the paste mode pastes it into another score in one undo step.
#include <gtest/gtest.h>

#include "dialogs/paste_dialog.h"
#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score_clipboard.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/slice.h"
#include "tests/shell/score_app.h"
#include "tests/support/undo_bytes.h"

namespace edit_clipboard_test {

constexpr UINT kCopy = 57634, kCut = 57635, kPaste = 57637, kPasteReplace = 57639, kDelete = 57632,
               kSelectAll = 57642;

struct EditClipboard : lytest::FramedApp {
    CLyrano4Doc* OpenChords(const std::string& name) {
        const std::string path = (dir / name).string();
        {
            lytest::ChordDoc made;
            if (!made.Prepare() || !made.WriteScoreFile(path)) return nullptr;
        }
        return OpenScore(path);
    }
    static void Send(CLyrano4Doc* doc, UINT id) {
        FirstView(doc)->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    static int Slices(CLyrano4Doc* doc) {
        int n = 0;
        for (CSystem* bar : doc->GetScore()->GetPart(0)->GetGrid()->GetSystems())
            for (CMeasure* m : bar->GetMeasures())
                for (CMeasureChunk* chunk : m->GetChunks())
                    n += dynamic_cast<CVerticalEventChunk*>(chunk) != nullptr;
        return n;
    }
};

// Select All and Copy in one score, the score closed, Paste and a click on the other score's
// final barline: the paste options dialog asks (Insert new bars), the 24 bars come after the
// 24 there, and one undo gives the file back.
TEST_F(EditClipboard, CopyFromOneScoreAndPasteIntoAnother) {
    CLyrano4Doc* source = OpenChords("a.enf");
    CLyrano4Doc* target = OpenChords("b.enf");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(lytest::CommandEnabled(*FirstView(source), kCopy));
    Send(source, kSelectAll);
    EXPECT_TRUE(lytest::CommandEnabled(*FirstView(source), kCopy));
    Send(source, kCopy);
    ASSERT_FALSE(app.m_pScoreClipboard->IsEmpty());
    EXPECT_EQ(app.m_pScoreClipboard->GetPart()->GetGrid()->GetSystemCount(), 24);
    source->OnCloseDocument();
    ly::PumpMessages();

    const lytest::FileBytes before = lytest::SaveScore(*target->GetScore());
    Send(target, kPaste);
    EXPECT_TRUE(g_paletteSet.GetModeFlags() & MODE_PASTE);
    CSystemManager* grid = target->GetScore()->GetPart(0)->GetGrid();
    HitRect hit;
    hit.chunk = grid->GetLastSystem()->GetEndBarline();
    script.QueueDialog(
        ly::DialogAnswer(CDialogPaste::kTemplate).Check(CDialogPaste::kInsertNewBars).Press(IDOK));
    FirstView(target)->GetEditor()->PasteAtSymbol(&hit, false);
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_EQ(grid->GetSystemCount(), 48);
    EXPECT_EQ(Slices(target), 2 * 2 * 4 * 24);
    ASSERT_TRUE(target->GetUndoList()->Undo());
    EXPECT_EQ(lytest::Differences(before, lytest::SaveScore(*target->GetScore())), "");
    g_paletteSet.SetExclusiveMode(MODE_INSERT);
}

// "Show this dialog before each paste" unticked lasts: the next Paste command pastes bars without
// the dialog, and Program Preferences shows the choice.
TEST_F(EditClipboard, ThePasteDialogUntickedStaysAwayForLaterPastes) {
    CLyrano4Doc* doc = OpenChords("a.enf");
    ASSERT_NE(doc, nullptr);
    CSystemManager* grid = doc->GetScore()->GetPart(0)->GetGrid();
    FirstView(doc)->GetEditor()->SelectAll(0, 0, -1);
    Send(doc, kCopy);
    ASSERT_FALSE(app.m_pScoreClipboard->IsEmpty());
    ASSERT_TRUE(app.GetPreferenceBool(CScoreClipboard::kShowDialogSetting));
    const int bars = grid->GetSystemCount();
    const std::size_t asked = script.Records("Dialog").size();
    for (int paste = 0; paste < 2; ++paste) {
        SCOPED_TRACE(paste);
        if (paste == 0)
            script.QueueDialog(ly::DialogAnswer(CDialogPaste::kTemplate)
                                   .Check(CDialogPaste::kInsertNewBars)
                                   .Check(CDialogPaste::kShowAgain, 0)
                                   .Press(IDOK));
        Send(doc, kPaste);
        HitRect hit;
        hit.chunk = grid->GetLastSystem()->GetEndBarline();
        FirstView(doc)->GetEditor()->PasteAtSymbol(&hit, false);
        EXPECT_EQ(script.PendingDialogs(), 0);
        EXPECT_EQ(script.Records("Dialog").size(), asked + 1);
        EXPECT_EQ(grid->GetSystemCount(), bars + paste + 1);
        EXPECT_FALSE(app.GetPreferenceBool(CScoreClipboard::kShowDialogSetting));
    }
    g_paletteSet.SetExclusiveMode(MODE_INSERT);
}

// Cut empties the bars it copied in one step; with nothing selected it deletes nothing. Delete
// removes the selection without touching the clipboard.
TEST_F(EditClipboard, CutDeletesOnlyWhatItCopied) {
    CLyrano4Doc* doc = OpenChords("a.enf");
    ASSERT_NE(doc, nullptr);
    const int slices = Slices(doc);
    Send(doc, kCut);
    EXPECT_EQ(Slices(doc), slices);
    EXPECT_TRUE(app.m_pScoreClipboard->IsEmpty());

    Send(doc, kSelectAll);
    EXPECT_TRUE(FirstView(doc)->GetEditor()->HasSelection());
    EXPECT_TRUE(lytest::CommandEnabled(*FirstView(doc), kCut));
    Send(doc, kCut);
    EXPECT_EQ(Slices(doc), 0);
    EXPECT_FALSE(app.m_pScoreClipboard->IsEmpty());
    ASSERT_TRUE(doc->GetUndoList()->Undo());
    EXPECT_EQ(Slices(doc), slices);

    app.m_pScoreClipboard->Clear();
    Send(doc, kSelectAll);
    Send(doc, kDelete);
    EXPECT_EQ(Slices(doc), 0);
    EXPECT_TRUE(app.m_pScoreClipboard->IsEmpty());
}

// Paste Replace at a slice: the fragment's first music lands there and what lay under it goes.
TEST_F(EditClipboard, PasteReplaceAtASlice) {
    CLyrano4Doc* doc = OpenChords("a.enf");
    ASSERT_NE(doc, nullptr);
    const int slices = Slices(doc);
    CSystemManager* grid = doc->GetScore()->GetPart(0)->GetGrid();
    FirstView(doc)->GetEditor()->SelectAll(0, 0, -1);
    Send(doc, kCopy);
    ASSERT_FALSE(app.m_pScoreClipboard->IsEmpty());
    EXPECT_EQ(app.m_pScoreClipboard->GetPart()->GetGrid()->GetSystemCount(), 1);

    Send(doc, kPasteReplace);
    EXPECT_TRUE(g_paletteSet.GetModeFlags() & MODE_PASTE_REPLACE);
    HitRect hit;
    CMeasure* into = grid->GetSystem(5)->GetMeasure(0);
    hit.chunk = into->GetChunks().front();
    FirstView(doc)->GetEditor()->PasteAtSymbol(&hit, true);
    EXPECT_EQ(Slices(doc), slices);
    EXPECT_EQ(doc->GetUndoList()->GetGroupCount(), 1u);
    g_paletteSet.SetExclusiveMode(MODE_INSERT);
}

}  // namespace edit_clipboard_test
