/*
 * Checks the iterators that walk MIDI events in time order, forward or backward, over one track or
 * merged over several. Tests place controller events whose values serve as labels, then compare
 * the labels and times met while stepping. A new or freshly sought iterator stands before its
 * first event, so Step has to succeed before the position is read. With a play order, times count
 * along the order and not along the document, and a jump yields a marker without an event. The
 * columns here last 480 ticks, which the expected times build on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midi/model/iterators.h"
#include "midi/model/playorder.h"
#include "midi_fixture.h"
#include "score/scoreobject.h"

using miditest::Controller;
using miditest::Document;

namespace {

// The least score object that can serve as the peer of a MIDI column in a play order.
struct Bar : CScoreObject {
    Bar() : CScoreObject(0, 1) {}
};

// Controller events at (column, offset), value = a label for the test.
CMidiControlEvent* Put(Document& doc, CMidiTrack* track, int column, int offset, int label) {
    // The label is stored as the controller's value, which is what Label reads back. The offset
    // counts from the start of the column, so column 1 with offset 20 is tick 500.
    auto* e = Controller(doc.midi.NextObjectId(), 10, label, offset);
    track->GetMeasureByIndex(column)->AddEvent(e);
    return e;
}

// A marker has no event and gives -1, which none of the labels used here equals.
int Label(const MidiPosition& p) { return p.event ? p.event->GetControllerValue() : -1; }

// Steps to the end: labels with "m" for markers, and the times.
std::string Walk(IMidiIterator& it, std::vector<std::int32_t>* times = nullptr) {
    std::string out;
    while (it.Step()) {
        const MidiPosition& p = it.GetPosition();
        out += p.event ? std::to_string(Label(p)) : "m";
        // Each entry ends in a space, the last included, which is why the expected strings end in
        // one.
        out += ' ';
        if (times) times->push_back(it.GetTime(kModePerformed));
    }
    return out;
}

// A play order over the first columns of PART in the given bar sequence.
struct Order {
    // Held by pointer so that each bar keeps its address while the vector grows: the columns and
    // the order's entries refer to the bars by address.
    std::vector<std::unique_ptr<Bar>> bars;
    PlayOrder order;
    Order(CMidiPart* part, const std::vector<int>& sequence) {
        for (int i = 0; i < part->GetSystemCount(); ++i) {
            bars.push_back(std::make_unique<Bar>());
            bars.back()->SetPeer(part->GetSystemAt(i));
        }
        // The sequence holds column indexes from 0, and an index may occur more than once. {0, 1,
        // 0} plays the first bar, the second, then the first again.
        for (int b : sequence) order.Append(PlayOrderEntry{b, bars[std::size_t(b)].get(), 0});
    }
    ~Order() {
        // Breaks the link to the columns before the bars are destroyed, or the part would keep
        // peers that no longer exist. Tests declare the order after the document, so the columns
        // still exist at this point.
        for (auto& b : bars) b->UnlinkMidiPeer();
    }
};

TEST(MidiIterators, AnEmptyDocumentIsExhaustedAtOnce) {
    CMidi midi;
    CMidiFlatIterator it(true, &midi, true);
    EXPECT_FALSE(it.Step());
    EXPECT_TRUE(it.IsExhausted());
    // An exhausted forward iterator reports the largest time and a backward one the smallest, so
    // it compares as later, in its own direction, than an event still to come.
    EXPECT_EQ(it.GetTime(kModePerformed), kIteratorTimeMax);
    CMidiFlatIterator back(false, &midi, true);
    EXPECT_EQ(back.GetTime(kModePerformed), kIteratorTimeMin);
}

TEST(MidiIterators, TrackForwardAndBackwardOverTheColumns) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 4);
    CMidiTrack* track = part->GetTrack(1);
    Put(doc, track, 0, 10, 1);
    Put(doc, track, 0, 300, 2);
    Put(doc, track, 1, 0, 3);
    Put(doc, track, 3, 100, 4);
    CMidiTrackIterator it(true, track, nullptr, false);
    EXPECT_TRUE(it.IsBeforeFirst());
    EXPECT_EQ(it.GetTime(kModePerformed), kIteratorTimeMin);
    std::vector<std::int32_t> times;
    EXPECT_EQ(Walk(it, &times), "1 2 3 4 ");
    // The third column is empty and is passed over. Label 4 stands at 3 * 480 + 100 = 1540.
    EXPECT_EQ(times, (std::vector<std::int32_t>{10, 300, 480, 1540}));
    EXPECT_TRUE(it.IsExhausted());
    EXPECT_EQ(it.GetTime(kModePerformed), kIteratorTimeMax);

    CMidiTrackIterator back(false, track, nullptr, false);
    times.clear();
    EXPECT_EQ(Walk(back, &times), "4 3 2 1 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{1540, 480, 300, 10}));
}

TEST(MidiIterators, TheFirstStepAfterASeekYieldsTheEventFound) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 3);
    CMidiTrack* track = part->GetTrack(1);
    Put(doc, track, 0, 10, 1);
    Put(doc, track, 0, 300, 2);
    Put(doc, track, 1, 0, 3);
    Put(doc, track, 2, 5, 4);
    CMidiTrackIterator it(true, track, nullptr, false);
    // Forward, the tick itself is included: the event at exactly 300 is found. The seek only
    // places the iterator, and Step then yields that event instead of moving past it.
    it.Seek(kModePerformed, 300);
    EXPECT_TRUE(it.IsBeforeFirst());
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 2);
    // Nothing at or after 400 in the first column: the next column's first event.
    it.Seek(kModePerformed, 400);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 3);
    // Running backward from a bar boundary starts with the last event of the bar before.
    it.SetDirectionAndSeek(false, kModePerformed, 480);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 2);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 1);
    EXPECT_FALSE(it.Step());
    // Past the end forward, before the start backward: exhausted.
    it.SetDirectionAndSeek(true, kModePerformed, 5000);
    EXPECT_TRUE(it.IsExhausted());
    EXPECT_FALSE(it.Step());
    it.SetDirectionAndSeek(false, kModePerformed, 0);
    EXPECT_FALSE(it.Step());
}

TEST(MidiIterators, WrittenTimesComeFromTheWrittenOffsets) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiTrack* track = part->GetTrack(1);
    CMidiControlEvent* e = Put(doc, track, 1, 20, 1);
    // The first offset is the performed one and the second the written one, so the event sounds at
    // 480 + 20 = 500 and is written at 480 + 40 = 520.
    e->SetTimes(20, 40);
    CMidiTrackIterator it(true, track, nullptr, false);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(it.GetTime(kModePerformed), 500);
    EXPECT_EQ(it.GetTime(kModeWritten), 520);
    // The event is found only because the written time counts: 520 is at or after 510, while the
    // performed time of 500 is not.
    it.Seek(kModeWritten, 510);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(it.GetPosition().event, e);
    it.Seek(kModeWritten, 521);
    EXPECT_FALSE(it.Step());
}

TEST(MidiIterators, AJumpOfThePlayOrderGivesAMarker) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 3);
    CMidiTrack* track = part->GetTrack(1);
    Put(doc, track, 0, 0, 1);
    Put(doc, track, 1, 0, 2);
    Put(doc, track, 2, 0, 3);
    // Each entry starts 480 ticks after the one before, whatever column it plays. The step from
    // the second bar back to the first is the only jump, so there is one marker, at 2 * 480 = 960,
    // sharing its time with the event that follows.
    Order o(part, {0, 1, 0, 1, 2});
    CMidiTrackIterator it(true, track, &o.order, false);
    std::vector<std::int32_t> times;
    EXPECT_EQ(Walk(it, &times), "1 2 m 1 2 3 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 480, 960, 960, 1440, 1920}));

    // The column played before the current one, along the order.
    CMidiTrackIterator again(true, track, &o.order, false);
    again.Step();
    EXPECT_EQ(again.GetSystem(), nullptr);
    again.Step();
    EXPECT_EQ(again.GetSystem(), part->GetSystemAt(0));
    again.Step();  // the marker at the jump back to the first bar
    EXPECT_TRUE(again.GetPosition().IsMarker());
    EXPECT_EQ(again.GetPosition().marker, part->GetSystemAt(0)->GetMeasure(track));
    EXPECT_EQ(again.GetSystem(), part->GetSystemAt(1));
    // The position's tick is the place in the document, 0 for the first bar, while the iterator's
    // time at this marker is 960.
    EXPECT_EQ(GetPositionTick(again.GetPosition()), 0);

    CMidiTrackIterator back(false, track, &o.order, false);
    times.clear();
    // The exact mirror of the forward walk: the marker now comes after the event of the bar jumped
    // to, still at 960.
    EXPECT_EQ(Walk(back, &times), "3 2 1 m 2 1 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{1920, 1440, 960, 960, 480, 0}));
}

TEST(MidiIterators, OneMarkerPerPartBeforeTheFirstEventAfterAJump) {
    Document doc;
    CMidiPart* part = doc.MakePart(3, 2);
    CMidiTrack* a = part->GetTrack(1);
    CMidiTrack* b = part->GetTrack(2);
    Put(doc, a, 0, 0, 1);
    Put(doc, b, 0, 0, 2);
    Put(doc, a, 1, 100, 3);
    Put(doc, b, 1, 50, 4);
    Order o(part, {0, 1, 0});
    CMidiFlatIterator it(true, part, &o.order, false);
    std::vector<std::int32_t> times;
    // Both tracks jump at 960, yet only one marker appears, ahead of the events of either. Within
    // the second column track b comes first, at 480 + 50 = 530 against 580.
    EXPECT_EQ(Walk(it, &times), "1 2 4 3 m 1 2 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 0, 530, 580, 960, 960, 960}));
}

TEST(MidiIterators, TheFlatIteratorMergesByTimeThenTrack) {
    Document doc;
    CMidiPart* first = doc.MakePart(2, 2);
    CMidiPart* second = doc.MakePart(2, 2);
    // The second part is filled first on purpose: the tie at tick 100 must be settled by the order
    // of the tracks, not by the order of insertion.
    Put(doc, second->GetTrack(1), 0, 100, 1);
    Put(doc, first->GetTrack(1), 0, 100, 2);
    Put(doc, first->GetTrack(0), 1, 0, 3);
    Put(doc, second->GetTrack(0), 0, 200, 4);
    CMidiFlatIterator it(true, &doc.midi, true);
    EXPECT_EQ(Walk(it), "2 1 4 3 ");
    CMidiFlatIterator back(false, &doc.midi, true);
    back.Seek(kModePerformed, 1000);
    // Ties turn round as well: at tick 100 the second part's event now comes before the first
    // part's.
    EXPECT_EQ(Walk(back), "3 4 1 2 ");
    // Seeking places every track: the first step gives the first event at or after the tick.
    it.Seek(kModePerformed, 150);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 4);
    ASSERT_NE(it.GetCurrentIterator(), nullptr);
    EXPECT_EQ(it.GetCurrentIterator()->GetTrack(), second->GetTrack(0));
}

TEST(MidiIterators, ARepeatMeasurePlaysTheMeasureItRepeats) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 3);
    CMidiTrack* track = part->GetTrack(1);
    CMidiControlEvent* e = Put(doc, track, 0, 30, 1);
    track->GetMeasureByIndex(1)->StoreRepeatLast(true);
    // This column repeats one that is itself a repeat. It still plays the event of the first
    // column, at 960 + 30 = 990.
    track->GetMeasureByIndex(2)->StoreRepeatLast(true);
    CMidiTrackIterator it(true, track, nullptr, false);
    std::vector<std::int32_t> times;
    EXPECT_EQ(Walk(it, &times), "1 1 1 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{30, 510, 990}));
    // The position names the repeat measure beside the event of the measure it repeats.
    CMidiTrackIterator second(true, track, nullptr, false);
    second.Step();
    EXPECT_EQ(second.GetPosition().marker, nullptr);
    second.Step();
    EXPECT_EQ(second.GetPosition().event, e);
    // An event together with a measure means a repeat, not a jump. The tick and the measure of the
    // position are then taken from the repeat measure: 480 + 30 = 510, though the event itself
    // lies at 30.
    EXPECT_EQ(second.GetPosition().marker, track->GetMeasureByIndex(1));
    EXPECT_EQ(GetPositionTick(second.GetPosition()), 510);
    EXPECT_EQ(GetPositionMeasure(second.GetPosition()), track->GetMeasureByIndex(1));
    EXPECT_EQ(GetPositionPart(second.GetPosition()), part);
}

TEST(MidiIterators, EventsPastTheirColumnsEndComeInTimeOrder) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 3);
    CMidiTrack* track = part->GetTrack(1);
    // Columns of 480 ticks; 2 and 6 stay in the first measure past its end.
    Put(doc, track, 0, 100, 1);   // 100
    Put(doc, track, 0, 600, 2);   // 600
    Put(doc, track, 0, 1000, 6);  // 1000, in the third column's time
    Put(doc, track, 1, 0, 3);     // 480
    Put(doc, track, 1, 120, 4);   // 600: after 2, met earlier
    Put(doc, track, 1, 200, 5);   // 680
    Put(doc, track, 2, 0, 7);     // 960
    Put(doc, track, 2, 100, 8);   // 1060
    CMidiTrackIterator it(true, track, nullptr, false);
    std::vector<std::int32_t> times;
    // Event 2 is met in the first column but held back until the second column's event at 480 has
    // been given. At 600 it ties with event 4, and the one from the earlier column goes first.
    EXPECT_EQ(Walk(it, &times), "1 3 2 4 5 7 6 8 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{100, 480, 600, 600, 680, 960, 1000, 1060}));
    CMidiTrackIterator back(false, track, nullptr, false);
    times.clear();
    EXPECT_EQ(Walk(back, &times), "8 6 7 5 4 2 3 1 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{1060, 1000, 960, 680, 600, 600, 480, 100}));
    // A held event keeps the column it came from.
    CMidiTrackIterator third(true, track, nullptr, false);
    for (int i = 0; i < 3; ++i) third.Step();
    EXPECT_EQ(Label(third.GetPosition()), 2);
    EXPECT_EQ(third.GetColumn(), part->GetSystemAt(0));
    // The system is the column played before the one the event came from. Event 2 came from the
    // first column, so there is none, although the walk has already given an event of the second.
    EXPECT_EQ(third.GetSystem(), nullptr);

    // Seeks take the events of earlier columns at or after the tick (forward), or before it.
    struct Case {
        bool forward;
        std::int32_t tick;
        const char* labels;
    };
    // The tick is included going forward and excluded going backward. Event 6 at 1000 opens the
    // forward walk from 1000, is missing from the backward walk from 1000 and opens the one from
    // 1001.
    const Case seeks[] = {
        {true, 600, "2 4 5 7 6 8 "},   {true, 650, "5 7 6 8 "},         {true, 1000, "6 8 "},
        {false, 1000, "7 5 4 2 3 1 "}, {false, 1001, "6 7 5 4 2 3 1 "}, {false, 601, "4 2 3 1 "}};
    for (const Case& c : seeks) {
        CMidiTrackIterator seeking(c.forward, track, nullptr, false);
        seeking.Seek(kModePerformed, c.tick);
        EXPECT_EQ(Walk(seeking), c.labels) << (c.forward ? "forward from " : "backward from ") << c.tick;
    }
    // The flat iterator merges them the same way.
    CMidiFlatIterator flat(true, part, nullptr, false);
    EXPECT_EQ(Walk(flat), "1 3 2 4 5 7 6 8 ");
}

TEST(MidiIterators, AnEventPastItsColumnsEndAcrossAJump) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiTrack* track = part->GetTrack(1);
    Put(doc, track, 0, 0, 1);
    Put(doc, track, 1, 0, 2);
    Put(doc, track, 1, 520, 3);  // past the second column's end, after the jump back
    Order o(part, {0, 1, 0});
    CMidiTrackIterator it(true, track, &o.order, false);
    std::vector<std::int32_t> times;
    // Event 3 falls at 480 + 520 = 1000, inside the third entry, so it comes after the marker and
    // after the first bar's event at 960.
    EXPECT_EQ(Walk(it, &times), "1 2 m 1 3 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, 480, 960, 960, 1000}));
    CMidiTrackIterator back(false, track, &o.order, false);
    times.clear();
    EXPECT_EQ(Walk(back, &times), "3 1 m 2 1 ");
    EXPECT_EQ(times, (std::vector<std::int32_t>{1000, 960, 960, 480, 0}));
    // It names the column and play-order entry it came from.
    CMidiTrackIterator again(true, track, &o.order, false);
    for (int i = 0; i < 5; ++i) again.Step();
    EXPECT_EQ(Label(again.GetPosition()), 3);
    // Entries count from 0. The event keeps entry 1 although its time lies in entry 2.
    EXPECT_EQ(again.GetOrderIndex(), 1);
    EXPECT_EQ(again.GetColumn(), part->GetSystemAt(1));
    EXPECT_EQ(again.GetSystem(), part->GetSystemAt(0));
}

TEST(MidiIterators, AHeldEventThatChangesIsDropped) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiTrack* track = part->GetTrack(1);
    Put(doc, track, 0, 0, 1);
    CMidiControlEvent* late = Put(doc, track, 0, 600, 2);
    Put(doc, track, 1, 200, 3);
    CMidiFlatIterator it(true, std::vector<CMidiTrack*>{track}, false);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 1);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 2);
    // Held back again after a seek, then changed: the walk no longer yields it.
    it.Seek(kModePerformed, 500);
    // Called while the event is still in its measure, so that the iterator can let go of it before
    // it is detached. Only the event at 480 + 200 = 680 then remains.
    it.OnEventChanged(late);
    late->DetachFromMeasure(late->GetMeasure(), true);
    EXPECT_EQ(Walk(it), "3 ");
}

TEST(MidiIterators, TracksJoinAndLeaveDuringAWalk) {
    Document doc;
    CMidiPart* part = doc.MakePart(3, 2);
    CMidiTrack* a = part->GetTrack(1);
    CMidiTrack* b = part->GetTrack(2);
    Put(doc, a, 0, 0, 1);
    CMidiControlEvent* changed = Put(doc, a, 0, 200, 2);
    Put(doc, a, 1, 0, 3);
    Put(doc, b, 0, 100, 4);
    Put(doc, b, 0, 300, 5);
    CMidiFlatIterator it(true, std::vector<CMidiTrack*>{a}, false);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 1);
    // The new track joins at the walk's present place, tick 0, so its event at 100 comes next,
    // ahead of event 2 at 200.
    it.AddTrack(b);
    EXPECT_EQ(it.GetIteratorCount(), 2);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 4);
    // The track iterator standing on the changed event (next in line) steps past it.
    it.OnEventChanged(changed);
    EXPECT_EQ(Label(it.GetPosition()), 4);
    ASSERT_TRUE(it.Step());
    EXPECT_EQ(Label(it.GetPosition()), 5);
    // The current event belongs to the removed track, so the iterator moves on by itself to the
    // next one, event 3 at 480. The following Step finds nothing more.
    it.RemoveTrack(b);
    EXPECT_EQ(it.GetIteratorCount(), 1);
    EXPECT_EQ(Label(it.GetPosition()), 3);
    EXPECT_FALSE(it.Step());
}

}  // namespace
