// Vertical slices: voice slots, positions, splitting and merging, visiting slices, lyrics and the
// "vert" record.
#include <gtest/gtest.h>

#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Below;
using symtest::Own;

// A slice has four voice slots. When they are full, both ways of adding a voice refuse, and the
// slice keeps the voices it has.
TEST(SliceVoices, AFifthVoiceIsRefused) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    for (int i = 0; i < 4; ++i) ASSERT_NE(s.AddRest(slice, 4), nullptr);
    EXPECT_EQ(slice->FirstFreeVoiceSlot(), -1);
    EXPECT_EQ(s.AddRest(slice, 4), nullptr);
    auto* extra = new CRestChunk(++s.doc.counter, 4, 0);
    int slot = -1;
    EXPECT_FALSE(slice->AddVoiceChunk(extra, slot));
    EXPECT_EQ(extra->GetSlice(), nullptr);
    // A refused chunk isn't taken over by the slice, so the caller still owns it and must delete
    // it.
    delete extra;
    EXPECT_EQ(slice->CountVoices(false), 4);
    EXPECT_EQ(slice->CountVoices(true), 0);
}

// A voice can ask for a certain slot, which must be free, or else take the first free one. The
// chord lands in slot 0 although slot 2 was filled first.
TEST(SliceVoices, AnOccupiedSlotRefusesAndAFreeOneTakesTheVoice) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CRestChunk* a = s.AddRest(slice, 4, 0, 2);
    EXPECT_EQ(s.AddRest(slice, 4, 0, 2), nullptr);
    CStemChunk* b = s.AddChord(slice, 5, {Own(3)});
    EXPECT_EQ(b->GetSlotIndex(), 0);
    // Type 5 is an eighth, 0x2A000 / 8 = 21504, and type 4 a quarter, 0x2A000 / 4 = 43008.
    EXPECT_EQ(slice->GetShortestDuration(true), 21504);
    EXPECT_EQ(slice->GetLongestDuration(true), 43008);
    // Voice numbers order the slots.
    a->SetVoiceNumber(1);
    b->SetVoiceNumber(2);
    std::array<int, 4> slots{};
    ASSERT_EQ(slice->OrderedVoiceSlots(slots), 2);
    // The rest in slot 2 has voice number 1 and the chord in slot 0 has number 2, so the order of
    // the slots is 2, 0.
    EXPECT_EQ(slots[0], 2);
    EXPECT_EQ(slots[1], 0);
}

// ValidatePosition refuses a place too close to a neighbouring slice and returns in limit the
// nearest place that is allowed. The neighbours are found by position, so the order in which the
// slices were added doesn't matter.
TEST(SlicePositions, AMoveStopsAGapBeforeTheNextSlice) {
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    m->SetUnitSpace(593);  // a gap of 0x400 in a bar of 21336
    ASSERT_EQ(m->GetMinSliceGapPos(), 0x400);
    CVerticalEventChunk* slice = s.AddSlice(m, 0x4000);
    s.AddSlice(m, 0x5000);
    s.AddSlice(m, 0x2000);
    std::int32_t limit = 0;
    // 0x4C00 is exactly one gap of 0x400 before the slice at 0x5000 and is still refused. The
    // limit keeps another 0x100 away: 0x5000 - 0x500 = 0x4B00.
    EXPECT_FALSE(slice->ValidatePosition(0x4C00, limit));
    EXPECT_EQ(limit, 0x4B00);
    // The limit itself is a valid position, so a caller can move the slice straight to it.
    EXPECT_TRUE(slice->ValidatePosition(0x4B00, limit));
    // The same distance holds on the other side: 0x2000 + 0x500 = 0x2500.
    EXPECT_FALSE(slice->ValidatePosition(0x2400, limit));
    EXPECT_EQ(limit, 0x2500);
}

// A tuplet whose markers are chunks of the measure.
struct MarkedTuplet : symtest::FakeTuplet {
    // The markers are passed in as plain measure chunks and the tuplet only points to them; the
    // measure holds them. The tests use clefs, since a marker needs no more than a position here.
    MarkedTuplet(CMeasureChunk* start, CMeasureChunk* end) : FakeTuplet(3, 2), start(start), end(end) {}
    CMeasureChunk* GetStartMarker() const override { return start; }
    CMeasureChunk* GetEndMarker() const override { return end; }
    CMeasureChunk* start;
    CMeasureChunk* end;
};

// A rest at 0x2000 in a tuplet whose start and end markers lie on the wrong sides of it.
struct TupletAroundASlice {
    TupletAroundASlice()
        : m(s.Measure(0, 0)),
          slice(s.AddSlice(m, 0x2000)),
          tuplet(s.AddClef(m, 0x3000, 1), s.AddClef(m, 0x1000, 1)) {
        tuplet.Add(s.AddRest(slice, 5));
    }
    // The score has to be declared first. Members are initialised in the order of their
    // declaration, and the measure, the slice and the tuplet's markers are all made from it.
    symtest::Score s;
    CMeasure* m;
    CVerticalEventChunk* slice;
    MarkedTuplet tuplet;
};

// The markers of a symbol that starts and ends on the slice come back beside it.
TEST(SlicePositions, MarkersStayBesideTheSlice) {
    TupletAroundASlice t;
    t.s.direct.Begin(0);
    t.slice->UpdateNeighbourSlices(t.s.direct);
    // The start marker was at 0x3000 and the end marker at 0x1000. They end up one unit before and
    // one unit after the slice at 0x2000.
    EXPECT_EQ(t.tuplet.start->GetPosition(), 0x1FFF);
    EXPECT_EQ(t.tuplet.end->GetPosition(), 0x2001);
    t.s.direct.End();
}

// Rescaling a measure's positions brings the markers back beside the slice at its new place.
TEST(SlicePositions, RescaledPositionsKeepTheMarkersBesideTheSlice) {
    TupletAroundASlice t;
    t.s.direct.Begin(0);
    // The scaling halves the slice's position from 0x2000 to 0x1000. Halving the markers alone
    // would give 0x1800 and 0x0800, still on the wrong sides, so the call must also put them back
    // beside the slice.
    t.m->ScalePositions(0, 0x4000, t.s.direct);
    EXPECT_EQ(t.slice->GetPosition(), 0x1000);
    EXPECT_EQ(t.tuplet.start->GetPosition(), 0x0FFF);
    EXPECT_EQ(t.tuplet.end->GetPosition(), 0x1001);
    t.s.direct.End();
}

// Only the selected voices move.
TEST(SliceVoices, SelectedVoicesShift) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x2000);
    CRestChunk* moved = s.AddRest(slice, 4);
    CRestChunk* kept = s.AddRest(slice, 4);
    moved->Select();
    s.direct.Begin(0);
    slice->ShiftSelectedVoices(s.direct, 2, 0);
    s.direct.End();
    // A new rest stands at step 4, and the shift of 2 takes the selected one to 6.
    EXPECT_EQ(moved->GetRestPosition(), Own(6));
    EXPECT_EQ(kept->GetRestPosition(), Own(4));
}

// Splitting gives each of the three selected chords a slice of its own in the room between the
// neighbouring slices. The neighbours count even though they hold no voices.
TEST(SliceSplit, SelectedVoicesGoIntoSlicesOfTheirOwn) {
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    s.AddSlice(m, 0x2000);
    s.AddSlice(m, 0x6000);
    CVerticalEventChunk* slice = s.AddSlice(m, 0x4000);
    for (std::int32_t step : {Own(0), Own(4), Own(8)}) s.AddChord(slice, 4, {step})->Select();
    s.direct.Begin(0);
    slice->SplitSelectedVoices(s.direct);
    s.direct.End();
    std::vector<std::int32_t> positions;
    for (CMeasureChunk* chunk : m->GetChunks())
        if (auto* v = dynamic_cast<CVerticalEventChunk*>(chunk); v && v->HasVoices())
            positions.push_back(v->GetPosition());
    // The room from 0x2000 to 0x6000 is 0x4000. The first slice stands a third of the way in, at
    // 0x2000 + 0x1555, and the others follow at a ninth of the room, 0x71C, so the three share the
    // middle third.
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0x3555, 0x3C71, 0x438D}));
    EXPECT_FALSE(slice->HasVoices());
}

// Merging moves the selected voices of one slice into free slots of another. Undo has to return
// the same chunk to its old slot with its old voice number.
TEST(SliceSplit, MergedVoicesJoinTheOtherSliceAndComeBackOnUndo) {
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    CVerticalEventChunk* a = s.AddSlice(m, 0x2000);
    CVerticalEventChunk* b = s.AddSlice(m, 0x2100);
    CStemChunk* chord = s.AddChord(a, 4, {Own(2)});
    s.AddRest(b, 4);
    chord->Select();
    ASSERT_TRUE(a->CanMergeWith(*b));
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    lytest::UndoBytes bytes(s.score);
    transaction.Begin(0);
    a->MergeSelectedVoicesInto(transaction, *b);
    transaction.End();
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(chord->GetSlice(), b);
    // Slot 0 of the target holds the rest, so the chord goes to slot 1 and its voice number
    // changes from 1 to 5. A move thus alters more than the owning slice.
    EXPECT_EQ(chord->GetSlotIndex(), 1);
    EXPECT_EQ(chord->GetVoiceNumber(), 5);
    ASSERT_TRUE(undo.Undo());
    // Undo finds the chord again by its id in the slice it went to.
    auto* back = dynamic_cast<CStemChunk*>(a->GetVoiceChunk(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back, chord);
    EXPECT_EQ(back->GetVoiceNumber(), 1);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// A move into a full slice records nothing and leaves the chunk in its slice.
TEST(SliceSplit, AFullSliceTakesNoVoice) {
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    CVerticalEventChunk* full = s.AddSlice(m, 0x2000);
    for (int i = 0; i < 4; ++i) s.AddRest(full, 4);
    CVerticalEventChunk* from = s.AddSlice(m, 0x4000);
    CStemChunk* chord = s.AddChord(from, 4, {Own(2)});
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    EXPECT_FALSE(chord->MoveToSlice(transaction, full));
    EXPECT_EQ(chord->GetSlice(), from);
    // The refusal comes before anything is recorded; otherwise the user would get an undo step
    // that does nothing.
    EXPECT_EQ(undo.UndoCount(), 0u);
}

// Gives every head of CHORD the recognised region LEFT..RIGHT on page 0, as recognition does; the
// chord's own region stays unset.
void RecogniseHeads(CStemChunk* chord, std::int32_t left, std::int32_t right) {
    // The arguments of Set are page, left, top, right and bottom. Only left and right matter to
    // the span tests.
    ImageRegion region;
    region.Set(0, left, 100, right, 120);
    for (CNoteChunk* head : chord->GetNotes()) head->SetImageRegion(region);
}

// The span runs from the smallest left edge to the largest right edge of the recognised heads and
// rests. A region on the chord itself doesn't count, either as an addition or as a substitute for
// missing heads.
TEST(SliceMerging, TheRecognisedSpanIsThatOfTheHeadsAndRests) {
    struct Row {
        const char* name;
        bool chordHeads;  // the chord's heads recognised at 100..130 and 95..125
        bool chordOwn;    // the chord's own region set at 300..400
        bool rest;        // a rest in the slice recognised at 200..230
        bool found;
        std::int32_t left, right;
    };
    const Row rows[] = {
        {"a chord's heads", true, false, false, true, 95, 130},
        {"a chord's heads, not its own region", true, true, false, true, 95, 130},
        {"a chord without recognised heads", false, true, false, false, 0, 0},
        {"a rest", false, false, true, true, 200, 230},
        {"heads and a rest", true, false, true, true, 95, 230},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        symtest::Score s;
        CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x2000);
        CStemChunk* chord = s.AddChord(slice, 4, {Own(2), Own(4)});
        if (row.chordHeads) {
            // Both heads get 100..130 first, then the second head is moved to 95..125. Neither
            // head alone covers the expected 95..130, so the test notices if only one of them is
            // read.
            RecogniseHeads(chord, 100, 130);
            ImageRegion second;
            second.Set(0, 95, 90, 125, 110);
            chord->GetNotes()[1]->SetImageRegion(second);
        }
        if (row.chordOwn) {
            ImageRegion own;
            own.Set(0, 300, 0, 400, 200);
            chord->SetImageRegion(own);
        }
        if (row.rest) {
            ImageRegion place;
            place.Set(0, 200, 100, 230, 140);
            s.AddRest(slice, 4)->SetImageRegion(place);
        }
        std::int32_t left = 0, right = 0;
        EXPECT_EQ(slice->GetRecognisedSpan(left, right), row.found);
        // When no span is found, the contents of left and right are not part of the contract.
        if (!row.found) continue;
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
    }
}

// Two voices on one stroke come out of recognition as an up chord one unit before a down chord;
// the tidy-up puts them into one slice, in two voices that start together.
TEST(SliceMerging, TheTwoChordsOfAStemJoinOneSliceInTwoVoices) {
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    s.AddTime(0, 4, 4);
    struct Pair {
        CStemChunk* up;
        CStemChunk* down;
    };
    std::vector<Pair> pairs;
    // Upper heads left of the stroke at 130 and 330, lower heads right of it.
    for (const std::int32_t x : {130, 330}) {
        const std::int32_t position = x == 130 ? 0x1000 : 0x3000;
        // Each pair starts in two slices, for the first pair at 0x0FFF and 0x1001, which leaves
        // the merging something to do.
        CStemChunk* up = s.AddChord(s.AddSlice(m, position - 1), 4, {Own(6)});
        CStemChunk* down = s.AddChord(s.AddSlice(m, position + 1), 4, {Own(5)});
        up->SetStemLength(1792);
        down->SetStemLength(-1792);
        // The two regions share only the edge at the stroke: for x = 130 the upper heads span
        // 100..130 and the lower heads 130..160.
        RecogniseHeads(up, x - 30, x);
        RecogniseHeads(down, x, x + 30);
        pairs.push_back({up, down});
    }
    s.direct.Begin(0);
    // Merging comes first, because RefreshVerticals gives start times to the slices it finds. In
    // the other order the chords of a pair would be timed as separate slices.
    m->MergeCloseSlices(0, s.direct);
    m->RefreshVerticals(s.direct, false, true);
    s.direct.End();
    // 0x54000 >> 3 is 43008, the same as 0x2A000 / 4. The first pair starts at 0 and the second
    // one quarter later.
    const std::int32_t quarter = 0x54000 >> 3;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(i);
        const Pair& pair = pairs[i];
        ASSERT_NE(pair.up->GetSlice(), nullptr);
        EXPECT_EQ(pair.down->GetSlice(), pair.up->GetSlice());
        EXPECT_EQ(pair.up->GetSlotIndex(), 0);
        EXPECT_EQ(pair.down->GetSlotIndex(), 1);
        EXPECT_EQ(pair.up->GetStartTime(), quarter * std::int32_t(i));
        EXPECT_EQ(pair.down->GetStartTime(), quarter * std::int32_t(i));
    }
    int slices = 0;
    for (CMeasureChunk* chunk : m->GetChunks())
        slices += dynamic_cast<CVerticalEventChunk*>(chunk) != nullptr;
    // Four slices became two; the emptied ones must not stay behind in the measure.
    EXPECT_EQ(slices, 2);
}

// A head written in the neighbouring staff is read with that staff's clef and accidentals, though
// its chord belongs to a slice of its own staff. A visiting slice in the other staff's measure, at
// the same position, stands for it there.
TEST(SliceVisiting, CrossStaffHeadsTakeTheClefOfTheirStaff) {
    symtest::Score s(2);
    s.AddClef(s.Measure(1, 0), 0, CClefChunk::kBass);
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x3000);
    CStemChunk* chord = s.AddChord(slice, 4, {Below(8), Own(0)});
    // The bass staff's top line is A3.
    EXPECT_EQ(chord->GetNotes()[0]->GetPitch(), 57);
    // The upper staff has no clef and is read as treble, where step 0 is E4, pitch 64.
    EXPECT_EQ(chord->GetNotes()[1]->GetPitch(), 64);
    CVisitingVe* visiting = slice->GetVisitingSlice(ly::kStaffBelowBit, false);
    ASSERT_NE(visiting, nullptr);
    EXPECT_EQ(visiting->GetMeasure(), s.Measure(1, 0));
    EXPECT_EQ(visiting->GetPosition(), 0x3000);
    // A bass-staff accidental earlier in that bar carries to the visiting note.
    CStemChunk* bass = s.AddChord(s.AddSlice(s.Measure(1, 0), 0x1000), 4, {Own(8)});
    bass->GetNotes()[0]->SetParam(CNoteChunk::kParamAccidental, ly::kFlat);
    EXPECT_EQ(chord->GetNotes()[0]->GetPitch(), 56);
    // The slice leaves with its visiting slice.
    EXPECT_TRUE(slice->Delete(s.direct));
    for (CMeasureChunk* chunk : s.Measure(1, 0)->GetChunks()) EXPECT_NE(chunk->GetTypeTag(), tags::kVisiting);
}

// Counts the requests for a lyric event and builds none, so the tests can tell which edits reach
// the MIDI side.
struct LyricPerformance : ly::IScoreMidiPerformance {
    void BuildLyricEvent(ly::IVerticalEventChunk&, CMidiSyncObject*) override { ++lyricEvents; }
    int lyricEvents = 0;
};

// The list of verses is as long as its last verse with text. Setting a far verse fills the gap
// with empty ones, and clearing it removes the trailing empty verses again.
TEST(SliceLyrics, VersesGrowTrimAndOnlyVerseZeroMakesMidi) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    LyricPerformance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    CMidiSyncObject midiMeasure;
    s.Measure(0, 0)->SetPeer(&midiMeasure);
    slice->SetLyric(LyricSyllable("la", ' ', 0), 0);
    EXPECT_EQ(performance.lyricEvents, 1);
    // Clearing a verse that doesn't exist succeeds without making the list longer.
    EXPECT_TRUE(slice->SetLyric(LyricSyllable(), 3));
    EXPECT_EQ(slice->GetLyricCount(), 1);
    slice->SetLyric(LyricSyllable("lo", '-', 3), 3);
    EXPECT_EQ(slice->GetLyricCount(), 4);
    EXPECT_TRUE(slice->GetLyric(1).empty);
    EXPECT_TRUE(slice->GetLyric(2).empty);
    EXPECT_EQ(slice->CountNonEmptyLyrics(), 2);
    EXPECT_EQ(s.Measure(0, 0)->GetLyricVerseCount(), 4);
    // Verses 1 and 2 were only fillers, so they go together with verse 3 and the count falls from
    // 4 to 1.
    slice->SetLyric(LyricSyllable(), 3);
    EXPECT_EQ(slice->GetLyricCount(), 1);
    EXPECT_EQ(s.Measure(0, 0)->GetLyricVerseCount(), 1);
    EXPECT_EQ(performance.lyricEvents, 1);
    EXPECT_EQ(slice->GetLyric(9).text, "");
    // The peer is a local object that is destroyed before the score, so the measure must let go of
    // it first.
    s.Measure(0, 0)->SetPeer(nullptr);
}

// The record counts its verses in one byte: a 256th verse would wrap the count.
TEST(SliceLyrics, VerseCountStaysWithinOneByte) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    // Verse index 254 makes a count of 255, the largest that one byte holds. Index 255 is refused
    // and the list stays as it was.
    EXPECT_TRUE(slice->SetLyric(LyricSyllable("x", ' ', 254), 254));
    EXPECT_FALSE(slice->SetLyric(LyricSyllable("y", ' ', 255), 255));
    EXPECT_EQ(slice->GetLyricCount(), 255);
    gridtest::Bytes body = symtest::RecordBody(*slice);
    // The count follows two words (8 bytes), the grace byte and five more words (20 bytes), which
    // puts it at offset 29.
    EXPECT_EQ(body[8 + 1 + 20], 255);
}

// The text goes into verse 1 of a slice without lyrics, which also creates an empty verse 0. Undo
// has to remove both, hence a count of 0 and not 1.
TEST(SliceLyrics, ChangeLyricIsOneUndoStep) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CUndoList undo;
    CEditTransaction transaction(&s.doc, &undo, &s.doc.counter);
    lytest::UndoBytes bytes(s.score);
    slice->ChangeLyricText(transaction, 1, "Ah", '_');
    EXPECT_EQ(slice->GetLyric(1).text, "Ah");
    ASSERT_TRUE(bytes.Edited());
    EXPECT_EQ(undo.UndoCount(), 1u);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(slice->GetLyricCount(), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// The record holds the measure's id, the position, the grace byte, the words of the voice slots,
// the number of verses and then the verses.
TEST(SliceRecord, BodyFromTheTable) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1800, true);
    CStemChunk* chord = s.AddChord(slice, 5, {Own(4)}, 0, 2);
    slice->SetLyric(LyricSyllable("do", '-', 0), 0);
    slice->SetLyric(LyricSyllable("re", ' ', 2), 2);
    gridtest::Out expected;
    expected.u32(s.Measure(0, 0)->GetObjectId()).u32(0x1800).u8(1);
    // The chord's id stands in the third word because the chord is in slot 2. Empty slots are
    // written as 0, so a voice keeps its place in the record.
    expected.u32(0).u32(0).u32(chord->GetObjectId()).u32(0).u32(0).u8(3);
    // A verse starts with its empty flag. Verse 0 goes on with its number, separator and text,
    // while the empty verse 1 is just the single byte 1.
    expected.u8(0).u8(0).u8('-').str("do").u8(1).u8(0).u8(2).u8(' ').str("re");
    EXPECT_EQ(symtest::RecordBody(*slice), expected.b);
    // Only the marked voices are written for a selection.
    gridtest::Bytes selected = symtest::RecordBody(*slice, true);
    // Offset 17 is 4 + 4 + 1 + 2 * 4, the start of the word for slot 2. The chord isn't selected,
    // so its id is left out.
    EXPECT_EQ(selected[17], 0);
}

// Only slot 3 is filled, so loading must not move the voice up into the first free slot. It also
// has to restore the chunk's slot index and its link back to the slice.
TEST(SliceRecord, AfterLoadingAnEmptySlotStaysEmpty) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    s.AddRest(slice, 4, 0, 3);
    CScore loaded;
    gridtest::Document doc;
    doc.score = &loaded;
    RecordWriter writer;
    s.score.Save(writer);
    RecordReader reader(writer, &doc);
    ASSERT_TRUE(loaded.Load(&doc, reader));
    CMeasure* m = loaded.GetPart(0)->GetGrid()->GetSystem(0)->GetMeasure(0);
    CVerticalEventChunk* back = nullptr;
    for (CMeasureChunk* chunk : m->GetChunks())
        if (!back) back = dynamic_cast<CVerticalEventChunk*>(chunk);
    ASSERT_NE(back, nullptr);
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(back->GetVoiceChunk(slot), nullptr);
    ASSERT_NE(back->GetVoiceChunk(3), nullptr);
    EXPECT_EQ(back->GetVoiceChunk(3)->GetSlotIndex(), 3);
    EXPECT_EQ(back->GetVoiceChunk(3)->GetSlice(), back);
}

// A grace slice turns down some tools by their number, whatever the flags allow. For other tools
// the flags decide, as the unknown tool 999 shows: accepted with a flag, refused without.
TEST(SliceTools, GraceSlicesTakeOnlyShortNotes) {
    symtest::Score s;
    CVerticalEventChunk* grace = s.AddSlice(s.Measure(0, 0), 0x1000, true);
    CVerticalEventChunk* normal = s.AddSlice(s.Measure(0, 0), 0x2000);
    constexpr std::uint32_t kInsert = 0x10, kAnyOther = 0x1000;
    EXPECT_FALSE(grace->AcceptsTool(0, kInsert | kAnyOther, 16530));
    EXPECT_TRUE(normal->AcceptsTool(0, kInsert, 16530));
    for (int tool = 16422; tool <= 16430; ++tool)
        EXPECT_FALSE(grace->AcceptsTool(0, kInsert | kAnyOther, tool));
    EXPECT_TRUE(normal->AcceptsTool(0, kInsert, 16425));
    // Of these nine tools a grace slice takes only 16404 to 16406, so both ends of the accepted
    // range are tested along with their neighbours.
    for (int tool = 16400; tool <= 16408; ++tool)
        EXPECT_EQ(grace->AcceptsTool(0, kInsert | kAnyOther, tool), tool >= 16404 && tool <= 16406) << tool;
    EXPECT_TRUE(grace->AcceptsTool(0, kInsert, 16527));
    EXPECT_TRUE(grace->AcceptsTool(0, kAnyOther, 999));
    EXPECT_FALSE(grace->AcceptsTool(0, 0, 999));
}

}  // namespace

// Removing a lyric line moves the lines below up (with their verse numbers); the first line is
// the one the MIDI lyric event sings, so removing it rebuilds that event.
TEST(SliceLyrics, ARemovedLineLetsTheLinesBelowMoveUp) {
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    // The lyrics are set before the counting service is installed, so the event for the first line
    // isn't counted.
    slice->SetLyric(LyricSyllable("la", ' ', 0), 0);
    slice->SetLyric(LyricSyllable("lo", '-', 2), 2);
    LyricPerformance performance;
    ly::ScopedService<ly::ScoreMidiPerformanceService> guard(&performance);
    CMidiSyncObject midiMeasure;
    s.Measure(0, 0)->SetPeer(&midiMeasure);
    EXPECT_FALSE(slice->HasLyricOn(1));
    slice->RemoveLyricLine(1);
    EXPECT_EQ(performance.lyricEvents, 0);
    ASSERT_EQ(slice->GetLyricCount(), 2);
    EXPECT_EQ(slice->GetLyric(1), LyricSyllable("lo", '-', 1));
    slice->RemoveLyricLine(0);
    EXPECT_EQ(performance.lyricEvents, 1);
    ASSERT_EQ(slice->GetLyricCount(), 1);
    // The stored verse number has to change along with the index; the comparison covers both.
    EXPECT_EQ(slice->GetLyric(0), LyricSyllable("lo", '-', 0));
    slice->RemoveLyricLine(5);  // no such line
    EXPECT_EQ(slice->GetLyricCount(), 1);
    s.Measure(0, 0)->SetPeer(nullptr);
}
