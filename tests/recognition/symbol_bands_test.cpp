// Stave parameters (height, running head widths, beam thickness, track buffers), the symbol
// search bands of a stave and of its bars, and the segment-list helpers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "operations/properties.h"
#include "platform/services.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/symbol_bands.h"
#include "recognition/stems/stave_params.h"
#include "recognition/symbols/loc_exc.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace symbol_bands_test {

// A stave record from START to END whose top line lies at TOPLEFT and TOPRIGHT, lines SPACING
// apart, with column threshold T.
StaveRecord Stave(int start, int end, int topLeft, int topRight, int spacing = 10, int t = 5) {
    // The fields not set here stay zero. With five lines the stave height is four spacings, 40 by
    // default, and different top values at the two ends give the stave its slope.
    StaveRecord r{};
    r.startX = start;
    r.endX = end;
    r.spacing = spacing;
    r.columnThreshold = t;
    r.columnCount = 2;
    r.columns[0].x = start;
    r.columns[1].x = end;
    for (int k = 0; k < 5; ++k) {
        r.columns[0].y[k] = topLeft + k * spacing;
        r.columns[1].y[k] = topRight + k * spacing;
    }
    return r;
}

// Program settings with the heavy-beams option.
struct HeavyBeams {
    // The scope member is already constructed when this body runs; the option is added to the
    // owner it points to.
    explicit HeavyBeams(bool on) {
        owner.NewPreferenceSet();
        owner.NewSettingSet();
        owner.AddBoolItem(kHeavyBeamsSetting, false, on);
    }
    IPropertiesOwner owner;
    // Declared after owner, so it is destroyed first and the pointer it was given does not outlive
    // the settings.
    ly::ScopedService<ly::ProgramSettingsService> scope{&owner};
};

// A description holds sizes without pixels, enough for code that just clips to the page. Sizes
// must fit in 16 bits.
PageImageDesc Page(int width, int height) {
    PageImageDesc desc;
    desc.width = static_cast<std::int16_t>(width);
    desc.height = static_cast<std::int16_t>(height);
    return desc;
}

TEST(StaveParams, SetupMeasuresTheStaveAndStartsTheBeamThickness) {
    const PageImageDesc page = Page(2000, 3000);
    struct Case {
        bool heavy;
        int t;
        int beam;
    } cases[] = {
        // H = 40: ((max(T, 4) x 3 + 2) / 5 + 44 / 8 + 2) / 2, heavy x 13 / 10
        {false, 5, 5},   // (3 + 5 + 2) / 2
        {true, 5, 6},    // 5 x 13 / 10
        {false, 2, 4},   // T below (H + 5) / 10 = 4: (2 + 5 + 2) / 2
        {true, 20, 11},  // (12 + 5 + 2) / 2 = 9, x 13 / 10
    };
    for (const Case& c : cases) {
        // The settings have to be in place before Setup, which reads the heavy-beams option while
        // working out the starting thickness.
        HeavyBeams settings(c.heavy);
        // top line 100 at x 100, 105 at x 600
        StaveRecord s = Stave(100, 600, 100, 105, 10, c.t);
        CStaveParams params;
        params.Setup(&s, &page, 12, 14);
        EXPECT_TRUE(params.IsSetUp());
        EXPECT_EQ(params.Height(), 40);
        // The column threshold is limited from both sides. T = 20 gives (60 + 2) / 5 = 12, then 19
        // / 2 = 9 and 9 x 13 / 10 = 11, with each division rounding down.
        EXPECT_EQ(params.BeamThickness(), c.beam) << c.heavy << " " << c.t;
        EXPECT_EQ(params.FilledWidth(), 12);
        EXPECT_EQ(params.HollowWidth(), 14);
        // The slope is taken from the top line between the two columns: 5 rows down over 500
        // pixels.
        EXPECT_DOUBLE_EQ(params.slope, 5.0 / 500.0);
        int x = 0, y = 0;
        // The end point is the top line's position in the last column.
        params.GetEndPoint(&x, &y);
        EXPECT_EQ(x, 600);
        EXPECT_EQ(y, 105);
    }
}

TEST(StaveParams, AStaveWithoutTwoColumnsIsRefusedBeforeItIsRead) {
    const PageImageDesc page = Page(2000, 3000);
    StaveRecord one = Stave(100, 600, 100, 100);
    one.columnCount = 1;
    for (const StaveRecord* s :
         {static_cast<const StaveRecord*>(nullptr), static_cast<const StaveRecord*>(&one)}) {
        // A new object for each case, so that the checks below see what the refused Setup left
        // behind and nothing from an earlier one.
        CStaveParams params;
        try {
            params.Setup(s, &page, 10, 10);
            ADD_FAILURE() << "no exception";
        } catch (CLocExc* e) {
            EXPECT_EQ(e->GetText(), "CLocExc_BadStaveParamsCut");
            delete e;
        }
        EXPECT_FALSE(params.IsSetUp());
        // The pointer is not stored when the record is refused, so the object stays in its unset
        // state.
        EXPECT_EQ(params.stave, nullptr);
        int x, y;
        try {
            // x and y are deliberately without values: the call has to raise before it yields a
            // point.
            params.GetEndPoint(&x, &y);
            ADD_FAILURE() << "no exception";
        } catch (CLocExc* e) {
            EXPECT_EQ(e->GetText(), "CLocExc_BadStaveParamsCut");
            delete e;
        }
    }
}

TEST(StaveParams, RunningAndWeightedMeans) {
    // With heavy beams off the thickness starts at 5, which the weighted means below build on.
    HeavyBeams settings(false);
    const PageImageDesc page = Page(2000, 3000);
    StaveRecord s = Stave(100, 600, 100, 100, 10, 5);
    CStaveParams params;
    params.Setup(&s, &page, 10, 20);
    // (10 + 13 + 1) / 2 = 12, then (23 + 14 + 1) / 3 = 12, then (37 + 20 + 2) / 4 = 14
    EXPECT_EQ(params.AddFilledHeadWidth(13), 12);
    // The exact sum is carried on, not the rounded mean. Starting again from 12 x 2 would give (24
    // + 14 + 1) / 3 = 13 instead of 12.
    EXPECT_EQ(params.AddFilledHeadWidth(14), 12);
    EXPECT_EQ(params.AddFilledHeadWidth(20), 14);
    // Hollow heads have their own sum and count, started by the 20 from Setup, so the filled
    // samples above do not shift them.
    EXPECT_EQ(params.AddHollowHeadWidth(25), 23);  // (45 + 1) / 2
    // beam 5 with weight 1; a one-line sample of 8 weighs 3: (5 + 24 + 2) / 4 = 7
    EXPECT_EQ(params.AddWeightedSample(8, 1), 7);
    // With four lines the weight falls to 0 and with five below it. Such samples are ignored and
    // the current mean comes back, however far off the sample is.
    EXPECT_EQ(params.AddWeightedSample(40, 4), 7);
    EXPECT_EQ(params.AddWeightedSample(40, 5), 7);
    // a three-line sample of 11 weighs 1: (29 + 11 + 2) / 5 = 8
    EXPECT_EQ(params.AddWeightedSample(11, 3), 8);
    // This replaces the history as well as the value: the next mean starts from a sum of 9 with
    // weight 1, not from the samples gathered before.
    params.SetTrackValue(9);
    EXPECT_EQ(params.BeamThickness(), 9);
    EXPECT_EQ(params.AddWeightedSample(5, 2), 6);  // (9 + 10 + 1) / 3
}

TEST(StaveParams, TrackBuffersAndClamping) {
    CStaveParams params;
    try {
        // Without buffers the error is a plain CLocExc with no number; once they are set, a bad
        // index raises the CLocExc_BadNum kind, so the two need different handlers.
        params.GetTrackBuffer(0);
        ADD_FAILURE();
    } catch (CLocExc* e) {
        EXPECT_EQ(e->GetText(), "CLocExc_BadStaveParamsTrBuf");
        delete e;
    }
    std::vector<std::int16_t> storage(11 * 8);
    std::int16_t* buffers[11];
    // The eleven buffers share one block, 8 entries each. The parameters hand back these same
    // pointers, so the block has to stay alive as long as they are used.
    for (int k = 0; k < 11; ++k) buffers[k] = storage.data() + 8 * k;
    params.SetTrackBuffers(buffers);
    EXPECT_EQ(params.GetTrackBuffer(10), buffers[10]);
    for (int bad : {11, -1}) {
        try {
            params.GetTrackBuffer(bad);
            ADD_FAILURE() << bad;
        } catch (CLocExc_BadNum* e) {
            EXPECT_EQ(e->index, bad);
            EXPECT_EQ(e->GetText(), "CLocExc_BadStaveParamsTrBufNum(" + std::to_string(bad) + ")");
            delete e;
        }
    }
    const PageImageDesc page = Page(200, 100);
    StaveRecord s = Stave(10, 150, 20, 20);
    params.Setup(&s, &page, 10, 10);
    RECT r{-5, -1, 250, 100};
    // The limits are those of the page, 0..199 and 0..99, not the stave's 10..150. The rectangle
    // is changed in place and also returned, which is why r is checked at the end too.
    const RECT out = params.ClampToStave(&r);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 199);
    EXPECT_EQ(out.bottom, 99);
    EXPECT_EQ(r.right, 199);
}

// ---------------------------------------------------------------- bands

struct BandPage {
    explicit BandPage(int height = 2000) {
        // The band methods work from the resolution and the page size alone, so no image has to be
        // recognised first.
        recognizer.SetResolution(300);  // unit 4
        recognizer.SetImageDescription(Page(1500, height));
    }
    CPageRecognizer recognizer;
};

// A mismatch is reported at the lines in here, so the label is what tells the bands apart in the
// output.
void ExpectBand(const Rect16& band, int left, int top, int right, int bottom, const char* what) {
    EXPECT_EQ(band.left, left) << what;
    EXPECT_EQ(band.top, top) << what;
    EXPECT_EQ(band.right, right) << what;
    EXPECT_EQ(band.bottom, bottom) << what;
}

TEST(SymbolBands, TheBandsOfAWholeStave) {
    // top lines 200 (x 100) and 204 (x 1100): H = 40, V = 20, C = (200 + 204 + 240 + 244) / 4 = 222
    const StaveRecord stave = Stave(100, 1100, 200, 204);
    {
        BandPage page;
        StaveContext context;
        context.stave = &stave;
        SymbolSearchWindow window{};
        EXPECT_EQ(page.recognizer.PrepareStaveSymbols(context, &window), 1);
        ExpectBand(window.stave, 100, 180, 1100, 264, "stave");  // 200 - 20, 244 + 20
        ExpectBand(window.above, 100, 122, 1100, 202, "above");  // C - V - 2H .. C - V
        ExpectBand(window.below, 100, 242, 1100, 322, "below");  // C + H / 2 .. C + V + 2H
        // The call also leaves the stave's two ends in the context: entry 0 is the x, and entry 5
        // the bottom line, 204 + 40 at the right end.
        EXPECT_EQ(context.scratch[0][0], 100);
        EXPECT_EQ(context.scratch[1][5], 244);
    }
    {
        // close neighbours: the stave above's bottom line at 176, the stave below's top line at 300
        const StaveRecord above = Stave(100, 1100, 136, 136);
        const StaveRecord below = Stave(100, 1100, 300, 300);
        BandPage page;
        StaveContext context;
        context.above = &above;
        context.stave = &stave;
        context.below = &below;
        SymbolSearchWindow window{};
        page.recognizer.PrepareStaveSymbols(context, &window);
        // G = 200 - 176 = 24: top max(180, 176 + 6); D = 300 - 264 = 36: top min(182, 182 - 20 - 9 + 36)
        ExpectBand(window.stave, 100, 182, 1100, 264, "stave");
        // Alone, the band would start at 122. The neighbour's bottom line plus a quarter of the
        // height lies lower, so 186 wins.
        ExpectBand(window.above, 100, 186, 1100, 202, "above");  // 176 + 40 / 4
        // Here the neighbour's top line less a quarter of the height, 290, cuts off the usual 322.
        ExpectBand(window.below, 100, 242, 1100, 290, "below");  // 300 - 40 / 4
    }
    {
        // the page's edges: a stave near the top of a page 280 rows high
        const StaveRecord top = Stave(100, 1100, 20, 20);
        BandPage page(280);
        StaveContext context;
        context.stave = &top;
        SymbolSearchWindow window{};
        page.recognizer.PrepareStaveSymbols(context, &window);
        ExpectBand(window.stave, 100, 0, 1100, 80, "stave");  // 20 - 20, 60 + 20
        // C is 40, so the band would start at 40 - 20 - 80 = -60 and is cut at the page's first
        // row.
        ExpectBand(window.above, 100, 0, 1100, 20, "above");
        ExpectBand(window.below, 100, 60, 1100, 140, "below");  // 40 + 20 .. 40 + 20 + 80
        const StaveRecord low = Stave(100, 1100, 200, 204);
        context.stave = &low;
        page.recognizer.PrepareStaveSymbols(context, &window);
        // The unclipped bottom would be 222 + 20 + 80 = 322. The same window is used again, so the
        // call must overwrite what the stave before left in it.
        ExpectBand(window.below, 100, 242, 1100, 280, "below clipped");
    }
}

// A barline list with barlines at XS (3 pixels wide) and its start index FIRST.
BarlineList Barlines(std::vector<int> xs, int first = 1) {
    // The barlines go in from index 1 in the order given, so xs has to run from left to right.
    BarlineList list{};
    list.Reset();
    for (std::size_t i = 0; i < xs.size(); ++i)
        list.Insert(static_cast<int>(i) + 1, BarlineRecord{static_cast<std::int16_t>(xs[i]), 0,
                                                           static_cast<std::int16_t>(xs[i] + 3), 0, 2});
    list.BottomEnds() = static_cast<std::int16_t>(first);
    return list;
}

TEST(SymbolBands, EachBarHasItsBandsBetweenItsBarlines) {
    const StaveRecord stave = Stave(100, 1100, 200, 204);
    const BarlineList list = Barlines({400, 800});
    BandPage page;
    StaveContext context;
    context.stave = &stave;
    SymbolSearchWindow window{};
    window.firstBarline = Rect16{400, 0, 403, 0};
    struct Case {
        int bar, left, right;
        int top0, top1;  // the top line at the bar's two edges
    } cases[] = {
        {1, 104, 396, 200, 201},   // from the stave's start + unit
        {2, 407, 796, 201, 202},   // from the barline's right + unit
        {3, 807, 1096, 202, 203},  // to the stave's end - unit
    };
    // The top line falls 4 rows over 1000 pixels and is cut to whole rows: at x 796 it is 202.78,
    // taken as 202. A bar is centred on its own piece of the stave, so the centres are 220, 221
    // and 222.
    for (const Case& c : cases) {
        ASSERT_EQ(page.recognizer.PrepareBarSymbols(c.bar, context, &window, list), 1) << c.bar;
        const int h = 40, v = 20, centre = (c.top0 + c.top1 + c.top0 + 40 + c.top1 + 40) / 4;
        // A bar's stave band is the centre plus and minus the full height, unlike that of a whole
        // stave, which follows the outer lines with a margin of 20.
        ExpectBand(window.stave, c.left, centre - h, c.right, centre + h, "stave");
        ExpectBand(window.above, c.left, centre - v - 2 * h, c.right, centre - v, "above");
        ExpectBand(window.below, c.left, centre + v, c.right, centre + v + 2 * h, "below");
    }
    // no bar after the last one, nor after a final barline a space from the stave's end
    const SymbolSearchWindow before = window;
    // Two barlines make three bars. The 0 is what ends a loop that counts bars upward until there
    // is none.
    EXPECT_EQ(page.recognizer.PrepareBarSymbols(4, context, &window, list), 0);
    const BarlineList final = Barlines({400, 800, 1092});
    // The last barline ends at 1095, so just 5 pixels remain, less than the line spacing of 10,
    // and they are not taken as a bar.
    EXPECT_EQ(page.recognizer.PrepareBarSymbols(4, context, &window, final), 0);  // 1100 - 1095 <= 10
    ExpectBand(window.stave, before.stave.left, before.stave.top, before.stave.right, before.stave.bottom,
               "unchanged");
    // a first barline far right bounds every later bar's left edge
    window.firstBarline = Rect16{850, 0, 853, 0};
    ASSERT_EQ(page.recognizer.PrepareBarSymbols(3, context, &window, list), 1);
    // The bar's own barline would give 803 + 4 = 807, but the first barline gives 853 + 4 = 857
    // and the larger one is used.
    EXPECT_EQ(window.stave.left, 857);
}

TEST(SymbolBands, AStaveTheOssiaPassInsertedIsPassedOverAbove) {
    auto list = std::make_unique<StaveList>();
    list->count = 3;
    list->staves[0] = Stave(100, 1100, 60, 60);    // bottom line 100
    list->staves[1] = Stave(100, 1100, 136, 136);  // an ossia, bottom line 176
    // This entry is what marks the stave as inserted; its lines look like those of any other
    // stave.
    list->staves[1].reserved[2] = 1;
    list->staves[2] = Stave(100, 1100, 200, 200);
    const BarlineList bars = Barlines({});
    BandPage page;
    StaveContext context;
    context.list = list.get();
    // The neighbours point into the list itself, so that the search can step back from a marked
    // stave to the one before it.
    context.above = &list->staves[1];
    context.stave = &list->staves[2];
    SymbolSearchWindow window{};
    ASSERT_EQ(page.recognizer.PrepareBarSymbols(1, context, &window, bars), 1);
    // C = 220: the band above reaches up to the real stave's bottom line + H / 4, not the ossia's
    EXPECT_EQ(window.above.top, 120);  // max(220 - 20 - 80, 100 + 10)
    list->staves[1].reserved[2] = 0;
    page.recognizer.PrepareBarSymbols(1, context, &window, bars);
    // With the mark gone the same stave counts as a real neighbour, and its bottom line at 176
    // limits the band.
    EXPECT_EQ(window.above.top, 186);  // 176 + 10
}

// ---------------------------------------------------------------- segment lists

TEST(SegmentLists, ColumnRunsAtOrAboveTheThreshold) {
    // The page needs a real stave, or the staff stage would not return 1; the three blocks for the
    // profile lie well below it.
    lytest::SyntheticPage synthetic(1200, 800);
    synthetic.AddStave(100, 200, 1100);
    synthetic.FillRect(210, 500, 214, 540);  // 4 columns of 40
    synthetic.FillRect(230, 500, 233, 510);  // 3 of 10
    synthetic.FillRect(255, 505, 260, 535);  // 5 of 30, to the rectangle's right edge
    lytest::StaffPage page(synthetic.image());
    ASSERT_EQ(page.result(), 1);
    std::vector<std::int16_t> profile(100), list(1000);
    segment_list::Clear(list.data());
    const Rect16 rect{200, 500, 260, 540};
    EXPECT_EQ(page.recognizer().BuildColumnSegments(50, rect, profile.data(), list.data()), 0);
    // Entry 0 is the offset just past the last record. An empty list therefore has 4 there, the
    // length of the header.
    EXPECT_EQ(list[0], 4);
    EXPECT_EQ(list[1], 4);
    EXPECT_EQ(page.recognizer().BuildColumnSegments(20, rect, profile.data(), list.data()), 2);
    const std::vector<std::int16_t> records(list.begin() + 4, list.begin() + list[0]);
    // A record holds the start, the number of columns, the height and a 0. The block of 10 rows
    // stays below the threshold of 20 and leaves no record, and the run still open at the right
    // edge is closed there.
    EXPECT_EQ(records, (std::vector<std::int16_t>{210, 4, 40, 0, 255, 5, 30, 0}));
    // a full list takes no more
    list[0] = 1000;
    // The result counts the records in the list, not those added by this call: (1000 - 4) / 4 =
    // 249.
    EXPECT_EQ(page.recognizer().BuildColumnSegments(20, rect, profile.data(), list.data()), 249);
    EXPECT_EQ(list[0], 1000);
}

TEST(SegmentLists, MergedListsJoinNearRecordsAndWidenEachByTheUnit) {
    BandPage page;  // unit 4: half 2, rounded to even 4, join distance 4 + 2
    std::vector<std::int16_t> a = {8, 4, 0, 0, 100, 10, 40, 0}, b = {8, 4, 0, 0, 114, 6, 80, 0},
                              c = {8, 4, 0, 0, 200, 5, 8, 0};
    std::vector<std::int16_t> out(1000);
    // Each record is moved 2 to the left and made 6 wider: b covers 112..124, so the joined record
    // runs from 98 to 124 and is 26 wide. For c, 8 / 4 = 2 is below the floor, so it gets 8.
    EXPECT_EQ(page.recognizer.MergeSegmentLists(out.data(), a.data(), b.data(), c.data()), 2);
    // (98, 16, max(8, 10)) extended by b (114 <= 114 + 6) to 124 with 80 / 4; c starts a new record
    const std::vector<std::int16_t> records(out.begin() + 4, out.begin() + out[0]);
    EXPECT_EQ(records, (std::vector<std::int16_t>{98, 26, 20, 0, 198, 11, 8, 0}));
    // one pixel further is a new record
    b[4] = 121;
    EXPECT_EQ(page.recognizer.MergeSegmentLists(out.data(), a.data(), b.data(), c.data()), 3);
}

TEST(SegmentLists, SubtractAndSortedInsert) {
    std::vector<std::int16_t> a = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, b = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Each profile's index 0 is its rectangle's left column. The columns 15 to 19 are shared, so
    // a[5] to a[9] lose b[0] to b[4] and the first five stay as they are.
    CPageRecognizer::SubtractProfile(Rect16{10, 0, 20, 10}, a.data(), Rect16{15, 5, 25, 30}, b.data());
    EXPECT_EQ(a, (std::vector<std::int16_t>{5, 5, 5, 5, 5, 4, 3, 2, 1, 0}));
    // The right edge is exclusive: a rectangle starting at 20 shares no column with one ending at
    // 20, so nothing is subtracted.
    CPageRecognizer::SubtractProfile(Rect16{10, 0, 20, 10}, a.data(), Rect16{20, 0, 25, 10}, b.data());
    EXPECT_EQ(a[9], 0);

    std::vector<std::int16_t> list(3000);
    segment_list::Clear(list.data());
    const std::int16_t r1[] = {50, 3, 1, 1}, r2[] = {20, 1, 2, 2}, r3[] = {50, 1, 3, 3}, r4[] = {20, 1, 4, 4};
    for (const std::int16_t* r : {r1, r2, r3, r4})
        EXPECT_EQ(CPageRecognizer::InsertSegmentSorted(r, list.data()), 1);
    // Entry 1 is the offset of the record just inserted: second place, 4 + 4 = 8.
    EXPECT_EQ(list[1], 8);  // the last one went after its equal
    const std::vector<std::int16_t> records(list.begin() + 4, list.begin() + list[0]);
    // The order is by start and then by width, which puts the record of width 1 at 50 before that
    // of width 3, although it came later.
    EXPECT_EQ(records, (std::vector<std::int16_t>{20, 1, 2, 2, 20, 1, 4, 4, 50, 1, 3, 3, 50, 3, 1, 1}));
    list[0] = 3000;
    // An odd value that no insertion would leave, so the check below shows that a refused
    // insertion does not touch the header.
    list[1] = 7;
    EXPECT_EQ(CPageRecognizer::InsertSegmentSorted(r1, list.data()), 0);
    EXPECT_EQ(list[0], 3000);
    EXPECT_EQ(list[1], 7);

    Rect16 u;
    // Each rectangle supplies two of the outer edges, the second the left and bottom and the first
    // the top and right, so returning either one unchanged would fail.
    UnionRect16ByValue(&u, Rect16{10, 20, 30, 40}, Rect16{5, 25, 15, 50});
    EXPECT_EQ(u.left, 5);
    EXPECT_EQ(u.top, 20);
    EXPECT_EQ(u.right, 30);
    EXPECT_EQ(u.bottom, 50);
}

}  // namespace symbol_bands_test
