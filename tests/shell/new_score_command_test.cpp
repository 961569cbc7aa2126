// File > New with the New Score dialog answered: the score the dialog showed is built, its first
// page is written as a picture for people to look at, and Cancel leaves no document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/new_score_dialog.h"
#include "editing/palette_set.h"
#include "platform/messages.h"
#include "score/measure.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/clef.h"
#include "symbols/signatures.h"
#include "tests/shell/score_app.h"

namespace new_score_command_test {

// Sends File > New to the main window and checks the document that results. The dialog runs while
// the command is being handled, so its scripted answer has to be queued before the command is
// sent. Afterwards the tests pump the remaining messages, collect the open documents from the
// score template and go down through score, part and grid to the staves and their clefs.
constexpr UINT kFileNew = 57600;
constexpr int kTypeList = 1136;
constexpr int kTitle = 1162;

struct NewScoreCommand : lytest::FramedApp {
    // A new score changes the program's edit modes; the tests after these find them as they were.
    const std::uint32_t modes = g_paletteSet.GetModeFlags();
    // The first argument selects the bits to change and the second gives their values, so the full
    // mask also switches off modes that were off before.
    ~NewScoreCommand() override { g_paletteSet.SetModeFlags(0xFFFFFFFF, modes); }

    std::vector<CLyrano4Doc*> ScoreDocuments() const {
        std::vector<CLyrano4Doc*> out;
        for (POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition(); pos;)
            out.push_back(dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos)));
        return out;
    }
    // File > New answered with system type TYPE and TITLE; the new document or null.
    CLyrano4Doc* NewScore(int type, const std::string& title) {
        script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate)
                               .Select(kTypeList, type)
                               .SetText(kTitle, title)
                               .Press(IDOK));
        frame->SendMessage(WM_COMMAND, kFileNew, 0);
        ly::PumpMessages();
        const auto docs = ScoreDocuments();
        // More than one open document gives null too, so a test that calls this twice has to close
        // the first document in between.
        return docs.size() == 1 ? docs[0] : nullptr;
    }
};

// Gives 0 when the staff, its first measure or the clef is missing, a value that none of the
// expected clef lists below contains.
int ClefOf(CStaff* staff) {
    CMeasure* first = staff ? staff->GetFirstMeasure() : nullptr;
    auto* clef = first ? dynamic_cast<CClefChunk*>(first->FindStartClef()) : nullptr;
    return clef ? clef->GetKind() : 0;
}

TEST_F(NewScoreCommand, PianoBuildsAGrandStaffOfFiveSystemsTitledAsTyped) {
    // Both modes are switched off first, so the check near the end passes only if the command
    // switched them on.
    g_paletteSet.SetModeFlags(MODE_AUTO_BEAMING | MODE_AUTO_SPACING, 0);
    CLyrano4Doc* doc = NewScore(1, "Etude");
    ASSERT_NE(doc, nullptr);
    CScore* score = doc->GetScore();
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->GetTitle(), "Etude");
    ASSERT_EQ(score->GetPartCount(), 1);
    CSystemManager* grid = score->GetPart(0)->GetGrid();
    ASSERT_EQ(grid->GetStaffCount(), 2);
    EXPECT_EQ(ClefOf(grid->GetStaff(0)), CClefChunk::kTreble);
    EXPECT_EQ(ClefOf(grid->GetStaff(1)), CClefChunk::kBass);
    // Five systems of four measures, in common time.
    EXPECT_EQ(grid->GetSystemCount(), 20);
    auto* time = dynamic_cast<CTimeSignatureChunk*>(grid->GetSystem(0)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 4);
    // Upper and lower staff of one grand staff.
    EXPECT_EQ(grid->GetStaff(0)->GetBracketing() & 0x700u, 0x300u);
    // The mask 0x700 keeps three bits: 0x300 is 0x100 with 0x200, and 0x500 is 0x100 with 0x400,
    // so the staves share one bit and differ in the other two.
    EXPECT_EQ(grid->GetStaff(1)->GetBracketing() & 0x700u, 0x500u);
    EXPECT_NE(doc->GetMidi(), nullptr);
    EXPECT_EQ(g_paletteSet.GetModeFlags() & (MODE_AUTO_BEAMING | MODE_AUTO_SPACING),
              std::uint32_t(MODE_AUTO_BEAMING | MODE_AUTO_SPACING));
    lytest::SaveFirstPage(*frame, doc, "new_score_piano.png");
}

TEST_F(NewScoreCommand, CustomBuildsTheTypedStavesSystemsAndMeasures) {
    script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate)
                           .Select(kTypeList, 14)
                           .SetText(1152, "3")
                           .SetText(1153, "2")
                           .SetText(1157, "3")
                           .Press(IDOK));
    frame->SendMessage(WM_COMMAND, kFileNew, 0);
    ly::PumpMessages();
    const auto docs = ScoreDocuments();
    ASSERT_EQ(docs.size(), 1u);
    CSystemManager* grid = docs[0]->GetScore()->GetPart(0)->GetGrid();
    ASSERT_EQ(grid->GetStaffCount(), 3);
    // The grid counts one system per measure of every line, so the typed 2 and 3 give 2 * 3 = 6,
    // as five lines of four give 20 for the piano.
    EXPECT_EQ(grid->GetSystemCount(), 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ClefOf(grid->GetStaff(i)), CClefChunk::kTreble) << i;
        EXPECT_EQ(grid->GetStaff(i)->GetTemplateIndex(), i) << i;
    }
}

TEST_F(NewScoreCommand, CancelLeavesNoDocument) {
    script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate).Press(IDCANCEL));
    frame->SendMessage(WM_COMMAND, kFileNew, 0);
    ly::PumpMessages();
    EXPECT_TRUE(ScoreDocuments().empty());
    // The answer was used, so the dialog did open; a command that did nothing would also leave no
    // document.
    EXPECT_EQ(script.PendingDialogs(), 0);
}

TEST_F(NewScoreCommand, LargerSystemTypesBuildTheirStavesAndClefs) {
    const struct {
        int type;
        const char* picture;
        // One clef per staff from the top down. Comparing whole lists checks the staff count as
        // well: 6 for type 7 and 16 for type 13.
        std::vector<int> clefs;
    } table[] = {
        {7, "new_score_satb_piano.png", {1, 1, 7, 2, 1, 2}},
        {13, "new_score_orchestra.png", {1, 1, 1, 1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 4, 2, 2}},
    };
    for (const auto& row : table) {
        CLyrano4Doc* doc = NewScore(row.type, "Etude");
        ASSERT_NE(doc, nullptr) << row.type;
        CSystemManager* grid = doc->GetScore()->GetPart(0)->GetGrid();
        std::vector<int> clefs;
        for (int i = 0; i < grid->GetStaffCount(); ++i) clefs.push_back(ClefOf(grid->GetStaff(i)));
        EXPECT_EQ(clefs, row.clefs) << row.type;
        lytest::SaveFirstPage(*frame, doc, row.picture);
        // NewScore accepts exactly one open document, so without this the second row would get
        // null. The picture is written first because doc and grid must not be used after the
        // close.
        app.CloseAllDocuments(TRUE);
        ly::PumpMessages();
    }
}

}  // namespace new_score_command_test
