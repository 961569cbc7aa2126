// The marks a stem finds around its chord on synthetic pages: the heads' dots and the chord's
// vote, covered dots, the articulation bits (staccato below wins, a fermata keeps the staccato
// search away, bowings only with their option) and the flags of the hymnal variant; the flags of
// an engraved page's unbeamed stems.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "operations/properties.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stem_candidate_finder.h"
#include "recognition/stems/stem_table.h"
#include "tests/recognition/located_page.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace stem_marks_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// Program settings with the hymnal-fonts and bowings options.
struct Options {
    // The members are built before this body runs, so scope already holds the address of settings
    // when the two options are added here. Code that reads the settings through the service
    // therefore sees them filled only once the constructor has returned, and an Options object has
    // to exist before the stems of a page are looked for.
    Options(bool hymnal, bool bowings) {
        // The preference set and the setting set are made first, on a fresh owner, and the two
        // options are added after them. Each test builds its own owner, so an option switched on
        // in one test is not carried into the next by this object.
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        // The caller's choice goes in as the last argument. The hymnal option is switched on by
        // the wedge flag test alone, and the bowings option by the second pass of the articulation
        // test; elsewhere both are given as false, so that those results don't rest on either.
        settings.AddBoolItem(kHymnalFontsSetting, false, hymnal);
        settings.AddBoolItem(kBowingsSetting, false, bowings);
    }
    // Declared before scope on purpose. Members are built in the order of their declaration and
    // destroyed in the reverse order, so the owner is complete before its address is handed on and
    // outlives the object that holds that address. Swapping the two lines would leave scope
    // pointing at a destroyed owner while it is itself being torn down.
    IPropertiesOwner settings;
    // Takes a plain pointer to the member above. The object is tied to the place where it was
    // built, so use Options as a local variable in the block that needs it and don't copy or move
    // it, since a copy's pointer would still lead to the settings of the first object.
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
};

// The stem table of stave 0 as the symbol stages make it, every stem's heads and marks found.
std::unique_ptr<CLocStemTable> Stems(StemPage& page) { return lytest::RecognisedStems(page); }

// The flags counted of each case of a table, in order.
template <class Cases>
std::vector<int> Counted(const Cases& cases) {
    // The cases are passed by reference, so a local array keeps its length and the range loop can
    // walk it. The element type may be an unnamed struct, as it is in the tests; all that is
    // needed is a member called counted that converts to int. The wedge test's table gives 0, 1,
    // 2, 0.
    std::vector<int> counted;
    for (const auto& c : cases) counted.push_back(c.counted);
    return counted;
}

// The stems of SYNTHETIC's page, left to right, each with its COUNTED flags and their duration.
void ExpectFlags(const SyntheticPage& synthetic, const std::vector<int>& counted) {
    // The page is built afresh from the finished drawing, so nothing drawn later would be seen. An
    // ASSERT that fails in here leaves only this helper and not the test that called it, which is
    // why the callers make it their last statement.
    StemPage page(synthetic.image());
    auto table = Stems(page);
    // Guards the loop, which reads counted with the table's index: with more stems than cases it
    // would run past the end. It also requires that nothing but the notes' stems is in the table.
    // A page on which a flag's tail may stand as a stem of its own can't be checked with this
    // helper and has to pick out its stems first.
    ASSERT_EQ(table->Count(), static_cast<int>(counted.size()));
    // Stem i is compared with case i, which relies on the table running from left to right. The
    // callers draw their cases in that order, 200 columns apart from column 250 on.
    for (int i = 0; i < table->Count(); ++i) {
        const CLocStem& stem = table->stems[i];
        // EXPECT and not ASSERT, so that one wrong stem doesn't hide the results of the others.
        // The index sent after it tells which case failed.
        EXPECT_EQ(stem.flagCount, counted[i]) << i;
        // The duration code goes up by one with each flag from 4 for a filled head without flags:
        // 4 for a quarter, 5 for an eighth, 6 for a sixteenth. It is checked apart from the flag
        // count so that a right count that doesn't reach the duration is noticed too.
        EXPECT_EQ(stem.DurationCode(0), 4 + counted[i]) << i;
    }
}

// Stave 0 with its top line at 300, lines 20 apart (step 136 the top line, 128 the bottom one).
SyntheticPage OneStave() {
    SyntheticPage page(2600, 800);
    const int s = page.AddStave(100, 300, 2500);
    // The barlines stand at both ends of the stave, the second from column 2497 to its end at
    // 2500. The whole stave is one bar, and there is room for notes from column 250 on at 200
    // columns each, as the tests place them.
    page.AddBarline(s, s, 100, 3);
    page.AddBarline(s, s, 2497, 3);
    return page;
}

constexpr double kHeadRadius = 20 * 0.62;

// Works on stems filled in by hand, without a page, so that only the vote itself is tested. The
// heads' counts are set one by one, RecountDots derives the chord's count from them, and the right
// end of the dots and of the stem's bounds must follow the heads that won.
TEST(StemDots, TheChordTakesTheHeadsMostFrequentCountTheSmallerOnATie) {
    // Heads without dots vote as well: with 0, 0, 3 the chord has none although one head shows
    // three. On a tie the smaller count is expected, so 1, 2 gives 1 and 0, 1 gives 0. The list 1,
    // 1, 2 shows that the majority decides and not the highest count or the last head.
    const struct {
        std::vector<int> counts;
        int chord;
    } cases[] = {{{1, 1, 2}, 1}, {{1, 2}, 1}, {{0, 1}, 0}, {{2, 2, 0}, 2}, {{3}, 3}, {{0, 0, 3}, 0}};
    // Every case starts from a new stem, so no head or dot rectangle of the case before can take
    // part in the vote.
    for (const auto& c : cases) {
        CLocStem stem;
        // The heads and the bounds both end at column 130, left of the dots, which start at 135.
        // If the bounds reach further afterwards, it can only be because the dots have widened
        // them.
        stem.headsRect = RECT{100, 100, 130, 200};
        stem.bounds = RECT{100, 50, 130, 200};
        // Fills the first entries of the stem's own array of notes, one for each count. Each
        // dotted head gets its own right edge, 145, 155, 165 and so on, which lets the test tell
        // from a single number whose dots were taken for the chord. A head with no dots keeps the
        // rectangle it was made with.
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            CLocNote& note = stem.notes[i];
            // The notes are marked as used by hand, because no recognition step has run on this
            // stem that would have done it.
            note.used = 1;
            note.dotCount = c.counts[i];
            // the dots of the last head reach farthest
            if (c.counts[i] > 0) note.dotsRect = RECT{135, 100, 145 + 10 * static_cast<LONG>(i), 110};
        }
        // The number of heads has to agree with the entries filled above, as the vote is over the
        // stem's heads: for 1, 1, 2 it is 3.
        stem.noteCount = static_cast<int>(c.counts.size());
        // Turns the counts of the single heads into the stem's dotCount, dotsRight and bounds. The
        // values checked below all come from this one call.
        stem.RecountDots();
        EXPECT_EQ(stem.dotCount, c.chord);
        // A chord without dots has no right end to compare, so for a winning count of 0 only the
        // count is tested. In the case 0, 0, 3 nothing is said about the bounds.
        if (c.chord > 0) {
            LONG right = 0;
            // The last head whose count equals the chord's gives the expected edge, since the
            // edges grow with the index. For 1, 1, 2 the heads 0 and 1 agree with the vote, so the
            // edge is 155; the third head's dots reach 165 but its count lost, and they must not
            // widen the stem. For 1, 2 it is 145.
            for (std::size_t i = 0; i < c.counts.size(); ++i)
                if (c.counts[i] == c.chord) right = 145 + 10 * static_cast<LONG>(i);
            EXPECT_EQ(stem.dotsRight, right);
            // The stem's bounds have to grow from 130 to the end of the winning dots, as in the
            // list 2, 2, 0, where they end at 155.
            EXPECT_EQ(stem.bounds.right, right);
        }
    }
}

// Covers a head's row of dots with a rectangle, as if other ink had claimed the place, and checks
// what is left. A stem with a single head is used, so the chord's count has to follow that head's
// count exactly.
TEST(StemDots, ACoveredDotGoesAndAPartlyCoveredRowIsCountedAgain) {
    struct Case {
        // Dots the head starts with, before anything is covered. The case table pairs it with the
        // width of the row: one dot is 8 columns wide, two are 20 and three are 30.
        int dots;
        // The row of dots and the rectangle laid over it. In the cases where they meet, the cover
        // is higher than the row, from row 40 to 60 over dots in rows 50 to 58, so only the
        // columns decide how much stays.
        RECT dotsRect, cover;
        // First the value RemoveDotsUnder has to return, 1 when it changed the head and 0 when it
        // did not, then the dots that have to be left.
        int changed, count;
    };
    // dots 8 high: a part 12 wide counts ((12 + 2) / 4 + 2) / 3 = 1 dot, one 20 wide 2
    const Case cases[] = {
        {1, {100, 50, 108, 58}, {104, 40, 130, 60}, 1, 0},  // a single dot goes
        {2, {100, 50, 120, 58}, {104, 40, 130, 60}, 1, 0},  // 16 of 20 covered
        {2, {100, 50, 120, 58}, {112, 40, 130, 60}, 1, 1},  // the left 12 stay: one dot
        {3, {100, 50, 130, 58}, {120, 40, 140, 60}, 1, 2},  // the left 20 stay: two dots
        {2, {100, 50, 120, 58}, {125, 40, 130, 60}, 0, 2},  // not met
    };
    // In whole numbers, a rest 12 wide gives (14 / 4 + 2) / 3 = (3 + 2) / 3 = 1, and one 20 wide
    // gives (22 / 4 + 2) / 3 = (5 + 2) / 3 = 2. In the second case only 4 columns stay. The same
    // sum would still give 1 there, but none is expected: a row that is mostly covered goes as a
    // whole and isn't counted again.
    for (const Case& c : cases) {
        CLocStem stem;
        // The head ends at column 95, left of the dots at 100 and of the covers, which start at
        // 104 or later. Its rows, 45 to 65, take in those of the dots. The covers therefore meet
        // the dots alone and never the head.
        stem.headsRect = RECT{70, 45, 95, 65};
        stem.noteCount = 1;
        stem.notes[0].used = 1;
        stem.notes[0].dotCount = c.dots;
        stem.notes[0].dotsRect = c.dotsRect;
        // Brings the chord's count up to the head's before anything is removed. Without it the
        // last case, where the cover misses the dots and nothing may change, would have no count
        // of 2 on the stem to keep.
        stem.RecountDots();
        // The return value has to tell a real change from a cover that misses. In the last case
        // the dots end at 120 and the cover starts at 125, so 0 is expected and both counts stay
        // at 2.
        EXPECT_EQ(stem.RemoveDotsUnder(c.cover), c.changed) << c.dots << " " << c.cover.left;
        EXPECT_EQ(stem.notes[0].dotCount, c.count) << c.dots << " " << c.cover.left;
        // The stem's own count has to be brought up to date by the removal itself: RecountDots is
        // not called again here, so a stale chord count would show.
        EXPECT_EQ(stem.dotCount, c.count);
    }
}

// Draws six notes with known dots on one stave and reads them back through the whole search for
// stems, heads and dots. Besides the counts it checks that dots beside a head are not also taken
// for staccato marks.
TEST(StemDots, DotsRightOfTheHeadsAreCountedUpToThree) {
    Options options(false, false);
    SyntheticPage synthetic = OneStave();
    // heads in a space and on a line (the dot then in the space above), with 0 to 4 dots
    const struct {
        // Odd steps lie in a space and even ones on a line, as the bottom line is step 128. The
        // cases have both, since a head on a line has its dot beside another row than its own.
        int step;
        // The two numbers differ in one case only: four dots are drawn and three are expected,
        // which is the most a head may have.
        int drawn, counted;
    } cases[] = {{131, 0, 0}, {131, 1, 1}, {131, 2, 2}, {130, 1, 1}, {129, 4, 3}, {133, 1, 1}};
    // Notes are 200 columns apart. The fourth dot of a note lies about 61 columns right of the
    // head's centre, far from the next head, so no dot can be taken for a neighbour's.
    double x = 250;
    for (const auto& c : cases) {
        // Stems go up below the middle line, step 132, and down from there on. Of these cases only
        // step 133 has its stem down, and its dot has to be found with the stem on the head's
        // other side.
        synthetic.AddNote(0, x, c.step, true, c.step < 132);
        // A head on a line gets its dot one step higher, in the space above: for step 130 the dot
        // goes to the height of step 131. A head in a space keeps its own height. Left on the
        // line, the dot would run together with the staff line.
        const double y = synthetic.staves()[0].StepY(c.step % 2 == 0 ? c.step + 1 : c.step);
        // The first dot is 10 columns beyond the head's edge and the next ones follow at 13
        // columns. With a size of 8 that leaves white between neighbours, so they stay separate
        // dots and don't become one bar of ink.
        for (int k = 0; k < c.drawn; ++k) synthetic.AddDot(x + kHeadRadius + 10 + 13 * k, y, 8);
        x += 200;
    }
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    auto table = Stems(page);
    // One stem for each note drawn. This also keeps the index into cases below within its bounds.
    ASSERT_EQ(table->Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < table->Count(); ++i) {
        const CLocStem& stem = table->stems[i];
        // The head's own entry is read next, so there has to be exactly one. Two heads would mean
        // that a dot had been taken for a head.
        ASSERT_EQ(stem.noteCount, 1) << i;
        EXPECT_EQ(stem.notes[0].dotCount, cases[i].counted) << i;
        // With a single head the chord's vote can only give that head's count, so both numbers are
        // compared with the same value.
        EXPECT_EQ(stem.dotCount, cases[i].counted) << i;
        // a dot is no articulation
        EXPECT_EQ(stem.articulationBits, 0) << i;
    }
}

// A fermata's arc (radii RX, RY, crown THICKNESS) over or under (CX, CY), drawn pixel by pixel.
void Arc(SyntheticPage& page, double cx, double cy, double rx, double ry, double thickness, bool upper) {
    // Goes over the box around the ellipse, one pixel wider on each side, and decides for each
    // pixel by itself. The extra margin makes up for the cut to whole numbers; pixels outside the
    // shape are turned away by the tests inside.
    for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y)
        for (int x = static_cast<int>(cx - rx - 1); x <= static_cast<int>(cx + rx + 1); ++x) {
            // Measured from the pixel's centre, half a column and half a row in from its corner.
            // That keeps the arc even on both sides of CX when CX lies on a pixel's edge.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // Rows grow downwards, so dy > 0 is below the centre. The upper half drops those
            // pixels and the lower half drops the ones above, which leaves the row through the
            // centre to either.
            if (upper ? dy > 0 : dy < 0) continue;
            // The inner ellipse is smaller by the full thickness in height and by only 0.6 of it
            // in width, so the arc is thick at the crown and thinner at its feet. With radii 22
            // and 20 and a thickness of 4 the inner radii are 19.6 and 16: 4 rows at the top, 2.4
            // columns at each end. The thickness has to stay below RY, or the inner radius is no
            // longer positive.
            const double irx = rx - thickness * 0.6, iry = ry - thickness;
            // A pixel is ink when it lies inside the outer ellipse and outside the inner one,
            // which leaves the band between them.
            if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1 &&
                dx * dx / (irx * irx) + dy * dy / (iry * iry) > 1)
                page.FillRect(x, y, x + 1, y + 1);
        }
}

// A convex polygon, pixel by pixel (the pixels whose centres lie inside).
void Polygon(SyntheticPage& page, const std::vector<std::pair<double, double>>& points) {
    // Starts with the limits turned inside out, so that the first point replaces all four. With no
    // points they stay that way, the loops below never start and nothing is drawn.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const auto& [px, py] : points) {
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    }
    // The cast to int cuts towards zero, so the box is widened by one on each side in order not to
    // lose a row or column at the edge. The extra pixels do no harm, since the test on their
    // centres rejects them.
    for (int y = static_cast<int>(top) - 1; y <= static_cast<int>(bottom) + 1; ++y)
        for (int x = static_cast<int>(left) - 1; x <= static_cast<int>(right) + 1; ++x) {
            // Counts on which side of the edges the pixel's centre lies. Both counts are kept, and
            // not just one compared with the number of points, because the corners may be listed
            // in either direction.
            int positive = 0, negative = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                // The edge from point i to the next one. The remainder brings the last point back
                // to the first, so callers list each corner once and the shape is closed here.
                const auto& [ax, ay] = points[i];
                const auto& [bx, by] = points[(i + 1) % points.size()];
                // The cross product of the edge with the way from its start to the pixel's centre;
                // its sign tells the side. For the square (0,0), (2,0), (2,2), (0,2) the centre
                // (0.5, 0.5) gives 1, 3, 3, 1 and is inside, while (2.5, 0.5) gives -1 at the
                // second edge and is outside.
                const double cross = (bx - ax) * (y + 0.5 - ay) - (by - ay) * (x + 0.5 - ax);
                (cross >= 0 ? positive : negative) += 1;
            }
            // All signs alike means inside, whichever way round the corners run. The mirrored
            // flags of stems down and a wedge with a negative height need this, since mirroring
            // turns the order round. It holds for convex shapes only, so a bent flag has to be put
            // together from several polygons.
            if (positive == 0 || negative == 0) page.FillRect(x, y, x + 1, y + 1);
        }
}

// A wedge of two strokes THICK wide from the apex (X, Y) to (X -+ HALF, Y + HEIGHT) (HEIGHT < 0:
// apex down).
void Wedge(SyntheticPage& page, double x, double y, double half, double height, double thick) {
    // The left leg, a slanted strip whose ends are both THICK wide when measured along a row. At
    // the apex both legs start from the same two points, so they join there without a gap.
    Polygon(page, {{x - thick / 2, y},
                   {x + thick / 2, y},
                   {x - half + thick / 2, y + height},
                   {x - half - thick / 2, y + height}});
    // The right leg, the same strip to the other side. Its corners run the other way round than
    // the left one's, and so do those of both legs when HEIGHT is negative; Polygon takes either
    // order.
    Polygon(page, {{x - thick / 2, y},
                   {x + thick / 2, y},
                   {x + half + thick / 2, y + height},
                   {x + half - thick / 2, y + height}});
}

// One page holds a note for each kind of mark and is read twice, with the bowings option off and
// on. What the two readings give may differ at the two bow signs only.
TEST(StemArticulations, StaccatoBelowWinsAFermataKeepsItAwayAndBowingsNeedTheirOption) {
    // Drawn once and shared by both passes below, so a difference between them can't come from the
    // drawing.
    SyntheticPage synthetic = OneStave();
    // one-head stems up on step 131, stems 70 long
    enum Mark { kNone, kDotsBothSides, kDotAbove, kFermataAbove, kUpBow, kDownBow };
    // The order matters: notes are drawn from left to right in this order, and the list of
    // expected bits further down is read with the same index. A new mark has to be added at the
    // same place in both.
    const Mark marks[] = {kNone, kDotsBothSides, kDotAbove, kFermataAbove, kUpBow, kDownBow};
    double x = 250;
    for (Mark m : marks) {
        synthetic.AddNote(0, x, 131, true, true);
        // The height of the head's centre, from which the places for marks on either side are
        // reckoned. As the stem is 70 rows long, its free end is that far above; 11 rows under the
        // centre is taken as the head's lower edge.
        const double centre = synthetic.staves()[0].StepY(131);
        const double headBottom = centre + 11, stemTop = centre - 70;
        switch (m) {
            case kDotsBothSides:
                // A dot on each side of the note, 7 rows below the head and 7 above the stem's
                // end. Only the bit for the lower one is expected, so a search that reports both
                // sides fails here.
                synthetic.AddDot(x, headBottom + 7, 6);
                synthetic.AddDot(x, stemTop - 7, 6);
                break;
            case kDotAbove:
                // The same upper dot as in the case before, now alone, and this time it has to be
                // reported. The two cases together show that the upper dot can be seen very well
                // and is left out only because the one below wins.
                synthetic.AddDot(x, stemTop - 7, 6);
                break;
            case kFermataAbove:
                // just over the stem, its dot where a staccato above would be looked for
                Arc(synthetic, x, stemTop - 3, 22, 20, 4, true);
                // One row higher than the plain dot of the case before, so taken by itself it lies
                // where a staccato above is found. The expected value is the fermata's bit alone;
                // were the dot read as well, bit 10 would be set too and the comparison would
                // fail.
                synthetic.AddDot(x, stemTop - 8, 6);
                break;
            case kUpBow:
                // A V with its point down at row 270 and its arms ending at row 244, 11 columns
                // out on either side. The note's stem ends near row 280, so the sign stands clear
                // above it.
                Wedge(synthetic, x, 270, 11, -26, 2.5);
                break;
            case kDownBow:
                // legs shorter than a line space, so that they are no stems
                synthetic.FillRect(x - 16, 240, x + 16, 245);
                // With the bar across the top the legs cover rows 240 to 255, 16 rows against the
                // 20 between two staff lines. A stroke has to be taller than a line space to
                // become a stem candidate. Longer legs could add stems of their own and upset the
                // count of the table.
                synthetic.FillRect(x - 16, 240, x - 13, 256);
                synthetic.FillRect(x + 13, 240, x + 16, 256);
                break;
            // Listed so that the switch names each of the marks. The first note stays bare and
            // shows that the stem and head alone set no bit.
            case kNone:
                break;
        }
        x += 200;
    }
    // A single page object for both passes: the stems are looked for anew in each pass, on the
    // same picture.
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    // The bits as the stems report them, by their position in articulationBits: bit 11 for a dot
    // below, bit 10 for one above and bit 2 for a fermata above. The two bow signs use bits 0 and
    // 1, which is why they appear as 1 and 2 in the expected values.
    const int staccatoBelow = 1 << 11, staccatoAbove = 1 << 10, fermataAbove = 1 << 2;
    for (bool bowings : {false, true}) {
        SCOPED_TRACE(bowings ? "bowings on" : "bowings off");
        // Lives for one pass only. It is destroyed at the end of the loop's body, before the next
        // pass makes its own, so the two sets of options never exist side by side. It also has to
        // come before the call that finds the stems, or that call would run without this pass's
        // setting.
        Options options(false, bowings);
        auto table = Stems(page);
        // The same number in both passes: the signs above the notes may never add a stem, whether
        // or not the option lets them be read as bowings.
        ASSERT_EQ(table->Count(), static_cast<int>(std::size(marks)));
        const int expected[] = {
            0, staccatoBelow, staccatoAbove, fermataAbove, bowings ? 1 : 0, bowings ? 2 : 0};
        // The whole word of bits is compared and not just the one that is looked for, so a mark
        // that sets a second bit by mistake is caught as well.
        for (int i = 0; i < table->Count(); ++i) {
            const CLocStem& stem = table->stems[i];
            EXPECT_EQ(stem.articulationBits, expected[i]) << i;
            // Each set bit has to come with a rectangle, and each clear bit with an empty one. For
            // the note with dots on both sides, that means a rectangle at index 11 and none at
            // index 10: the upper dot may not leave its place behind although its bit is off.
            for (int bit = 0; bit < CLocStem::kArticulations; ++bit)
                EXPECT_EQ(IsEmptyLocRect(stem.articulations[bit]), !(stem.articulationBits & (1 << bit)))
                    << i << " " << bit;
        }
    }
}

// With the hymnal option on, flags are solid wedges lying against the stem. The test sets wedges
// against a block of about the same size, so that it is the shape that has to decide and not the
// amount of ink beside the stem.
TEST(StemFlags, HymnalFlagsAreSolidWedgesCountedByTheirLength) {
    // The first argument switches on the hymnal option. It has to be in place before ExpectFlags
    // reads the page at the end, and as a local of the test it is.
    Options options(true, false);
    SyntheticPage synthetic = OneStave();
    // stems up on step 129; each flag a triangle 22 rows high
    // right of the stem, the next one 24 rows lower; a beamed-looking solid block is no flag
    const struct {
        // How many wedges are drawn, one under the other from the stem's free end.
        int flags;
        // Draws a solid block in place of the wedges. No case has both, so the last one, expected
        // to give 0, speaks for the block alone.
        bool block;
        int counted;
    } cases[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {0, true, 0}};
    double x = 250;
    for (const auto& c : cases) {
        synthetic.AddNote(0, x, 129, true, true);
        // The edge from which the wedges grow, 0.95 of the head's half width right of the centre,
        // and the row where the stem ends. From step 129 the stem ends at the top line, so the
        // wedges hang down into the stave and its lines run through them.
        const double stemRight = x + kHeadRadius * 0.95, stemTop = synthetic.staves()[0].StepY(129) - 70;
        for (int k = 0; k < c.flags; ++k) {
            // Wedges start 24 rows apart and are 22 rows high, which leaves two rows beside the
            // stem where only the stem itself is black. That narrow gap is what makes them two.
            const double top = stemTop + 24 * k;
            Polygon(synthetic, {{stemRight, top}, {stemRight + 18, top + 4}, {stemRight, top + 22}});
        }
        // 22 columns wide over its full 16 rows, while a wedge widens to 18 columns within 4 rows
        // and then runs back to the stem. The block doesn't taper, so it must not count as a flag.
        if (c.block) synthetic.FillRect(stemRight, stemTop + 4, stemRight + 22, stemTop + 20);
        x += 200;
    }
    // The expected flags are 0, 1, 2 and 0, and with them the durations 4, 5, 6 and 4. The helper
    // finds the stems itself, so the option object above has to be still alive here, as it is.
    ExpectFlags(synthetic, Counted(cases));
}

}  // namespace stem_marks_test

namespace stem_marks_test {

// Asks for the measure of a single flag directly instead of going by the flag count. A flag whose
// widest row is also a staff line has black running on to the right in that row, and the area has
// to end at the flag's point and not somewhere along the line.
TEST(StemFlags, AFlagWhosePeakRowIsAStaffLineEndsBesideTheStem) {
    Options options(false, false);
    SyntheticPage synthetic = OneStave();
    // a stem up reaching the top line, its flag's point on the second line (rows 320..); a head
    // further right in the flag's rows
    synthetic.AddNote(0, 250, 129, true, true);
    // About column 261.8, the right edge of the stem, from which the flag's shape and the limits
    // at the end are both reckoned.
    const double stemRight = 250 + kHeadRadius * 0.95;
    Polygon(synthetic, {{stemRight, 300}, {stemRight + 18, 321}, {stemRight, 346}});
    // This head lies in rows that the flag covers as well, some 390 columns further right. A
    // measure that went on along the line or took in all ink of these rows would reach it, and the
    // area's right edge would be far beyond the limit.
    synthetic.AddHead(0, 650, 133, true);
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    auto table = Stems(page);
    // At least one and not exactly two, because only the first stem matters here. The head further
    // right has no stem to add, and the test doesn't care if the flag leaves something in the
    // table.
    ASSERT_GE(table->Count(), 1);
    const CLocStem& stem = table->stems[0];
    // One column in from the stem's right edge, so the measure starts on the stem's own ink and
    // not on the white beside it.
    const int x = stem.stem.right - 1;
    // a peak row on the line and one above it
    for (const int peak : {320, 310}) {
        SCOPED_TRACE(peak);
        // Cleared for each peak, so the values checked afterwards can't be left over from the
        // measure before.
        RECT area{};
        ASSERT_TRUE(stem.MeasureFlag(x, peak, 1, table->params, &area));
        // The flag's point is 18 columns right of the stem; from 12 to 22 is accepted, so the area
        // may end from column 274 to 283. The upper limit catches an area that follows the staff
        // line.
        EXPECT_LE(area.right, stemRight + 22);
        // The lower limit has its own use for the peak at row 310. In that row the flag is only
        // about 9 columns wide, as it grows to 18 over 21 rows, so an area that reaches 12 has to
        // take in more of the flag than the row it was started from.
        EXPECT_GE(area.right, stemRight + 12);
    }
}

// The first two bars of the flags-dots page, stems up then down with one, two and three flags:
// the loop the flags of a stem down close between them (right of the stem, like its head) reads
// as a hollow head, and the flags are counted all the same.
TEST(StemFlags, EngravedUnbeamedStemsKeepEveryFlagPastTheLoopsBetweenThem) {
    // Reads an engraved page from the test's data and not a drawn one, so heads, stems and flags
    // have the shapes of a real music font. Stems come from the container as the page's
    // recognition left them, not from the helper used by the other tests.
    lytest::LocatedPage located("flags-dots");
    // Stops the test here when the page could not be made ready, before the container is asked for
    // anything.
    ASSERT_TRUE(located.ready());
    CLocStemTable* table = located.container().GetStaveStems(0);
    // The pointer is checked before its first use, as the container can also give back null for a
    // stave without a table.
    ASSERT_NE(table, nullptr);
    // g8 a16 b32 c32 d4. e8 f16 g32 | c8 d16 e32 f32 e4 d8. c16 b4
    const std::vector<std::pair<int, int>> expected{
        {130, 1}, {131, 2}, {132, 3}, {133, 3}, {134, 0}, {135, 1}, {136, 2}, {137, 3},
        {133, 1}, {134, 2}, {135, 3}, {136, 3}, {135, 0}, {134, 1}, {133, 2}, {132, 0}};
    // Each entry is the stem's left edge, then the pair of step and flags. The edge is there for
    // sorting only and is dropped before the comparison.
    std::vector<std::pair<LONG, std::pair<int, int>>> stems;
    for (int i = 0; i < table->Count(); ++i) {
        const CLocStem& stem = table->stems[i];
        // There has to be exactly one head, which is also what makes the use of notes[0] right.
        // With stems down the white loop between two flags can look like a hollow head; were it
        // kept, the stem would have two heads and fail here.
        ASSERT_EQ(stem.noteCount, 1) << stem.stem.left;
        stems.push_back({stem.stem.left, {stem.notes[0].step, stem.flagCount}});
    }
    // Puts the stems in reading order, so the test does not depend on the order of the table.
    // Pairs compare by their first member first, so the left edge decides.
    std::sort(stems.begin(), stems.end());
    std::vector<std::pair<int, int>> found;
    for (const auto& s : stems) found.push_back(s.second);
    // Compares the whole run at once. The list has sixteen notes: g8 is step 130 with one flag,
    // c32 step 133 with three, and d4. step 134 with none. The dots of the two dotted notes are
    // not part of the pairs, and neither is the direction of the stems.
    EXPECT_EQ(found, expected);
}

}  // namespace stem_marks_test

namespace stem_marks_test {

// Stems with two flags, the first ending just before a staff line 19 rows from the stem's free
// end: the second flag starts beyond the line, apart from the first, or at the line, its ink
// joined to the first one's through the line.
TEST(StemFlags, TwoFlagsMeetingAtAStaffLineCountAsTwo) {
    // The ordinary flag search, without the hymnal option, so curved flags with tails are expected
    // and not solid wedges.
    Options options(false, false);
    SyntheticPage synthetic = OneStave();
    const struct {
        // Both directions are needed: with the stem down the flags are read upwards from its lower
        // end, and they still lie on the right of the stem.
        bool up;
        // The first case has the same first flag but no second one. It shows that a flag crossing
        // the staff line with its tail is not by itself counted twice.
        int flags;
        // 14 or 16 columns, reached just before the line. After that only the tail goes on, apart
        // from the stem.
        double first;   // the first flag's width where it leaves the stem
        double second;  // rows from the free end to the second flag's first row
        double start;   // the second flag's width there
        double last;    // and where it leaves the stem
        // The number the stem has to report, here always the number drawn. It is kept apart
        // because the helper that collects the expected values reads a member of this name.
        int counted;
    } cases[] = {{true, 1, 14, 0, 0, 0, 1},
                 {true, 2, 14, 24, 2, 12, 2},
                 {true, 2, 14, 21, 1, 12, 2},
                 {false, 2, 16, 21, 1, 15, 2}};
    double x = 250;
    for (const auto& c : cases) {
        // stems 70 long: up from step 131 to 19 rows above the top line, down from step 133 to
        // 19 rows below the bottom line
        const int step = c.up ? 131 : 133;
        // The steps are picked so that both directions end the same distance outside the stave,
        // and the first flag fits in between the stem's end and the first line.
        synthetic.AddNote(0, x, step, true, c.up);
        const double rx = 20 * 0.62 * 0.95;
        // The stem's right edge. A stem up stands on the right of its head, its edge at x + 11.78.
        // A stem down stands on the left with its left edge at x - 11.78, and its width of 2.5
        // brings the right edge to x - 9.28.
        const double right = c.up ? x + rx : x - rx + 2.5;
        // The free end and the direction from it towards the head, 1 for down the page and -1 for
        // up. With these two, one set of distances describes the flags of both kinds of stem.
        const double end = c.up ? 281 : 401, d = c.up ? 1 : -1;
        // a shape given by its points' distances right of the stem and from its free end
        auto shape = [&](std::vector<std::pair<double, double>> points) {
            // Places a point: its first number goes right from the stem, its second along the stem
            // from the free end. For a stem up, (14, 18.9) lands at row 281 + 18.9 = 299.9, for a
            // stem down at 401 - 18.9 = 382.1. The points are taken by value since they are
            // changed here.
            for (auto& p : points) p = {right + p.first, end + d * p.second};
            Polygon(synthetic, points);
        };
        // The first flag's body, widening from the free end and cut off at 18.9 rows. For a stem
        // up it ends at 299.9, so row 299 is its last and the line at 300 follows directly. It
        // starts one column inside the stem, so that no white is left between the two.
        shape({{-1, 0}, {c.first, 18.9}, {-1, 18.9}});
        // The tail, 4 columns wide, begins under the body's outer part, crosses the line and
        // drifts 6 columns outwards by row 40. It stays at least 10 columns from the stem, so
        // beyond the line there is white between them until the second flag begins.
        shape({{10, 18.9}, {14, 18.9}, {20, 40}, {16, 40}});
        // Left out in the first case, where the tail alone goes on beyond the line.
        if (c.flags == 2) {
            const double s = c.second;
            // The second body widens over 14 rows, in the second case from 2 to 12 columns.
            // Starting at 24 it begins at row 305 for a stem up, past the line; starting at 21 it
            // begins at row 302, where its ink joins the line's and, through it, that of the first
            // flag. For a stem down, 21 means row 380.
            shape({{-1, s}, {c.start, s}, {c.last, s + 14}, {-1, s + 14}});
            // The second tail starts with the outer 4 columns of its body and ends at the same
            // distance from the stem as the first one's, 16 to 20 columns. Both flags then end
            // like those of an engraved note.
            shape({{c.last - 4, s + 14}, {c.last, s + 14}, {20, s + 34}, {16, s + 34}});
        }
        x += 200;
    }
    // Expects exactly four stems, so the tails must not be taken for stems. They lean 6 columns
    // over some 20 rows, unlike a stem.
    ExpectFlags(synthetic, Counted(cases));
}

}  // namespace stem_marks_test

namespace stem_marks_test {

// A stem up on step 131 with one flag whose tail crosses the line above the head and ends just
// under it, the head's dot below the tail's tip: the tip is no dot, and the dot under it counts.
TEST(StemDots, TheDotUnderAFlagsTipCounts) {
    // Two notes that are alike but for the dot. The first shows that the tip of the flag is not
    // taken for a dot, the second that a real dot close below it is still found.
    Options options(false, false);
    SyntheticPage synthetic = OneStave();
    const struct {
        // Whether the dot is drawn under the tip. Everything else, the flag with its bent tip
        // included, is the same in both cases.
        bool dot;
        int counted;
    } cases[] = {{false, 0}, {true, 1}};
    double x = 250;
    for (const auto& c : cases) {
        synthetic.AddNote(0, x, 131, true, true);
        // The stem's right edge and the row of its free end, 70 rows above a head on step 131. The
        // rows of the shapes below are reckoned from it, except the tip and the dot, which are
        // tied to the staff line at 340 and so have fixed rows.
        const double right = x + kHeadRadius * 0.95, top = 280;
        // the flag's body, its tail going down to the line at 340 and its tip under the line
        // bent back towards the stem, down to row 347
        Polygon(synthetic, {{right - 1, top}, {right + 14, top + 19}, {right - 1, top + 19}});
        // The tail's first part, from row 299 to 325, moving 6 columns away from the stem. The
        // tail is bent, and Polygon fills convex shapes only, so it is drawn as two pieces that
        // share an edge.
        Polygon(
            synthetic,
            {{right + 10, top + 19}, {right + 14, top + 19}, {right + 20, top + 45}, {right + 16, top + 45}});
        // The second part, from row 325 to 341, one column back towards the stem. It is nearly
        // upright, and that is the piece that may come out of the search as a stem without heads.
        Polygon(
            synthetic,
            {{right + 16, top + 45}, {right + 20, top + 45}, {right + 19, top + 61}, {right + 15, top + 61}});
        // Rows 342 to 347, joined to the tail through the staff line. With the line taken away,
        // this is a speck 4 columns by 6 rows to the right of the head, about the size and place
        // of a dot.
        synthetic.FillRect(right + 12, 342, right + 16, 348);
        // Just below the tip, which ends with row 347, and still in the head's space between the
        // lines at 340 and 360. It is small enough to stand apart from the tip, yet near enough
        // for a search that gives up at the tip to miss it.
        if (c.dot) synthetic.AddDot(right + 9, 353, 8);
        x += 200;
    }
    StemPage page(synthetic.image());
    auto table = Stems(page);
    // the tail's upright part may stand as a stem of its own without heads
    std::vector<const CLocStem*> notes;
    // Keeps the stems that have heads and leaves out a tail that was found as a stem. The pointers
    // lead into the table, which lives until the end of the test, and keep its order from left to
    // right.
    for (int i = 0; i < table->Count(); ++i)
        if (table->stems[i].noteCount > 0) notes.push_back(&table->stems[i]);
    // Has to hold before notes and cases are read with the same index. If a tail had been given a
    // head, there would be more than two here.
    ASSERT_EQ(notes.size(), std::size(cases));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // One flag with and without the dot: neither the tip nor the dot below it may add to the
        // flags.
        EXPECT_EQ(notes[i]->flagCount, 1) << i;
        EXPECT_EQ(notes[i]->dotCount, cases[i].counted) << i;
    }
}

}  // namespace stem_marks_test

namespace stem_marks_test {

// An unbeamed note of a printed song drawn pixel for pixel from rows of '#' (the first at row 200,
// x 400 on), on a stave whose lines, 3 rows thick, start at the rows LINES below that first row.
struct DrawnNote {
    // A label for the messages of a failed test only; nothing is read from it.
    const char* what;
    // Five rows, counted from the first row of the drawing and from the top line down. They may be
    // negative when the stave begins above the note: with -28 and the drawing at row 200 the top
    // line lies at row 172. DrawNote uses the first and the fifth for the barlines, so there must
    // be no fewer.
    std::vector<int> lines;
    // The rows show the staff lines where they cross the note, so they have to agree with the
    // lines above. A line given as 12 means that rows 12, 13 and 14 of the drawing are the line's.
    // If the two disagreed, the lines would jump beside the note.
    std::vector<const char*> rows;
    // The flags the note's stem has to report, 0 for a quarter.
    int counted;
};

// The note's rows drawn at (LEFT, TOP) on its stave's lines (3 rows thick), a barline at each end.
void DrawNote(SyntheticPage& synthetic, const DrawnNote& note, int left, int top) {
    // The lines run from column 100 to 800, well past the drawing on both sides, since the strip
    // cut from the print is too short to be taken for a stave by itself.
    for (const int line : note.lines) synthetic.FillRect(100, top + line, 800, top + line + 3);
    // The barlines go from the top of the first line to the lower edge of the fifth. With lines
    // from -28 to 52 and the drawing at row 200 these are rows 172 to 255. They stand inside the
    // stave's ends, at 100 and 797.
    for (const int x : {100, 797}) synthetic.FillRect(x, top + note.lines[0], x + 3, top + note.lines[4] + 3);
    // Puts the first row of the note at TOP and its first column at LEFT, the same origin as for
    // the lines, so the line rows in the drawing fall on the lines just drawn.
    synthetic.DrawRows(left, top, note.rows);
}

// Two flags whose profiles meet in a dip of a single row: beside the stem the second flag's body
// starts where the first one's tip ends, so the widths jump from that dip to the new flag's, and
// the cleaned dip stays above a third of the first peak. The long flags of the flag-tips page
// start after rows where the widths are the stem's own: no dip before the first flag.
TEST(StemFlags, TwoFlagsMeetingInANarrowDipCountAsTwo) {
    // The notes are read with both options off, so the ordinary flag search has to cope with them.
    Options options(false, false);
    // Each drawing is a sixteenth with two flags. In the first, read from the stem's lower end,
    // the ink beside the stem widens from 3 to 16 columns, drops to 4 in a single row and then
    // grows again, 5, 5, 5, 6, 7 and so on up to 11, before the staff line. That one narrow row is
    // all that parts the flags. In the last one the stem stands bare for nine rows before the line
    // and its first flag.
    const DrawnNote notes[] = {
        {"Gonzaga bar 7: B4 16th, stem down",
         {-28, -8, 12, 32, 52},
         {"..................................", "..................................",
          "................##########........", "..............#############.......",
          "............#################.....", "..........###################.....",
          ".........#####################....", "........######################....",
          ".......#######################....", "......########################....",
          "......########################....", ".....#########################....",
          "##################################", "##################################",
          "##################################", "...#########################......",
          "...#########################......", "...########################.......",
          "...#######################........", "...########################.......",
          "...########################.......", "...###################..###.......",
          "...###.#############....###.......", "...###...########.......###.......",
          "...###..................###.......", "...###..................###.......",
          "...###..................###.......", "...###..................###.......",
          "...###..................###.......", "...###..................###.......",
          "...###..................###.......", "...###..................###.......",
          "##################################", "##################################",
          "##################################", "...###.................####.......",
          "...###.................###........", "...###.................###........",
          "...###................####........", "...###................###.........",
          "...###...............####.........", "...###...............####.........",
          "...###..............#####.........", "...###..............######........",
          "...###.............#######........", "...###............########........",
          "...###............########........", "...###...........####..####.......",
          "...###..........#####...###.......", "...###........######....###.......",
          "...###.......######.....###.......", "...###...#########......###.......",
          "##################################", "##################################",
          "##################################", "...###########.........####.......",
          "...##########..........###........", "...#########..........####........",
          "...########..........#####........", "...#######...........####.........",
          "...#######..........####..........", "...######..........#####..........",
          "...#####..........#####...........", "...#####........######............",
          "...#####.......######.............", "...####......#######..............",
          "...################...............", "...###############................",
          "...##############.................", "...#############..................",
          "...############...................", "...###########....................",
          "...##########.....................", "...#########......................",
          "...########.......................", "...#######........................",
          "...#######........................", "...######.........................",
          "...#####..........................", "...#####..........................",
          "...#####..........................", "...####...........................",
          "...####...........................", "...####...........................",
          "...###............................", ".................................."},
         2},
        {"Gonzaga bar 18: C5 16th, stem down",
         {-21, -1, 19, 39, 59},
         {"################################", "################################",
          "..........###################...", ".........#####################..",
          "........######################..", ".......#######################..",
          "......########################..", "......########################..",
          ".....#########################..", ".....#########################..",
          "....#########################...", "...##########################...",
          "...#########################....", "...#########################....",
          "...########################.....", "...#######################......",
          "...########################.....", "...########################.....",
          "...###################..###.....", "################################",
          "################################", "################################",
          "...###..................###.....", "...###..................###.....",
          "...###..................###.....", "...###..................###.....",
          "...###..................###.....", "...###..................###.....",
          "...###..................###.....", "...###..................###.....",
          "...###..................###.....", "...###.................####.....",
          "...###.................####.....", "...###.................###......",
          "...###.................###......", "...###................####......",
          "...###................###.......", "...###...............####.......",
          "...###...............####.......", "################################",
          "################################", "################################",
          "...###............########......", "...###............########......",
          "...###...........####..####.....", "...###..........#####...###.....",
          "...###........######....###.....", "...###.......######.....###.....",
          "...###...#########......###.....", "...##############.......###.....",
          "...#############........###.....", "...############........####.....",
          "...###########.........####.....", "...##########..........###......",
          "...#########..........####......", "...########..........#####......",
          "...#######...........####.......", "...#######..........####........",
          "...######..........#####........", "################################",
          "################################", "################################",
          "...####......#######............", "...################.............",
          "...###############..............", "...##############...............",
          "...#############................", "...############.................",
          "...###########..................", "...##########...................",
          "...#########....................", "...########.....................",
          "...#######......................", "...#######......................",
          "...######.......................", "...#####........................",
          "...#####........................", "...#####........................",
          "...####.........................", "...####.........................",
          "...####.........................", "...###..........................",
          "................................"},
         2},
        {"Jacobs-Bond bar 10: F4 16th, stem up",
         {2, 23, 44, 65, 85},
         {"....................................................",
          "....................................................",
          "####################################################",
          "####################################################",
          "####################################################",
          ".........................####.......................",
          ".........................#####......................",
          ".........................#####......................",
          ".........................#####......................",
          ".........................#####......................",
          ".........................######.....................",
          ".........................######.....................",
          ".........................#######....................",
          ".........................########...................",
          ".........................#########..................",
          ".........................##########.................",
          ".........................###########................",
          ".........................############...............",
          ".........................#############..............",
          ".........................##############.............",
          ".........................###############............",
          ".........................################...........",
          ".........................#####....########..........",
          "####################################################",
          "####################################################",
          "####################################################",
          ".........................######.........#####.......",
          ".........................######..........#####......",
          ".........................#######..........#####.....",
          ".........................#######...........####.....",
          ".........................########..........#####....",
          ".........................#########..........####....",
          ".........................##########..........###....",
          ".........................###########.........####...",
          ".........................############........####...",
          ".........................#############........###...",
          ".........................##############.......###...",
          ".........................###...#########......###...",
          ".........................###......#######.....###...",
          ".........................###........######....###...",
          ".........................###.........#####....###...",
          ".........................###..........#####..####...",
          ".........................###...........#########....",
          ".........................###............########....",
          "####################################################",
          "####################################################",
          "####################################################",
          ".........................###...............####.....",
          ".........................###...............####.....",
          ".........................###................###.....",
          ".........................###................####....",
          ".........................###................####....",
          ".........................###.................###....",
          ".........................###.................####...",
          ".........................###.................####...",
          ".........................###.................####...",
          ".........................###..................###...",
          ".........................###..................###...",
          ".........................###..................###...",
          ".........................###..................###...",
          ".........................###..................###...",
          ".........................###..................###...",
          ".........................###..................###...",
          ".........................###..................###...",
          ".................####....###..................###...",
          "####################################################",
          "####################################################",
          "####################################################",
          ".......#####################.................####...",
          "......######################.................####...",
          ".....#######################.................####...",
          "....########################..................##....",
          "...#########################........................",
          "...#########################........................",
          "..##########################........................",
          "..##########################........................",
          ".##########################.........................",
          ".##########################.........................",
          ".#########################..........................",
          ".#########################..........................",
          ".########################...........................",
          ".#######################............................",
          ".######################.............................",
          "..###################...............................",
          "..##################................................",
          "####################################################",
          "####################################################",
          "####################################################",
          "...................................................."},
         2},
        {"Jacobs-Bond bar 14: C5 16th, stem down",
         {-19, 2, 23, 44, 65},
         {".................................", ".................................",
          "#################################", "#################################",
          "#################################", "...........##################....",
          ".........#####################...", "........######################...",
          ".......#######################...", "......########################...",
          ".....#########################...", ".....#########################...",
          "....##########################...", "....##########################...",
          "...##########################....", "...##########################....",
          "..##########################.....", "..##########################.....",
          "..#########################......", "..########################.......",
          "..#########################......", "..#########################......",
          "..####################..###......", "#################################",
          "#################################", "#################################",
          "..###...................###......", "..###...................###......",
          "..###...................###......", "..###...................###......",
          "..###...................###......", "..###...................###......",
          "..###...................###......", "..###...................###......",
          "..###...................###......", "..###..................####......",
          "..###..................####......", "..###..................###.......",
          "..###..................###.......", "..###.................####.......",
          "..###.................###........", "..###................####........",
          "..###................####........", "..###...............#####........",
          "#################################", "#################################",
          "#################################", "..###.............########.......",
          "..###............#####.####......", "..###...........#####..####......",
          "..###..........#####....###......", "..###.........#####.....###......",
          "..###.......#######.....###......", "..###...##########......###......",
          "..###############.......###......", "..##############........###......",
          "..#############........####......", "..############.........####......",
          "..###########.........####.......", "..##########..........####.......",
          "..#########..........#####.......", "..########...........####........",
          "..#######...........#####........", "..######...........#####.........",
          "..######..........#####..........", "#################################",
          "#################################", "#################################",
          "..#####...##########.............", "..################...............",
          "..###############................", "..##############.................",
          "..#############..................", "..############...................",
          "..###########....................", "..##########.....................",
          "..#########......................", "..########.......................",
          "..########.......................", "..#######........................",
          "..######.........................", "..######.........................",
          "..#####..........................", "..#####..........................",
          "..#####..........................", "..####...........................",
          "..####...........................", "..###............................",
          "..###............................", "................................."},
         2},
        {"Netzel bar 15: A4 16th, stem up",
         {18, 35, 51, 68, 84},
         {"..............................................", "..............................................",
          ".......................###....................", ".......................###....................",
          ".......................####...................", ".......................####...................",
          ".......................####...................", ".......................####...................",
          ".......................#####..................", ".......................######.................",
          ".......................######.................", ".......................#######................",
          ".......................########...............", ".......................##########.............",
          ".......................###########............", ".......................############...........",
          ".......................#############..........", ".......................####...#######.........",
          "##############################################", "##############################################",
          "##############################################", ".......................#####........####......",
          ".......................#####.........###......", ".......................######........####.....",
          ".......................#######........###.....", ".......................########........###....",
          ".......................#########.......###....", ".......................##########......###....",
          ".......................###########.....###....", ".......................###..#######.....##....",
          ".......................###.....#####....##....", ".......................###......####....##....",
          ".......................###.......####..###....", ".......................###........####.###....",
          ".......................###.........#######....", "##############################################",
          "##############################################", "##############################################",
          ".......................###............##......", ".......................###............###.....",
          ".......................###............###.....", ".......................###.............###....",
          ".......................###.............###....", ".......................###.............###....",
          ".......................###.............###....", ".......................###..............##....",
          ".......................###..............##....", ".......................###..............##....",
          ".......................###..............##....", ".......................###..............##....",
          ".......................###..............##....", "##############################################",
          "##############################################", "##############################################",
          "..........################.............###....", "........##################.............###....",
          ".......###################..............#.....", "......####################....................",
          "......####################....................", ".....#####################....................",
          ".....####################.....................", "....#####################.....................",
          "....####################......................", "....####################......................",
          "....###################.......................", "....##################........................",
          "....#################.........................", ".....##############...........................",
          "##############################################", "##############################################",
          "##############################################"},
         2},
        {"flag-tips: long-flag C4 16th, stem up",
         {-25, -4, 17, 38, 58},
         {"...........................................................",
          "...........................................................",
          "...........................................................",
          "...........................................................",
          "...........................................................",
          "...........................................................",
          "...........................................................",
          "..................................##.......................",
          ".................................####......................",
          ".................................####......................",
          ".................................####......................",
          ".................................####......................",
          ".................................####......................",
          ".................................####......................",
          ".................................####......................",
          ".................................####......................",
          ".................................####......................",
          "###########################################################",
          "###########################################################",
          "###########################################################",
          ".................................#####.....................",
          ".................................#####.....................",
          ".................................######....................",
          ".................................######....................",
          ".................................######....................",
          ".................................#######...................",
          ".................................#######...................",
          ".................................########..................",
          ".................................########..................",
          ".................................#########.................",
          ".................................#########.................",
          ".................................##########................",
          ".................................##########................",
          ".................................###########...............",
          ".................................####.######...............",
          ".................................####..######..............",
          ".................................####..######..............",
          ".................................####...######.............",
          "###########################################################",
          "###########################################################",
          "###########################################################",
          ".................................####......#####...........",
          ".................................#####.....#####...........",
          ".................................#####......#####..........",
          ".................................#####.......####..........",
          ".................................######......#####.........",
          ".................................######.......####.........",
          ".................................#######......####.........",
          ".................................#######.......####........",
          ".................................########......####........",
          ".................................########......####........",
          ".................................#########......####.......",
          ".................................#########......####.......",
          ".................................##########.....####.......",
          ".................................##########......###.......",
          ".................................###########.....###.......",
          ".................................###########.....####......",
          ".................................####.#######....####......",
          "###########################################################",
          "###########################################################",
          "###########################################################",
          ".................................####....######..####......",
          ".................................####.....#####..####......",
          ".................................####......#####.###.......",
          ".................................####......#####.###.......",
          ".................................####.......########.......",
          ".................................####.......########.......",
          ".................................####........#######.......",
          ".................................####.........#####........",
          ".................................####.........#####........",
          "......................#########..####..........####........",
          "....................#################..........####........",
          "..................###################...........####.......",
          "................#####################...........####.......",
          "...............######################...........####.......",
          "..............#######################............###.......",
          ".............########################............####......",
          "............########################.............####......",
          "...########################################......####......",
          "..#########################################......####......",
          "..##########################################......###......",
          "..##########################################......###......",
          "...########################################.......###......",
          ".........#########################................###......",
          ".........########################.................###......",
          ".........#######################..................###......",
          ".........######################...................###......",
          ".........#####################...................####......",
          "..........###################....................####......",
          "...........################......................####......",
          "............##############.......................####......",
          "..............#########..........................###.......",
          ".................................................###.......",
          "................................................####.......",
          "................................................####.......",
          "................................................####.......",
          "................................................###........",
          "...............................................####........",
          "...............................................####........",
          "...............................................####........",
          "..............................................####.........",
          "..............................................####.........",
          "..............................................####.........",
          "................................................#.........."},
         2},
    };
    // Six separate pages and not one page with six notes, because each drawing has its own stave
    // with its own spacing.
    for (const DrawnNote& note : notes) {
        // Adds the drawing's label to any failure in this pass, as the checks below look alike for
        // all of them.
        SCOPED_TRACE(note.what);
        // A new page for every drawing. It has to hold the stave up to column 800 and the longest
        // drawing, which starts at row 200.
        SyntheticPage synthetic(900, 500);
        DrawNote(synthetic, note, 400, 200);
        // the note's stem is the leftmost; the flags' tails may stand as stems of their own
        StemPage page(synthetic.image());
        auto table = Stems(page);
        // The search below begins with the first stem, so the table must not be empty.
        ASSERT_GE(table->Count(), 1);
        // Takes the leftmost stem without asking for heads. That is enough here, because flags lie
        // to the right of the stem in both directions, and so do tails that are found as stems.
        // Strict comparison keeps the earlier of two with the same edge.
        const CLocStem* stem = &table->stems[0];
        for (int i = 1; i < table->Count(); ++i)
            if (table->stems[i].stem.left < stem->stem.left) stem = &table->stems[i];
        // One head shows that the right stem was picked and that no loop between the flags was
        // taken for a second head.
        EXPECT_EQ(stem->noteCount, 1);
        EXPECT_EQ(stem->flagCount, note.counted);
        // For these sixteenths 4 + 2 = 6, the same rule as for the drawn flags.
        EXPECT_EQ(stem->DurationCode(0), 4 + note.counted);
    }
}

}  // namespace stem_marks_test

namespace stem_marks_test {

// Unbeamed notes of songs turned by a degree and speckled, as recognition straightens them (the
// page turned back by whole rows and columns): a stem jogs a column aside along its length, and a
// staff line crossing it steps a row up or down beside it. A flag starts where its ink leaves the
// stem, not where the stem's own column steps right; a line's step beside the stem is no flag.
TEST(StemFlags, OnATurnedPageAJoggedStemKeepsItsFlagAndALinesStepIsNone) {
    // No option is switched on, as for the straight pages, so that any difference comes from the
    // turned picture alone.
    Options options(false, false);
    // The second note is the one without a flag. Its top line covers rows 42 to 44 away from the
    // stem but 43 to 45 close to it, so below the line a piece of ink sticks out beside the stem
    // that must not count. Its stem also moves from columns 17 to 19 to columns 18 to 20 on the
    // way down. In the first note the stem steps from column 12 to 13 in the middle of its flag.
    // The fourth is 4 columns wide at the tip and 3 further down.
    const DrawnNote notes[] = {
        {"Shield p. 1 bar 8: G2/G3 eighth, stem down, jogged where the flag leaves it",
         {5, 25, 46, 66, 86},
         {".............................................", ".............................................",
          ".............................................", ".............................................",
          ".................###.........................", "#############################################",
          "#############################################", "#################...#########################",
          "...................##################........", "..................###################........",
          ".................#####################.......", ".................#####################.......",
          "................######################.......", "...............#######################.......",
          "..............########################.......", ".............#########################.......",
          ".............#########################.......", ".........#..##########################.......",
          "..........#.#########################........", "............########################.........",
          "............########################.........", "............#######################..........",
          ".............#####################...........", ".............#####################...........",
          ".............####################............", "#############################################",
          "#############################################", "#################...#########################",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............#######.........................",
          "#############################################", "#############################################",
          "#################...#########################", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", "............####.............................",
          "............####.............................", "............#######..........................",
          "#############################################", "#############################################",
          "################...##########################", "............####.............................",
          "............####.............................", "............####.............................",
          "............####.............................", "............####.............................",
          "............####.............................", "............####.............................",
          "............####.........########............", "............####.......############..........",
          "...........####...#..################........", "............####..##################.........",
          "............##########################.......", "............##########################.......",
          "............##########################.......", "............##########################.......",
          "............##########################.......", "............##########################.......",
          "#############################################", "#############################################",
          "#############################################", "............########################.........",
          "............########################.........", "............#######################..........",
          "............######################...........", "............#####################............",
          "............###################..............", "............##################...............",
          "............################.................", "............####...######....................",
          "............####.............................", "............####.............##..............",
          "............####.............###.............", "............####.............####............",
          "............####.............####............", "............####..............####...........",
          "............####..............####...........", "............####...............###...........",
          "............####...............####..........", "............####...............####..........",
          "............####................###..........", "............####................###..........",
          "............####................####.........", "............####................####.........",
          "............####................####.........", "............####.................###.........",
          "............####.................###.........", "............####.................###.........",
          "............####.................###.........", "............####.................###.........",
          "............####................####.........", "............####................####.........",
          "............####................###..........", "............####...............####..........",
          "............####...............####..........", "............####..............####...........",
          "............####.............#####...........", "............####.............#####...........",
          "............####............#####............", "............####...........#####.............",
          "............####..........######.............", "............####.........######..............",
          "............####........######...............", "............####......########...............",
          "............####.....########................", "............####..#.########.................",
          "............##############...................", "............##############...................",
          "............#############....................", ".............###########.....................",
          ".............###########.....................", ".............###########.....................",
          ".............##########......................", ".............#########.......................",
          ".............########........................", ".............#######.........................",
          ".............#######.........................", ".............######..........................",
          ".............#####...........................", ".............#####...........................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............####............................", ".............####............................",
          ".............###.............................", ".............................................",
          ".............................................", "............................................."},
         1},
        {"Gabriel p. 1 bar 2: B4/B5 quarter, stem down, lines stepping beside it",
         {42, 61, 80, 99, 117},
         {"..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................##..............",
          "............................###########...........",
          "..........................###############.........",
          "..........................################........",
          "........................##################........",
          ".......................####################.......",
          ".....................#####################........",
          "....................######################........",
          "...................#######################........",
          "...................#######################........",
          "..................#######################.........",
          ".................#######################..........",
          "................#######################...........",
          "................#######################...........",
          "................######################............",
          "................#####################.............",
          ".................####################.............",
          ".................####################.............",
          ".................##############################...",
          "............###################################...",
          "............###################################...",
          "............##################################....",
          "............############..........................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          "##########.......###.....#########################",
          "##################################################",
          "##################################################",
          "..........###############.........................",
          "................####..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          "##########.......###.....#########################",
          "##################################################",
          "##################################################",
          "..........###############.........................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###.............##...............",
          ".................###.......###########............",
          ".................###.....###############..........",
          ".................###.....################.........",
          ".................###...##################.........",
          ".................###..####################........",
          ".................#########################........",
          ".................##########################.......",
          "..................#########################.......",
          "..................#########################.......",
          "##########........################################",
          "##################################################",
          "##################################################",
          "..........################################........",
          "..................######################..........",
          "..................#####################...........",
          "..................####################............",
          "..................###################.............",
          "..................##################..............",
          "..................################................",
          "..................##############..................",
          "..................#########.......................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "##########........###...##########################",
          "##################################################",
          "##################################################",
          "..........################........................",
          "..................###....#........................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "##########........###....#########################",
          "##################################################",
          "##################################################",
          "..........###############.........................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          "..................###.............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          ".................###..............................",
          "..................................................",
          "..................................................",
          ".................................................."},
         0},
        {"Gabriel p. 3 after the repeat: A4/A5 eighth, stem down, a line stepping above the flag",
         {29, 48, 67, 86, 105},
         {"..............................................", ".....................##.......................",
          "...............###########....................", "##.............#############..................",
          "###...........###############.................", "###........##################.................",
          "..........####################................", ".........#####################................",
          "........######################................", ".......#######################................",
          ".......############################...........", "###################################...........",
          "###################################...........", "###################################...........",
          "############################..................", "....#######################...................",
          "....######################....................", "....#####################.....................",
          "....####################......................", "....###################.......................",
          "....#################.........................", "....###############...........................",
          "....###########...............................", "....###.....##................................",
          "....###.......................................", "....###.......................................",
          "....###.......................................", "....###.......................................",
          "....###.......................................", "....###........###############################",
          "##############################################", "##############################################",
          "###############...............................", "....###.......................................",
          "....###.......................................", "....###.......................................",
          "....###.......................................", "....###.......................................",
          "....###.......................................", "....###.......................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...####.......................................",
          "...####.......################################", "##############################################",
          "##############################################", "#############.................................",
          "..####........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###........................................",
          "...###........................................", "...###......##################################",
          "##############################################", "##############################################",
          "#############################.................", "...###...####################.................",
          "...###...####################.................", "...###..#####################.................",
          "...##########################.................", "...##########################.................",
          "...##########################.................", "...#########################..................",
          "...#########################..................", "...########################...................",
          "...########################...................", "...#######################....................",
          "...######################.....................", "...######################.....................",
          "...#######################....................", "...#######################....................",
          "##############################################", "##############################################",
          "##############################################", "#############..........####...................",
          "...###.................####...................", "...###.................####...................",
          "...###..................###...................", "...###..................###...................",
          "...###..................###...................", "...###..................###...................",
          "...###..................###...................", "...###..................###...................",
          "...###..................###...................", "...###.................####...................",
          "...###.................####...................", "...###.................####...................",
          "...###.................####...................", "...###.................###....................",
          "...###................####....................", "...####.......################################",
          "##############################################", "##############################################",
          "##############.......#####....................", "....###...............####....................",
          "....###..............####.....................", "....###..............####.....................",
          "....###.............####......................", "....###.............####......................",
          "....###............####.......................", "....###...........#####.......................",
          "....###.........######........................", "....###.........######........................",
          "....###.........######........................", "....###........######.........................",
          "....###.......######..........................", "....###.......######..........................",
          "....###.....#######...........................", "....###....#######............................",
          "....###..#########............................", "....#############.............................",
          "....############..............................", "....###########...............................",
          "....###########...............................", "....##########................................",
          "....##########................................", "....#########.................................",
          "....#########.................................", "....########..................................",
          "....########..................................", "....#######...................................",
          "....######....................................", "....######....................................",
          "....######....................................", "....#####.....................................",
          "....#####.....................................", ".....###......................................",
          ".....###......................................", "....####......................................",
          "....####......................................", "....###.......................................",
          "....###.......................................", "..............................................",
          "..............................................", ".............................................."},
         1},
        {"Freer p. 1: D4 eighth, stem up, a column wider at its tip",
         {4, 25, 46, 67, 87},
         {"..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "#############################.........############",
          "##################################################",
          "##################################################",
          ".............................#########............",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "..................................................",
          "#############################.........############",
          "##################################################",
          "##################################################",
          ".....................####....#########............",
          ".....................####.........................",
          ".....................####.........................",
          ".....................####.........................",
          ".....................####.........................",
          ".....................#####........................",
          ".....................#####........................",
          ".....................#####........................",
          ".....................######.......................",
          ".....................######.......................",
          ".....................######.......................",
          ".....................#######......................",
          ".....................#######......................",
          ".....................########.....................",
          ".....................########.....................",
          ".....................########.....................",
          ".....................#########....................",
          ".....................#########....................",
          "###############################.......############",
          "##################################################",
          "##################################################",
          ".....................#################............",
          ".....................###..########................",
          ".....................###...#######................",
          ".....................###....######................",
          ".....................###.....######...............",
          ".....................###.....#######..............",
          ".....................###......######..............",
          ".....................###.......######.............",
          ".....................###.......######.............",
          ".....................###........######............",
          ".....................###.........######...........",
          ".....................###.........######...........",
          ".....................###..........#####...........",
          ".....................###...........#####..........",
          ".....................###...........#####..........",
          ".....................###............#####.........",
          ".....................###.............####.........",
          ".....................###.............####.........",
          "#############################........#############",
          "##################################################",
          "##################################################",
          ".....................###.....#############........",
          ".....................###...............###........",
          ".....................###...............####.......",
          "....................####...............####.......",
          ".....................###...............####.......",
          ".....................###...............####.......",
          ".....................###...............####.......",
          "......................###..............####.......",
          "......................###...............####......",
          "......................###...............####......",
          "......................###...............####......",
          "......................###...............####......",
          "......................###...............####......",
          "......................###...............####......",
          "......................###...............####......",
          "......................###...............###.......",
          "......................###...............###.......",
          "#############################.........############",
          "##################################################",
          "##################################################",
          "....#####################....#############........",
          "...######################.............####........",
          "..#######################.............####........",
          ".########################..............###........",
          "#########################.........................",
          "#########################.........................",
          "#########################.........................",
          "#########################.........................",
          "########################..........................",
          "#######################...........................",
          "#######################...........................",
          "######################............................",
          "######################............................",
          "#####################.............................",
          "####################..............................",
          "###################...............................",
          "#################.................................",
          "################..................................",
          "##############....................................",
          ".###########......................................",
          "....####..........................................",
          ".................................................."},
         1},
    };
    // As with the straight notes, each drawing gets a page of its own, since the staves differ in
    // spacing and height.
    for (const DrawnNote& note : notes) {
        SCOPED_TRACE(note.what);
        SyntheticPage synthetic(900, 500);
        // Starts at row 150. For the second note, whose lines are given as 42 to 117, the stave
        // then covers rows 192 to 269, and the drawing ends well above the page's lower edge.
        DrawNote(synthetic, note, 400, 150);
        // the note's stem is the leftmost with heads; a flag's tail may stand as a stem of its own
        StemPage page(synthetic.image());
        // Nothing is assumed about how many stems are found: the loop copes with an empty table,
        // and the pointer then stays null.
        auto table = Stems(page);
        const CLocStem* stem = nullptr;
        // Unlike the test before, stems without heads are passed over, even if they stand further
        // left. Of the rest the leftmost is taken, and the first one found is taken without a
        // comparison, as there is nothing yet to compare it with.
        for (int i = 0; i < table->Count(); ++i)
            if (table->stems[i].noteCount > 0 && (!stem || table->stems[i].stem.left < stem->stem.left))
                stem = &table->stems[i];
        // Has to be an ASSERT, as the pointer is followed in the next line. It fails when no stem
        // was found or when none of them has a head.
        ASSERT_NE(stem, nullptr);
        // One for the three eighths, whose flag must survive the jog in the stem, and 0 for the
        // quarter, where the lines' steps are the only ink beside the stem that could be mistaken
        // for a flag.
        EXPECT_EQ(stem->flagCount, note.counted);
        // Gives 5 for the eighths and 4 for the quarter. A flag invented at a line's step would
        // halve the quarter's length, which is how such a mistake would reach the music.
        EXPECT_EQ(stem->DurationCode(0), 4 + note.counted);
    }
}

}  // namespace stem_marks_test
