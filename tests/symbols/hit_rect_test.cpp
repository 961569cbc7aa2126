// Hit rectangles and drag handles of chords, heads, rests and slices.
#include <gtest/gtest.h>

#include "drawing/hit_rects.h"
#include "symbols/hit_parts.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Own;

constexpr std::int32_t kUnit = 800;  // staff space: a head is 900 wide

// The pools outlive the score, whose chunks hold their records.
struct Rects {
    // The list holds pool indices in the order the rectangles were built, so r[i] is the i-th
    // rectangle of the current list and not pool slot i.
    HitRectPool pool;
    LayoutRecordPool records;
    std::vector<std::int32_t> list;
    HitRect& operator[](std::size_t i) { return pool[list[i]]; }
};

TEST(HitRects, ChordHeadsAccidentalsAndZones) {
    Rects r;
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    CVerticalEventChunk* slice = s.AddSlice(m, 0);
    CStemChunk* chord = s.AddChord(slice, 4, {Own(0), Own(1)});
    chord->GetNotes()[1]->SetParam(CNoteChunk::kParamAccidental, ly::kSharp);
    StemArticulations marks = chord->GetArticulations();
    // The marks are a local copy, so the staccato reaches the chord only through SetArticulations.
    marks.bytes[StemArticulations::kStaccato] = 1;
    chord->SetArticulations(marks);
    chord->SetParam(CDurationChunk::kParamFermata, -1);
    // Chords and rests take the unit before the x origin; slices, further down, take the origin
    // first.
    chord->BuildHitRects(r.pool, kUnit, 1000, r.list);
    // Chord, two heads, the sharp, the zones above and below.
    ASSERT_EQ(r.list.size(), 6u);
    const std::int32_t stemX = 1000 + chord->GetStemX(kUnit);
    // The stem starts one head right of the slice, and the chord's offset counts in quarter heads:
    // an offset of 2 would add 900 * 2 / 4 = 450.
    EXPECT_EQ(stemX, 1000 + slice->GetX() + 900 + chord->GetXOffset() * 900 / 4);
    EXPECT_EQ(r[0].chunk, chord);
    EXPECT_EQ(r[0].value, stemX);
    // One head to each side of the stem covers both heads of a second.
    EXPECT_EQ(r[0].left, stemX - 900);
    EXPECT_EQ(r[0].right, stemX + 900);
    // Y grows upward and a rectangle's top is its smaller y, so its bottom field meets the chord's
    // GetTopY.
    EXPECT_EQ(r[0].bottom, chord->GetTopY());
    // C left of the stem, the second D right of it.
    EXPECT_EQ(r[1].chunk, chord->GetNotes()[0]);
    EXPECT_EQ(r[1].right, stemX);
    EXPECT_EQ(r[1].top, Own(0) * 256 - 256);
    EXPECT_EQ(r[2].left, stemX);
    EXPECT_EQ(r[3].chunk, chord->GetNotes()[1]);
    // The sharp's rectangle names the note as its chunk, so only the hit part marks it as the
    // accidental.
    EXPECT_EQ(ly::GetHitPart(r[3]), CNoteChunk::kAccidentalPart);
    EXPECT_EQ(r[3].bottom - r[3].top, 1536);
    const std::int32_t accidentalX =
        1000 + slice->GetX() + 900 * chord->GetNotes()[1]->GetAccidentalColumn() / 4;
    EXPECT_EQ(r[3].right, accidentalX);
    EXPECT_EQ(ly::GetHitPart(r[4]), ly::kPartZoneAbove);
    EXPECT_EQ(r[4].top, chord->GetTopY() + 512);
    EXPECT_EQ(ly::GetHitPart(r[5]), ly::kPartZoneBelow);
    EXPECT_EQ(r[5].bottom, chord->GetBottomY() - 256);

    // Handles: the stem tip, and a head's middle.
    LayoutRecordPool& records = r.records;
    std::vector<std::int32_t> handles;
    chord->AddToLayout(records, handles, r[0]);
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(records[handles[0]].kind, 5);
    // The tip lies 1792 / 256 = 7 staff positions above the upper head.
    EXPECT_EQ(records[handles[0]].y, Own(1) * 256 + 1792);
    chord->GetNotes()[0]->AddToLayout(records, handles, r[1]);
    EXPECT_EQ(records[handles[1]].kind, 6);
    EXPECT_EQ(records[handles[1]].y, Own(0) * 256);
    // An accidental's rectangle gives no handle, so the count stays at the two appended so far.
    chord->GetNotes()[1]->AddToLayout(records, handles, r[3]);
    EXPECT_EQ(handles.size(), 2u);
}

TEST(HitRects, ALoneWholeRestStandsOneHeadFurtherLeft) {
    Rects r;
    symtest::Score s;
    CVerticalEventChunk* alone = s.AddSlice(s.Measure(0, 0), 0x2000);
    CRestChunk* whole = s.AddRest(alone, 2);
    CVerticalEventChunk* shared = s.AddSlice(s.Measure(0, 0), 0x2000);
    CRestChunk* other = s.AddRest(shared, 2);
    s.AddChord(shared, 4, {Own(8)});
    // With the column pinned at 0, the 900 between the two left edges comes from sharing the slice
    // with a chord.
    other->SetColumn(0);
    whole->BuildHitRects(r.pool, kUnit, 0, r.list);
    other->BuildHitRects(r.pool, kUnit, 0, r.list);
    EXPECT_EQ(r[0].left, r[1].left - 900);
    EXPECT_EQ(r[0].right - r[0].left, 900 * 8 / 4);
    EXPECT_EQ(r[0].top, (0x88004) * 256);
    EXPECT_EQ(r[0].bottom, (0x88004 + 2) * 256);
}

TEST(HitRects, RestDotsAndExtents) {
    struct Case {
        int type;
        // Top, bottom and dotStep count staff positions from 0x88004, width counts quarter heads,
        // and dotOffset is a distance for a staff space of 800. For type 7, width 6 means 900 * 6
        // / 4 = 1350.
        std::int32_t top, bottom, width, dotStep, dotOffset;
    };
    const Case cases[] = {{1, 2, -2, 6, 1, 600}, {2, 2, 0, 8, 1, 600}, {4, 3, -2, 4, 1, 400},
                          {6, 2, -3, 4, 1, 400}, {7, 4, -3, 6, 3, 0},  {9, 4, -5, 6, 3, 200}};
    for (const Case& c : cases) {
        CRestChunk rest(1, c.type, 1);
        EXPECT_EQ(rest.GetTopY(), (0x88004 + c.top) * 256) << c.type;
        EXPECT_EQ(rest.GetBottomY(), (0x88004 + c.bottom) * 256) << c.type;
        EXPECT_EQ(rest.GetWidth(), c.width) << c.type;
        EXPECT_EQ(rest.DotStep(), 0x88004 + c.dotStep) << c.type;
        EXPECT_EQ(CRestChunk::DotOffset(c.type, 800), c.dotOffset) << c.type;
    }
    // A type outside the table still gets values: half a head of width and a dot offset of one
    // full staff space.
    CRestChunk odd(1, 12, 0);
    EXPECT_EQ(odd.GetWidth(), 2);
    EXPECT_EQ(CRestChunk::DotOffset(12, 800), 800);
}

TEST(HitRects, TheSliceRectangleHoldsItsVoices) {
    Rects r;
    symtest::Score s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x4000);
    slice->BuildHitRects(r.pool, 500, kUnit, r.list);
    ASSERT_EQ(r.list.size(), 1u);
    EXPECT_EQ(r[0].left, 500 + slice->GetX() - 1);
    // A slice without voices still gets a rectangle one head wide, so it can be hit while empty.
    EXPECT_EQ(r[0].right - r[0].left, 900);
    s.AddChord(slice, 4, {Own(2)});
    // Only the list is emptied, so indices start again at 0 for the rebuilt rectangles.
    r.list.clear();
    slice->BuildHitRects(r.pool, 500, kUnit, r.list);
    // Two rectangles come on top of the slice's own, too few for a chord, its head and both zones;
    // this chord has no staccato or fermata, unlike the one in the first test.
    EXPECT_EQ(r.list.size(), 3u);
    // The lyric rectangle is appended to the three already listed, hence r[3]; its value is the
    // middle of the head, 900 / 2 = 450 from the slice's x.
    slice->BuildLyricHitRects(r.pool, 500, kUnit, r.list);
    EXPECT_EQ(r[3].flags, std::uint32_t(ly::kHitLyric));
    EXPECT_EQ(r[3].value, 500 + slice->GetX() + 450);
}

}  // namespace
