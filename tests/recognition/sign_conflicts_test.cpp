// The settling at the end of the sign post-processing, on two blank staves with stems filed by
// hand: dots under rests, a key signature against the first note's accidental, marks two stems
// found at once, marks a frame, a rest or a dynamics mark takes, and marks between two staves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recognition/locate/loc_container.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace sign_conflicts_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// Two staves: lines 300 to 380 and 500 to 580 (spacing 20, height 80), x 200 to 1400.
struct Page {
    Page() : sheet(1600, 800) {
        sheet.AddStave(200, 300, 1400);
        sheet.AddStave(200, 500, 1400);
        page = std::make_unique<StemPage>(sheet.image());
        for (int s = 0; s < 2; ++s) container().GetStaveStems(s)->params = page->Params(s);
    }
    CLocContainer& container() { return page->recognizer().Container(); }
    CLocStemTable& table(int s) { return *container().GetStaveStems(s); }

    // A stem at X with one head HEADWIDTH wide left of it at row Y, its bounds worked out.
    CLocStem& AddStem(int s, int x, int y, int headWidth = 20) {
        CLocStem& stem = table(s).NewStem();
        stem.stem = RECT{x, y - 60, x + 3, y + 5};
        stem.noteCount = 1;
        stem.notes[0].used = 1;
        stem.notes[0].head = RECT{x - headWidth, y - 8, x, y + 8};
        stem.UpdateBounds(true);
        return stem;
    }

    SyntheticPage sheet;
    std::unique_ptr<StemPage> page;
};

void GiveDot(CLocStem& stem, const RECT& dot) {
    stem.notes[0].dotCount = 1;
    stem.notes[0].dotsRect = dot;
    stem.RecountDots();
}

void GiveMark(CLocStem& stem, int bit, const RECT& rect) {
    stem.articulationBits |= 1 << bit;
    stem.articulations[bit] = rect;
}

bool HasMark(const CLocStem& stem, int bit) { return (stem.articulationBits & (1 << bit)) != 0; }

TEST(SignConflicts, ARestTakesTheDotsItCoversFromTheStemsJustLeftOfIt) {
    Page page;
    // Table order runs right to left. A rest at 500 (type 5, 0x15 read by its low bits) and one
    // at 300 (type 6); a rest of type 3 takes no dots.
    CLocStem& right = page.AddStem(0, 520, 340);   // heads end at 520: right of the rest
    CLocStem& near = page.AddStem(0, 480, 340);    // heads end at 480: within H/2 = 40
    CLocStem& far = page.AddStem(0, 450, 340);     // heads end at 450: the walk ends here
    CLocStem& second = page.AddStem(0, 280, 340);  // the second rest's near stem
    CLocStem& typeThree = page.AddStem(0, 880, 340);
    GiveDot(right, RECT{522, 336, 528, 342});
    GiveDot(near, RECT{497, 336, 503, 342});
    GiveDot(far, RECT{497, 344, 503, 350});
    GiveDot(second, RECT{297, 336, 303, 342});
    GiveDot(typeThree, RECT{897, 336, 903, 342});
    CLocMgrRest& rests = page.container().Rests();
    rests.AddRestItem(0, RECT{500, 330, 530, 352}, 0x15);
    rests.AddRestItem(0, RECT{300, 330, 330, 352}, 6);
    rests.AddRestItem(0, RECT{900, 330, 930, 352}, 3);
    page.container().PostProcessSigns();
    EXPECT_EQ(right.notes[0].dotCount, 1);
    EXPECT_EQ(near.notes[0].dotCount, 0);
    EXPECT_EQ(near.dotCount, 0);
    EXPECT_EQ(far.notes[0].dotCount, 1);
    EXPECT_EQ(second.notes[0].dotCount, 0);
    EXPECT_EQ(typeThree.notes[0].dotCount, 1);
}

TEST(SignConflicts, AKeySignatureOverTheFirstNotesOwnAccidentalIsDropped) {
    struct Case {
        const char* name;
        RECT side;  // the accidental before the first note's head (head 365..385)
        int keys;   // key signatures left
        bool accidental;
    };
    const std::vector<Case> cases = {
        // 3 pixels before its head: the note's own; the key signature goes
        {"own accidental", {348, 330, 362, 350}, 0, true},
        // 25 pixels before its head (more than a head's width): the key signature's
        {"key's accidental", {326, 330, 340, 350}, 1, false},
        // not under the key signature at all
        {"apart", {350, 385, 362, 395}, 1, true},
    };
    for (const Case& c : cases) {
        Page page;
        CLocStem& wholly = page.AddStem(0, 600, 340);  // passed: wholly right of the key
        CLocStem& first = page.AddStem(0, 385, 340);
        first.notes[0].sideKind = 1;
        first.notes[0].sideRect = c.side;
        first.UpdateBounds(true);
        ASSERT_LT(first.bounds.left, 360) << c.name;
        ASSERT_GE(first.bounds.right, 360) << c.name;
        (void)wholly;
        const Rect16 part{300, 300, 360, 380};
        page.container().KeySignatures().AddItemWithParts(0, 0, 1, &part);
        page.container().PostProcessSigns();
        EXPECT_EQ(page.container().KeySignatures().GetCount(), c.keys) << c.name;
        EXPECT_EQ(first.notes[0].sideKind != -1, c.accidental) << c.name;
    }
}

TEST(SignConflicts, ADotTwoStemsFoundStaysWithTheNearerStem) {
    struct Case {
        const char* name;
        int bit;
        int leftY, rightY;  // the heads' rows of the two stems
        RECT mark;
        bool leftKeeps, rightKeeps;
    };
    // Stems at 640 (right, first in the table) and 620 (left); their bounds overlap across.
    // Above: stem tops are head row - 60; below: stem bottoms head row + 8.
    const std::vector<Case> cases = {
        {"staccato above, left nearer", 10, 330, 350, {625, 255, 632, 262}, true, false},
        {"staccato above, right nearer", 10, 350, 330, {625, 255, 632, 262}, false, true},
        {"staccato below, left nearer", 11, 350, 330, {625, 375, 632, 382}, true, false},
        {"accent above, right nearer", 4, 340, 320, {615, 240, 645, 250}, false, true},
        {"up-bow, equal distances: the later stem yields", 0, 340, 340, {615, 240, 645, 250}, false, true},
        {"marks apart: both keep", 10, 330, 350, {625, 255, 632, 262}, true, true},
    };
    for (const Case& c : cases) {
        Page page;
        CLocStem& right = page.AddStem(0, 640, c.rightY);
        CLocStem& left = page.AddStem(0, 620, c.leftY);
        GiveMark(right, c.bit, c.mark);
        RECT other = c.mark;
        if (std::string(c.name).find("apart") != std::string::npos) OffsetRect(&other, 0, -20);
        GiveMark(left, c.bit, other);
        page.container().PostProcessSigns();
        EXPECT_EQ(HasMark(left, c.bit), c.leftKeeps) << c.name;
        EXPECT_EQ(HasMark(right, c.bit), c.rightKeeps) << c.name;
    }
}

TEST(SignConflicts, MarksMeetingAFrameARestOrADynamicsMarkGo) {
    struct Case {
        const char* name;
        int bit;
        int obstacle;  // 0 none, 1 fret-diagram frame, 2 rest of type 5, 3 rest of type 6, 4 a dynamics mark
        bool keeps;
    };
    const std::vector<Case> cases = {
        {"down-bow, frame", 1, 1, false},
        {"down-bow, nothing", 1, 0, true},
        {"fermata above, frame", 2, 1, false},
        {"fermata above, rest", 2, 2, true},
        {"up-bow, rest 5", 0, 2, false},
        {"up-bow, rest 6", 0, 3, true},
        {"up-bow, frame", 0, 1, true},
        {"strong accent below, rest 5", 7, 2, false},
        {"strong accent below, dynamics", 7, 4, false},
        {"strong accent below, frame", 7, 1, true},
    };
    const RECT mark{700, 250, 720, 262};
    for (const Case& c : cases) {
        Page page;
        CLocStem& stem = page.AddStem(0, 720, 340);
        GiveMark(stem, c.bit, mark);
        CLocContainer& container = page.container();
        const RECT over{705, 255, 715, 270};
        if (c.obstacle == 1) container.AddGuitarFrame(0, RECT{690, 262, 760, 330});
        if (c.obstacle == 2 || c.obstacle == 3)
            container.Rests().AddRestItem(0, over, c.obstacle == 2 ? 5 : 6);
        if (c.obstacle == 4) container.MF().AddSymbolItem(0, over);
        container.PostProcessSigns();
        EXPECT_EQ(HasMark(stem, c.bit), c.keeps) << c.name;
    }
}

TEST(SignConflicts, AMarkBetweenTwoStavesStaysWithTheStemNearerToIt) {
    struct Case {
        const char* name;
        int upperBit, lowerBit;
        int lowerX;  // the lower stem's x (the upper one stands at 700)
        int lowerY;  // the lower stem's head row
        bool upperKeeps, lowerKeeps;
    };
    // The upper stem's bounds (rows 280 to 348) have their centre 91 rows above the mark's centre
    // (405); the lower stem's centre lies 26 rows above its head row.
    const std::vector<Case> cases = {
        {"accent: the lower stem nearer", 5, 4, 700, 490, false, true},
        {"accent: as near as the upper stem", 5, 4, 700, 522, false, true},
        {"accent: the upper stem nearer", 5, 4, 700, 560, true, false},
        {"strong accent against an up-bow", 7, 0, 700, 560, true, false},
        {"accent against a strong accent above: no pair", 5, 6, 700, 490, true, true},
        {"lower stem a head width away", 5, 4, 730, 490, true, true},
    };
    for (const Case& c : cases) {
        Page page;
        CLocStem& upper = page.AddStem(0, 700, 340);
        upper.direction = 0;
        CLocStem& lower = page.AddStem(1, c.lowerX, c.lowerY);
        const RECT mark{686, 400, 700, 410};
        GiveMark(upper, c.upperBit, mark);
        GiveMark(lower, c.lowerBit, mark);
        page.container().PostProcessSigns();
        EXPECT_EQ(HasMark(upper, c.upperBit), c.upperKeeps) << c.name;
        EXPECT_EQ(HasMark(lower, c.lowerBit), c.lowerKeeps) << c.name;
    }
}

}  // namespace sign_conflicts_test
