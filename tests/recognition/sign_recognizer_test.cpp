// The sign recogniser: candidate boxes cut from the bands between and over the staves, joined
// where they overlap, the nearest stave of a box; the rests it files from engraved pages, emitted
// with their dots and fermatas; and rests and dynamics of recognised LilyPond fixtures reaching
// the exported MusicXML.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/sign_recognizer.h"
#include "recognition/symbols/rest_recognizer.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/recording_builder.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/shell_words.h"

namespace sign_recognizer_test {

namespace fs = std::filesystem;
using lytest::RecordingBuilder;
using lytest::StaffPage;
using lytest::SyntheticPage;

// Two staves 200 apart (lines 20 apart: the first stave's bottom line near y 181, the second's top
// line near y 301) and ink drawn by each test.
struct TwoStaves {
    TwoStaves() : sheet(1200, 600) {
        sheet.AddStave(100, 100, 1100);
        sheet.AddStave(100, 300, 1100);
    }
    StaffPage& Page() {
        if (!page) page = std::make_unique<StaffPage>(sheet.image());
        return *page;
    }
    std::unique_ptr<CSignRecognizer> Recognizer(std::uint32_t flags) {
        StaffPage& p = Page();
        auto signs = std::make_unique<CSignRecognizer>(p.recognizer().Rle(), p.recognizer(),
                                                       p.recognizer().Staves(), p.recognizer().Container());
        signs->SetFlags(flags);
        return signs;
    }
    SyntheticPage sheet;
    std::unique_ptr<StaffPage> page;
};

bool Contains(const Rect16& box, int left, int top, int right, int bottom) {
    return box.left <= left && box.top <= top && box.right >= right && box.bottom >= bottom;
}

TEST(SignRecognizer, InkAcrossTwoBandsBecomesOneCandidateWithAllItsColumns) {
    TwoStaves t;
    // from 20 to 60 rows under the first stave's bottom line: in the gap band and, down to half
    // the stave's height under it, in the stave's band too
    t.sheet.FillRect(500, 202, 516, 242);
    // a narrow mark in the gap alone
    t.sheet.FillRect(800, 230, 805, 250);
    ASSERT_EQ(t.Page().count(), 2);
    for (const std::uint32_t flags :
         {CSignRecognizer::kGapBands, CSignRecognizer::kGapBands | CSignRecognizer::kStaveBands}) {
        const auto signs = t.Recognizer(flags);
        signs->ScanBands();
        int blob = 0, mark = 0;
        for (const CSignRecognizer::Box& box : signs->Candidates()) {
            blob += Contains(box.rect, 500, 202, 516, 242);
            mark += Contains(box.rect, 800, 230, 805, 250);
            // no candidate holds a piece of the blob without all of it
            if (box.rect.right > 500 && box.rect.left < 516 && box.rect.bottom > 202 && box.rect.top < 242)
                EXPECT_TRUE(Contains(box.rect, 500, 202, 516, 242))
                    << box.rect.left << " " << box.rect.top << " " << box.rect.right << " "
                    << box.rect.bottom;
        }
        EXPECT_EQ(blob, 1) << flags;
        EXPECT_EQ(mark, 1) << flags;
    }
}

TEST(SignRecognizer, OverlappingBoxesAreJoinedByTheirCorners) {
    TwoStaves t;
    const auto signs = t.Recognizer(0);
    auto add = [&](int l, int tp, int r, int b) {
        Rect16 box;
        MakeRect16(&box, l, tp, r, b);
        signs->AddCandidate(box);
    };
    add(100, 100, 120, 120);
    add(300, 100, 320, 120);
    add(118, 118, 140, 140);  // a corner inside the first: joined
    ASSERT_EQ(signs->Candidates().size(), 2u);
    add(120, 50, 130, 200);  // crosses the joined box without a corner inside either: apart
    ASSERT_EQ(signs->Candidates().size(), 3u);
    // a corner on the joined box's edge: joined, and the union then reaches into the second box
    add(140, 110, 300, 115);
    ASSERT_EQ(signs->Candidates().size(), 2u);
    const Rect16& joined = signs->Candidates().back().rect;
    EXPECT_EQ(joined.left, 100);
    EXPECT_EQ(joined.top, 100);
    EXPECT_EQ(joined.right, 320);
    EXPECT_EQ(joined.bottom, 140);
}

TEST(SignRecognizer, ABoxBelongsToTheNearestStave) {
    TwoStaves t;
    const auto signs = t.Recognizer(0);
    struct Case {
        int left, top, right, bottom, stave;
    };
    // the staves' middle lines near y 141 and 341
    for (const Case& c :
         {Case{500, 130, 510, 150, 0}, Case{500, 200, 510, 230, 0}, Case{500, 260, 510, 290, 1},
          Case{20, 120, 40, 140, 0}, Case{1150, 330, 1170, 350, 1}, Case{500, 250, 510, 270, 1}}) {
        Rect16 box;
        MakeRect16(&box, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(signs->NearestStave(box), c.stave) << c.left << " " << c.top;
    }
}

// ---------------------------------------------------------------- engraved rests

fs::path LilyDir() { return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily"; }

imgtest::ListPtr Load(const fs::path& path) {
    int code = 0;
    return imgtest::ListPtr(ly::OpenImageFileBilevel(path.string(), false, &code));
}

// The rests of FIXTURE as the container emits them after the sign post-processing: the recorded
// "rest x type dots" calls and the chunks.
struct EmittedRests {
    explicit EmittedRests(const char* fixture) : pages(Load(LilyDir() / fixture)) {
        if (!pages) return;
        page = std::make_unique<StaffPage>(ly::GetImageAt(pages.get(), 0));
        CPageRecognizer& recognizer = page->recognizer();
        CLocContainer& c = recognizer.Container();
        for (int s = 0; s < page->count(); ++s) {
            const StaveRecord& record = page->stave(s);
            int first = 0, second = 0;
            CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first,
                                               &second);
            c.SetStaveParams(s, &record, first, second);
            c.SetStave(s, &record);
        }
        c.PostProcessSigns();
        c.Rests().EmitAll(builder, 0);
        c.ClearAll();
    }
    // Type and dots of each emitted rest, in emission order.
    std::vector<std::pair<int, int>> TypesAndDots() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& rest : builder.rests) out.push_back({rest->GetDurationType(), rest->GetDots()});
        return out;
    }
    imgtest::ListPtr pages;
    std::unique_ptr<StaffPage> page;
    RecordingBuilder builder;
};

TEST(SignRecognizer, EngravedRestsAreEmittedWithTheirDots) {
    EmittedRests found("rest-marks.tif");
    ASSERT_TRUE(found.page);
    // right to left: the fixture's r4. r2 | r4.. r2 | r2 r2 (with fermatas) | r8. r4 r2
    const std::vector<std::pair<int, int>> expected{{3, 0}, {4, 0}, {5, 1}, {3, 0}, {3, 0},
                                                    {3, 0}, {4, 2}, {3, 0}, {4, 1}};
    EXPECT_EQ(found.TypesAndDots(), expected);
}

// An elliptic ring's upper (or lower) half of radii RX, RY around (CX, CY), THICKNESS thick at
// its crown.
void Arc(SyntheticPage& page, double cx, double cy, double rx, double ry, double thickness, bool upper) {
    for (int y = int(cy - ry - 1); y <= int(cy + ry + 1); ++y)
        for (int x = int(cx - rx - 1); x <= int(cx + rx + 1); ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (upper ? dy > 0 : dy < 0) continue;
            const double outer = dx * dx / (rx * rx) + dy * dy / (ry * ry);
            const double irx = rx - thickness * 0.6, iry = ry - thickness;
            if (outer <= 1 && dx * dx / (irx * irx) + dy * dy / (iry * iry) > 1)
                page.FillRect(x, y, x + 1, y + 1);
        }
}

TEST(SignRecognizer, ARestTakesUpToThreeDotsAndTheFermataOverOrUnderIt) {
    // half rests on the middle line of a stave (lines 20 apart, top line near y 301, bottom near
    // 381), dots of 9 pixels 15 apart to their right, a fermata's arc with its dot above the stave
    // or below it
    struct Case {
        int dotsDrawn;
        int fermata;  // -1 above, 1 below
        int dots;
    };
    const Case cases[] = {{2, -1, 2}, {4, 1, 3}, {0, 0, 0}, {1, 0, 1}};
    SyntheticPage sheet(1600, 800);
    sheet.AddStave(100, 300, 1500);
    int x = 300;
    for (const Case& c : cases) {
        sheet.FillRect(x, 341, x + 25, 351);
        for (int d = 0; d < c.dotsDrawn; ++d) sheet.AddDot(x + 25 + 11 + 15 * d, 346, 9);
        const double cx = x + 12.5;
        if (c.fermata < 0) {
            Arc(sheet, cx, 270, 22, 20, 4, true);
            sheet.AddDot(cx, 264, 8);
        } else if (c.fermata > 0) {
            Arc(sheet, cx, 412, 22, 20, 4, false);
            sheet.AddDot(cx, 418, 8);
        }
        x += 300;
    }
    StaffPage page(sheet.image());
    ASSERT_EQ(page.count(), 1);
    CLocContainer& c = page.recognizer().Container();
    int first = 0, second = 0;
    CPageRecognizer::InitialHeadWidths(80, &first, &second);
    c.SetStaveParams(0, &page.stave(0), first, second);
    c.SetStave(0, &page.stave(0));
    for (int i = 0; i < 4; ++i)
        c.Rests().AddRestItem(0, RECT{300 + 300 * i, 341, 325 + 300 * i, 351}, kRestHalf);
    RecordingBuilder builder;
    c.Rests().EmitAll(builder, 0);
    ASSERT_EQ(builder.rests.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // emitted right to left
        const CRestChunk& rest = *builder.rests[std::size_t(3 - i)];
        EXPECT_EQ(rest.GetDurationType(), kRestHalf) << i;
        EXPECT_EQ(rest.GetDots(), cases[i].dots) << i;
        EXPECT_EQ(rest.GetFermata(), cases[i].fermata) << i;
        // the fermata's rectangle stays with the rest item and claims what lies under it
        const RECT& fermata = static_cast<const TLocMgrRestData*>(c.Rests().GetItem(3 - i))->fermata;
        EXPECT_EQ(fermata.right > fermata.left, cases[i].fermata != 0) << i;
        if (cases[i].fermata != 0)
            EXPECT_TRUE(c.IsCoveredByStemOrRest(
                RECT{fermata.left + 2, fermata.top + 2, fermata.right - 2, fermata.bottom - 2}))
                << i;
    }
}

}  // namespace sign_recognizer_test
