// The score model's side of long symbols: markers kept next to the music, marking by voice, and
// the staff's passes that delete and re-home its symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "operations/undo_list.h"
#include "tests/score/grid_fixture.h"
#include "tests/score/measure_fakes.h"

namespace long_symbols_test {

using gridtest::Grid;
using Log = std::vector<std::string>;

// Marker ids of the table test below. Its other chunks are numbered from 200, so a search by id
// cannot hit the wrong chunk.
constexpr std::uint32_t kStart = 101, kFinish = 102, kOther = 103;

// Owns the symbols of a test that are still alive at its end (a deleted one destroys itself).
struct Symbols {
    // Goes by the ids kept beside the pointers, because a symbol that is already gone must not be
    // asked for its own id.
    ~Symbols() {
        for (std::size_t i = 0; i < made.size(); ++i)
            if (!Gone(ids[i])) delete made[i];
    }
    // Each symbol is given the address of this log, so the Symbols object has to stay in place as
    // long as they write to it.
    fakes::LongSymbol* Make(std::uint32_t id, int voice) {
        made.push_back(new fakes::LongSymbol(id, voice, &log));
        ids.push_back(id);
        return made.back();
    }
    // The log says "delete" in tests whose transaction has an undo list and "destroy" in those
    // without one; either entry counts as gone. Whole entries are compared, so 4 would not match
    // "delete 40".
    bool Gone(std::uint32_t id) const {
        const std::string n = std::to_string(id);
        return std::count(log.begin(), log.end(), "delete " + n) +
                   std::count(log.begin(), log.end(), "destroy " + n) >
               0;
    }
    Log log;
    std::vector<fakes::LongSymbol*> made;
    std::vector<std::uint32_t> ids;
};

// A marker of SYMBOL at POSITION of MEASURE, as its start or finish.
fakes::LongEnd* AddMarker(CMeasure* measure, fakes::LongSymbol* symbol, bool start, std::int32_t position,
                          std::uint32_t id, TypeTag tag = tags::kSlurStart) {
    // TAG matters for a start marker only; a finish marker gets the slur's end tag whatever kind
    // the caller names.
    auto* marker = new fakes::LongEnd(start ? tag : tags::kSlurEnd, id);
    // The link goes both ways: the marker leads to its symbol, and the symbol knows its start and
    // finish. A marker without this link is what the tests call unlinked.
    marker->data = symbol;
    (start ? symbol->start : symbol->end) = marker;
    // Set before inserting, so the measure receives the chunk with its final position.
    marker->SetPosition(position);
    measure->InsertChunk(marker);
    return marker;
}

// Bar and position of the chunk with ID in the staff's measures; bar -1 when it is gone.
std::pair<int, std::int32_t> Place(const CStaff* staff, std::uint32_t id) {
    // A measure without the chunk gives null, which the cast passes on, and the search continues
    // with the next bar.
    for (int b = 0; b < staff->GetMeasureCount(); ++b)
        if (auto* chunk = dynamic_cast<CMeasureChunk*>(staff->GetMeasureAt(b)->FindChunkById(id)))
            return {b, chunk->GetPosition()};
    return {-1, 0};
}

// ---------------------------------------------------------------- one marker

// What stands in the three measures of a staff: 'S' and 'F' the markers of symbol kStart/kFinish,
// 'o' the start marker of another symbol, 'v' a slice, 'c' a clef, 't' a text.
struct Item {
    int bar;
    char kind;
    std::int32_t position;
};

// PLACE is left empty for deleted cases and not read there.
struct Case {
    const char* name;
    std::vector<Item> items;
    bool start;  // the start marker is kept next to the music (else the finish marker)
    bool deleted;
    std::pair<int, std::int32_t> place;  // where the marker ends up when kept
};

// A start marker goes one step before the first slice of its measure: a slice at 0x1000 gives
// 0x0FFF. Without a slice it moves to the next measure, one step before the first ordinary chunk,
// so the text at 0x2000 gives 0x1FFF; the clef and the marker of another symbol are passed over.
// With no ordinary chunk there it lands on 0. The finish marker mirrors this: one step after the
// last slice (0x5000 gives 0x5001), else after the last ordinary chunk of the previous measure,
// else at 0x8000.
TEST(LongSymbols, AMarkerIsKeptNextToTheMusic) {
    // A symbol that spans no music is deleted instead. With both markers in one measure that is
    // the case when there is no slice, or when the slice lies beyond the other marker: a first
    // slice at 0x1000 is after a finish at 0x200. Positions are compared only within a measure, so
    // a finish at 0x200 of bar 2 is still later than a slice at 0x4000 of bar 1.
    const Case cases[] = {
        {"start: before the first slice",
         {{1, 'S', 0x100}, {1, 'v', 0x1000}, {1, 'v', 0x3000}, {1, 'F', 0x6000}},
         true,
         false,
         {1, 0x0FFF}},
        {"start: the first slice after the finish",
         {{1, 'S', 0x100}, {1, 'F', 0x200}, {1, 'v', 0x1000}},
         true,
         true,
         {}},
        {"start: no slice, finish in the same measure", {{1, 'S', 0x100}, {1, 'F', 0x7000}}, true, true, {}},
        {"start: no slice, to the next measure's first ordinary chunk",
         {{1, 'S', 0x100},
          {2, 'c', 0},
          {2, 'o', 0x800},
          {2, 't', 0x2000},
          {2, 'v', 0x3000},
          {2, 'F', 0x5000}},
         true,
         false,
         {2, 0x1FFF}},
        {"start: no slice, the next measure without ordinary chunks",
         {{1, 'S', 0x100}, {2, 'c', 0}, {2, 'F', 0x5000}},
         true,
         false,
         {2, 0}},
        {"start: finish in a later measure, before the slice's position there",
         {{1, 'S', 0x100}, {1, 'v', 0x4000}, {2, 'F', 0x200}},
         true,
         false,
         {1, 0x3FFF}},
        {"finish: after the last slice",
         {{1, 'S', 0x100}, {1, 'v', 0x1000}, {1, 'v', 0x5000}, {1, 'F', 0x7000}},
         false,
         false,
         {1, 0x5001}},
        {"finish: the last slice before the start",
         {{1, 'v', 0x1000}, {1, 'S', 0x6000}, {1, 'F', 0x7000}},
         false,
         true,
         {}},
        {"finish: no slice, start in the same measure", {{1, 'S', 0x100}, {1, 'F', 0x7000}}, false, true, {}},
        {"finish: no slice, to the previous measure's last ordinary chunk",
         {{0, 'S', 0x100},
          {0, 'v', 0x3000},
          {0, 't', 0x5000},
          {0, 'o', 0x7000},
          {0, 'c', 0x7800},
          {1, 'F', 0x200}},
         false,
         false,
         {0, 0x5001}},
        {"finish: no slice, the previous measure without ordinary chunks",
         {{0, 'S', 0x100}, {1, 'F', 0x200}},
         false,
         false,
         {0, 0x8000}},
        {"finish: start in an earlier measure, after the slice's position there",
         {{0, 'S', 0x7000}, {1, 'v', 0x2000}, {1, 'F', 0x6000}},
         false,
         false,
         {1, 0x2001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker under test stands in bar 1 in every case, which leaves a measure on each side
        // for it to move to.
        Grid g(1, 3);
        CStaff* staff = g.Staff(0);
        Symbols symbols;
        fakes::LongSymbol* symbol = symbols.Make(40, 0);
        fakes::LongSymbol* other = symbols.Make(41, 0);
        fakes::LongEnd* marker = nullptr;
        std::uint32_t id = 200;
        for (const Item& item : c.items) {
            CMeasure* m = staff->GetMeasureAt(item.bar);
            switch (item.kind) {
                case 'S':
                case 'F': {
                    const bool start = item.kind == 'S';
                    fakes::LongEnd* made =
                        AddMarker(m, symbol, start, item.position, start ? kStart : kFinish);
                    // Remembers the marker that will be moved; the other one only marks the far
                    // end of the symbol.
                    if (start == c.start) marker = made;
                    break;
                }
                case 'o':
                    AddMarker(m, other, true, item.position, kOther);
                    break;
                case 'v':
                    m->InsertChunk(new mfakes::Slice(id++, item.position, 0));
                    break;
                case 'c':
                    m->InsertChunk(new mfakes::Clef(id++, item.position));
                    break;
                default: {
                    auto* text = new mfakes::Chunk(tags::kText, id++);
                    text->SetPosition(item.position);
                    m->InsertChunk(text);
                }
            }
        }
        ASSERT_NE(marker, nullptr);
        // Taken now because the marker may be gone after the call; from there on it is looked up
        // by id.
        const std::uint32_t markerId = marker->GetObjectId();
        const auto before = Place(staff, markerId);

        CUndoList undo;
        CEditTransaction t(&g.doc, &undo, &g.doc.counter);
        ObjectList removed;
        t.Begin(0);
        staff->GetMeasureAt(1)->ReanchorLongEnd(t, marker, &removed);
        t.End();

        // Deleting the symbol takes both markers out of the staff, not just the one that was being
        // moved.
        if (c.deleted) {
            EXPECT_EQ(symbols.log, Log{"delete 40"});
            EXPECT_EQ(Place(staff, kStart).first, -1);
            EXPECT_EQ(Place(staff, kFinish).first, -1);
            continue;
        }
        EXPECT_TRUE(symbols.log.empty());
        EXPECT_TRUE(removed.empty());
        EXPECT_EQ(Place(staff, markerId), c.place);
        // One undo step has to bring the marker back to its old bar and position, also when it had
        // changed measure.
        ASSERT_TRUE(undo.Undo());
        EXPECT_EQ(Place(staff, markerId), before);
    }
}

// The removed list learns of the symbol first, then of its markers; an unlinked marker or a chunk
// of another measure is left alone.
TEST(LongSymbols, ADeletedSymbolAndItsMarkersGoToTheRemovedList) {
    Grid g(1, 2);
    CMeasure* m = g.Staff(0)->GetMeasureAt(1);
    Symbols symbols;
    fakes::LongSymbol* symbol = symbols.Make(40, 0);
    fakes::LongEnd* start = AddMarker(m, symbol, true, 0x100, kStart);
    fakes::LongEnd* finish = AddMarker(m, symbol, false, 0x200, kFinish);
    // Its data is never set, so it leads to no symbol and there is nothing to measure it against.
    auto* unlinked = new fakes::LongEnd(tags::kSlurStart, 104);
    unlinked->SetPosition(0x300);
    m->InsertChunk(unlinked);

    // Without an undo list the symbol is destroyed outright, which the log shows as "destroy"
    // instead of "delete".
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    ObjectList removed;
    t.Begin(0);
    m->ReanchorLongEnd(t, unlinked, &removed);
    // The start marker stands in bar 1, but bar 0 is asked to move it; nothing may happen.
    g.Staff(0)->GetMeasureAt(0)->ReanchorLongEnd(t, start, &removed);
    EXPECT_TRUE(symbols.log.empty());
    // Collected while the objects still exist. After the next call these pointers are only
    // compared, not followed.
    const ObjectList expected{symbol, start, finish};
    // The measure has no slice and holds both markers, so the symbol spans no music and is
    // deleted.
    m->ReanchorLongEnd(t, start, &removed);
    t.End();
    EXPECT_EQ(symbols.log, Log{"destroy 40"});
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(m->GetChunks(), ChunkList{static_cast<CMeasureChunk*>(unlinked)});
}

// ---------------------------------------------------------------- the passes over a measure

struct LongEndPasses : ::testing::Test {
    // Bar 1: S1 0x100, S2 0x200, F2 0x300 (symbol 2 holds no music), slices at 0x1000 and 0x5000,
    // S3 0x2000, F3 0x4000 between them, F1 0x7000. Symbol 4 (both markers before the first
    // slice) is excluded.
    void SetUp() override {
        m = g.Staff(0)->GetMeasureAt(1);
        fakes::LongSymbol* s1 = symbols.Make(40, 0);
        fakes::LongSymbol* s2 = symbols.Make(41, 0);
        fakes::LongSymbol* s3 = symbols.Make(42, 0);
        fakes::LongSymbol* s4 = symbols.Make(43, 0);
        AddMarker(m, s1, true, 0x100, 101);
        AddMarker(m, s2, true, 0x200, 102);
        AddMarker(m, s2, false, 0x300, 103);
        // These two lie before the first slice with no music between them, so without the
        // exclusion the forward pass would delete symbol 4 just as it does symbol 2.
        excludedStart = AddMarker(m, s4, true, 0x400, 107);
        excludedFinish = AddMarker(m, s4, false, 0x500, 108);
        m->InsertChunk(new mfakes::Slice(200, 0x1000, 0));
        AddMarker(m, s3, true, 0x2000, 104);
        AddMarker(m, s3, false, 0x4000, 105);
        m->InsertChunk(new mfakes::Slice(201, 0x5000, 0));
        AddMarker(m, s1, false, 0x7000, 106);
    }
    // Gives -1 for a marker that is gone, which no marker placed here has as its position.
    std::int32_t At(std::uint32_t id) const {
        auto* chunk = dynamic_cast<CMeasureChunk*>(m->FindChunkById(id));
        return chunk ? chunk->GetPosition() : -1;
    }
    Grid g{1, 3};
    Symbols symbols;
    CMeasure* m = nullptr;
    fakes::LongEnd* excludedStart = nullptr;
    fakes::LongEnd* excludedFinish = nullptr;
};

// The pass stops at the slice at 0x1000. Of the markers before it, that of symbol 1 moves to
// 0x0FFF, symbol 2 is deleted and the excluded pair stays.
TEST_F(LongEndPasses, ForwardTakesTheMarkersBeforeTheFirstSlice) {
    CUndoList undo;
    CEditTransaction t(&g.doc, &undo, &g.doc.counter);
    // The list works in both directions: it names what to leave alone, and the pass adds what it
    // removes.
    ObjectList excluded{excludedStart, excludedFinish};
    t.Begin(0);
    m->ReanchorLongEndsForward(t, &excluded);
    t.End();
    // Symbol 2 went with both its markers; its finish marker was not looked at again.
    EXPECT_EQ(symbols.log, Log{"delete 41"});
    // The two markers given at the start plus symbol 2 and its two markers. Having them in the
    // list is what keeps the pass from touching a finish marker that went with its symbol.
    EXPECT_EQ(excluded.size(), 5u);
    EXPECT_EQ(At(101), 0x0FFF);
    EXPECT_EQ(At(102), -1);
    EXPECT_EQ(At(103), -1);
    EXPECT_EQ(At(107), 0x400);
    EXPECT_EQ(At(108), 0x500);
    // Markers after the first slice are no concern of this pass, even with another slice behind
    // them.
    EXPECT_EQ(At(104), 0x2000);
    EXPECT_EQ(At(105), 0x4000);
    EXPECT_EQ(At(106), 0x7000);
}

TEST_F(LongEndPasses, BackwardTakesTheMarkersAfterTheLastSlice) {
    // An excluded marker after the last slice stays too.
    fakes::LongSymbol* s5 = symbols.Make(44, 0);
    // Starts before the music and finishes after the last slice at 0x5000, so its finish marker
    // would be moved to 0x5001 if it were not excluded.
    AddMarker(m, s5, true, 0x100, 109);
    fakes::LongEnd* late = AddMarker(m, s5, false, 0x6000, 110);
    CUndoList undo;
    CEditTransaction t(&g.doc, &undo, &g.doc.counter);
    ObjectList excluded{late};
    t.Begin(0);
    m->ReanchorLongEndsBackward(t, &excluded);
    t.End();
    // Symbol 2 holds no music, yet survives: both its markers lie before the last slice, where
    // this pass does not look.
    EXPECT_TRUE(symbols.log.empty());
    // One step after the last slice: 0x5000 + 1.
    EXPECT_EQ(At(106), 0x5001);
    EXPECT_EQ(At(110), 0x6000);
    EXPECT_EQ(At(101), 0x100);
    EXPECT_EQ(At(105), 0x4000);
    // The move from 0x7000 is recorded in the transaction and can be taken back.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(At(106), 0x7000);
}

// ---------------------------------------------------------------- the staff's walk

// Bars 1 and 2 hold the music. Symbol 40 runs from empty bar 0 to empty bar 3; symbol 41 lies in
// bar 0 alone; symbol 42, from after bar 1's slice to before bar 2's, is inside the music.
TEST(LongSymbols, TheStaffKeepsItsMarkersNextToItsMusic) {
    Grid g(1, 4);
    CStaff* staff = g.Staff(0);
    Symbols symbols;
    fakes::LongSymbol* outer = symbols.Make(40, 0);
    fakes::LongSymbol* empty = symbols.Make(41, 0);
    fakes::LongSymbol* inner = symbols.Make(42, 0);
    // The outer symbol spans all the music, so its two markers have to come inwards from the empty
    // bars and the symbol itself must be kept.
    AddMarker(staff->GetMeasureAt(0), outer, true, 0x100, 101);
    AddMarker(staff->GetMeasureAt(3), outer, false, 0x400, 102);
    AddMarker(staff->GetMeasureAt(0), empty, true, 0x200, 103);
    AddMarker(staff->GetMeasureAt(0), empty, false, 0x300, 104);
    staff->GetMeasureAt(1)->InsertChunk(new mfakes::Slice(200, 0x2000, 0));
    staff->GetMeasureAt(2)->InsertChunk(new mfakes::Slice(201, 0x3000, 0));
    // These two are already beside the music on the inner side: the start after the staff's first
    // slice, the finish before its last. They must keep their places.
    AddMarker(staff->GetMeasureAt(1), inner, true, 0x6000, 105);
    AddMarker(staff->GetMeasureAt(2), inner, false, 0x100, 106);

    CUndoList undo;
    CEditTransaction t(&g.doc, &undo, &g.doc.counter);
    t.Begin(0);
    // A single call handles both ends of the staff, inside one transaction.
    staff->ReanchorLongEnds(t);
    t.End();
    EXPECT_EQ(symbols.log, Log{"delete 41"});
    // From bar 0 to one step before the first slice, 0x2000 - 1 in bar 1. The finish comes back
    // from bar 3 to 0x3000 + 1 in bar 2.
    EXPECT_EQ(Place(staff, 101), (std::pair<int, std::int32_t>{1, 0x1FFF}));
    EXPECT_EQ(Place(staff, 102), (std::pair<int, std::int32_t>{2, 0x3001}));
    EXPECT_EQ(Place(staff, 105), (std::pair<int, std::int32_t>{1, 0x6000}));
    EXPECT_EQ(Place(staff, 106), (std::pair<int, std::int32_t>{2, 0x100}));
    // Both moves belong to the same step, so a single undo returns the two markers to bars 0 and
    // 3.
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(Place(staff, 101), (std::pair<int, std::int32_t>{0, 0x100}));
    EXPECT_EQ(Place(staff, 102), (std::pair<int, std::int32_t>{3, 0x400}));
}

// ---------------------------------------------------------------- marking by voice

TEST(LongSymbols, MarkersOfTheVoiceKindsMarkTheirSymbolByVoice) {
    // One call of MarkVoices and what it should leave marked: first the chunks in the measure,
    // then the symbols behind two of them.
    struct Row {
        std::vector<int> voices;
        bool slicesOnly;
        bool slur, tuplet, anyVoice, trill, unlinked, text;  // marked afterwards
        bool slurSymbol, tupletSymbol;
    };
    // With voice 1 the slur's marker and symbol are marked and the tuplet's are not; with voice 2
    // it is the other way round. The trill's marker and the text are marked in both rows, whatever
    // the voice. The last row asks for slices only, and as the measure has none, nothing is
    // marked.
    const Row rows[] = {
        {{1}, false, true, false, false, true, false, true, true, false},
        {{2}, false, false, true, false, true, false, true, false, true},
        {{1}, true, false, false, false, false, false, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "voice " << row.voices[0] << (row.slicesOnly ? ", slices only" : ""));
        Grid g(1, 1);
        CMeasure* m = g.Staff(0)->GetMeasureAt(0);
        Symbols symbols;
        fakes::LongSymbol* slur = symbols.Make(40, 1);
        fakes::LongSymbol* tuplet = symbols.Make(41, 2);
        // Voice -1 means that the symbol belongs to no voice. Marking by measure passes it over,
        // unlike marking by staff in the next test.
        fakes::LongSymbol* anyVoice = symbols.Make(42, -1);
        fakes::LongSymbol* trill = symbols.Make(43, 1);
        fakes::LongEnd* slurEnd = AddMarker(m, slur, true, 0x100, 101);
        fakes::LongEnd* tupletEnd = AddMarker(m, tuplet, true, 0x200, 102, tags::kTupletStart);
        fakes::LongEnd* anyEnd = AddMarker(m, anyVoice, true, 0x300, 103, tags::kHairpinStart);
        fakes::LongEnd* trillEnd = AddMarker(m, trill, true, 0x400, 104, tags::kTrillStart);
        // An octave marker is judged by the voice of its symbol; with no symbol linked there is no
        // voice to match, and it stays unmarked.
        auto* unlinked = new fakes::LongEnd(tags::kOctaveStart, 105);
        m->InsertChunk(unlinked);
        auto* text = new mfakes::Chunk(tags::kText, 106);
        m->InsertChunk(text);

        m->MarkVoices(row.voices.data(), int(row.voices.size()), false, row.slicesOnly);
        EXPECT_EQ(slurEnd->IsMarked(), row.slur);
        EXPECT_EQ(tupletEnd->IsMarked(), row.tuplet);
        EXPECT_EQ(anyEnd->IsMarked(), row.anyVoice);
        EXPECT_EQ(trillEnd->IsMarked(), row.trill);
        EXPECT_EQ(unlinked->IsMarked(), row.unlinked);
        EXPECT_EQ(text->IsMarked(), row.text);
        EXPECT_EQ(slur->IsMarked(), row.slurSymbol);
        EXPECT_EQ(tuplet->IsMarked(), row.tupletSymbol);
        // The same in every row, so it has no column in the table.
        EXPECT_FALSE(anyVoice->IsMarked());
        EXPECT_FALSE(trill->IsMarked());  // a trill's marker is marked as a chunk like any other
    }
}

TEST(LongSymbols, AStaffMarksTheSymbolsOfItsVoicesAndThoseOfNone) {
    Grid g(1, 1);
    CStaff* staff = g.Staff(0);
    Log log;
    auto* first = new fakes::LongSymbol(40, 1, &log);
    auto* second = new fakes::LongSymbol(41, 2, &log);
    auto* none = new fakes::LongSymbol(42, -1, &log);
    // The symbols are entered in the staff's own list and have no markers, so any mark on them
    // comes from the staff and not from a measure.
    for (fakes::LongSymbol* symbol : {first, second, none}) staff->AddLongChunk(symbol);
    const int voice1[] = {1};
    staff->MarkVoices(voice1, 1, true);
    EXPECT_TRUE(first->IsMarked());
    EXPECT_FALSE(second->IsMarked());
    // A symbol of voice -1 is marked along with whichever voice is asked for.
    EXPECT_TRUE(none->IsMarked());
    // As a requested voice, -1 stands for every voice. The marks of the first call were not
    // cleared, so only the second symbol, unmarked until now, shows the effect.
    const int every[] = {-1};
    staff->MarkVoices(every, 1, true);
    EXPECT_TRUE(second->IsMarked());
}

// ---------------------------------------------------------------- the staff's symbols as a whole

struct FlushCounter : gridtest::ColumnBuilder {
    void FlushMeasureUpdates(CMidiSyncObject* measure) override { flushed.push_back(measure); }
    std::vector<CMidiSyncObject*> flushed;
};

TEST(LongSymbols, TheStaffDeletesTheIncompleteSymbolsThenFlushesItsMidi) {
    Grid g(1, 2);
    CStaff* staff = g.Staff(0);
    FlushCounter builder;
    // Makes the counter the active builder service until the end of the test.
    ly::ScopedService<ly::ScoreMidiBuilderService> scope{&builder};
    CMidiSyncObject midiMeasure;
    // Only bar 1 gets a MIDI measure. Bar 0 has none, which shows that the flush skips measures
    // without a peer.
    staff->GetMeasureAt(1)->SetPeer(&midiMeasure);
    Log log;
    auto* kept = new fakes::LongSymbol(40, 0, &log);
    auto* broken = new fakes::LongSymbol(41, 0, &log);
    auto* alsoBroken = new fakes::LongSymbol(42, 0, &log);
    broken->complete = alsoBroken->complete = false;
    // Gives one of the incomplete symbols a marker in the music, to see that it goes when the
    // symbol is deleted.
    AddMarker(staff->GetMeasureAt(0), broken, true, 0x100, 101);
    for (fakes::LongSymbol* symbol : {kept, broken, alsoBroken}) staff->AddLongChunk(symbol);

    CUndoList undo;
    CEditTransaction t(&g.doc, &undo, &g.doc.counter);
    t.Begin(0);
    staff->DeleteLongChunks(t);
    t.End();
    // Each symbol is rebuilt first, and only then is it decided whether it is complete. Symbol 42
    // is still reached although 41 left the list just before it, so the walk must cope with a list
    // that shrinks under it.
    EXPECT_EQ(log, (Log{"rebuild 40", "rebuild 41", "delete 41", "rebuild 42", "delete 42"}));
    EXPECT_EQ(staff->GetLongChunks(), std::vector<CScoreObject*>{kept});
    EXPECT_EQ(staff->GetMeasureAt(0)->FindChunkById(101), nullptr);
    // One flush for the whole pass, not one for each deleted symbol.
    EXPECT_EQ(builder.flushed, std::vector<CMidiSyncObject*>{&midiMeasure});
    // The MIDI measure is a local object that ends before the grid does, so the link has to be cut
    // here or the measure would be left pointing at it.
    staff->GetMeasureAt(1)->UnlinkMidiPeer();
}

TEST(LongSymbols, TheStaffDeletesEverySymbol) {
    Grid g(1, 1);
    CStaff* staff = g.Staff(0);
    Log log;
    // Symbols are complete unless told otherwise, so these would survive DeleteLongChunks; this
    // pass takes them regardless.
    for (std::uint32_t id : {40u, 41u}) staff->AddLongChunk(new fakes::LongSymbol(id, 0, &log));
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    staff->DeleteAllLongChunks(t);
    t.End();
    // They go in the order of the list, and with no undo list they are destroyed at once.
    EXPECT_EQ(log, (Log{"destroy 40", "destroy 41"}));
    EXPECT_TRUE(staff->GetLongChunks().empty());
}

// Every staff of the part lets each of its symbols follow its anchors, also when one leaves the
// list on the way.
TEST(LongSymbols, ThePartLetsEverySymbolFollowItsAnchors) {
    // A symbol that changes staff while it is being visited, which alters the list of its old
    // staff and that of the new one during the walk.
    struct Leaving : fakes::LongSymbol {
        using fakes::LongSymbol::LongSymbol;
        void MoveToAnchorStaff(CEditTransaction& t) override {
            fakes::LongSymbol::MoveToAnchorStaff(t);
            // Read before the symbol is taken out, since removing and adding may change this
            // field.
            CStaff* from = staff;
            from->RemoveLongChunk(this);
            to->AddLongChunk(this);
        }
        CStaff* to = nullptr;
    };
    Grid g(2, 1);
    Log log;
    auto* leaving = new Leaving(40, 0, &log);
    leaving->to = g.Staff(1);
    g.Staff(0)->AddLongChunk(leaving);
    g.Staff(0)->AddLongChunk(new fakes::LongSymbol(41, 0, &log));
    g.Staff(1)->AddLongChunk(new fakes::LongSymbol(42, 0, &log));
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    g.part->UpdateLongChunkAnchors(t);
    t.End();
    // Symbol 40 leaves the first staff during its visit, and 41 behind it must not be skipped. It
    // joins the end of the second staff's list and is therefore visited again after 42. On that
    // visit it is removed from that staff and added to it once more, yet gets no third visit, so
    // the walk ends.
    EXPECT_EQ(log, (Log{"rehome 40", "rehome 41", "rehome 42", "rehome 40"}));
    // Symbols 42 and 40: the second move to the same staff must not leave a duplicate.
    EXPECT_EQ(g.Staff(1)->GetLongChunks().size(), 2u);
}

}  // namespace long_symbols_test
