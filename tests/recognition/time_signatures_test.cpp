// Time signatures: the system vote, and the signs and numbers of engraved pages read right of
// their clefs and barlines; barlines and accidentals are not taken for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "platform/gdi.h"
#include "recognition/locate/loc_container.h"
#include "recognition/page/clef_spans.h"
#include "recognition/page/time_signatures.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/lily_staff_page.h"
#include "tests/recognition/run_list_check.h"
#include "tests/recognition/staff_page.h"
#include "tests/support/test_support.h"

namespace time_signatures_test {

namespace fs = std::filesystem;

constexpr int Fraction(int n, int d) { return n * 256 + d; }

TEST(TimeSignatureVote, TheCommonestFormWinsTheSystem) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> codes;
        int want;
    };
    const Case cases[] = {
        {"one stave, common time", {kCommonTime}, kCommonTime},
        {"one stave, nothing", {0}, 0},
        {"one stave, 8/8 needs only its two numbers", {Fraction(8, 8)}, Fraction(8, 8)},
        {"two of four read 4/4, one 3/4",
         {Fraction(4, 4), Fraction(4, 4), Fraction(3, 4), 0},
         Fraction(4, 4)},
        {"4/4, 4/4, 3/4", {Fraction(4, 4), Fraction(4, 4), Fraction(3, 4)}, Fraction(4, 4)},
        {"8/8 on one of two staves is refused", {Fraction(8, 8), 0}, 0},
        {"8/8 on both of two staves", {Fraction(8, 8), Fraction(8, 8)}, Fraction(8, 8)},
        {"equal votes for cut and common time", {kCutTime, kCommonTime}, kCommonTime},
        {"equal votes for numerators 3 and 8", {Fraction(3, 8), Fraction(8, 8), 0, 0}, Fraction(3, 8)},
        {"equal votes for numerators 3 and 9", {Fraction(9, 8), Fraction(3, 8)}, Fraction(3, 8)},
        {"a symbol on one of four staves is too few", {kCutTime, 0, 0, 0}, 0},
        {"a symbol on two of four staves", {kCutTime, kCutTime, 0, 0}, kCutTime},
        {"numbers outvote a symbol", {Fraction(3, 4), Fraction(3, 4), kCommonTime}, Fraction(3, 4)},
        {"a symbol outvotes a lone pair", {kCommonTime, kCommonTime, Fraction(3, 4)}, kCommonTime},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoteTimeSignature(c.codes.data(), static_cast<int>(c.codes.size())), c.want) << c.what;
}

using Fixture = lytest::LilyStaffPage;

struct Found {
    int stave;
    int code;
    Rect16 box;
};

// The time signatures right of every stave's clef and of each of its barlines, in page order.
std::vector<Found> StaveTimeSignatures(Fixture& fixture) {
    CPageRecognizer& recognizer = fixture.recognizer();
    std::vector<Found> out;
    for (int s = 0; s < fixture.page->count(); ++s) {
        std::vector<Rect16> starts;
        RECT clef{0, 0, 0, 0};
        if (recognizer.RecognizeClef(&clef, s) != 0) {
            Rect16 box;
            MakeRect16(&box, clef.left, clef.top, clef.right, clef.bottom);
            starts.push_back(box);
        }
        const BarlineList& list = *recognizer.BarlinesOf(s);
        for (int r = 1; r < list.Count(); ++r) {
            Rect16 box;
            MakeRect16(&box, list[r].left, list[r].top, list[r].right, list[r].bottom);
            starts.push_back(box);
        }
        for (Rect16 box : starts) {
            const int code = recognizer.RecognizeStaveTimeSignature(&box, s);
            if (code != 0) out.push_back({s, code, box});
        }
    }
    return out;
}

// The page's top part with FOUND framed in red, into the test output folder.
void SavePicture(const Fixture& fixture, const std::vector<Found>& found, const std::string& name) {
    const ly::RasterImage* ink = fixture.ink;
    const int w = ly::GetImageWidth(ink), h = std::min(ly::GetImageHeight(ink), 2000);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t grey = lytest::InkAt(ink, x, y) ? 60 : 255;
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    for (const Found& f : found) {
        auto plot = [&](int x, int y) {
            if (x >= 0 && x < w && y >= 0 && y < h) pixels[static_cast<std::size_t>(y) * w + x] = 0xFFE00000u;
        };
        for (int x = f.box.left - 1; x <= f.box.right; ++x) plot(x, f.box.top - 1), plot(x, f.box.bottom);
        for (int y = f.box.top - 1; y <= f.box.bottom; ++y) plot(f.box.left - 1, y), plot(f.box.right, y);
    }
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

TEST(TimeSignatures, EngravedSignsAndNumbersAreReadRightOfClefsAndBarlines) {
    struct Case {
        const char* file;
        std::vector<std::vector<int>> codes;  // per stave, a repeat of the one before left out
    };
    const Case cases[] = {
        // one per stave, with the warning of the next line's at its end: common, cut, 7/8 (not
        // accepted), 3/2, 2/4, 6/8; then three staves in 3/4
        {"time-symbols.tif",
         {{kCommonTime, kCutTime},
          {kCutTime},
          {Fraction(3, 2)},
          {Fraction(3, 2), Fraction(2, 4)},
          {Fraction(2, 4), Fraction(6, 8)},
          {Fraction(6, 8)},
          {Fraction(3, 4)},
          {Fraction(3, 4)},
          {Fraction(3, 4)}}},
        // the numbered signatures, a change in every bar
        {"times.tif",
         {{Fraction(2, 4), Fraction(3, 4), Fraction(4, 4), Fraction(5, 4), Fraction(6, 8), Fraction(9, 8),
           Fraction(12, 8), Fraction(3, 16), Fraction(8, 8), Fraction(1, 4), Fraction(3, 2)}}},
        // common time after the clef; no barline or note after it is a time signature
        {"scale-treble.tif", {{kCommonTime}}},
    };
    for (const Case& c : cases) {
        Fixture fixture(c.file);
        ASSERT_TRUE(fixture.page && fixture.page->result()) << c.file;
        const std::vector<Found> found = StaveTimeSignatures(fixture);
        std::vector<std::vector<int>> codes(static_cast<std::size_t>(fixture.page->count()));
        for (const Found& f : found) {
            std::vector<int>& stave = codes[static_cast<std::size_t>(f.stave)];
            if (stave.empty() || stave.back() != f.code) stave.push_back(f.code);
        }
        EXPECT_EQ(codes, c.codes) << c.file;
        SavePicture(fixture, found, std::string("times-") + fs::path(c.file).stem().string() + ".png");
    }
}

// The items of the time-signature manager: stave key, parts, numerator and denominator.
struct Item {
    int key, parts, first, second;
    bool operator==(const Item& o) const {
        return key == o.key && parts == o.parts && first == o.first && second == o.second;
    }
};

void PrintTo(const Item& i, std::ostream* os) {
    *os << "{" << i.key << ", " << i.parts << ", " << i.first << "/" << i.second << "}";
}

TEST(TimeSignatures, EverySystemOfASlotGetsOneItemAndItsStavesTheirAfterBoxes) {
    Fixture fixture("time-symbols.tif");
    ASSERT_TRUE(fixture.page && fixture.page->result());
    CPageRecognizer& recognizer = fixture.recognizer();
    const int staves = fixture.page->count();
    ASSERT_EQ(staves, 9);
    // slot 0 as the clef stage leaves it: each stave's clef box, no key signature
    std::vector<SignatureSlot> slots(1);
    std::memset(static_cast<void*>(slots.data()), 0, sizeof(SignatureSlot));
    std::vector<RECT> clefs(static_cast<std::size_t>(staves));
    for (int s = 0; s < staves; ++s) {
        ASSERT_NE(recognizer.RecognizeClef(&clefs[static_cast<std::size_t>(s)], s), 0) << s;
        const RECT& c = clefs[static_cast<std::size_t>(s)];
        MakeRect16(&slots[0].keyRecords[s].entries[0], c.left, c.top, c.right, c.bottom);
    }
    SignStageBuffers& buffers = recognizer.SignBuffers();
    buffers.slots = slots.data();
    buffers.slotCount = 1;
    EXPECT_EQ(recognizer.RecognizeTimeSignature(0), 1);
    buffers.slots = nullptr;
    buffers.slotCount = 0;

    // six single staves (common, cut, 7/8 refused, 3/2, 2/4, 6/8), then three staves in 3/4 joined
    std::vector<Item> items;
    const CLocMgrTimeSign& times = recognizer.Container().TimeSignatures();
    for (int i = 0; i < times.GetCount(); ++i) {
        const auto* item = dynamic_cast<const TLocMgrTimeData*>(times.GetItem(i));
        ASSERT_TRUE(item);
        items.push_back({item->key, item->partCount, item->first, item->second});
    }
    const std::vector<Item> want = {{0, 1, 0, kCommonTime}, {1, 1, 0, kCutTime}, {3, 1, 3, 2},
                                    {4, 1, 2, 4},           {5, 1, 6, 8},        {6, 3, 3, 4}};
    EXPECT_EQ(items, want);
    const std::vector<int> codes = {kCommonTime,    kCutTime,       0,
                                    Fraction(3, 2), Fraction(2, 4), Fraction(6, 8),
                                    Fraction(3, 4), Fraction(3, 4), Fraction(3, 4)};
    for (int s = 0; s < staves; ++s) {
        const Rect16& after = slots[0].keyRecords[s].entries[8];
        const RECT& clef = clefs[static_cast<std::size_t>(s)];
        EXPECT_EQ(slots[0].times[s], codes[static_cast<std::size_t>(s)]) << s;
        if (codes[static_cast<std::size_t>(s)] == 0) {
            // not recorded: the signs end at the clef, kept negative
            EXPECT_EQ(slots[0].SignsEnd(s), -clef.right) << s;
        } else {
            // the sign's box, right of the clef and standing on the stave
            EXPECT_GT(after.left, clef.right) << s;
            EXPECT_LT(after.right - after.left, fixture.page->stave(s).spacing * 3) << s;
            EXPECT_LT(after.top, clef.bottom) << s;
            EXPECT_GT(after.bottom, clef.top) << s;
        }
    }
    recognizer.Container().ClearAll();
}

// The ink shapes standing on stave S between X0 and X1, each a box over the stave.
std::vector<Rect16> InkShapes(CPageRecognizer& recognizer, const StaveRecord& stave, int x0, int x1) {
    std::vector<Rect16> out;
    std::int32_t ys[5];
    int x = x0;
    recognizer.GetStaffLinesAt(&x, ys, stave);
    Rect16 band;
    MakeRect16(&band, x0, ys[0], x1, ys[4] + 1);
    std::vector<std::int16_t> profile(static_cast<std::size_t>(band.right - band.left));
    int mn = 0, mx = 0, mean = 0;
    recognizer.Rle().ColumnRunProfile(band, &mn, &mx, &mean, profile.data());
    int spans[64][2];
    const int n =
        InkBlobs(profile.data(), static_cast<int>(profile.size()), mn + 1, stave.spacing / 4, spans, 64);
    for (int i = 0; i < n; ++i) {
        Rect16 box;
        MakeRect16(&box, band.left + spans[i][0], ys[0] - 2, band.left + spans[i][1] + 1, ys[4] + 3);
        out.push_back(box);
    }
    return out;
}

TEST(TimeSignatures, TheProbeKnowsTimeSignaturesFromKeyAccidentals) {
    // bass in G major and 3/4, alto in B flat major, tenor in E major and 6/8, treble in A flat
    // major and 3/2: every shape between the clef and the first note probed
    Fixture fixture("clefs-keys.tif");
    ASSERT_TRUE(fixture.page && fixture.page->result());
    CPageRecognizer& recognizer = fixture.recognizer();
    const std::vector<std::vector<int>> want = {{Fraction(3, 4)}, {}, {Fraction(6, 8)}, {Fraction(3, 2)}};
    ASSERT_EQ(fixture.page->count(), static_cast<int>(want.size()));
    for (int s = 0; s < fixture.page->count(); ++s) {
        const StaveRecord& stave = fixture.page->stave(s);
        RECT clef{0, 0, 0, 0};
        ASSERT_NE(recognizer.RecognizeClef(&clef, s), 0);
        std::vector<int> codes;
        int shapes = 0;
        for (const Rect16& box :
             InkShapes(recognizer, stave, clef.right + 2, clef.right + 12 * stave.spacing)) {
            ++shapes;
            if (const int code = recognizer.ProbeTimeSignature(box, s)) codes.push_back(code);
        }
        EXPECT_GE(shapes, 2) << s;
        EXPECT_EQ(codes, want[static_cast<std::size_t>(s)]) << s;
    }
}

TEST(TimeSignatures, BarlinesAreNotTakenForTimeSignatures) {
    // a full-height barline with notes after it, and the closing double barline
    Fixture fixture("scale-treble.tif");
    ASSERT_TRUE(fixture.page && fixture.page->result());
    CPageRecognizer& recognizer = fixture.recognizer();
    const StaveRecord& stave = fixture.page->stave(0);
    const BarlineList& list = *recognizer.BarlinesOf(0);
    ASSERT_GE(list.Count(), 6);
    const int u = recognizer.Unit();
    for (int r = 1; r < list.Count(); ++r) {
        std::int32_t ys[5];
        int x = list[r].left;
        recognizer.GetStaffLinesAt(&x, ys, stave);
        Rect16 bar, before;
        MakeRect16(&bar, list[r].left, ys[0] - u, list[r].right, ys[4] + u + 1);
        EXPECT_EQ(recognizer.ProbeTimeSignature(bar, 0), 0) << r;
        // a search that starts just left of the barline
        MakeRect16(&before, list[r].left - 3 * u, ys[0], list[r].left - 2 * u, ys[4] + 1);
        EXPECT_EQ(recognizer.RecognizeStaveTimeSignature(&before, 0), 0) << r;
    }
}

}  // namespace time_signatures_test
