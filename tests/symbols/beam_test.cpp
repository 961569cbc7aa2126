// Beams: the beams drawn between neighbouring stems, the line the stems end on across barlines,
// the automatic heights, the edits (delete, split, merge, paste, staff moves) with their undo,
// the record, and a picture of beamed stems.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "score/paste_map.h"
#include "score/textstyle.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/long_ops.h"
#include "tests/drawing/line_rows.h"
#include "tests/support/test_support.h"
#include "tests/symbols/symbol_fixture.h"

namespace beam_test {

using symtest::Own;

// Two staves over four bars 10000 wide with insets of 1000: a slice at position p stands at
// 1000 + 8000 x p / 32768. With the line distance of 609 a head is 685 wide, so a stem-up chord's
// stem stands 685 right of its slice and a stem-down chord's at the slice.
struct Beams : symtest::Score {
    Beams() : symtest::Score(2, 4), txn(&doc, &undo, &doc.counter) {
        for (int b = 0; b < 4; ++b) {
            Bar(b)->SetWidth(10000);
            Bar(b)->SetInsets(1000, 1000);
        }
    }
    // A chord of TYPE with heads STEPS; LENGTH its own stem length (negative: down).
    CStemChunk* Chord(int staff, int bar, std::int32_t position, int type,
                      std::initializer_list<std::int32_t> steps, int dots = 0, std::int32_t length = 1792) {
        CStemChunk* chord = AddChord(AddSlice(Measure(staff, bar), position), type, steps, dots);
        chord->SetStemLength(length);
        return chord;
    }
    // A beam of STEMS in STAFF, made without undo and laid out as a staff refresh does.
    CBeamChunkData* Beam(const std::vector<CStemChunk*>& stems, int staff = 0) {
        CBeamChunkData* beam = CreateBeamData(direct, Staff(staff));
        for (CStemChunk* stem : stems) AssociateWithLongChunk(direct, beam, stem);
        Refresh();
        return beam;
    }
    void Refresh() {
        for (int i = 0; i < 2; ++i) {
            Staff(i)->RefreshLongChunks();
            Staff(i)->RefreshLongChunksGeometry();
        }
    }
    CStaff* Own() const { return Staff(0); }
    bool Holds(int staff, const CLongChunkData* beam) const {
        const auto& list = Staff(staff)->GetLongChunks();
        return std::find(list.begin(), list.end(), beam) != list.end();
    }
    static int CountPieces(CMeasure* m) {
        int n = 0;
        for (CMeasureChunk* chunk : m->GetChunks()) n += chunk->GetTypeTag() == tags::kBeamPiece ? 1 : 0;
        return n;
    }

    CUndoList undo;
    CEditTransaction txn;
};

using Counts = std::vector<std::pair<int, int>>;

// Left and right beams of each stem as the pieces draw them, in beam order.
Counts DrawnCounts(const CBeamChunkData& beam) {
    Counts out;
    for (const CBeamChunk* piece : beam.GetPieces()) {
        const auto& r = piece->GetStemRecords();
        for (std::size_t i = 1; i + 1 < r.size(); ++i) out.emplace_back(r[i].leftBeams, r[i].rightBeams);
    }
    return out;
}

Counts ExportedCounts(const CBeamChunkData& beam, bool noBeamlets) {
    Counts out;
    for (const CStemChunk* stem : beam.GetStems()) {
        int left = -1, right = -1;
        stem->GetBeamletCounts(left, right, noBeamlets);
        out.emplace_back(left, right);
    }
    return out;
}

// ---------------------------------------------------------------- beams between stems

TEST(BeamCounts, FollowTheValuesWithHooksWhereAStemHasMoreBeamsThanItsNeighbours) {
    struct Case {
        const char* name;
        std::vector<int> types, dots, hookSide;  // hookSide: the beamletRight of each stem
        Counts drawn, plain;                     // plain: without hooks
    };
    const Case cases[] = {
        {"an eighth and two sixteenths",
         {5, 6, 6},
         {0, 0, 0},
         {1, 1, 1},
         {{0, 1}, {1, 2}, {2, 0}},
         {{0, 1}, {1, 2}, {2, 0}}},
        {"a dotted eighth, then a sixteenth hooked left",
         {5, 6},
         {1, 0},
         {1, 1},
         {{0, 1}, {2, 0}},
         {{0, 1}, {1, 0}}},
        {"a sixteenth hooked right, then a dotted eighth",
         {6, 5},
         {0, 1},
         {1, 1},
         {{0, 2}, {1, 0}},
         {{0, 1}, {1, 0}}},
        {"a sixteenth between eighths hooks right",
         {5, 6, 5},
         {0, 0, 0},
         {1, 1, 1},
         {{0, 1}, {1, 2}, {1, 0}},
         {{0, 1}, {1, 1}, {1, 0}}},
        {"the same hook turned left",
         {5, 6, 5},
         {0, 0, 0},
         {1, 0, 1},
         {{0, 1}, {2, 1}, {1, 0}},
         {{0, 1}, {1, 1}, {1, 0}}},
        {"a 32nd between eighths",
         {5, 7, 5},
         {0, 0, 0},
         {1, 1, 1},
         {{0, 1}, {1, 3}, {1, 0}},
         {{0, 1}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        Beams s;
        std::vector<CStemChunk*> stems;
        for (std::size_t i = 0; i < c.types.size(); ++i)
            stems.push_back(s.Chord(0, 0, std::int32_t(i) * 0x2000, c.types[i], {Own(4)}, c.dots[i]));
        CBeamChunkData* beam = s.Beam(stems);
        s.direct.Begin(0);
        for (std::size_t i = 0; i < stems.size(); ++i)
            if (c.hookSide[i] == 0) stems[i]->ToggleBeamletSide(s.direct);
        s.direct.End();
        s.Refresh();
        EXPECT_EQ(DrawnCounts(*beam), c.drawn) << c.name;
        // The exporters get what is drawn.
        EXPECT_EQ(ExportedCounts(*beam, false), c.drawn) << c.name;
        EXPECT_EQ(ExportedCounts(*beam, true), c.plain) << c.name;
    }
}

TEST(BeamLinks, SharedLinesJoinNeighboursAndAHookStandsOnItsFlagSideOrTheInnerSideAtAnEnd) {
    struct Case {
        const char* name;
        std::vector<int> types, hookSide;
        Counts joining, hooks;
    };
    const Case cases[] = {
        {"a sixteenth between eighths, hook flag unset",
         {5, 6, 5},
         {1, 0, 1},
         {{0, 1}, {1, 1}, {1, 0}},
         {{0, 1}, {2, 1}, {1, 0}}},
        {"the same with the hook flag set",
         {5, 6, 5},
         {1, 1, 1},
         {{0, 1}, {1, 1}, {1, 0}},
         {{0, 1}, {1, 2}, {1, 0}}},
        {"a first sixteenth hooks forward whatever its flag",
         {6, 5},
         {0, 1},
         {{0, 1}, {1, 0}},
         {{0, 2}, {1, 0}}},
        {"a last sixteenth hooks backward whatever its flag",
         {5, 6},
         {1, 1},
         {{0, 1}, {1, 0}},
         {{0, 1}, {2, 0}}},
        {"two sixteenths and an eighth share their lines",
         {6, 6, 5},
         {1, 1, 1},
         {{0, 2}, {2, 1}, {1, 0}},
         {{0, 2}, {2, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        Beams s;
        std::vector<CStemChunk*> stems;
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            stems.push_back(s.Chord(0, 0, std::int32_t(i) * 0x2000, c.types[i], {Own(4)}));
            stems.back()->SetParam(CStemChunk::kParamBeamletRight, c.hookSide[i]);
        }
        s.Beam(stems);
        Counts joining, hooks;
        for (const CStemChunk* stem : stems) {
            int first = -1, second = -1;
            stem->GetBeamLinks(first, second, true);
            joining.emplace_back(first, second);
            stem->GetBeamLinks(first, second, false);
            hooks.emplace_back(first, second);
        }
        EXPECT_EQ(joining, c.joining) << c.name;
        EXPECT_EQ(hooks, c.hooks) << c.name;
    }
    // A chord without a beam shares nothing.
    Beams s;
    int first = -1, second = -1;
    s.Chord(0, 0, 0, 6, {Own(4)})->GetBeamLinks(first, second, false);
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(0, 0));
}

TEST(BeamPieces, OnePieceInEveryMeasureFromTheFirstStemToTheLastWithTheLineSharedOut) {
    Beams s;
    // Eighths at the middle of bar 1 and of bar 3: stems at 5685; bar 2 holds none of them.
    CStemChunk* a = s.Chord(0, 0, 0x4000, 5, {Own(4)});
    CStemChunk* b = s.Chord(0, 2, 0x4000, 5, {Own(4)});
    CBeamChunkData* beam = s.Beam({b, a});
    EXPECT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{a, b}));
    ASSERT_EQ(beam->GetPieces().size(), 3u);
    struct Piece {
        std::int32_t xStart, xEnd, before, after;
        std::vector<CStemChunk*> stems;
        std::vector<CBeamChunk::StemRecord> records;  // x, left, right, own
    };
    using R = CBeamChunk::StemRecord;
    const Piece expected[] = {
        {5685, 10000, 0, 15685, {a}, {R{}, R{5685, 0, 1, 1, 0}, R{4315, 1, 0, 1, 0}}},
        // The measure without a stem: one beam from the earlier stem to the later one across it.
        {0, 10000, 4315, 5685, {}, {R{0, 0, 1, 1, 0}, R{10000, 1, 0, 1, 0}}},
        {0, 5685, 14315, 0, {b}, {R{0, 0, 1, 1, 0}, R{5685, 1, 0, 1, 0}, R{5685, 0, 0, 0, 0}}},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const CBeamChunk* piece = beam->GetPieces()[i];
        const Piece& e = expected[i];
        EXPECT_EQ(piece->GetMeasure(), s.Measure(0, int(i))) << i;
        EXPECT_EQ(piece->GetXStart(), e.xStart) << i;
        EXPECT_EQ(piece->GetXEnd(), e.xEnd) << i;
        EXPECT_EQ(piece->GetWidthBefore(), e.before) << i;
        EXPECT_EQ(piece->GetWidthAfter(), e.after) << i;
        EXPECT_EQ(piece->GetStems(), e.stems) << i;
        ASSERT_EQ(piece->GetStemRecords().size(), e.records.size()) << i;
        for (std::size_t k = 0; k < e.records.size(); ++k) {
            const R& got = piece->GetStemRecords()[k];
            const R& want = e.records[k];
            EXPECT_EQ(std::vector<int>({got.x, got.leftBeams, got.rightBeams, got.ownBeams}),
                      std::vector<int>({want.x, want.leftBeams, want.rightBeams, want.ownBeams}))
                << i << " record " << k;
        }
    }
    EXPECT_EQ(beam->GetTotalLength(), 20000);
    EXPECT_EQ(a->GetBeamPiece(), beam->GetPieces()[0]);
    EXPECT_EQ(Beams::CountPieces(s.Measure(0, 3)), 0);
    // The pieces are not saved; the chords name their beam.
    EXPECT_EQ(beam->GetFirstPiece()->GetSaveId(), beam->GetObjectId());
}

TEST(BeamLine, EveryStemEndsOnTheStraightLineFromTheStartHeightToTheEndHeight) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::int32_t>> places;  // bar and position of each eighth
        std::int32_t length;                               // the chords' own stem length
        std::int32_t step;                                 // of each chord's head
        std::vector<std::int32_t> tips;
    };
    // Start 0x8801000, end 0x8801400: a rise of 1024 over the line.
    const Case cases[] = {
        // Stems at 1685, 3685 and 5685: the middle one halfway.
        {"in one measure",
         {{0, 0}, {0, 0x2000}, {0, 0x4000}},
         1792,
         Own(4),
         {0x8801000, 0x8801200, 0x8801400}},
        // Stems at 5685 of bar 1 and 1685 and 5685 of bar 2: 4315 + 1685 of 10000, 614.4 truncated.
        {"across a barline",
         {{0, 0x4000}, {1, 0}, {1, 0x4000}},
         1792,
         Own(4),
         {0x8801000, 0x8801266, 0x8801400}},
        // Stems down from heads above the line stand at their slices: 1000, 3000, 5000.
        {"stems down", {{0, 0}, {0, 0x2000}, {0, 0x4000}}, -1792, Own(20), {0x8801000, 0x8801200, 0x8801400}},
    };
    for (const Case& c : cases) {
        Beams s;
        std::vector<CStemChunk*> stems;
        for (auto [bar, position] : c.places)
            stems.push_back(s.Chord(0, bar, position, 5, {c.step}, 0, c.length));
        CBeamChunkData* beam = s.Beam(stems);
        beam->SetStartHeight(0x8801000);
        beam->SetEndHeight(0x8801400);
        for (std::size_t i = 0; i < stems.size(); ++i) {
            const std::int32_t tip = c.length > 0 ? stems[i]->GetTopY() : stems[i]->GetBottomY();
            EXPECT_EQ(tip, c.tips[i]) << c.name << " stem " << i;
        }
    }
}

// The beam starts on the top head of a stem-up chord C + C' (a seventh, both heads left of the
// stem): the chord keeps its stem up, 7 steps long from its low head to the beam, and a tie from
// its C to the next chord runs from stem 1685 to stem 5685. A second refresh changes nothing.
TEST(BeamLine, ABeamThroughAChordKeepsItsDirectionFromOneLayoutToTheNext) {
    Beams s;
    CStemChunk* chord = s.Chord(0, 0, 0, 5, {Own(0), Own(7)});
    CStemChunk* next = s.Chord(0, 0, 0x4000, 5, {Own(0)});
    CBeamChunkData* beam = s.Beam({chord, next});
    beam->SetStartHeight(0x8800700);
    beam->SetEndHeight(0x8800900);
    CTieChunkData* tie = chord->GetNotes().front()->CreateTieToNext(s.direct, false);
    ASSERT_NE(tie, nullptr);
    s.Refresh();
    const lytest::FileBytes once = lytest::SaveScore(s.score);
    s.Refresh();
    EXPECT_EQ(lytest::Differences(once, lytest::SaveScore(s.score)), "");
    EXPECT_EQ(chord->GetStemLength(), 7 * 256);
    EXPECT_TRUE(chord->GetNotes()[0]->IsLeftOfStem());
    EXPECT_TRUE(chord->GetNotes()[1]->IsLeftOfStem());
    EXPECT_EQ(chord->GetStemX(-1), 1685);
    EXPECT_EQ(tie->GetPoint(3).x, 5685 - 1685);
}

TEST(BeamLine, AHeightOnTheStaffAboveTakesTheOtherEndThereToo) {
    Beams s;
    CBeamChunkData* beam = s.Beam({s.Chord(0, 0, 0, 5, {Own(4)}), s.Chord(0, 0, 0x4000, 5, {Own(4)})});
    EXPECT_EQ(beam->GetStartHeight(), 0x8801000);
    EXPECT_EQ(beam->GetEndHeight(), 0x8801000);
    beam->SetStartHeight(0x20801200);
    EXPECT_EQ(beam->GetEndHeight(), 0x20801000);
    beam->SetEndHeight(0x8801400);
    EXPECT_EQ(beam->GetStartHeight(), 0x8801200);
}

TEST(BeamHandles, EachPieceIsHitInAFixedBandAndTheEndsAreDraggedByTheirHandles) {
    HitRectPool rects;  // outlive the score: the pieces hand their records back
    LayoutRecordPool handles;
    Beams s;
    CBeamChunkData* beam = s.Beam({s.Chord(0, 0, 0x4000, 5, {Own(4)}), s.Chord(0, 1, 0x4000, 5, {Own(4)})});
    beam->SetStartHeight(0x8800C00);
    beam->SetEndHeight(0x8800E00);
    struct Expected {
        std::int32_t left, right;
        std::int32_t handleX, handleY, side;
    };
    // Bar 2 drawn 10000 further along the row; the pieces span 5685 to 10000 and 0 to 5685.
    const Expected expected[] = {{5685, 10000, 5685, 0x8800C00, 0}, {10000, 15685, 15685, 0x8800E00, 1}};
    std::vector<std::int32_t> handleList;
    for (int i = 0; i < 2; ++i) {
        CBeamChunk* piece = beam->GetPieces()[std::size_t(i)];
        std::vector<std::int32_t> list;
        piece->BuildHitRects(rects, 10000 * i, 609, list);
        ASSERT_EQ(list.size(), 1u);
        HitRect& rect = rects[list[0]];
        EXPECT_EQ(std::vector<std::int32_t>({rect.left, rect.right, rect.top, rect.bottom, rect.value}),
                  std::vector<std::int32_t>(
                      {expected[i].left, expected[i].right, 0x800C00, 0x800E00, expected[i].left}))
            << i;
        std::vector<std::int32_t> own;
        piece->AddToLayout(handles, own, rect);
        ASSERT_EQ(own.size(), 1u) << i;
        const LayoutRecord& h = handles[own[0]];
        EXPECT_EQ(
            std::vector<std::int32_t>({h.x, h.y, h.kind, h.side, h.flags}),
            std::vector<std::int32_t>({expected[i].handleX, expected[i].handleY, 1, expected[i].side, 1}))
            << i;
        handleList.push_back(own[0]);
    }
    s.txn.Begin(0);
    for (int i = 0; i < 2; ++i) {
        ChunkDrag drag;
        drag.record = &handles[handleList[std::size_t(i)]];
        beam->GetPieces()[std::size_t(i)]->DragTo(drag, 0, 0x8800800 + i, s.txn);
    }
    s.txn.End();
    EXPECT_EQ(beam->GetStartHeight(), 0x8800800);
    EXPECT_EQ(beam->GetEndHeight(), 0x8800801);
}

// ---------------------------------------------------------------- automatic heights

TEST(BeamAutoPosition, BothEndsStandThreeStepsClearOfEveryHeadWithTheStemsOnOneSide) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> steps, lengths;
        std::int32_t start, end, lastLength;
    };
    const Case cases[] = {
        // Up: the first stem's tip 8 + 7 steps; the highest head (8) + 3 raises the end to 11.
        {"stems up", {Own(8), Own(4), Own(2)}, {1792, 1792, 1792}, 0x8800F00, 0x8800B00, 1792},
        // Down: the tips at 0 - 7 and -2 - 7 steps lie below every head less 3.
        {"stems down", {Own(0), Own(4), Own(-2)}, {-1792, -1792, -1792}, 0x87FF900, 0x87FF700, -1792},
        // The last stem turns up; both tips at 4 + 7.
        {"the last stem turned up", {Own(4), Own(4)}, {1792, -1792}, 0x8800B00, 0x8800B00, 1792},
        // A first stem of length 0 counts as down: the last turns down to 4 - 7, the start is
        // held 3 steps below the head.
        {"a first stem of length 0", {Own(4), Own(4)}, {0, 1792}, 0x8800100, 0x87FFD00, -1792},
    };
    for (const Case& c : cases) {
        Beams s;
        std::vector<CStemChunk*> stems;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            stems.push_back(s.Chord(0, 0, std::int32_t(i) * 0x2000, 5, {c.steps[i]}, 0, c.lengths[i]));
        CBeamChunkData* beam = s.Beam(stems);
        s.txn.Begin(0);
        beam->AutoPosition(s.txn);
        s.txn.End();
        EXPECT_EQ(beam->GetStartHeight(), c.start) << c.name;
        EXPECT_EQ(beam->GetEndHeight(), c.end) << c.name;
        EXPECT_EQ(stems.back()->GetOwnStemLength(), c.lastLength) << c.name;
    }
}

// ---------------------------------------------------------------- marks, staves, faults

TEST(BeamMarks, ABeamIsMarkedWithTwoOfItsChords) {
    Beams s;
    CStemChunk* a = s.Chord(0, 0, 0, 5, {Own(4)});
    CStemChunk* b = s.Chord(0, 0, 0x2000, 5, {Own(4)});
    CStemChunk* c = s.Chord(0, 0, 0x4000, 5, {Own(4)});
    CBeamChunkData* beam = s.Beam({a, b, c});
    b->SetMarked(true);
    EXPECT_FALSE(beam->IsMarked());
    c->SetMarked(true);
    EXPECT_TRUE(beam->IsMarked());
}

TEST(BeamStaff, ABeamFollowsItsChordsToAnotherStaffOrGoesWhenTheyAreSplitUp) {
    for (bool all : {false, true}) {
        Beams s;
        CStemChunk* a = s.Chord(all ? 1 : 0, 0, 0, 5, {Own(4)});
        CStemChunk* b = s.Chord(1, 0, 0x4000, 5, {Own(4)});
        // As if the chords had moved: the beam still stands in the first staff.
        CBeamChunkData* beam = s.Beam({a, b});
        lytest::UndoBytes bytes(s.score);
        s.txn.Begin(0);
        beam->MoveToAnchorStaff(s.txn);
        s.txn.End();
        ASSERT_TRUE(bytes.Edited()) << all;
        EXPECT_FALSE(s.Holds(0, beam)) << all;
        if (all) {
            EXPECT_TRUE(s.Holds(1, beam));
            EXPECT_EQ(a->GetBeam(), beam);
        } else {
            EXPECT_EQ(a->GetBeam(), nullptr);
            EXPECT_EQ(b->GetBeam(), nullptr);
        }
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << all;
        ASSERT_TRUE(s.undo.Redo());
        EXPECT_TRUE(bytes.Redone()) << all;
    }
}

TEST(BeamSplit, AChordOfAnotherBeamSplitsNothing) {
    Beams s;
    CStemChunk* a = s.Chord(0, 0, 0, 5, {Own(4)});
    CStemChunk* b = s.Chord(0, 0, 0x2000, 5, {Own(4)});
    CStemChunk* c = s.Chord(0, 1, 0, 5, {Own(4)});
    CStemChunk* d = s.Chord(0, 1, 0x2000, 5, {Own(4)});
    CBeamChunkData* beam = s.Beam({a, b});
    s.Beam({c, d});
    const std::size_t symbols = s.Own()->GetLongChunks().size();
    s.txn.Begin(0);
    beam->SplitAfter(s.txn, c);
    beam->SplitBefore(s.txn, d);
    beam->SplitAfter(s.txn, nullptr);
    s.txn.End();
    EXPECT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{a, b}));
    EXPECT_EQ(s.Own()->GetLongChunks().size(), symbols);
    EXPECT_FALSE(s.undo.CanUndo());
}

TEST(BeamPaste, TheCopyTakesThePastedChordsAndMovesWithTheFirstOfThem) {
    struct Case {
        const char* name;
        bool mapped;
        std::size_t stems;
        std::int32_t start, end;
    };
    const Case cases[] = {
        // The first pasted chord stands two steps higher: both ends 512 higher.
        {"with the chords", true, 2, 0x8801200 + 512, 0x8801400 + 512},
        // No chord was copied: an empty beam with the heights it was made with.
        {"without a chord", false, 0, 0x8801000, 0x8801000},
    };
    for (const Case& c : cases) {
        Beams s;
        CStemChunk* a = s.Chord(0, 0, 0, 5, {Own(4)});
        CStemChunk* b = s.Chord(0, 0, 0x2000, 5, {Own(5)});
        CBeamChunkData* beam = s.Beam({a, b});
        beam->SetStartHeight(0x8801200);
        beam->SetEndHeight(0x8801400);
        CPasteAssociationsMap map;
        if (c.mapped) {
            map.MapToPastedObject(a->GetObjectId(), s.Chord(0, 2, 0, 5, {Own(6)}));
            map.MapToPastedObject(b->GetObjectId(), s.Chord(0, 2, 0x2000, 5, {Own(7)}));
        }
        lytest::UndoBytes bytes(s.score);
        s.txn.Begin(0);
        beam->PasteCopy(*s.Own(), s.txn, map, 0);
        s.txn.End();
        auto* copy = dynamic_cast<CBeamChunkData*>(s.Own()->GetLongChunks().back());
        ASSERT_NE(copy, nullptr) << c.name;
        ASSERT_NE(copy, beam) << c.name;
        EXPECT_EQ(copy->GetStems().size(), c.stems) << c.name;
        EXPECT_EQ(copy->GetStartHeight(), c.start) << c.name;
        EXPECT_EQ(copy->GetEndHeight(), c.end) << c.name;
        ASSERT_TRUE(bytes.Edited()) << c.name;
        ASSERT_TRUE(s.undo.Undo());
        EXPECT_TRUE(bytes.Undone()) << c.name;
        ASSERT_TRUE(s.undo.Redo());
        EXPECT_TRUE(bytes.Redone()) << c.name;
    }
}

TEST(BeamEdits, EveryEditUndoesToTheFileItCameFrom) {
    struct Case {
        const char* name;
        std::function<void(Beams&, CBeamChunkData&, std::vector<CStemChunk*>&)> edit;
        std::function<void(Beams&, CBeamChunkData*, std::vector<CStemChunk*>&)> check;
    };
    const Case cases[] = {
        {"delete", [](Beams& s, CBeamChunkData& beam, auto&) { EXPECT_TRUE(beam.Delete(s.txn)); },
         [](Beams& s, CBeamChunkData* beam, auto& stems) {
             EXPECT_FALSE(s.Holds(0, beam));
             for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(stems[i]->GetBeam(), nullptr);
         }},
        {"automatic position", [](Beams& s, CBeamChunkData& beam, auto&) { beam.AutoPosition(s.txn); },
         [](Beams&, CBeamChunkData* beam, auto&) { EXPECT_EQ(beam->GetStartHeight(), 0x8800B00); }},
        // Each end mirrored about its chord's middle: 2 x 0x8800400 - 0x8801000.
        {"flip", [](Beams& s, CBeamChunkData& beam, auto&) { beam.Flip(s.txn); },
         [](Beams&, CBeamChunkData* beam, auto&) { EXPECT_EQ(beam->GetStartHeight(), 0x87FF800); }},
        {"split after the first chord",
         [](Beams& s, CBeamChunkData& beam, auto& stems) { beam.SplitAfter(s.txn, stems[0]); },
         [](Beams&, CBeamChunkData* beam, auto& stems) {
             EXPECT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{stems[0]}));
             ASSERT_NE(stems[1]->GetBeam(), beam);
             EXPECT_EQ(static_cast<CBeamChunkData*>(stems[1]->GetBeam())->GetStems(),
                       (std::vector<CStemChunk*>{stems[1], stems[2], stems[3]}));
             EXPECT_EQ(stems[1]->GetBeam(), stems[3]->GetBeam());
         }},
        {"split before the last chord",
         [](Beams& s, CBeamChunkData& beam, auto& stems) { beam.SplitBefore(s.txn, stems[3]); },
         [](Beams&, CBeamChunkData* beam, auto& stems) {
             EXPECT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{stems[3]}));
             EXPECT_EQ(static_cast<CBeamChunkData*>(stems[0]->GetBeam())->GetStems(),
                       (std::vector<CStemChunk*>{stems[0], stems[1], stems[2]}));
         }},
        {"merge",
         [](Beams& s, CBeamChunkData& beam, auto& stems) {
             beam.MergeFrom(s.txn, static_cast<CBeamChunkData*>(stems[4]->GetBeam()));
         },
         [](Beams& s, CBeamChunkData* beam, auto& stems) {
             EXPECT_EQ(beam->GetStems().size(), 6u);
             EXPECT_EQ(stems[4]->GetBeam(), beam);
             EXPECT_EQ(s.Own()->GetLongChunks().size(), 1u);
             EXPECT_EQ(beam->GetPieces().size(), 2u);
         }},
        {"a drag of the end",
         [](Beams& s, CBeamChunkData& beam, auto&) {
             ChunkDrag drag;
             drag.flags = 1;
             beam.GetLastPiece()->DragTo(drag, 0, 0x8800C00, s.txn);
         },
         [](Beams&, CBeamChunkData* beam, auto&) {
             EXPECT_EQ(beam->GetStartHeight(), 0x8801000);
             EXPECT_EQ(beam->GetEndHeight(), 0x8800C00);
         }},
        // The first chord's only head goes up two steps, and the start of the beam with it.
        {"a head of the first chord moved",
         [](Beams& s, CBeamChunkData&, auto& stems) { stems[0]->GetNotes()[0]->ChangeStep(s.txn, Own(6)); },
         [](Beams&, CBeamChunkData* beam, auto&) {
             EXPECT_EQ(beam->GetStartHeight(), 0x8801000 + 512);
             EXPECT_EQ(beam->GetEndHeight(), 0x8801000);
         }},
    };
    for (const Case& c : cases) {
        Beams s;
        std::vector<CStemChunk*> stems = {s.Chord(0, 0, 0, 5, {Own(4)}), s.Chord(0, 0, 0x2000, 5, {Own(4)}),
                                          s.Chord(0, 0, 0x4000, 6, {Own(4)}), s.Chord(0, 1, 0, 6, {Own(4)})};
        CBeamChunkData* beam = s.Beam(stems);
        // A second beam in bar 2, for the merge.
        CStemChunk* e = s.Chord(0, 1, 0x2000, 5, {Own(4)});
        CStemChunk* f = s.Chord(0, 1, 0x4000, 5, {Own(4)});
        s.Beam({e, f});
        stems.push_back(e);
        stems.push_back(f);
        lytest::UndoBytes bytes(s.score);
        s.txn.Begin(0);
        c.edit(s, *beam, stems);
        s.txn.End();
        ASSERT_TRUE(bytes.Edited()) << c.name;
        c.check(s, beam, stems);
        ASSERT_TRUE(s.undo.Undo()) << c.name;
        EXPECT_TRUE(bytes.Undone()) << c.name;
        // The first chord ends on its beam again.
        auto* back = static_cast<CBeamChunkData*>(stems[0]->GetBeam());
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_EQ(stems[0]->GetTopY(), back->GetStartHeight()) << c.name;
        ASSERT_TRUE(s.undo.Redo()) << c.name;
        EXPECT_TRUE(bytes.Redone()) << c.name;
    }
}

// Two voices' chords of one slice in one beam: the chord that leaves and comes back on undo takes
// its old place (by voice slot), not the end of the list.
TEST(BeamEdits, AChordOfASharedSliceComesBackToItsPlace) {
    Beams s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0);
    CStemChunk* upper = s.AddChord(slice, 5, {Own(6)}, 0, 0);
    CStemChunk* lower = s.AddChord(slice, 5, {Own(2)}, 0, 1);
    CStemChunk* next = s.Chord(0, 0, 0x2000, 5, {Own(4)});
    CBeamChunkData* beam = s.Beam({lower, upper, next});
    ASSERT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{upper, lower, next}));
    lytest::UndoBytes bytes(s.score);
    s.txn.Begin(0);
    s.txn.Add(std::make_unique<COpLongChunkDeassociate>(beam, upper));
    s.txn.End();
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{upper, lower, next}));
    EXPECT_TRUE(bytes.Undone());
}

TEST(BeamEdits, TwoDragsOfOneEndLeaveOneChange) {
    Beams s;
    CBeamChunkData* beam = s.Beam({s.Chord(0, 0, 0, 5, {Own(4)}), s.Chord(0, 0, 0x4000, 5, {Own(4)})});
    s.txn.Begin(0);
    beam->ChangeStartHeight(s.txn, 0x8800100);
    beam->ChangeStartHeight(s.txn, 0x8800200);
    beam->ChangeEndHeight(s.txn, 0x8800300);
    s.txn.End();
    ASSERT_EQ(s.undo.GetGroupCount(), 1u);
    EXPECT_EQ(s.undo.GetGroup(0)->GetCount(), 2u);
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_EQ(beam->GetStartHeight(), 0x8801000);
    EXPECT_EQ(beam->GetEndHeight(), 0x8801000);
}

// ---------------------------------------------------------------- record

TEST(BeamRecord, StaffAnchorsFlagStemsAndHeights) {
    Beams s;
    CStemChunk* a = s.Chord(0, 0, 0, 5, {Own(4)});
    CStemChunk* b = s.Chord(0, 1, 0, 5, {Own(4)});
    const std::uint32_t staff = s.Own()->GetObjectId();
    auto be = [](std::uint32_t v, int n) {
        gridtest::Bytes out;
        for (int i = n - 1; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
        return out;
    };
    gridtest::Bytes body;
    for (const gridtest::Bytes& field :
         {be(staff, 4), be(0, 4), be(0, 4), be(0, 1), be(2, 2), be(a->GetObjectId(), 4),
          be(b->GetObjectId(), 4), be(0x20801200, 4), be(0x20801400, 4)})
        body.insert(body.end(), field.begin(), field.end());

    CBeamChunkData loaded(++s.doc.counter);
    gridtest::BodyReader reader(body);
    loaded.LoadBody(*reader);
    EXPECT_EQ(loaded.GetStartHeight(), 0x20801200);
    EXPECT_EQ(loaded.GetEndHeight(), 0x20801400);
    // Linked in any order, the stems come in bar order.
    loaded.LinkObject(s.Own());
    loaded.LinkObject(b);
    loaded.LinkObject(a);
    loaded.AfterLoad();
    EXPECT_EQ(loaded.GetStems(), (std::vector<CStemChunk*>{a, b}));
    EXPECT_EQ(a->GetBeam(), &loaded);
    RecordWriter writer;
    loaded.SaveRecord(writer, false);
    EXPECT_EQ(gridtest::Body(writer), body);
    // The beam lets its chords go.
    s.Own()->RemoveLongChunk(&loaded);
}

TEST(BeamRecord, AScoreFileBringsTheBeamBackWithItsChordsAndPieces) {
    Beams s;
    CBeamChunkData* beam =
        s.Beam({s.Chord(0, 0, 0x4000, 5, {Own(4)}, 1), s.Chord(0, 1, 0x1000, 6, {Own(6)})});
    beam->SetStartHeight(0x8800C00);
    beam->SetEndHeight(0x8800E00);

    gridtest::Document doc;
    CScore loaded;
    doc.score = &loaded;
    RecordWriter writer;
    s.score.Save(writer);
    RecordReader reader(writer, &doc);
    ASSERT_TRUE(loaded.Load(&doc, reader));
    CSystemManager* grid = loaded.GetPart(0)->GetGrid();
    CStaff* staff = grid->GetStaff(0);
    ASSERT_EQ(staff->GetLongChunks().size(), 1u);
    auto* back = dynamic_cast<CBeamChunkData*>(staff->GetLongChunks()[0]);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetStems().size(), 2u);
    EXPECT_EQ(back->GetStems()[0]->GetMeasure(), grid->GetSystem(0)->GetMeasure(0));
    EXPECT_EQ(back->GetStems()[0]->GetDots(), 1);
    EXPECT_EQ(back->GetStems()[1]->GetMeasure(), grid->GetSystem(1)->GetMeasure(0));
    for (CStemChunk* stem : back->GetStems()) EXPECT_EQ(stem->GetBeam(), back);
    EXPECT_EQ(back->GetStartHeight(), 0x8800C00);
    EXPECT_EQ(back->GetEndHeight(), 0x8800E00);
    EXPECT_EQ(back->GetPieces().size(), 2u);
    EXPECT_EQ(DrawnCounts(*back), (Counts{{0, 1}, {2, 0}}));
}

// ---------------------------------------------------------------- picture

// One staff row of two bars: three beamed chords with stems up in bar 1, and a dotted eighth and
// a sixteenth with stems down across the barline; drawn through their hit rectangles as a staff
// row draws them, and written to test-output/symbols_beams.png. Every stem ends on its beam: the
// pixel just inside the beam at the stem is black, the one just beyond the beam line white.
TEST(BeamPicture, StemsEndOnTheirBeams) {
    constexpr std::int32_t kSpace = 609;
    HitRectPool pool;  // outlives the score: the chunks hand their rectangles back to it
    Beams s;
    const std::vector<CStemChunk*> up = {s.Chord(0, 0, 0x0800, 5, {Own(2)}),
                                         s.Chord(0, 0, 0x2000, 6, {Own(5)}),
                                         s.Chord(0, 0, 0x3800, 6, {Own(3)})};
    const std::vector<CStemChunk*> down = {s.Chord(0, 0, 0x6000, 5, {Own(7)}, 1, -1792),
                                           s.Chord(0, 1, 0x1000, 6, {Own(9)}, 0, -1792)};
    for (const auto* stems : {&up, &down}) {
        CBeamChunkData* beam = s.Beam(*stems);
        s.txn.Begin(0);
        beam->AutoPosition(s.txn);
        s.txn.End();
    }

    CETextStyleMgr styles;
    CScoreDrawContext ctx(&styles);
    ctx.SetScale(2.5);
    const std::int32_t pageWidth = 26000;
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, ctx.PxLength(pageWidth), ctx.PxLength(12000), RGB(255, 255, 255)));
    ctx.BeginDraw(&dc, false);
    ctx.Reset(4);
    ctx.AddPage(reinterpret_cast<ScorePage*>(0x100), pageWidth, 12000, 3000, 1000, 3000, 1000, 0, 0, false);
    auto* row = reinterpret_cast<LineStaff*>(0x200);
    drawtest::AddLineRows(ctx, {row}, kSpace, {{5000, 4000}});
    ctx.BeginChunk(ly::kColourPlainBlack, -1, 0);
    ctx.SelectStaff(row);
    const std::int32_t rowX = ctx.UseRowOrigin().first;
    ctx.SetOriginX(rowX);
    ctx.DrawMeasureFrame(20000, false, false, false, false);
    std::vector<std::int32_t> rects;
    for (int b = 0; b < 2; ++b)
        for (CMeasureChunk* chunk : s.Measure(0, b)->GetChunks())
            chunk->BuildHitRects(pool, 10000 * b, kSpace, rects);
    for (std::int32_t i : rects) pool[i].Draw(ctx, ly::kColourPlainBlack, nullptr, 0);
    for (int b = 0; b <= 2; ++b) {
        ctx.SetOriginX(rowX + 10000 * b);
        ctx.DrawBarline(b == 2 ? 3 : 1, false, b == 2);
    }
    ctx.SetOriginX(rowX);
    ctx.EndChunk(1);
    ctx.DetachDC();
    const std::filesystem::path out = lytest::OutputDir() / "symbols_beams.png";
    ASSERT_TRUE(ly::SaveDCAsPng(dc, out.string()));

    auto black = [&](int x, int y) { return (dc.GetPixel(x, y) & 0xFFFFFF) == 0; };
    for (const auto* stems : {&up, &down})
        for (const CStemChunk* stem : *stems) {
            const bool isUp = stem->GetStemLength() > 0;
            const int bar = stem->GetMeasure() == s.Measure(0, 0) ? 0 : 1;
            const int x = ctx.Px(10000 * bar + stem->GetStemX());
            const int tip = ctx.StepToY(isUp ? stem->GetTopY() : stem->GetBottomY());
            const int inward = isUp ? 1 : -1;
            EXPECT_TRUE(black(x, tip + 2 * inward)) << "stem at " << x;
            EXPECT_FALSE(black(x, tip - 3 * inward)) << "stem at " << x;
        }
}

}  // namespace beam_test
