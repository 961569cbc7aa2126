// The three sources of test pages: the synthetic-page builder, the LilyPond fixtures and the real
// songs rendered by MuseScore 3. Each page's run-length image equals its pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "images/image_files.h"
#include "platform/gdi.h"
#include "tests/recognition/run_list_check.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/real_songs.h"
#include "tests/support/test_support.h"

namespace page_sources_test {

namespace fs = std::filesystem;

// Lets the unique_ptr below release a list through the image library's own call instead of delete,
// so a test that stops early at a failed ASSERT still frees its pages.
struct ListDeleter {
    void operator()(ly::ImageShell* list) const { ly::FreeImageList(list); }
};
using Pages = std::unique_ptr<ly::ImageShell, ListDeleter>;

// The error code is dropped, so a file that can't be opened shows only as an empty pointer;
// callers assert on it before they take an image out.
Pages Load(const fs::path& path) {
    int code = 0;
    return Pages(ly::OpenImageFileBilevel(path.string(), false, &code));
}

// A picture of a page for people, a quarter of its size (ink black).
void SavePicture(const ly::RasterImage* page, const std::string& name) {
    // Whole division drops the rows and columns that don't fill a 4 by 4 block: a page 1754 high
    // gives 438 rows, and its last two are not drawn.
    const int w = ly::GetImageWidth(page) / 4, h = ly::GetImageHeight(page) / 4;
    CBitmap bitmap;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int ink = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) ink += lytest::InkAt(page, 4 * x + i, 4 * y + j);
            // The 16 pixels of a block give 17 levels: no ink is 255 (white), 8 inked pixels are
            // 255 - 127 = 128, and all 16 are 0 (black).
            const std::uint32_t grey = 255 - ink * 255 / 16;
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    // A failed ASSERT leaves only this helper, so the calling test is marked failed but goes on to
    // its own checks.
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

TEST(PageSources, SyntheticStavesLieWhereTheBuilderSaysOnATurnedPage) {
    for (double degrees : {0.0, 1.0, -1.0}) {
        lytest::SyntheticPage lines(1240, 1754);
        lines.SetRotation(degrees);
        for (int s = 0; s < 4; ++s) lines.AddStave(90, 200 + 350 * s, 1150, 20, 2);
        for (int s = 0; s < 4; ++s)
            for (int line = 0; line < 5; ++line)
                for (int x = 200; x < 1100; x += 97) {
                    // On a turned page the line's height changes with x, about 16 px over 900
                    // columns at one degree, so it is asked anew at each column.
                    const int y = static_cast<int>(std::floor(lines.LineYAt(s, line, x)));
                    EXPECT_TRUE(lytest::InkAt(lines.image(), x, y))
                        << degrees << " stave " << s << " line " << line << " x " << x;
                    // Lines are 2 px thick and 20 px apart, so three rows to either side must be
                    // paper; a line drawn too thick or out of place fails here.
                    EXPECT_FALSE(lytest::InkAt(lines.image(), x, y + 3))
                        << degrees << " stave " << s << " line " << line;
                    EXPECT_FALSE(lytest::InkAt(lines.image(), x, y - 3))
                        << degrees << " stave " << s << " line " << line;
                }
        lytest::SyntheticPage sheet = lytest::SyntheticPage::MusicPage(1240, 1754, 4, 9, degrees);
        if (degrees == 1.0) SavePicture(sheet.image(), "synthetic-page-turned.png");
        lytest::RunPage page(sheet.image());
        ASSERT_TRUE(page.built());
        // An empty text means that the run image and the pixels agree.
        EXPECT_EQ(lytest::CompareRunImage(page.rle(), sheet.image(), 53), "") << degrees;
    }
}

TEST(PageSources, SpeckleFlipsTheAskedShareOfPixels) {
    lytest::SyntheticPage sheet(400, 300);
    sheet.AddSpeckle(0.01, 4);
    int ink = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) ink += lytest::InkAt(sheet.image(), x, y);
    // 0.01 of 400 x 300 pixels is 1200 flips on blank paper. A pixel hit twice turns back to
    // paper, so the count may fall a little short of 1200 but can't exceed it.
    EXPECT_GT(ink, 1000);
    EXPECT_LE(ink, 1200);
}

TEST(PageSources, LilyPondFixturesAreWholePagesWithTheirMidi) {
    const fs::path dir = fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily";
    int fixtures = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".ly") continue;
        ++fixtures;
        const fs::path tif = fs::path(entry.path()).replace_extension(".tif");
        const fs::path mid = fs::path(entry.path()).replace_extension(".mid");
        ASSERT_TRUE(fs::exists(mid)) << mid;
        // A standard MIDI file opens with the four bytes MThd, so an empty or wrong file fails
        // here.
        EXPECT_EQ(lytest::ReadFileBytes(mid.string()).substr(0, 4), "MThd");
        Pages pages = Load(tif);
        ASSERT_TRUE(pages) << tif;
        ASSERT_GE(ly::GetImageCount(pages.get()), 1);
        const ly::RasterImage* first = ly::GetImageAt(pages.get(), 0);
        EXPECT_EQ(ly::GetImageWidth(first), 2480) << tif;  // A4 at 300 dpi
        EXPECT_EQ(ly::GetImageHeight(first), 3508) << tif;
        EXPECT_EQ(ly::GetImageXDpi(first), 300) << tif;
        EXPECT_LE(fs::file_size(tif), 64u * 1024) << tif;
        // The checks above run for each fixture; the picture and the run-image comparison are made
        // for this one alone.
        if (entry.path().stem() != "piano") continue;
        SavePicture(first, "lily-piano.png");
        lytest::RunPage page(first);
        ASSERT_TRUE(page.built());
        EXPECT_EQ(lytest::CompareRunImage(page.rle(), first, 101), "") << tif;
    }
    // Without this count, a folder with no .ly files would pass with nothing checked.
    EXPECT_GE(fixtures, 6);
}

TEST(PageSources, ARenderedRealSongPageEqualsItsPixelsOnEveryRowAndColumn) {
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    const auto sources = lytest::RealSongs::Sources();
    // This must stop the test on a mismatch, as sources[0] is read next.
    ASSERT_EQ(sources.size(), 24u);
    lytest::RealSongs::Song song;
    std::string error;
    ASSERT_TRUE(lytest::RealSongs::Render(sources[0], &song, &error)) << error;
    EXPECT_TRUE(fs::exists(song.midi));
    EXPECT_TRUE(fs::exists(song.xml));
    Pages pages = Load(song.pages);
    ASSERT_TRUE(pages);
    const ly::RasterImage* first = ly::GetImageAt(pages.get(), 0);
    EXPECT_EQ(ly::GetImageXDpi(first), 300);
    SavePicture(first, "real-song-page1.png");
    lytest::RunPage page(first);
    ASSERT_TRUE(page.built());
    // every row and column, and the lookups on every 7th line
    EXPECT_EQ(lytest::CompareRunImage(page.rle(), first, 7), "");
}

}  // namespace page_sources_test
