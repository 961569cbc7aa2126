/*
 * Checks the queue of changed measures that a part keeps, and the behaviour that track events
 * share. Measures enter the queue by being marked or added directly, stay there sorted and without
 * duplicates, and are worked through when FlushUpdates runs. The event tests cover output
 * selection, timing, table texts, view rectangles, and deletion with undo and redo. Edits made
 * between Begin and End of the document's transaction form one step that Undo takes back.
 */
#include <gtest/gtest.h>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midinote.h"
#include "midi/model/notegroup.h"
#include "midi_fixture.h"

using miditest::Document;

namespace {

// A group that counts how often it renders into each measure.
struct CountingGroup : CMidiNoteGroup {
    std::vector<const CMidiMeasure*> rendered;
    // The group lives on the test's stack and only notes which measures it was asked to render.
    CountingGroup() : CMidiNoteGroup(0) {}
    void Render(CMidiMeasure& m) override { rendered.push_back(&m); }
};

TEST(ChangedMeasureQueue, DuplicateMarksAreProcessedOnce) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiMeasure* m = part->GetTrack(1)->GetFirstMeasure();
    CountingGroup group;
    m->AddGroup(&group);
    m->MarkChanged(false);
    m->MarkChanged(false);
    EXPECT_EQ(part->GetChangedMeasures().size(), 1u);
    part->FlushUpdates(true);
    // The column's first measure joins the queue; each measure renders once.
    EXPECT_EQ(group.rendered, (std::vector<const CMidiMeasure*>{m}));
    EXPECT_TRUE(part->GetChangedMeasures().empty());
    // The measure refers to a group on the stack that is destroyed before the document, so it must
    // let go of it here.
    m->DetachGroup(&group);
}

TEST(ChangedMeasureQueue, EmptyFlushDoesNothing) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 1);
    part->FlushUpdates(true);
    // Not even the tempo event is rebuilt.
    EXPECT_EQ(doc.midi.GetTempoEvent(), nullptr);
    // A single marked measure is enough to make the flush do its work, the tempo event included.
    part->GetFirstSystem()->GetFirstMeasure()->MarkChanged(false);
    part->FlushUpdates(false);
    EXPECT_NE(doc.midi.GetTempoEvent(), nullptr);
}

TEST(ChangedMeasureQueue, ColumnOrderThenDescendingGlobalTrack) {
    Document doc;
    // The part added first has two tracks, so the tracks of the second part count from 2 in the
    // global index, and its track 2 has index 4.
    doc.MakePart(2, 1);
    CMidiPart* part = doc.MakePart(3, 2);
    CMidiMeasure* a = part->GetSystemAt(1)->GetMeasureAtIndex(1);
    CMidiMeasure* b = part->GetSystemAt(0)->GetMeasureAtIndex(1);
    CMidiMeasure* c = part->GetSystemAt(0)->GetMeasureAtIndex(2);
    // Added in the reverse of the expected order, so the result can only come from sorting.
    // Measures c and b share column 0, where the higher track comes first; a stands in column 1
    // and goes last.
    part->AddChangedMeasure(a);
    part->AddChangedMeasure(b);
    part->AddChangedMeasure(c);
    EXPECT_EQ(part->GetChangedMeasures(), (std::vector<CMidiMeasure*>{c, b, a}));
    EXPECT_EQ(c->GetTrack()->GetGlobalIndex(), 4);
    part->RemoveChangedMeasure(b);
    EXPECT_EQ(part->GetChangedMeasures(), (std::vector<CMidiMeasure*>{c, a}));
    part->FlushUpdates(false);
}

TEST(TrackEvents, IncludedInWrittenAndPerformedOutput) {
    CountingGroup group;
    CMidiControlEvent own(1);
    CMidiControlEvent made(2);
    // An event that belongs to a group is made by it. It is left out when the argument is true,
    // the written output, and kept for the performed one.
    made.SetGroup(&group);
    EXPECT_TRUE(own.IsIncluded(false));
    EXPECT_TRUE(own.IsIncluded(true));
    EXPECT_TRUE(made.IsIncluded(false));
    EXPECT_FALSE(made.IsIncluded(true));
    made.ForgetGroup();
}

TEST(TrackEvents, ChangingToTheSameTickRecordsNothing) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    auto* e = new CMidiPitchBend(doc.midi.NextObjectId());
    e->SetTimes(30, 30);
    m->AddEvent(e);
    doc.transaction.Begin(1);
    e->ChangeTime(doc.transaction, 30);
    // The event is at tick 30 already, so the open group must stay empty; otherwise undo would get
    // a step that changes nothing.
    EXPECT_EQ(doc.transaction.GetOpenGroup()->GetCount(), 0u);
    // The only column is 480 ticks long, so 700 lies beyond its end. Undo has to bring back the
    // tick and leave the event in its first measure.
    e->ChangeTime(doc.transaction, 700);
    doc.transaction.End();
    EXPECT_EQ(e->GetTick(), 700);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(e->GetTick(), 30);
    EXPECT_EQ(e->GetMeasure(), m);
}

TEST(TrackEvents, ColumnTitlesAndTypeNames) {
    CMidiControlEvent e(1);
    EXPECT_EQ(e.GetColumnTitle(0), "Status");
    EXPECT_EQ(e.GetColumnTitle(1), "Channel");
    EXPECT_EQ(e.GetColumnTitle(2), "Time");
    EXPECT_EQ(e.GetColumnTitle(9), "P5");
    EXPECT_EQ(e.GetColumnTitle(10), "");
    EXPECT_EQ(e.GetColumnTitle(-1), "");
    EXPECT_EQ(e.GetColumnText(10, 0), "");
    EXPECT_EQ(FormatEventTypeName(0xD0), "Channel Presure");
    EXPECT_EQ(FormatEventTypeName(0xF7), "System Exclusive");
    EXPECT_EQ(FormatEventTypeName(0xF8), "");
}

TEST(TrackEvents, DestroyedEventLeavesViewRectanglesWithoutIt) {
    MidiViewRect rect;
    auto* e = new CMidiChannelPressure(1);
    // The view is used purely as a key for finding the rectangle. The address belongs to a
    // MidiViewRect and not to a view, so it must never be dereferenced.
    auto* view = reinterpret_cast<const CMidiViewBase*>(&rect);
    rect.event = e;
    e->SetViewRect(view, &rect);
    EXPECT_EQ(e->FindViewRect(view), &rect);
    // The event clears the pointer in the rectangle registered with it, so a view that outlives
    // the event does not keep a dangling one.
    delete e;
    EXPECT_EQ(rect.event, nullptr);
}

TEST(TrackEvents, DeleteAndUndoBringsTheEventBack) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    CMidiKeyPressure* e = InsertKeyPressureEvent(doc.transaction, m, nullptr, 40, 99, 61);
    doc.transaction.End();
    ASSERT_NE(e, nullptr);
    // The id is the only link across delete, undo and redo. After the deletion the event is looked
    // up again by id and the first pointer is no longer used.
    const std::int32_t id = e->GetObjectId();
    EXPECT_EQ(e->GetKey(), 61);
    EXPECT_EQ(e->GetPressure(), 99);
    doc.transaction.Begin(1);
    e->Delete(doc.transaction);
    doc.transaction.End();
    EXPECT_EQ(m->FindEventById(id), nullptr);
    ASSERT_TRUE(doc.undo.Undo());
    auto* back = dynamic_cast<CMidiKeyPressure*>(m->FindEventById(id));
    ASSERT_NE(back, nullptr);
    // A bare event comes back; its data follows from the changes made before (none here).
    EXPECT_EQ(back->GetOffset(), 40);
    // The second undo takes back the insertion itself, so the id must be gone. The redo after it
    // replays the insertion together with its key and pressure.
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(m->FindEventById(id), nullptr);
    ASSERT_TRUE(doc.undo.Redo());
    back = dynamic_cast<CMidiKeyPressure*>(m->FindEventById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKey(), 61);
    EXPECT_EQ(back->GetPressure(), 99);
}

}  // namespace
