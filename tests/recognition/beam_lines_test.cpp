// Beam lines at stem ends: stubs traced on synthetic beamed groups (one to three lines, sloped,
// at the top and at the bottom end), line counts corrected by the stave's beam thickness, beams
// attached and their lines counted, and the beam line's own arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "recognition/stems/beam_line.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace beam_lines_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// A beamed group of stems on stave 0 drawn with its truth: the stems' pixel rectangles and the
// beam's upper edge.
struct Group {
    std::vector<RECT> stems;
    double x0 = 0, y0 = 0, slope = 0;  // the upper edge of the outermost beam line
    double Top(double x) const { return y0 + slope * (x - x0); }
};

constexpr double kThickness = 10, kGap = 5;

// Stems at XS (head centres on step STEP), beamed at the top (UP) or at the bottom, with LINES
// beam lines, fused into one band or apart, the outer line at Y0 at the first stem.
Group DrawGroup(SyntheticPage& page, std::vector<double> xs, int step, bool up, int lines, bool fused,
                double y0, double slope) {
    const SyntheticPage::Stave& st = page.staves()[0];
    const double rx = st.spacing * 0.62 * 0.95, w = 2.5;
    Group g;
    g.slope = slope;
    const double first = up ? xs[0] + rx - w : xs[0] - rx;
    g.x0 = first;
    g.y0 = y0;
    const double last = up ? xs.back() + rx : xs.back() - rx + w;
    const double pitch = kThickness + kGap;
    const double band = fused ? lines * kThickness : kThickness;
    for (int k = 0; k < (fused ? 1 : lines); ++k) {
        // the lines lie inwards from the outer one: downwards at a top end, upwards at a bottom end
        const double offset = up ? k * pitch : -k * pitch - (band - kThickness);
        const double extra = up ? 0 : 0;
        page.AddBeam(first, g.Top(first) + offset + extra, last, g.Top(last) + offset + extra, band);
    }
    for (double x : xs) {
        page.AddHead(0, x, step, true);
        const double left = up ? x + rx - w : x - rx;
        const double head = st.StepY(step);
        const double beam = g.Top(left + w / 2);
        if (up)
            page.FillRect(left, beam, left + w, head);
        else
            page.FillRect(left, head, left + w, beam + band);
        const int l = static_cast<int>(std::ceil(left - 0.5)),
                  r = static_cast<int>(std::ceil(left + w - 0.5));
        g.stems.push_back(
            up ? RECT{l, static_cast<LONG>(std::lround(beam)), r, static_cast<LONG>(head)}
               : RECT{l, static_cast<LONG>(head), r, static_cast<LONG>(std::lround(beam + band))});
    }
    return g;
}

struct Traced {
    int present[2];
    TLocBeamLine line[2];
};

TEST(BeamStubs, FusedLinesAtTheTopGiveTheirCountThicknessAndSlope) {
    for (int lines = 1; lines <= 3; ++lines) {
        SyntheticPage synthetic(1600, 700);
        synthetic.AddStave(100, 400, 1500);
        const Group g = DrawGroup(synthetic, {400, 500}, 130, true, lines, true, 250, 0.1);
        StemPage page(synthetic.image());
        ASSERT_EQ(page.staff().count(), 1);
        CStaveParams params = page.Params(0);
        CLocStem stem;
        stem.Reset(&page);
        stem.stem = g.stems[0];
        EXPECT_EQ(stem.TraceStemEnds(params), 1) << lines;
        const TLocBeamLine& top = stem.lines[0];
        ASSERT_EQ(top.present, 1) << lines;
        EXPECT_EQ(stem.lines[1].present, 0) << lines;
        EXPECT_EQ(top.lineCount, lines);
        EXPECT_NEAR(top.thickness, kThickness, 1) << lines;
        EXPECT_NEAR(top.slope, 0.1, 0.02) << lines;
        EXPECT_EQ(top.leftX, g.stems[0].right);
        EXPECT_NEAR(top.leftY, g.Top(top.leftX), 1) << lines;
        // the stub runs along the beam to the second stem
        EXPECT_NEAR(top.rightX, g.stems[1].right - 1, 2) << lines;
        EXPECT_NEAR(top.rightY, g.Top(top.rightX), 1) << lines;
    }
}

TEST(BeamStubs, AStubAtTheBottomEndIsStoredAtTheBeamsUpperEdge) {
    SyntheticPage synthetic(1600, 700);
    synthetic.AddStave(100, 200, 1500);
    // stems down from heads in the stave, the beam below it
    const Group g = DrawGroup(synthetic, {400, 520}, 132, false, 1, true, 400, 0.1);
    StemPage page(synthetic.image());
    CStaveParams params = page.Params(0);
    CLocStem stem;
    stem.Reset(&page);
    stem.stem = g.stems[1];  // the right stem: its stub runs left
    EXPECT_EQ(stem.TraceStemEnds(params), 1);
    const TLocBeamLine& bottom = stem.lines[1];
    ASSERT_EQ(bottom.present, 1);
    EXPECT_EQ(stem.lines[0].present, 0);  // the head at the top end is no beam
    EXPECT_GT(bottom.thickness, 0);
    EXPECT_NEAR(bottom.thickness, kThickness, 1);
    EXPECT_LT(bottom.leftX, bottom.rightX);
    EXPECT_EQ(bottom.rightX, g.stems[1].left - 1);
    EXPECT_NEAR(bottom.rightY, g.Top(bottom.rightX), 1);
    EXPECT_NEAR(bottom.leftY, g.Top(bottom.leftX), 1);
    EXPECT_NEAR(bottom.slope, 0.1, 0.02);
}

TEST(BeamStubs, AStemReachingPastItsBeamIsCutBackToIt) {
    SyntheticPage synthetic(1600, 700);
    synthetic.AddStave(100, 400, 1500);
    Group g = DrawGroup(synthetic, {400, 500}, 130, true, 1, true, 250, 0);
    // the first stem goes on 15 rows above the beam: more than H / 8 from it, less than h / 3
    const RECT s = g.stems[0];
    synthetic.FillRect(s.left, s.top - 15, s.right, s.top);
    StemPage page(synthetic.image());
    CStaveParams params = page.Params(0);
    CLocStem stem;
    stem.Reset(&page);
    stem.stem = s;
    stem.stem.top -= 15;
    EXPECT_EQ(stem.TraceStemEnds(params), 1);
    ASSERT_EQ(stem.lines[0].present, 1);
    EXPECT_NEAR(stem.stem.top, 250, 1);
    EXPECT_NEAR(stem.lines[0].leftY, 250, 1);
    EXPECT_NEAR(stem.lines[0].thickness, kThickness, 1);
}

TEST(BeamStubs, AShortStubIsNoLine) {
    SyntheticPage synthetic(1600, 700);
    synthetic.AddStave(100, 400, 1500);
    // stems 20 apart: a stub shorter than H / 3 = 26 columns
    const Group g = DrawGroup(synthetic, {400, 420}, 130, true, 1, true, 250, 0);
    StemPage page(synthetic.image());
    CStaveParams params = page.Params(0);
    CLocStem stem;
    stem.Reset(&page);
    stem.stem = g.stems[0];
    EXPECT_EQ(stem.TraceStemEnds(params), 0);
    EXPECT_EQ(stem.lines[0].present, 0);
}

TEST(BeamLines, AnAttachedBeamCountsItsSeparateLines) {
    for (int lines = 1; lines <= 3; ++lines) {
        SyntheticPage synthetic(1600, 700);
        synthetic.AddStave(100, 400, 1500);
        const Group g = DrawGroup(synthetic, {400, 500, 600}, 130, true, lines, false, 250, 0.1);
        StemPage page(synthetic.image());
        CStaveParams params = page.Params(0);
        CLocStem stem;
        stem.Reset(&page);
        stem.stem = g.stems[1];  // the middle stem: beams on both sides
        stem.TraceStemEnds(params);
        ASSERT_EQ(stem.lines[0].present, 1) << lines;
        EXPECT_EQ(stem.lines[0].lineCount, 1) << lines;  // the lines apart: one line's run
        const double x1 = g.stems[0].left, x2 = g.stems[2].right;
        ASSERT_EQ(stem.AttachBeam(std::lround(g.Top(stem.stem.left)), x1, x2, 10, 0.1, 0), 1);
        EXPECT_EQ(stem.counts[0].left, 1);
        EXPECT_EQ(stem.counts[0].right, 1);
        stem.CountBeamLines(0, params);
        EXPECT_EQ(stem.counts[0].left, lines) << lines;
        EXPECT_EQ(stem.counts[0].right, lines) << lines;
        int x, top, bottom;
        ASSERT_EQ(stem.GetBeamLineExtent(0, 1, &x, &top, &bottom), 1);
        EXPECT_EQ(x, stem.stem.right);
        EXPECT_NEAR(bottom - top, lines * kThickness + (lines - 1) * kGap, 2) << lines;
        stem.ClearBeamLines(0);
        EXPECT_EQ(stem.GetBeamLineExtent(0, 1, &x, &top, &bottom), 0);
        stem.DecideDirection();
    }
}

TEST(BeamLines, AttachingNeedsTheBeamToReachPastTheStem) {
    CLocStem stem;
    stem.stem = RECT{100, 50, 103, 150};
    struct Case {
        int x1, x2, end;
        int result, left, right, first, top, bottom;
    } cases[] = {
        // d = 10: e = 15; the edge 50 lies at the stem's end: the mean
        {85, 103, 0, 1, 1, 0, 50, 50, 150},
        {86, 117, 0, 0, 0, 0, 50, 50, 150},  // ends just short on both sides
        {86, 118, 0, 1, 0, 1, 50, 50, 150},
        {50, 200, 1, 1, 1, 1, 150, 50, 150},  // bottom: the edge at y + d
    };
    for (const Case& c : cases) {
        CLocStem s = stem;
        const int y = c.end == 0 ? 50 : 140;
        EXPECT_EQ(s.AttachBeam(y, c.x1, c.x2, 10, 0.05, c.end), c.result) << c.x1 << " " << c.x2;
        EXPECT_EQ(s.counts[c.end].left, c.left);
        EXPECT_EQ(s.counts[c.end].right, c.right);
        EXPECT_EQ(s.counts[c.end].firstEdge, c.first);
        EXPECT_EQ(s.counts[c.end].step, c.end == 0 ? 10 : -10);
        EXPECT_EQ(s.counts[c.end].leftInner, c.first + s.counts[c.end].step);
        EXPECT_EQ(s.stem.top, c.top);
        EXPECT_EQ(s.stem.bottom, c.bottom);
    }
    // an edge farther than (2d + 2) / 3 from the stem's end stays
    CLocStem s = stem;
    s.AttachBeam(35, 50, 200, 10, 0, 0);
    EXPECT_EQ(s.counts[0].firstEdge, 35);
    EXPECT_EQ(s.stem.top, 35);
    s = stem;
    s.AttachBeam(45, 50, 200, 10, 0, 0);  // 5 <= 7: the mean
    EXPECT_EQ(s.counts[0].firstEdge, 47);
}

TEST(BeamLine, CorrectedLineCounts) {
    CStaveParams params;
    struct Case {
        int count, thickness, beam;
        int newCount, newThickness;
    } cases[] = {
        {3, 6, 9, 2, 9},                       // 18 + 4 < 27
        {2, 18, 9, 3, 12},                     // 18 < 36 - 4
        {2, 9, 9, 2, 9},   {4, 20, 9, 4, 20},  // never above four
        {3, 6, 0, 3, 6},                       // no beam thickness yet
        {1, 30, 9, 1, 30},                     // one line is not counted again
    };
    for (const Case& c : cases) {
        params.SetTrackValue(c.beam);
        TLocBeamLine line;
        line.present = 1;
        line.lineCount = c.count;
        line.thickness = c.thickness;
        line.CorrectLineCount(params);
        EXPECT_EQ(line.lineCount, c.newCount) << c.count << "x" << c.thickness << " b " << c.beam;
        EXPECT_EQ(line.thickness, c.newThickness) << c.count << "x" << c.thickness << " b " << c.beam;
    }
    CLocStem stem;
    stem.lines[0].present = 1;
    stem.lines[0].lineCount = 3;
    stem.lines[0].thickness = 6;
    params.SetTrackValue(9);
    EXPECT_EQ(stem.CorrectBeamLines(params, 0), nullptr);
    EXPECT_EQ(stem.lines[0].lineCount, 2);
    EXPECT_EQ(stem.CorrectBeamLines(params, 1), &stem.lines[1]);
}

TEST(BeamLine, RoundingSlopesAndExtents) {
    TLocBeamLine line;
    line.leftX = 100, line.leftY = 50, line.rightX = 140, line.rightY = 70;
    line.slope = 0.5;
    // left of the left end: floor(v + 0.5) keeps whole negative products whole
    EXPECT_EQ(line.YAt(90), 45);
    EXPECT_EQ(line.YAt(98), 49);
    EXPECT_EQ(line.YAt(97), 49);   // -1.5 rounds up to -1
    EXPECT_EQ(line.YAt(101), 51);  // 0.5 rounds up
    EXPECT_EQ(LineDistance(POINT{90, 40}, POINT{100, 50}, 0.5), 5);
    line.SetExtent(90, 140);
    EXPECT_EQ(line.leftY, 45);
    EXPECT_EQ(line.rightY, 70);  // unchanged x keeps its y
    line.SetExtent(90, 150);
    EXPECT_EQ(line.rightY, 75);
    line.rightY = 65;
    line.SlopeFromEnds();
    EXPECT_DOUBLE_EQ(line.slope, 20.0 / 60.0);
    struct Case {
        double a, b;
        bool same;
    } cases[] = {{0.1, 0.95, true}, {0.1, 1.0, false}, {-0.4, 0.45, true}, {0.5, -0.5, false}};
    for (const Case& c : cases) {
        TLocBeamLine p, q;
        p.slope = c.a, q.slope = c.b;
        EXPECT_EQ(p.SameSlope(q), c.same) << c.a << " " << c.b;
    }
    // blending by length: a line 30 long and one 10 long
    TLocBeamLine p, q;
    p.leftX = 0, p.rightX = 30, p.slope = 0.2, p.intercept = 10;
    q.leftX = 50, q.rightX = 60, q.slope = 0.6, q.intercept = 30;
    p.BlendSlope(q);
    EXPECT_DOUBLE_EQ(p.slope, 0.25 * 0.6 + 0.75 * 0.2);
    EXPECT_DOUBLE_EQ(p.intercept, 0.25 * 30 + 0.75 * 10);
}

TEST(BeamLine, CombiningTheStubsOfAnEnd) {
    TLocBeamLine left, right, line;
    // the left stub runs leftwards from 99, the right one rightwards from 103
    left.present = 1, left.leftX = 99, left.leftY = 50, left.rightX = 60, left.rightY = 46, left.slope = 0.1;
    left.thickness = 9, left.lineCount = 1;
    right.present = 1, right.leftX = 103, right.leftY = 50, right.rightX = 160, right.rightY = 56,
    right.slope = 0.1;
    right.thickness = 10, right.lineCount = 2;
    line.Combine(left, right);
    ASSERT_EQ(line.present, 1);
    EXPECT_EQ(line.leftX, 60);
    EXPECT_EQ(line.rightX, 160);
    EXPECT_EQ(line.thickness, 10);  // 9.5 rounded
    EXPECT_EQ(line.lineCount, 2);
    TLocBeamLine steep = right;
    steep.slope = 1.0;
    line.Combine(left, steep);
    EXPECT_EQ(line.present, 0);
    TLocBeamLine none;
    line.Combine(none, right);
    EXPECT_EQ(line.present, 1);
    EXPECT_EQ(line.leftX, 103);
    EXPECT_EQ(line.lineCount, 2);
}

TEST(BeamLine, LinesThatContinueEachOtherMerge) {
    SyntheticPage synthetic(1600, 700);
    synthetic.AddStave(100, 400, 1500);
    synthetic.AddBeam(300, 250, 500, 270, 10);  // slope 0.1, one piece
    synthetic.AddBeam(600, 250, 700, 260, 10);  // a white gap before it
    StemPage page(synthetic.image());
    CStaveParams params = page.Params(0);
    auto make = [&](int x0, int x1) {
        TLocBeamLine l(&page);
        l.present = 1, l.leftX = x0, l.rightX = x1, l.slope = 0.1;
        l.leftY = 250 + (x0 - 300) / 10, l.rightY = 250 + (x1 - 300) / 10;
        l.intercept = 250 - 30;
        l.thickness = 10, l.lineCount = 1;
        return l;
    };
    TLocBeamLine a = make(300, 380);
    EXPECT_EQ(a.TryMerge(make(420, 500), 40, params), 1);  // the gap 380..420 is ink
    EXPECT_EQ(a.leftX, 300);
    EXPECT_EQ(a.rightX, 500);
    EXPECT_EQ(a.rightY, 270);
    TLocBeamLine b = make(300, 500);
    EXPECT_EQ(b.TryMerge(make(600, 700), 5, params), 0);    // too far apart
    EXPECT_EQ(b.TryMerge(make(600, 700), 150, params), 0);  // near enough, but white between
    TLocBeamLine thin = make(420, 500);
    thin.thickness = 4;
    EXPECT_EQ(make(300, 400).TryMerge(thin, 5, params), 0);
    TLocBeamLine apart = make(420, 500);
    apart.leftY += 12, apart.rightY += 12;
    EXPECT_EQ(make(300, 400).TryMerge(apart, 5, params), 0);
}

}  // namespace beam_lines_test
