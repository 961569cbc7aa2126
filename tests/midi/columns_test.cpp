/*
 * Builds small parts in a fresh Document for each test and checks how a chain of MIDI columns
 * keeps time: bar lengths, start ticks, indexes and the signatures in force. One stub stands in
 * for a score bar, so a column can take its length from a linked peer. Other tests convert between
 * ticks and bar, beat and tick, edit columns and tracks, and read the notifications collected in
 * doc.hints. The expected numbers mostly rest on 120 ticks a quarter, which makes a 4/4 bar 480
 * ticks long. Columns can hold several bars, so a bar number and a column's place in the chain may
 * differ.
 */
#include <gtest/gtest.h>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi_fixture.h"
#include "score/grid_seams.h"
#include "score/measure.h"

using miditest::Document;
using miditest::ProgramSettings;

namespace {

// A score bar as a column's peer: only its length matters here.
struct FakeBar : CScoreObject, ly::IMeasureBar {
    // Measured in score units, not ticks. The linked column test sets three quarters as 3 * 43008.
    std::int32_t length = CMeasure::kWholeNote;
    FakeBar() : CScoreObject(0, 1) {}
    int GetBarIndex() const override { return 0; }
    std::int32_t GetTimeSignatureLength() const override { return length; }
    std::int32_t GetBarWidth() const override { return 0; }
    std::int32_t GetLeftInset() const override { return 0; }
    std::int32_t GetRightInset() const override { return 0; }
    std::int32_t GetNominalWidth() const override { return 0; }
    void RecomputeTimes() override {}
    void SetMeasureAt(int, CMeasure*) override {}
    void RemoveMeasure(CMeasure*) override {}
    int IndexOfMeasure(const CMeasure*) const override { return -1; }
    CMeasure* GetNeighbourBarMeasure(int, int) const override { return nullptr; }
    // The column is reached through the generic peer link, so this bar answers with whatever
    // SetPeer stored.
    CMidiSyncObject* GetMidiSystem() const override { return GetPeer(); }
    CChunk* GetBarline(bool) const override { return nullptr; }
    CChunk* GetTimeSignatureChunk() const override { return nullptr; }
    CMeasure* GetMeasureBelow(const CMeasure*, bool) const override { return nullptr; }
    CMeasure* GetMeasureAbove(const CMeasure*, bool) const override { return nullptr; }
};

TEST(MidiColumns, NewColumnOfAThreeTrackPart) {
    Document doc;
    CMidiPart* part = doc.MakePart(3, 0);
    CMidiSystem* column = part->AppendSystem(false);
    ASSERT_EQ(column->GetMeasureSlotCount(), 3);
    // Appending with false opens a slot for each track but puts no measure in it.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(column->GetMeasureAtIndex(t), nullptr);
    EXPECT_EQ(column->GetTimeSignature(), (MidiTimeSignature{4, 4, 120, 8}));
    EXPECT_EQ(column->GetBarCount(), 1);
    EXPECT_TRUE(column->HasOwnTimeSignature());
    // Four beats of 120 ticks each.
    EXPECT_EQ(column->GetLength(), 480);
    EXPECT_EQ(column->GetIndex(), 0);
}

TEST(MidiColumns, BarCountIsAtLeastOne) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 2);
    CMidiSystem* first = part->GetFirstSystem();
    first->SetBarCount(0);
    // Zero is raised to one, so a column never loses its length through its bar count.
    EXPECT_EQ(first->GetBarCount(), 1);
    first->SetBarCount(3);
    EXPECT_EQ(first->GetLength(), 1440);
    // Changing the bar count moves the columns behind it: three bars of 480 ticks put the next
    // start at 1440.
    EXPECT_EQ(first->GetNext()->GetStartTick(), 1440);
    // A trailing multi-bar column counts all its bars.
    part->GetLastSystem()->SetBarCount(4);
    // Bars are counted here, not columns: three in the first and four in the last.
    EXPECT_EQ(part->CountSystems(), 7);
    // The index is also in bars. The last column is second in the chain, but three bars come
    // before it.
    EXPECT_EQ(part->GetSystemIndex(part->GetLastSystem()), 3);
}

TEST(MidiColumns, LinkedColumnTakesItsBarsDuration) {
    Document doc;
    doc.midi.SetTicksPerQuarter(480);
    CMidiPart* part = doc.MakePart(1, 1);
    CMidiSystem* column = part->GetFirstSystem();
    FakeBar bar;
    bar.length = 3 * 43008;
    bar.SetPeer(column);
    // While the column has its own signature, the linked bar's three quarters are ignored: 4/4 at
    // 480 ticks a quarter gives 1920.
    EXPECT_EQ(column->GetBarLength(), 1920);
    column->SetOwnTimeSignature(false);
    // Without its own signature the column converts the peer's length: three quarters of 480 ticks
    // are 1440.
    EXPECT_EQ(column->GetBarLength(), 1440);
    // The bar is declared after the document and so is destroyed before it. Cutting the link first
    // keeps the column from pointing at a dead peer.
    bar.UnlinkMidiPeer();
}

TEST(MidiColumns, RemovingAMiddleColumnRechainsStartsAndIndexes) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 3);
    CMidiSystem* first = part->GetSystemAt(0);
    CMidiSystem* middle = part->GetSystemAt(1);
    CMidiSystem* third = part->GetSystemAt(2);
    CMidiMeasure* gone = middle->GetMeasureAtIndex(1);
    ASSERT_NE(gone, nullptr);
    // Removal unhooks the column without deleting it, which leaves it to this test to delete at
    // the end.
    part->RemoveSystem(middle, false);
    EXPECT_EQ(part->GetSystemCount(), 2);
    EXPECT_EQ(third->GetStartTick(), first->GetEndTick());
    EXPECT_EQ(third->GetIndex(), 1);
    EXPECT_EQ(first->GetNext(), third);
    // A free part has no score side: the column's measures left with it.
    EXPECT_EQ(part->GetTrack(1)->GetMeasureCount(), 2);
    // The track's own measure list must close up in step with the columns, so its second measure
    // is now the third column's.
    EXPECT_EQ(part->GetTrack(1)->GetMeasureByIndex(1), third->GetMeasureAtIndex(1));
    delete middle;
}

TEST(MidiColumns, FindSystemAt) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 0);
    EXPECT_EQ(part->FindSystemAt(0, true), nullptr);
    part->AppendSystem(true);
    part->AppendSystem(true);
    EXPECT_EQ(part->FindSystemAt(0, true), part->GetFirstSystem());
    // Tick 480 is both the end of the first column and the start of the second. False picks the
    // column that starts there, true the one that ends there.
    EXPECT_EQ(part->FindSystemAt(480, false), part->GetLastSystem());
    EXPECT_EQ(part->FindSystemAt(480, true), part->GetFirstSystem());
    // The search may begin at any column and walks either way: back from the last for tick 100,
    // forward from the first for 700.
    EXPECT_EQ(part->FindSystemAtFrom(part->GetLastSystem(), 100, false), part->GetFirstSystem());
    EXPECT_EQ(part->FindSystemAtFrom(part->GetFirstSystem(), 700, false), part->GetLastSystem());
}

TEST(MidiColumns, InsertedColumnContinuesThePreviousSignature) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 1);
    part->GetFirstSystem()->SetTimeSignature({3, 4, 24, 8});
    CMidiSystem* next = part->AppendSystem(true);
    EXPECT_EQ(next->GetTimeSignature(), (MidiTimeSignature{3, 4, 24, 8}));
    EXPECT_EQ(next->GetLength(), 360);
    // The signature is inherited, not copied as an event: the new column reports 3/4, while the
    // event stays in the first column.
    EXPECT_EQ(next->FindTimeSignatureEvent(), nullptr);
    ASSERT_NE(part->GetFirstSystem()->FindTimeSignatureEvent(), nullptr);
}

TEST(MidiColumns, BarBeatTickDisplay) {
    Document doc;
    doc.MakePart(1, 2);
    {
        // Setting 0 shows bar, beat and tick, and setting 1 plain ticks. The inner block ends this
        // object's life before the next one is made.
        ProgramSettings settings(0);
        EXPECT_EQ(doc.midi.FormatTick(0), "1:1:0000");
        EXPECT_EQ(doc.midi.FormatTick(130), "1:2:0010");
        // Bars and beats count from one. Tick 1000 is two bars of 480 plus 40, which lies past the
        // last column, so counting goes on into a third bar.
        EXPECT_EQ(doc.midi.FormatTick(1000), "3:1:0040");
    }
    ProgramSettings settings(1);
    EXPECT_EQ(doc.midi.FormatTick(130), "130");
}

TEST(MidiColumns, ParseTick) {
    Document doc;
    doc.MakePart(1, 2);
    {
        ProgramSettings settings(0);
        EXPECT_EQ(doc.midi.ParseTick("2:1:0"), 480);
        // Bars are typed from one, so bar 0 is refused with -1.
        EXPECT_EQ(doc.midi.ParseTick("0:1:0"), -1);
        EXPECT_EQ(doc.midi.ParseTick("1:2:10"), 130);
        // A bar past the columns continues with the last bar length.
        EXPECT_EQ(doc.midi.ParseTick("5:1:0"), 1920);
    }
    ProgramSettings settings(1);
    EXPECT_EQ(doc.midi.ParseTick("abc"), -1);
    // Leading digits are enough and the rest is ignored. Text with no leading digit gives -1,
    // which keeps a failure distinct from a valid 0.
    EXPECT_EQ(doc.midi.ParseTick("12abc"), 12);
    EXPECT_EQ(doc.midi.ParseTick("0"), 0);
}

TEST(MidiColumns, BeatsPastTheBarCarryIntoLaterBars) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 3);
    // Unlike the displayed text, these arguments count from zero: beat 5 of bar 0 is 5 * 120 =
    // 600, already inside the second bar.
    EXPECT_EQ(part->BarBeatTickToTick(0, 5, 0), 600);
    EXPECT_EQ(part->BarBeatTickToTick(1, 9, 3), 480 + 960 + 120 + 3);
    // In a 3/4 column the numerator decides the carry.
    part->GetSystemAt(1)->SetTimeSignature({3, 4, 24, 8});
    // Beat 3 does not exist in a 3/4 bar, so it becomes the first beat of the next one, 360 ticks
    // on.
    EXPECT_EQ(part->BarBeatTickToTick(1, 3, 0), 480 + 360);
    // A negative bar is answered with the start of the part.
    EXPECT_EQ(part->BarBeatTickToTick(-1, 0, 0), 0);
}

TEST(MidiColumns, TickToBarBeat) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 2);
    std::int32_t bar = 0, beat = 0, tick = 0;
    part->TickToBarBeat(1000, bar, beat, tick);
    EXPECT_EQ(bar, 2);
    EXPECT_EQ(beat, 0);
    EXPECT_EQ(tick, 40);
    // One tick before the next beat: 599 = 480 + 119, so the beat must not round up.
    part->TickToBarBeat(599, bar, beat, tick);
    EXPECT_EQ(bar, 1);
    EXPECT_EQ(beat, 0);
    EXPECT_EQ(tick, 119);
}

TEST(MidiColumns, RunsOfEqualColumns) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 3);
    part->GetSystemAt(2)->SetTimeSignature({3, 4, 24, 8});
    CMidiSystem* first = part->GetFirstSystem();
    std::int32_t bar = 0, beat = 0, tick = 0;
    // The three columns fill 480 + 480 + 360 = 1320 ticks. The remaining 130 fall in a bar beyond
    // them, at one beat of 120 plus 10.
    first->TickToBarBeatInRun(480 + 480 + 360 + 130, bar, beat, tick);
    EXPECT_EQ(bar, 3);
    EXPECT_EQ(beat, 1);
    EXPECT_EQ(tick, 10);
    EXPECT_EQ(first->BarBeatToTickInRun(3, 1, 5), 480 + 480 + 360 + 125);
    EXPECT_EQ(first->BarBeatToTickInRun(0, 2, 0), 240);
}

TEST(MidiColumns, CaptionsPadThePartNumber) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 0);
    // The long caption pads the number to two places, hence the double space. The short one does
    // not pad.
    EXPECT_EQ(part->FormatCaption(false), "Score Part  1");
    EXPECT_EQ(part->FormatCaption(true), "1");
    part->SetOwnName("Strings");
    EXPECT_EQ(part->FormatCaption(false), "Score Part  1: Strings");
    EXPECT_EQ(part->FormatCaption(true), "1: Strings");
}

TEST(MidiColumns, InsertingATrackOpensASlotInEveryColumn) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiPart* later = doc.MakePart(1, 0);
    EXPECT_EQ(later->GetFirstGlobalTrack(), 2);
    CMidiTrack* old1 = part->GetTrack(1);
    auto* inserted = new CMidiTrack(doc.midi.NextObjectId(), part, false);
    // Building the parts may have left hints behind, so the list is emptied to count just those of
    // the insertion.
    doc.hints.clear();
    part->InsertTrack(1, inserted);
    for (CMidiSystem* c = part->GetFirstSystem(); c; c = c->GetNext()) {
        EXPECT_EQ(c->GetMeasureSlotCount(), 3);
        EXPECT_EQ(c->GetMeasureAtIndex(1), nullptr);
        // The old track's measures must move up one slot with it. Otherwise a lookup by slot and
        // one by track would disagree.
        EXPECT_EQ(c->GetMeasureAtIndex(2), c->GetMeasure(old1));
    }
    EXPECT_EQ(old1->GetTrackNumber(), 2);
    // Global track numbers run on through the parts, so a track added to an earlier part shifts
    // the later one.
    EXPECT_EQ(later->GetFirstGlobalTrack(), 3);
    ASSERT_EQ(doc.hints.size(), 1u);
    EXPECT_EQ(doc.hints[0], std::make_pair(6, inserted->GetObjectId()));
}

TEST(MidiColumns, TrackRemoval) {
    Document doc;
    CMidiPart* part = doc.MakePart(3, 1);
    EXPECT_FALSE(part->IsTrackRemovable(part->GetTrack(0)));
    EXPECT_TRUE(part->IsTrackRemovable(part->GetTrack(1)));
    // The id is read beforehand because after the removal GetTrack(1) no longer gives this track.
    const std::int32_t id = part->GetTrack(1)->GetObjectId();
    doc.hints.clear();
    part->RemoveTrack(part->GetTrack(1), true);
    ASSERT_EQ(doc.hints.size(), 2u);
    // Two hints carry the same id, and their order matters: 4 comes before 5.
    EXPECT_EQ(doc.hints[0], std::make_pair(4, id));
    EXPECT_EQ(doc.hints[1], std::make_pair(5, id));
    EXPECT_EQ(part->GetFirstSystem()->GetMeasureSlotCount(), 2);
}

TEST(MidiColumns, UndoableColumnInsertionCopiesTheSignature) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 1);
    part->GetFirstSystem()->SetTimeSignature({6, 8, 24, 8});
    doc.transaction.Begin(1);
    // Index 1 places the new column behind the existing one, whose 6/8 it takes over. Begin and
    // End make the insertion a single undo step.
    CMidiSystem* column = InsertMidiSystem(doc.transaction, part, 1);
    doc.transaction.End();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetTimeSignature(), (MidiTimeSignature{6, 8, 24, 8}));
    EXPECT_NE(column->GetMeasureAtIndex(0), nullptr);
    EXPECT_NE(column->GetMeasureAtIndex(1), nullptr);
    EXPECT_EQ(part->GetTrack(1)->GetMeasureCount(), 2);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(part->GetSystemCount(), 1);
    // Undo must take the new measures out of the tracks as well as the column out of the part.
    EXPECT_EQ(part->GetTrack(1)->GetMeasureCount(), 1);
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_EQ(part->GetSystemCount(), 2);
    EXPECT_EQ(part->GetTrack(1)->GetMeasureCount(), 2);
}

TEST(MidiColumns, EnsureColumnAtAppendsUntilTheTickIsCovered) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 1);
    CMidiSystem* column = part->EnsureColumnAtDirect(1500, false);
    ASSERT_NE(column, nullptr);
    // Tick 1500 needs columns up to 1920, so three are appended to the one that was there.
    EXPECT_EQ(part->GetSystemCount(), 4);
    EXPECT_EQ(column->GetStartTick(), 1440);
    // The column's end counts as inside it when the search is strict.
    EXPECT_EQ(part->EnsureColumnAtDirect(1920, true), column);
    EXPECT_EQ(part->GetSystemCount(), 4);
}

TEST(MidiColumns, KeySignaturesPerColumn) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 3);
    CMidiSystem* second = part->GetSystemAt(1);
    second->SetKeySignature(1, 3, 1);
    CMidiMetaKeySignature* key = second->GetKeySignatureEvent(1);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKey(), 3);
    EXPECT_EQ(key->GetMode(), 1);
    // In force in the later column, not in the earlier one.
    EXPECT_EQ(part->GetSystemAt(2)->GetKeySignatureEvent(1), key);
    EXPECT_EQ(part->GetSystemAt(0)->GetKeySignatureEvent(1), nullptr);
    EXPECT_EQ(second->GetAnyKeySignatureEvent(), key);
    second->RemoveKeySignature(1);
    EXPECT_EQ(second->GetKeySignatureEvent(1), nullptr);
}

// A column hands the events of its first track's measure to another column's; the other tracks
// keep theirs.
TEST(MidiColumns, FirstTrackEventsMoveToAnotherColumn) {
    struct Row {
        const char* name;
        int to;               // the receiving column: 0 itself, 1 the next, -1 none
        bool noFirstMeasure;  // the receiving column has lost its first track's measure
        bool moved;
    };
    const Row rows[] = {
        {"to the next column", 1, false, true},
        {"to itself", 0, false, false},
        {"to no column", -1, false, false},
        {"to a column without a first measure", 1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Document doc;
        CMidiPart* part = doc.MakePart(2, 2);
        CMidiSystem* from = part->GetSystemAt(0);
        CMidiSystem* to = row.to < 0 ? nullptr : part->GetSystemAt(row.to);
        CMidiMeasure* source = from->GetMeasureAtIndex(0);
        // Taken from the second column in each row, even when that is not the receiver, so the
        // checks below can show that it stayed empty.
        CMidiMeasure* target = part->GetSystemAt(1)->GetMeasureAtIndex(0);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        CMidiControlEvent* events[] = {miditest::Controller(doc.midi.NextObjectId(), 7, 90, 0),
                                       miditest::Controller(doc.midi.NextObjectId(), 10, 20, 240)};
        for (CMidiControlEvent* e : events) ASSERT_TRUE(source->AddEvent(e));
        CMidiControlEvent* second = miditest::Controller(doc.midi.NextObjectId(), 7, 50, 0);
        ASSERT_TRUE(from->GetMeasureAtIndex(1)->AddEvent(second));
        // This clears the slot but leaves the measure alive, since target is still read below and
        // put back at the end of the row.
        if (row.noFirstMeasure) part->GetSystemAt(1)->SetMeasureAtIndex(0, nullptr);
        from->MoveFirstTrackEventsTo(to);
        EXPECT_EQ(source->GetEventCount(), row.moved ? 0 : 2);
        EXPECT_EQ(target->GetEventCount(), row.moved ? 2 : 0);
        // Moving must also update each event's link to its measure, not just the two event lists.
        for (CMidiControlEvent* e : events) EXPECT_EQ(e->GetMeasure(), row.moved ? target : source);
        EXPECT_EQ(second->GetMeasure(), from->GetMeasureAtIndex(1));
        if (row.noFirstMeasure) part->GetSystemAt(1)->SetMeasureAtIndex(0, target);
    }
}

// A file's signature with a negative count gives a bar of no length, and no column is made for a
// tick before the start: an end of track placed there stays where it is.
TEST(MidiColumns, NoBarIsShorterThanNothing) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 2);
    part->GetFirstSystem()->SetTimeSignature({-3, 4, 24, 8});
    EXPECT_EQ(part->GetFirstSystem()->GetLength(), 0);
    // With a first column of no length, the second starts at the same tick.
    EXPECT_EQ(part->GetSystemAt(1)->GetStartTick(), 0);
    EXPECT_EQ(part->EnsureColumnAtDirect(-1, false), nullptr);
    EXPECT_EQ(part->GetSystemCount(), 2);
}

}  // namespace
