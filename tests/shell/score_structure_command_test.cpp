// Edit > Score Structure over open scores: Cancel makes nothing; "Apply to New" makes one new
// score document per document box, each in its own window, and the open scores stay unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/score_structure_dialog.h"
#include "score/measure.h"
#include "score/staff.h"
#include "tests/shell/score_app.h"
#include "tests/support/undo_bytes.h"

namespace score_structure_command_test {

constexpr UINT kScoreStructure = 32820;

struct ScoreStructureCommand : lytest::FramedApp {
    std::vector<CLyrano4Doc*> ScoreDocuments() const {
        std::vector<CLyrano4Doc*> out;
        for (POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition(); pos;)
            out.push_back(dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos)));
        return out;
    }
    // A two-staff piano score of chords written as NAME and opened.
    CLyrano4Doc* OpenChords(const std::string& name) {
        const std::string path = (dir / name).string();
        {
            lytest::ChordDoc made;
            if (!made.Prepare() || !made.WriteScoreFile(path)) return nullptr;
        }
        return OpenScore(path);
    }
    void Run(int answer) {
        script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate).Press(answer));
        frame->SendMessage(WM_COMMAND, kScoreStructure, 0);
        ly::PumpMessages();
    }
};

TEST_F(ScoreStructureCommand, CancelMakesNoDocumentAndLeavesNoFlag) {
    ASSERT_NE(OpenChords("a.enf"), nullptr);
    Run(IDCANCEL);
    EXPECT_EQ(ScoreDocuments().size(), 1u);
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_EQ(app.m_dwAppFlags & APPF_FROM_SCORE_STRUCTURE, 0u);
    EXPECT_FALSE(app.m_bStructureBusy);
    EXPECT_EQ(CScoreStructure4::GetLive(), nullptr);
}

// Two open scores applied as they are: two new scores of one part of two staves named like the
// source staves, with their music, in windows of their own; the sources keep their bytes.
TEST_F(ScoreStructureCommand, ApplyToNewMakesAScorePerDocumentAndKeepsTheSources) {
    CLyrano4Doc* first = OpenChords("a.enf");
    CLyrano4Doc* second = OpenChords("b.enf");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const lytest::FileBytes bytes[2] = {lytest::SaveScore(*first->GetScore()),
                                        lytest::SaveScore(*second->GetScore())};
    Run(IDOK);
    const std::vector<CLyrano4Doc*> docs = ScoreDocuments();
    ASSERT_EQ(docs.size(), 4u);
    EXPECT_EQ(lytest::SaveScore(*first->GetScore()), bytes[0]);
    EXPECT_EQ(lytest::SaveScore(*second->GetScore()), bytes[1]);
    EXPECT_FALSE(first->IsModified());
    for (CLyrano4Doc* made : {docs[2], docs[3]}) {
        ASSERT_NE(made->GetScore(), nullptr);
        ASSERT_EQ(made->GetScore()->GetPartCount(), 1);
        CPart* part = made->GetScore()->GetPart(0);
        CPart* source = first->GetScore()->GetPart(0);
        EXPECT_EQ(part->GetName(), source->GetName());
        ASSERT_EQ(part->GetGrid()->GetStaffCount(), 2);
        EXPECT_EQ(part->GetGrid()->GetSystemCount(), source->GetGrid()->GetSystemCount());
        for (int s = 0; s < 2; ++s) {
            CStaff* staff = part->GetGrid()->GetStaff(s);
            EXPECT_EQ(staff->GetName(), source->GetGrid()->GetStaff(s)->GetName());
            EXPECT_EQ(staff->GetMeasureAt(0)->GetChunks().size(),
                      source->GetGrid()->GetStaff(s)->GetMeasureAt(0)->GetChunks().size());
        }
        EXPECT_GT(part->GetPageCount(), 0);
        EXPECT_NE(FirstView(made), nullptr);
        EXPECT_NE(made->GetMidi(), nullptr);
    }
    EXPECT_EQ(app.m_dwAppFlags & APPF_FROM_SCORE_STRUCTURE, 0u);
    EXPECT_FALSE(app.m_bStructureBusy);
    EXPECT_EQ(CScoreStructure4::GetLive(), nullptr);
    // The first page of a new score, for people to look at.
    CLyrano4View* view = FirstView(docs[3]);
    ASSERT_NE(view, nullptr);
    frame->MoveWindow(0, 0, 1000, 1300);
    if (CFrameWnd* child = view->GetParentFrame()) child->MoveWindow(0, 0, 960, 1220);
    ly::PumpMessages();
    view->UpdateWindow();
    EXPECT_TRUE(lytest::SaveViewPicture(*view, CSize(900, 1160),
                                        (lytest::OutputDir() / "score_structure_new_score.png").string()));
}

// The flag the structure sets is never left for a plain File New, even when no structure is live.
TEST_F(ScoreStructureCommand, AStructureNewWithoutALiveStructureMakesNothing) {
    app.m_dwAppFlags |= APPF_FROM_SCORE_STRUCTURE;
    app.OnFileNew();
    ly::PumpMessages();
    EXPECT_TRUE(ScoreDocuments().empty());
    EXPECT_EQ(app.m_dwAppFlags & APPF_FROM_SCORE_STRUCTURE, 0u);
}

}  // namespace score_structure_command_test
