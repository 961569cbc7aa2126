// Clef recognition on engraved pages: staves opening in treble, bass, alto, tenor and percussion
// clefs, grand staves, clef changes inside staves, and the span finder the searches share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "images/image_files.h"
#include "platform/gdi.h"
#include "recognition/locate/loc_container.h"
#include "recognition/page/clef_spans.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/lily_staff_page.h"
#include "tests/recognition/recognised_midi.h"
#include "tests/recognition/run_list_check.h"
#include "tests/recognition/staff_page.h"
#include "tests/support/outside_readers.h"
#include "tests/support/test_support.h"

namespace clefs_test {

namespace fs = std::filesystem;

using Fixture = lytest::LilyStaffPage;

struct FoundClef {
    int stave;
    int kind;
    RECT box;
};

// The opening clef of every stave of FIXTURE.
std::vector<FoundClef> OpeningClefs(Fixture& fixture) {
    std::vector<FoundClef> out;
    for (int s = 0; s < fixture.page->count(); ++s) {
        RECT box{0, 0, 0, 0};
        const int kind = fixture.recognizer().RecognizeClef(&box, s);
        out.push_back({s, kind, box});
    }
    return out;
}

std::vector<int> Kinds(const std::vector<FoundClef>& clefs) {
    std::vector<int> kinds;
    for (const FoundClef& c : clefs) kinds.push_back(c.kind);
    return kinds;
}

// The page's top part with CLEFS framed in red, into the test output folder.
void SavePicture(const Fixture& fixture, const std::vector<FoundClef>& clefs, const std::string& name) {
    const ly::RasterImage* ink = fixture.ink;
    const int w = ly::GetImageWidth(ink), h = std::min(ly::GetImageHeight(ink), 1400);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t grey = lytest::InkAt(ink, x, y) ? 60 : 255;
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    for (const FoundClef& c : clefs) {
        if (c.kind == 0) continue;
        const std::uint32_t colour = c.kind >= 128 ? 0xFF0040FFu : 0xFFE00000u;
        auto plot = [&](int x, int y) {
            if (x >= 0 && x < w && y >= 0 && y < h) pixels[static_cast<std::size_t>(y) * w + x] = colour;
        };
        for (int x = c.box.left - 1; x <= c.box.right; ++x) plot(x, c.box.top - 1), plot(x, c.box.bottom);
        for (int y = c.box.top - 1; y <= c.box.bottom; ++y) plot(c.box.left - 1, y), plot(c.box.right, y);
    }
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

TEST(Clefs, EngravedStavesOpenWithTheirClefs) {
    struct Case {
        const char* file;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        // treble, bass, alto, tenor, percussion; then two systems opening in treble and bass
        {"clefs.tif", {1, 2, 4, 5, 10, 1, 2}},
        {"clefs-keys.tif", {2, 4, 5, 1}},
        {"piano.tif", {1, 2}},
        // treble with an 8 below and above, bass with an 8 below and above, treble, bass
        {"octave-clefs.tif", {7, 6, 9, 8, 1, 2}},
        // a tenor line over two systems
        {"octave-tenor.tif", {7, 7}},
    };
    for (const Case& c : cases) {
        Fixture fixture(c.file);
        ASSERT_TRUE(fixture.page && fixture.page->result()) << c.file;
        const std::vector<FoundClef> clefs = OpeningClefs(fixture);
        EXPECT_EQ(Kinds(clefs), c.kinds) << c.file;
        SavePicture(fixture, clefs, std::string("clefs-") + fs::path(c.file).stem().string() + ".png");
    }
}

TEST(Clefs, ASpeckTouchingTheEightUnderTheClefLeavesItStandingAlone) {
    // the first stave opens with the treble clef and its 8 below
    Fixture clean("octave-clefs.tif");
    ASSERT_TRUE(clean.page && clean.page->result());
    RECT clef{0, 0, 0, 0};
    ASSERT_EQ(clean.recognizer().RecognizeClef(&clef, 0), 7);
    const int space = (clef.bottom - clef.top) / 4;
    // the 8: the figure with two holes one above the other below the clef
    const int left = clef.left - 2 * space, top = clef.bottom, w = clef.right + 2 * space - left,
              h = 4 * space;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ink[static_cast<std::size_t>(y) * w + x] = lytest::InkAt(clean.ink, left + x, top + y);
    const auto inkAt = [&](int x, int y) {
        return x >= 0 && x < w && y >= 0 && y < h && ink[static_cast<std::size_t>(y) * w + x];
    };
    const std::vector<WindowGlyph::Box> eights = FigureEights(WindowGlyphs(ink, w, h), space, space / 2);
    ASSERT_EQ(eights.size(), 1u);
    const WindowGlyph::Box& holes = eights[0];
    // a speck touching the figure leaves it an 8; a mark beside it, clear of it, makes it none
    struct Case {
        const char* name;
        int side;
        bool mark;
        int kind;
    };
    const Case cases[] = {
        {"a speck on the left", -1, false, 7},
        {"a speck on the right", 1, false, 7},
        {"a mark on the left", -1, true, 1},
        {"a mark on the right", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // the first row below the figure's middle where a pixel just clear of its stroke touches
        // it diagonally
        const int side = c.side;
        int speckX = -1, speckY = -1;
        for (int y = (holes.top + holes.bottom) / 2 + 1; y <= holes.bottom && speckX < 0; ++y) {
            int x = side < 0 ? holes.left - 1 : holes.right + 1;
            while (inkAt(x, y)) x += side;
            if ((inkAt(x, y - 1) || inkAt(x, y + 1)) && !inkAt(x + side, y - 1) && !inkAt(x + side, y + 1))
                speckX = x + side, speckY = y;
        }
        ASSERT_GE(speckX, 0);
        // the mark: four rows half a space wide ending on the speck's row, two pixels further out
        std::vector<std::pair<int, int>> added{{speckX, speckY}};
        if (c.mark) {
            added.clear();
            for (int y = speckY - 3; y <= speckY; ++y)
                for (int k = 0; k < space / 2; ++k) added.emplace_back(speckX + side * (2 + k), y);
            for (const auto& [x, y] : added)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) ASSERT_FALSE(inkAt(x + dx, y + dy));
        }
        const std::unique_ptr<ly::RasterImage, ly::ImageDeleter> page(ly::NewEmptyImage());
        ASSERT_EQ(ly::CopyImage(page.get(), clean.ink), ly::kImageOk);
        for (const auto& [x, y] : added) {
            std::uint8_t* row = ly::GetImageRow(page.get(), top + y);
            const int px = left + x;
            row[px >> 3] = static_cast<std::uint8_t>(row[px >> 3] | (0x80 >> (px & 7)));
        }
        lytest::StaffPage marked(page.get());
        ASSERT_TRUE(marked.result() && marked.recognizer().GetBarlines());
        RECT box{0, 0, 0, 0};
        EXPECT_EQ(marked.recognizer().RecognizeClef(&box, 0), c.kind);
    }
}

TEST(Clefs, AClefChangeInsideAStaveIsFiledWithItsMidBarBitAndNotesAreNoClefs) {
    struct Case {
        const char* file;
        std::vector<std::vector<int>> values;
    };
    const Case cases[] = {
        // the single staves hold their opening clef only; the treble system changes to bass in
        // its third bar, the bass system to treble in its second
        {"clefs.tif", {{1}, {2}, {4}, {5}, {10}, {1, 130}, {2, 129}}},
        // scales in quarters, beamed eighths and sixteenths, and a grand staff
        {"scale-treble.tif", {{1}}},
        {"piano.tif", {{1}, {2}}},
        // heads a second apart on a shared up and down stem
        {"two-voices.tif", {{1}}},
        // the tenor line changes to bass and back to treble with its 8 below
        {"octave-tenor.tif", {{7, 130, 135}, {7}}},
        // dotted chords on a down stem left of them (no bass clef: a stem is no curve), heads on
        // a stroke with an up and a down stem (no treble clef: a stem is no tail)
        {"clef-lookalikes.tif", {{1}, {2}}},
    };
    for (const Case& c : cases) {
        Fixture fixture(c.file);
        ASSERT_TRUE(fixture.page && fixture.page->result()) << c.file;
        ASSERT_EQ(fixture.page->count(), static_cast<int>(c.values.size())) << c.file;
        CPageRecognizer& recognizer = fixture.recognizer();
        std::vector<FoundClef> found;
        std::vector<std::vector<int>> values(c.values.size());
        for (int s = 0; s < fixture.page->count(); ++s) {
            RECT box{0, 0, 0, 0};
            const int kind = recognizer.RecognizeClef(&box, s);
            if (kind != 0) recognizer.Container().Clefs().AddItem(s, box, kind);
            EXPECT_EQ(recognizer.RecognizeClefChange(s), 0);
        }
        const CLocMgrClef& clefs = recognizer.Container().Clefs();
        for (int i = 0; i < clefs.GetCount(); ++i) {
            const auto* item = dynamic_cast<const TLocMgrValueData*>(clefs.GetItem(i));
            ASSERT_TRUE(item);
            found.push_back({item->key, item->value, item->rect});
            values[static_cast<std::size_t>(item->key)].push_back(item->value);
            if (item->value >= 128)
                std::printf("%s stave %d: %d at %d\n", c.file, item->key, item->value, int(item->rect.left));
        }
        EXPECT_EQ(values, c.values) << c.file;
        SavePicture(fixture, found, std::string("clef-changes-") + fs::path(c.file).stem().string() + ".png");
        recognizer.Container().ClearAll();
    }
}

TEST(Clefs, TheSpanAboveALevelToleratesShortShallowDips) {
    struct Case {
        std::vector<std::int16_t> profile;
        int level, position;
        int result, first, end, peak;
    };
    // level 12: a dip stays above 10 (5/6 of it); more dips than 12/4 = 3 in a row end the span
    const Case cases[] = {
        {{0, 13, 20, 15, 0}, 12, 2, 20, 1, 3, 2},
        {{0, 13, 11, 11, 14, 0}, 12, 1, 14, 1, 4, 4},       // two dips kept
        {{0, 13, 11, 11, 11, 11, 14}, 12, 1, 13, 1, 1, 1},  // the fourth dip ends it
        {{0, 13, 10, 14}, 12, 1, 13, 1, 1, 1},              // 10 is not above 5/6 of 12
        {{5, 12, 5}, 12, 1, -1, 1, 1, 1},                   // at the level is not above it
    };
    for (const Case& c : cases) {
        int position = c.position, end = -7, peak = -7;
        const int result = FindSpanAboveLevel(c.profile.data(), static_cast<int>(c.profile.size()), c.level,
                                              &position, &end, &peak);
        EXPECT_EQ(result, c.result);
        if (result < 0) {
            EXPECT_EQ(position, c.position);
            continue;
        }
        EXPECT_EQ(position, c.first);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(peak, c.peak);
    }
}

TEST(Clefs, InkBlobsSplitAtEmptyColumnsAndJoinNarrowGaps) {
    const std::vector<std::int16_t> p = {3, 9, 9, 3, 9, 3, 3, 3, 9, 9, 3};
    int spans[8][2];
    ASSERT_EQ(InkBlobs(p.data(), static_cast<int>(p.size()), 3, 0, spans, 8), 3);
    EXPECT_EQ(spans[1][0], 4);
    EXPECT_EQ(spans[1][1], 4);
    ASSERT_EQ(InkBlobs(p.data(), static_cast<int>(p.size()), 3, 1, spans, 8), 2);
    EXPECT_EQ(spans[0][1], 4);
    EXPECT_EQ(spans[1][0], 8);
    // a fall turning into a rise cuts the profile in its valley
    const std::vector<std::int16_t> hills = {0, 4, 8, 12, 8, 4, 2, 5, 9, 12, 6, 0};
    ASSERT_EQ(CutAtValleys(hills.data(), static_cast<int>(hills.size()), 0, spans, 8), 2);
    EXPECT_EQ(spans[0][0], 1);
    EXPECT_EQ(spans[0][1], 5);
    EXPECT_EQ(spans[1][0], 6);
    EXPECT_EQ(spans[1][1], 10);
}

TEST(Clefs, OnlyAFigureWithTwoSmallHolesOneAboveTheOtherReadsAsAnEight) {
    struct Case {
        const char* name;
        std::vector<const char*> rows;
        int holes;
        bool eight;
    };
    // holes at most 3 pixels wide and tall, at most 2 rows apart
    const Case cases[] = {
        {"eight", {".###.", "#...#", ".###.", "#...#", "#...#", ".###."}, 2, true},
        {"slanted eight", {"..###", ".#..#", "..##.", ".#..#", "#..#.", "###.."}, 2, true},
        {"nought", {".###.", "#...#", "#...#", "#...#", ".###."}, 1, false},
        {"holes side by side", {"#######", "#..#..#", "#..#..#", "#######"}, 2, false},
        {"a hole open at the side", {".###.", "#...#", ".###.", "#....", "#...#", ".###."}, 1, false},
        {"solid", {"###", "###", "###"}, 0, false},
        {"holes too far apart", {".###.", "#...#", "#####", "#####", "#####", "#...#", ".###."}, 2, false},
        {"a lower hole too wide", {".###..", "#...#.", ".####.", "#....#", "#....#", ".####."}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // the figure inside a white margin of one pixel
        const int w = static_cast<int>(std::string(c.rows[0]).size()) + 2;
        const int h = static_cast<int>(c.rows.size()) + 2;
        std::vector<std::uint8_t> ink(static_cast<std::size_t>(w) * h, 0);
        for (int y = 0; y < static_cast<int>(c.rows.size()); ++y)
            for (int x = 0; c.rows[static_cast<std::size_t>(y)][x]; ++x)
                ink[static_cast<std::size_t>(y + 1) * w + x + 1] =
                    c.rows[static_cast<std::size_t>(y)][x] == '#';
        const std::vector<WindowGlyph> glyphs = WindowGlyphs(ink, w, h);
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_FALSE(glyphs[0].atBorder);
        EXPECT_EQ(glyphs[0].box.left, 1);
        EXPECT_EQ(glyphs[0].box.top, 1);
        EXPECT_EQ(glyphs[0].box.bottom, h - 2);
        EXPECT_EQ(static_cast<int>(glyphs[0].holes.size()), c.holes);
        const std::vector<WindowGlyph::Box> eights = FigureEights(glyphs, 3, 2);
        EXPECT_EQ(eights.size(), c.eight ? 1u : 0u);
        if (c.eight && !eights.empty()) {
            EXPECT_EQ(eights[0].top, 2);
            EXPECT_EQ(eights[0].bottom, h - 3);
        }
    }
    // diagonal neighbours join; pieces apart are glyphs of their own, all at the window's edge
    const std::vector<std::uint8_t> pieces = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1};
    std::vector<int> label;
    const std::vector<WindowGlyph> glyphs = WindowGlyphs(pieces, 4, 3, &label);
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_TRUE(glyphs[0].atBorder);
    EXPECT_EQ(glyphs[0].pixels, 2);
    EXPECT_EQ(glyphs[0].box.right, 1);
    EXPECT_EQ(label, (std::vector<int>{0, -1, -1, 1, -1, 0, -1, -1, -1, -1, -1, 2}));
}

TEST(Clefs, RecognisedOctaveClefsSoundTheirOctaveAndReachTheSavedScore) {
    const fs::path program = lytest::RecogniserBesideTests();
    if (program.empty()) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const lytest::TempDir folder;
    const fs::path lily = fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily";
    const fs::path midi = folder.path() / "octave-clefs.mid";
    lytest::RunShell(lytest::ShellQuoted(program.string()) + " " + lytest::ShellQuoted(midi.string()) + " " +
                     lytest::ShellQuoted((lily / "octave-clefs.tif").string()) + " > " +
                     lytest::ShellQuoted((folder.path() / "octave-clefs.log").string()) + " 2>&1");
    ASSERT_TRUE(fs::exists(midi));
    // the first bar of every stave sounds where the clef and its 8 say
    std::string error;
    std::vector<int> played;
    for (const lytest::PlayedNote& n : lytest::ReadNotesWithMido(midi.string(), folder, error))
        played.push_back(n.pitch);
    ASSERT_FALSE(played.empty()) << error;
    const std::vector<std::vector<int>> bars = {
        {60, 62, 64, 65},  // C4 to F4 under the treble clef with its 8 below
        {74, 76, 78, 79},  // D5 to G5 in D major written from D4 under the 8 above
        {41, 43, 45, 46},  // F2 to B-flat2 in F major written from F3 under the bass clef with its 8 below
        {60, 62, 64, 65},  // C4 to F4 written from C3 under the 8 above
        {72, 74, 76, 77},  // the plain treble clef
        {48, 50, 52, 53},  // the plain bass clef
    };
    for (std::size_t s = 0; s < bars.size(); ++s)
        for (const int pitch : bars[s]) {
            const auto it = std::find(played.begin(), played.end(), pitch);
            EXPECT_NE(it, played.end()) << "stave " << s << " pitch " << pitch;
            if (it != played.end()) played.erase(it);
        }
    // the saved score writes the octave of every clef
    std::ifstream in(folder.path() / "octave-clefs.xml");
    const std::string xml{std::istreambuf_iterator<char>(in), {}};
    const std::regex clef(
        "<clef[^>]*>\\s*<sign>([A-Z])</sign>\\s*<line>([0-9])</line>\\s*"
        "(<clef-octave-change>(-?[0-9])</clef-octave-change>)?");
    std::vector<std::string> clefs;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), clef); it != std::sregex_iterator(); ++it)
        clefs.push_back((*it)[1].str() + (*it)[2].str() + ((*it)[4].matched ? " " + (*it)[4].str() : ""));
    clefs.resize(std::min<std::size_t>(clefs.size(), 6));
    EXPECT_EQ(clefs, (std::vector<std::string>{"G2 -1", "G2 1", "F4 -1", "F4 1", "G2", "F4"}));
}

}  // namespace clefs_test
