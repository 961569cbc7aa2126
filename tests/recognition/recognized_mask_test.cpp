// The recognised-symbol mask on a drawn stave: strips around the staff lines, spans erased in
// whole bytes and around the strips, slanted beams, strips restored, the run-length image rebuilt
// from the erased page, and the page kept before the marks swapped in and out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "recognition/driver/stave_column_threshold.h"
#include "recognition/symbols/recognized_mask.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace recognized_mask_test {

// A stave across a page (spacing 20, lines 2 thick at rows 300, 320, 340, 360, 380) with a solid
// block in the top left corner and a block across line 2, found by the staff stage; the mask
// built over its bits at level 3.
struct MaskedPage {
    MaskedPage() : sheet(1200, 700) {
        sheet.AddStave(100, 300, 1100, 20, 2);
        sheet.FillRect(0, 5, 40, 15);
        sheet.FillRect(500, 312, 530, 330);
        page = std::make_unique<lytest::StaffPage>(sheet.image());
        FillStaveColumnThresholds(page->recognizer().Rle(), page->recognizer().Staves());
        mask.BindRunImage(&page->recognizer().Rle());
        mask.Build(page->recognizer().Page(), ly::GetImageBits(page->page()), *page->recognizer().Staves(),
                   3);
    }
    bool Ink(int x, int y) const { return imgtest::Pixel(page->page(), y, x) == 0; }
    std::vector<std::uint8_t> Bytes() const { return mask.CopyPageImage(); }

    lytest::SyntheticPage sheet;
    std::unique_ptr<lytest::StaffPage> page;
    CRecognizedMask mask;
};

bool InStrip(const CRecognizedMask& mask, int x, int y) {
    for (const auto& s : mask.Strips())
        if (x >= s.left && x < s.right && y >= s.top && y <= s.bottom) return true;
    return false;
}

TEST(RecognizedMask, StripsCoverEveryStaffLinePieceByPiece) {
    MaskedPage m;
    ASSERT_EQ(m.page->count(), 1) << m.page->Describe();
    const StaveRecord& stave = m.page->stave(0);
    // five lines, each piece between two traced columns cut in eight
    EXPECT_EQ(static_cast<int>(m.mask.Strips().size()), (stave.columnCount - 1) * 8 * 5);
    // the threshold is the ink of a column across five lines of 2: strips reach one row beyond
    EXPECT_EQ(stave.columnThreshold, 10);
    for (int line = 0; line < 5; ++line)
        for (int x = stave.startX; x < stave.endX; x += 37) {
            EXPECT_TRUE(InStrip(m.mask, x, 300 + 20 * line)) << x << " " << line;
            EXPECT_TRUE(InStrip(m.mask, x, 301 + 20 * line)) << x << " " << line;
            EXPECT_FALSE(InStrip(m.mask, x, 305 + 20 * line)) << x << " " << line;
        }
    int narrowest = 65535;
    for (const auto& s : m.mask.Strips()) narrowest = std::min(narrowest, s.right - s.left);
    EXPECT_EQ(m.mask.ChunkWidth(), narrowest - 2);
}

TEST(RecognizedMask, ASpanErasesExactlyItsPixels) {
    MaskedPage m;
    ASSERT_TRUE(m.Ink(2, 10) && m.Ink(5, 10));
    m.mask.MarkRowSpan(10, 3, 5);
    EXPECT_TRUE(m.Ink(2, 10));
    EXPECT_FALSE(m.Ink(3, 10));
    EXPECT_FALSE(m.Ink(4, 10));
    EXPECT_TRUE(m.Ink(5, 10));
    EXPECT_TRUE(m.Ink(3, 9));
    EXPECT_TRUE(m.Ink(3, 11));
    // across whole bytes, with ends clipped to the page
    m.mask.MarkRowSpan(12, -7, 37);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(m.Ink(x, 12), x >= 37) << x;
    const auto before = m.Bytes();
    m.mask.MarkRect(10, 5, 10, 15);
    m.mask.MarkRect(0, 8, 40, 8);
    m.mask.MarkRowSpan(-1, 0, 40);
    m.mask.MarkRowSpan(700, 0, 40);
    m.mask.MarkRowSpan(6, 1200, 1300);
    EXPECT_EQ(m.Bytes(), before);
}

TEST(RecognizedMask, MarkingAcrossAStaffLineKeepsItsStripsAndRestoreInksThem) {
    MaskedPage m;
    m.mask.SetIgnoreStrips(false);
    m.mask.MarkRect(500, 312, 530, 330);
    for (int y = 312; y < 330; ++y)
        for (int x = 500; x < 530; ++x)
            if (InStrip(m.mask, x, y))
                EXPECT_TRUE(m.Ink(x, y)) << x << "," << y;
            else
                EXPECT_FALSE(m.Ink(x, y)) << x << "," << y;
    // ignoring the strips erases the line too; restoring paints every strip in ink
    m.mask.SetIgnoreStrips(true);
    m.mask.MarkRect(100, 290, 1100, 390);
    EXPECT_FALSE(m.Ink(600, 320));
    m.mask.RestoreStrips();
    for (const auto& s : m.mask.Strips())
        for (int y = s.top; y <= s.bottom; ++y)
            for (int x = s.left; x < s.right; x += 3) EXPECT_TRUE(m.Ink(x, y)) << x << "," << y;
    EXPECT_FALSE(m.Ink(600, 310));
}

TEST(RecognizedMask, ABeamBetweenTwoStemsIsErasedAndTheRunImageRebuilt) {
    MaskedPage m;
    m.sheet.AddBeam(300, 150, 500, 190, 10);
    m.page = std::make_unique<lytest::StaffPage>(m.sheet.image());
    FillStaveColumnThresholds(m.page->recognizer().Rle(), m.page->recognizer().Staves());
    m.mask.BindRunImage(&m.page->recognizer().Rle());
    m.mask.Build(m.page->recognizer().Page(), ly::GetImageBits(m.page->page()),
                 *m.page->recognizer().Staves(), 3);
    const CRleImage& rle = m.page->recognizer().Rle();
    std::vector<std::int16_t> profile(100);
    int minimum = 0, maximum = 0, mean = 0;
    Rect16 beam;
    MakeRect16(&beam, 300, 140, 500, 210);
    rle.RowRunProfile(beam, &minimum, &maximum, &mean, profile.data());
    int ink = 0;
    for (int i = 0; i < 70; ++i) ink += profile[i];
    EXPECT_GT(ink, 1900);
    m.mask.MarkBetween(300, 150, 160, 500, 190, 200);
    ASSERT_TRUE(m.mask.BuildLocalRunImages());
    rle.RowRunProfile(beam, &minimum, &maximum, &mean, profile.data());
    int left = 0;
    for (int i = 0; i < 70; ++i) left += profile[i];
    EXPECT_EQ(left, 0);
    // the same band held level is the rectangle
    MaskedPage level;
    level.mask.MarkBetween(0, 5, 15, 40, 5, 15);
    for (int x = 0; x < 40; ++x) EXPECT_FALSE(level.Ink(x, 10)) << x;
}

TEST(RecognizedMask, TheKeptPageSwapsInAndOutInPlace) {
    MaskedPage m;
    std::uint8_t* own = m.mask.Bits();
    const std::vector<std::uint8_t> untouched = m.Bytes();
    ASSERT_EQ(static_cast<int>(untouched.size()), m.page->recognizer().Page().bytes);
    EXPECT_FALSE(m.mask.KeepsPage());
    m.mask.KeepPage();
    ASSERT_TRUE(m.mask.KeepsPage());
    // marks over the first and the last bytes, a staff line erased and inked back, spans that
    // meet the same bytes twice
    m.mask.MarkRect(0, 0, 1200, 3);
    m.mask.MarkRect(1190, 697, 1200, 700);
    m.mask.SetIgnoreStrips(true);
    m.mask.MarkRect(200, 295, 900, 305);
    m.mask.RestoreStrips();
    m.mask.MarkRect(3, 5, 37, 15);
    m.mask.MarkRect(0, 5, 40, 9);
    const std::vector<std::uint8_t> marked = m.Bytes();
    ASSERT_NE(marked, untouched);
    EXPECT_FALSE(m.Ink(20, 10));
    m.mask.SwapKeptPage();
    EXPECT_EQ(m.mask.Bits(), own);
    EXPECT_EQ(m.Bytes(), untouched);
    EXPECT_TRUE(m.Ink(20, 10));
    m.mask.SwapKeptPage();
    EXPECT_EQ(m.Bytes(), marked);
    m.mask.SwapKeptPage();
    EXPECT_EQ(m.Bytes(), untouched);
    // dropped, the page keeps what it holds and no swap changes it
    m.mask.DropKeptPage();
    EXPECT_FALSE(m.mask.KeepsPage());
    m.mask.SwapKeptPage();
    EXPECT_EQ(m.Bytes(), untouched);
}

TEST(RecognizedMask, AStaveWithOneTracedColumnGivesNoStrips) {
    MaskedPage m;
    StaveList staves = *m.page->recognizer().Staves();
    staves.staves[0].columnCount = 1;
    m.mask.Build(m.page->recognizer().Page(), m.mask.Bits(), staves, 3);
    EXPECT_TRUE(m.mask.IsBuilt());
    EXPECT_TRUE(m.mask.Strips().empty());
    staves.staves[0].columnCount = 0;
    m.mask.Build(m.page->recognizer().Page(), m.mask.Bits(), staves, 3);
    EXPECT_TRUE(m.mask.Strips().empty());
    m.mask.Clear();
    EXPECT_FALSE(m.mask.IsBuilt());
}

}  // namespace recognized_mask_test
