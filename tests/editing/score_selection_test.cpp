// The selection of the score view (hit rectangles, objects, measures) and the rubber band.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "editing/score_selection.h"
#include "symbols/dynamics.h"
#include "tests/symbols/symbol_fixture.h"

namespace score_selection_test {

// The measures of (staff, bar) cells, in this order.
std::vector<CMeasure*> Cells(const symtest::Score& s, std::vector<std::pair<int, int>> cells) {
    std::vector<CMeasure*> out;
    // The cells are neither sorted nor checked for duplicates, because the tests compare whole
    // lists and the order in which a selection holds its measures is part of what they check.
    for (auto [staff, bar] : cells) out.push_back(s.Measure(staff, bar));
    return out;
}

// ---------------------------------------------------------------- scaled points

TEST(ScaledSize, PageUnitsArePixelsTimes100OverTheScaleTruncatedTowardZero) {
    struct Case {
        int pixels;
        double scale;
        int page;
    };
    const Case cases[] = {
        {150, 75.0, 200},  // exact
        {1, 300.0, 0},     // 0.33
        {-7, 300.0, -2},   // -2.33: toward zero, not down
        {301, 33.3, 903},  // 903.9 with the fractional scale (an integer scale of 33 gives 912)
        {-301, 33.3, -903},
    };
    for (const Case& c : cases) {
        // The same number goes in for both axes, so each row of the table checks the x and the y
        // conversion. The pixel fields keep the input as given and only the page fields are
        // derived.
        const ScaledSize p = ScaledSize::FromPixels(c.pixels, c.pixels, c.scale);
        EXPECT_EQ(p.x, c.pixels);
        EXPECT_EQ(p.y, c.pixels);
        EXPECT_EQ(p.pageX, c.page) << c.pixels << " at " << c.scale;
        EXPECT_EQ(p.pageY, c.page) << c.pixels << " at " << c.scale;
    }

    ScaledSize p = ScaledSize::FromPixels(10, 20, 50.0);
    EXPECT_EQ(p.pageX, 20);
    EXPECT_EQ(p.pageY, 40);
    // At scale 50 one pixel is two page units, so the move of (5, -30) pixels is (10, -60) in page
    // units: 20 + 10 = 30 and 40 - 60 = -20. A point may go negative on either scale.
    p.OffsetPixels(5, -30, 50.0);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, -10);
    EXPECT_EQ(p.pageX, 30);
    EXPECT_EQ(p.pageY, -20);
}

// A size at a zoom percentage: width and height times percent / 100, truncated, then the size.
TEST(ScaledSize, InitScalesBySomePercent) {
    const struct {
        double percent;
        std::int32_t x, y;
    } table[] = {{100, 850, 1100}, {50, 425, 550}, {150, 1275, 1650}, {33, 280, 363}, {0, 0, 0}};
    // At 33 percent the width is 850 x 0.33 = 280.5, cut to 280. At 0 percent the pixels vanish
    // but the page fields still hold the unscaled size, since Init derives only x and y from the
    // percentage.
    for (const auto& row : table) {
        ScaledSize s;
        s.Init(CSize(850, 1100), row.percent);
        EXPECT_EQ(s.x, row.x) << row.percent;
        EXPECT_EQ(s.y, row.y) << row.percent;
        EXPECT_EQ(s.pageX, 850);
        EXPECT_EQ(s.pageY, 1100);
    }
}

// ---------------------------------------------------------------- rubber band

TEST(SelectionRect, StartsAsAFirstDrawWithEveryOtherFieldClear) {
    // Built over stale bytes: nothing may be left to chance.
    alignas(CSelectionRect) unsigned char raw[sizeof(CSelectionRect)];
    std::memset(raw, 0xA5, sizeof raw);
    // The constructor runs in the prepared buffer, so a field it fails to set would still show the
    // 0xA5 pattern in the checks below.
    auto* band = new (raw) CSelectionRect;
    EXPECT_TRUE(band->IsFirstDraw());
    EXPECT_FALSE(band->IsVisible());
    EXPECT_FALSE(band->IsBackward());
    EXPECT_EQ(band->GetAnchor().x, 0);
    EXPECT_EQ(band->GetCurrent().pageY, 0);
    EXPECT_EQ(band->GetPrevious().pageX, 0);
    EXPECT_FALSE(band->IsDrag());
    // The scroll position before the first request is (0, 0).
    CRect* erase = nullptr;
    CRect* draw = nullptr;
    CRect moved;
    // The visible area is shifted by the old scroll position minus the new one: 0 - 7 and 0 - 9
    // turn (0, 0, 100, 50) into (-7, -9, 93, 41).
    band->GetDrawRects(erase, draw, CRect(0, 0, 100, 50), 7, 9, moved);
    // The rectangles handed out by GetDrawRects belong to the caller, which has to delete them.
    delete draw;
    EXPECT_EQ(erase, nullptr);
    EXPECT_EQ(moved, CRect(-7, -9, 93, 41));
    // The object lives in the local buffer, so its destructor is called by hand; a delete would
    // try to free stack memory.
    band->~CSelectionRect();
}

// Init puts one point into all three places. Each MoveTo then passes the current point on to the
// previous one and leaves the anchor alone, so after two moves the previous point is the first
// move's 120 and no longer the 100 of Init.
TEST(SelectionRect, InitAndMoveKeepAnchorCurrentAndPrevious) {
    CSelectionRect band;
    band.Init({100, 200, 1000, 2000});
    EXPECT_EQ(band.GetAnchor().pageY, 2000);
    EXPECT_EQ(band.GetCurrent().x, 100);
    EXPECT_EQ(band.GetPrevious().y, 200);
    band.MoveTo({120, 150, 1200, 1500});
    band.MoveTo({130, 250, 1300, 2500});
    EXPECT_EQ(band.GetAnchor().x, 100);
    EXPECT_EQ(band.GetPrevious().x, 120);
    EXPECT_EQ(band.GetCurrent().x, 130);
    EXPECT_EQ(band.GetCurrent().pageY, 2500);
}

// The limit is exclusive: 140 is 40 pixels from the anchor and no drag, 141 is one. Either axis is
// enough for a drag. Backward depends on y alone and needs no drag: (60, 60) is backward without
// being a drag, while (59, 140) lies to the left but below and is not backward. The page fields
// stay zero, so pixels alone decide.
TEST(SelectionRect, MoreThan40PixelsInXOrYIsADragAndAboveTheAnchorIsBackward) {
    struct Case {
        int x, y;
        bool drag, backward;
    };
    const Case cases[] = {
        {140, 140, false, false}, {60, 60, false, true},  {100, 100, false, false}, {141, 100, true, false},
        {100, 59, true, true},    {59, 140, true, false}, {100, 141, true, false},
    };
    for (const Case& c : cases) {
        CSelectionRect band;
        band.Init({100, 100, 0, 0});
        band.MoveTo({c.x, c.y, 0, 0});
        band.UpdateDirection();
        EXPECT_EQ(band.IsDrag(), c.drag) << c.x << "," << c.y;
        EXPECT_EQ(band.IsBackward(), c.backward) << c.x << "," << c.y;
    }
}

TEST(SelectionRect, TheFirstRedrawErasesNothingAndTheNextErasesTheOldBand) {
    CSelectionRect band;
    band.Init({10, 20, 0, 0});
    band.MoveTo({50, 60, 0, 0});
    const CRect visible(0, 0, 300, 200);
    CRect* erase = nullptr;
    CRect* draw = nullptr;
    CRect moved;
    band.GetDrawRects(erase, draw, visible, 30, 40, moved);
    // Each call hands out new rectangles, and the raw pointers are reused by the next call, so
    // every result goes into an owner before that.
    std::unique_ptr<CRect> drawn(draw);
    EXPECT_EQ(erase, nullptr);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(*draw, CRect(10, 20, 50, 60));
    // The scroll position before the first request is (0, 0).
    EXPECT_EQ(moved, CRect(-30, -40, 270, 160));
    EXPECT_FALSE(band.IsFirstDraw());

    band.MoveTo({70, 90, 0, 0});
    // The scroll position went from (30, 40) to (35, 40), which moves the visible area by (-5, 0).
    // The rectangle to erase runs from the anchor to the previous point, the one to draw from the
    // anchor to the current point.
    band.GetDrawRects(erase, draw, visible, 35, 40, moved);
    std::unique_ptr<CRect> erased(erase);
    drawn.reset(draw);
    ASSERT_NE(erase, nullptr);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(*erase, CRect(10, 20, 50, 60));
    EXPECT_EQ(*draw, CRect(10, 20, 70, 90));
    EXPECT_EQ(moved, CRect(-5, 0, 295, 200));

    // Marked for redrawing: again nothing to erase.
    band.SetFirstDraw(true);
    // On entry erase still points at the rectangle of the call before, so the null expected below
    // shows that the call itself resets it. The scroll position is the same as last time, hence an
    // unmoved visible area.
    band.GetDrawRects(erase, draw, visible, 35, 40, moved);
    drawn.reset(draw);
    EXPECT_EQ(erase, nullptr);
    EXPECT_EQ(moved, visible);
}

// ---------------------------------------------------------------- selection

TEST(ScoreSelection, AnEmptySelectionAnswersWithItsSentinels) {
    // The first bar is INT_MAX and the last is -1, so a loop from first to last runs zero times.
    // The common value -2 is kept apart from -1, which a selection with objects gives when they
    // share no voice. FillBlock accepts a null grid here and adds nothing.
    CScoreSelection selection;
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(selection.FindFirstMeasure(-1), nullptr);
    EXPECT_EQ(selection.FindFirstMeasure(0), nullptr);
    EXPECT_EQ(selection.GetFirstBar(), INT_MAX);
    EXPECT_EQ(selection.GetLastBar(), -1);
    EXPECT_EQ(selection.GetCommonValue(), -2);
    selection.FillBlock(nullptr);
    EXPECT_TRUE(selection.IsEmpty());
}

// SetRect copies the pixels at the time of the call. The copy keeps the anchor as its top-left and
// the current point as its bottom-right without sorting them, so a band drawn upward has a top of
// 20 and a bottom of 5. Clearing the band pointer leaves the copy in place.
TEST(ScoreSelection, SetRectCachesTheBandsAnchorAndCurrentPixels) {
    CSelectionRect band;
    band.Init({10, 20, 100, 200});
    band.MoveTo({30, 5, 300, 50});
    CScoreSelection selection;
    selection.SetRect(&band);
    EXPECT_EQ(selection.GetRect(), &band);
    EXPECT_EQ(selection.GetCachedRect(), CRect(10, 20, 30, 5));
    selection.SetRect(nullptr);
    EXPECT_EQ(selection.GetRect(), nullptr);
    EXPECT_EQ(selection.GetCachedRect(), CRect(10, 20, 30, 5));
}

TEST(ScoreSelection, ABlockFromTwoCornersHoldsEveryCellStaffByStaff) {
    symtest::Score s(3, 7);
    CScoreSelection selection;
    // Bar 5 of staff 2 first, then a cell inside the block, then bar 3 of staff 1.
    for (CMeasure* m : Cells(s, {{2, 5}, {1, 4}, {1, 3}})) selection.AddMeasure(m);
    // The block spans the lowest to the highest staff and bar among the added measures, here
    // staves 1-2 and bars 3-5. The list is put in staff order, and cell (1, 4), which was added
    // before, appears once.
    selection.FillBlock(s.grid);
    EXPECT_EQ(selection.GetMeasures(), Cells(s, {{1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}}));
    for (CMeasure* m : selection.GetMeasures()) EXPECT_TRUE(m->IsWholeSelected());
    for (CMeasure* m : Cells(s, {{0, 3}, {1, 2}, {1, 6}})) EXPECT_FALSE(m->IsWholeSelected());
    EXPECT_EQ(selection.GetFirstBar(), 3);
    EXPECT_EQ(selection.GetLastBar(), 5);
    // An argument of -1 searches every staff, any other value only the staff with that index.
    // Staff 0 lies outside the block and gives null.
    EXPECT_EQ(selection.FindFirstMeasure(-1), s.Measure(1, 3));
    EXPECT_EQ(selection.FindFirstMeasure(2), s.Measure(2, 3));
    EXPECT_EQ(selection.FindFirstMeasure(0), nullptr);
}

TEST(ScoreSelection, ABlockLeavesOutACellWithoutAMeasure) {
    symtest::Score s(3, 7);
    // The bar keeps the measure; the staff's cell is empty.
    CMeasure* loose = s.Staff(2)->RemoveMeasureAt(4, false);
    ASSERT_EQ(loose, s.Measure(2, 4));
    // With the link back to the staff cut as well, only the bar still leads to this measure.
    loose->SetStaff(nullptr);
    ASSERT_EQ(s.Staff(2)->GetMeasureAt(4), nullptr);
    CScoreSelection selection;
    selection.AddMeasure(s.Measure(1, 3));
    selection.AddMeasure(s.Measure(2, 5));
    selection.FillBlock(s.grid);
    // The two corners still span bars 3-5 on both staves, but the gap at (2, 4) is skipped, with
    // no null put in its place. The loose measure is not marked either, although its bar holds it.
    EXPECT_EQ(selection.GetMeasures(), Cells(s, {{1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 5}}));
    EXPECT_FALSE(loose->IsWholeSelected());
}

TEST(ScoreSelection, FirstAndLastBarAndFirstMeasureComeFromTheIndexesNotTheOrder) {
    symtest::Score s(3, 7);
    CScoreSelection selection;
    // The measures are added out of order on purpose. For -1 the staff counts before the bar: (0,
    // 4) wins over (2, 1), whose bar is lower. Within staff 1, bar 2 wins over bar 6, which was
    // added earlier.
    for (CMeasure* m : Cells(s, {{2, 1}, {1, 6}, {1, 2}, {0, 4}})) selection.AddMeasure(m);
    EXPECT_EQ(selection.GetFirstBar(), 1);
    EXPECT_EQ(selection.GetLastBar(), 6);
    EXPECT_EQ(selection.FindFirstMeasure(-1), s.Measure(0, 4));
    EXPECT_EQ(selection.FindFirstMeasure(1), s.Measure(1, 2));
    EXPECT_EQ(selection.FindFirstMeasure(2), s.Measure(2, 1));
}

TEST(ScoreSelection, SelectedHeadsChordsAndMeasureChunksGiveTheirMeasuresOnce) {
    symtest::Score s(2, 3);
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 1), 0x1000);
    CStemChunk* chord = s.AddChord(slice, CDurationChunk::kQuarter, {symtest::Own(2), symtest::Own(4)});
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    CClefChunk* clef = s.AddClef(s.Measure(1, 2), 0x2000, 1);

    CScoreSelection heads;
    heads.AddObject(chord->GetNotes()[0]);
    heads.AddObject(chord->GetNotes()[1]);
    // Both heads lead through their chord to the same measure, which is listed once.
    heads.CollectMeasures();
    EXPECT_EQ(heads.GetMeasures(), Cells(s, {{0, 1}}));

    CScoreSelection mixed;
    mixed.AddObject(clef);
    mixed.AddObject(chord);
    mixed.AddObject(slice);
    mixed.AddObject(chord->GetNotes()[1]);
    // The measures come in the order in which the objects first lead to them, not in score order:
    // the clef was added first, so (1, 2) precedes (0, 1). The chord, its slice and its head all
    // add nothing beyond the one measure.
    mixed.CollectMeasures();
    EXPECT_EQ(mixed.GetMeasures(), Cells(s, {{1, 2}, {0, 1}}));
    // Collecting again starts from an empty list.
    mixed.ClearChunks();
    mixed.AddObject(chord);
    mixed.CollectMeasures();
    EXPECT_EQ(mixed.GetMeasures(), Cells(s, {{0, 1}}));
}

TEST(ScoreSelection, MarkAllSelectsTheObjectsAChordWithItsHeadsAndMarksTheMeasures) {
    symtest::Score s(1, 2);
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    CStemChunk* chord = s.AddChord(slice, CDurationChunk::kQuarter, {symtest::Own(2), symtest::Own(4)});
    ASSERT_NE(chord, nullptr);
    CScoreSelection selection;
    selection.AddObject(chord);
    selection.AddMeasure(s.Measure(0, 1));
    // Marking goes down from a chord to its heads but never up: the slice that holds the chord and
    // the measure around it stay unmarked. Only a measure that is itself in the selection is
    // marked whole.
    selection.MarkAll();
    EXPECT_TRUE(chord->IsSelected());
    for (CNoteChunk* head : chord->GetNotes()) EXPECT_TRUE(head->IsSelected());
    EXPECT_FALSE(slice->IsSelected());
    EXPECT_TRUE(s.Measure(0, 1)->IsWholeSelected());
    EXPECT_FALSE(s.Measure(0, 0)->IsWholeSelected());
}

TEST(ScoreSelection, TheCommonValueIsTheSharedVoiceOrMinusOne) {
    symtest::Score s(1, 2);
    CMeasure* m = s.Measure(0, 0);
    CStemChunk* first = s.AddChord(s.AddSlice(m, 0x1000), CDurationChunk::kQuarter, {symtest::Own(2)}, 0, 0);
    CVerticalEventChunk* second = s.AddSlice(m, 0x3000);
    CStemChunk* upper = s.AddChord(second, CDurationChunk::kQuarter, {symtest::Own(6)}, 0, 0);
    CStemChunk* lower = s.AddChord(second, CDurationChunk::kQuarter, {symtest::Own(0)}, 0, 1);
    ASSERT_TRUE(first && upper && lower);

    CScoreSelection same;
    same.AddObject(first);
    same.AddObject(upper);
    EXPECT_EQ(same.GetCommonValue(), first->GetVoice());
    EXPECT_EQ(same.GetCommonValue(), 0);

    // The differing voice sits between two equal ones, so comparing just the first and the last
    // object would miss it.
    CScoreSelection differing;
    differing.AddObject(first);
    differing.AddObject(lower);
    differing.AddObject(upper);
    EXPECT_EQ(differing.GetCommonValue(), -1);

    // Objects without a voice agree on -1.
    CScoreSelection voiceless;
    // A result of -1 therefore means either mixed voices or no voice at all, and a caller can't
    // tell the two apart by this value.
    voiceless.AddObject(s.AddClef(m, 0, 1));
    EXPECT_EQ(voiceless.GetCommonValue(), -1);
}

TEST(ScoreSelection, TheDifferenceKeepsTheHitsAndMeasuresTheOtherLacks) {
    symtest::Score s(1, 3);
    // The hit rectangles are all alike, so the difference can only tell them apart by address.
    HitRect hits[4];
    CStemChunk* chord =
        s.AddChord(s.AddSlice(s.Measure(0, 0), 0x1000), CDurationChunk::kQuarter, {symtest::Own(2)});
    CScoreSelection mine;
    for (HitRect& h : std::span(hits, 3)) mine.AddHitRect(&h);
    mine.AddObject(chord);
    for (CMeasure* m : Cells(s, {{0, 0}, {0, 1}, {0, 2}})) mine.AddMeasure(m);
    CScoreSelection other;
    other.AddHitRect(&hits[1]);
    // This one is missing from the first selection and must not turn up in the result, since the
    // difference works in one direction only.
    other.AddHitRect(&hits[3]);
    other.AddMeasure(s.Measure(0, 2));
    other.AddMeasure(s.Measure(0, 0));

    // The result is a new selection that the caller owns. It carries hits and measures only: the
    // chord added above is left out, even though the other selection lacks it, and no band is set.
    std::unique_ptr<CScoreSelection> rest(mine.Difference(other));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetHits(), (std::vector<HitRect*>{&hits[0], &hits[2]}));
    EXPECT_EQ(rest->GetMeasures(), Cells(s, {{0, 1}}));
    EXPECT_TRUE(rest->GetObjects().empty());
    EXPECT_EQ(rest->GetRect(), nullptr);

    // Subtracting a selection from itself still returns an object, an empty one, so the result can
    // be used without a null check here.
    std::unique_ptr<CScoreSelection> none(mine.Difference(mine));
    EXPECT_TRUE(none->IsEmpty());
}

TEST(ScoreSelection, ObjectsForAToolAreTheChunksThatAcceptItInTheCurrentMode) {
    symtest::Score s(1, 1);
    CRestChunk rest(++s.doc.counter, CDurationChunk::kQuarter, 0);
    CDynaSymbolChunk forte(++s.doc.counter, 1);
    constexpr int kDynamicsTool = 16509;
    // The selection keeps pointers to these, so the array has to outlive it. The middle one covers
    // a hit without a chunk, which is passed over when the objects are collected.
    HitRect hits[3];
    hits[0].chunk = &rest;
    hits[2].chunk = &forte;  // hits[1] has no chunk
    CScoreSelection selection;
    for (HitRect& h : hits) selection.AddHitRect(&h);

    struct Case {
        std::uint32_t mode;
        int tool;
        std::vector<CScoreObject*> objects;
    };
    const Case cases[] = {
        {MODE_SELECT, 0, {&rest, &forte}},
        {MODE_INSERT, kDynamicsTool, {&forte}},
        // The hidden-symbols switch lies outside the exclusive modes and is not passed on.
        {MODE_INSERT | MODE_HIDDEN_SYMBOLS, 0, {&forte}},
        {MODE_ZOOM, 0, {}},
    };
    for (const Case& c : cases) {
        // A new palette set for each case keeps the tool checked in one from staying the current
        // tool in the next.
        CPaletteSet palettes;
        palettes.SetModeFlags(0xFFFFFFFF, c.mode);
        // The checked bit is added to the state the tool already has, and that makes it the
        // current tool; with nothing checked the current tool is 0.
        if (c.tool) palettes.SetToolState(c.tool, palettes.GetToolState(c.tool) | TOOL_CHECKED);
        ASSERT_EQ(palettes.GetCurrentTool(), c.tool);
        // In the insert and zoom cases the rest is not among the expected objects, so it would
        // show up if collecting added to the old list instead of replacing it.
        selection.AddObject(&rest);  // gone once the objects are collected
        selection.CollectObjectsForTool(palettes);
        EXPECT_EQ(selection.GetObjects(), c.objects) << std::hex << c.mode;
    }
    // Collecting reads the hits without using them up, which is why one selection can serve all
    // the cases.
    EXPECT_EQ(selection.GetHits().size(), 3u);
}

}  // namespace score_selection_test
