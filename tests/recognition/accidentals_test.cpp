// Accidentals: the shape tests' confidences and profile helpers, shapes drawn in the test that
// are no accidentals, the accidentals LilyPond engraves before single heads and chords as the
// stems find them, and a recognised sharp reaching the saved MusicXML.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "recognition/driver/accidental_shapes.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/stems/accidentals.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stem_candidate_finder.h"
#include "recognition/stems/stem_table.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/shell_words.h"

namespace accidentals_test {

namespace fs = std::filesystem;
using lytest::StemPage;
using lytest::SyntheticPage;

// Each kind of sign has its own threshold and divisor, and AccidentalConfidence turns a point
// total into a confidence from the two. The loop probes four totals for each kind: five under the
// threshold, exactly on it, one over it, and threshold plus divisor. Together they say that the
// threshold itself still counts as a rejection, and that the divisor is the number of points above
// the threshold at which 1000 is reached.
TEST(AccidentalShapes, PointsAtTheThresholdRejectAndOneMoreGivesTheLeastConfidence) {
    const struct {
        // least is the confidence one point above the threshold. It is written as a number while
        // the other two columns come from the recogniser's constants, so a changed divisor cannot
        // move both sides of the comparison together. The kinds weigh a point differently: the
        // first one over the threshold is worth 111 for a flat but 37 for a sharp, three times as
        // much.
        int threshold, divisor, least;
    } tests[] = {{kSharpThreshold, kSharpDivisor, 37},
                 {kNaturalThreshold, kNaturalDivisor, 41},
                 {kFlatThreshold, kFlatDivisor, 111}};
    // The loop below builds its totals from these same constants, so it would follow a moved
    // threshold without noticing. The literal values are what pin them. Whoever retunes a
    // threshold has to change the number here too, and must expect the engraved and copied signs
    // further down to be decided anew.
    EXPECT_EQ(kSharpThreshold, 33);
    EXPECT_EQ(kNaturalThreshold, 28);
    EXPECT_EQ(kFlatThreshold, 18);
    for (const auto& t : tests) {
        // Five points short must give plain 0. Merely subtracting the threshold and scaling would
        // go below zero here, so the result has to be cut off at the bottom and not just computed.
        EXPECT_EQ(AccidentalConfidence(t.threshold - 5, t.threshold, t.divisor), 0);
        // A total equal to the threshold is a rejection and not the weakest acceptance: a sharp
        // with exactly 33 points scores 0 and needs 34 to count at all.
        EXPECT_EQ(AccidentalConfidence(t.threshold, t.threshold, t.divisor), 0);
        // One point over the threshold: 34 points give a sharp 37, 29 give a natural 41 and 19
        // give a flat 111. None of these rounds down to 0, so 0 is left to mean rejection.
        EXPECT_EQ(AccidentalConfidence(t.threshold + 1, t.threshold, t.divisor), t.least);
        // The other end of the scale. The total lies a whole divisor above the threshold and must
        // give exactly 1000, with nothing lost to integer division, so the confidences of the
        // three kinds can be compared although their point scales differ.
        EXPECT_EQ(AccidentalConfidence(t.threshold + t.divisor, t.threshold, t.divisor), 1000);
    }
}

// The helpers work on a profile, an array with one value for each column or row of a box. Trying
// them on short arrays written by hand keeps the page, its stave and its heads out of the matter,
// so a failure here points at the arithmetic. The groups do not depend on one another: peaks
// looked for from either side, falling runs, the minimum and the empty rows, and last the overlap
// of two boxes.
TEST(AccidentalShapes, ProfileHelpers) {
    using V = std::vector<std::int16_t>;
    // the first stroke from the left that comes within the tolerance of the tallest
    const struct {
        V p;
        // key is the height looked for and tolerance how far below it a column may stay and still
        // count. first is the column FindFirstPeak must return coming from the left, edge the one
        // FindProfileEdge must return coming from the right, and -1 says that no column qualified.
        // In {2, 8, 1, 9, 1, 8, 2} with key 9 and tolerance 2 both 8s qualify, since 9 - 2 = 7, so
        // the answers are 1 and 5 although the maximum is at 3.
        int key, tolerance, first, edge;
    } peaks[] = {
        {{9, 3, 9, 1}, 9, 1, 0, 2},     // the first column is the maximum
        {{1, 5, 2, 9, 3}, 9, 1, 3, 3},  // only the maximum is within 1
        {{1, 6, 2, 9, 3}, 9, 4, 1, 3},  // 6 comes within 4 and falls back first
        {{1, 6, 7, 9, 3}, 9, 4, 3, 3},  // 6, 7 rise on to the maximum
        {{2, 8, 1, 9, 1, 8, 2}, 9, 2, 1, 5}, {{1, 2, 1}, 9, 2, -1, -1},  // nothing near the key
    };
    // Being within the tolerance is not enough: the column must also be where the profile stops
    // rising. In {1, 6, 7, 9, 3} with tolerance 4 the bound is 5, and 6 and 7 pass it, but each
    // has a higher column after it, so the answer from the left is column 3. In {1, 6, 2, 9, 3}
    // the 6 is followed by a 2 and is taken at column 1.
    for (const auto& t : peaks) {
        // The profiles differ in length, so the count is taken from each vector. It is an int
        // because the helpers take signed positions and answer with -1 when nothing fits.
        const int n = static_cast<int>(t.p.size());
        // Here the argument after the profile is the number of columns. With one less, a peak in
        // the last column would never be looked at.
        EXPECT_EQ(FindFirstPeak(t.p.data(), n, t.key, t.tolerance), t.first);
        // Here the argument is the index of the last column, where the scan begins, and not the
        // number of columns; passing n would read one element past the end. For {9, 3, 9, 1} the
        // scan starts on the 1 in column 3, which is too low, and settles on the 9 in column 2,
        // while the scan from the left has already stopped at column 0.
        EXPECT_EQ(CPageRecognizer::FindProfileEdge(t.p.data(), n - 1, t.key, t.tolerance), t.edge);
    }
    // A descent is a whole falling run and not a single step down, and a level stretch does not
    // end it. {5, 5, 4, 4, 3} drops twice with a level part between and still has one descent. {3,
    // 2, 2, 3, 3, 2} falls, rises again and falls once more, which makes two and gives false.
    const struct {
        V p;
        // True for no descent as well as for one: {1, 2, 3} does not fall at all and {4} has no
        // neighbour to fall to, and both must pass. It takes a rise between two falls, as in {3,
        // 1, 3, 1}, to make it false.
        bool one;
    } descents[] = {{{4}, true},           {{1, 2, 3, 2, 1}, true}, {{5, 5, 4, 4, 3}, true},
                    {{3, 1, 3, 1}, false}, {{1, 2, 3}, true},       {{3, 2, 2, 3, 3, 2}, false}};
    for (const auto& t : descents)
        EXPECT_EQ(HasAtMostOneDescent(t.p.data(), static_cast<int>(t.p.size())), t.one);
    // One profile serves both the minimum and the empty rows. Its single 0 stands at index 3, so
    // whether a range takes in that index decides the expected answer and shows exactly where each
    // helper stops.
    const V p{5, 3, 7, 0, 4};
    // The range is half open. Indices 0 to 2 hold 5, 3 and 7, so the minimum is 3; if the end
    // index belonged to the range, the 0 at index 3 would be the answer.
    EXPECT_EQ(ProfileMin(p.data(), 0, 3), 3);
    // An end equal to the array's length is allowed, because the half open range stops at index 4.
    // The values looked at are 3, 7, 0 and 4.
    EXPECT_EQ(ProfileMin(p.data(), 1, 5), 0);
    // An empty range still gives a value, the one at its start (p[2] is 7), and neither 0 nor a
    // marker. So the start index has to be a readable element even when the range has no length,
    // and a caller cannot tell an empty range from the result.
    EXPECT_EQ(ProfileMin(p.data(), 2, 2), 7);
    Rect16 box;
    // The arguments are left, top, right and bottom. The profile is indexed from the box's top and
    // not from the page's, so row 10 reads p[0] and row 13 reads p[3]. Rows 10 to 14 take in that
    // one 0, and the count is 1.
    MakeRect16(&box, 0, 10, 4, 15);
    EXPECT_EQ(CountEmptyProfileRows(box, p.data()), 1);
    // The bottom edge is exclusive: rows 10, 11 and 12 read 5, 3 and 7, and none of them is empty.
    // If row 13 counted too, the answer would be 1.
    MakeRect16(&box, 0, 10, 4, 13);
    EXPECT_EQ(CountEmptyProfileRows(box, p.data()), 0);
    // A box without height has no rows to count, so the answer is 0 whatever the profile holds.
    MakeRect16(&box, 0, 10, 4, 10);
    EXPECT_EQ(CountEmptyProfileRows(box, p.data()), 0);

    Rect16 a, b;
    // OverlapPerMille divides the area two boxes share by the area of the first one, so the order
    // of its arguments matters. Here a has 10 * 10 = 100 pixels, b has 15 * 10 = 150, and they
    // share columns 5 to 9 over 10 rows, which is 50.
    MakeRect16(&a, 0, 0, 10, 10);
    MakeRect16(&b, 5, 0, 20, 10);
    // The shared 50 pixels out of a's 100 are one half, hence 500.
    EXPECT_EQ(CPageRecognizer::OverlapPerMille(a, b), 500);
    // The same 50 pixels are now measured against b's 150: 50 * 1000 / 150 is 333.3, cut down to
    // 333. A caller who wants to know whether a small box lies within a large one has to pass the
    // small one first.
    EXPECT_EQ(CPageRecognizer::OverlapPerMille(b, a), 333);
    MakeRect16(&b, 10, 0, 20, 10);  // touching is not meeting
    // Right edges are exclusive, like the bottoms above: a covers columns 0 to 9 and b begins at
    // column 10, so there is no common column and the answer is a plain 0, not a negative width
    // turned into something else.
    EXPECT_EQ(CPageRecognizer::OverlapPerMille(a, b), 0);
    // Now b lies wholly inside a. It has 2 columns and 5 rows, so 10 pixels of a's 100 are shared,
    // which makes 100 per mille. By the same division the question asked the other way round would
    // give the full 1000.
    MakeRect16(&b, 2, 2, 4, 7);
    EXPECT_EQ(CPageRecognizer::OverlapPerMille(a, b), 100);
}

// Stave 0 of a page with its top line at 300, lines 20 apart (H 80), barlines at both ends.
SyntheticPage OneStave() {
    // The stave runs from column 100 to 1300 with its lines at rows 300, 320, 340, 360 and 380.
    // The tests that use this page write out coordinates that follow from these numbers, such as
    // 346 for the middle of a box or 560 for a barline, so a change of the geometry here means
    // working those out again.
    SyntheticPage page(1400, 700);
    // The stave's index on this page, 0 as the first one added. A barline takes an index for its
    // upper and one for its lower stave; giving the same index twice keeps it within this one.
    const int s = page.AddStave(100, 300, 1300);
    page.AddBarline(s, s, 100, 3);
    // The right barline is 3 columns wide and begins at 1297, so that it ends flush with the lines
    // at 1300, just as the left one begins flush with them at 100.
    page.AddBarline(s, s, 1297, 3);
    return page;
}

// The three shape tests are called directly on boxes set by hand, without the search that
// otherwise chooses where to look. Each of three boxes goes through the sharp, the natural and the
// flat test, nine calls in all, and each call must answer 0. The boxes are of kinds a search may
// well land on: ink everywhere, no ink but the staff lines, and one upright line.
TEST(AccidentalShapes, BlocksEmptyBoxesAndSingleStrokesAreNoAccidentals) {
    SyntheticPage synthetic = OneStave();
    // a solid block, a single upright stroke, a single stroke with a bowl's height of ink
    synthetic.FillRect(300, 330, 320, 362);
    // The stroke is 3 columns wide and 60 rows high, three spaces of the stave. Sharps and
    // naturals have two upright strokes and a flat has one with a bowl beside it, so a lone stroke
    // has something of each sign and still has to fail all three tests.
    synthetic.FillRect(500, 320, 503, 380);
    StemPage page(synthetic.image());
    // ASSERT and not EXPECT, since the box sizes below are worked out for a stave 80 high. If no
    // stave was found, or the drawn shapes gave rise to a second one, the scores would say nothing
    // about the shape tests, so the test ends here.
    ASSERT_EQ(page.staff().count(), 1);
    CPageRecognizer& r = page.recognizer();
    // Working space for the shape tests, taken from the page's own buffers. The test never reads
    // it, and one pointer serves all the calls, so a shape test must not count on what an earlier
    // one left there.
    std::int16_t* p = page.buffers()[5];
    // H is the stave's height, four spaces of 20. v is two fifths of it, 2 * 80 / 5 = 32, so
    // sharps and naturals are tried in a box from row 314 to row 378. y is the middle of that box
    // and also of the solid block, which runs from 330 to 362.
    const int H = 80, v = 2 * H / 5, y = 346;
    // Left and right edges of the three boxes. 300 to 320 fits the solid block exactly, 700 to 720
    // has nothing in it but staff lines, and 494 to 510 holds the stroke at 500 with 6 blank
    // columns before it and 7 after it.
    const struct { int left, right; } boxes[] = {{300, 320}, {700, 720}, {494, 510}};
    for (const auto& x : boxes) {
        // entry starts out with four different marks so that a write to it can be seen. It is
        // declared inside the loop, which gives each box fresh marks, so a failure belongs to the
        // box that is named in the messages.
        Rect16 box, entry{1, 2, 3, 4};
        MakeRect16(&box, x.left, y - v, x.right, y + v);
        // Half the width of the box: 10 for the first two and (510 - 494) / 2 = 8 for the
        // stroke's. It goes with v, which is half the height, so the pair gives the box's reach
        // from its middle.
        const int t = (x.right - x.left) / 2;
        // The streamed left edge tells in a failure message which box was tried, since the loop
        // goes on to the other boxes after a failed EXPECT.
        EXPECT_EQ(r.ScoreSharp(box, y, H, t, v, p, &entry), 0) << x.left;
        EXPECT_EQ(r.ScoreNatural(box, y, H, t, v, p, &entry), 0) << x.left;
        // A flat is tried in a box of its own: half a stave height above y and a quarter below it,
        // rows 306 to 366, because its stem rises above the bowl. The sharp and natural boxes
        // reach equally far both ways. The new edges overwrite box, so this has to come after the
        // other two calls.
        MakeRect16(&box, x.left, y - H / 2, x.right, y + H / 4);
        EXPECT_EQ(r.ScoreFlat(box, y, H, p, &entry), 0) << x.left;
        // a rejected box leaves the caller's entry alone
        EXPECT_EQ(entry.left, 1);
        // Checked once for all three shape tests, because they share entry and a write by one of
        // them would still show here. Left and bottom, the first and the last of the four marks,
        // stand for the whole rectangle.
        EXPECT_EQ(entry.bottom, 4);
    }
}

// A plain note in the middle of the stave, with nothing before it but staff lines and the far
// barline at the stave's beginning. It pins how the search says that there is no sign, and it says
// so twice: in the return value and in the step that is written over.
TEST(Accidentals, AHeadWithNothingLeftOfItGetsNone) {
    SyntheticPage synthetic = OneStave();
    // The note stands on stave 0 at column 600. Steps count half spaces upwards, with 128 for the
    // bottom line and 136 for the top line, so lines have even steps, and 131 is the space just
    // below the middle line.
    synthetic.AddNote(0, 600, 131, true, true);
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    const StaveRecord& stave = page.staff().stave(0);
    // With the top line at 300 and half spaces of 10, step 131 lies (136 - 131) * 10 = 50 rows
    // lower, at about row 350. Asking the drawn stave for the row keeps the box on the head even
    // if the stave is moved.
    const int y = static_cast<int>(synthetic.staves()[0].StepY(131));
    Rect16 rects[1];
    // A box like that of a recognised head: 12 columns to either side of column 600, and 18 rows
    // high, a little less than a space of 20.
    MakeRect16(&rects[0], 588, y - 9, 612, y + 9);
    // steps goes in as the steps of the heads and comes back as the codes of the accidentals, so
    // the array is both question and answer. A caller who needs a step afterwards has to keep a
    // copy of it.
    std::int16_t steps[1] = {131};
    // The return value tells whether anything was found for the heads asked about; the 1 is the
    // number of entries in rects and steps, which have to run in parallel.
    EXPECT_FALSE(page.recognizer().FindAccidentals(rects, steps, 1, page.buffers()[5], stave));
    // 0 means no accidental here, and the 131 that went in must be gone. The notes of a stem say
    // the same thing with -1 in sideKind, so the two kinds of codes must not be compared without
    // minding that difference.
    EXPECT_EQ(steps[0], 0);
}

// ---------------------------------------------------------------- engraved accidentals

fs::path LilyDir() { return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily"; }

// The stems of stave S of a fixture page with their heads and accidentals, as the symbol stages
// make them.
struct EngravedStems {
    // The members stand in the order in which each is made from the one before: the images, the
    // page built on the first image, the table built from the page. C++ destroys members in
    // reverse order, so the table goes first and the images last, and nothing made later outlives
    // what it was made from. Keep the order when adding a member.
    imgtest::ListPtr pages;
    std::unique_ptr<StemPage> page;
    // Stays null when the image could not be opened or the page has no stave s. It is the member a
    // test has to check first, because Describe and Judge use it without looking.
    std::unique_ptr<CLocStemTable> table;

    // A constructor has no return value to report a failure with, so it stops early and leaves the
    // later members null. A test that asserts on table covers both ways of stopping, the
    // unreadable file and the absent stave.
    EngravedStems(const std::string& name, int s) {
        int code = 0;
        // name comes without folder and extension: accidentals-marks stands for the .tif of that
        // name in the lily folder. The reader puts its own status into code, but only the null
        // list is looked at, as it is enough to tell that there is no page.
        pages.reset(ly::OpenImageFileBilevel((LilyDir() / (name + ".tif")).string(), false, &code));
        if (!pages) return;
        // Only the first image of the file is used, so each fixture has to carry its music on its
        // first page.
        page = std::make_unique<StemPage>(ly::GetImageAt(pages.get(), 0));
        // s counts from 0, so a page with one stave has stave 0 only, and s = 1 has to stop here.
        // Without this check the stems of a stave that does not exist would be asked for.
        if (page->staff().count() <= s) return;
        table = lytest::RecognisedStems(*page, s);
    }

    // The heads of every stem with their accidentals, left to right: "step:code" for a head
    // with an accidental, "step" without; stems separated by " | ".
    std::string Describe() const {
        // Pointers are sorted and not the stems themselves, so the table keeps its own order and
        // the function can be const. Entries without heads are left out; they would show up as
        // empty pieces between two bars in the text.
        std::vector<const CLocStem*> stems;
        for (int i = 0; i < table->Count(); ++i)
            if (table->stems[i].noteCount > 0) stems.push_back(&table->stems[i]);
        // The table is not taken to be in reading order, so the stems are put in order by the left
        // edge of the stem itself. Heads would be a poorer key, since they can lie on either side
        // of their stem.
        std::sort(stems.begin(), stems.end(),
                  [](const CLocStem* a, const CLocStem* b) { return a->stem.left < b->stem.left; });
        std::string out;
        for (const CLocStem* s : stems) {
            if (!out.empty()) out += " | ";
            // The heads are reached through order, from its last entry to its first, while Judge
            // reads notes and sorts the steps itself. The two may therefore name the heads of a
            // chord in a different sequence, which does not matter because this text is only
            // printed with a failure and never compared.
            for (int k = s->noteCount - 1; k >= 0; --k) {
                const CLocNote& n = *s->order[k];
                out += std::to_string(n.step);
                // -1 marks a head without an accidental, and such a head is printed as its bare
                // step. A stem whose one head is at step 133 with a sharp gives 133:128, and the
                // same head without its sign gives 133.
                if (n.sideKind != -1) out += ":" + std::to_string(n.sideKind);
                // k counts down, so 0 is the last head printed and gets no space after it.
                if (k > 0) out += " ";
            }
        }
        return out;
    }
};

// What a fixture's stems must carry: the heads of one stem (its steps) and, for some of them,
// the accidental code (-1: none). Heads not listed are not judged.
struct ExpectedStem {
    // Must be in ascending order, because Judge sorts the steps it finds and compares the two
    // vectors as a whole. {133, 134} can match and {134, 133} never could. A stem with a head too
    // many or too few does not match either, so this also checks that the chord's heads were
    // gathered on one stem.
    std::vector<int> steps;
    // Leaving a step out and mapping it to -1 are different things. {{141, 143, 145}, {{143, -1}}}
    // demands that the middle head has no accidental and accepts anything at all for the outer
    // two.
    std::map<int, int> codes;
};

// The expected stems matched, in order, to the stems found (right to left, so that a stray stem
// before an expected one is passed over); a message for every miss, empty when all hold.
std::string Judge(const EngravedStems& found, const std::vector<ExpectedStem>& expected) {
    // The table is used as it is, so the caller must have made sure that it is not null. Stems
    // without heads are dropped, as they have no steps to compare and would only lie in the way of
    // the walk below.
    std::vector<const CLocStem*> stems;
    for (int i = 0; i < found.table->Count(); ++i)
        if (found.table->stems[i].noteCount > 0) stems.push_back(&found.table->stems[i]);
    // Sorted from left to right, the order in which the expected stems are written down. Without
    // it the walk, which moves in one direction only, would pass by stems that the table happens
    // to hold out of place.
    std::sort(stems.begin(), stems.end(),
              [](const CLocStem* a, const CLocStem* b) { return a->stem.left < b->stem.left; });
    std::string misses;
    // Both lists are walked from their right ends. Between two matches at only moves left, so the
    // found stems have to come in the same order as the expected ones, while any number of
    // unlisted stems may stand between them.
    int at = static_cast<int>(stems.size()) - 1;
    // e is signed for the sake of the test e >= 0: an unsigned index would wrap round after 0 and
    // the loop would not end. That is also why the indexing below converts back to size_t.
    for (int e = static_cast<int>(expected.size()) - 1; e >= 0; --e) {
        const ExpectedStem& want = expected[static_cast<std::size_t>(e)];
        // Gives the steps of one stem as a sorted copy. notes is read in the order in which it is
        // stored, which need not follow the height of the heads, and sorting is what makes a plain
        // comparison with want.steps possible. The stem itself is not changed.
        auto steps = [](const CLocStem* s) {
            std::vector<int> out;
            for (int k = 0; k < s->noteCount; ++k) out.push_back(s->notes[k].step);
            std::sort(out.begin(), out.end());
            return out;
        };
        while (at >= 0 && steps(stems[static_cast<std::size_t>(at)]) != want.steps) --at;
        // The walk ran off the left end, so no stem still to be looked at has exactly these steps.
        // A wrongly read step or a lost head of a chord ends up here as well, not only a stem that
        // was missed altogether.
        if (at < 0) {
            misses += "stem " + std::to_string(e) + " not found\n";
            // Back to the right end, because at is -1 now and each expected stem further left
            // would be reported as missing too. The cost is that stems matched earlier come into
            // view again, so after one miss the later findings are a help in reading the failure
            // and not exact proof.
            at = static_cast<int>(stems.size()) - 1;
            continue;
        }
        // The decrement uses up the stem just matched. Two equal entries in a row, such as the two
        // {140} of the marks fixture, therefore need two separate stems and cannot both be
        // satisfied by one.
        const CLocStem* s = stems[static_cast<std::size_t>(at--)];
        for (int k = 0; k < s->noteCount; ++k) {
            const auto code = want.codes.find(s->notes[k].step);
            // Judged only if the step has an expected code. Should the first sharp of the marks
            // fixture get lost, the message would read: stem 0 step 133: -1 instead of 128. The
            // stem number counts the expected stems from 0 and not the found ones.
            if (code != want.codes.end() && code->second != s->notes[k].sideKind)
                misses += "stem " + std::to_string(e) + " step " + std::to_string(s->notes[k].step) + ": " +
                          std::to_string(s->notes[k].sideKind) + " instead of " +
                          std::to_string(code->second) + "\n";
        }
    }
    // All misses are gathered in one text and nothing stops at the first, so a single run shows
    // each wrong head. That helps when a change in one shape test shifts several signs at once.
    return misses;
}

// The codes can be read off by laying the LilyPond text beside the list: 128 is a sharp, 8 a
// natural and 192 a double sharp. The steps follow from the stave: the bottom line of the treble
// clef is e' with 128, and cis'' lies five steps above it at 133, the sign having no influence on
// the step.
TEST(Accidentals, EngravedSharpNaturalAndDoubleSharpBeforeSingleHeads) {
    // cis4 des e! fisis | geses a4. bes8 c4 | c4-. d-> e-- f | g4. f8 e4 d | <c e g>4 <cis e a>
    // <d fis a> <des f as> | c8 d e f g2 g1 (treble, relative c'')
    EngravedStems stems("accidentals-marks", 0);
    // Has to stop the test, since the next steps read the table without a check. A fixture that
    // cannot be opened thus shows up as a message and not as a crash.
    ASSERT_TRUE(stems.table) << "fixture missing or without a stave";
    // Several engraved stems have no entry: des, geses, bes, the f8 e4 d after g4. and the last
    // g2; the whole note g1 has no stem at all. Judge passes over them as strays. Coming from the
    // right, {143} steps over the g2 at 144 and takes the f before it, and later {144} steps over
    // d, e and f to reach the g4. of the fourth bar.
    const std::vector<ExpectedStem> expected = {
        {{133}, {{133, 128}}},
        {{135}, {{135, 8}}},
        {{136}, {{136, 192}}},
        {{138}, {{138, -1}}},
        {{140}, {{140, -1}}},
        {{140}, {{140, -1}}},
        {{141}, {{141, -1}}},
        {{142}, {{142, -1}}},
        {{143}, {{143, -1}}},
        {{144}, {{144, -1}}},
        {{140, 142, 144}, {{140, -1}, {142, -1}, {144, -1}}},
        {{140, 142, 145}, {{140, 128}, {142, -1}, {145, -1}}},
        {{141, 143, 145}, {{141, -1}, {143, 128}, {145, -1}}},
        {{141, 143, 145}, {{143, -1}}},
        {{140}, {{140, -1}}},
        {{141}, {{141, -1}}},
        {{142}, {{142, -1}}},
        {{143}, {{143, -1}}},
    };
    // For the chord des, f, as only the f in the middle is judged, and the list asks nothing of
    // the other two heads. The text from Describe is put together only when the comparison fails,
    // so a passing run does not pay for it.
    EXPECT_EQ(Judge(stems, expected), "") << stems.Describe();
}

// Chords bring several heads into one search, with signs in more than one column and heads one
// step apart. Two codes join those of the marks fixture: 32 for a flat and 48 for a double flat.
// The chord d, fis, a, cis expects no sign on any head: fis and cis were sharpened earlier in the
// same bar, and a sign holds until the bar ends, so nothing is printed.
TEST(Accidentals, EngravedChordAccidentalsDoubleFlatsAndDoubleSharps) {
    // <cis dis>4 <fis, gis> <c es g bes> <d fis a cis> | <e gis b> <f as c> <g b d> <a cis e> |
    // eses fisis aeses, gisis (treble, relative c'')
    EngravedStems stems("accidentals-chords", 0);
    ASSERT_TRUE(stems.table) << "fixture missing or without a stave";
    // Heads that are left without a code are not judged: c and g in the third chord, e in the
    // fifth, as in the sixth, g and b in the seventh and a in the eighth. The b of the fifth chord
    // has -1 although a bes came in the bar before, because that flat ended with its bar. The four
    // single notes of the last bar carry the double signs.
    const std::vector<ExpectedStem> expected = {
        {{133, 134}, {{133, 128}, {134, 128}}},
        {{129, 130}, {{129, 128}, {130, 128}}},
        {{126, 128, 130, 132}, {{128, 32}, {132, 32}}},
        {{127, 129, 131, 133}, {{127, -1}, {129, -1}, {131, -1}, {133, -1}}},
        {{128, 130, 132}, {{130, 128}, {132, -1}}},
        {{129, 131, 133}, {{129, -1}, {133, -1}}},
        {{130, 132, 134}, {{134, -1}}},
        {{131, 133, 135}, {{133, 128}, {135, -1}}},
        {{128}, {{128, 48}}},
        {{129}, {{129, 192}}},
        {{124}, {{124, 48}}},
        {{123}, {{123, 192}}},
    };
    EXPECT_EQ(Judge(stems, expected), "") << stems.Describe();
    // a double flat is one box over both flats: wider than one flat (about a line space)
    const int spacing = stems.page->staff().stave(0).spacing;
    // Counted along with the width check, because the loop alone would be content if no double
    // flat had been found at all.
    int doubleFlats = 0;
    for (int i = 0; i < stems.table->Count(); ++i) {
        // Goes through the table in its own order, and stems without heads fall out by themselves
        // since their inner loop does not run. This part needs no matching with the expected list,
        // because it looks for the code and not for a place in the music.
        const CLocStem& s = stems.table->stems[i];
        for (int k = 0; k < s.noteCount; ++k)
            if (s.notes[k].sideKind == 48) {
                ++doubleFlats;
                // One and a quarter spaces, written as 4 * width against 5 * spacing so that no
                // division rounds the bound. With a spacing of 20 the box must be at least 25
                // columns wide. A box round just one of the two flats, about a space wide, would
                // fail.
                EXPECT_GE(4 * (s.notes[k].sideRect.right - s.notes[k].sideRect.left), 5 * spacing);
                // Equality is allowed, as right is exclusive and the box may end exactly where the
                // head begins. A box that reached further would take part of the head for part of
                // the sign.
                EXPECT_LE(s.notes[k].sideRect.right, s.notes[k].head.left);
            }
    }
    // The two are eses and aeses. A double flat read as a plain flat would be missing from this
    // count, and so would its width check above.
    EXPECT_EQ(doubleFlats, 2);
}

// Both entries describe one and the same head, so the two searches start out alike and are bound
// to want the same sign. That sets up on purpose the contest that otherwise comes about when two
// heads of a chord reach for one sign. It also shows that the loser is not simply left without a
// sign but gets a second chance further left.
TEST(Accidentals, OverlappingFindingsKeepTheStrongerAndTheLoserLooksFurtherLeft) {
    // the two sharps before <cis dis>: asked twice for the same head, both searches find the
    // sharp nearest the head with the same score and peak; the first loses and, searching left
    // of that sharp, finds the other one
    EngravedStems stems("accidentals-chords", 0);
    ASSERT_TRUE(stems.table);
    const CLocNote* cis = nullptr;
    // Looks for the lower head of the chord cis, dis. Both conditions are needed: step 133 also
    // occurs in chords with more heads, and the chord fis, gis has two heads but not this step.
    // The outer loop ends with the first stem that fits, whatever the order of the table.
    for (int i = 0; i < stems.table->Count() && !cis; ++i)
        for (int k = 0; k < stems.table->stems[i].noteCount; ++k)
            if (stems.table->stems[i].notes[k].step == 133 && stems.table->stems[i].noteCount == 2)
                cis = &stems.table->stems[i].notes[k];
    // If the chord was not recognised as one stem with two heads there is nothing to ask about,
    // and the next lines would follow a null pointer.
    ASSERT_TRUE(cis);
    Rect16 rects[2];
    // Copies, because FindAccidentals writes the box of the sign it found over the box of the
    // head. cis points into the table and has to keep its own box, since the checks below measure
    // against its left edge.
    for (Rect16& r : rects) MakeRect16(&r, cis->head.left, cis->head.top, cis->head.right, cis->head.bottom);
    // The same step twice, to go with the same box twice. Both entries are replaced by codes in
    // the call.
    std::int16_t steps[2] = {133, 133};
    // True as soon as signs were found. The call goes to the recogniser directly, with the page's
    // buffer and stave 0, and leaves the table of stems out of it.
    ASSERT_TRUE(stems.page->recognizer().FindAccidentals(rects, steps, 2, stems.page->buffers()[5],
                                                         stems.page->staff().stave(0)));
    EXPECT_EQ(steps[0], 128);
    // Both are sharps, so the codes cannot tell whether two printed signs were found or one was
    // counted twice. Only the boxes below can show that.
    EXPECT_EQ(steps[1], 128);
    // the second keeps the sharp next to the head, the first got the one left of it
    EXPECT_LT(rects[1].right, cis->head.left);
    // The two boxes may touch but not overlap, right being exclusive. The order is part of the
    // check: the first entry is the one that lost, so it must hold the sharp further away from the
    // head.
    EXPECT_LE(rects[0].right, rects[1].left);
    // The same measure as in the helper test: 0 means no common area, here also if the boxes lay
    // at different heights. So no ink of one printed sharp counts for both entries.
    EXPECT_EQ(CPageRecognizer::OverlapPerMille(rects[0], rects[1]), 0);
}

// The whole way is run in one go: the program reads the fixture, recognises it and saves, and the
// test looks only at the files that are left. If this fails while the tests on the stems pass, the
// place to look is between the stems and the written music.
TEST(Accidentals, RecognisedAccidentalsReachTheSavedMusicXml) {
    // File > Recognize and Save As on the fixture, a process of its own
    std::error_code ec;
    // /proc/self/exe is the link Linux keeps to the running executable, so the program is looked
    // for beside the test binary whatever the working directory is. With an error code,
    // read_symlink does not throw but returns an empty path if it fails, and then only the bare
    // program name is left to look for.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    // Ends the test and reports it as skipped and not as passed, so a build without the program is
    // not mistaken for one in which the signs reached the file.
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const fs::path work = fs::path(testing::TempDir()) / "accidentals-xml";
    // Takes away what an earlier run left behind. An old out.xml would otherwise be read back
    // below, and the test could pass even if the program wrote nothing this time. The error code
    // keeps a failed removal from throwing.
    fs::remove_all(work, ec);
    // Without an error code this throws when the folder cannot be made, which ends the test at
    // once. The folder has to exist before the command runs, since the shell opens the log in it
    // before it starts the program.
    fs::create_directories(work);
    // Each path is quoted by itself, so a space in the temporary folder or the source folder does
    // not split it into two arguments. The output path comes first and the image second. The 2>&1
    // stands after the redirection on purpose: in that order error messages go to the log as well.
    lytest::RunShell(lytest::ShellQuoted(program.string()) + " " +
                     lytest::ShellQuoted((work / "out.mid").string()) + " " +
                     lytest::ShellQuoted((LilyDir() / "accidentals-marks.tif").string()) + " > " +
                     lytest::ShellQuoted((work / "log").string()) + " 2>&1");
    // The program was given out.mid, but out.xml is read: the MusicXML is expected next to the
    // MIDI file under the same base name.
    const std::string xml = lytest::ReadTextFile(work / "out.xml");
    // The result of the command is not looked at, so this is also where a program that failed to
    // run or to save is noticed. Its log is printed with the failure, being the only trace of what
    // went wrong in the other process.
    ASSERT_FALSE(xml.empty()) << lytest::ReadTextFile(work / "log");
    // Tells whether a pitch occurs anywhere in the document, not where. For C, 1 and 5 the pattern
    // wants the step C, then an alter of 1, then octave 5, with nothing but white space between
    // the elements. A pitch written without an alter element does not match, so this helper can
    // find altered notes but cannot look for plain ones by asking for 0.
    auto pitch = [&](const char* step, int alter, int octave) {
        const std::regex note(std::string("<step>") + step + "</step>\\s*<alter>" + std::to_string(alter) +
                              "</alter>\\s*<octave>" + std::to_string(octave) + "</octave>");
        return std::regex_search(xml, note);
    };
    // cis'' (C#5), fisis'' (F double sharp 5) and the fis''' of <d fis a>
    EXPECT_TRUE(pitch("C", 1, 5));
    // alter counts semitones, so a double sharp is 2 and not a second kind of sign. Octave 4
    // begins with middle c, LilyPond's c', which puts the two notes marked '' in octave 5 and the
    // one marked ''' in octave 6.
    EXPECT_TRUE(pitch("F", 2, 5));
    EXPECT_TRUE(pitch("F", 1, 6));
}

// ---------------------------------------------------------------- small engravings, drawn

// A stave like a tight engraving's (lines 3 pixels thick, about 14.75 apart, H 59) with, left of
// a head on the fourth line, a sign drawn from rows of '#' (its top row at TOP); the sign's ink
// on the staff lines is the lines' own.
struct DrawnSign {
    // Printed with a failure, because the loop in the test goes through several signs and the code
    // alone would not tell which of them went wrong.
    const char* what;
    int top;
    // The length of the first row is taken for the width of the whole sign, and the head is placed
    // by it. So the first row has to be padded with dots to the full width even where it has
    // little ink.
    std::vector<const char*> rows;
    // Compared with what FindAccidentals leaves in steps, where 0 means none, and not with a
    // note's sideKind.
    int code;  // the accidental found for the head (0: none)
};

// Two signs on a small stave, where a single row or column of ink makes up much of a sign. The
// first has a stem shorter than usual and must still be read as a flat. The second pins a refusal:
// neither a flat made from the right stroke nor any other sign may come back for this head.
TEST(Accidentals, ShortStemmedFlatsAndSharpsOnTheLinesBeforeAHead) {
    // The rows where a staff line passes are blank in the drawings. The flat begins at page row
    // 243, and its blank rows 25 to 27 fall on rows 268 to 270, where the second line from the top
    // runs (253 + 14.75, 3 thick). If top is changed alone, these gaps slide off the line and
    // leave holes in the sign's ink.
    const DrawnSign signs[] = {
        // a flat whose stem rises under two spaces above its bowl's middle
        {"short-stemmed flat",
         243,
         {".##............", "###............", "###............", "###............", "###............",
          "###............", "###............", "###............", "###............", "###............",
          "###............", "###............", "###............", "###............", "###............",
          "###............", "###............", "###...#####....", "###..#######...", "#############..",
          "######...#####.", "####.....#####.", "###.......####.", "###.......####.", ".##.......####.",
          "...............", "...............", "...............", ".##.....###....", ".##....####....",
          ".##...####.....", ".##.####.......", ".######........", ".#####.........", ".###...........",
          ".##............"},
         kFlatCode},
        // a small sharp whose bars lie on the lines: its right stroke with the bars' ends is
        // no flat
        {"sharp with its bars on the lines",
         256,
         {"..........##....", "..........##....", "...##.....##....", "...##.....##....", "...##.....##....",
          "...##.....##....", "...##.....##....", "...##.....##..#.", "...##.....#####.", "...##....######.",
          "...##..########.", "...############.", "................", "................", "................",
          "########..##....", "######....##....", "#####.....##....", "#..##.....##....", "...##.....##....",
          "...##.....##....", "...##.....##..#.", "...##.....#####.", "...##....######.", "...##...#######.",
          "...############.", "................", "................", "................", "########..##....",
          "#####.....##....", "#####.....##....", "...##.....##....", "...##.....##....", "...##.....##....",
          "...##.....##....", "...##.....##....", "...##.....##....", "...##...........", "...##...........",
          "...#............"},
         0},
    };
    for (const DrawnSign& sign : signs) {
        // A new page for each sign, so that they cannot disturb each other and both can stand at
        // the same column. The page is smaller than the one from OneStave, as the stave is only 59
        // high.
        SyntheticPage synthetic(900, 500);
        // The lines run from column 100 to 800, the first at row 253. A spacing of 14.75 does not
        // fall on whole rows, so the gaps between the drawn lines differ by a row, as they do in a
        // scanned page. Four such spaces make the height of 59.
        const int s = synthetic.AddStave(100, 253, 800, 14.75, 3);
        // Barlines close the stave at both ends. As on the larger page, the right one is placed by
        // its left edge: 797 + 3 = 800, flush with the end of the lines.
        synthetic.AddBarline(s, s, 100, 3);
        synthetic.AddBarline(s, s, 797, 3);
        const int left = 400;
        synthetic.DrawRows(left, sign.top, sign.rows);
        // The head begins two columns after the sign. The flat is 15 columns wide, so x is 400 +
        // 15 + 2 = 417, and the sharp with 16 gives 418. Placing it from the sign's width keeps
        // the gap the same for both drawings.
        const int x = left + static_cast<int>(std::strlen(sign.rows[0])) + 2;
        // The head is placed by its middle, while x is the left edge of its box, hence the 10: the
        // box below is 20 wide.
        synthetic.AddHead(s, x + 10, 134, true);
        StemPage page(synthetic.image());
        // Names the sign in the message, since a sign whose ink spoiled the finding of the stave
        // would otherwise look like a fault of the search. Without the stave there is nothing to
        // pass to FindAccidentals below.
        ASSERT_EQ(page.staff().count(), 1) << sign.what;
        // Step 134 is the line below the top one, two half spaces of 7.375 under row 253, at about
        // row 267.
        const int y = static_cast<int>(synthetic.staves()[0].StepY(134));
        Rect16 rects[1];
        // From 6 rows above the middle to 7 below it, 13 in all, a little less than one space, as
        // a head on a line would measure.
        MakeRect16(&rects[0], x, y - 6, x + 20, y + 7);
        std::int16_t steps[1] = {134};
        // The returned bool is not looked at, because one of the signs expects none, and the step
        // that was written over answers for both cases.
        page.recognizer().FindAccidentals(rects, steps, 1, page.buffers()[5], page.staff().stave(0));
        EXPECT_EQ(steps[0], sign.code) << sign.what;
    }
}

// Signs before heads copied pixel for pixel from engraved pages (staff lines included) onto a
// stave with the same lines; the heads' boxes are asked together, as a chord's stem asks.
struct CroppedSigns {
    const char* what;
    // Spacing and thickness have to be those of the page the crop comes from. The rows bring their
    // own piece of the staff lines, and the drawn stave must run on from them to both sides;
    // otherwise the lines would be doubled or broken at the edges of the crop.
    double spacing;
    // Negative when the crop begins below the top line. -3 says that the first row lies three rows
    // under the line's upper edge. With a spacing of 16 the next line then has to show at row 16 -
    // 3 = 13 of the crop, which is a quick way to check a new one.
    int lineTop;  // the top line's upper edge in the crop's rows
    // Rows may differ in length here, since the heads have boxes of their own and nothing is
    // worked out from the width of a row, unlike with a DrawnSign.
    std::vector<const char*> rows;
    // The coordinates count from the upper left corner of the crop, with right and bottom
    // exclusive. Step and box must agree: with lineTop -3 and spacing 16, step 128 lies 64 rows
    // under the top line, at crop row 61, and a box from 55 to 69 surrounds it.
    struct Head {
        int left, top, right, bottom, step, code;  // box in the crop, the accidental found (0: none)
    };
    // At most four, the room FindCroppedSigns has. They are asked in this order, and the order can
    // matter when two heads want the same sign.
    std::vector<Head> heads;
    // Stands last and has a default, so a crop may close its braces after the heads and get 3.
    // Crops with thinner lines add a 2 at the end.
    double thickness = 3;  // of a staff line
};

// The crop drawn on a stave of its lines, its heads asked together; a message for every head
// whose accidental is not the one expected, empty when all hold.
std::string FindCroppedSigns(const CroppedSigns& crop) {
    SyntheticPage synthetic(900, 500);
    // The stave's top line is always drawn at row 150, and y0 is the page row of the crop's first
    // row. A lineTop of 24 gives y0 = 126 and a lineTop of -51 gives 201, so crops from above,
    // within or below the stave all land where their own lines meet the drawn ones.
    const int top = 150, left = 400, y0 = top - crop.lineTop;
    const int s = synthetic.AddStave(100, top, 800, crop.spacing, crop.thickness);
    synthetic.AddBarline(s, s, 100, 3);
    synthetic.AddBarline(s, s, 797, 3);
    // Drawn after the stave and the barlines, at column 400. The crops are less than 100 columns
    // wide, so they stay well inside a stave that ends at 800, with bare lines to both sides.
    synthetic.DrawRows(left, y0, crop.rows);
    StemPage page(synthetic.image());
    // The failure is returned as text, because the ASSERT macros of googletest can only be used in
    // functions that return nothing. The text is not empty, so the caller's comparison with the
    // empty string fails as it should.
    if (page.staff().count() != 1) return std::string(crop.what) + ": no stave\n";
    // Fixed room for four heads, filled in parallel: entry k of both arrays belongs to head k of
    // the crop, before the call and after it.
    Rect16 rects[4];
    std::int16_t steps[4];
    const int n = static_cast<int>(crop.heads.size());
    // Has to come before the loop, which would otherwise write past the two arrays. A crop with a
    // fifth head needs larger arrays and a new bound here.
    if (n > 4) return std::string(crop.what) + ": more than four heads\n";
    for (int k = 0; k < n; ++k) {
        const CroppedSigns::Head& h = crop.heads[static_cast<std::size_t>(k)];
        // Moves the box from the crop to the page. In the first crop below, with y0 = 153, the
        // head with box 34, 55, 52, 69 comes to stand at columns 434 to 452 and rows 208 to 222,
        // round the bottom line at 150 + 4 * 16 = 214.
        MakeRect16(&rects[k], left + h.left, y0 + h.top, left + h.right, y0 + h.bottom);
        steps[k] = static_cast<std::int16_t>(h.step);
    }
    // One call for all heads and not one call each, so that the heads compete: a sign claimed by
    // one of them has an effect on what the others may take. Asked one by one, two heads could
    // both come back with the same sign.
    page.recognizer().FindAccidentals(rects, steps, n, page.buffers()[5], page.staff().stave(0));
    std::string misses;
    for (int k = 0; k < n; ++k) {
        const CroppedSigns::Head& h = crop.heads[static_cast<std::size_t>(k)];
        // steps holds codes by now, so the message takes the head's step from the crop. It gives
        // the crop, the step, the code found and the code expected, and the loop goes on so that
        // all heads of a chord are reported.
        if (steps[k] != h.code)
            misses += std::string(crop.what) + ", head " + std::to_string(h.step) + ": " +
                      std::to_string(steps[k]) + " instead of " + std::to_string(h.code) + "\n";
    }
    return misses;
}

// Comparing with an empty text makes googletest print the collected misses as they are. As an
// EXPECT it does not end the test, so the remaining crops are still tried.
void ExpectCroppedSigns(const CroppedSigns& crop) { EXPECT_EQ(FindCroppedSigns(crop), ""); }

// In two of these crops ink that is not part of the sign lies in the area where the flat is looked
// for, above its bowl, and the flat must be found in spite of it. The third is the opposite case:
// a quarter rest has slanting strokes and a thick belly and must not be taken for a sign of the
// head after it.
TEST(Accidentals, FlatsWithANeighboursInkAboveTheirBowlsAndARestThatIsNoFlat) {
    // In the first crop the lower head is listed first, 128 on the bottom line, then 132 on the
    // middle line. The upper flat fills columns 15 to 28 and comes down beside the top of the
    // lower flat's stem at columns 6 to 8, so a box that takes in the whole lower flat holds some
    // of the upper bowl too. Each head must still get a flat of its own.
    const CroppedSigns crops[] = {
        {"two flats before a chord on the bottom and middle lines, the upper's bowl above the lower's",
         16.0,
         -3,
         {"....................................................",
          "....................................................",
          "....................................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "####################################################",
          "####################################################",
          "####################################################",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###..................................",
          "...............###...#####..........................",
          "...............###..#######................#######..",
          "...............#############............############",
          "...............#######.######..........#############",
          "...............#####....#####........###############",
          "...............####......####.......################",
          "...............###.......####......#################",
          "...............###.......####......#################",
          "####################################################",
          "####################################################",
          "####################################################",
          "...............###......####.....###################",
          "...............###.....####......###################",
          "...............###....####.......##################.",
          "......###......###...####........#################..",
          "......###......###..####.........################...",
          "......###......########...........##############....",
          "......###......######..............###########......",
          "......###......#####.................#######........",
          "......###......####.................................",
          "......###.......#...................................",
          "......###...........................................",
          "......###...........................................",
          "......###...........................................",
          "####################################################",
          "####################################################",
          "####################################################",
          "......###...........................................",
          "......###...........................................",
          "......###...........................................",
          "......###...........................................",
          "......###...........................................",
          "......###...#####...................................",
          "......###..#######.........................#######..",
          "......#############.....................############",
          "......#######.######...................#############",
          "......#####....#####.................###############",
          "......####......####................################",
          "......###.......####...............#################",
          "......###.......####...............#################",
          "####################################################",
          "####################################################",
          "####################################################",
          "......###......####..............###################",
          "......###.....####...............###################",
          "......###....####................##################.",
          "......###...####.................#################..",
          "......###..####..................################...",
          "......########....................##############....",
          "......######.......................###########......",
          "......#####..........................#######........",
          "......####..........................................",
          ".......#............................................",
          "....................................................",
          "....................................................",
          "....................................................",
          "...................................................."},
         {{34, 55, 52, 69, 128, kFlatCode}, {34, 23, 52, 37, 132, kFlatCode}}},
        {"a flat whose box meets a beam above its bowl",
         20.85,
         24,
         {"...........................................######################.",
          "...........................................####################...",
          "...........................................###################....",
          "......................................############################",
          "......................................############################",
          "......................................############################",
          "......................................############################",
          "...........................................###....................",
          "...........................................###....................",
          ".....................###...................###....................",
          "....................####...................###....................",
          "....................####...................###....................",
          "....................####...................###....................",
          "....................####...................###....................",
          "....................####...................###.............####...",
          "....................####...................###.........###########",
          "....................####...................###......##############",
          "....................####...................###.....###############",
          "....................####...................###...#################",
          "....................####...................###..##################",
          "....................####...................###.###################",
          "....................####...................#######################",
          "....................####...................#######################",
          "....................####...................#######################",
          "##################################################################",
          "##################################################################",
          "##################################################################",
          "....................####...................#######################",
          "....................####...................#######################",
          "....................####...................#######################",
          "....................####...................#######################",
          "....................####...................#######################",
          "....................####...................######################.",
          "....................####.....#####.........####################...",
          "....................####...#########.......####################...",
          "....................#################......#######################",
          "....................##################.....###.###################",
          "....................#########.########.....###....################",
          "....................#######.....#######....###...#################",
          "....................######.......######....###..##################",
          "....................#####........######....###.###################",
          "....................####.........######....#######################",
          "....................####.........######....#######################",
          ".....................###.........######....#######################",
          ".....................###.........#####.....#######################",
          "##################################################################",
          "##################################################################",
          "##################################################################",
          ".....................###.......#####.......#######################",
          ".....................###......#####........#######################",
          ".....................###.....#####.........#######################",
          ".....................###....#####..........#######################",
          ".....................###...#####...........######################.",
          ".....................####.#####............####################...",
          ".....................#########.............###################....",
          ".....................########..............#################......",
          ".....................######................###.###########........",
          ".....................#####.................###....####............",
          ".....................####..................###....................",
          ".....................##....................###....................",
          "...........................................###....................",
          "...........................................###...................."},
         {{43, 36, 66, 57, 134, kFlatCode}}},
        {"a quarter rest before a head below the stave",
         21.0,
         -51,
         {"................................................................................",
          "................................................................................",
          "................................................................................",
          "......##........................................................................",
          ".....####.......................................................................",
          ".....#####......................................................................",
          "......#####.....................................................................",
          ".......#####....................................................................",
          ".......######...................................................................",
          "........#####...................................................................",
          ".........#####..................................................................",
          ".........######.................................................................",
          "################################################################################",
          "################################################################################",
          "################################################################################",
          "...........########.............................................................",
          "...........########.............................................................",
          "...........#########............................................................",
          "...........##########...........................................................",
          "..........############..........................................................",
          "..........############..........................................................",
          "..........#############.........................................................",
          ".........#############..........................................................",
          ".........#############..........................................................",
          "........#############...........................................................",
          "........############............................................................",
          ".......#############............................................................",
          "......#############.............................................................",
          ".....##############.............................................................",
          ".....#############..............................................................",
          ".....#############..............................................................",
          ".....############...............................................................",
          "......###########...............................................................",
          "################################################################################",
          "################################################################################",
          "################################################################################",
          ".........########..............................................#################",
          "..........#######............................................###################",
          "...........######...........................................####################",
          "...........######..........................................#####################",
          "............#####.........................................######################",
          ".............#####.......................................#######################",
          ".............######......................................#######################",
          ".............######.....................................########################",
          ".......#############....................................########################",
          "......###############..................................#########################",
          ".....#################.................................#########################",
          "....##################.................................#########################",
          "....###################................................#########################",
          "...#####################...............................########################.",
          "...######################..............................#######################..",
          "...############......####..............................######################...",
          "...###########..........................................###################.....",
          "...##########...........................................##################......",
          "....#########............................................###############........",
          "....#########..............................................###########..........",
          ".....#######..................................................####..............",
          ".....#######....................................................................",
          "......#######...................................................................",
          ".......######...................................................................",
          "........#####...................................................................",
          ".........#####..................................................................",
          "..........#####.................................................................",
          "...........#####................................................................",
          ".............###................................................................",
          "................................................................................",
          "................................................................................",
          "................................................................................"},
         {{56, 36, 80, 53, 127, 0}}},
    };
    // lineTop can be checked against the drawn lines. The crop with the beam starts 24 rows above
    // the top line, so row 24 is its first full line. The rest's crop starts 51 rows below it, and
    // its first full line at row 12 is the fourth line, since 51 + 12 = 3 * 21. The head after the
    // rest is at step 127, hanging just below the stave.
    for (const CroppedSigns& crop : crops) ExpectCroppedSigns(crop);
}

// Signs here stand between the lines or outside the stave, where staff lines and ledger lines
// cross them at other places than with a head on a line. Three crops must give their signs, among
// them a natural and a sharp. The fourth must give none, although a stem with a flag curving away
// to its right has something of a flat's outline.
TEST(Accidentals, FlatsInSpacesStackedAndBesideLedgerLinesAndAFlagThatIsNoFlat) {
    // In the first crop the two flats stand one above the other from column 21 on, and the natural
    // of the middle head stands further left, at columns 8 to 17. The stem of the lower flat
    // reaches up to the height of the middle head, so that head has to look past it. Steps 135,
    // 132 and 129 are the top space, the middle line and the bottom space.
    const CroppedSigns crops[] = {
        {"flats in the top and bottom spaces with their stems one above the other, a natural between",
         14.75,
         22,
         {"...............................................................",
          "...............................................................",
          "...............................................................",
          "...............................................................",
          "...............................................................",
          "......................##.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          ".....................###.......................................",
          "###############################################################",
          "###############################################################",
          "###############################################################",
          ".....................######...#####........##############......",
          ".....................####.....#####......################......",
          ".....................###.......####.....#################......",
          ".....................###.......####.....#################......",
          "......................##.......####....##################......",
          "......................##.......###.....##################......",
          "......................##......####....###################......",
          "......................##......###....###################.......",
          "........##............##.....###.....##################........",
          "........##............##....####.....##################........",
          "........##............##...####......#################.........",
          "........##............##.####........###############...........",
          "###############################################################",
          "###############################################################",
          "###############################################################",
          "........##............##.............###.......................",
          "........##...........................###.......................",
          "........##......##...................###.......................",
          "........##..######...................###.......................",
          "........##########...................###.......................",
          "........##########...................###......########.........",
          "........##########...................###....############.......",
          "........##########...................###...##############......",
          "........######..##...................###.################......",
          "........####....##....##.............####################......",
          "........##......##...###.............####################......",
          "###############################################################",
          "###############################################################",
          "###############################################################",
          "........##......##...###.............###################.......",
          "........##.....###...###.............##################........",
          "........##....####...###.............##################........",
          "........##########...###.............#################.........",
          "........##########...###.............###############...........",
          "........##########...###.............##############............",
          "........##########...###.............###.#######...............",
          "........##########...###.............###.......................",
          "........##########...###.............###.......................",
          "........###.....##...###.............###.......................",
          "........#.......##...###.............###.......................",
          "................##...###.............###.......................",
          "###############################################################",
          "###############################################################",
          "###############################################################",
          "................##...######...#####..###...##############......",
          "................##...####.....#####..###.################......",
          "................##...###.......####..####################......",
          "................##...###.......####..####################......",
          "......................##.......####..####################......",
          "......................##.......###...####################......",
          "......................##......####...####################......",
          "......................##......###....###################.......",
          "......................##.....###.....##################........",
          "......................##....####.....##################........",
          "......................##...####......#################.........",
          "......................##.####........###############...........",
          "###############################################################",
          "###############################################################",
          "###############################################################",
          "......................##.............###.......................",
          ".....................................###.......................",
          ".....................................###.......................",
          ".....................................###.......................",
          ".....................................###.......................",
          ".....................................###......................."},
         {{37, 24, 57, 37, 135, kFlatCode},
          {37, 46, 57, 58, 132, kNaturalCode},
          {37, 68, 57, 81, 129, kFlatCode}}},
        {"a flat in a space whose bowl meets its stem only along the lines (no double sharp)",
         16.0,
         4,
         {"...............................................########",
          "...............................................########",
          "...............................................########",
          "...............................................########",
          "#######################################################",
          "#######################################################",
          "#######################################################",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          "#######################################################",
          "#######################################################",
          "#######################################################",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          ".......###.....................................###.....",
          "#######################################################",
          "#######################################################",
          "#######################################################",
          ".......#######.######..............###############.....",
          ".......#####....#####............#################.....",
          ".......####......####...........##################.....",
          ".......###.......####..........###################.....",
          ".......###.......####..........###################.....",
          ".......###.......####.........####################.....",
          ".......###.......####.........####################.....",
          ".......###......####.........#####################.....",
          ".......###......####.........#####################.....",
          ".......###.....####..........#####################.....",
          ".......###....####...........#####################.....",
          ".......###...####............#################.###.....",
          ".......###..####.............################..###.....",
          "#######################################################",
          "#######################################################",
          "#######################################################",
          ".......####....................................###.....",
          "........#......................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          "...............................................###.....",
          ".......................................#######.###.....",
          "....................................##############.....",
          "...................................###############.....",
          ".................................#################.....",
          "................................##################.....",
          "...............................###################.....",
          "...............................###################.....",
          "#######################################################",
          "#######################################################",
          "#######################################################",
          ".............................#####################.....",
          ".............................#####################.....",
          ".............................#####################.....",
          ".......###...................#################.###.....",
          ".......###...................################..###.....",
          ".......###....................##############...###.....",
          ".......###.....................###########.....###....."},
         {{30, 38, 47, 52, 131, kFlatCode}}},
        {"a sharp beside the ledger lines of its head below the stave",
         14.75,
         -49,
         {"........................................................###.......",
          "........................................................###.......",
          "........................................................###.......",
          "........................................................###.......",
          "........................................................###.......",
          "........................................................###.......",
          "............................##..........................###.......",
          "............................##..........................###.......",
          ".....................##.....##..........................###.......",
          ".....................##.....##..........................###.......",
          "##################################################################",
          "##################################################################",
          "##################################################################",
          ".....................##.....##..#.......................###.......",
          ".....................##.....#####.......................###.......",
          ".....................##....######.......................###.......",
          ".....................##..########.......................###.......",
          ".....................############.......................###.......",
          "....................#############..............########.###.......",
          "..................#############..............##############.......",
          "..................############..............###############.......",
          ".....##...........########..##............#################.......",
          ".....##...........######....##...........##################.......",
          ".....##...........#####.....##...........##################.......",
          ".....##...........#..##.....##..........###################.......",
          ".....##..............##.....##.....############################...",
          ".....##..............##.....##.....############################...",
          ".....##..............##.....##..#..############################...",
          ".....##..............##.....#####......####################.......",
          ".....##..............##....######......####################.......",
          ".....##......##......##...#######......################.###.......",
          ".....##..######......############.......#############...###.......",
          ".....##########....##############.......############....###.......",
          ".....##########...#############...........#############.###.......",
          ".....##########...############...............##############.......",
          ".....##########...########..##..............###############.......",
          ".....######..##...#####.....##............#################.......",
          ".....####....##...#####.....##...........##################.......",
          ".....##......##......##.....##...........##################.......",
          ".....##......##......##.....##..........###################.......",
          ".....##......##......##.....##.....############################...",
          ".....##......##......##.....##.....############################...",
          ".....##......##......##.....##.....############################...",
          ".....##.....###......##.....##.........#################..........",
          ".....##....####......##................#################..........",
          ".....##########......##................################...........",
          ".....##########......#..................#############.............",
          ".....##########.........................############..............",
          ".....##########...........................#######.................",
          ".....##########...................................................",
          ".....##########...................................................",
          ".....###.....##...................................................",
          ".....#.......##...................................................",
          ".............##...................................................",
          ".............##...................................................",
          ".............##...................................................",
          ".............##...................................................",
          ".............##...................................................",
          ".............##...................................................",
          ".............##...................................................",
          ".............##...................................................",
          "..................................................................",
          "................................................##................"},
         {{41, 20, 56, 33, 126, kSharpCode}}},
        {"a flagged eighth's stem and flag before the next head",
         20.0,
         13,
         {".................................................................................####",
          ".................................................................................####",
          ".................................................................................####",
          ".................................................................................####",
          ".................................................................................####",
          ".....................####........................................................####",
          ".....................####........................................................####",
          ".....................####........................................................####",
          ".....................####........................................................####",
          ".....................####........................................................####",
          ".....................####........................................................####",
          ".....................####........................................................####",
          ".....................####........................................................####",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################",
          ".....................####........................................................####",
          ".....................#####.......................................................####",
          ".....................#####.......................................................####",
          ".....................######......................................................####",
          ".....................######......................................................####",
          ".....................#######.....................................................####",
          ".....................#######.....................................................####",
          ".....................########....................................................####",
          ".....................########....................................................####",
          ".....................#########...................................................####",
          ".....................##########..................................................####",
          ".....................##########..................................................####",
          ".....................###########.................................................####",
          ".....................####.#######................................................####",
          ".....................####..######................................................####",
          ".....................####...######...............................................####",
          ".....................####....#####...............................................####",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################",
          ".....................####.......#####............................................####",
          ".....................####.......#####............................................####",
          ".....................####........#####...........................................####",
          ".....................####.........####...........................................####",
          ".....................####.........####...........................................####",
          ".....................####..........####..........................................####",
          ".....................####..........####..........................................####",
          ".....................####...........###..........................................####",
          ".....................####...........####.........................................####",
          ".....................####...........####.........................................####",
          ".....................####...........####.........................................####",
          ".....................####............###.........................................####",
          ".....................####............###.........................................####",
          ".....................####............###.........................................####",
          ".....................####............###.........................................####",
          ".....................####............###.........................................####",
          ".....................####............###.........................................####",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################",
          ".....................####...........####.........................####################",
          ".....................####...........####........................#####################",
          ".....................####...........###........................######################",
          ".....................####...........###.......................#######################",
          ".....................####..........####......................########################",
          ".....................####..........####.....................#########################",
          ".....................####..........###.....................#########################.",
          "...........########..####.........####.....................#########################.",
          ".........################.........####....................##########################.",
          ".......##################.........###.....................#########################..",
          ".....####################.........###.....................########################...",
          "....#####################.................................########################...",
          "...######################.................................#######################....",
          "..#######################.................................######################.....",
          ".########################..................................####################......",
          "#########################..................................##################........",
          "########################....................................################.........",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################",
          "######################...............................................................",
          "######################...............................................................",
          "#####################................................................................",
          "####################.................................................................",
          "###################..................................................................",
          "#################....................................................................",
          "################.....................................................................",
          ".#############.......................................................................",
          "...########..........................................................................",
          ".....................................................................................",
          ".....................................................................................",
          ".....................................................................................",
          ".....................................................................................",
          ".....................................................................................",
          ".....................................................................................",
          ".....................................................................................",
          ".....................................................................................",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################"},
         {{59, 55, 81, 73, 131, 0}}},
    };
    // The sharp's crop begins 49 rows below the top line, and the stave ends 59 rows below it, so
    // its only full lines are the bottom line at rows 10 to 12. Its head is at step 126, two steps
    // under that line and thus on the first ledger line. The short dashes on both sides of the
    // head are ledger lines, which belong neither to the stave nor to the sign.
    for (const CroppedSigns& crop : crops) ExpectCroppedSigns(crop);
}

// Naturals before heads (and ink that is none) copied from engraved pages: a natural narrower
// than a sharp, one a slur's end crosses next to its head, one whose bars lie on the staff lines
// left of a chord's sharp; a stem with a beam's end is no natural.
TEST(Accidentals, NarrowNaturalsAndNaturalsBehindOtherInkBeforeAHead) {
    // In the third crop the sharp of the lower head, 129, stands from column 42 on, right before
    // both heads. The upper head, 131, must not settle for it and has to go on to the natural at
    // columns 27 to 37. Both are asked in one call with the upper head first, so it has to get
    // this right before the other head's sign is known from the list.
    const CroppedSigns crops[] = {
        {"a natural narrower than a sharp before a head on the bottom line",
         20.0,
         -53,
         {"...................................................###",
          "...................................................###",
          ".........###.......................................###",
          ".........###.......................................###",
          ".........###.......................................###",
          ".........###.......................................###",
          ".........###.......................................###",
          "######################################################",
          "######################################################",
          "######################################################",
          ".........###.......................................###",
          ".........###.......................................###",
          ".........###.......................................###",
          ".........###.......................................###",
          ".........###........##.............................###",
          ".........###.....#####.............................###",
          ".........#############.............................###",
          ".........#############.............................###",
          ".........#############.................##########..###",
          ".........#############...............#############.###",
          ".........#############.............###################",
          ".........#############...........#####################",
          ".........#############..........######################",
          ".........######....###.........#######################",
          ".........####......###........########################",
          ".........###.......###.......#########################",
          ".........###.......###.......#########################",
          "######################################################",
          "######################################################",
          "######################################################",
          ".........###.......###.....#########################..",
          ".........###.......###.....########################...",
          ".........###......####.....########################...",
          ".........###.....#####.....#######################....",
          ".........####.########.....######################.....",
          ".........#############.....#####################......",
          ".........#############......##################........",
          ".........#############.......################.........",
          ".........#############........#############...........",
          ".........#############..........########..............",
          ".........#############................................",
          ".........#############................................",
          ".........#######...###................................",
          ".........####......###................................",
          ".........#.........###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "...................###................................",
          "......................................................",
          "......................................................"},
         {{29, 19, 50, 37, 128, kNaturalCode}}},
        {"a natural with a slur's end between it and its head",
         17.75,
         -14,
         {"................................................###....",
          "................................................###....",
          "................................................###....",
          "#######################################################",
          "#######################################################",
          "................................................###....",
          "................................................###....",
          "................................................###....",
          "................................................###....",
          "................................................###....",
          "................................................###....",
          "................................................###....",
          "................................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "#######################################################",
          "#######################################################",
          "............##..................................###....",
          "............##..................................###....",
          "............##..................................###....",
          "............##......###.........................###....",
          "............##...######.........................###....",
          "............##.########.........................###....",
          "............###########.........................###....",
          "............###########.........................###....",
          "............###########...............#############....",
          "............###########.............###############....",
          "............###########............################....",
          "............#######..##..........##################....",
          "............####.....##.........###################....",
          "............##.......##........####################....",
          "............##.......##.......#####################....",
          "............##.......##......######################....",
          "#######################################################",
          "#######################################################",
          "............##.......##.....######################.....",
          "............##.......##.....######################.....",
          "............##.......##.....#####################......",
          "............##.....####.....####################.......",
          "............##..#######.....###################........",
          "............###########......#################.........",
          "............###########......###############...........",
          "............###########.......############.............",
          "............###########.........########...............",
          "............###########................................",
          "............########.##................................",
          "............######...##................................",
          "............###......##................................",
          ".....................##................................",
          ".....................##...............##...............",
          ".....................##.............####...............",
          "#######################################################",
          "#######################################################",
          ".....................##........######..................",
          ".....................##......######....................",
          ".....................##....#######.....................",
          ".....................##..#######.......................",
          ".....................#########.........................",
          "...................##########..........................",
          "................###########............................",
          ".............###########...............................",
          "..........############.................................",
          "....###############....................................",
          "################.......................................",
          "##############.........................................",
          "###########............................................",
          "#####..................................................",
          ".......................................................",
          "......................................................."},
         {{30, 32, 48, 48, 130, kNaturalCode}},
         2},
        {"a natural left of the sharp of the head below, its bars on the lines",
         16.75,
         9,
         {".............................................##..#########.......................###......",
          ".............................................#############.......................###......",
          "............................................##############..............########.###......",
          "..........................................###############............###############......",
          "..........................................#############.............################......",
          "..........................................#############...........##################......",
          "..........................................#######....##..........###################......",
          "..........................................#####......##.........####################......",
          "..........................................#####......##.........####################......",
          "##########################################################################################",
          "##########################################################################################",
          "##########################################################################################",
          ".............................................##......##..#....######################......",
          ".............................................##......#####....######################......",
          ".............................................##......#####....######################......",
          ".............................................##.....######....##################.###......",
          ".............................................##..#########....#################..###......",
          ".............................................#############.....##############....###......",
          "...........................................###############......############.....###......",
          "..........................................##############.........#########.......###......",
          "..........................................#############..........................###......",
          "..........................................#########..##..........................###......",
          "..........................................######.....##..........................###......",
          "..........................................#####......##..........................###......",
          "..........................................#..##......##..........................###......",
          ".............................................##......##..........................###......",
          "##########################################################################################",
          "##########################################################################################",
          "##########################################################################################",
          "............................#................##......##..........................###......",
          "...........................##................##......##..........................###......",
          "...........................##................##..................................###......",
          "...........................##................##..................................###......",
          "...........................##................##..................................###......",
          "...........................##....................................................###......",
          "...........................##....................................................###......",
          "...........................##....................................................###......",
          "...........................##....................................................###......",
          "...........................##....................................................###......",
          "...........................##....................................................###......",
          "...........................##......###...........................................###......",
          "...........................###.#######...........................................###......",
          "...........................###########...........................................###......",
          "##########################################################################################",
          "##########################################################################################",
          "##########################################################################################",
          "...........................###########...............##...........##################......",
          "...........................#####....##...............##..........###################......",
          "...........................###......##...............##.........####################......",
          "...........................##.......##.......##......##.........####################......",
          "...........................##.......##.......##......##........#####################......",
          "...........................##.......##.......##......##........#####################......",
          "...........................##.......##.......##......##.......######################......",
          "...........................##.......##.......##......##.......######################......",
          "...........................##......###.......##......##.......######################......",
          "...........................##.....####.......##......#####....######################......",
          "...........................###.#######.......##......#####....##################.###......",
          "...........................###########.......##....#######....#################..###......",
          "...........................###########.......##..#########.....##############....###......",
          "##########################################################################################",
          "##########################################################################################",
          "##########################################################################################",
          "...........................###########....#############.............################......",
          "...........................####.....##....#############...........##################......",
          "...........................##.......##....#######....##..........###################......",
          "....................................##....#####......##.........####################......",
          "....................................##....#####......##.........####################......",
          "....................................##.......##......##........#####################......",
          "....................................##.......##......##........####################.......",
          "....................................##.......##......##.......#####################.......",
          "....................................##.......##......##..#....####################........",
          "....................................##.......##......#####....####################........",
          "....................................##.......##......#####....###################.........",
          "....................................##.......##.....######....##################..........",
          ".............................................##..#########....#################...........",
          ".............................................#############.....##############.............",
          "##########################################################################################",
          "##########################################################################################",
          "##########################################################################################",
          "..........................................#########..##...................................",
          "..........................................######.....##...................................",
          "..........................................#####......##...................................",
          "..........................................#..##......##...................................",
          ".............................................##......##...................................",
          ".............................................##......##...................................",
          ".............................................##......##...................................",
          ".............................................##......##...##..............................",
          ".............................................##......##.####..............................",
          ".............................................##......#######..............................",
          ".............................................##..#########................................",
          ".............................................############................................."},
         {{63, 45, 81, 59, 131, kNaturalCode}, {64, 61, 81, 76, 129, kSharpCode}}},
        {"a stem and a beam's end before a head",
         17.75,
         -27,
         {".......................######################........................................",
          "......................######################.........................................",
          "......................######################.........................................",
          "......................#####################..........................................",
          "......................####################...........................................",
          "......................####################...........................................",
          "......................###################............................................",
          "......................#################..............................................",
          "......................################...............................................",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "......................###............................................................",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################",
          "......................###.......................................###############......",
          "......................###.....................................##################.....",
          "......................###....................................###################.....",
          "......................###...................................####################.....",
          "......................###..................................#####################.....",
          "......................###..................................#####################.....",
          "......................###.................................######################.....",
          "......................###.................................######################.....",
          "......................###................................######################......",
          "......................###...............................#######################......",
          "......................###...............................######################.......",
          "......................###...............................#####################........",
          "......................###...............................#####################........",
          "......................###...............................####################.........",
          "......................###...............................##################...........",
          "#####################################################################################",
          "#####################################################################################",
          "#####################################################################################",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          "......................###...............................###..........................",
          ".....................####...............................###..........................",
          "................#########...............................###..........................",
          "............#############...............................###..........................",
          ".......##################...............................###..........................",
          "..#######################...............................###..........................",
          "#########################...............................###..........................",
          "#########################...............................###..........................",
          "#########################...............................###..........................",
          "#########################...............................###..........................",
          "#########################...............................###..........................",
          "######################..................................###..........................",
          "##################......................................###..........................",
          "#############...........................................###..........................",
          "########................................................###..........................",
          "####....................................................###..........................",
          "........................................................###..........................",
          "........................................................###.........................#"},
         {{56, 28, 80, 44, 129, 0}}},
    };
    for (const CroppedSigns& crop : crops) ExpectCroppedSigns(crop);
}

// The head is in the bottom space, step 129, and the bars of its sharp fall on the two lines that
// bound this space, at rows 52 to 54 and 67 to 69. A line covers its bar almost wholly there, so
// the sign shows two strokes and only thin remains of bars. It still has to come out as a sharp
// and not as nothing or as a natural.
TEST(Accidentals, SharpsInSpacesWithTheirBarsOnTheLines) {
    // the bars' ink off the lines is a row or two at the lines' edges, between the strokes too
    const CroppedSigns crops[] = {
        {"a sharp in a space whose bars lie on the lines",
         14.85,
         7,
         {".....................................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          "#####################################################",
          "#####################################################",
          "#####################################################",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          "................................................#####",
          "................................................#####",
          "................................................#####",
          "................................................#####",
          "................................................#####",
          "................................................#####",
          "#####################################################",
          "#####################################################",
          "#####################################################",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "................................................###..",
          "#####################################################",
          "#####################################################",
          "#####################################################",
          "......................##........................###..",
          "......................##........................###..",
          "...............##.....##........................###..",
          "...............##.....##........................###..",
          "...............##.....##........................###..",
          "...............##.....##........................###..",
          "...............##.....##........................###..",
          "...............##.....##..#.....................###..",
          "...............##.....#####.....................###..",
          "...............##....######.....................###..",
          "...............##..########.....................###..",
          "...............############.....................###..",
          "#####################################################",
          "#####################################################",
          "#####################################################",
          "............########..##.........##################..",
          "............######....##........###################..",
          "............#####.....##........###################..",
          "............#..##.....##.......####################..",
          "...............##.....##.......####################..",
          "...............##.....##......###################....",
          "...............##.....##..#...##################.....",
          "...............##.....#####...#################......",
          "...............##....######...#################......",
          "...............##...#######...################.......",
          "...............############....#############.........",
          "#####################################################",
          "#####################################################",
          "#####################################################",
          "............########..##.............................",
          "............#####.....##.............................",
          "............#####.....##.............................",
          "...............##.....##.............................",
          "...............##.....##.............................",
          "...............##.....##.............................",
          "...............##.....##.............................",
          "...............##.....##.............................",
          "...............##.....##.............................",
          "...............##....................................",
          "...............##....................................",
          "...............#.....................................",
          ".....................................................",
          ".....................................................",
          ".....................................................",
          "....................................................."},
         {{31, 54, 48, 66, 129, kSharpCode}}},
    };
    // The strokes stand at columns 15, 16, 22 and 23, the bars end at column 26, and the head's
    // box begins at 31. So four columns of paper lie between sign and head, crossed only by the
    // staff lines. The stem at columns 48 to 50 is on the far side of the head and plays no part
    // in the search.
    for (const CroppedSigns& crop : crops) ExpectCroppedSigns(crop);
}

// The first crop has one sharp and two heads. It belongs to the head on the top line, 136, but
// reaches down beside the head two steps lower, 134. The lower head must come back with 0: it may
// neither take the sharp a second time nor make a sign of its own out of part of it.
TEST(Accidentals, ASharpsStrokeBesideTheHeadBelowIsNoFlatOfThatHead) {
    // the stroke with the bars' ends reads as a flat of the head below, its box inside the
    // sharp's: that head has no sign there and looks past the sharp only for another head's sign
    const CroppedSigns crops[] = {
        {"the sharp of a head on the top line, its strokes and bars' ends beside the head below (no flat)",
         16.3,
         38,
         {"..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "..............................................................................",
          "...............................................##.............................",
          "...............................................##.............................",
          "...............................................##.............................",
          ".......................................##......##.............................",
          ".......................................##......##.............................",
          ".......................................##......##.............................",
          ".......................................##......##.............................",
          ".......................................##......##.............................",
          ".......................................##......##.............................",
          ".......................................##......#####..........................",
          ".......................................##......#####..........................",
          ".......................................##....#######..........................",
          ".......................................##..#########..........................",
          ".......................................#############..........................",
          "......................................##############.............#######......",
          "....................................##############............############....",
          "....................................#############............##############...",
          "....................................##########.##..........#################..",
          "....................................######.....##.........##################..",
          "....................................#####......##........###################..",
          "....................................##.##......##........###################..",
          "##############################################################################",
          "##############################################################################",
          "##############################################################################",
          ".......................................##......##.##...####################...",
          ".......................................##......#####...###################....",
          ".......................................##.....######...##################.....",
          ".......................................##....#######...#################......",
          ".......................................#############...################.......",
          "......................................##############...###############........",
          "....................................###############....#################......",
          "....................................#############......###.###############....",
          "....................................#############......###...##############...",
          "....................................#######....##......###.#################..",
          "....................................#####......##......#####################..",
          "....................................#####......##......#####################..",
          ".......................................##......##......#####################..",
          "##############################################################################",
          "##############################################################################",
          "##############################################################################",
          ".......................................##......##......####################...",
          ".......................................##......##......###################....",
          ".......................................##..............##################.....",
          ".......................................##..............#################......",
          ".......................................##..............################.......",
          ".......................................................###############........",
          ".......................................................#############..........",
          ".......................................................###.#######............",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          "##############################################################################",
          "##############################################################################",
          "##############################################################################",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###....................",
          ".......................................................###...................."},
         {{55, 32, 76, 46, 136, kSharpCode}, {55, 48, 76, 62, 134, 0}}},
        {"a chord's sharp, sharp and natural side by side, the top sharp's stroke beside the middle head",
         16.6,
         14,
         {"...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "...............................................................................#",
          "################################################################################",
          "################################################################################",
          "################################################################################",
          "...............................................................................#",
          "...................................................##..........................#",
          "...................................................##..........................#",
          "...................................................##..........................#",
          "...........................................##......##..........................#",
          "...........................................##......##..........................#",
          "...........................................##......##..........................#",
          "...........................................##......##..........................#",
          "...........................................##......##..........................#",
          "...........................................##......##..........................#",
          "...........................................##......#####.......................#",
          "...........................................##......#####.......................#",
          "...........................................##....#######.......................#",
          "...........................................##..#########.......................#",
          "################################################################################",
          "################################################################################",
          "################################################################################",
          "......#.................................#############.............##############",
          ".....##.................................#############...........################",
          ".....##.................................#######....##..........#################",
          ".....##.................................#####......##.........##################",
          ".....##.................................#####......##.........##################",
          ".....##....................................##......##........###################",
          ".....##....................................##......##........###################",
          ".....##....................................##......##.......####################",
          ".....##....................................##......##..#....####################",
          ".....##....................................##......#####....####################",
          ".....##....................................##......#####....####################",
          ".....##......###...........................##.....######....##################.#",
          ".....###.#######...........................##..#########....#################..#",
          "################################################################################",
          "################################################################################",
          "################################################################################",
          ".....###########........................#############.............##############",
          ".....###########..............##........#########..##...........################",
          ".....#####....##..............##........######.....##..........#################",
          ".....###......##..............##........#####......##.........##################",
          ".....##.......##......##......##........#..##......##.........##################",
          ".....##.......##......##......##...........##......##........###################",
          ".....##.......##......##......##...........##......##........###################",
          ".....##.......##......##......##...........##......##.......####################",
          ".....##.......##......##......##...........##......##.......####################",
          ".....##......###......##......##...........##......##.......####################",
          ".....##.....####......##......#####........##......##.......####################",
          ".....###.#######......##......#####........##...............##################.#",
          ".....###########......##....#######........##...............#################..#",
          ".....###########......##..#########........##................##############....#",
          "################################################################################",
          "################################################################################",
          "################################################################################",
          ".....###########...#############..................................##############",
          ".....####.....##...#############................................################",
          ".....##.......##...#######....##...............................#################",
          "..............##...#####......##..............................##################",
          "..............##...#####......##..............................##################",
          "..............##......##......##.............................###################",
          "..............##......##......##.............................###################",
          "..............##......##......##............................####################",
          "..............##......##......##..#.........................####################",
          "..............##......##......#####.........................####################",
          "..............##......##......#####.........................###################.",
          "..............##......##.....######.........................##################..",
          "......................##..#########.........................#################...",
          "################################################################################",
          "################################################################################",
          "################################################################################",
          "...................#############................................................",
          "...................#########..##................................................",
          "...................######.....##................................................",
          "...................#####......##................................................",
          "...................#..##......##................................................",
          "......................##......##................................................",
          "......................##......##................................................",
          "......................##......##................................................",
          "......................##......##................................................",
          "......................##......##................................................",
          "......................##......##................................................",
          "......................##........................................................",
          "......................##........................................................",
          "......................##........................................................",
          "................................................................................",
          "................................................................................",
          "................................................................................",
          "................................................................................",
          "................................................................................",
          "................................................................................",
          "................................................................................",
          "................................................................................"},
         {{61, 33, 79, 47, 133, kSharpCode},
          {62, 49, 79, 64, 131, kNaturalCode},
          {61, 66, 79, 80, 129, kSharpCode}}},
    };
    // In the second crop the signs begin at column 40 (the top head's sharp), column 19 (the
    // bottom head's sharp) and column 5 (the middle head's natural). The middle head, 131, has to
    // refuse the stroke beside it and pass both sharps to reach its natural. So the refusal in the
    // first crop must not be had by simply ending the search there; the two crops hold the rule
    // from both sides.
    for (const CroppedSigns& crop : crops) ExpectCroppedSigns(crop);
}

// Steps count places on the stave and not pitches: the g on the bottom line in the bass has step
// 128, just as the e on the bottom line in the treble has. The b above it is on the second line,
// step 130. The signs are expected by these places, whatever the clef.
TEST(Accidentals, AWholeNoteBetweenAHeadAndItsSignIsPassedOver) {
    // a chord's g on the bottom line of the bass, its natural printed left of the whole note f
    // that stands before the chord; the whole note is no sign, and the natural past it is the
    // g's (the b above has none)
    const CroppedSigns crops[] = {
        {"a natural before a whole note, the sign of the chord's head right of it",
         17.75,
         7,
         {"..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "########################################################################################",
          "########################################################################################",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "...................................##########.....................................###...",
          "...............................##################.................................###...",
          "............................#######.....###########...............................###...",
          "..........................########........###########.............................###...",
          ".........................########...........##########............................###...",
          "........................#########............##########...........................###...",
          ".......................##########............###########..........................###...",
          "......................##########..............###########.........................###...",
          "......................##########..............###########.........................###...",
          "########################################################################################",
          "########################################################################################",
          "......................###########..............##########.........................###...",
          ".......................##########..............##########.........................###...",
          ".......................###########.............#########..........................###...",
          "........................###########...........#########...........................###...",
          ".........................###########..........########............................###...",
          "..........................###########........########.............................###...",
          "............................###########.....#######...............................###...",
          "...............................#################..................................###...",
          "...................................#########......................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "########################################################################################",
          "########################################################################################",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          "..................................................................................###...",
          ".......##..............................................................##########.###...",
          ".......##............................................................################...",
          ".......##...........................................................#################...",
          ".......##.........................................................###################...",
          ".......##........................................................####################...",
          ".......##.......................................................#####################...",
          ".......##......................................................######################...",
          ".......##.....................................................#######################...",
          "########################################################################################",
          "########################################################################################",
          ".......##....................................................########################...",
          ".......##....................................................########################...",
          ".......##....................................................########################...",
          ".......##......###...........................................####################.###...",
          ".......##...######...........................................###################..###...",
          ".......##.########............................................#################...###...",
          ".......###########............................................###############.....###...",
          ".......###########.............................................############.......###...",
          ".......###########...............................................################.###...",
          ".......###########...................................................################...",
          ".......###########..................................................#################...",
          ".......#######..##................................................###################...",
          ".......####.....##...............................................####################...",
          ".......##.......##..............................................#####################...",
          ".......##.......##.............................................######################...",
          ".......##.......##............................................######################....",
          "########################################################################################",
          "########################################################################################",
          ".......##.......##..........#######.....###########..........######################.....",
          ".......##.......##........########........###########........######################.....",
          ".......##.......##.......########...........##########.......#####################......",
          ".......##.....####......#########............##########......####################.......",
          ".......##..#######.....##########............###########.....###################........",
          ".......###########....##########..............###########.....#################.........",
          ".......###########....##########..............###########.....###############...........",
          ".......###########....##########..............###########......############.............",
          ".......###########....###########..............##########........########...............",
          ".......###########....###########..............##########...............................",
          ".......########.##.....##########..............##########...............................",
          ".......######...##.....###########.............#########................................",
          ".......###......##......###########...........#########.................................",
          "................##.......###########..........########..................................",
          "................##........###########........########...................................",
          "................##..........###########.....#######.....................................",
          "................##.............#################........................................",
          "................##.................#########............................................",
          "................##......................................................................",
          "................##......................................................................",
          "................##......................................................................",
          "................##......................................................................",
          "................##......................................................................",
          "................##......................................................................",
          "................##......................................................................",
          "................##......................................................................",
          "........................................................................................",
          "........................................................................................",
          "........................................................................................",
          "........................................................................................",
          "........................................................................................",
          "........................................................................................"},
         {{61, 70, 82, 89, 128, kNaturalCode}, {61, 52, 82, 71, 130, 0}},
         2},
    };
    // Both heads begin at column 61, and both have the wide ring of the whole note between them
    // and the natural at columns 7 to 17. Their boxes even share a row, 52 to 71 and 70 to 89. The
    // natural must go to the lower head, at whose height it is centred, and must not be given to
    // the upper one as well. The lines of this crop are 2 thick.
    for (const CroppedSigns& crop : crops) ExpectCroppedSigns(crop);
}

// A natural consists of two uprights joined by short thick bars. A barline or the stem of the note
// before supplies one long upright, and the end of a slur a short thick piece, so these neighbours
// come close to one without being one. The last two cases combine an upright with such a piece.
TEST(Accidentals, ABarlineOrThePreviousNoteBesideAHeadIsNoNatural) {
    // left of a head on the second line: a barline, alone or with a slur's end between them, or
    // the previous note's head and stem with a slur's end
    const struct {
        const char* what;
        // Says what is drawn besides the head that is judged, which is there in each case. The
        // flags do not depend on each other, so a further case needs only a new row.
        bool barline, note, slur;
    } cases[] = {{"a barline", true, false, false},
                 {"a barline and a slur's end", true, false, true},
                 {"the previous note and a slur's end", false, true, true}};
    for (const auto& c : cases) {
        // A new stave for each case, so that the ink of one case does not stay behind for the
        // next.
        SyntheticPage synthetic = OneStave();
        // The barline covers columns 560 to 562, which leaves 25 columns up to the head's box at
        // 588. That is a distance at which the sign of a head could well stand.
        if (c.barline) synthetic.AddBarline(0, 0, 560, 3);
        // The note before has the same step, so its head stands level with the one that is judged,
        // 52 columns to its left. Its own head and stem are then the only upright ink near the
        // searched place.
        if (c.note) synthetic.AddNote(0, 548, 130, true, true);
        // A block of 10 by 6 pixels stands for the slur's end. Its rows, 362 to 367, lie at the
        // height of the head, and it ends 6 columns before the head's box, so it is ink by itself
        // between the upright and the head and not part of either.
        if (c.slur) synthetic.FillRect(572, 362, 582, 368);
        synthetic.AddNote(0, 600, 130, true, true);
        StemPage page(synthetic.image());
        ASSERT_EQ(page.staff().count(), 1);
        // Step 130 is the second line from below, (136 - 130) * 10 = 60 rows under the top line at
        // 300, so y is about 360 and the box reaches from about 351 to 369.
        const int y = static_cast<int>(synthetic.staves()[0].StepY(130));
        Rect16 rects[1];
        // The same size of box as in the test with nothing left of the head, so the two tests
        // differ only in what stands before the head and in its step.
        MakeRect16(&rects[0], 588, y - 9, 612, y + 9);
        std::int16_t steps[1] = {130};
        page.recognizer().FindAccidentals(rects, steps, 1, page.buffers()[5], page.staff().stave(0));
        // The step must have been replaced by 0. The streamed name tells which neighbour was taken
        // for a sign, as the loop goes on with the other cases.
        EXPECT_EQ(steps[0], 0) << c.what;
    }
}

// The boxes begin at column 27, where the stem stands, because the upper head hangs on the stem's
// right side. Three columns before that is column 24, and the right strokes of both naturals lie
// at columns 23 and 24. So the edge of the search box falls right on these strokes. If a stroke
// were cut off or dropped there, only the left one would remain and the natural would be lost.
TEST(Accidentals, ANaturalCloseBeforeAStemKeepsItsRightStroke) {
    // the search box ends three columns before the head's box, which holds the stem; the
    // naturals' right strokes lie in the column before the paper next to the stem
    const CroppedSigns crops[] = {{"two naturals an octave apart in one column, close before the stem",
                                   16.3,
                                   40,
                                   {".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    ".",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##",
                                    "..............##.......##",
                                    "..............##...######",
                                    "..............###########",
                                    "..............###########.............#######",
                                    "..............###########..........############",
                                    "..............###########.........##############",
                                    "..............###########.......#################",
                                    "..............######...##......##################",
                                    "..............###......##.....###################",
                                    "..............##.......##.....###################",
                                    "..............##.......##....####################",
                                    "..............##.......##....####################",
                                    "..............##.......##...####################",
                                    "..............##.......##..#####################",
                                    "..............##......###..####################",
                                    "..............##.....####..###################",
                                    "..............###########..##################",
                                    "..............###########..#################",
                                    "#######################################################",
                                    "#######################################################",
                                    "#######################################################",
                                    "..............###########..###",
                                    "..............###########..###",
                                    "..............####.....##..###",
                                    "..............#........##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................#...###",
                                    "#######################################################",
                                    "#######################################################",
                                    "#######################################################",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "..............##...........###",
                                    "..............##...........###",
                                    "..............##...........###",
                                    "..............##...........###",
                                    "..............##...........###",
                                    "#######################################################",
                                    "#######################################################",
                                    "#######################################################",
                                    "..............##...........###",
                                    "..............##...........###",
                                    "..............##.......##..###",
                                    "..............##...######..###",
                                    "..............###########..###",
                                    "..............###########..###........#######",
                                    "..............###########..###.....############",
                                    "..............###########..###....##############",
                                    "..............###########..###..#################",
                                    "..............######...##..###.##################",
                                    "..............###......##..######################",
                                    "..............##.......##..######################",
                                    "..............##.......##..######################",
                                    "#######################################################",
                                    "#######################################################",
                                    "#######################################################",
                                    "..............##......###..####################",
                                    "..............##.....####..###################",
                                    "..............###########..##################",
                                    "..............###########..#################",
                                    "..............###########..################",
                                    "..............###########..##############",
                                    "..............###########..###..#######",
                                    "..............###########..###",
                                    "..............###########..###",
                                    "..............####.....##..###",
                                    "..............#........##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    "#######################################################",
                                    "#######################################################",
                                    "#######################################################",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................##..###",
                                    ".......................#...###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###",
                                    "...........................###"},
                                   {{27, 26, 49, 40, 137, 8}, {27, 83, 49, 97, 130, 8}}}};
    // Steps 137 and 130 are seven apart, which is an octave: the space above the top line and the
    // second line from below. The expected 8 is the code the marks fixture gives for e!, a
    // natural. Both signs stand in the same columns at different heights, so each head must find
    // the one at its own height. The rows of this crop are cut short where no ink follows.
    for (const CroppedSigns& crop : crops) ExpectCroppedSigns(crop);
}

}  // namespace accidentals_test
