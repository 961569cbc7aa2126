// Bar spacing: entries by time, positions from widths and times, moves of slices and other chunks,
// and bar widths kept in proportion through a change of page format.
#include <gtest/gtest.h>

#include "layout/bar_spacing.h"
#include "tests/symbols/symbol_fixture.h"

namespace bar_spacing_test {

using symtest::Own;

struct Spacing : symtest::Score {
    Spacing(int staves = 1, int bars = 1) : symtest::Score(staves, bars) { direct.Begin(0); }
    ~Spacing() { direct.End(); }
};

TEST(BarSpacing, ThePartsExample) {
    Spacing s;
    CMeasure* m = s.Measure(0, 0);
    for (std::int32_t p : {0x0100, 0x2000, 0x4000, 0x6000}) s.AddRest(s.AddSlice(m, p), 4);
    ASSERT_EQ(s.Bar(0)->GetContentLength(), 0x2A000u);
    BarSpacer spacer(s.Bar(0), s.direct);
    spacer.AddEntry(0, 0x200, 0x100, 0, 0);
    spacer.AddEntry(0xA800, 0x100, 0x100, 0, 0);
    spacer.AddEntry(0x1F800, 0x100, 0x180, 0, 0);
    spacer.AddEntry(0x15000, 0x80, 0x100, 0, 0);
    // A second staff's slice at the same time widens the entry.
    spacer.AddEntry(0x15000, 0x100, 0x40, 1, 0x3000);
    ASSERT_TRUE(spacer.ComputePositions());
    std::vector<std::int32_t> xs;
    for (const auto& e : spacer.GetEntries()) xs.push_back(e.x);
    EXPECT_EQ(xs, (std::vector<std::int32_t>{0x200, 0x21A0, 0x4140, 0x60E0}));
    EXPECT_EQ(spacer.GetEntries()[2].oldPositions[1], 0x3000);
}

// A half, a quarter and two eighth rests spaced in a real measure whose minimum gap u is 0x400:
// the slice at time 0 stands 2u after the barline, each rest takes its width after it (2u for the
// half, u for the others) and the last slice of the chunk list another u; the free room (0x8000
// less the room taken) is shared out in proportion to time.
TEST(BarSpacing, AMeasuresFirstSliceStandsTwoGapsAfterTheBarline) {
    struct Case {
        const char* name;
        std::int32_t clefAt;  // a clef in the measure at this position, -1 for none
        std::vector<std::int32_t> x;
    };
    const Case cases[] = {
        // Taken: 2u + 2u, u, u, 2u = 0x2000; free 0x6000: a half 0x3000, a quarter 0x1800, an
        // eighth 0xC00.
        {"rests only", -1, {0x800, 0x800 + 0x800 + 0x3000, 0x4000 + 0x400 + 0x1800, 0x5C00 + 0x400 + 0xC00}},
        // The first chunk is a clef: the slice at time 0 still takes its gap.
        {"a clef before the first slice", 0, {0x800, 0x4000, 0x5C00, 0x6C00}},
        // The last chunk is a clef: the last slice takes no extra gap. Taken 0x1C00; free 0x6400.
        {"a clef after the last slice",
         0x7800,
         {0x800, 0x800 + 0x800 + 0x3200, 0x4200 + 0x400 + 0x1900, 0x5F00 + 0x400 + 0xC80}},
    };
    for (const Case& c : cases) {
        Spacing s(1, 1);
        // A content width of 9/8 x 32768 makes the gap in positions equal to the unit space.
        s.Bar(0)->SetWidth(36864);
        CMeasure* m = s.Measure(0, 0);
        m->SetUnitSpace(0x400);
        ASSERT_EQ(m->GetMinSliceGapPos(), 0x400);
        std::vector<CVerticalEventChunk*> slices;
        for (auto [position, type] : {std::pair{0x1000, 3}, {0x3000, 4}, {0x5000, 5}, {0x7000, 5}}) {
            slices.push_back(s.AddSlice(m, position));
            s.AddRest(slices.back(), type);
        }
        if (c.clefAt >= 0) s.AddClef(m, c.clefAt, CClefChunk::kBass);
        ASSERT_TRUE(BarSpacer(s.Bar(0), s.direct).Run()) << c.name;
        for (std::size_t i = 0; i < slices.size(); ++i)
            EXPECT_EQ(slices[i]->GetPosition(), c.x[i]) << c.name << ", slice " << i;
    }
}

TEST(BarSpacing, MapPositionInterpolatesBetweenTheStaffsSlices) {
    Spacing s;
    BarSpacer spacer(s.Bar(0), s.direct);
    spacer.AddEntry(0, 0, 0, 0, 0x1000);
    spacer.AddEntry(0x15000, 0, 0, 0, 0x3000);
    spacer.Entries()[0].x = 0x1800;
    spacer.Entries()[1].x = 0x3400;
    EXPECT_EQ(spacer.MapPosition(0, 0x2000), 0x2600);
    EXPECT_EQ(spacer.MapPosition(0, 0x3000), 0x3400);
    EXPECT_EQ(spacer.MapPosition(0, 0x0800), 0x0C00);
    EXPECT_EQ(spacer.MapPosition(0, 0x5000), 0x3400 + 0x2000 * (0x8000 - 0x3400) / 0x5000);
}

// A position before the first slice, which stands at 0, has lower and upper points at 0.
TEST(BarSpacing, EqualOldPositionsDoNotDivideByZero) {
    Spacing s;
    BarSpacer spacer(s.Bar(0), s.direct);
    spacer.AddEntry(0, 0, 0, 0, 0);
    spacer.Entries()[0].x = 0x300;
    EXPECT_EQ(spacer.MapPosition(0, -5), 0x300);
}

TEST(BarSpacing, SlicesOfAllStavesLineUpAndOtherChunksFollow) {
    Spacing s(2);
    CMeasure* top = s.Measure(0, 0);
    CMeasure* bottom = s.Measure(1, 0);
    top->SetUnitSpace(400);
    bottom->SetUnitSpace(400);
    CVerticalEventChunk* a = s.AddSlice(top, 0x1000);
    s.AddChord(a, 3, {Own(4)});
    CVerticalEventChunk* b = s.AddSlice(top, 0x3000);
    s.AddChord(b, 3, {Own(4)});
    CVerticalEventChunk* c = s.AddSlice(bottom, 0x0800);
    s.AddRest(c, 4);
    CVerticalEventChunk* d = s.AddSlice(bottom, 0x5000);
    s.AddRest(d, 3, 1);
    CClefChunk* clef = s.AddClef(top, 0x2000, CClefChunk::kBass);
    ASSERT_TRUE(BarSpacer(s.Bar(0), s.direct).Run());
    // Both staves start at time 0 and the top staff's second slice is at a half: the bottom
    // staff's half rest at a quarter has its own place.
    EXPECT_EQ(a->GetPosition(), c->GetPosition());
    EXPECT_LT(c->GetPosition(), d->GetPosition());
    EXPECT_LT(d->GetPosition(), b->GetPosition());
    EXPECT_EQ(clef->GetPosition(), a->GetPosition() + (b->GetPosition() - a->GetPosition()) / 2);
}

// "Apply auto spacing": only the bars holding a selected measure are spaced, through the spacing
// the layout installs; without it a bar's re-spacing only recomputes its times.
TEST(BarSpacing, RespacingGoesThroughTheInstalledSpacing) {
    Spacing s(1, 2);
    CVerticalEventChunk* first[2];
    CVerticalEventChunk* second[2];
    for (int b = 0; b < 2; ++b) {
        first[b] = s.AddSlice(s.Measure(0, b), 0x0100);
        s.AddRest(first[b], 3);
        second[b] = s.AddSlice(s.Measure(0, b), 0x0200);
        s.AddRest(second[b], 3);
    }
    EXPECT_FALSE(s.Bar(0)->Respace(s.direct));
    EXPECT_EQ(second[0]->GetPosition(), 0x0200);
    EXPECT_EQ(second[0]->GetStartTime(), 0x15000);

    ly::ScopedService<ly::BarSpacingService> spacing{&ly::SpaceBar};
    EXPECT_FALSE(s.score.AnySelectedBarRespaced(s.direct));
    EXPECT_EQ(second[1]->GetPosition(), 0x0200);
    // Only a wholly selected measure counts.
    s.Measure(0, 1)->Select();
    EXPECT_FALSE(s.score.AnySelectedBarRespaced(s.direct));
    s.Measure(0, 1)->SetWholeSelected();
    EXPECT_TRUE(s.score.AnySelectedBarRespaced(s.direct));
    EXPECT_EQ(second[0]->GetPosition(), 0x0200);
    EXPECT_GT(second[1]->GetPosition(), 0x3000);
    EXPECT_LT(first[1]->GetPosition(), second[1]->GetPosition());
    s.part->RespaceAllBars(s.direct);
    EXPECT_EQ(second[0]->GetPosition(), second[1]->GetPosition());
}

TEST(BarSpacing, AWholeBarRestGoesToTheMiddle) {
    Spacing s;
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x0400);
    s.AddRest(slice, 2);
    ASSERT_TRUE(BarSpacer(s.Bar(0), s.direct).Run());
    EXPECT_EQ(slice->GetPosition(), 0x4000);
}

TEST(BarSpacing, AnOverfullBarIsLeftAlone) {
    Spacing s;
    CMeasure* m = s.Measure(0, 0);
    m->SetUnitSpace(20000);
    std::vector<CVerticalEventChunk*> slices;
    for (std::int32_t p : {0x1000, 0x3000, 0x5000, 0x7000}) {
        slices.push_back(s.AddSlice(m, p));
        s.AddChord(slices.back(), 4, {Own(0), Own(1)});
    }
    EXPECT_FALSE(BarSpacer(s.Bar(0), s.direct).Run());
    EXPECT_EQ(slices[2]->GetPosition(), 0x5000);
}

TEST(BarSpacing, APickupBarIsSpacedOverItsTimeSignature) {
    Spacing s(1, 2);
    s.AddTime(0, 3, 4);
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x1000);
    s.AddRest(slice, 4);
    CVerticalEventChunk* second = s.AddSlice(s.Measure(0, 0), 0x2000);
    s.AddRest(second, 4);
    BarSpacer spacer(s.Bar(0), s.direct);
    ASSERT_TRUE(spacer.Run());
    // Two quarters of a 3/4 bar: the second quarter stands a third of the way in.
    EXPECT_EQ(second->GetPosition(), 0x8000 / 3);
    s.Bar(0)->SetParam(CSystem::kParamMidiFlag, 0);
    ASSERT_TRUE(BarSpacer(s.Bar(0), s.direct).Run());
    EXPECT_EQ(second->GetPosition(), 0x4000);
}

struct Lines : IPartLines {
    explicit Lines(CSystemManager* grid) : grid(grid) {}
    void LayoutPages() override {
        // Two bars a line; the lines are as wide as WIDTH.
        lines.clear();
        for (int i = 0; i < grid->GetSystemCount(); i += 2) {
            std::vector<CSystem*> bars{grid->GetSystem(i)};
            if (i + 1 < grid->GetSystemCount()) bars.push_back(grid->GetSystem(i + 1));
            lines.push_back(bars);
        }
    }
    int GetLineCount() const override { return int(lines.size()); }
    std::int32_t GetLineWidth(int line) const override { return width; }
    std::vector<CSystem*> GetLineBars(int line) const override { return lines[std::size_t(line)]; }
    int FindLineOfBar(const CSystem* bar) const override {
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (CSystem* b : lines[i])
                if (b == bar) return int(i);
        return -1;
    }
    CSystemManager* grid;
    std::int32_t width = 40000;
    std::vector<std::vector<CSystem*>> lines;
};

TEST(BarWidths, BarsKeepTheirShareOfTheLine) {
    Spacing s(1, 4);
    s.Bar(0)->SetWidth(10000);
    s.Bar(1)->SetWidth(30000);
    s.Bar(2)->SetWidth(20000);
    s.Bar(3)->SetWidth(20000);
    Lines lines(s.grid);
    BarWidthSnapshot snapshot(nullptr, s.part, lines);
    snapshot.Capture();
    ASSERT_EQ(snapshot.GetCapture().size(), 2u);
    lines.width = 60000;
    snapshot.Apply(s.direct);
    EXPECT_EQ(s.Bar(0)->GetNominalWidth(), 15000);
    EXPECT_EQ(s.Bar(1)->GetNominalWidth(), 45000);
    EXPECT_EQ(s.Bar(3)->GetNominalWidth(), 30000);
}

TEST(BarWidths, ALineCapturedWithoutWidthKeepsItsBars) {
    Spacing s(1, 4);
    for (int b = 0; b < 4; ++b) s.Bar(b)->SetWidth(20000);
    Lines lines(s.grid);
    lines.width = 0;
    BarWidthSnapshot snapshot(nullptr, s.part, lines);
    snapshot.Capture();
    lines.width = 60000;
    snapshot.Apply(s.direct);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(s.Bar(b)->GetNominalWidth(), 20000) << b;
}

}  // namespace bar_spacing_test
