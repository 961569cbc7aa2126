// Whole notes: heads without stems inside the staff and on ledger lines give their staff
// positions, the ledger lines must agree with the position, and the recogniser's limits hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <filesystem>

#include "images/image_files.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/sign_recognizer.h"
#include "recognition/locate/stemless_notes.h"
#include "recognition/stems/stave_params.h"
#include "recognition/stems/stem_table.h"
#include "recognition/stems/whole_note_recognizer.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace whole_notes_test {

using lytest::StemPage;
using lytest::SyntheticPage;

constexpr double kSpace = 20;

// Stave 0 of a page 2600 wide with its top line at 300, lines 20 apart, barlines at both ends.
SyntheticPage OneStave() {
    SyntheticPage page(2600, 800);
    const int s = page.AddStave(100, 300, 2500, kSpace);
    page.AddBarline(s, s, 100, 3);
    page.AddBarline(s, s, 2497, 3);
    return page;
}

// The box the sign stage cuts around a whole note at X on STEP: the head's columns, from the
// higher of the head and the top line to the lower of the head and the bottom line.
RECT Candidate(const SyntheticPage& page, double x, int step) {
    const auto& st = page.staves()[0];
    const double y = st.StepY(step), half = kSpace * 0.56;
    const double top = std::min(y - half, st.LineY(0) - 1), bottom = std::max(y + half, st.LineY(4) + 1);
    return RECT{static_cast<LONG>(x - kSpace * 0.85), static_cast<LONG>(top),
                static_cast<LONG>(x + kSpace * 0.85 + 1), static_cast<LONG>(bottom + 1)};
}

std::string Describe(const CWholeNoteRecognizer& r) {
    std::string out = "count " + std::to_string(r.count) + ":";
    for (int i = 0; i < r.count; ++i)
        out += " " + std::to_string(r.codes[i]) + "[" + std::to_string(r.heads[i].left) + "," +
               std::to_string(r.heads[i].top) + "," + std::to_string(r.heads[i].right) + "," +
               std::to_string(r.heads[i].bottom) + "]";
    out += " last: code " + std::to_string(r.code) + " w " + std::to_string(r.headWidth) + " h " +
           std::to_string(r.headHeight) + " ring " + std::to_string(r.ringWidth) + "x" +
           std::to_string(r.ringHeight) + " rowW " + std::to_string(r.ringRowWidth) + " drift " +
           std::to_string(r.ringDrift) + " m " + std::to_string(r.moment1) + "," + std::to_string(r.moment2) +
           " online " + std::to_string(r.onLine) + " ledgers " + std::to_string(r.foundLedgers) + "/" +
           std::to_string(r.expectedLedgers);
    return out;
}

struct Bench {
    explicit Bench(const SyntheticPage& synthetic) : page(synthetic.image()), params(page.Params(0)) {
        profile.assign(4096, 0);
        recognizer.Init(&page.recognizer().Rle(), &page.recognizer(), page.recognizer().Staves(),
                        profile.data(), &page);
    }
    StemPage page;
    CStaveParams params;
    std::vector<std::int16_t> profile;
    CWholeNoteRecognizer recognizer;
};

TEST(WholeNotes, InsideTheStaffAndOnLedgerLinesGiveTheirPositions) {
    SyntheticPage synthetic = OneStave();
    std::vector<int> steps;
    for (int step = 123; step <= 141; ++step) steps.push_back(step);
    for (std::size_t i = 0; i < steps.size(); ++i) synthetic.AddWholeHead(0, 200 + 110.0 * i, steps[i]);
    Bench bench(synthetic);
    ASSERT_EQ(bench.page.staff().count(), 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        int value = -1;
        const RECT box = Candidate(synthetic, 200 + 110.0 * i, steps[i]);
        const bool found = bench.recognizer.Recognize(box, 0, &value, bench.params);
        EXPECT_EQ(value, 0);
        ASSERT_TRUE(found) << steps[i] << " " << Describe(bench.recognizer);
        EXPECT_EQ(bench.recognizer.GetCount(), 1) << steps[i] << " " << Describe(bench.recognizer);
        EXPECT_EQ(bench.recognizer.Code(0), steps[i]) << Describe(bench.recognizer);
    }
}

}  // namespace whole_notes_test

namespace whole_notes_test {

TEST(WholeNotes, TheLedgerLinesMustAgreeWithThePosition) {
    // two ledger lines above for the c on 140; without the lower one the head is refused, and a
    // head on the middle line is taken whatever lines are beside it
    SyntheticPage synthetic = OneStave();
    synthetic.AddWholeHead(0, 300, 140);
    synthetic.AddWholeHead(0, 500, 140);
    const auto& st = synthetic.staves()[0];
    synthetic.EraseRect(500 - 1.2 * kSpace, st.StepY(138) - 2, 500 + 1.2 * kSpace, st.StepY(138) + 2);
    synthetic.AddWholeHead(0, 700, 132);
    Bench bench(synthetic);
    const struct {
        double x;
        int step;
        bool found;
    } cases[] = {{300, 140, true}, {500, 140, false}, {700, 132, true}};
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(bench.recognizer.Recognize(Candidate(synthetic, c.x, c.step), 0, &value, bench.params),
                  c.found)
            << c.x << " " << Describe(bench.recognizer);
        if (c.step == 140) EXPECT_EQ(bench.recognizer.expectedLedgers, 2);
    }
}

TEST(WholeNotes, AHollowHeadWithAStemIsNoWholeNote) {
    // the wide hollow heads a stem pass may leave unread, on a line and in a space: a stem down
    // at the left edge or up at the right edge makes them half notes; the same heads alone are
    // whole notes
    SyntheticPage synthetic = OneStave();
    const auto& st = synthetic.staves()[0];
    const double rx = kSpace * 0.85, stem = 3 * kSpace;
    const struct {
        double x;
        int step;
        int stem;  // -1 down at the left, 1 up at the right, 0 none
    } cases[] = {{300, 131, -1}, {500, 132, -1}, {700, 131, 1},
                 {900, 132, 1},  {1100, 131, 0}, {1300, 132, 0}};
    for (const auto& c : cases) {
        synthetic.AddWholeHead(0, c.x, c.step);
        const double y = st.StepY(c.step);
        if (c.stem < 0) synthetic.FillRect(c.x - rx, y, c.x - rx + 2.5, y + stem);
        if (c.stem > 0) synthetic.FillRect(c.x + rx - 2.5, y - stem, c.x + rx, y);
    }
    Bench bench(synthetic);
    for (const auto& c : cases) {
        // the head's columns over the head and the stem
        RECT box = Candidate(synthetic, c.x, c.step);
        const double y = st.StepY(c.step);
        if (c.stem < 0) box.bottom = static_cast<LONG>(y + stem + 1);
        if (c.stem > 0) box.top = static_cast<LONG>(y - stem);
        int value = 0;
        EXPECT_EQ(bench.recognizer.Recognize(box, 0, &value, bench.params), c.stem == 0)
            << c.x << " " << Describe(bench.recognizer);
    }
}

TEST(WholeNotes, AWideHeadFillingItsSpaceFromLineToLine) {
    // a whole note two spaces wide on a stave 14 apart (pixels of a printed page): the lines take
    // its top and bottom rows, and the sign stage may cut its box at the hole into two sides
    static const std::vector<const char*> kHead = {
        "......######......########.......", "....#######........#########.....",
        "...########.........#########....", "...#######...........########....",
        "..########...........#########...", "..########............########...",
        "..#########...........########...", "..#########...........########...",
        "...########...........#######....", "...#########..........#######....",
        "....#########........#######.....", "......########.......#####.......",
    };
    SyntheticPage synthetic(2600, 800);
    const int st = synthetic.AddStave(100, 300, 2500, 14, 2);
    synthetic.AddBarline(st, st, 100, 3);
    synthetic.AddBarline(st, st, 2497, 3);
    const struct {
        int x;            // of the picture's first column; the head's ink is x + 2 to x + 29
        int left, right;  // of the box, from x
        const char* what;
    } cases[] = {{600, 2, 13, "the box of the head's left side"},
                 {900, 2, 30, "the box of the whole head"},
                 {1200, 18, 30, "the box of the head's right side"}};
    for (const auto& c : cases) synthetic.DrawRows(c.x, 316, kHead);  // between the lines at 314 and 328
    Bench bench(synthetic);
    for (const auto& c : cases) {
        int value = 0;
        const RECT box{c.x + c.left, 314, c.x + c.right, 331};
        const bool found = bench.recognizer.Recognize(box, 0, &value, bench.params);
        EXPECT_TRUE(found) << c.what << " " << Describe(bench.recognizer);
        if (!found) continue;
        EXPECT_EQ(bench.recognizer.GetCount(), 1) << c.what << " " << Describe(bench.recognizer);
        EXPECT_EQ(bench.recognizer.Code(0), 133) << c.what;
        EXPECT_EQ(bench.recognizer.Head(0).left, c.x + 2) << c.what;
        EXPECT_EQ(bench.recognizer.Head(0).right, c.x + 30) << c.what;
    }
}

TEST(WholeNotes, TheRecognisersLimits) {
    SyntheticPage synthetic = OneStave();
    synthetic.AddWholeHead(0, 300, 131);
    Bench bench(synthetic);
    const RECT box = Candidate(synthetic, 300, 131);
    int value = 7;
    // no stave above 35, and no slice in a box lower than 0.9 of a space
    EXPECT_FALSE(bench.recognizer.Recognize(box, 36, &value, bench.params));
    EXPECT_EQ(value, 0);
    const RECT low{box.left, 320, box.right, 320 + 17};
    EXPECT_FALSE(bench.recognizer.Recognize(low, 0, &value, bench.params));
    EXPECT_EQ(bench.recognizer.slices, 0);
    // the head's own box, twice as tall: both slices meet the one head, which is stored once
    const auto& st = synthetic.staves()[0];
    const RECT twice{box.left, static_cast<LONG>(st.StepY(131) - 22), box.right,
                     static_cast<LONG>(st.StepY(131) + 22)};
    ASSERT_TRUE(bench.recognizer.Recognize(twice, 0, &value, bench.params));
    EXPECT_EQ(bench.recognizer.slices, 2);
    EXPECT_EQ(bench.recognizer.GetCount(), 1) << Describe(bench.recognizer);
}

// The boxes the sign stage would cut from AREA (a stave's height and more): runs of columns with
// more ink than LINES (the staff lines alone), each cut to its rows with ink.
std::vector<RECT> CutBoxes(const CRleImage& rle, const RECT& area, int lines) {
    std::vector<std::int16_t> columns(static_cast<std::size_t>(area.right - area.left), 0);
    Rect16 r;
    MakeRect16(&r, area.left, area.top, area.right, area.bottom);
    int minimum, maximum, mean;
    rle.ColumnRunProfile(r, &minimum, &maximum, &mean, columns.data());
    std::vector<RECT> boxes;
    for (int i = 0; i < area.right - area.left;) {
        if (columns[i] <= lines) {
            ++i;
            continue;
        }
        int j = i;
        while (j < area.right - area.left && columns[j] > lines) ++j;
        std::vector<std::int16_t> rows(static_cast<std::size_t>(area.bottom - area.top), 0);
        MakeRect16(&r, area.left + i, area.top, area.left + j, area.bottom);
        rle.RowRunProfile(r, &minimum, &maximum, &mean, rows.data());
        int top = 0, bottom = area.bottom - area.top;
        while (top < bottom && rows[top] == 0) ++top;
        while (bottom > top && rows[bottom - 1] == 0) --bottom;
        if (bottom > top)
            boxes.push_back(RECT{area.left + i, area.top + top, area.left + j, area.top + bottom});
        i = j;
    }
    return boxes;
}

// The pages of the LilyPond fixture NAME.
imgtest::ListPtr LilyPage(const char* name) {
    int code = 0;
    return imgtest::ListPtr(
        ly::OpenImageFileBilevel((std::filesystem::path(LYRANO_SOURCE_DIR) / "tests/recognition/data/lily" /
                                  (std::string(name) + ".tif"))
                                     .string(),
                                 false, &code));
}

// The whole notes of every stave of an engraved page, after its clef.
std::vector<int> WholeNotesOf(const char* name) {
    imgtest::ListPtr pages = LilyPage(name);
    if (!pages) return {-1};
    StemPage page(ly::GetImageAt(pages.get(), 0));
    std::vector<std::int16_t> profile(4096, 0);
    std::vector<int> codes;
    for (int k = 0; k < page.staff().count(); ++k) {
        CStaveParams params = page.Params(k);
        CWholeNoteRecognizer recognizer;
        recognizer.Init(&page.recognizer().Rle(), &page.recognizer(), page.recognizer().Staves(),
                        profile.data(), &page);
        const StaveRecord& st = page.staff().stave(k);
        const int s = st.spacing;
        const RECT area{st.startX + 4 * s, st.Last().y[0] - 3 * s, st.endX, st.Last().y[4] + 3 * s};
        for (const RECT& box : CutBoxes(page.recognizer().Rle(), area, st.columnThreshold + s / 4)) {
            int value = 0;
            if (recognizer.Recognize(box, k, &value, params))
                for (int i = 0; i < recognizer.GetCount(); ++i) codes.push_back(recognizer.Code(i));
        }
    }
    return codes;
}

TEST(WholeNotes, EngravedWholeNotesOnLedgerLinesAreFound) {
    // the scale's last c' on its ledger line below, the alternative ending's c'' on two above
    const struct {
        const char* name;
        int code;
    } cases[] = {{"scale-treble", 126}, {"voices-tuplets", 140}};
    for (const auto& c : cases) {
        const std::vector<int> codes = WholeNotesOf(c.name);
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end()) << c.name;
    }
}

// ---------------------------------------------------------------- stemless notes

// A page whose staves went through the staff stage, its container's tables set up as the symbol
// stages set them, and a whole-note recogniser over it.
struct StemlessPage {
    explicit StemlessPage(const SyntheticPage& synthetic) : page(synthetic.image()) {
        CPageRecognizer& r = page.recognizer();
        r.GetBarlines();
        for (int s = 0; s < page.count(); ++s) {
            const StaveRecord& record = page.stave(s);
            int first = 0, second = 0;
            CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first,
                                               &second);
            container().SetStaveParams(s, &record, first, second);
            container().SetStave(s, &record);
        }
        profile.assign(4096, 0);
        recognizer.Init(&r.Rle(), &r, r.Staves(), profile.data(), &container());
    }
    CLocContainer& container() { return page.recognizer().Container(); }
    // The heads of BOX filed into LIST.
    bool File(CStemlessNoteList& list, const RECT& box) {
        int value = 0;
        CStaveParams& params = container().GetStaveStems(0)->Params();
        return recognizer.Recognize(box, 0, &value, params) && list.AddHeads(0, recognizer);
    }
    lytest::StaffPage page;
    std::vector<std::int16_t> profile;
    CWholeNoteRecognizer recognizer;
};

// The box of the head alone at X on STEP.
RECT HeadBox(const SyntheticPage& page, double x, int step) {
    const double y = page.staves()[0].StepY(step);
    return RECT{static_cast<LONG>(x - kSpace * 0.85), static_cast<LONG>(y - kSpace * 0.6),
                static_cast<LONG>(x + kSpace * 0.85 + 1), static_cast<LONG>(y + kSpace * 0.6 + 1)};
}

TEST(StemlessNotes, HeadsOfOneXFoundApartMakeOneChordAndLedgerLinesAreCounted) {
    SyntheticPage synthetic = OneStave();
    synthetic.AddWholeHead(0, 400, 130);
    synthetic.AddWholeHead(0, 400, 134);
    synthetic.AddWholeHead(0, 800, 140);
    StemlessPage page(synthetic);
    ASSERT_EQ(page.page.count(), 1);
    CStemlessNoteList list(&page.container(), 1);
    ASSERT_TRUE(page.File(list, HeadBox(synthetic, 400, 130)));
    ASSERT_TRUE(page.File(list, HeadBox(synthetic, 400, 134)));
    // the same head again adds nothing
    ASSERT_TRUE(page.File(list, HeadBox(synthetic, 400, 134)));
    ASSERT_TRUE(page.File(list, HeadBox(synthetic, 800, 140)));
    ASSERT_EQ(list.Records(0).size(), 2u);
    const CLocStem& chord = *list.Records(0)[0];
    ASSERT_EQ(chord.noteCount, 2);
    EXPECT_EQ(chord.notes[0].step, 130);
    EXPECT_EQ(chord.notes[1].step, 134);
    EXPECT_EQ(chord.whole, 1);
    EXPECT_EQ(chord.leftCount + chord.rightCount, 2);
    EXPECT_EQ(chord.ledgerCount, 0);
    const CLocStem& high = *list.Records(0)[1];
    ASSERT_EQ(high.noteCount, 1);
    EXPECT_EQ(high.notes[0].step, 140);
    EXPECT_EQ(high.ledgerCount, 2);
    EXPECT_EQ(list.CountLines(132, high.notes[0].head, 0), 0);
}

TEST(StemlessNotes, FinishedRecordsGoIntoTheTableAsWholeNotesUnlessClaimed) {
    SyntheticPage synthetic = OneStave();
    for (const double x : {400.0, 800.0, 1200.0}) synthetic.AddWholeHead(0, x, 131);
    synthetic.AddDot(1200 + 1.6 * kSpace, synthetic.staves()[0].StepY(131), 0.45 * kSpace);
    StemlessPage page(synthetic);
    CStemlessNoteList list(&page.container(), 1);
    for (const double x : {400.0, 800.0, 1200.0}) ASSERT_TRUE(page.File(list, HeadBox(synthetic, x, 131)));
    // a dynamics mark over the middle one claims it
    page.container().P().AddSymbolItem(0, RECT{790, 340, 810, 360});
    list.Finish();
    CLocStemTable& table = *page.container().GetStaveStems(0);
    ASSERT_EQ(table.Count(), 2);
    // right to left
    EXPECT_GT(table.stems[0].stem.left, 1100);
    EXPECT_LT(table.stems[1].stem.left, 500);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(table.stems[i].whole, 1);
        EXPECT_EQ(table.stems[i].DurationCode(0), 2);
        EXPECT_EQ(table.stems[i].notes[0].step, 131);
    }
    EXPECT_EQ(table.stems[0].dotCount, 1);
    EXPECT_EQ(table.stems[1].dotCount, 0);
}

TEST(StemlessNotes, NoWholeNoteStandsBeforeTheEndOfTheOpeningClef) {
    // Two ledger-line heads above the stave: one over the opening clef's columns (where a bar
    // number stands), one after it.
    SyntheticPage synthetic = OneStave();
    for (const double x : {400.0, 800.0}) synthetic.AddWholeHead(0, x, 140);
    StemlessPage page(synthetic);
    CStemlessNoteList list(&page.container(), 1);
    for (const double x : {400.0, 800.0}) ASSERT_TRUE(page.File(list, HeadBox(synthetic, x, 140)));
    // the clef within the stave, below the first head: the two do not meet
    page.container().Clefs().AddItem(0, RECT{370, 285, 430, 395}, 1);
    list.Finish();
    CLocStemTable& table = *page.container().GetStaveStems(0);
    ASSERT_EQ(table.Count(), 1);
    EXPECT_GT(table.stems[0].stem.left, 700);
    EXPECT_EQ(table.stems[0].whole, 1);
}

TEST(StemlessNotes, AHeadOnAStrokeOfThePageAsItWasIsNoWholeNote) {
    // Wide hollow heads in a space; the stem pass erased the strokes it read beside them, so the
    // heads alone are whole notes on the page the signs see. On the page as it was, a stem
    // touching a head makes it none; a short stroke, a long one an accidental's gap away, or the
    // stem of a filled head the stem pass read leaves it a whole note.
    SyntheticPage synthetic = OneStave();
    const auto& st = synthetic.staves()[0];
    const double rx = kSpace * 0.85, y = st.StepY(131), half = 0.6 * kSpace;
    const struct {
        double x;
        double left, top, right, bottom;  // the stroke, from the head's centre
        bool read;                        // erased by the stem pass
        bool quarter;                     // read as the stem of a filled head at its lower end
        bool whole;
    } cases[] = {
        {400, -rx, -half, -rx + 2.5, 3 * kSpace, true, false, false},  // stem down at the left edge
        {700, rx - 2.5, -3 * kSpace, rx, half, true, false, false},    // stem up at the right edge
        {1000, -rx, -half, -rx + 2.5, kSpace, true, false, true},      // reaching one space below
        {1300, -rx - 0.3 * kSpace - 2.5, -1.5 * kSpace, -rx - 0.3 * kSpace, 1.5 * kSpace, false, false, true},
        {1600, 0, 0, 0, 0, false, false, true},
        {1900, rx - 2.5, -kSpace, rx, 3 * kSpace, true, true, true},
    };
    for (const auto& c : cases) {
        synthetic.AddWholeHead(0, c.x, 131);
        if (c.right > c.left) synthetic.FillRect(c.x + c.left, y + c.top, c.x + c.right, y + c.bottom);
    }
    StemlessPage page(synthetic);
    CPageRecognizer& recognizer = page.page.recognizer();
    CLocContainer& container = page.container();
    container.Mask().Build(recognizer.Page(), ly::GetImageBits(page.page.page()), *recognizer.Staves(),
                           CLocContainer::kMaskLevel);
    container.SavePageBitmap();
    CLocStemTable& table = *container.GetStaveStems(0);
    for (const auto& c : cases) {
        if (!c.read) continue;
        const int l = static_cast<int>(c.x + c.left) - 1, r = static_cast<int>(c.x + c.right) + 2;
        const int top = static_cast<int>(y + c.top) - 1, bottom = static_cast<int>(y + c.bottom) + 2;
        container.Mask().MarkRect(l, top, r, bottom);
        if (!c.quarter) continue;
        CLocStem stem;
        const RECT head{r - 20, bottom - static_cast<int>(kSpace), r - 2, bottom};
        stem.InitNote(stem.GetNote(0), 126, head);
        stem.notes[0].filled = 1;
        stem.noteCount = 1;
        stem.leftCount = 1;
        stem.stem = RECT{l, top, r, bottom};
        stem.bounds = RECT{head.left, top, r, bottom};
        table.InsertStem(0, stem);
    }
    ASSERT_TRUE(container.Mask().BuildLocalRunImages());
    CStemlessNoteList list(&container, 1);
    for (const auto& c : cases)
        ASSERT_TRUE(page.File(list, HeadBox(synthetic, c.x, 131))) << c.x << " " << Describe(page.recognizer);
    list.Finish();
    std::vector<int> kept;
    for (int i = table.Count() - 1; i >= 0; --i)
        if (table.stems[i].whole) kept.push_back((table.stems[i].stem.left + 50) / 100 * 100);
    std::vector<int> expected;
    for (const auto& c : cases)
        if (c.whole) expected.push_back(static_cast<int>(c.x));
    EXPECT_EQ(kept, expected);
}

TEST(StemlessNotes, AHeadBesideAReadHeadOfItsStepIsThatNote) {
    // Whole heads at 400, 800 and 1200 in the space 131; the stem pass read a narrow filled head
    // touching the first on its step, one a second higher touching the second, and one on the
    // step of the third but a space away from it.
    SyntheticPage synthetic = OneStave();
    for (const double x : {400.0, 800.0, 1200.0}) synthetic.AddWholeHead(0, x, 131);
    StemlessPage page(synthetic);
    CStemlessNoteList list(&page.container(), 1);
    for (const double x : {400.0, 800.0, 1200.0}) ASSERT_TRUE(page.File(list, HeadBox(synthetic, x, 131)));
    const double y = synthetic.staves()[0].StepY(131), rx = kSpace * 0.85;
    const struct {
        double left;  // of the read head
        int step;
    } read[] = {{400 + rx, 131}, {800 + rx, 132}, {1200 + rx + kSpace, 131}};
    CLocStemTable& table = *page.container().GetStaveStems(0);
    for (const auto& r : read) {
        CLocStem stem;
        const double top = y - (r.step - 131) * kSpace / 2 - kSpace / 2;
        const RECT head{static_cast<LONG>(r.left), static_cast<LONG>(top), static_cast<LONG>(r.left + 18),
                        static_cast<LONG>(top + kSpace)};
        stem.InitNote(stem.GetNote(0), r.step, head);
        stem.noteCount = 1;
        stem.rightCount = 1;
        stem.stem = RECT{head.right, head.top - 3 * static_cast<LONG>(kSpace), head.right + 2, head.bottom};
        stem.bounds = RECT{head.left, stem.stem.top, stem.stem.right, head.bottom};
        table.InsertStem(0, stem);
    }
    list.Finish();
    std::vector<int> wholes;
    for (int i = table.Count() - 1; i >= 0; --i)
        if (table.stems[i].whole) wholes.push_back((table.stems[i].stem.left + 50) / 100 * 100);
    EXPECT_EQ(wholes, (std::vector<int>{800, 1200}));
}

TEST(StemlessNotes, OfTwoCloseSecondsTheOneOnALineGoes) {
    CLocStem stem;
    stem.AddWholeHead(131, RECT{100, 100, 134, 120});
    stem.AddWholeHead(130, RECT{104, 110, 138, 130});
    stem.AddWholeHead(128, RECT{140, 130, 174, 150});
    CStemlessNoteList::DropCloseSeconds(stem);
    ASSERT_EQ(stem.noteCount, 2);
    EXPECT_EQ(stem.notes[0].step, 131);
    EXPECT_EQ(stem.notes[1].step, 128);
}

// The whole notes the container's sign post-processing puts into the stem tables of an engraved
// page: the staff steps of its stemless records, stave after stave.
std::vector<int> WholeNotesInTheTables(const char* name) {
    imgtest::ListPtr pages = LilyPage(name);
    if (!pages) return {-1};
    lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
    CPageRecognizer& recognizer = page.recognizer();
    recognizer.GetBarlines();
    CLocContainer& c = recognizer.Container();
    for (int s = 0; s < page.count(); ++s) {
        const StaveRecord& record = page.stave(s);
        int first = 0, second = 0;
        CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first, &second);
        c.SetStaveParams(s, &record, first, second);
        c.SetStave(s, &record);
    }
    // the sign post-processing's run with the whole notes on (the program leaves them to the
    // marking pass, which erases the notes the stems read first)
    CStemlessNoteList stemless(&c, std::min(page.count(), kMaxStaves));
    {
        CSignRecognizer signs(recognizer.Rle(), recognizer, c.Staves(), c, &stemless);
        signs.SetFlags(signs.Flags() & ~std::uint32_t(0x20 | CSignRecognizer::kSymbols));
        signs.Run();
    }
    stemless.Finish();
    std::vector<int> steps;
    for (int s = 0; s < page.count(); ++s) {
        const CLocStemTable& table = *c.GetStaveStems(s);
        for (int i = 0; i < table.count; ++i) {
            const CLocStem& stem = table.stems[i];
            if (!stem.whole || stem.DurationCode(0) != 2) continue;
            for (int k = 0; k < stem.noteCount; ++k) steps.push_back(stem.notes[k].step);
        }
    }
    c.ClearAll();
    return steps;
}

TEST(StemlessNotes, EngravedWholeNotesBecomeWholeNotesOfTheStemTables) {
    // the scale's c' on its ledger line, the tied g on four ledger lines above the stave, the
    // ending's c on two; with no stems found first, the half and quarter heads of the page are there
    // too, so only the whole notes are looked for
    const struct {
        const char* name;
        int step;
    } cases[] = {{"scale-treble", 126}, {"accidentals-marks", 144}, {"voices-tuplets", 140}};
    for (const auto& c : cases) {
        const std::vector<int> steps = WholeNotesInTheTables(c.name);
        std::string found;
        for (int step : steps) found += " " + std::to_string(step);
        EXPECT_NE(std::find(steps.begin(), steps.end(), c.step), steps.end()) << c.name << ":" << found;
    }
}

}  // namespace whole_notes_test
