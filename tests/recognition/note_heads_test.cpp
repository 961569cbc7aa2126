// Note heads on stems: synthetic stems with filled and hollow heads on every line and space of
// the stave and on ledger lines, chords of seconds, heads at the wrong end of the stem, the head
// classifiers' shortcuts and the conflicts between heads.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stem_candidate_finder.h"
#include "recognition/stems/stem_table.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace note_heads_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// The stem table of stave 0 made as the symbol stages make it.
std::unique_ptr<CLocStemTable> Heads(StemPage& page) { return lytest::RecognisedStems(page); }

// Puts a whole stem into one line for the failure messages. A filled head on step 131, left of its
// stem and with a score of 0.95, reads "131Lf(0.95)"; the letters are L or R for the side and f or
// h for filled or hollow.
std::string Describe(const CLocStem& s) {
    std::string out = "stem [" + std::to_string(s.stem.left) + "," + std::to_string(s.stem.top) + "," +
                      std::to_string(s.stem.right) + "," + std::to_string(s.stem.bottom) + "] dir " +
                      std::to_string(s.direction) + " tries " + std::to_string(s.tryCount) + ":";
    // The heads are listed as they are stored in notes, not from the highest down as in the order
    // list. The score is cut to four characters and not rounded, so 0.9595 shows as 0.95.
    for (int i = 0; i < s.noteCount; ++i)
        out += " " + std::to_string(s.notes[i].step) + (s.notes[i].left ? "L" : "R") +
               (s.notes[i].filled ? "f" : "h") + "(" + std::to_string(s.notes[i].score).substr(0, 4) + ")";
    return out;
}

// The steps of a stem's heads, the smallest first.
std::vector<int> ChordSteps(const CLocStem& stem) {
    // The order list starts with the highest head, so it is walked backwards to match the cases,
    // which give their steps lowest first. Since the result has one entry for each head, comparing
    // it also checks the head count: a missing or doubled head makes the lists differ, and a stem
    // without heads gives an empty list.
    std::vector<int> steps;
    for (int k = stem.noteCount - 1; k >= 0; --k) steps.push_back(stem.order[k]->step);
    return steps;
}

// Stave 0 of a page 2600 wide with its top line at 300, lines 20 apart, barlines at both ends.
SyntheticPage OneStave() {
    // The tests draw on this stave as number 0. Its second barline starts at 2497, so that its
    // three columns end exactly with the stave at 2500.
    SyntheticPage page(2600, 800);
    const int s = page.AddStave(100, 300, 2500);
    page.AddBarline(s, s, 100, 3);
    page.AddBarline(s, s, 2497, 3);
    return page;
}

TEST(NoteHeads, EveryLineAndSpaceFilledOrHollowGivesItsStepKindAndDirection) {
    SyntheticPage synthetic = OneStave();
    struct Case {
        int step;
        bool filled;
    };
    // Keeps the step and kind of each note in the order drawn. As the notes are placed from left
    // to right, entry i belongs to the i-th stem of the table.
    std::vector<Case> cases;
    // Thirteen steps in two kinds make 26 notes. At 85 columns apart the last one stands at 200 +
    // 25 * 85 = 2325, still inside the stave; more steps or a wider spacing would need a check
    // against its right end at 2500.
    double x = 200;
    // up to the middle line the stems go up, from it on down (heads right of the stem)
    for (int step = 126; step <= 138; ++step)
        for (bool filled : {true, false}) {
            // Steps count upwards in pitch, with the lines on the even ones: 128 is the bottom
            // line, 132 the middle one and 136 the top one. The range from 126 to 138 therefore
            // takes in the first ledger line on either side of the stave.
            synthetic.AddNote(0, x, step, filled, step < 132);
            cases.push_back({step, filled});
            x += 85;
        }
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    auto table = Heads(page);
    // Asserted before the loop because stems and cases are paired by index: one stem missing or
    // too many would shift every pair after it and could run past the end of the cases.
    ASSERT_EQ(table->Count(), static_cast<int>(cases.size()));
    for (int i = 0; i < table->Count(); ++i) {
        const CLocStem& stem = table->stems[i];
        const Case& c = cases[static_cast<std::size_t>(i)];
        ASSERT_EQ(stem.noteCount, 1) << c.step << " " << Describe(stem);
        EXPECT_EQ(stem.notes[0].step, c.step) << Describe(stem);
        EXPECT_EQ(stem.notes[0].filled, c.filled ? 1 : 0) << Describe(stem);
        // The stem carries a kind of its own besides that of each head. With a single head the two
        // must agree.
        EXPECT_EQ(stem.filled, c.filled ? 1 : 0) << Describe(stem);
        // a stem up carries its head on the left
        EXPECT_EQ(stem.notes[0].left, c.step < 132 ? 1 : 0) << Describe(stem);
        EXPECT_EQ(stem.direction, c.step < 132 ? 0 : 1) << Describe(stem);
        // The flag goes with having a head: a stem that loses its only head, as in the test of the
        // head at the wrong end, has 0 here.
        EXPECT_EQ(stem.recognised, 1);
    }
}

TEST(NoteHeads, HeadsBesideALedgerLineKeepTheirSpace) {
    SyntheticPage synthetic = OneStave();
    const SyntheticPage::Stave& stave = synthetic.staves()[0];
    // heads hanging under a ledger line or sitting on one, alone and as thirds around the line:
    // each head drawn as a block as wide as a head, from the line 15 rows into its space, so its
    // rows next to the line are as wide as its middle, as engraved heads are
    const struct {
        std::vector<int> steps;  // lowest first
        bool up;
    } cases[] = {
        {{125}, true},      {{123}, true},       {{139}, false},     {{141}, false},
        {{125, 127}, true}, {{137, 139}, false}, {{123, 125}, true}, {{139, 141}, false},
    };
    double x = 300;
    // The ledger lines go down first, then a block for each head, and at last one stem for the
    // whole chord. The cases stand 200 columns apart, so the ledger lines, 38 columns wide, stay
    // clear of those of the next case.
    for (const auto& c : cases) {
        for (int step : c.steps) {
            // Ledger lines lie on even steps outwards from the stave, from 138 upwards here and
            // from 126 downwards in the next loop. Step 141 draws 138 and 140, step 123 draws 126
            // and 124, and step 127, which hangs directly under the stave, draws none. At most one
            // of the two loops runs for a given step.
            for (int ledger = 138; ledger <= step; ledger += 2)
                synthetic.FillRect(x - 19, stave.StepY(ledger) - 1, x + 19, stave.StepY(ledger) + 1);
            for (int ledger = 126; ledger >= step; ledger -= 2)
                synthetic.FillRect(x - 19, stave.StepY(ledger) - 1, x + 19, stave.StepY(ledger) + 1);
            // the line the head leans on: the one nearer the stave
            const double line = stave.StepY(step < 128 ? step + 1 : step - 1);
            // The block begins where the line's own ink ends, one row from its centre, and covers
            // 15 of the 20 rows of the space. The rows left over keep it apart from the next line,
            // so the head belongs to the space and not to either line. Step 125 hangs from 126
            // this way, and step 139 sits on 138.
            if (step < 128)
                synthetic.FillRect(x - 12, line + 1, x + 12, line + 16);
            else
                synthetic.FillRect(x - 12, line - 16, x + 12, line - 1);
        }
        // This relies on the steps of a case being listed lowest first; a single head gives low
        // and high the same value.
        const int low = c.steps.front(), high = c.steps.back();
        // the stem from the far head through the chord, 3.5 spaces beyond the near one
        const double length = 20 * 3.5 + 10 * (high - low);
        // A step is ten rows, half the distance between two lines. A single head gets 70 rows, a
        // third 70 + 10 * 2 = 90, so the part of the stem beyond the nearer head is the same for
        // both. The stem starts at the lowest head when it goes up and at the highest when it goes
        // down.
        synthetic.AddStem(0, x, c.up ? low : high, c.up, length);
        x += 200;
    }
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    auto table = Heads(page);
    ASSERT_EQ(table->Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < table->Count(); ++i) {
        const CLocStem& stem = table->stems[i];
        const auto& c = cases[i];
        // Compares the full chord, so a head moved to the neighbouring line, a second reading of
        // the same head or a lost one would all show up here.
        EXPECT_EQ(ChordSteps(stem), c.steps) << Describe(stem);
        EXPECT_EQ(stem.direction, c.up ? 0 : 1) << Describe(stem);
    }
}

TEST(NoteHeads, SecondsSitOnBothSidesOfTheStem) {
    SyntheticPage synthetic = OneStave();
    // Half the width of a drawn head, 11.78 columns. The stem is 2.5 columns wide and lies within
    // the head's edge, which the placing of the second head depends on.
    const double rx = 20 * 0.62 * 0.95;
    // stem up: the lower head left of it, the upper one right; stem down: the other way round
    synthetic.AddNote(0, 300, 129, true, true);
    // The centre moves by two half widths less the stem, 21.06 columns. The stem of the first note
    // covers 309.28 to 311.78, and the second head begins at 321.06 - 11.78 = 309.28, so the two
    // heads share the stem and lie on opposite sides of it.
    synthetic.AddHead(0, 300 + 2 * rx - 2.5, 130, true);
    synthetic.AddNote(0, 700, 134, true, false);
    // The mirror image: the stem is at the left edge of its head, from 688.22 to 690.72, and the
    // added head ends at 690.72.
    synthetic.AddHead(0, 700 - 2 * rx + 2.5, 133, true);
    StemPage page(synthetic.image());
    auto table = Heads(page);
    ASSERT_EQ(table->Count(), 2);
    const struct {
        int high, low;
        int highLeft;
    } expected[] = {{130, 129, 0}, {134, 133, 0}};
    for (int i = 0; i < 2; ++i) {
        const CLocStem& stem = table->stems[i];
        // Asserted first, because the next checks follow the pointers order[0] and order[1], which
        // need two heads behind them.
        ASSERT_EQ(stem.noteCount, 2) << Describe(stem);
        // the order list runs from the highest head
        EXPECT_EQ(stem.order[0]->step, expected[i].high) << Describe(stem);
        EXPECT_EQ(stem.order[1]->step, expected[i].low) << Describe(stem);
        // One head a side shows that the second is read across the stem and not stacked over the
        // first. Ten rows apart, two heads on the same side would overlap.
        EXPECT_EQ(stem.leftCount, 1);
        EXPECT_EQ(stem.rightCount, 1);
    }
    // The higher head is on the right in both chords, but for different reasons: in the first it
    // is the one added across the stem, in the second it is the stem's own head, since a stem down
    // has its head on the right.
    EXPECT_EQ(table->stems[0].order[0]->left, 0);
    EXPECT_EQ(table->stems[1].order[0]->left, 0);
}

TEST(NoteHeads, HollowHeadsInThirdsTouchingEachOtherAreAllRead) {
    SyntheticPage synthetic = OneStave();
    // half-note chords in thirds, each head touching the next one's outline
    const struct {
        std::vector<int> steps;  // lowest first
        bool up;
    } cases[] = {
        {{129, 131}, true},  {{129, 131, 133}, true},  {{128, 130}, true},       {{128, 130, 132}, true},
        {{131, 133}, false}, {{131, 133, 135}, false}, {{130, 132, 134}, false}, {{127, 129, 131}, true},
    };
    double x = 300;
    for (const auto& c : cases) {
        // Heads a third apart are 20 rows from each other, exactly one space, so a chord lies
        // either wholly on lines, such as 128, 130 and 132, or wholly in spaces, such as 129, 131
        // and 133. The cases hold both sorts, with stems in both directions.
        for (int step : c.steps) synthetic.AddHead(0, x, step, false);
        // Three heads from 129 to 133 get 70 + 40 = 110 rows, so the stem runs past the whole
        // chord and still sticks out 3.5 spaces beyond the last head.
        const double length = 20 * 3.5 + 10 * (c.steps.back() - c.steps.front());
        synthetic.AddStem(0, x, c.up ? c.steps.front() : c.steps.back(), c.up, length);
        x += 200;
    }
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    auto table = Heads(page);
    ASSERT_EQ(table->Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < table->Count(); ++i) {
        const CLocStem& stem = table->stems[i];
        const auto& c = cases[i];
        EXPECT_EQ(ChordSteps(stem), c.steps) << Describe(stem);
        // The rings together with the stem bring a good deal of ink close to each other, and the
        // chord still has to come out hollow as a whole.
        EXPECT_EQ(stem.filled, 0) << Describe(stem);
        EXPECT_EQ(stem.direction, c.up ? 0 : 1) << Describe(stem);
    }
}

// A printed page's stave drawn from the rows of its lines (the top of each, from the picture's
// first row), the picture copied pixel for pixel at (LEFT, TOP) and the part of a stem beyond it
// filled in (none when empty).
struct CroppedNote {
    // Names the case in the failure messages, as several pictures go through the same loop.
    const char* what;
    // Listed from the top line down, since DrawCroppedNote takes the first and last as the ends of
    // the barlines. A line above the picture has a negative row: -95 with the picture at row 300
    // is drawn at row 205.
    std::vector<int> lines;
    int thickness;
    RECT stem;  // from the picture's first column and row
    // The step and direction the picture must be read as. The pictures of sharps leave them at 0
    // and false, because no head is expected there and their test doesn't look at them.
    int step;
    bool up;
    // One string for each row of pixels, with # for ink. Rows where a stave line crosses the
    // picture have to agree with lines: in the D on the middle line, rows 13 and 14 are full, and
    // the list has a line at 13 with a thickness of 2.
    std::vector<const char*> rows;
};

// Rebuilds the surroundings a picture was cut from. LEFT and TOP have to leave room for what
// reaches out of the picture, such as stave lines and stems with negative rows.
SyntheticPage DrawCroppedNote(const CroppedNote& crop, int left, int top) {
    SyntheticPage synthetic(900, 600);
    for (int line : crop.lines) synthetic.FillRect(100, top + line, 800, top + line + crop.thickness);
    // Barlines three columns wide close the stave at both ends. They run from the top of the first
    // line to the lower edge of the last one, so the thickness is added at the bottom.
    for (int x : {100, 797})
        synthetic.FillRect(x, top + crop.lines.front(), x + 3, top + crop.lines.back() + crop.thickness);
    // The picture comes after the lines, so its own pixels stand where the two meet, and the rest
    // of the stem is joined on last. In the D on the middle line the picture has 26 rows with the
    // stem in columns 7 to 9, and the added part carries on from row 26 in the same columns.
    synthetic.DrawRows(left, top, crop.rows);
    synthetic.FillRect(left + crop.stem.left, top + crop.stem.top, left + crop.stem.right,
                       top + crop.stem.bottom);
    return synthetic;
}

TEST(NoteHeads, HollowHeadsOnPrintedLinesAreRead) {
    // half notes on staff and ledger lines copied from printed pages: the line runs through the
    // head and on beyond it on both sides, and where the head meets the stem its rows run across
    // into the stem; the line's rows are the head's own, neither leaving it nor stopping short
    const CroppedNote crops[] = {
        {"a half note's A on the second ledger line below, its stem down",
         {-95, -74, -53, -32, -11},
         3,
         {9, 48, 12, 80},
         124,
         false,
         {
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "....#######################################.....",
             "....#######################################.....",
             "....#######################################.....",
             "....#######################################.....",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "................................................",
             "........................######..................",
             "....................#############...............",
             ".................#################..............",
             "................###################.............",
             "...............############.....####............",
             ".............###########.........###............",
             ".............#########...........###............",
             "............#########.............##............",
             "...........########..............###............",
             "...........######................###............",
             "....#######################################.....",
             "....#######################################.....",
             "....#######################################.....",
             "....#######################################.....",
             ".........###...............########.............",
             ".........###..............########..............",
             ".........###............#########...............",
             ".........###...........##########...............",
             ".........####........###########..............##",
             ".........#####.....############..............###",
             ".........####################...............####",
             ".........###################................####",
             ".........###.############...................####",
             ".........###......##........................####",
             ".........###.................................###",
             ".........###..................................##",
             ".........###....................................",
             ".........###....................................",
         }},
        {"a half note's C sharp on the ledger line below, its stem up",
         {-81, -62, -43, -24, -5},
         3,
         {29, -95, 32, 0},
         126,
         true,
         {
             ".............................###......", ".............................###......",
             ".............................###......", ".............................###......",
             ".......................#.....###......", ".................###########.###......",
             "...............#################......", ".............###################......",
             "............###########.....####......", "...........##########........###......",
             "..........#########..........###......", ".........########............###......",
             ".........######..............###......", "..###################################.",
             "..###################################.", "..###################################.",
             "..###################################.", ".......###.............#######........",
             ".......###............#######.........", ".......###..........#########.........",
             ".......###........##########..........", "........###.....###########...........",
             "........#################.............", ".........###############..............",
             "...........##########.................", "......................................",
             "......................................", "......................................",
         }},
        {"a half note's D on the middle line, its stem down",
         {-22, -4, 13, 30, 47},
         2,
         {7, 26, 10, 69},
         132,
         false,
         {
             "..........................................", "..........................................",
             "..........................................", "..........................................",
             "..........................................", "....................##########............",
             ".................##############...........", "..............###########....###..........",
             ".............##########.......##..........", "............#########.........##..........",
             "...........########...........##..........", "..........########...........###..........",
             "..........######............####..........", "##########################################",
             "##########################################", ".......#####............######............",
             ".......####...........########............", ".......###...........########.............",
             ".......###.........#########..............", ".......###.......##########...............",
             ".......####....###########................", ".......################...................",
             ".......#############......................", ".......###................................",
             ".......###................................", ".......###................................",
         }},
    };
    // Each picture needs a page to itself because the line distances differ: 21 rows in the first,
    // 19 in the second, 17 or 18 in the third. The stave is found anew each time, and everything
    // measured in spaces follows from it.
    for (const CroppedNote& crop : crops) {
        SyntheticPage synthetic = DrawCroppedNote(crop, 400, 300);
        StemPage page(synthetic.image());
        ASSERT_EQ(page.staff().count(), 1) << crop.what;
        auto table = Heads(page);
        // Exactly one stem: neither the end of a ledger line nor the side of the ring may count as
        // another, and the drawn and the copied part of the stem must come out as one.
        ASSERT_EQ(table->Count(), 1) << crop.what;
        const CLocStem& stem = table->stems[0];
        // A list with a single step, so a second head read from the ledger line above or from the
        // other half of the ring fails as well as a wrong step.
        EXPECT_EQ(ChordSteps(stem), std::vector<int>{crop.step}) << crop.what << ": " << Describe(stem);
        EXPECT_EQ(stem.filled, 0) << crop.what << ": " << Describe(stem);
        EXPECT_EQ(stem.direction, crop.up ? 0 : 1) << crop.what << ": " << Describe(stem);
    }
}

TEST(NoteHeads, TheGapBetweenTwoSharpsOnALineIsNoHead) {
    // two sharps side by side across a line, copied from a printed page: the left sharp's stroke
    // stands as a stem, and the gap right of it, closed by the sharps' bars and the line, with the
    // right sharp's stroke crossing it, is no hollow head
    const CroppedNote crops[] = {
        {"two sharps beside the stem of a D on the middle line",
         {-23, -5, 12, 30, 48},
         2,
         {},
         0,
         false,
         {
             "................................##....#########...",
             "................................##.############...",
             "................................###############...",
             "..............................#################...",
             ".............................#################....",
             ".............................###############......",
             ".............................##############.......",
             ".............................##########..##.......",
             ".............................########....##.......",
             ".............................#####.......##.......",
             ".............................#####.......##.......",
             "................................##.......##.......",
             "##################################################",
             "##################################################",
             "....................##..........##.......##.......",
             "....................##..........##.......##.##....",
             "....................##..........##.......######...",
             "...........##.......##..........##.....########...",
             "...........##.......##..........##...##########...",
             "...........##.......##..........###############...",
             "...........##.......##..........###############...",
             "...........##.......##........#################...",
             "...........##.......##.......#################....",
             "...........##.......##.......###############......",
             "...........##.......##..#....##############.......",
             "...........##.......######...#########...##.......",
             "...........##......#######...#######.....##.......",
             "...........##....#########...#####.......##.......",
             "...........##.############...##.##.......##.......",
             "...........###############......##.......##.......",
             "##################################################",
             "##################################################",
             "........###############.........##.......##.......",
             "........##############..........##.......##.......",
             "........##########..##..........##.......##.......",
             "........########....##..........##.......##.......",
             "........#####.......##..........##................",
             "........#####.......##..........##................",
             "...........##.......##..........##................",
             "...........##.......##..........##................",
             "...........##.......##............................",
             "...........##.......##............................",
             "...........##.......##.##.........................",
             "...........##.......######........................",
             "...........##.....########........................",
             "...........##...##########........................",
             "...........###############........................",
             "...........###############........................",
             "##################################################",
             "##################################################",
             "........###############..................##.......",
             "........##############...................##.......",
             "........#########...##..........##.......##.......",
             "........#######.....##..........##.......##.......",
             "........#####.......##..........##.......##.......",
             "........##.##.......##..........##.......##.......",
             "...........##.......##..........##.......##.......",
             "...........##.......##..........##.......##.......",
             "...........##.......##..........##.......##.......",
             "...........##.......##..........##.......##..#....",
             "...........##.......##..........##.......######...",
             "...........##.......##..........##......#######...",
             "...........##.......##..........##....#########...",
             "...........##...................##.############...",
             "...........##...................##################",
             "...........##.................####################",
             "...........##................#################.###",
             ".............................###############...###",
             ".............................##############.......",
             ".............................##########..##.......",
             ".............................########....##.......",
             ".............................#####.......##.......",
             ".............................#####.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.##....",
             "................................##.......######...",
             "................................##.....########...",
             "................................##...##########...",
             "................................###############...",
             "................................###############...",
             "..............................#################...",
             ".............................#################....",
             ".............................###############......",
             ".............................##############.......",
             ".............................#########...##.......",
             ".............................#######.....##.......",
             ".............................#####.......##.......",
             ".............................##.##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##.......##.......",
             "................................##................",
             "................................##................",
             "................................##................",
             "................................##................",
         }},
        {"two sharps before a chord's C two ledger lines below",
         {-16, 2, 19, 37, 55},
         2,
         {},
         0,
         false,
         {
             "......................................##.......##.......",
             "......................................##.......##.......",
             "########################################################",
             "########################################################",
             "......................................##.......##..#....",
             "......................................##.......######...",
             "......................................##......#######...",
             "......................................##....#########...",
             "......................................##.############...",
             "......................................###############...",
             "....................................#################...",
             "...................................#################....",
             "...................................###############......",
             "...................................##############.......",
             "...................................##########..##.......",
             "...................................########....##.......",
             "...................................#####.......##.......",
             "...................................#####.......##.......",
             "......................................##.......##.......",
             "########################################################",
             "########################################################",
             ".........................##...........##.......##.......",
             ".........................##...........##.......##.##....",
             ".........................##...........##.......######...",
             "................##.......##...........##.....########...",
             "................##.......##...........##...##########...",
             "................##.......##...........###############...",
             "................##.......##...........###############...",
             "................##.......##.........#################...",
             "................##.......##........#################....",
             "................##.......##........###############......",
             "................##.......##..#.....##############.......",
             "................##.......######....#########...##.......",
             "................##......#######....#######.....##.......",
             "................##....#########....#####.......##.......",
             "................##.############....##.##.......##.......",
             "................###############.......##.......##.......",
             "########################################################",
             "########################################################",
             ".............###############..........##.......##.......",
             ".............##############...........##.......##.......",
             ".............##########..##...........##.......##.......",
             ".............########....##...........##.......##.......",
             ".............#####.......##...........##................",
             ".............#####.......##...........##................",
             "................##.......##...........##................",
             "................##.......##...........##................",
             "................##.......##.............................",
             "................##.......##.............................",
             "................##.......##.##..........................",
             "................##.......######.........................",
             "................##.....########.........................",
             "................##...##########.........................",
             "................###############.........................",
             "................###############.........................",
             "########################################################",
             "########################################################",
             ".............###############...................##.......",
             ".............##############....................##.......",
             ".............#########...##...........##.......##.......",
             ".............#######.....##...........##.......##.......",
             ".............#####.......##...........##.......##.......",
             ".............##.##.......##...........##.......##.......",
             "................##.......##...........##.......##.......",
             "................##.......##...........##.......##.......",
             "................##.......##...........##.......##.......",
             "................##.......##...........##.......##..#....",
             "................##.......##...........##.......######...",
             "................##.......##...........##......#######...",
             "................##.......##...........##....#########...",
             "................##....................##.############...",
             "................##....................###############...",
             "................##..................####################",
             "................##.................#####################",
             "...................................###############..####",
             "...................................##############...####",
             "...................................##########..##.......",
             "...................................########....##.......",
             "...................................#####.......##.......",
             "...................................#####.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.##....",
             "......................................##.......######...",
             "......................................##.....########...",
             "......................................##...##########...",
             "......................................###############...",
             "......................................###############...",
             "....................................#################...",
             "...................................#################....",
             "...................................###############......",
             "...................................##############.......",
             "...................................#########...##.......",
             "...................................#######.....##.......",
             "...................................#####.......##.......",
             "...................................##.##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##.......##.......",
             "......................................##................",
             "......................................##................",
             "......................................##................",
             "......................................##................",
         }},
    };
    // These pictures have no stem to add, so their empty rectangle draws nothing, and all the ink
    // besides the stave comes from the rows.
    for (const CroppedNote& crop : crops) {
        SyntheticPage synthetic = DrawCroppedNote(crop, 400, 300);
        StemPage page(synthetic.image());
        ASSERT_EQ(page.staff().count(), 1) << crop.what;
        auto table = Heads(page);
        // At least one stroke of the sharps has to arrive as a stem. Without this the loop below
        // could run over an empty table and the test would pass without having tried any head. The
        // exact number is left open, as only the absence of heads matters.
        ASSERT_GE(table->Count(), 1) << crop.what;
        for (int i = 0; i < table->Count(); ++i)
            EXPECT_EQ(table->stems[i].noteCount, 0) << crop.what << ": " << Describe(table->stems[i]);
    }
}

TEST(NoteHeads, AHollowRingUnderABarIsNoHead) {
    SyntheticPage synthetic = OneStave();
    const SyntheticPage::Stave& stave = synthetic.staves()[0];
    // a hollow ring on a stem up with a bar half a head wide rising from its top: the ink above is
    // no head a third away (nor a filled head of any step), and the ring is no head
    const int cases[] = {128, 129, 130, 131};
    double x = 300;
    for (int step : cases) {
        synthetic.AddHead(0, x, step, false);
        synthetic.AddStem(0, x, step, true, 70);
        // The bar is 12 columns wide, about half of a head's 23.56, and reaches from 40 rows above
        // the ring's centre to 6 above it. The place a third higher lies 20 rows up, so it is
        // inside the bar and holds ink without the width of a head.
        synthetic.FillRect(x - 6, stave.StepY(step) - 40, x + 6, stave.StepY(step) - 6);
        x += 200;
    }
    StemPage page(synthetic.image());
    auto table = Heads(page);
    // All four strokes must still be listed as stems; it is just their heads that are refused. A
    // shorter table would mean that the strokes were lost earlier and the heads never tried.
    ASSERT_EQ(table->Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < table->Count(); ++i)
        EXPECT_EQ(table->stems[i].noteCount, 0) << Describe(table->stems[i]);
}

TEST(NoteHeads, AStemUpWithItsHeadAtTheTopLosesIt) {
    SyntheticPage synthetic = OneStave();
    // a head with its stem on the right going down: read as a stem up, its head at the wrong end
    const double rx = 20 * 0.62 * 0.95;
    // The head alone, without AddNote, because AddNote would place the stem on the side that fits
    // its direction.
    synthetic.AddHead(0, 300, 131, true);
    const double y = synthetic.staves()[0].StepY(131);
    // The stem covers the last 2.5 columns of the head, 309.28 to 311.78, and runs 70 rows down
    // from its centre. A head on the left belongs to a stem up, which carries it at the bottom,
    // but here it is at the top.
    synthetic.FillRect(300 + rx - 2.5, y, 300 + rx, y + 70);
    // the same head with a proper stem keeps it
    synthetic.AddNote(0, 600, 131, true, true);
    StemPage page(synthetic.image());
    auto table = Heads(page);
    ASSERT_EQ(table->Count(), 2);
    // The stem stays in the table with no heads and is marked as not recognised. The second note
    // has the same step, kind and side and keeps its head, so the end of the stem is what decides.
    EXPECT_EQ(table->stems[0].noteCount, 0) << Describe(table->stems[0]);
    EXPECT_EQ(table->stems[0].recognised, 0);
    EXPECT_EQ(table->stems[1].noteCount, 1) << Describe(table->stems[1]);
}

TEST(NoteHeads, ASolidBlockIsAFilledHeadWithoutTheFuzzyTest) {
    SyntheticPage synthetic = OneStave();
    const double y = synthetic.staves()[0].StepY(131);
    // a block one space high and wide as a head, the stem on its right going up
    synthetic.FillRect(300, y - 10, 322, y + 10);
    // The stem takes the last 2.5 columns of the block and rises 70 rows from its centre, which
    // puts the block on the left at the lower end, the proper place for a stem up.
    synthetic.FillRect(319.5, y - 70, 322, y);
    StemPage page(synthetic.image());
    auto table = Heads(page);
    ASSERT_EQ(table->Count(), 1);
    const CLocStem& stem = table->stems[0];
    ASSERT_EQ(stem.noteCount, 1) << Describe(stem);
    EXPECT_EQ(stem.notes[0].step, 131);
    EXPECT_EQ(stem.notes[0].filled, 1);
    // A score of exactly 1 is the sign that the shortcut was taken, so the comparison is not
    // loosened to a range.
    EXPECT_DOUBLE_EQ(stem.notes[0].score, 1.0);
}

TEST(NoteHeads, ALongStemMakesFiftySixTriesAndNoMore) {
    SyntheticPage synthetic = OneStave();
    StemPage page(synthetic.image());
    ASSERT_EQ(page.staff().count(), 1);
    // The stem is built by hand and not taken from a table. The page has no notes; it supplies
    // just the image and the measures of its stave, and Reset ties the stem to it before any tries
    // are made.
    CLocStem stem;
    stem.Reset(&page);
    CStaveParams params = page.Params(0);
    // from nine spaces above the stave to nine below: 33 line positions, 66 places a side
    stem.stem = RECT{600, 120, 603, 560};
    // The return value and tryCount give the same number. A single side offers more places than
    // the 56 there is room for, so the limit has to hold before the left side is through; a stem
    // this long must not write beyond the array.
    EXPECT_EQ(stem.MakeHeadTries(params), CLocStem::kTries);
    EXPECT_EQ(stem.tryCount, 56);
    // the left side's tries come first, top to bottom, lines and spaces alternating
    EXPECT_EQ(stem.tries[0].side, 0);
    // Going down the page lowers the step by one and moves the rectangle down. Anything that reads
    // the tries in sequence can take neighbours as neighbouring steps on the same side.
    EXPECT_EQ(stem.tries[1].step, stem.tries[0].step - 1);
    EXPECT_EQ(stem.tries[1].rect.top > stem.tries[0].rect.top, true);
}

// A stem 80 high at x 500..503 from y 300 with two heads on step 131 (rows 340..358): one on each
// side, their scores and kinds as given.
CLocStem TwoHeads(int top, bool leftFilled, bool rightFilled, double leftScore, double rightScore) {
    // Fills in by hand what recognition would have left behind, so the conflict rules can be
    // tested without an image. The heads keep their rows whatever TOP is; moving the stem alone
    // decides which of its ends they are near.
    CLocStem stem;
    stem.stem = RECT{500, top, 503, top + 80};
    CLocNote& l = stem.notes[0];
    l.used = 1, l.left = 1, l.step = 131, l.filled = leftFilled, l.score = leftScore;
    // Each head is 22 columns by 18 rows and touches the stem: the left one ends at 500, where the
    // stem begins, and the right one begins at 503, where it ends.
    l.head = RECT{478, 340, 500, 358};
    CLocNote& r = stem.notes[1];
    r.used = 1, r.left = 0, r.step = 131, r.filled = rightFilled, r.score = rightScore;
    r.head = RECT{503, 340, 525, 358};
    // The counts have to agree with the entries filled in above: two heads in all, one for each
    // side. Nothing else sets them here.
    stem.noteCount = 2;
    stem.leftCount = stem.rightCount = 1;
    return stem;
}

TEST(HeadConflicts, TwoHeadsOnOneStepKeepTheOneAtTheStemsEnd) {
    CStaveParams params;
    // The height of the stave, four spaces of 20. The rules measure a stem against it to tell
    // short from long, so the 80 rows of TwoHeads count as short.
    params.height = 80;
    const struct {
        int top;
        const char* kept;  // L, R or LR
    } cases[] = {
        {335, "R"},  // centre 349 less than a head height below the top: the left one goes
        {280, "L"},  // centre less than a head height above the bottom (360): the right one goes
        {300, "L"},  // in between both would stay, but the stem is short: the better one (left)
    };
    for (const auto& c : cases) {
        // The left head always has the better score. That makes the first case the telling one:
        // the right head is kept against the score, because the stem starts at 335, only 14 rows
        // above the centre at 349, and a head height is 18. With the top at 280 the end at 360 is
        // 11 rows below the centre.
        CLocStem stem = TwoHeads(c.top, true, true, 0.95, 0.93);
        stem.ResolveHeadConflicts(params);
        std::string kept;
        for (int i = 0; i < stem.noteCount; ++i) kept += stem.notes[i].left ? "L" : "R";
        EXPECT_EQ(kept, c.kept) << c.top;
    }
    // a long stem keeps both heads of a step in its middle
    CLocStem stem = TwoHeads(200, true, true, 0.95, 0.93);
    // TwoHeads ends this stem at 280, above the heads at 340, so the lower end is moved. From 200
    // to 500 the centre at 349 is about 150 rows from either end, far more than a head height, and
    // 300 rows is well over the stave's 80.
    stem.stem.bottom = 500;
    stem.ResolveHeadConflicts(params);
    EXPECT_EQ(stem.noteCount, 2);
}

TEST(HeadConflicts, OverlappingTriesLeaveTheBestAndHollowSplitsStayHollow) {
    CStaveParams params;
    params.height = 80;
    CLocStem stem;
    // A stem 160 rows high, twice the stave height set above, and therefore not subject to the
    // choice made for short stems.
    stem.stem = RECT{500, 200, 503, 360};
    // three tries on one side read hollow, filled, hollow on successive steps
    const struct {
        int step, filled;
        double score;
    } heads[] = {{131, 0, 0.93}, {130, 1, 0.99}, {129, 0, 0.95}};
    for (int i = 0; i < 3; ++i) {
        CLocNote& n = stem.notes[i];
        n.used = 1, n.left = 1, n.step = heads[i].step, n.filled = heads[i].filled, n.score = heads[i].score;
        // Each rectangle is 18 rows high and 10 below the one before, so neighbours overlap by 8
        // rows, while the first ends at 318 and the third begins at 320. The two hollow heads can
        // stand together; the filled one collides with both.
        n.head = RECT{478, 300 + 10 * i, 500, 318 + 10 * i};
    }
    // All three are on the left, so the side count equals the total and the right count is left as
    // it was.
    stem.noteCount = 3;
    stem.leftCount = 3;
    stem.ResolveHeadConflicts(params);
    // the filled reading goes; the two hollow heads a third apart both stay
    ASSERT_EQ(stem.noteCount, 2);
    // The filled reading had the best score, 0.99, and is dropped all the same: between two hollow
    // ones it is the ink where their rings meet. The remaining heads move together, so 129 goes
    // from index 2 to index 1, and the kind of the stem follows from the heads left.
    EXPECT_EQ(stem.notes[0].step, 131);
    EXPECT_EQ(stem.notes[1].step, 129);
    EXPECT_EQ(stem.filled, 0);

    // two filled tries one step apart on one side, scores within 0.001: a stem up keeps the
    // higher, a stem down the lower; a clearly better score wins either way
    const struct {
        int direction;  // from the heads: a stem down has its heads on the right
        double upper, lower;
        int kept;
    } cases[] = {{0, 0.9500, 0.9505, 131}, {1, 0.9500, 0.9505, 130}, {0, 0.90, 0.95, 130}};
    for (const auto& c : cases) {
        CLocStem pair;
        // A new stem for each case, since resolving the conflicts changes the heads and the counts
        // in place.
        pair.stem = RECT{500, 200, 503, 360};
        for (int i = 0; i < 2; ++i) {
            CLocNote& n = pair.notes[i];
            // The upper head is at index 0 on step 131, the lower at index 1 on 130. The direction
            // reaches the stem through the left flag and the side counts; the rectangles are the
            // same in all cases.
            n.used = 1, n.left = c.direction == 0, n.step = 131 - i, n.filled = 1;
            n.score = i == 0 ? c.upper : c.lower;
            // The two rectangles cover rows 300 to 318 and 310 to 328. They overlap, so only one
            // of the heads can stay.
            n.head = RECT{478, 300 + 10 * i, 500, 318 + 10 * i};
        }
        pair.noteCount = 2;
        (c.direction == 0 ? pair.leftCount : pair.rightCount) = 2;
        pair.ResolveHeadConflicts(params);
        ASSERT_EQ(pair.noteCount, 1);
        // In the first two cases the scores differ by 0.0005 and the lower head is slightly better
        // in both, yet the stem up keeps 131: within the margin the direction decides. In the
        // third the gap is 0.05, and the score wins against the direction.
        EXPECT_EQ(pair.notes[0].step, c.kept) << c.direction << " " << c.upper;
    }
}

TEST(HeadWidths, EstimatesFollowTheColumnProfile) {
    // a filled head 20 wide in a try, then paper
    const int filled[] = {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18,
                          18, 18, 18, 18, 18, 18, 0,  0,  0,  0,  0,  0,  0,  0};
    // The profile has one entry for each of its 28 columns, and that number must match the array.
    // The first twenty hold 18 each and the last eight nothing, so the width ends at the first
    // empty column, 20.
    EXPECT_EQ(CLocStem::EstimateFilledWidth(filled, 28, 20, 18), 20);
    // a hollow head 22 wide: full sides, a thin ring between
    const int hollow[] = {16, 16, 16, 7, 6,  6,  6,  6,  6, 6, 6, 6, 6, 6,
                          6,  6,  6,  7, 16, 16, 16, 16, 1, 1, 1, 1, 1, 1};
    // The sides are 3 and 4 columns of 16, with 15 columns of 6 or 7 between them: 3 + 15 + 4 =
    // 22. The drop at the fourth column must not be taken for the end of the head, and the single
    // pixels in the last six columns must not be added to it.
    EXPECT_EQ(CLocStem::EstimateHollowWidth(hollow, 28, 22), 22);
}

}  // namespace note_heads_test
