// Staff detection on engraved pages: the LilyPond fixtures and four pages of real songs engraved
// by MuseScore (rendered into the build with the staff lines MuseScore drew), straight, speckled
// and turned by a degree either way as a scanner gives them. The songs' staves found are held
// against a committed baseline that may only rise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/page_variants.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/stave_match.h"
#include "tests/recognition/stave_picture.h"
#include "tests/support/real_songs.h"
#include "tests/support/test_support.h"

namespace staff_real_pages_test {

namespace fs = std::filesystem;

using Pages = imgtest::ListPtr;
using Image = imgtest::ImagePtr;

fs::path DataDir() { return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data"; }

Pages Load(const fs::path& path) {
    int code = 0;
    return Pages(ly::OpenImageFileBilevel(path.string(), false, &code));
}

TEST(StaffRealPages, LilyPondFixturesGiveTheEngravedStavesAndSpacing) {
    // LilyPond's staves are 20 points high: a spacing of 5 points, 20.83 pixels at 300 dpi
    const std::map<std::string, int> staves = {
        {"piano", 2}, {"piano-page", 12},    {"scale-treble", 1},     {"clefs-keys", 4},
        {"rests", 2}, {"voices-tuplets", 1}, {"accidentals-marks", 1}};
    for (const auto& [name, count] : staves) {
        Pages pages = Load(DataDir() / "lily" / (name + ".tif"));
        ASSERT_TRUE(pages) << name;
        lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
        EXPECT_EQ(page.count(), count) << name << "\n" << page.Describe();
        for (int s = 0; s < page.count(); ++s) {
            EXPECT_NEAR(page.stave(s).spacing, 20.83, 1) << name;
            EXPECT_NEAR(page.stave(s).endX - page.stave(s).startX, 2480 - 2 * 118, 12) << name;
        }
    }
}

// The song pages measured, named as in the baseline ("02-Chausson-p2"): song and page (1 first).
struct SongPage {
    const char* song;
    int page;
    std::string Name() const { return std::string(song) + "-p" + std::to_string(page); }
};
constexpr SongPage kSongPages[] = {
    {"02-Chausson", 2}, {"08-Gabriel", 2}, {"19-Webern", 1}, {"22-Reichardt", 1}};

// PAGE rendered (or found rendered in the build); false with the reason in ERROR.
bool RenderSongPage(const SongPage& page, lytest::RealSongs::Page* out, std::string* error) {
    const fs::path source = lytest::RealSongs::Find(page.song);
    if (source.empty()) {
        *error = std::string("no song ") + page.song + " in " + lytest::RealSongs::Folder().string();
        return false;
    }
    return lytest::RealSongs::RenderPage(source, page.page - 1, out, error);
}

// The song pages' baseline: engraved staves found and staves found that are none, by page and
// variant.
struct Expected {
    int matched = 0;
    int extra = 0;
};

std::map<std::string, Expected> Baseline() {
    std::map<std::string, Expected> out;
    std::ifstream in(DataDir() / "songs" / "staff-baseline.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string page, variant;
        Expected e;
        if (fields >> page >> variant >> e.matched >> e.extra) out[page + " " + variant] = e;
    }
    return out;
}

// PAGE's staves found against ENGRAVED: the match, and the page's skew measure.
lytest::StaveMatch Detect(const ly::RasterImage* page, const std::vector<lytest::EngravedStave>& engraved,
                          int* skew) {
    lytest::StaffPage found(page);
    *skew = found.recognizer().Staves() ? found.recognizer().Staves()->skew : 0;
    return lytest::MatchStaves(&found.stave(0), found.count(), engraved);
}

TEST(StaffRealPages, SongPagesGiveTheirEngravedStavesStraightSpeckledAndTurned) {
    const auto baseline = Baseline();
    ASSERT_FALSE(baseline.empty());
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    int pagesSeen = 0;
    for (const SongPage& songPage : kSongPages) {
        ++pagesSeen;
        const std::string name = songPage.Name();
        lytest::RealSongs::Page rendered;
        std::string error;
        ASSERT_TRUE(RenderSongPage(songPage, &rendered, &error)) << error;
        Pages pages = Load(rendered.image);
        ASSERT_TRUE(pages) << name;
        const ly::RasterImage* original = ly::GetImageAt(pages.get(), 0);
        const int width = ly::GetImageWidth(original), height = ly::GetImageHeight(original);
        const auto engraved = lytest::EngravedStaves(rendered.svg);
        ASSERT_FALSE(engraved.empty()) << name;
        auto check = [&](const std::string& variant, const lytest::StaveMatch& m) {
            const auto it = baseline.find(name + " " + variant);
            ASSERT_NE(it, baseline.end()) << name << " " << variant << " has no baseline";
            EXPECT_GE(m.matched, it->second.matched) << name << " " << variant;
            EXPECT_LE(static_cast<int>(m.extra.size()), it->second.extra) << name << " " << variant;
            if (m.matched > it->second.matched || static_cast<int>(m.extra.size()) < it->second.extra)
                std::printf("%s %s improved: %d %zu (raise the baseline)\n", name.c_str(), variant.c_str(),
                            m.matched, m.extra.size());
            EXPECT_LE(m.worstSpacing, 1.0) << name << " " << variant;
            EXPECT_LE(m.worstLine, 2.0) << name << " " << variant;
        };
        int skew = 0;
        check("straight", Detect(original, engraved, &skew));
        EXPECT_EQ(skew, 0) << name;

        Image speckled(ly::NewEmptyImage());
        ly::CopyImage(speckled.get(), original);
        lytest::SpecklePage(speckled.get(), 0.01, 11);
        check("speckled", Detect(speckled.get(), engraved, &skew));

        // A page turned by a degree asks for a deskewed retry; the retry straightens it by the
        // skew measured. The pages take turns to be turned one way or the other.
        {
            const double degrees = pagesSeen % 2 ? 1.0 : -1.0;
            const std::string variant = degrees > 0 ? "turned+1" : "turned-1";
            Image turned(lytest::TurnPage(original, degrees));
            Detect(turned.get(), lytest::Turned(engraved, degrees, width, height), &skew);
            EXPECT_GE(std::fabs(skew), 55) << name << " " << variant;
            EXPECT_LE(std::fabs(skew), 66) << name << " " << variant;
            EXPECT_EQ(skew<0, degrees> 0) << name << " " << variant;
            if (skew == 0) continue;
            const double back = std::atan(1.0 / skew) * 180 / M_PI;
            Image straightened(lytest::TurnPage(turned.get(), back));
            int again = 0;
            check(variant, Detect(straightened.get(), lytest::Turned(engraved, degrees + back, width, height),
                                  &again));
            EXPECT_EQ(again, 0) << name << " " << variant;
        }
    }
}

TEST(StaffRealPages, APictureOfTheStavesFoundOnASongPage) {
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    lytest::RealSongs::Page rendered;
    std::string error;
    ASSERT_TRUE(RenderSongPage(kSongPages[3], &rendered, &error)) << error;
    Pages pages = Load(rendered.image);
    ASSERT_TRUE(pages);
    const ly::RasterImage* original = ly::GetImageAt(pages.get(), 0);
    lytest::StaffPage page(original);
    const auto engraved = lytest::EngravedStaves(rendered.svg);
    ASSERT_EQ(page.count(), 12);
    const fs::path out = lytest::OutputDir();
    EXPECT_TRUE(lytest::SaveStavePicture(original, &page.stave(0), page.count(), engraved,
                                         (out / "staves-song-page.png").string(), {0, 0, 0, 0, 3}));
    // the first system's start at full size: lines, bracket, names
    EXPECT_TRUE(lytest::SaveStavePicture(original, &page.stave(0), page.count(), engraved,
                                         (out / "staves-song-page-detail.png").string(),
                                         {100, 620, 700, 640, 1}));
}

}  // namespace staff_real_pages_test
