// Chords and stem conflicts on stem records filled by hand: two-voice stems split, neighbouring
// stems merged or cut, stray heads dropped, heads re-stepped on a neighbouring stave, stems
// finished; and the container's passes over them: the flag vote, the cross-stave copies and the
// one copy kept of a stem two staves hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/symbols/recognized_mask.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace chords_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// Staves of height 80 (line distance 20); a head is 26 wide and 20 high, a stem 3 wide.
constexpr int kH = 80;
constexpr int kHeadW = 26, kHeadH = 20, kStemW = 3;

struct Head {
    int centre;  // y of the head's middle
    int step;
    bool left;
    bool filled = true;
};

// A stem at X from TOP to BOTTOM with HEADS, sorted and bounded as the head search leaves it.
CLocStem MakeStem(int x, int top, int bottom, const std::vector<Head>& heads,
                  const ILocOwner* owner = nullptr) {
    CLocStem s;
    s.SetOwner(owner);
    s.stem = RECT{x, top, x + kStemW, bottom};
    s.recognised = 1;
    // the left heads first, each side from the highest step down
    std::vector<Head> sorted = heads;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Head& a, const Head& b) {
        return a.left != b.left ? a.left : a.step > b.step;
    });
    for (const Head& h : sorted) {
        CLocNote& n = s.notes[s.noteCount++];
        n.used = 1;
        n.left = h.left ? 1 : 0;
        n.filled = h.filled ? 1 : 0;
        n.step = h.step;
        n.score = 0.9;
        n.head = h.left ? RECT{x - kHeadW, h.centre - kHeadH / 2, x, h.centre + kHeadH / 2}
                        : RECT{x + kStemW, h.centre - kHeadH / 2, x + kStemW + kHeadW, h.centre + kHeadH / 2};
    }
    s.SortNotes();
    s.UpdateBounds(true);
    s.DecideDirection();
    return s;
}

// The steps of a stem's heads from the highest, "L"/"R" for their side.
std::string Steps(CLocStem& s) {
    s.SortNotes();
    std::string out;
    for (int i = 0; i < s.noteCount; ++i)
        out += (i ? " " : "") + std::to_string(s.order[i]->step) + (s.order[i]->left ? "L" : "R");
    return out;
}

// A stave record whose top line lies at TOP, from x 0 to 2000, and parameters of height 80 on it.
struct Stave {
    explicit Stave(int top, int splitFlags = 0, bool ossia = false, int startX = 0, int endX = 2000) {
        record.columnCount = 2;
        record.startX = startX;
        record.endX = endX;
        record.spacing = kH / 4;
        record.splitFlags = splitFlags;
        record.reserved[2] = ossia ? 1 : 0;
        record.columns[0].x = startX;
        record.columns[1].x = endX;
        for (int l = 0; l < 5; ++l) record.columns[0].y[l] = record.columns[1].y[l] = top + l * kH / 4;
        params.setUp = 1;
        params.stave = &record;
        params.height = kH;
        params.slope = 0;
    }
    Stave(const Stave&) = delete;
    StaveRecord record{};
    CStaveParams params;
};

// A blank page area for the ink the split and merge searches look at (a stave far to the left).
struct BlankPage {
    BlankPage() : synthetic(2600, 1200) {
        synthetic.AddStave(100, 100, 600);
        page = std::make_unique<StemPage>(synthetic.image());
    }
    SyntheticPage synthetic;
    std::unique_ptr<StemPage> page;
};

// ---------------------------------------------------------------- two voices on one stem

TEST(Chords, ATwoVoiceStemSplitsInTheSmallestGapBetweenItsHeads) {
    BlankPage blank;
    // no unison and no ink across the stem between the heads: 100, 140 | 150
    CLocStem s =
        MakeStem(1500, 40, 230, {{100, 136, true}, {140, 132, true}, {150, 131, false}}, blank.page.get());
    s.counts[CLocStem::kBottom].left = 1;
    s.lines[CLocStem::kBottom].present = 1;
    CLocStem lower;
    lower.Reset(blank.page.get());
    s.SplitSharedStem(lower);
    EXPECT_EQ(s.stem.bottom, 145);
    EXPECT_EQ(lower.stem.top, 146);
    EXPECT_EQ(lower.stem.bottom, 230);
    EXPECT_EQ(Steps(s), "136L 132L");
    EXPECT_EQ(Steps(lower), "131R");
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(lower.direction, 1);
    EXPECT_EQ(lower.recognised, 1);
    // the beam of the bottom end goes with the lower voice
    EXPECT_EQ(lower.counts[CLocStem::kBottom].left, 1);
    EXPECT_EQ(lower.lines[CLocStem::kBottom].present, 1);
    EXPECT_FALSE(s.counts[CLocStem::kBottom].Any());
    EXPECT_EQ(s.lines[CLocStem::kBottom].present, 0);
}

TEST(Chords, AUnisonSplitsBetweenItsHeadsAndItsRightHeadGoesDown) {
    BlankPage blank;
    CLocStem s =
        MakeStem(1500, 40, 260, {{100, 134, true}, {150, 131, true}, {152, 131, false}}, blank.page.get());
    CLocStem lower;
    lower.Reset(blank.page.get());
    s.SplitSharedStem(lower);
    EXPECT_EQ(s.stem.bottom, 151);
    EXPECT_EQ(Steps(s), "134L 131L");
    EXPECT_EQ(Steps(lower), "131R");
}

TEST(Chords, AChordOfBothKindsSplitsByKind) {
    BlankPage blank;
    // hollow heads left above, filled heads right below: the filled ones move down
    CLocStem s =
        MakeStem(1500, 40, 260,
                 {{100, 134, true, false}, {120, 132, true, false}, {170, 129, false}, {190, 127, false}},
                 blank.page.get());
    CLocStem lower;
    lower.Reset(blank.page.get());
    s.SplitSharedStem(lower);
    EXPECT_EQ(Steps(s), "134L 132L");
    EXPECT_EQ(Steps(lower), "129R 127R");
    EXPECT_EQ(s.stem.bottom, 130 - 10);   // the hollow heads' bottom less half a head
    EXPECT_EQ(lower.stem.top, 160 + 10);  // the filled heads' top plus half a head
}

// ---------------------------------------------------------------- stems sharing heads

TEST(Chords, TwoStemsOfOneDirectionWithEqualEvidenceKeepTheRightOneUpAndTheLeftOneDown) {
    Stave stave(400);
    const struct {
        int direction;
        int goingLeft;  // 1: the left stem goes
    } cases[] = {{0, 1}, {1, 0}};
    for (const auto& c : cases) {
        // the same chord claimed by two stems two pixels apart
        const bool left = c.direction == 0;
        const int top = c.direction == 0 ? 300 : 440, bottom = c.direction == 0 ? 470 : 610;
        const int y = c.direction == 0 ? 460 : 450;
        CLocStem a = MakeStem(1000, top, bottom, {{y, 130, left}, {y - 20, 132, left}});
        CLocStem b = MakeStem(1002, top, bottom, {{y, 130, left}, {y - 20, 132, left}});
        a.direction = b.direction = c.direction;
        for (int order = 0; order < 2; ++order) {
            CLocStem first = order == 0 ? a : b, second = order == 0 ? b : a;
            int out = -1;
            ASSERT_EQ(first.MergeWith(second, &out, stave.params), 1) << c.direction;
            const bool firstIsLeft = order == 0;
            EXPECT_EQ(out == 1, firstIsLeft == (c.goingLeft == 1)) << c.direction << " " << order;
        }
    }
}

TEST(Chords, StemsOfOppositeDirectionsWithUnequalEvidenceTakeTheSharedHeadsFromTheWeakerOne) {
    Stave stave(400);
    // a long stem up with its chord at the bottom; a short stem down just left of it claiming
    // its top head and one more of its own
    CLocStem up = MakeStem(1000, 300, 470, {{460, 130, true}, {420, 134, true}});
    CLocStem down = MakeStem(1000 - kHeadW - kStemW, 410, 490, {{420, 134, false}, {480, 128, false}});
    int out = -1;
    EXPECT_EQ(up.MergeWith(down, &out, stave.params), 0);
    EXPECT_EQ(Steps(up), "134L 130L");
    EXPECT_EQ(Steps(down), "128R");
    // the other way round the weaker stem is the one asked
    CLocStem up2 = MakeStem(1000, 300, 470, {{460, 130, true}, {420, 134, true}});
    CLocStem down2 = MakeStem(1000 - kHeadW - kStemW, 410, 490, {{420, 134, false}, {480, 128, false}});
    EXPECT_EQ(down2.MergeWith(up2, &out, stave.params), 0);
    EXPECT_EQ(Steps(up2), "134L 130L");
    EXPECT_EQ(Steps(down2), "128R");
}

TEST(Chords, StrayHeadsFollowTheSecondsRule) {
    const struct {
        std::vector<Head> heads;
        int direction;
        std::string kept;
    } cases[] = {
        // a second on both sides of a stem up stays
        {{{450, 130, true}, {445, 131, false}}, 0, "131R 130L"},
        // both left: the one nearer the free end goes
        {{{450, 130, true}, {445, 131, true}}, 0, "130L"},
        // a stem down walks from its highest head: a right head first, a left unison goes
        {{{450, 133, false}, {450, 133, true}, {470, 131, false}}, 1, "133R 131R"},
        // a single head on the wrong side goes
        {{{450, 130, false}}, 0, ""},
    };
    for (const auto& c : cases) {
        CLocStem s = MakeStem(1000, 300, 480, c.heads);
        s.direction = c.direction;
        s.DropStrayHeads(nullptr);
        EXPECT_EQ(Steps(s), c.kept);
    }
}

TEST(Chords, AnAccidentalOfTheRightStemCutsTheLeftStemOrDropsIt) {
    Stave stave(400);
    // the right stem's sharp crosses the lower part of the left stem
    CLocStem left = MakeStem(1000, 280, 470, {{300, 140, false}});
    left.direction = 1;
    CLocStem right = MakeStem(1030, 300, 480, {{460, 130, true}});
    right.notes[0].sideKind = 128;
    right.notes[0].sideRect = RECT{990, 440, 1002, 480};
    int out = -1;
    EXPECT_EQ(left.CutByNeighbourAccidental(right, &out, stave.params), 0);
    EXPECT_EQ(left.stem.bottom, 440);
    EXPECT_EQ(left.noteCount, 1);
    // cut from below into a short stem it goes, and it is the one asked
    CLocStem shortLeft = MakeStem(1000, 400, 470, {{420, 135, false}});
    right.notes[0].sideRect = RECT{990, 430, 1002, 480};
    EXPECT_EQ(shortLeft.CutByNeighbourAccidental(right, &out, stave.params), 1);
    EXPECT_EQ(out, 1);
    // overlapping stems are left alone
    CLocStem over = MakeStem(1031, 280, 470, {{300, 140, false}});
    EXPECT_EQ(over.CutByNeighbourAccidental(right, &out, stave.params), 0);
    EXPECT_EQ(over.stem.bottom, 470);
}

// The left stem's two flags, their lower one hanging beside the right head, read as its
// accidental: a symbol lying within the flags is dropped and the stem keeps its length; one
// reaching well past them cuts the stem as any accidental does.
TEST(Chords, AFlagReadAsTheRightHeadsAccidentalIsNoAccidental) {
    Stave stave(400);
    const struct {
        RECT symbol;
        int result;
        LONG stemTop;
        int sideKind;
    } cases[] = {{{1000, 300, 1024, 405}, 0, 280, -1}, {{1000, 300, 1024, 480}, 1, 280, 32}};
    for (const auto& c : cases) {
        CLocStem left = MakeStem(1000, 280, 470, {{460, 126, true}});
        left.direction = 0;
        left.flagCount = 2;
        left.flagRect = RECT{1003, 280, 1025, 400};
        CLocStem right = MakeStem(1060, 300, 480, {{460, 128, true}});
        right.notes[0].sideKind = 32;
        right.notes[0].sideRect = c.symbol;
        int out = -1;
        EXPECT_EQ(left.CutByNeighbourAccidental(right, &out, stave.params), c.result) << c.result;
        EXPECT_EQ(left.stem.top, c.stemTop) << c.result;
        EXPECT_EQ(right.notes[0].sideKind, c.sideKind) << c.result;
    }
}

TEST(Chords, AFlagReadAsAStemWithHeadsBesideItGoes) {
    Stave stave(400);
    CLocStem flagged = MakeStem(1000, 300, 470, {{460, 130, true}});
    flagged.direction = 0;
    flagged.flagCount = 1;
    flagged.flagRect = RECT{1003, 300, 1030, 360};
    // a stroke of the flag's curl just right of the stem, with a "head" left of it
    CLocStem curl = MakeStem(1010, 310, 350, {{330, 139, true}});
    curl.direction = 0;
    int out = -1;
    EXPECT_EQ(curl.ResolveFlagOverlap(flagged, &out, stave.params), 1);
    EXPECT_EQ(out, 1);
}

TEST(Chords, AnAccidentalFoundForTwoStemsStaysWithOne) {
    Stave stave(400);
    CLocStem a = MakeStem(1000, 300, 470, {{460, 130, true}});
    CLocStem b = MakeStem(1040, 300, 470, {{460, 130, true}});
    a.notes[0].sideKind = 32, a.notes[0].sideRect = RECT{960, 430, 972, 470};
    b.notes[0].sideKind = 32, b.notes[0].sideRect = RECT{962, 430, 974, 470};
    SuppressOverlappingSymbols(a, b, stave.params);
    EXPECT_EQ(a.notes[0].sideKind, -1);
    EXPECT_EQ(b.notes[0].sideKind, 32);
}

TEST(Chords, AForeignSymbolYieldsToAnAccidentalCloseToItsHead) {
    const struct {
        int symbolLeft;  // the accidental is 12 wide, its head starts at 974 and is 26 wide
        RECT foreign;
        int result, out, kind;
    } cases[] = {
        {950, RECT{940, 440, 960, 480}, 1, 1, 128},  // 12 from the head: the foreign one yields
        {930, RECT{920, 440, 940, 480}, 1, 0, -1},   // 32 from it: the accidental goes
        {930, RECT{800, 440, 820, 480}, 0, 0, 128},  // not under the foreign rectangle
    };
    for (const auto& c : cases) {
        CLocStem s = MakeStem(1000, 300, 470, {{460, 130, true}});
        s.notes[0].sideKind = 128;
        s.notes[0].sideRect = RECT{c.symbolLeft, 440, c.symbolLeft + 12, 480};
        int out = -1;
        EXPECT_EQ(s.RemoveSideSymbolsUnder(c.foreign, &out), c.result) << c.symbolLeft;
        EXPECT_EQ(out, c.out) << c.symbolLeft;
        EXPECT_EQ(s.notes[0].sideKind, c.kind) << c.symbolLeft;
    }
}

// ---------------------------------------------------------------- finishing

TEST(Chords, FinishingKeepsFilledHeadsAndDropsStemsWhoseHeadsSitAtTheWrongEnd) {
    Stave stave(400);
    const struct {
        std::vector<Head> heads;
        int top, bottom;
        int result;
        std::string kept;
    } cases[] = {
        // filled 136 and 134, hollow 128: the filled heads stay
        {{{400, 136, true}, {420, 134, true}, {480, 128, true, false}}, 250, 480, 0, "136L 134L"},
        // a single head at the top of a stem up
        {{{265, 145, true}}, 250, 400, 1, ""},
        // a short stem up whose head sits at its top
        {{{420, 134, true}}, 410, 460, 1, ""},
        // a stem no longer than three eighths of the stave
        {{{430, 133, true}}, 410, 440, 1, ""},
    };
    for (const auto& c : cases) {
        CLocStem s = MakeStem(1000, c.top, c.bottom, c.heads);
        EXPECT_EQ(s.FinishStem(stave.params), c.result) << c.kept;
        if (c.result == 0) {
            EXPECT_EQ(Steps(s), c.kept);
            EXPECT_EQ(s.filled, 1);
            // the stem ends at its heads
            EXPECT_EQ(s.stem.bottom, s.headsRect.bottom);
        }
    }
}

// ---------------------------------------------------------------- marking

TEST(Chords, MarkingErasesTheStemItsHeadsAndSymbolsAndLaterOnlyNewSymbols) {
    SyntheticPage sheet(1200, 700);
    sheet.AddStave(100, 300, 1100, 20, 2);
    sheet.FillRect(603, 200, 606, 352);  // the stem
    sheet.FillRect(577, 342, 603, 358);  // its head, in the lowest space
    sheet.FillRect(550, 330, 562, 370);  // a sharp
    sheet.FillRect(800, 200, 803, 352);  // another stem, not marked
    StemPage page(sheet.image());
    ASSERT_EQ(page.staff().count(), 1);
    CRecognizedMask mask;
    mask.BindRunImage(&page.recognizer().Rle());
    mask.Build(page.recognizer().Page(), ly::GetImageBits(page.staff().page()), *page.recognizer().Staves(),
               3);
    auto ink = [&](int x, int y) { return imgtest::Pixel(page.staff().page(), y, x) == 0; };
    CStaveParams params = page.Params(0);

    CLocStem s = MakeStem(603, 200, 352, {{350, 129, true}}, &page);
    s.notes[0].head = RECT{577, 342, 603, 358};
    s.notes[0].sideKind = 128;
    s.notes[0].sideRect = RECT{550, 330, 562, 370};
    s.UpdateBounds(true);
    // a search of the erased page finds nothing new: its symbol stays
    EXPECT_EQ(s.MarkStem(mask, 1, params), 1);
    EXPECT_TRUE(ink(555, 335));
    EXPECT_EQ(s.MarkStem(mask, 0, params), 1);
    for (const POINT p : {POINT{604, 250}, POINT{590, 350}, POINT{555, 335}})
        EXPECT_FALSE(ink(p.x, p.y)) << p.x;
    EXPECT_TRUE(ink(801, 250));
}

// ---------------------------------------------------------------- heads on another stave

TEST(Chords, HeadsOnTheStaveAboveTakeItsOffsetAndSteps) {
    Stave upper(200);  // lines 200 .. 280
    // heads at 230 and 290 lie on the upper stave (290 within half a head of its bottom line),
    // the head at 460 does not
    CLocStem q = MakeStem(1000, 220, 470, {{230, 149, true}, {290, 143, true}, {460, 130, true}});
    CLocStem p = MakeStem(1000, 220, 470, {{230, 133, true}});
    q.AssignHeadStaves(p, upper.params, 1);
    q.SortNotes();
    EXPECT_EQ(q.order[0]->staveOffset, -1);
    EXPECT_EQ(q.order[0]->step, 133);  // the copy's head
    EXPECT_EQ(q.order[1]->staveOffset, -1);
    EXPECT_EQ(q.order[1]->step, 127);  // one space below the bottom line: (5 - 10) / 10 rounded down
    EXPECT_EQ(q.order[2]->staveOffset, 0);
    EXPECT_EQ(q.order[2]->step, 130);
}

// ---------------------------------------------------------------- the container's passes

struct Container {
    Container() : c(nullptr, nullptr) {}
    // stems with heads are finished against PAGE's recogniser (their marks are searched there)
    explicit Container(StemPage& page) : c(&page.recognizer().Rle(), &page.recognizer()) {}
    CLocStemTable& Table(int s, Stave& stave) {
        CLocStemTable& t = *c.GetStaveStems(s);
        t.params = stave.params;
        return t;
    }
    CLocContainer c;
};

TEST(StemPostProcessing, TheSmallerFlagGroupLosesItsFlags) {
    const struct {
        int set, clear;
        int flaggedAfter;  // markers set first
        bool setKept;
    } cases[] = {{1, 3, 3, false}, {4, 0, 4, true}, {2, 2, 2, true}, {3, 1, 3, true}};
    for (const auto& c : cases) {
        Container box;
        Stave stave(400);
        CLocStemTable& t = box.Table(0, stave);
        for (int i = 0; i < c.set + c.clear; ++i) {
            CLocStem s = MakeStem(200 + 150 * i, 300, 470, {{460, 130, true}});
            s.flagCount = 1;
            s.flagRect = RECT{s.stem.right, 300, s.stem.right + 15, 360};
            s.flagMarker = i < c.set ? 1 : 0;
            t.InsertStem(t.Count(), s);
        }
        box.c.PostProcessStems();
        ASSERT_EQ(t.Count(), c.set + c.clear);
        int flagged = 0;
        for (int i = 0; i < t.Count(); ++i) {
            flagged += t.stems[i].flagCount > 0;
            if (t.stems[i].flagMarker)
                EXPECT_EQ(t.stems[i].flagCount > 0, c.setKept) << c.set << "/" << c.clear;
            if (t.stems[i].flagCount == 0) EXPECT_TRUE(IsEmptyLocRect(t.stems[i].flagRect));
        }
        EXPECT_EQ(flagged, c.flaggedAfter) << c.set << "/" << c.clear;
    }
}

TEST(StemPostProcessing, AStemWithoutHeadsGoesAndATwoVoiceStemBecomesTwo) {
    BlankPage blank;
    Container box(*blank.page);
    Stave stave(400);
    CLocStemTable& t = box.Table(0, stave);
    t.InsertStem(0, MakeStem(1500, 300, 600, {{420, 134, true}, {450, 131, false}}, blank.page.get()));
    CLocStem empty;
    empty.stem = RECT{1700, 300, 1703, 470};
    t.InsertStem(1, empty);
    box.c.PostProcessStems();
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(Steps(t.stems[0]), "134L");
    EXPECT_EQ(t.stems[0].direction, 0);
    EXPECT_EQ(Steps(t.stems[1]), "131R");
    EXPECT_EQ(t.stems[1].direction, 1);
}

// A grand staff: stave 0's lines at 200 .. 280, stave 1's at 400 .. 480; the gap's middle is 340.
TEST(CrossStaveStems, StemsReachingPastTheGapsMiddleAreCopiedIntoTheOtherStave) {
    const struct {
        int stave, top, bottom;
        int copiedInto;  // -1: none
    } cases[] = {
        {1, 300, 430, 0},   // above the gap's middle, its bottom above its own stave's middle
        {1, 300, 470, 0},   // reaching into the upper stave's lower half
        {1, 350, 470, -1},  // not past the middle
        {0, 250, 360, 1},   // from above, reaching far enough down
        {0, 210, 300, -1},
    };
    for (const auto& c : cases) {
        Container box;
        Stave s0(200), s1(400);
        CLocStemTable& t0 = box.Table(0, s0);
        CLocStemTable& t1 = box.Table(1, s1);
        CLocStem stem = MakeStem(1000, c.top, c.bottom, {});
        (c.stave == 0 ? t0 : t1).InsertStem(0, stem);
        box.c.CrossStaveStemPass();
        CLocStemTable& own = c.stave == 0 ? t0 : t1;
        CLocStemTable& other = c.stave == 0 ? t1 : t0;
        ASSERT_EQ(own.Count(), 1);
        EXPECT_EQ(other.Count(), c.copiedInto >= 0 ? 1 : 0) << c.top << " " << c.bottom;
        EXPECT_EQ(own.stems[0].copied, c.copiedInto >= 0 ? 1 : 0);
        if (c.copiedInto >= 0) EXPECT_EQ(other.stems[0].stem.top, c.top);
    }
    // a page of one stave copies nothing
    Container box;
    Stave s0(200);
    CLocStemTable& t0 = box.Table(0, s0);
    t0.InsertStem(0, MakeStem(1000, 100, 500, {}));
    box.c.CrossStaveStemPass();
    EXPECT_EQ(t0.Count(), 1);
    EXPECT_EQ(t0.stems[0].copied, 0);
}

TEST(CrossStaveStems, AnOssiaStaveTakesOnlyStemsWithinItsLength) {
    for (int x : {700, 1500}) {
        Container box;
        // an ossia from x 600 to 1000 above stave 1
        Stave s0(50), ossia(200, 0, true, 600, 1000), s1(400);
        box.Table(0, s0);
        CLocStemTable& t1 = box.Table(1, ossia);
        CLocStemTable& t2 = box.Table(2, s1);
        t2.InsertStem(0, MakeStem(x, 300, 430, {}));
        box.c.CrossStaveStemPass();
        EXPECT_EQ(t1.Count(), x == 700 ? 1 : 0) << x;
        EXPECT_EQ(box.c.GetStaveStems(0)->Count(), 0) << x;
    }
}

TEST(CrossStaveStems, ACopyPastAnOssiaStaveMeetsItsSourceAndOneIsKept) {
    Container box;
    Stave s0(50), ossia(200, 0, true, 600, 1000), s1(400);
    CLocStemTable& t0 = box.Table(0, s0);
    CLocStemTable& t1 = box.Table(1, ossia);
    CLocStemTable& t2 = box.Table(2, s1);
    t2.InsertStem(0, MakeStem(1500, 100, 430, {}));
    box.c.CrossStaveStemPass();
    ASSERT_EQ(t0.Count(), 1);
    EXPECT_EQ(t1.Count(), 0);
    // both staves find the chord's two heads, each stepping them on its own stave
    t0.stems[0] = MakeStem(1500, 100, 430, {{110, 130, true}, {420, 99, true}});
    t2.stems[0] = MakeStem(1500, 100, 430, {{110, 165, true}, {420, 134, true}});
    t0.stems[0].copied = t2.stems[0].copied = 1;
    box.c.PostProcessStems();
    EXPECT_EQ(t0.Count() + t2.Count(), 1);
    ASSERT_EQ(t0.Count(), 1);
    CLocStem& kept = t0.stems[0];
    kept.SortNotes();
    EXPECT_EQ(kept.order[1]->step, 134);
    EXPECT_EQ(kept.order[1]->staveOffset, 1);
}

TEST(CrossStaveStems, OneCopyOfAStemTwoStavesHoldIsKeptWithItsHeadsSteppedOnTheOtherStave) {
    Container box;
    Stave s0(200), s1(400);
    CLocStemTable& t0 = box.Table(0, s0);
    CLocStemTable& t1 = box.Table(1, s1);
    // a stem of the lower stave reaching into the upper one is copied there; both staves find
    // the chord from the upper stave's space to the lower stave's second line
    t1.InsertStem(0, MakeStem(1000, 220, 470, {}));
    box.c.CrossStaveStemPass();
    ASSERT_EQ(t0.Count(), 1);
    t0.stems[0] = MakeStem(1000, 220, 470, {{230, 133, true}, {460, 110, true}});
    t1.stems[0] = MakeStem(1000, 220, 470, {{230, 152, true}, {460, 130, true}});
    t0.stems[0].copied = t1.stems[0].copied = 1;
    box.c.PostProcessStems();
    EXPECT_EQ(t0.Count(), 0);
    ASSERT_EQ(t1.Count(), 1);
    CLocStem& kept = t1.stems[0];
    kept.SortNotes();
    ASSERT_EQ(kept.noteCount, 2);
    EXPECT_EQ(kept.order[0]->step, 133);
    EXPECT_EQ(kept.order[0]->staveOffset, -1);
    EXPECT_EQ(kept.order[1]->step, 130);
    EXPECT_EQ(kept.order[1]->staveOffset, 0);
}

TEST(CrossStaveStems, ALoneHeadOfTheKeptCopyTakesTheOtherStaveWhenItLiesThere) {
    // a stem beamed high on the upper stave running down to one head: the upper stave keeps it;
    // its head is stepped on the stave it stands on
    const struct {
        int centre;     // the head's middle
        int upperStep;  // as the upper stave's copy steps it
        int lowerStep;  // as the lower stave's copy steps it
        int offset;     // of the kept head
        int step;       // ... and its step
    } cases[] = {
        {410, 115, 135, 1, 135},  // the lower stave's top space
        {440, 112, 132, 1, 132},  // its middle line
        {370, 119, 139, 0, 119},  // in the gap, a space and a half above the lower stave: stays
    };
    for (const auto& c : cases) {
        Container box;
        Stave s0(200), s1(400);
        CLocStemTable& t0 = box.Table(0, s0);
        CLocStemTable& t1 = box.Table(1, s1);
        t0.InsertStem(0, MakeStem(1000, 210, c.centre, {}));
        box.c.CrossStaveStemPass();
        ASSERT_EQ(t1.Count(), 1) << c.centre;
        t0.stems[0] = MakeStem(1000, 210, c.centre, {{c.centre, c.upperStep, true}});
        t1.stems[0] = MakeStem(1000, 210, c.centre, {{c.centre, c.lowerStep, true}});
        t0.stems[0].copied = t1.stems[0].copied = 1;
        box.c.PostProcessStems();
        EXPECT_EQ(t1.Count(), 0) << c.centre;
        ASSERT_EQ(t0.Count(), 1) << c.centre;
        const CLocNote& head = t0.stems[0].notes[0];
        EXPECT_EQ(head.staveOffset, c.offset) << c.centre;
        EXPECT_EQ(head.step, c.step) << c.centre;
    }
}

// ---------------------------------------------------------------- an engraved page

TEST(StemPostProcessing, EveryStemTwoVoicesShareOnAnEngravedStaffBecomesAnUpAndADownChord) {
    namespace fs = std::filesystem;
    int code = 0;
    imgtest::ListPtr pages(ly::OpenImageFileBilevel(
        (fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" / "two-voices.tif").string(),
        false, &code));
    ASSERT_TRUE(pages);
    StemPage page(ly::GetImageAt(pages.get(), 0));
    ASSERT_EQ(page.staff().count(), 1);
    CPageRecognizer& r = page.recognizer();
    CLocContainer container(&r.Rle(), &r);
    r.BarlinesOf(0)->BottomEnds() = 1;
    for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, 0); ++a)
        container.AnalyzeCandidate(0);
    const StaveRecord& record = page.staff().stave(0);
    int first = 0, second = 0;
    CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first, &second);
    container.SetStaveParams(0, &record, first, second);
    container.SetStave(0, &record);
    container.CrossStaveStemPass();
    container.TraceStemEnds();
    container.Beams().CollectBeams();
    container.RecognizeNoteHeads();
    container.PostProcessStems();

    // fourteen strokes, each an upper voice's head left of it and a lower voice's right of it;
    // the heads cut a stroke in two candidates, or it is one stem split in two
    CLocStemTable& t = *container.GetStaveStems(0);
    int pairs = 0;
    std::string seen;
    for (int i = 0; i < t.Count(); ++i)
        seen += std::to_string(t.stems[i].stem.left) + ":" + std::to_string(t.stems[i].direction) + " " +
                Steps(t.stems[i]) + " | ";
    for (int i = 0; i + 1 < t.Count(); ++i) {
        CLocStem &up = t.stems[i], &down = t.stems[i + 1];
        if (std::abs(up.stem.left - down.stem.left) > 3 || up.direction != 0 || down.direction != 1) continue;
        if (up.noteCount != 1 || down.noteCount != 1 || !up.order[0]->left || down.order[0]->left) continue;
        // the lower voice's head a second below the upper's
        EXPECT_EQ(up.order[0]->step - down.order[0]->step, 1) << seen;
        ++pairs;
        ++i;
    }
    // the head search misses the hollow head right of the first half notes' stroke (g'' over f''),
    // which stays one stem up
    EXPECT_GE(pairs, 13) << seen;
}

}  // namespace chords_test
