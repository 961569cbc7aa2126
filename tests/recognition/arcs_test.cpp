// Slurs and ties traced by the span stage on an engraved page: ties between equal pitches above
// and below the notes, inside and outside the stave; slurs between different pitches; nothing
// from a long straight line; the joining and duplicate rules of the kept arcs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"
#include "recognition/stems/loc_stem.h"
#include "tests/recognition/located_page.h"
#include "tests/support/test_support.h"

namespace arcs_test {

// Runs slur and tie recognition on one engraved page and compares the traced arcs with head
// positions measured on it, then drives the keep-or-merge step directly with hand-made arcs. The
// fixture recognises the page once and saves a picture of the result; its tests only read the
// shared arc list, choosing arcs by the heads at their ends, by stave or by extent. The last test
// loads a page of its own, because it empties and refills the list. Coordinates are page pixels
// with y growing downwards.
bool InkAt(const PageImageDesc& page, const std::uint8_t* bits, int x, int y) {
    // Rows are stored bottom-up, one bit per pixel: y = 0 reads row height - 1, the last in
    // memory. Nothing here checks the range, so x and y must lie on the page.
    const std::uint8_t byte = bits[static_cast<std::ptrdiff_t>(page.height - y - 1) * page.stride + x / 8];
    // The leftmost pixel is the high bit and a clear bit is ink. For x = 10 the byte is number 1
    // and the mask 0x80 >> 2 = 0x20.
    return (byte & (0x80 >> (x % 8))) == 0;
}

// The page in grey with every arc's extent box in green (slurs) or blue (ties), its apex box in
// orange and its ends in red, into the test output folder.
void SaveArcs(CPageRecognizer& r, const std::vector<std::unique_ptr<CArcheInfo>>& arcs, const RECT& area,
              const char* name) {
    const PageImageDesc& page = r.Page();
    const std::uint8_t* bits = r.PageBits();
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    // Takes page coordinates and drops whatever falls outside the area, so boxes and end marks
    // near its border need no clipping of their own. The right and bottom edges are exclusive.
    auto put = [&](int x, int y, std::uint32_t colour) {
        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
        pixels[static_cast<std::size_t>(y - area.top) * w + (x - area.left)] = colour;
    };
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (InkAt(page, bits, x, y)) put(x, y, 0xFFA0A0A0u);
    // Draws the right and bottom edges of the box as inclusive, unlike those of the area.
    auto frame = [&](const RECT& b, std::uint32_t colour) {
        for (int x = b.left; x <= b.right; ++x) put(x, b.top, colour), put(x, b.bottom, colour);
        for (int y = b.top; y <= b.bottom; ++y) put(b.left, y, colour), put(b.right, y, colour);
    };
    // Later drawing overwrites earlier: the 7 by 7 end marks come last and stay visible over the
    // frames of their own arc.
    for (const auto& arc : arcs) {
        frame(arc->extent, arc->kind == kArcTie ? 0xFF0040FFu : 0xFF00A000u);
        frame(arc->apex, 0xFFFF8000u);
        for (const POINT& p : {arc->leftEnd, arc->rightEnd})
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) put(p.x + dx, p.y + dy, 0xFFE00000u);
    }
    CBitmap bitmap;
    // A failed ASSERT leaves only this function, which must return void for it; the caller carries
    // on.
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

// A head of the engraved page (measured on the fixture).
struct Head {
    RECT box;
};

// An arc end lies at a head: over its columns (half a head's width either side) and within a
// staff space above or below it.
bool EndAtHead(const POINT& end, const RECT& head, int w, int s) {
    // With w = 25, w / 2 is 12, so a head spanning 302 to 327 accepts end columns 290 to 339.
    return end.x >= head.left - w / 2 && end.x <= head.right + w / 2 && end.y >= head.top - s &&
           end.y <= head.bottom + s;
}

std::string Describe(const CArcheInfo& a) {
    char text[160];
    std::snprintf(text, sizeof text, "stave %d kind %d bowl %d ends (%ld,%ld) (%ld,%ld)", a.stave, a.kind,
                  a.bowl, long(a.leftEnd.x), long(a.leftEnd.y), long(a.rightEnd.x), long(a.rightEnd.y));
    return text;
}

// The arcs of ARCS whose two ends lie at the heads FIRST and SECOND.
std::vector<const CArcheInfo*> ArcsBetween(const std::vector<std::unique_ptr<CArcheInfo>>& arcs,
                                           const RECT& first, const RECT& second, int w, int s) {
    // The pointers are borrowed from the arc list and hold only while it keeps those arcs. The
    // left end is tested against the first head, so the heads must be passed left to right.
    std::vector<const CArcheInfo*> found;
    for (const auto& a : arcs)
        if (EndAtHead(a->leftEnd, first, w, s) && EndAtHead(a->rightEnd, second, w, s))
            found.push_back(a.get());
    return found;
}

class EngravedArcs : public testing::Test {
protected:
    static void SetUpTestSuite() {
        located_ = new lytest::LocatedPage("arcs");
        // An unready page leaves the suite without arcs, which is why each test asserts ready()
        // before it touches them.
        if (!located_->ready()) return;
        CLocContainer& c = located_->container();
        c.RecognizeSlursTupletsEndings();
        // The picture reaches 200 pixels below the bottom line (y[4]) of the last stave, taken at
        // its first column.
        const StaveRecord& last = located_->staff().stave(located_->staff().count() - 1);
        SaveArcs(located_->recognizer(), c.Spans().Arcs(),
                 RECT{0, 0, located_->recognizer().Page().width, last.columns[0].y[4] + 200},
                 "arcs_engraved.png");
    }
    static void TearDownTestSuite() {
        // The container is cleared while the page that owns it still exists.
        if (located_->ready()) located_->container().ClearAll();
        delete located_;
        located_ = nullptr;
    }
    const std::vector<std::unique_ptr<CArcheInfo>>& arcs() { return located_->container().Spans().Arcs(); }
    // Sizes are asked per stave, so tolerances follow the stave under test.
    int W(int stave) { return located_->container().GetStaveStems(stave)->Params().HollowWidth(); }
    int S(int stave) { return located_->staff().stave(stave).spacing; }
    static lytest::LocatedPage* located_;
};

lytest::LocatedPage* EngravedArcs::located_ = nullptr;

TEST_F(EngravedArcs, TiesBetweenEqualPitchesGiveOneTieEach) {
    ASSERT_TRUE(located_->ready());
    ASSERT_EQ(located_->staff().count(), 3);
    struct Case {
        const char* what;
        RECT first, second;
        int bowl;
    };
    // The heads were measured on the page and go left to right; bowl 0 stands for an arc above the
    // notes and 1 for one below.
    const Case cases[] = {
        {"c'' tied above, out over the stave", {302, 153, 327, 171}, {541, 153, 566, 171}, 0},
        {"g' tied below, inside the stave", {822, 185, 846, 203}, {1061, 185, 1086, 203}, 1},
        {"a'' tied above the stave", {1355, 100, 1390, 121}, {1592, 100, 1630, 121}, 0},
        {"d' tied below the stave", {1875, 216, 1915, 235}, {2115, 215, 2140, 233}, 1},
    };
    for (const Case& c : cases) {
        const auto found = ArcsBetween(arcs(), c.first, c.second, W(0), S(0));
        // Must be fatal, since found[0] is read next; a second arc between the same heads fails as
        // well.
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found[0]->kind, kArcTie) << c.what << ": " << Describe(*found[0]);
        EXPECT_EQ(found[0]->bowl, c.bowl) << c.what;
        EXPECT_EQ(found[0]->stave, 0) << c.what;
    }
    // nothing else on the first stave
    EXPECT_EQ(std::count_if(arcs().begin(), arcs().end(), [](const auto& a) { return a->stave == 0; }), 4);
}

TEST_F(EngravedArcs, SlursWhoseEndsDifferByABeamStartAsSlurs) {
    ASSERT_TRUE(located_->ready());
    // The beam thickness is the limit between the kinds: ends at least this far apart in height
    // make a slur.
    const int b = located_->container().GetStaveStems(1)->Params().BeamThickness();
    struct Case {
        const char* what;
        RECT first, second;
        int bowl;
    };
    const Case cases[] = {
        {"c'' up to g'', above", {242, 402, 265, 420}, {372, 360, 396, 378}, 0},
        {"e' up to a', below", {488, 454, 510, 472}, {619, 423, 641, 441}, 1},
    };
    for (const Case& c : cases) {
        const auto found = ArcsBetween(arcs(), c.first, c.second, W(1), S(1));
        ASSERT_EQ(found.size(), 1u) << c.what;
        // Checks the premise of the case before the kind: the heads of the first pair lie 42
        // pixels apart in height, those of the second 31.
        EXPECT_GE(std::abs(found[0]->leftEnd.y - found[0]->rightEnd.y), b) << c.what;
        EXPECT_EQ(found[0]->kind, kArcSlur) << c.what << ": " << Describe(*found[0]);
        EXPECT_EQ(found[0]->bowl, c.bowl) << c.what;
        EXPECT_EQ(found[0]->stave, 1) << c.what;
    }
    // the two slurs of the next bar (f'' down to d'' below, g' up to c'' above) are one arc each;
    // inside the stave an end stops where the slur crosses a staff line
    auto within = [&](int left, int right, int bowl) {
        return std::count_if(arcs().begin(), arcs().end(), [&](const auto& a) {
            return a->stave == 1 && a->bowl == bowl && a->extent.left >= left && a->extent.right <= right;
        });
    };
    // The columns run from the first head to the second, widened by one head's width on each side.
    EXPECT_EQ(within(792 - W(1), 935 + W(1), 1), 1);
    EXPECT_EQ(within(1031 - W(1), 1185 + W(1), 0), 1);
}

TEST_F(EngravedArcs, ALongStraightLineGivesNothing) {
    ASSERT_TRUE(located_->ready());
    // the line of the text spanner over bars 7 and 8, wider than 10 heads
    const RECT line{1323, 355, 2247, 370};
    // Guards the premise: the line is 2247 - 1323 = 924 pixels long, so the head width has to stay
    // below 92.4.
    ASSERT_GT(line.right - line.left, 10 * W(1));
    // Boxes that merely touch count as overlapping, so even a short arc traced from a piece of the
    // line fails.
    for (const auto& a : arcs())
        EXPECT_FALSE(a->extent.left <= line.right && line.left <= a->extent.right &&
                     a->extent.top <= line.bottom && line.top <= a->extent.bottom)
            << Describe(*a);
    // Four is the two slurs between measured heads plus the two of the next bar, which leaves no
    // room for a stray arc elsewhere on the stave.
    EXPECT_EQ(std::count_if(arcs().begin(), arcs().end(), [](const auto& a) { return a->stave == 1; }), 4);
}

TEST_F(EngravedArcs, AnSShapedSlurIsNotKeptAsTwoArcs) {
    ASSERT_TRUE(located_->ready());
    // None at all also passes; only a split into two or more fails.
    EXPECT_LE(std::count_if(arcs().begin(), arcs().end(), [](const auto& a) { return a->stave == 2; }), 1);
}

// The joining and duplicate rules on hand-made candidates, with the first stave's sizes
// (B 11, W 25 on this page).
CArcheInfo MakeArc(CSpanRecognizer& spans, int bowl, RECT apex, POINT left, POINT right) {
    CArcheInfo arc(&spans.Image(), spans.Container());
    arc.bowl = bowl;
    arc.apex = apex;
    arc.leftEnd = left;
    arc.rightEnd = right;
    // The difference must be strictly below B: with B = 11, ends 10 apart make a tie and 11 apart
    // a slur.
    arc.kind = std::abs(left.y - right.y) < spans.B() ? kArcTie : kArcSlur;
    // Comes after the apex and ends are set, as the extent is derived from the arc's geometry.
    arc.UpdateExtent();
    return arc;
}

TEST(Arcs, KeptArcsAbsorbDuplicatesAndPieces) {
    lytest::LocatedPage located("arcs");
    ASSERT_TRUE(located.ready());
    CSpanRecognizer& spans = located.container().Spans();
    // The stave is selected before B() and W() are read and before any arc is made, since MakeArc
    // uses B().
    spans.SelectStave(located.container().Staves(), 0);
    // The case coordinates are chosen for these sizes; with others the expected joins would not
    // follow, so the test stops here.
    ASSERT_EQ(spans.B(), 11);
    ASSERT_EQ(spans.W(), 25);
    const RECT apex{400, 200, 460, 206};
    const CArcheInfo kept = MakeArc(spans, 1, apex, {340, 190}, {520, 190});
    struct Case {
        const char* what;
        CArcheInfo first, second;
        // What KeepArc returns for the second arc: true if it was added to the list, false if it
        // was absorbed or took the place of the kept one.
        bool secondAppended;
        std::size_t count;
        RECT apex;  // of the first arc afterwards
        POINT left, right;
        int bowl;
    };
    // The cap's ends, 400 to 460, lie inside the bowl's 300 to 560. The pair is used in both
    // orders, and the wide arc must survive each time.
    const CArcheInfo bigBowl = MakeArc(spans, 1, apex, {300, 150}, {560, 150});
    const CArcheInfo smallCap = MakeArc(spans, 0, {420, 170, 440, 174}, {400, 185}, {460, 185});
    // Joined pieces keep the outermost ends. A piece with apex 461 to 480 and ends 380 and 540
    // meets the kept apex 400 to 460 with ends 340 and 520: the apex grows to 400 to 480 and the
    // ends become 340 and 540. When a piece only meets an end, as at 310 against 340, the apex
    // stays and just the far end moves, to 230.
    const Case cases[] = {
        {"the same ends from another seed row",
         kept,
         MakeArc(spans, 1, {420, 196, 450, 200}, {340, 190}, {520, 190}),
         false,
         1,
         apex,
         {340, 190},
         {520, 190},
         1},
        {"a candidate that stayed on its seed",
         kept,
         MakeArc(spans, 1, {470, 195, 500, 199}, {470, 190}, {520, 191}),
         false,
         1,
         apex,
         {340, 190},
         {520, 190},
         1},
        {"a kept arc that stayed on its seed is replaced",
         MakeArc(spans, 1, apex, {399, 195}, {520, 190}),
         MakeArc(spans, 1, {402, 201, 458, 206}, {340, 190}, {521, 191}),
         false,
         1,
         {402, 201, 458, 206},
         {340, 190},
         {521, 191},
         1},
        {"a piece right of the kept apex across a gap",
         kept,
         MakeArc(spans, 1, {461, 200, 480, 206}, {380, 192}, {540, 190}),
         false,
         1,
         {400, 200, 480, 206},
         {340, 190},
         {540, 190},
         1},
        {"a piece left of the kept apex across a gap",
         kept,
         MakeArc(spans, 1, {380, 200, 399, 206}, {320, 191}, {500, 192}),
         false,
         1,
         {380, 200, 460, 206},
         {320, 191},
         {520, 190},
         1},
        {"an opposite arc inside the kept one goes",
         bigBowl,
         smallCap,
         false,
         1,
         apex,
         {300, 150},
         {560, 150},
         1},
        {"an opposite arc around the kept one replaces it",
         smallCap,
         bigBowl,
         false,
         1,
         apex,
         {300, 150},
         {560, 150},
         1},
        {"a piece whose right end meets the kept left end",
         kept,
         MakeArc(spans, 1, {270, 200, 310, 206}, {230, 190}, {310, 195}),
         false,
         1,
         apex,
         {230, 190},
         {520, 190},
         1},
        {"an arc elsewhere stays",
         kept,
         MakeArc(spans, 0, {1000, 100, 1040, 104}, {950, 120}, {1090, 121}),
         true,
         2,
         apex,
         {340, 190},
         {520, 190},
         1},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list, so the first arc has nothing to merge with and
        // lands at index 0.
        spans.Arcs().clear();
        ASSERT_TRUE(spans.KeepArc(c.first)) << c.what;
        EXPECT_EQ(spans.KeepArc(c.second), c.secondAppended) << c.what;
        ASSERT_EQ(spans.Arcs().size(), c.count) << c.what;
        // Taken only after the second KeepArc, which may have changed or replaced the entry.
        const CArcheInfo& a = *spans.Arcs()[0];
        EXPECT_TRUE(EqualRect(&a.apex, &c.apex)) << c.what;
        EXPECT_EQ(a.leftEnd.x, c.left.x) << c.what;
        EXPECT_EQ(a.leftEnd.y, c.left.y) << c.what;
        EXPECT_EQ(a.rightEnd.x, c.right.x) << c.what;
        EXPECT_EQ(a.rightEnd.y, c.right.y) << c.what;
        EXPECT_EQ(a.bowl, c.bowl) << c.what;
        // the extent follows the ends
        EXPECT_EQ(a.extent.left, c.left.x) << c.what;
        EXPECT_EQ(a.extent.right, c.right.x) << c.what;
    }
    spans.Arcs().clear();
    located.container().ClearAll();
}

}  // namespace arcs_test
