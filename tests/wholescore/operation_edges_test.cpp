// The edge cases of the score operations on the whole score: what undo gives back, which
// operations merge, and the places symbols take back among their equals.
#include <gtest/gtest.h>

#include <vector>

#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;
using Bytes = std::vector<std::uint8_t>;

// Runs EDIT as one undo step and answers the step.
const CMultiOperation* Step(Edited& e, const std::function<void()>& edit) {
    e.txn.Begin(1);
    edit();
    e.txn.End();
    // The newest step in effect stands at UndoCount() - 1. An edit that records nothing adds no
    // step, so the answer would then be the step before it, or null when the history is empty. The
    // count checks below therefore need edits that do record something. The pointer belongs to the
    // undo history and is not to be deleted here.
    return e.undo.CanUndo() ? e.undo.GetGroup(e.undo.UndoCount() - 1) : nullptr;
}

// The rest is known by its id from the delete onward, and the old pointer is not used again,
// because undo may answer with another object. The values 4, 1 and flagged are what the score
// gives this rest, so the test depends on that fixture. The redo at the end shows that the
// restored rest can be found and deleted again by the same id.
TEST(OperationEdges, ADeletedRestComesBackWithItsIdTypeAndSlot) {
    Edited e;
    CRestChunk* rest = e.Voice<CRestChunk>(e.Slice(2), 1);
    const std::uint32_t id = rest->GetObjectId();
    Step(e, [&] { rest->Delete(e.txn); });
    EXPECT_EQ(e.Slice(2)->FindChild(id), nullptr);
    ASSERT_TRUE(e.undo.Undo());
    auto* back = e.Voice<CRestChunk>(e.Slice(2), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetObjectId(), id);
    EXPECT_EQ(back->GetDurationType(), 4);
    EXPECT_EQ(back->GetPermanentVoice(), 1);
    EXPECT_TRUE(back->IsFlagged());
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.Slice(2)->FindChild(id), nullptr);
}

// Operations merge when they change the same property of the same head. Accidental 0 to 128 to 8
// leaves one member whose undo gives 0, not the passing 128. Velocity 40, then 50, then accidental
// 32 leaves two members: one velocity change that ends at 50 and one accidental change.
TEST(OperationEdges, AccidentalChangesOfOneHeadMergeVelocityAndAccidentalDoNot) {
    Edited e;
    CNoteChunk* head = e.Voice<CStemChunk>(e.Slice(3), 0)->GetNotes()[0];
    ASSERT_EQ(head->GetAccidental(), 0);
    const CMultiOperation* step = Step(e, [&] {
        head->ChangeAccidental(e.txn, 128);
        head->ChangeAccidental(e.txn, 8);
    });
    EXPECT_EQ(step->GetCount(), 1u);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(head->GetAccidental(), 0);

    step = Step(e, [&] {
        head->ChangeVelocity(e.txn, 40);
        head->ChangeVelocity(e.txn, 50);
        head->ChangeAccidental(e.txn, 32);
    });
    EXPECT_EQ(step->GetCount(), 2u);
    EXPECT_EQ(head->GetVelocity(), 50);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(head->GetVelocity(), CNoteChunk::kDefaultVelocity);
    EXPECT_EQ(head->GetAccidental(), 0);
}

// A move keeps the head object itself, unlike a delete, so the same pointer is compared before and
// after. Undo has to give back the index as well as the chord: the head was number 1 in its old
// chord and must be number 1 again.
TEST(OperationEdges, AHeadMovedToAnotherChordKeepsItsId) {
    Edited e;
    CStemChunk* from = e.Voice<CStemChunk>(e.Slice(0), 0);
    CStemChunk* to = e.Voice<CStemChunk>(e.Slice(3), 0);
    CNoteChunk* head = from->GetNotes()[1];
    const std::uint32_t id = head->GetObjectId();
    Step(e, [&] { e.txn.Add(std::make_unique<COpNoteHeadChgStem>(head, to)); });
    EXPECT_EQ(head->GetStem(), to);
    EXPECT_EQ(from->FindChild(id), nullptr);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(from->FindChild(id), head);
    EXPECT_EQ(head->GetStem(), from);
    EXPECT_EQ(from->GetNotes()[1], head);
}

// The second head is inserted on the step of the first, so the step alone cannot say which comes
// first. Deleting head 0 and undoing must put it back in front of its equal, not behind it. The
// bytes are saved after the insert, so the chord with two heads is the state to return to.
TEST(OperationEdges, HeadsOnOneStepKeepTheirOrderThroughDeleteAndUndo) {
    Edited e;
    CStemChunk* chord = e.Voice<CStemChunk>(e.Slice(3), 0);
    const std::int32_t step = chord->GetNotes()[0]->GetStep();
    Step(e, [&] { InsertNoteChunk(e.txn, chord, step); });
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    const std::uint32_t first = chord->GetNotes()[0]->GetObjectId();
    const Bytes before = lytest::SaveScore(e.Score());
    Step(e, [&] { chord->GetNotes()[0]->Delete(e.txn); });
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(chord->GetNotes()[0]->GetObjectId(), first);
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

TEST(OperationEdges, AHiddenChordWithAStemAndAnImageRegionComesBackWhole) {
    Edited e;
    CStemChunk* chord = e.Voice<CStemChunk>(e.Slice(3), 0);
    // These values are set straight on the chord, outside a step, so the history knows nothing of
    // them. They must all be in place before the bytes are saved; the undo of the delete then has
    // to bring back each one that the file stores.
    ImageRegion region;
    region.Set(2, 10, 20, 30, 40);
    chord->SetImageRegion(region);
    chord->SetFlagged(1);
    chord->SetPermanentVoice(0);
    // A half note's stem kept when it became a whole note.
    chord->SetStemLength(-2222);
    chord->SetParam(CDurationChunk::kParamType, CDurationChunk::kWhole);
    const Bytes before = lytest::SaveScore(e.Score());
    Step(e, [&] { chord->Delete(e.txn); });
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

TEST(OperationEdges, ARestGivenAFreeSlotByTheSliceIsUndoneAndRedoneThere) {
    Edited e;
    CVerticalEventChunk* slice = e.Slice(3);
    int free = -1;
    // Counting down leaves the lowest free slot in free: if slots 1 and 2 are empty, v = 2 sets 2
    // and v = 1 then sets 1. That is the slot the slice must choose when the insert passes -1.
    for (int v = CVerticalEventChunk::kSlots - 1; v >= 0; --v)
        if (!slice->GetVoiceChunk(v)) free = v;
    ASSERT_GE(free, 0);
    CRestChunk* rest = nullptr;
    // The slot is chosen once, when the insert first runs. Redo must use that same slot and the
    // same id, and the last undo must find the rest that the redo made, which is why the test goes
    // undo, redo, undo.
    Step(e, [&] { rest = InsertRestChunk(e.txn, slice, -1, 6); });
    ASSERT_NE(rest, nullptr);
    const std::uint32_t id = rest->GetObjectId();
    EXPECT_EQ(rest->GetSlotIndex(), free);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(slice->FindChild(id), nullptr);
    EXPECT_EQ(slice->GetVoiceChunk(free), nullptr);
    ASSERT_TRUE(e.undo.Redo());
    ASSERT_NE(slice->GetVoiceChunk(free), nullptr);
    EXPECT_EQ(slice->GetVoiceChunk(free)->GetObjectId(), id);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(slice->FindChild(id), nullptr);
}

// A whole note has no stem to show, so the height recorded as the old one is 0. The undo therefore
// leaves the chord's own stem length at 0 after the change to 1500.
TEST(OperationEdges, AStemHeightChangeOnAWholeNoteRecordsHeightZero) {
    Edited e;
    CStemChunk* whole = e.Voice<CStemChunk>(e.Nth<CVerticalEventChunk>(e.M(e.Piano(), 2, 2)), 0);
    ASSERT_EQ(whole->GetDurationType(), CDurationChunk::kWhole);
    Step(e, [&] { whole->ChangeStemHeight(e.txn, 1500); });
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(whole->GetOwnStemLength(), 0);
}

// The ids of the bar, its start barline and its measures are noted before the delete, since the
// old pointers are not used after it. FindSystemById fills index with the place of the bar, which
// must be 1 again; a bar put back at the end would have the right id and the wrong index. The
// measures are compared in staff order.
TEST(OperationEdges, BarDeleteAndUndoAtItsIndexWithItsBarline) {
    Edited e;
    CSystem* bar = e.Bar(e.Piano(), 1);
    const std::uint32_t barId = bar->GetObjectId();
    const std::uint32_t barlineId = bar->GetStartBarline()->GetObjectId();
    std::vector<std::uint32_t> measureIds;
    for (CMeasure* m : bar->GetMeasures()) measureIds.push_back(m->GetObjectId());
    Step(e, [&] { DeleteBar(e.txn, bar); });
    EXPECT_EQ(e.Piano()->GetGrid()->FindSystemById(barId), nullptr);
    ASSERT_TRUE(e.undo.Undo());
    int index = -1;
    CSystem* back = e.Piano()->GetGrid()->FindSystemById(barId, &index);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(back->GetStartBarline()->GetObjectId(), barlineId);
    for (std::size_t s = 0; s < measureIds.size(); ++s)
        EXPECT_EQ(back->GetMeasure(int(s))->GetObjectId(), measureIds[s]);
}

// Giving a staff the name its template already shows stores an empty own name, and GetName then
// falls back to the template's name. Undoing the change to Traverso must restore that empty own
// name. If undo stored the shown text instead, GetName would look right while the own name was no
// longer empty.
TEST(OperationEdges, UndoingARenameGivesBackTheEmptyOwnName) {
    Edited e;
    CStaff* staff = e.Staff(e.Flute(), 0);
    const std::string shown = e.Score().GetVoiceTable().GetName(staff->GetTemplateIndex());
    Step(e, [&] { staff->SetNameAndAbbreviation(e.txn, shown, ""); });
    EXPECT_EQ(staff->GetOwnName(), "");
    EXPECT_EQ(staff->GetName(), shown);
    Step(e, [&] { staff->SetNameAndAbbreviation(e.txn, "Traverso", ""); });
    EXPECT_EQ(staff->GetOwnName(), "Traverso");
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(staff->GetOwnName(), "");
    EXPECT_EQ(staff->GetName(), shown);
}

TEST(OperationEdges, ADragLeavesOneResizePerBar) {
    Edited e;
    CSystem* left = e.Bar(e.Piano(), 1);
    CSystem* right = e.Bar(e.Piano(), 2);
    const std::int32_t leftWidth = left->GetNominalWidth(), rightWidth = right->GetNominalWidth();
    // The calls alternate between the two bars, so six resizes end as two members only if a resize
    // can merge with an earlier one for its bar across the other bar's operation. Each member
    // keeps the width from before the first call: the left bar goes to leftWidth + 400, and one
    // undo returns it to leftWidth, not to leftWidth + 250.
    const CMultiOperation* step = Step(e, [&] {
        for (std::int32_t delta : {100, 250, 400}) {
            left->Resize(e.txn, leftWidth + delta);
            right->Resize(e.txn, rightWidth - delta);
        }
    });
    EXPECT_EQ(step->GetCount(), 2u);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(left->GetNominalWidth(), leftWidth);
    EXPECT_EQ(right->GetNominalWidth(), rightWidth);
}

// The swap exchanges the measure objects themselves, so the pointers ossia and left stay valid and
// only their staves change. After undo the left hand's measure has its own key change with three
// accidentals again, and the byte comparison covers whatever else the swap touched.
TEST(OperationEdges, SwappedMeasuresGoBackOnUndo) {
    Edited e;
    CMeasure* ossia = e.M(e.Piano(), 0, 2);
    CMeasure* left = e.M(e.Piano(), 2, 2);
    const Bytes before = lytest::SaveScore(e.Score());
    Step(e, [&] {
        e.txn.Add(std::make_unique<COpSwapMeasures>(e.Staff(e.Piano(), 0), e.Bar(e.Piano(), 2),
                                                    e.Staff(e.Piano(), 2), e.Bar(e.Piano(), 2)));
    });
    EXPECT_EQ(e.M(e.Piano(), 0, 2), left);
    EXPECT_EQ(e.M(e.Piano(), 2, 2), ossia);
    // The left hand's key change went with its measure; the measure that came in takes the key
    // in force in the left hand (two flats).
    EXPECT_EQ(e.Key(ossia)->GetCount(), 2);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(e.M(e.Piano(), 0, 2), ossia);
    EXPECT_EQ(e.Key(left)->GetCount(), 3);
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

TEST(OperationEdges, AChunkDraggedInStepsLeavesOneMove) {
    Edited e;
    CTextChunk* text = e.First<CTextChunk>();
    // The first move is a step of its own, so the drag starts from a known position of 100. Moves
    // merge within a step but not across steps: the drag's single member runs from 100 to 250, and
    // undoing it stops at 100.
    Step(e, [&] { e.txn.Add(std::make_unique<COpMeasureChunkMove>(text, 100)); });
    const CMultiOperation* step = Step(e, [&] {
        for (std::int32_t p : {200, 300, 250}) e.txn.Add(std::make_unique<COpMeasureChunkMove>(text, p));
    });
    ASSERT_EQ(step->GetCount(), 1u);
    auto* move = dynamic_cast<const COpMeasureChunkMove*>(step->GetMembers().front().get());
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetOldPosition(), 100);
    EXPECT_EQ(move->GetNewPosition(), 250);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(text->GetPosition(), 100);

    // Changed in between by another edit: two operations.
    step = Step(e, [&] {
        e.txn.Add(std::make_unique<COpMeasureChunkMove>(text, 200));
        // The first move ended at 200 but the text now stands at 150, so joining the two moves
        // would lose the change between them.
        text->SetPosition(150);
        e.txn.Add(std::make_unique<COpMeasureChunkMove>(text, 300));
    });
    EXPECT_EQ(step->GetCount(), 2u);
}

TEST(OperationEdges, AChunkMovedBeforeItsEqualsInStepsThatMergeIsRedoneThere) {
    Edited e;
    CMeasure* m = e.M(e.Piano(), 2, 1);
    // Both marks are attached directly, outside a step, so undo never removes them. Only the moves
    // are in the history.
    auto* still = new CBreathChunk(e.txn.NextObjectId());
    still->SetPosition(0x100);
    still->AttachToMeasure(m);
    auto* moved = new CBreathChunk(e.txn.NextObjectId());
    moved->SetPosition(0x2000);
    moved->AttachToMeasure(m);
    // Both marks end at position 0x100, so the position cannot show which is first; the index in
    // the measure's list can. The merged move from 0x2000 to 0x100 must therefore also keep the
    // place among equals that the passage through 0x80 gave, or redo would lose it.
    auto before = [&] { return m->IndexOf(moved) < m->IndexOf(still); };
    // Through 0x80 to 0x100: it passes the other mark and stays before it, in one move.
    const CMultiOperation* step = Step(e, [&] {
        for (std::int32_t p : {0x80, 0x100}) e.txn.Add(std::make_unique<COpMeasureChunkMove>(moved, p));
    });
    ASSERT_EQ(step->GetCount(), 1u);
    ASSERT_TRUE(before());
    const Bytes after = lytest::SaveScore(e.Score());
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_FALSE(before());
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_TRUE(before());
    EXPECT_EQ(Differences(after, lytest::SaveScore(e.Score())), "");
}

TEST(OperationEdges, ReorderingVoicesAndUndoingAppliesTheInverseMap) {
    Edited e;
    CVerticalEventChunk* slice = e.Slice(2);
    InsertRestChunk(e.txn, slice, 2, 5);
    std::array<CDurationChunk*, 4> was{};
    for (int v = 0; v < 4; ++v) was[std::size_t(v)] = slice->GetVoiceChunk(v);
    const Bytes before = lytest::SaveScore(e.Score());
    // Slot v takes what stood in slot map[v], so {2, 0, 1, 3} puts voice 2 in slot 0, voice 0 in
    // slot 1 and voice 1 in slot 2. Three voices move in a circle, so this map is not its own
    // inverse: using it twice would put voice 1 in slot 0. An undo that merely repeated the map
    // would fail here.
    Step(e, [&] { e.txn.Add(std::make_unique<COpVeReorderVoices>(slice, std::array<int, 4>{2, 0, 1, 3})); });
    EXPECT_EQ(slice->GetVoiceChunk(0), was[2]);
    EXPECT_EQ(slice->GetVoiceChunk(1), was[0]);
    EXPECT_EQ(slice->GetVoiceChunk(2), was[1]);
    const Bytes after = lytest::SaveScore(e.Score());
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
    // The chunks carry their slot index too, and it must agree with the slot that holds them after
    // the undo.
    for (int v = 0; v < 3; ++v) EXPECT_EQ(slice->GetVoiceChunk(v)->GetSlotIndex(), v);
    // The map (1, 2, 0, 3) takes the reordered slice back as well.
    ASSERT_TRUE(e.undo.Redo());
    Step(e, [&] { e.txn.Add(std::make_unique<COpVeReorderVoices>(slice, std::array<int, 4>{1, 2, 0, 3})); });
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(after, lytest::SaveScore(e.Score())), "");
}

TEST(OperationEdges, ARestCannotBeInsertedAsAMeasureChunk) {
    Edited e;
    CMeasure* m = e.M(e.Piano(), 2, 1);
    const std::size_t chunks = m->GetChunks().size();
    e.txn.Begin(1);
    // A rest belongs in a voice slot of a slice and a clef has an insert of its own, so this
    // operation refuses both tags. Add then answers false and keeps nothing, and a step that
    // closes with no members leaves no entry in the history.
    EXPECT_FALSE(
        e.txn.Add(std::make_unique<COpMeasureChunkIns>(m, tags::kRest, 0x1000, e.txn.NextObjectId(), 0)));
    EXPECT_FALSE(
        e.txn.Add(std::make_unique<COpMeasureChunkIns>(m, tags::kClef, 0x1000, e.txn.NextObjectId(), 0)));
    e.txn.End();
    EXPECT_EQ(m->GetChunks().size(), chunks);
    EXPECT_FALSE(e.undo.CanUndo());
}

// The file must be the same after each undo, so the chunk has to return to its old place among its
// neighbours and not just to its old position. The first MIDI chunk is deleted and may come back
// as another object, so the second half moves midi[1], which was never deleted.
TEST(OperationEdges, ChunksAtOnePositionKeepTheirOrderThroughDeleteMoveAndUndo) {
    Edited e;
    CMeasure* m = e.M(e.Piano(), 1, 1);
    const std::vector<CMeasureChunk*> chunks(m->GetChunks());
    std::vector<CMidiChunk*> midi;
    for (CMeasureChunk* c : chunks)
        if (auto* event = dynamic_cast<CMidiChunk*>(c)) midi.push_back(event);
    ASSERT_EQ(midi.size(), 3u);
    const Bytes before = lytest::SaveScore(e.Score());
    Step(e, [&] { midi[0]->Delete(e.txn); });
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
    Step(e, [&] { e.txn.Add(std::make_unique<COpMeasureChunkMove>(midi[1], 0x7000)); });
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

TEST(OperationEdges, AJumpMarkComesBackAtItsPlaceWithItsPlacementAndFlag) {
    Edited e;
    CBarlineChunk* barline = e.EndBarline(e.Piano(), 3);
    // The list is a copy taken before the delete. Its first entry serves for its id only once the
    // mark is deleted; the mark is then read afresh from the barline, where it must be first of
    // the two again and not added at the end.
    const std::vector<CJumpChunk*> jumps = barline->GetJumps();
    ASSERT_EQ(jumps.size(), 2u);
    const std::uint32_t id = jumps[0]->GetObjectId();
    const Bytes before = lytest::SaveScore(e.Score());
    Step(e, [&] { jumps[0]->Delete(e.txn); });
    EXPECT_EQ(barline->FindAttached(id), nullptr);
    ASSERT_TRUE(e.undo.Undo());
    CJumpChunk* back = barline->GetJumps()[0];
    EXPECT_EQ(back->GetObjectId(), id);
    EXPECT_EQ(back->GetPlacement(), 0x8801000);
    EXPECT_EQ(back->GetXOffset(), -300);
    EXPECT_TRUE(back->IsFlagged());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

TEST(OperationEdges, MovesOfOneJumpMarkMerge) {
    Edited e;
    CJumpChunk* jump = e.EndBarline(e.Piano(), 3)->GetJumps()[1];
    const std::int32_t placement = jump->GetPlacement(), offset = jump->GetXOffset();
    // Each move sets placement and offset together, and the two moves of the second mark become
    // one member. The move of the first mark stays apart, which makes two. The undo returns the
    // values from before the first move, not 0x8801100 and 10.
    const CMultiOperation* step = Step(e, [&] {
        jump->SetPosition(e.txn, 0x8801100, 10);
        jump->SetPosition(e.txn, 0x8801200, 20);
        e.EndBarline(e.Piano(), 3)->GetJumps()[0]->SetPosition(e.txn, 0x8801300, 30);
    });
    EXPECT_EQ(step->GetCount(), 2u);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(jump->GetPlacement(), placement);
    EXPECT_EQ(jump->GetXOffset(), offset);
}

// Bars of one run share a single signature object, so comparing pointers shows which run a bar
// belongs to. When a signature goes, its bars take the one in force before them; bars 0 and 1 have
// nothing before them and get null. After an undo the signature is looked up again and known by
// its id.
TEST(OperationEdges, TimeSignatureRunsFallBackAndSplit) {
    Edited e;
    CTimeSignatureChunk* threeFour = e.Time(e.Piano(), 0);
    CTimeSignatureChunk* common = e.Time(e.Piano(), 2);
    const std::uint32_t commonId = common->GetObjectId();
    // Deleting common time: bars 2 and 3 take 3/4.
    Step(e, [&] { common->Delete(e.txn); });
    EXPECT_EQ(e.Time(e.Piano(), 2), threeFour);
    EXPECT_EQ(e.Time(e.Piano(), 3), threeFour);
    ASSERT_TRUE(e.undo.Undo());
    CTimeSignatureChunk* back = e.Time(e.Piano(), 2);
    EXPECT_EQ(back->GetObjectId(), commonId);
    EXPECT_EQ(e.Time(e.Piano(), 3), back);
    EXPECT_EQ(back->GetNumerator(), 4);
    EXPECT_TRUE(back->IsFlagged());
    // Deleting the first signature leaves its bars without one.
    Step(e, [&] { threeFour->Delete(e.txn); });
    EXPECT_EQ(e.Time(e.Piano(), 0), nullptr);
    EXPECT_EQ(e.Time(e.Piano(), 1), nullptr);
    ASSERT_TRUE(e.undo.Undo());
    // A new signature in bar 1 of the run 0-1 takes bar 1 only.
    CTimeSignatureChunk* inserted = nullptr;
    Step(e, [&] { inserted = InsertTimeSignatureChunk(e.txn, e.Bar(e.Piano(), 1), e.txn.NextObjectId()); });
    EXPECT_EQ(e.Time(e.Piano(), 0)->GetNumerator(), 3);
    EXPECT_EQ(e.Time(e.Piano(), 1), inserted);
    EXPECT_EQ(e.Time(e.Piano(), 2)->GetObjectId(), commonId);
}

// Common time begins in bar 2, and the measure asked for has a key signature beginning in it. Both
// inserts are refused before they change anything, so the history stays empty and the file keeps
// its bytes.
TEST(OperationEdges, ASignatureBeginningInABarOrMeasureIsNotReplacedByAnInsert) {
    Edited e;
    const Bytes before = lytest::SaveScore(e.Score());
    e.txn.Begin(1);
    EXPECT_FALSE(e.txn.Add(std::make_unique<COpTimeSignatureIns>(e.Bar(e.Piano(), 2), e.txn.NextObjectId())));
    EXPECT_FALSE(e.txn.Add(std::make_unique<COpKeySignatureIns>(e.M(e.Piano(), 1, 2), e.txn.NextObjectId())));
    e.txn.End();
    EXPECT_FALSE(e.undo.CanUndo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

// The delete has to record the kind and the position, because the id and the class alone would not
// tell an alto clef from another clef. The position 0x4000 is the one the score gives this clef.
TEST(OperationEdges, ADeletedAltoClefComesBackAsAnAltoClef) {
    Edited e;
    CMeasure* m = e.M(e.Piano(), 2, 2);
    CClefChunk* alto = e.Nth<CClefChunk>(m);
    ASSERT_EQ(alto->GetKind(), CClefChunk::kAlto);
    const std::uint32_t id = alto->GetObjectId();
    Step(e, [&] { alto->Delete(e.txn); });
    EXPECT_EQ(m->FindChunkById(id), nullptr);
    ASSERT_TRUE(e.undo.Undo());
    auto* back = dynamic_cast<CClefChunk*>(m->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), 4);
    EXPECT_EQ(back->GetPosition(), 0x4000);
}

}  // namespace
