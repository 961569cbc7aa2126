/*
 * Puts notes and controllers into measures, runs CMidiQuantizer over them and compares offsets,
 * lengths and ties with hand-worked values. The fixture holds one document, one part, the track
 * under test and one quantizer; tests place events with AddNote, set the quantizer's public fields
 * and start it at measure, track or document level. Several tests run once with m_pTransaction
 * left unset and once with it pointing to the document's transaction, and both ways must give the
 * same result. The last test needs no fixture and checks NoteTicksRatio, which turns a note value
 * into ticks.
 */
#include "midi/model/quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "midi/model/midinote.h"
#include "midi_fixture.h"

using miditest::Controller;
using miditest::Document;

namespace {

// One free track of four 4/4 columns at 120 ticks per quarter (480 a bar).
struct Quantizing : ::testing::Test {
    Document doc;
    CMidiPart* part = nullptr;
    CMidiTrack* track = nullptr;
    // Mode, switches and transaction are plain fields. Loops that run the quantizer over measures
    // several times call Init first and set the case's own values after it, never the other way
    // round.
    CMidiQuantizer q;

    void SetUp() override {
        part = doc.MakePart(2, 4);
        track = part->GetTrack(1);
    }
    CMidiMeasure* Measure(int i) { return track->GetMeasureByIndex(i); }
    CMidiNote* AddNote(int column, int offset, int length, int key = 60) {
        auto* note = new CMidiNote(doc.midi.NextObjectId(), key, 90, offset, length);
        // The note goes straight into the measure, outside any transaction, so this setup leaves
        // no undo step behind.
        Measure(column)->AddEvent(note);
        return note;
    }
    std::vector<CMidiNote*> Notes(int column) {
        // Collects the pointers in list order. Events that NoteCast turns down, such as
        // controllers and note-offs, are left out, so the size is the number of notes and not of
        // events.
        std::vector<CMidiNote*> notes;
        for (CMidiTrackEvent* e : Measure(column)->GetEvents())
            if (CMidiNote* n = NoteCast(e)) notes.push_back(n);
        return notes;
    }
    // Finds a note by key after a run that may have deleted it; null means that no note of that
    // key is left in the measure.
    CMidiNote* NoteWithKey(int column, int key) {
        for (CMidiNote* n : Notes(column))
            if (n->GetKey() == key) return n;
        return nullptr;
    }
    // Measures the whole tied chain, not just the part in the first bar: a note of 20 ticks tied
    // to one of 40 gives 60.
    static std::int32_t Length(const CMidiNote* n) { return n->GetTiedDuration(kModePerformed); }
};

TEST_F(Quantizing, RoundToGridByMode) {
    struct Case {
        int mode;
        std::int32_t tick, grid, expected;
    } const cases[] = {
        {CMidiQuantizer::kJustify, 89, 60, 60},  {CMidiQuantizer::kJustify, 90, 60, 60},
        {CMidiQuantizer::kJustify, 91, 60, 120}, {CMidiQuantizer::kLengthen, 61, 60, 120},
        {CMidiQuantizer::kLengthen, 60, 60, 60}, {CMidiQuantizer::kShorten, 119, 60, 60},
        {CMidiQuantizer::kShorten, 59, 60, 0},   {CMidiQuantizer::kJustify, 7, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " tick " << c.tick);
        q.m_nMode = c.mode;
        EXPECT_EQ(q.RoundToGrid(c.tick, c.grid), c.expected);
    }
}

// Starts go to the nearest grid point (a half down), lengths are rounded by the mode; a note
// rounded to no length is gone, with its note-off.
TEST_F(Quantizing, StartsAndLengthsOfOneNote) {
    // Here a is the grid for starts and b the grid for lengths. Start 46 on a grid of 30 is nearer
    // to 60 than to 30 and moves up, while 45 is halfway and goes down to 30. Justify can delete
    // as well as shorten: length 20 on a grid of 60 is nearest to 0.
    struct Case {
        int mode;
        std::int32_t a, b, offset, length, newOffset, newLength;  // newLength 0: deleted
    } const cases[] = {
        {CMidiQuantizer::kJustify, 30, 30, 44, 30, 30, 30},
        {CMidiQuantizer::kJustify, 30, 30, 45, 30, 30, 30},
        {CMidiQuantizer::kJustify, 30, 30, 46, 30, 60, 30},
        {CMidiQuantizer::kJustify, 60, 60, 0, 89, 0, 60},
        {CMidiQuantizer::kJustify, 60, 60, 0, 91, 0, 120},
        {CMidiQuantizer::kLengthen, 60, 60, 0, 61, 0, 120},
        {CMidiQuantizer::kShorten, 60, 60, 0, 119, 0, 60},
        {CMidiQuantizer::kShorten, 60, 60, 120, 50, 0, 0},
        {CMidiQuantizer::kJustify, 60, 60, 200, 20, 0, 0},
    };
    for (const bool undoable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (undoable ? "undoable" : "direct") << " mode " << c.mode
                                              << " at " << c.offset << " length " << c.length);
            // The cases share one measure, so it is emptied first; a note left from the case
            // before would spoil the count below.
            Measure(0)->DetachAllEvents(true);
            AddNote(0, c.offset, c.length);
            q.Init();
            q.m_nMode = c.mode;
            if (undoable) q.m_pTransaction = &doc.transaction;
            q.QuantizeMeasure(*Measure(0), c.a, c.b);
            const std::vector<CMidiNote*> notes = Notes(0);
            if (c.newLength == 0) {
                EXPECT_TRUE(notes.empty());
                // Looking for notes alone would miss a note-off left behind, so the remaining
                // events are checked for note status too.
                for (const CMidiTrackEvent* e : Measure(0)->GetEvents()) EXPECT_FALSE(HasNoteStatus(e));
                continue;
            }
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0]->GetOffset(), c.newOffset);
            EXPECT_EQ(notes[0]->GetWrittenOffset(), c.newOffset);
            EXPECT_EQ(Length(notes[0]), c.newLength);
            // The note-off is an event with an offset of its own. It has to follow both the new
            // start and the new length, or the note would sound for a different time than it
            // states.
            ASSERT_NE(notes[0]->GetEnd(), nullptr);
            EXPECT_EQ(notes[0]->GetEnd()->GetOffset(), c.newOffset + c.newLength);
        }
    }
}

// Only selected events move; a controller moves onto the grid like a note start.
TEST_F(Quantizing, SelectedOnly) {
    // Both unselected events lie off the grid on purpose. If they were quantised, the note at 104
    // would go to 90 and its length of 35 to 30, and the controller at 50 would go to 60.
    CMidiNote* chosen = AddNote(0, 44, 30, 60);
    CMidiNote* other = AddNote(0, 104, 35, 62);
    CMidiTrackEvent* control = Controller(doc.midi.NextObjectId(), 7, 100, 50);
    Measure(0)->AddEvent(control);
    CMidiTrackEvent* chosenControl = Controller(doc.midi.NextObjectId(), 10, 64, 170);
    Measure(0)->AddEvent(chosenControl);
    chosen->Select();
    chosenControl->Select();
    q.m_bSelectedOnly = true;
    q.QuantizeTrack(*track, 30, 30);
    EXPECT_EQ(chosen->GetOffset(), 30);
    EXPECT_EQ(Length(chosen), 30);
    EXPECT_EQ(other->GetOffset(), 104);
    EXPECT_EQ(Length(other), 35);
    EXPECT_EQ(control->GetOffset(), 50);
    // 170 is 20 above 150 and 10 below 180, so it moves up.
    EXPECT_EQ(chosenControl->GetOffset(), 180);
    EXPECT_EQ(chosenControl->GetWrittenOffset(), 180);
}

// A note tied over the bar line moves with its whole chain; the continuation is not quantised
// by itself.
TEST_F(Quantizing, TiedChainMovesWithItsHead) {
    for (const bool undoable : {false, true}) {
        SCOPED_TRACE(undoable ? "undoable" : "direct");
        Measure(0)->DetachAllEvents(true);
        Measure(1)->DetachAllEvents(true);
        // The note starts 20 ticks before the bar line at 480, so a duration of 60 can only be
        // held by a tied continuation in the next measure.
        CMidiNote* head = AddNote(0, 460, 20);
        ASSERT_TRUE(track->SetNoteDuration(head, 60));  // 20 here, 40 in the next bar
        ASSERT_NE(head->GetTiedNext(), nullptr);
        q.Init();
        if (undoable) q.m_pTransaction = &doc.transaction;
        q.QuantizeTrack(*track, 30, 30);
        EXPECT_EQ(head->GetMeasure(), Measure(0));
        // The start 460 goes to 450, and the total of 60 is already on the grid and stays. The
        // chain now covers 450 to 510 and is split anew at 480, which gives 30 ticks on each side
        // where there were 20 and 40.
        EXPECT_EQ(head->GetOffset(), 450);
        EXPECT_EQ(head->GetDuration(), 30);
        CMidiNote* next = head->GetTiedNext();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetMeasure(), Measure(1));
        EXPECT_EQ(next->GetOffset(), 0);
        EXPECT_EQ(next->GetDuration(), 30);
        // The old continuation must be reused or removed; a second note in the bar would mean that
        // the chain was split twice.
        EXPECT_EQ(Notes(1).size(), 1u);
    }
}

// A chain shortened to nothing goes whole, its continuation with it.
TEST_F(Quantizing, ChainShortenedToNothingGoesWhole) {
    for (const bool undoable : {false, true}) {
        SCOPED_TRACE(undoable ? "undoable" : "direct");
        // Needs no clearing between the two runs, since each run has to end with both measures
        // empty.
        CMidiNote* head = AddNote(0, 470, 10);
        ASSERT_TRUE(track->SetNoteDuration(head, 20));
        ASSERT_NE(head->GetTiedNext(), nullptr);
        q.Init();
        q.m_nMode = CMidiQuantizer::kShorten;
        if (undoable) q.m_pTransaction = &doc.transaction;
        // The chain is 20 ticks long, 10 on each side of the bar line, and shortening on a grid of
        // 30 gives 0. Only the first measure is quantised, yet the note in the second must go too,
        // or a continuation without a head would remain.
        q.QuantizeMeasure(*Measure(0), 30, 30);
        EXPECT_TRUE(Notes(0).empty());
        EXPECT_TRUE(Notes(1).empty());
    }
}

// Starts to grid A, ends to the nearest point of grid B whatever the mode.
TEST_F(Quantizing, StartsAndEnds) {
    struct Case {
        std::int32_t offset, length, newOffset, newLength;  // newLength 0: deleted
    } const cases[] = {
        {44, 50, 30, 90},   // end 94 -> 120
        {100, 50, 90, 30},  // end 150 -> 120 (a half rounds down)
        {10, 15, 0, 0},     // end 25 -> 0
        {250, 100, 240, 120},
    };
    int key = 40;
    // Keys count up from 40 so that each note can be told apart after it has moved.
    for (const Case& c : cases) AddNote(0, c.offset, c.length, key++);
    // Shorten is set to show that the mode has no say over ends here: rounded down, the end at 94
    // would go to 60, but the nearest point of the grid is 120.
    q.m_nMode = CMidiQuantizer::kShorten;
    q.QuantizeStartsAndEndsAllParts(doc.midi, 30, 60);
    key = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "note at " << c.offset);
        // The key advances before the deleted case is skipped, so keys and cases stay in step. The
        // last case runs from 250 to 350, goes to 240 and 360, and so has length 120.
        const CMidiNote* n = NoteWithKey(0, key++);
        if (c.newLength == 0) {
            EXPECT_EQ(n, nullptr);
            continue;
        }
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->GetOffset(), c.newOffset);
        EXPECT_EQ(Length(n), c.newLength);
    }
}

// Played triplets at 120 per quarter on the triplet-eighth grid keep their times with the
// tuplet switch and fall onto the grid without it; plain quarters are quantised either way.
TEST_F(Quantizing, PlayedTriplets) {
    struct Played {
        std::int32_t offset, length;
    };
    // Notes are given as played and onGrid as they come out when rounded to 40 ticks, a triplet
    // eighth. Cases with kept set are those that the tuplet switch must recognise and leave
    // untouched.
    struct Case {
        const char* name;
        std::vector<Played> notes;
        bool kept;
        std::vector<Played> onGrid;
    } const cases[] = {
        {"three eighths", {{0, 38}, {42, 37}, {81, 40}}, true, {{0, 40}, {40, 40}, {80, 40}}},
        {"played a little short", {{1, 37}, {41, 39}, {79, 42}}, true, {{0, 40}, {40, 40}, {80, 40}}},
        {"after a triplet rest", {{41, 40}, {80, 39}}, true, {{40, 40}, {80, 40}}},
        {"quarter and eighth", {{0, 78}, {82, 40}}, true, {{0, 80}, {80, 40}}},
        {"plain quarters", {{0, 118}, {121, 122}}, false, {{0, 120}, {120, 120}}},
    };
    for (const Case& c : cases) {
        for (const bool tuplets : {true, false}) {
            SCOPED_TRACE(::testing::Message() << c.name << (tuplets ? " with tuplets" : " without"));
            Measure(0)->DetachAllEvents(true);
            int key = 60;
            for (const Played& p : c.notes) AddNote(0, p.offset, p.length, key++);
            q.Init();
            // Integer division makes this 13 ticks. The played triplets stray from their grid
            // points by at most 3 ticks, well inside it.
            q.m_nTolerance = 40 / 3;
            q.m_bTuplets = tuplets;
            q.QuantizeAllParts(doc.midi, 40, 40);
            // Played times are expected only when both the switch is on and the case is a triplet.
            // Plain quarters go to the grid in both runs, so 121 becomes 120 and 118 becomes 120.
            const std::vector<Played>& expected = tuplets && c.kept ? c.notes : c.onGrid;
            std::vector<std::pair<std::int32_t, std::int32_t>> got, want;
            for (const CMidiNote* n : Notes(0)) got.emplace_back(n->GetOffset(), Length(n));
            for (const Played& p : expected) want.emplace_back(p.offset, p.length);
            // The comparison is by start time and does not depend on the order of the measure's
            // list; the expected notes are already written in ascending order.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want);
        }
    }
}

// One voice: a chord takes one length by the mode and is cut at the next start; the last
// chord of a measure is evened too. Without the one-voice flag notes are only cut.
TEST_F(Quantizing, OneVoice) {
    // The chord is made of lengths 100 and 140 at offset 0. Justify gives both 120, midway between
    // them, lengthen gives 140 and shorten gives 100. A following start at 110 then limits the
    // result, so 120 becomes 110 but 100 stays. Without the one-voice flag each note keeps its own
    // length unless it runs into the next start, as 140 does at 110.
    struct Case {
        bool oneVoice;
        int mode;
        std::int32_t next;  // start of a following note, or -1
        std::int32_t low, high;
    } const cases[] = {
        {true, CMidiQuantizer::kJustify, -1, 120, 120},   {true, CMidiQuantizer::kJustify, 110, 110, 110},
        {true, CMidiQuantizer::kLengthen, -1, 140, 140},  {true, CMidiQuantizer::kShorten, -1, 100, 100},
        {true, CMidiQuantizer::kShorten, 110, 100, 100},  {true, CMidiQuantizer::kJustify, 200, 120, 120},
        {false, CMidiQuantizer::kJustify, 110, 100, 110}, {false, CMidiQuantizer::kJustify, -1, 100, 140},
    };
    for (const bool undoable : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (undoable ? "undoable" : "direct") << " one voice "
                                              << c.oneVoice << " mode " << c.mode << " next " << c.next);
            Measure(0)->DetachAllEvents(true);
            AddNote(0, 0, 100, 60);
            AddNote(0, 0, 140, 64);
            if (c.next >= 0) AddNote(0, c.next, 50, 67);
            q.Init();
            q.m_nMode = c.mode;
            if (undoable) q.m_pTransaction = &doc.transaction;
            q.PrepareParts(doc.midi, c.oneVoice);
            ASSERT_NE(NoteWithKey(0, 60), nullptr);
            ASSERT_NE(NoteWithKey(0, 64), nullptr);
            EXPECT_EQ(Length(NoteWithKey(0, 60)), c.low);
            EXPECT_EQ(Length(NoteWithKey(0, 64)), c.high);
            // The following note only sets the limit; its own length is not touched.
            if (c.next >= 0) EXPECT_EQ(Length(NoteWithKey(0, 67)), 50);
        }
    }
}

// A note tied into the next bar is cut by a start there: its continuation gives way.
TEST_F(Quantizing, OneVoiceCutsAContinuation) {
    CMidiNote* head = AddNote(0, 400, 80);
    ASSERT_TRUE(track->SetNoteDuration(head, 200));  // 80 here, 120 in the next bar
    AddNote(1, 60, 50, 67);
    q.PrepareParts(doc.midi, true);
    // The start in the next bar lies at 480 + 60 = 540, which leaves 540 - 400 = 140 of the 200
    // ticks. The 80 ticks in the first bar stay whole, and the continuation drops from 120 to 60.
    EXPECT_EQ(Length(head), 140);
    ASSERT_NE(head->GetTiedNext(), nullptr);
    EXPECT_EQ(head->GetTiedNext()->GetDuration(), 60);
}

// Everything a quantisation through the transaction did is one undo step.
TEST_F(Quantizing, UndoRestoresEverything) {
    CMidiNote* moved = AddNote(0, 44, 130, 60);
    AddNote(0, 100, 50, 62);  // shortened to nothing
    CMidiTrackEvent* control = Controller(doc.midi.NextObjectId(), 7, 100, 50);
    Measure(0)->AddEvent(control);
    CMidiNote* head = AddNote(0, 460, 20, 64);
    ASSERT_TRUE(track->SetNoteDuration(head, 60));
    // Ids are taken before the run so that the notes can be looked up afresh after the undo,
    // without going through the old pointers.
    const std::int32_t movedId = moved->GetObjectId(), headId = head->GetObjectId();

    q.m_nMode = CMidiQuantizer::kShorten;
    q.m_pTransaction = &doc.transaction;
    q.QuantizeTrack(*track, 30, 60);
    EXPECT_EQ(moved->GetOffset(), 30);
    // Length 130 shortened on the grid of 60 gives 120. Starts use the grid of 30, and the
    // controller at 50 goes to 60 by the same grid.
    EXPECT_EQ(Length(moved), 120);
    EXPECT_EQ(NoteWithKey(0, 62), nullptr);
    EXPECT_EQ(control->GetOffset(), 60);
    EXPECT_EQ(head->GetOffset(), 450);
    EXPECT_EQ(Length(head), 60);
    EXPECT_EQ(head->GetTiedNext()->GetDuration(), 30);

    ASSERT_TRUE(doc.undo.Undo());
    // Nothing may be left to undo. This holds because the notes were added directly, and it would
    // fail if moves, length changes and deletions were recorded as separate steps.
    EXPECT_FALSE(doc.undo.CanUndo());
    const CMidiNote* a = NoteCast(Measure(0)->FindEventById(movedId));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetOffset(), 44);
    EXPECT_EQ(Length(a), 130);
    // This note was deleted, so it has to be built again with its key, offset, length and
    // velocity.
    const CMidiNote* back = NoteWithKey(0, 62);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOffset(), 100);
    EXPECT_EQ(Length(back), 50);
    EXPECT_EQ(back->GetOnVelocity(), 90);
    EXPECT_EQ(Measure(0)->FindEventById(control->GetObjectId())->GetOffset(), 50);
    const CMidiNote* h = NoteCast(Measure(0)->FindEventById(headId));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetOffset(), 460);
    EXPECT_EQ(h->GetDuration(), 20);
    ASSERT_NE(h->GetTiedNext(), nullptr);
    // Undo restores the split at the bar line too: 20 and 40 again, not the 30 and 30 of the
    // quantised chain.
    EXPECT_EQ(h->GetTiedNext()->GetDuration(), 40);
}

// Code 4 is a quarter, and each step up halves the value: 5 gives 60 ticks at 120 per quarter, 6
// gives 30. Dots add a half and then a quarter, so 120 becomes 180 and 210. The value is cut to
// whole ticks before the ratio is taken: code 9 would be 3.75, counts as 3 and leaves remainder 0.
// A seventh of 120 is 17 with 1 left over.
TEST(NoteTicksRatio, GridTicks) {
    struct Case {
        std::int32_t ticksPerQuarter, count, divisor;
        int code, dots;
        std::int32_t quotient, remainder;
    } const cases[] = {
        {120, 1, 1, 9, 0, 3, 0},   {120, 1, 1, 2, 0, 480, 0}, {120, 1, 1, 4, 0, 120, 0},
        {120, 2, 3, 5, 0, 40, 0},  {120, 2, 3, 6, 0, 20, 0},  {120, 2, 3, 7, 0, 10, 0},
        {96, 2, 3, 7, 0, 8, 0},    {120, 1, 1, 1, 0, 960, 0}, {120, 1, 1, 4, 1, 180, 0},
        {120, 1, 1, 4, 2, 210, 0}, {120, 1, 7, 4, 0, 17, 1},  {120, 2, 3, 4, 1, 120, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.count << " x code " << c.code << " dots " << c.dots << " / "
                                          << c.divisor << " at " << c.ticksPerQuarter);
        Document doc;
        doc.midi.SetTicksPerQuarter(c.ticksPerQuarter);
        // Starting at -1 shows whether both results were written, since a remainder of 0 is a
        // common answer.
        std::int32_t quotient = -1, remainder = -1;
        NoteTicksRatio(doc.midi, c.count, c.divisor, c.code, c.dots, quotient, remainder);
        EXPECT_EQ(quotient, c.quotient);
        EXPECT_EQ(remainder, c.remainder);
    }
}

}  // namespace
