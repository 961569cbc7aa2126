// Edits of the beams, slurs and ties of the whole score of the round-trip test, and edits of its
// bars and measures that take beamed, slurred and tied notes with them: each is one undo step,
// undo gives back the file's bytes and redo the edit's.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/long_ops.h"
#include "tests/wholescore/edited_score.h"

namespace span_edits_test {

using namespace edited;

// The whole score with its beams, slurs and ties.
struct Spanned : Edited {
    Spanned() { wholescore::BuildSpans(grid); }
};

// The N-th spanning symbol of class T in staff S of the piano.
template <class T>
T* Span(Edited& e, int s, int n = 0) {
    for (CScoreObject* object : e.Staff(e.Piano(), s)->GetLongChunks())
        if (auto* t = dynamic_cast<T*>(object); t && n-- == 0) return t;
    return nullptr;
}

// The right hand's beam of four in its second bar, the left hand's beam over the first barline.
CBeamChunkData* Four(Edited& e) { return Span<CBeamChunkData>(e, 1); }
CBeamChunkData* Over(Edited& e) { return Span<CBeamChunkData>(e, 2); }

struct Case {
    const char* name;
    std::function<void(Spanned&)> edit;
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"beam deleted", [](Spanned& e) { Four(e)->Delete(e.txn); }},
        {"beam over the barline deleted", [](Spanned& e) { Over(e)->Delete(e.txn); }},
        {"beam split after its second stem",
         [](Spanned& e) { Four(e)->SplitAfter(e.txn, Four(e)->GetStems()[1]); }},
        {"beam split before its last stem",
         [](Spanned& e) { Four(e)->SplitBefore(e.txn, Four(e)->GetStems()[3]); }},
        {"beam split and merged again",
         [](Spanned& e) {
             CBeamChunkData* beam = Four(e);
             beam->SplitAfter(e.txn, beam->GetStems()[0]);
             beam->MergeFrom(e.txn, Span<CBeamChunkData>(e, 1, 1));
         }},
        {"beam flipped", [](Spanned& e) { Four(e)->Flip(e.txn); }},
        {"dragged beam placed anew", [](Spanned& e) { Over(e)->AutoPosition(e.txn); }},
        {"beam end dragged",
         [](Spanned& e) { Four(e)->ChangeEndHeight(e.txn, Four(e)->GetEndHeight() + 512); }},
        {"beam start moved to the staff above",
         [](Spanned& e) {
             Over(e)->ChangeStartHeight(e.txn, (Over(e)->GetStartHeight() & 0xFFFFFF) | 0x20000000);
         }},
        {"chord taken out of its beam",
         [](Spanned& e) {
             e.txn.Add(std::make_unique<COpLongChunkDeassociate>(Four(e), Four(e)->GetStems()[2]));
         }},
        {"beamed chord deleted", [](Spanned& e) { Four(e)->GetStems()[1]->Delete(e.txn); }},
        {"new beam over two chords of the first bar",
         [](Spanned& e) {
             CBeamChunkData* beam = CreateBeamData(e.txn, e.Staff(e.Piano(), 1));
             ASSERT_NE(beam, nullptr);
             AssociateWithLongChunk(e.txn, beam, e.Voice<CStemChunk>(e.Slice(0), 0));
             AssociateWithLongChunk(e.txn, beam, e.Voice<CStemChunk>(e.Slice(2), 0));
             beam->AutoPosition(e.txn);
         }},
        {"slur deleted", [](Spanned& e) { Span<CSlurChunkData>(e, 1)->Delete(e.txn); }},
        {"slur over the barline deleted", [](Spanned& e) { Span<CSlurChunkData>(e, 2)->Delete(e.txn); }},
        {"slur set below its notes",
         [](Spanned& e) { Span<CSlurChunkData>(e, 1)->SetPlacement(e.txn, true); }},
        {"slur lengthening changed",
         [](Spanned& e) { Span<CSlurChunkData>(e, 2)->ChangeExtendDuration(e.txn, 60, true); }},
        {"slur curved the other way",
         [](Spanned& e) { Span<CSlurChunkData>(e, 1)->SetCurveDirection(e.txn, false); }},
        {"slur end raised",
         [](Spanned& e) { Span<CSlurChunkData>(e, 1)->ChangeEndHeight(e.txn, false, 0x8801400); }},
        {"slur start marker deleted",
         [](Spanned& e) { Span<CSlurChunkData>(e, 1)->GetStartAnchor()->Delete(e.txn); }},
        {"new slur over the first bar",
         [](Spanned& e) {
             CSlurChunkData* slur =
                 CreateSlur(e.txn, e.M(e.Piano(), 1, 0), 0x0300, e.M(e.Piano(), 1, 0), 0x6100);
             ASSERT_NE(slur, nullptr);
             slur->SetPlacement(e.txn, false);
         }},
        {"tie deleted", [](Spanned& e) { Span<CTieChunkData>(e, 1)->Delete(e.txn); }},
        {"tie turned under the heads",
         [](Spanned& e) { Span<CTieChunkData>(e, 1)->ChangeProperty(e.txn, 1, 1); }},
        {"tied head deleted", [](Spanned& e) { Span<CTieChunkData>(e, 1)->GetSecondNote()->Delete(e.txn); }},
        // bars and measures holding them
        {"bar with the beam and slur deleted", [](Spanned& e) { e.Bar(e.Piano(), 1)->Delete(e.txn); }},
        {"first bar deleted under the tie and the beam over the barline",
         [](Spanned& e) { e.Bar(e.Piano(), 0)->Delete(e.txn); }},
        {"measure of the beamed notes cleared",
         [](Spanned& e) { e.M(e.Piano(), 1, 1)->Clear(e.txn, false); }},
        {"slices of the beamed bar deleted",
         [](Spanned& e) { e.M(e.Piano(), 1, 1)->DeleteAllVerticals(e.txn); }},
        {"beamed bar made a multi-measure rest",
         [](Spanned& e) { e.Bar(e.Piano(), 1)->SetMultiRest(e.txn, 2); }},
        {"right hand deleted", [](Spanned& e) { e.Staff(e.Piano(), 1)->Delete(e.txn); }},
        {"new tie over the left hand's bars",
         [](Spanned& e) {
             CNoteChunk* from = Over(e)->GetStems()[0]->GetNotes()[0];
             CStemChunk* whole = e.Voice<CStemChunk>(e.Nth<CVerticalEventChunk>(e.M(e.Piano(), 2, 2)), 0);
             ASSERT_NE(whole, nullptr);
             from->CreateTie(e.txn, whole->GetNotes()[0], false);
         }},
    };
    return cases;
}

// The score's file after the step, once its spanning symbols are laid out again as the program
// lays them out after every edit, undo and redo (the curves and lengths they keep in the file
// follow their notes).
Bytes LaidOut(Edited& e) {
    for (int p = 0; p < e.Score().GetPartCount(); ++p)
        for (CStaff* staff : e.Score().GetPart(p)->GetGrid()->GetStaves()) {
            staff->RefreshLongChunks();
            staff->RefreshLongChunksGeometry();
        }
    return lytest::SaveScore(e.Score());
}

TEST(SpanEdits, EveryEditUndoesAndRedoesToTheSameBytes) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        Spanned e;
        ASSERT_NE(Four(e), nullptr);
        ASSERT_NE(Over(e), nullptr);
        const Bytes before = LaidOut(e);
        ASSERT_TRUE(Record(e, [&](Edited&) { c.edit(e); }));
        const Bytes after = LaidOut(e);
        EXPECT_NE(after, before);
        ASSERT_TRUE(e.undo.Undo());
        EXPECT_EQ(Differences(before, LaidOut(e)), "") << "undo";
        ASSERT_TRUE(e.undo.Redo());
        EXPECT_EQ(Differences(after, LaidOut(e)), "") << "redo";
        ASSERT_TRUE(e.undo.Undo());
        EXPECT_EQ(Differences(before, LaidOut(e)), "") << "undo again";
    }
}

}  // namespace span_edits_test
