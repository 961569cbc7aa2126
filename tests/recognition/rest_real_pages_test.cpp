// The rest recogniser on real songs engraved by MuseScore 3 (rendered into the build), judged rest
// by rest against the rests MuseScore drew: each engraved rest found with its value, found with
// another, or missed, and the rests found where none was drawn. The counts are held against a
// committed baseline that may only get better.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/engraved_rests.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/rest_candidates.h"
#include "tests/recognition/rest_score.h"
#include "tests/recognition/staff_page.h"
#include "tests/support/real_songs.h"
#include "tests/support/test_support.h"

namespace rest_real_pages_test {

namespace fs = std::filesystem;

fs::path DataDir() { return fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data"; }

// The pages measured (song, page 1 first): pages with many rests, of every value the songs hold.
struct SongPage {
    const char* song;
    int page;
    std::string Name() const { return std::string(song) + "-p" + std::to_string(page); }
};
constexpr SongPage kSongPages[] = {{"05-Wolf", 2}, {"08-Gabriel", 2}, {"24-Greger", 1}, {"10-Shield", 2}};

std::map<std::string, lytest::RestScore> Baseline() {
    std::map<std::string, lytest::RestScore> out;
    std::ifstream in(DataDir() / "songs" / "rest-baseline.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string page;
        lytest::RestScore s;
        if (fields >> page >> s.right >> s.wrong >> s.missed >> s.extra) out[page] = s;
    }
    return out;
}

TEST(RestRealPages, EngravedGlyphsAreToldByTheirSizeInSpaces) {
    // the glyphs of the MuseScore fixture: width and height in spaces, top and bottom in spaces
    // below the top line
    struct Glyph {
        double w, h, top, bottom;
        int code;
    };
    const Glyph glyphs[] = {
        {1.5, 0.62, 1.0, 1.62, 2},   {1.5, 0.62, 1.38, 2.0, 3},   {1.07, 2.87, 0.41, 3.28, 4},
        {1.01, 1.86, 1.18, 3.04, 5}, {1.31, 2.86, 1.18, 4.04, 6}, {1.52, 3.86, 0.18, 4.04, 7},
        {1.67, 4.86, 0.18, 5.04, 8}, {1.5, 0.62, -1.0, -0.38, 2}, {1.5, 0.62, 4.38, 5.0, 3},
        {1.5, 0.62, 1.2, 1.82, 0},   {3.0, 1.0, 1.5, 2.5, 0}};
    for (const Glyph& g : glyphs)
        EXPECT_EQ(lytest::EngravedRestCode(g.w, g.h, g.top, g.bottom), g.code) << g.w << " x " << g.h;
}

TEST(RestRealPages, SongPagesGiveTheirEngravedRests) {
    const auto baseline = Baseline();
    ASSERT_FALSE(baseline.empty());
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    std::ostringstream table;
    for (const SongPage& songPage : kSongPages) {
        const std::string name = songPage.Name();
        const fs::path source = lytest::RealSongs::Find(songPage.song);
        ASSERT_FALSE(source.empty()) << name;
        lytest::RealSongs::Page rendered;
        std::string error;
        ASSERT_TRUE(lytest::RealSongs::RenderPage(source, songPage.page - 1, &rendered, &error)) << error;
        int code = 0;
        imgtest::ListPtr pages(ly::OpenImageFileBilevel(rendered.image.string(), false, &code));
        ASSERT_TRUE(pages) << name;
        lytest::StaffPage page(ly::GetImageAt(pages.get(), 0));
        const auto engraved = lytest::EngravedRests(rendered.svg, lytest::EngravedStaves(rendered.svg));
        ASSERT_FALSE(engraved.empty()) << name;
        const lytest::RestScore score = lytest::ScoreRests(lytest::FindRests(page), engraved);
        table << name << " " << score.right << " " << score.wrong << " " << score.missed << " " << score.extra
              << "\n";
        const auto it = baseline.find(name);
        ASSERT_NE(it, baseline.end()) << "no baseline for " << name;
        EXPECT_GE(score.right, it->second.right) << name;
        EXPECT_LE(score.wrong, it->second.wrong) << name;
        EXPECT_LE(score.extra, it->second.extra) << name;
    }
    std::cout << "page right wrong missed extra\n" << table.str();
}

}  // namespace rest_real_pages_test
