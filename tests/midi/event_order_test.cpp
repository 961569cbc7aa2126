#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midinote.h"
#include "midi_fixture.h"

using miditest::Controller;
using miditest::Document;

namespace {

CMidiNote* Note(int id, int key, int offset, int duration) {
    return new CMidiNote(id, key, 64, offset, duration);
}

CMidiProgramChange* Program(int id, int offset) {
    auto* e = new CMidiProgramChange(id);
    e->SetTimes(offset, offset);
    return e;
}

// Ids of the events in list order.
std::vector<std::int32_t> Ids(const MidiEventList& list) {
    std::vector<std::int32_t> ids;
    for (const CMidiTrackEvent* e : list) ids.push_back(e->GetObjectId());
    return ids;
}

struct EventOrder : ::testing::Test {
    Document doc;
    CMidiMeasure* measure = nullptr;
    void SetUp() override { measure = doc.MakePart(2, 2)->GetTrack(1)->GetFirstMeasure(); }
};

TEST_F(EventOrder, RulesAtOneOffset) {
    auto* eot = new CMidiMetaEOT(100);
    eot->SetTimes(10, 10);
    measure->AddEvent(eot);
    measure->AddEvent(Controller(101, 7, 0, 10));
    measure->AddEvent(Note(102, 60, 0, 10));  // its note-off falls at 10
    measure->AddEvent(Note(103, 62, 10, 5));
    measure->AddEvent(Program(104, 10));
    const MidiEventList& events = measure->GetEvents();
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0]->GetObjectId(), 102);
    // At 10: the note-off first, then the program change, the controller, the note, the end.
    EXPECT_EQ(events[1]->GetStatusField(), kStatusNoteOff);
    EXPECT_EQ(events[2]->GetObjectId(), 104);
    EXPECT_EQ(events[3]->GetObjectId(), 101);
    EXPECT_EQ(events[4]->GetObjectId(), 103);
    EXPECT_EQ(events[5]->GetObjectId(), 100);
    EXPECT_EQ(events[6]->GetStatusField(), kStatusNoteOff);
}

TEST_F(EventOrder, SustainReleaseBeforePress) {
    measure->AddEvent(Controller(1, 64, 127, 5));
    measure->AddEvent(Controller(2, 64, 0, 5));
    EXPECT_EQ(Ids(measure->GetEvents()), (std::vector<std::int32_t>{2, 1}));
}

TEST_F(EventOrder, UnseparatedEventsKeepTheirOrder) {
    // Two program changes each come "before" the other: they count as equal.
    measure->AddEvent(Program(1, 0));
    measure->AddEvent(Program(2, 0));
    measure->AddEvent(Controller(3, 7, 1, 0));
    measure->AddEvent(Controller(4, 7, 2, 0));
    for (int i = 0; i < 3; ++i) measure->SortEvents(kModePerformed);
    EXPECT_EQ(Ids(measure->GetEvents()), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(EventOrder, BankSelectsComeBeforeTheProgramChangeInTheirOwnOrder) {
    // Added in any order at one offset with a volume controller and a note: the bank selects
    // (controllers 0 and 32) first in the order they came, the program change after them; the
    // volume and the note keep their order.
    struct Case {
        std::vector<int> added;  // 1, 2: bank selects, 3: program change, 4: volume, 5: note
        std::vector<std::int32_t> sorted;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {{3, 1, 2, 4, 5}, {1, 2, 3, 4, 5}},
        {{4, 5, 3, 2, 1}, {2, 1, 3, 4, 5}},
        {{5, 4, 2, 3, 1}, {2, 1, 3, 5, 4}},
    };
    for (const Case& c : cases) {
        measure->DetachAllEvents(true);
        for (int kind : c.added) {
            CMidiTrackEvent* e = nullptr;
            if (kind == 1) e = Controller(1, 0, 2, 10);
            if (kind == 2) e = Controller(2, 32, 0, 10);
            if (kind == 3) e = Program(3, 10);
            if (kind == 4) e = Controller(4, 7, 100, 10);
            if (kind == 5) e = Note(5, 60, 10, 5);
            measure->AddEvent(e);
        }
        // The note's note-off lies later.
        std::vector<std::int32_t> sorted = c.sorted;
        sorted.push_back(measure->GetEvents().back()->GetObjectId());
        EXPECT_EQ(Ids(measure->GetEvents()), sorted) << "added " << ::testing::PrintToString(c.added);
        measure->SortEvents(kModePerformed);
        EXPECT_EQ(Ids(measure->GetEvents()), sorted) << "sorted again";
    }
}

TEST_F(EventOrder, InsertionGoesBeforeTheFirstEqual) {
    measure->AddEvent(Controller(1, 7, 1, 5));
    measure->AddEvent(Controller(2, 7, 2, 5));
    measure->AddEvent(Controller(3, 7, 3, 9));
    CMidiControlEvent* moved = Controller(4, 7, 4, 5);
    measure->AddEvent(moved);
    measure->InsertEventSorted(moved, nullptr);
    EXPECT_EQ(Ids(measure->GetEvents()), (std::vector<std::int32_t>{4, 1, 2, 3}));
    // A hint that is not in the list appends.
    auto* stranger = Controller(5, 7, 0, 0);
    measure->InsertEventSorted(moved, stranger);
    EXPECT_EQ(Ids(measure->GetEvents()), (std::vector<std::int32_t>{1, 2, 3, 4}));
    delete stranger;
}

TEST_F(EventOrder, WrittenOrder) {
    CMidiControlEvent* delayed = Controller(1, 7, 0, 0);
    delayed->SetTimes(30, 0);
    CMidiControlEvent* plain = Controller(2, 7, 0, 0);
    plain->SetTimes(5, 10);
    measure->AddEvent(delayed);
    measure->AddEvent(plain);
    EXPECT_EQ(Ids(measure->GetEvents()), (std::vector<std::int32_t>{2, 1}));
    measure->SortEvents(kModeWritten);
    EXPECT_EQ(Ids(measure->GetEvents()), (std::vector<std::int32_t>{1, 2}));
    measure->SortEvents(kModePerformed);
    EXPECT_EQ(Ids(measure->GetEvents()), (std::vector<std::int32_t>{2, 1}));
}

TEST_F(EventOrder, NoteOffOfAZeroLengthNoteFollowsIt) {
    measure->AddEvent(Note(1, 60, 10, 5));
    measure->AddEvent(Note(2, 62, 15, 0));
    measure->SortEvents(kModePerformed);
    const MidiEventList& events = measure->GetEvents();
    ASSERT_EQ(events.size(), 4u);
    // At 15: the other note's off, the zero-length note, then its own off.
    EXPECT_EQ(events[1]->GetEndOwner()->GetObjectId(), 1);
    EXPECT_EQ(events[2]->GetObjectId(), 2);
    EXPECT_EQ(events[3]->GetEndOwner()->GetObjectId(), 2);
}

TEST_F(EventOrder, ANoteOfNoLengthSoundsBeforeItsOwnNoteOff) {
    // Note 1 has no length at 15, note 2 starts there too and note 3 where note 2 ends; added in
    // every order and sorted both ways, each note-off stays after the note it ends.
    const std::vector<std::vector<int>> orders = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3},
                                                  {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const std::vector<int>& order : orders) {
        measure->DetachAllEvents(true);
        for (int id : order) {
            if (id == 1) measure->AddEvent(Note(1, 60, 15, 0));
            if (id == 2) measure->AddEvent(Note(2, 62, 15, 5));
            if (id == 3) measure->AddEvent(Note(3, 64, 20, 5));
        }
        for (int mode : {-1, kModePerformed, kModeWritten, kModePerformed}) {
            if (mode >= 0) measure->SortEvents(mode);
            const MidiEventList& events = measure->GetEvents();
            ASSERT_EQ(events.size(), 6u);
            for (std::size_t i = 0; i < events.size(); ++i) {
                const CMidiTrackEvent* owner = events[i]->GetEndOwner();
                if (!owner) continue;
                const auto at = std::find(events.begin(), events.end(), owner);
                EXPECT_LT(at - events.begin(), std::ptrdiff_t(i))
                    << "note " << owner->GetObjectId() << ", added " << ::testing::PrintToString(order)
                    << ", sort mode " << mode;
            }
        }
    }
}

TEST_F(EventOrder, MergeOfRunsTakesTheLaterRunOnlyWhenBefore) {
    // 31 volume controllers, a sustain press and, in the second run, a sustain release; all at
    // one offset. Volume and sustain compare by value only with the sustain on the left.
    std::vector<CMidiTrackEvent*> list;
    CMidiTrackEvent* press = Controller(100, 64, 100, 0);
    list.push_back(press);
    for (int i = 0; i < 31; ++i) list.push_back(Controller(i, 7, 5, 0));
    CMidiTrackEvent* release = Controller(200, 64, 10, 0);
    list.push_back(release);
    SortMidiEvents(list, MidiEventLess);
    EXPECT_EQ(list[0], release);
    EXPECT_EQ(list[1], press);
    for (CMidiTrackEvent* e : list) delete e;
}

TEST_F(EventOrder, LongListsStayStable) {
    std::vector<CMidiTrackEvent*> list;
    for (int i = 0; i < 100; ++i) list.push_back(Controller(i, 7, i, (i * 37) % 5));
    SortMidiEvents(list, MidiEventLess);
    for (std::size_t i = 1; i < list.size(); ++i) {
        const CMidiTrackEvent* a = list[i - 1];
        const CMidiTrackEvent* b = list[i];
        ASSERT_LE(a->GetOffset(), b->GetOffset());
        if (a->GetOffset() == b->GetOffset()) {
            EXPECT_LT(a->GetObjectId(), b->GetObjectId());
        }
    }
    for (CMidiTrackEvent* e : list) delete e;
}

TEST_F(EventOrder, RangeSelectionIsInclusiveWithAChannelMask) {
    CMidiInstrument* ch3 = doc.midi.CreateInstrumentForChannel(3);
    CMidiInstrument* ch2 = doc.midi.CreateInstrumentForChannel(2);
    CMidiControlEvent* at10 = Controller(1, 7, 0, 10);
    CMidiControlEvent* at20 = Controller(2, 7, 0, 20);
    CMidiControlEvent* at21 = Controller(3, 7, 0, 21);
    CMidiControlEvent* other = Controller(4, 7, 0, 15);
    auto* text = new CMidiMetaText(5, 1);
    text->SetTimes(15, 15);
    for (CMidiTrackEvent* e : {static_cast<CMidiTrackEvent*>(at10), static_cast<CMidiTrackEvent*>(at20),
                               static_cast<CMidiTrackEvent*>(at21), static_cast<CMidiTrackEvent*>(other),
                               static_cast<CMidiTrackEvent*>(text)})
        measure->AddEvent(e);
    at10->SetInstrument(ch2);
    at20->SetInstrument(ch2);
    at21->SetInstrument(ch2);
    other->SetInstrument(ch3);
    measure->SelectRange(10, 20, 1u << 2);
    EXPECT_TRUE(at10->IsSelected());
    EXPECT_TRUE(at20->IsSelected());
    EXPECT_FALSE(at21->IsSelected());
    EXPECT_FALSE(other->IsSelected());
    EXPECT_TRUE(text->IsSelected());
}

TEST_F(EventOrder, EventWithoutChannelIsAlwaysTaken) {
    CMidiControlEvent* bare = Controller(1, 7, 0, 0);
    measure->AddEvent(bare);
    measure->SelectRange(0, -1, 0);
    EXPECT_TRUE(bare->IsSelected());
}

TEST_F(EventOrder, SearchesInAMeasure) {
    measure->AddEvent(Controller(1, 7, 0, 10));
    measure->AddEvent(Controller(2, 10, 0, 20));
    measure->AddEvent(Controller(3, 7, 0, 30));
    EXPECT_EQ(measure->FindLastEventBefore(0, kModePerformed), nullptr);
    EXPECT_EQ(measure->FindLastEventBefore(20, kModePerformed)->GetObjectId(), 1);
    EXPECT_EQ(measure->FindFirstEventAtOrAfter(31, kModePerformed), nullptr);
    EXPECT_EQ(measure->FindFirstEvent(11, kStatusController, 7)->GetObjectId(), 3);
    EXPECT_EQ(measure->FindLastEvent(30, kStatusController, 7)->GetObjectId(), 1);
    EXPECT_EQ(measure->FindNextOfKind(nullptr, kStatusController, 10)->GetObjectId(), 2);
    EXPECT_EQ(measure->FindPrevOfKind(nullptr, kStatusController, 7)->GetObjectId(), 3);
}

TEST_F(EventOrder, AnEventStandsInOneMeasureOnly) {
    CMidiMeasure* second = measure->GetNext();
    CMidiControlEvent* e = Controller(1, 7, 0, 0);
    measure->AddEvent(e);
    measure->AddEvent(e);
    EXPECT_EQ(measure->GetEventCount(), 1);
    second->AddEvent(e);
    EXPECT_EQ(measure->GetEventCount(), 0);
    EXPECT_EQ(second->GetEventCount(), 1);
    EXPECT_EQ(e->GetMeasure(), second);
}

}  // namespace
