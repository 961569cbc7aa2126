// Stem candidates: the strokes of a bar taller than a line spacing and thinner than the stave's
// largest stem width, kept out of fret diagrams and clefs, given to the nearer stave, merged when
// found twice, and the list's limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/stem_candidate_finder.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace stem_candidates_test {

using lytest::StemPage;
using lytest::SyntheticPage;

struct Obstacles : IStemObstacles {
    std::vector<RECT> items[2];
    std::vector<RECT> claimed;
    int ItemCount(int manager) const override { return static_cast<int>(items[manager].size()); }
    RECT Item(int manager, int index) const override { return items[manager][index]; }
    bool IsClaimed(RECT* rect) const override {
        for (const RECT& r : claimed)
            if (r.left <= rect->right && rect->left <= r.right && r.top <= rect->bottom &&
                rect->top <= r.bottom) {
                *rect = r;
                return true;
            }
        return false;
    }
};

// The candidates of stave S found bar by bar, as the sequencer asks for them.
std::vector<Rect16> Candidates(StemPage& page, int s, const Obstacles& obstacles = Obstacles()) {
    CPageRecognizer& r = page.recognizer();
    // the system layout's start index: every barline here lies inside the stave
    for (int k = 0; k < page.staff().count(); ++k) r.BarlinesOf(k)->BottomEnds() = 1;
    CStemCandidateFinder finder;
    finder.Init(&r.Rle(), &r, &obstacles);
    finder.SetStave(s);
    for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
        finder.Search(r.SymbolContext(), r.SymbolWindow());
    finder.DropContained();
    return std::vector<Rect16>(finder.Candidates(), finder.Candidates() + finder.Count());
}

std::string Describe(const std::vector<Rect16>& rects) {
    std::string out;
    for (const Rect16& r : rects)
        out += "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
               "," + std::to_string(r.bottom) + "] ";
    return out;
}

struct Note {
    double x;
    int step;
    bool up;
};
const Note kNotes[] = {{200, 128, true}, {300, 131, true},   {400, 134, false}, {500, 138, false},
                       {900, 126, true}, {1000, 133, false}, {1200, 130, true}, {1300, 130, true}};
constexpr double kHalfHead = 20 * 0.62 * 0.95;

// A stave with barlines at its ends and at 800, the notes above (the last two beamed).
SyntheticPage NotesPage() {
    SyntheticPage synthetic(1600, 700);
    const int s = synthetic.AddStave(100, 300, 1500);
    for (double x : {100.0, 800.0, 1497.0}) synthetic.AddBarline(s, s, x, 3);
    for (const Note& n : kNotes) synthetic.AddNote(s, n.x, n.step, true, n.up);
    const double y = synthetic.staves()[0].StepY(130) - 70;
    synthetic.AddBeam(1200 + kHalfHead - 2.5, y, 1300 + kHalfHead, y, 10);
    return synthetic;
}

TEST(StemCandidates, EveryStemOfABarIsFoundOnceAndNoHeadOrBarline) {
    const SyntheticPage synthetic = NotesPage();
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    const std::vector<Rect16> found = Candidates(page, 0);
    ASSERT_EQ(found.size(), std::size(kNotes)) << Describe(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Note& n = kNotes[i];
        const SyntheticPage::Stave& st = synthetic.staves()[0];
        const double left = n.up ? n.x + kHalfHead - 2.5 : n.x - kHalfHead;
        const double head = st.StepY(n.step);
        EXPECT_NEAR(found[i].left, left, 1) << i << " " << Describe(found);
        EXPECT_NEAR(found[i].right, left + 2.5, 1.5) << i;
        // from the stem's free end into its head
        const double end = n.up ? head - 70 : head + 70;
        EXPECT_NEAR(n.up ? found[i].top : found[i].bottom, end, 2) << i;
        EXPECT_NEAR(n.up ? found[i].bottom : found[i].top, head, 11) << i;
    }
}

TEST(StemCandidates, TheContainerMakesTheStemsOfEachStaveFromItsBars) {
    const SyntheticPage synthetic = NotesPage();
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    CPageRecognizer& r = page.recognizer();
    r.BarlinesOf(0)->BottomEnds() = 1;
    CLocContainer& container = r.Container();
    container.ClearAll();
    // a clef over the first note's stem keeps it out
    container.Clefs().AddItem(0, RECT{190, 150, 230, 420}, 1);
    for (int a = 1; r.PrepareBarSymbols(a, 0); ++a) EXPECT_EQ(container.AnalyzeCandidate(0), 1);
    const StaveRecord& record = page.staff().stave(0);
    container.SetStaveParams(0, &record, 23, 25);
    container.SetStave(0, &record);
    CLocStemTable* table = container.StemTableAt(0);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Count(), static_cast<int>(std::size(kNotes)) - 1);
    for (int i = 0; i < table->Count(); ++i) {
        const Note& n = kNotes[i + 1];
        const CLocStem& stem = table->stems[i];
        EXPECT_NEAR(stem.stem.left, n.up ? n.x + kHalfHead - 2.5 : n.x - kHalfHead, 1) << i;
        // only the beamed pair has beam lines, at its top end
        const bool beamed = i + 1 >= 6;
        EXPECT_EQ(stem.lines[0].present, beamed ? 1 : 0) << i;
        EXPECT_EQ(stem.lines[1].present, 0) << i;
    }
    // a stave record without two columns: no parameters, no stems, nothing raised
    container.ClearAll();
    StaveRecord broken = record;
    broken.columnCount = 1;
    container.SetStaveParams(0, &broken, 23, 25);
    container.SetStave(0, &broken);
    EXPECT_EQ(container.StemTableAt(0)->Count(), 0);
    EXPECT_FALSE(container.StemTableAt(0)->Params().IsSetUp());
    container.ClearAll();
    EXPECT_EQ(container.StemTableAt(0), nullptr);
}

// A page with one stave (top line 400) and strokes drawn above it.
struct AbovePage {
    SyntheticPage synthetic{1600, 800};
    AbovePage() {
        const int s = synthetic.AddStave(100, 400, 1500);
        synthetic.AddBarline(s, s, 100, 3);
        synthetic.AddBarline(s, s, 1497, 3);
    }
};

TEST(StemCandidates, AStrokeMustBeTallerThanASpaceAndThinnerThanTheLargestWidth) {
    AbovePage above;
    StemPage probe(above.synthetic.image());
    ASSERT_EQ(probe.staff().count(), 1);
    const StaveRecord& record = probe.staff().stave(0);
    const int space = record.spacing;
    // max(6, (T / 5 + 2) x 1.3)
    const int widest = std::max(6, static_cast<int>((record.columnThreshold / 5 + 2) * 1.3));
    struct Stroke {
        int x, height, width;
        bool found;
    } strokes[] = {
        {300, space, 3, false},      {400, space + 1, 3, true}, {500, 60, widest, false},
        {600, 60, widest - 1, true}, {700, 60, 1, true},
    };
    for (const Stroke& k : strokes) above.synthetic.FillRect(k.x, 320 - k.height, k.x + k.width, 320);
    StemPage page(above.synthetic.image());
    const std::vector<Rect16> found = Candidates(page, 0);
    std::vector<int> xs;
    for (const Rect16& r : found) xs.push_back(r.left);
    std::vector<int> expected;
    for (const Stroke& k : strokes)
        if (k.found) expected.push_back(k.x);
    EXPECT_EQ(xs, expected) << Describe(found) << " space " << space << " widest " << widest;
    for (const Rect16& r : found) {
        EXPECT_EQ(r.bottom, 320);
        if (r.left == 400) EXPECT_EQ(r.top, 320 - space - 1);
        if (r.left == 600) EXPECT_EQ(r.right, 600 + widest - 1);
    }
}

TEST(StemCandidates, FretDiagramsRejectAndClefsCutTheirStrokes) {
    AbovePage above;
    for (int x : {300, 400, 500, 600}) above.synthetic.FillRect(x, 240, x + 3, 320);
    StemPage page(above.synthetic.image());
    Obstacles obstacles;
    obstacles.items[IStemObstacles::kGuitar].push_back(RECT{290, 230, 320, 330});  // holds 300 whole
    obstacles.items[IStemObstacles::kClef].push_back(RECT{390, 200, 420, 280});    // 400's upper half
    obstacles.items[IStemObstacles::kClef].push_back(RECT{490, 200, 520, 310});    // 10 rows left of 500
    obstacles.claimed.push_back(RECT{590, 300, 620, 340});                         // 600's lower end
    const std::vector<Rect16> found = Candidates(page, 0, obstacles);
    ASSERT_EQ(found.size(), 2u) << Describe(found);
    EXPECT_EQ(found[0].left, 400);
    EXPECT_EQ(found[0].top, 280);
    EXPECT_EQ(found[0].bottom, 320);
    EXPECT_EQ(found[1].left, 600);
    EXPECT_EQ(found[1].top, 240);
    EXPECT_EQ(found[1].bottom, 300);
}

TEST(StemCandidates, AStrokeHalfWayBetweenTwoStavesBelongsToTheUpperOne) {
    SyntheticPage synthetic(1600, 1000);
    for (int top : {200, 500}) {
        const int s = synthetic.AddStave(100, top, 1500);
        synthetic.AddBarline(s, s, 100, 3);
        synthetic.AddBarline(s, s, 1497, 3);
    }
    StemPage probe(synthetic.image());
    ASSERT_EQ(probe.staff().count(), 2);
    std::int32_t upper[5], lower[5];
    int x = 700;
    probe.recognizer().GetStaffLinesAt(&x, upper, probe.staff().stave(0));
    x = 700;
    probe.recognizer().GetStaffLinesAt(&x, lower, probe.staff().stave(1));
    // 50 rows from the upper stave's bottom line and from the lower stave's top line; and one
    // row nearer the lower stave
    synthetic.FillRect(700, upper[4] + 50, 703, lower[0] - 50);
    synthetic.FillRect(900, upper[4] + 51, 903, lower[0] - 49);
    StemPage page(synthetic.image());
    const std::vector<Rect16> first = Candidates(page, 0), second = Candidates(page, 1);
    ASSERT_EQ(first.size(), 1u) << Describe(first);
    EXPECT_EQ(first[0].left, 700);
    ASSERT_EQ(second.size(), 1u) << Describe(second);
    EXPECT_EQ(second[0].left, 900);
}

TEST(StemCandidates, NearStrokesMergeNestedOnesGoAndTheListHoldsAThousand) {
    CStemCandidateFinder finder;
    auto list = [&] {
        return Describe(std::vector<Rect16>(finder.Candidates(), finder.Candidates() + finder.Count()));
    };
    struct Case {
        std::vector<Rect16> added;
        const char* kept;
    } cases[] = {
        // tops and bottoms within a fifth of the taller: the union
        {{{100, 100, 103, 200}, {101, 110, 104, 205}}, "[100,100,104,205] "},
        // same columns within a pixel: the longer extent
        {{{100, 100, 103, 200}, {100, 150, 104, 300}}, "[100,100,103,300] "},
        // neither
        {{{100, 100, 103, 200}, {102, 160, 110, 300}}, "[100,100,103,200] [102,160,110,300] "},
        // no overlap
        {{{100, 100, 103, 200}, {100, 210, 103, 300}}, "[100,100,103,200] [100,210,103,300] "},
        // a merge moves the rectangle to its place
        {{{90, 50, 92, 90}, {100, 100, 103, 200}, {85, 60, 88, 100}, {99, 102, 102, 198}},
         "[85,60,88,100] [90,50,92,90] [99,100,103,200] "},
    };
    for (const Case& c : cases) {
        finder.Clear();
        for (const Rect16& r : c.added) finder.AddCandidate(r);
        EXPECT_EQ(list(), c.kept);
    }
    finder.Clear();
    for (int k = 0; k < 1001; ++k)
        finder.AddCandidate(
            Rect16{static_cast<std::int16_t>(10 * k), 0, static_cast<std::int16_t>(10 * k + 3), 50});
    EXPECT_EQ(finder.Count(), 1000);
    EXPECT_EQ(finder.Candidate(999).left, 9990);
}

TEST(StemCandidates, DroppingContainedRectanglesCatchesARunOfThree) {
    // none of these pairs merges: tops apart by a fifth or more, sides apart by more than a pixel
    struct Case {
        std::vector<Rect16> list;
        const char* kept;
    } cases[] = {
        {{{100, 100, 112, 300}, {103, 150, 109, 250}, {105, 190, 107, 210}}, "[100,100,112,300] "},
        {{{100, 100, 105, 200}, {100, 100, 110, 300}, {100, 100, 120, 400}}, "[100,100,120,400] "},
        {{{100, 100, 112, 300}, {103, 150, 109, 250}, {130, 0, 131, 50}},
         "[100,100,112,300] [130,0,131,50] "},
    };
    for (const Case& c : cases) {
        CStemCandidateFinder finder;
        for (const Rect16& r : c.list) finder.AddCandidate(r);
        ASSERT_EQ(finder.Count(), static_cast<int>(c.list.size()));
        finder.DropContained();
        EXPECT_EQ(Describe(std::vector<Rect16>(finder.Candidates(), finder.Candidates() + finder.Count())),
                  c.kept);
    }
}

}  // namespace stem_candidates_test
