// The marking pass on an engraved page: the recognised symbols leave the page bitmap and its run
// images, every staff-line pixel stays, and the page as it was is kept as the saved page.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "tests/recognition/located_page.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/test_support.h"

namespace page_marking_test {

// Ink in the recognition page BITS (ink clear, rows bottom-up) at (X, Y).
bool InkAt(const PageImageDesc& page, const std::uint8_t* bits, int x, int y) {
    const std::uint8_t byte = bits[static_cast<std::ptrdiff_t>(page.height - y - 1) * page.stride + x / 8];
    return (byte & (0x80 >> (x % 8))) == 0;
}

// BEFORE in grey, what marking erased in red, into the test output folder.
void SavePicture(const PageImageDesc& page, const std::vector<std::uint8_t>& before,
                 const std::uint8_t* after, const RECT& area, const char* name) {
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool was = InkAt(page, before.data(), area.left + x, area.top + y),
                       is = InkAt(page, after, area.left + x, area.top + y);
            std::uint32_t& p = pixels[static_cast<std::size_t>(y) * w + x];
            if (was && is) p = 0xFF3C3C3Cu;
            if (was && !is) p = 0xFFE00000u;
            if (!was && is) p = 0xFF0040FFu;
        }
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

TEST(PageMarking, RecognisedSymbolsAreErasedAndEveryStaffLinePixelStays) {
    lytest::LocatedPage located("accidentals-chords");
    ASSERT_TRUE(located.ready());
    CPageRecognizer& r = located.recognizer();
    CLocContainer& c = located.container();
    const PageImageDesc& page = r.Page();
    std::uint8_t* bits = r.PageBits();
    const std::vector<std::uint8_t> before(bits, bits + page.bytes);
    ASSERT_GT(c.Clefs().GetCount(), 0);
    ASSERT_GT(c.GetStaveStems(0)->Count(), 10);

    c.MarkRecognized();
    ASSERT_TRUE(c.HasSavedPageBitmap());
    SavePicture(page, before, bits, RECT{100, 40, 900, 260}, "page_marking_accidentals_chords.png");

    // Every staff-line pixel: each line's rows are those its runs take at the clean columns (the
    // most frequent offsets from the traced y); every ink pixel on them stays ink.
    long linePixels = 0;
    for (int s = 0; s < located.staff().count(); ++s) {
        const StaveRecord& stave = located.staff().stave(s);
        auto linesAt = [&](int x, std::int32_t* ys) {
            int at = x;
            r.GetStaffLinesAt(&at, ys, stave);
        };
        for (int line = 0; line < 5; ++line) {
            std::map<std::pair<int, int>, int> offsets;
            for (int x = stave.startX; x < stave.endX; ++x) {
                std::int32_t ys[5];
                linesAt(x, ys);
                if (!InkAt(page, before.data(), x, ys[line])) continue;
                int top = ys[line], bottom = ys[line] + 1;
                while (top > ys[line] - 8 && InkAt(page, before.data(), x, top - 1)) --top;
                while (bottom < ys[line] + 8 && InkAt(page, before.data(), x, bottom)) ++bottom;
                ++offsets[{top - ys[line], bottom - ys[line]}];
            }
            std::pair<int, int> rows{0, 1};
            int most = 0;
            for (const auto& [key, count] : offsets)
                if (count > most) most = count, rows = key;
            for (int x = stave.startX; x < stave.endX; ++x) {
                std::int32_t ys[5];
                linesAt(x, ys);
                for (int y = ys[line] + rows.first; y < ys[line] + rows.second; ++y) {
                    if (!InkAt(page, before.data(), x, y)) continue;
                    ++linePixels;
                    EXPECT_TRUE(InkAt(page, bits, x, y))
                        << "stave " << s << " line " << line << " at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(linePixels, 5 * 2000);

    // The stems, heads and clefs are gone from the page and from its run images; nothing was
    // inked that was paper except on the staff lines' strips.
    auto erased = [&](const RECT& rect) {
        long was = 0, is = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                was += InkAt(page, before.data(), x, y);
                is += InkAt(page, bits, x, y);
            }
        return std::pair<long, long>(was, is);
    };
    const CLocStemTable& stems = *c.GetStaveStems(0);
    for (int i = 0; i < stems.Count(); ++i) {
        const CLocStem& stem = stems.stems[i];
        // the stem column away from the staff lines
        for (int y = stem.stem.top; y < stem.stem.bottom; ++y) {
            const int x = stem.Middle();
            int at = x;
            std::int32_t ys[5];
            r.GetStaffLinesAt(&at, ys, located.staff().stave(0));
            bool nearLine = false;
            for (int l = 0; l < 5; ++l) nearLine = nearLine || std::abs(y - ys[l]) <= 3;
            if (nearLine) continue;
            EXPECT_FALSE(InkAt(page, bits, x, y)) << "stem " << i << " at " << x << "," << y;
            int end = 0, cx = x;
            EXPECT_EQ(r.Rle().FindRowRun(&cx, &end, y), 1) << "run image at " << x << "," << y;
        }
        const auto [was, is] = erased(stem.headsRect);
        EXPECT_LT(is * 3, was) << "heads of stem " << i;
    }
    for (int i = 0; i < c.Clefs().GetCount(); ++i) {
        const auto [was, is] = erased(c.Clefs().GetItem(i)->rect);
        EXPECT_LT(is * 3, was) << "clef " << i;
    }

    // The saved page is the page as it was, swapped into the page's own bits and out again.
    const std::vector<std::uint8_t> marked(bits, bits + page.bytes);
    c.SwapPageBitmap();
    EXPECT_EQ(c.Mask().Bits(), bits);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bits));
    c.SwapPageBitmap();
    EXPECT_TRUE(std::equal(marked.begin(), marked.end(), bits));
    c.ClearAll();
}

// Every kind the pass erases, the sf and sfz marks (never emitted) among them; a block nothing
// filed stays, and the staff line under a filed block is drawn back.
TEST(PageMarking, EveryFiledKindIsErasedAndOnlyThose) {
    lytest::SyntheticPage sheet(1600, 500);
    sheet.AddStave(100, 200, 1500, 20, 2);
    lytest::StaffPage page(sheet.image());
    ASSERT_EQ(page.count(), 1);
    CPageRecognizer& r = page.recognizer();
    ASSERT_TRUE(r.GetBarlines());
    r.SetPageBits(ly::GetImageBits(page.page()));
    CLocContainer& c = r.Container();
    const PageImageDesc& desc = r.Page();
    struct Case {
        const char* kind;
        CLocMgr* manager;
    };
    const Case cases[] = {
        {"trash", &c.Trash()}, {"guitar", &c.Guitar()}, {"text", &c.Text()},    {"barline", &c.Barlines()},
        {"rest", &c.Rests()},  {"ped", &c.Ped()},       {"star", &c.PedStar()}, {"pp", &c.PP()},
        {"p", &c.P()},         {"mp", &c.MP()},         {"fp", &c.FP()},        {"mf", &c.MF()},
        {"f", &c.F()},         {"ff", &c.FF()},         {"sf", &c.SF()},        {"sfz", &c.SFZ()}};
    // one block per kind above the stave, one filed block across its top line, and one not filed
    int x = 120;
    std::vector<RECT> filed;
    for (std::size_t i = 0; i < std::size(cases); ++i, x += 60) filed.push_back(RECT{x, 100, x + 30, 140});
    ly::RasterImage* bitsPage = page.page();
    auto ink = [&](int px, int py) { return InkAt(desc, ly::GetImageBits(bitsPage), px, py); };
    // draw on the recognition page itself (ink clear)
    auto fill = [&](const RECT& rect) {
        std::uint8_t* b = ly::GetImageBits(bitsPage);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int px = rect.left; px < rect.right; ++px)
                b[static_cast<std::ptrdiff_t>(desc.height - y - 1) * desc.stride + px / 8] &=
                    static_cast<std::uint8_t>(~(0x80 >> (px % 8)));
    };
    for (const RECT& block : filed) fill(block);
    const RECT acrossLine{1300, 190, 1330, 215}, loose{1400, 100, 1430, 140};
    fill(acrossLine);
    fill(loose);
    for (std::size_t i = 0; i < filed.size(); ++i) cases[i].manager->AddSymbolItem(0, filed[i]);
    c.Trash().AddSymbolItem(0, acrossLine);

    c.MarkRecognized();
    for (std::size_t i = 0; i < filed.size(); ++i) {
        long left = 0;
        for (int y = filed[i].top; y < filed[i].bottom; ++y)
            for (int px = filed[i].left; px < filed[i].right; ++px) left += ink(px, y);
        EXPECT_EQ(left, 0) << cases[i].kind;
    }
    EXPECT_TRUE(ink(1415, 120));
    EXPECT_FALSE(ink(1315, 195));
    EXPECT_TRUE(ink(1315, 200) && ink(1315, 201));  // the top line, drawn back
    EXPECT_FALSE(ink(1315, 210));
    c.ClearAll();
}

}  // namespace page_marking_test
