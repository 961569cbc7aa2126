// Systems and barlines on real song pages (the lieder-dev songs rendered by MuseScore 3 into the
// build, skipped where they cannot be), straight and with 1 % speckle: the systems found with
// exactly their staves and, of those, the systems with the engraved number of bars hold the
// committed baseline, which may only rise.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/engraved_systems.h"
#include "tests/recognition/page_variants.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/stave_picture.h"
#include "tests/support/real_songs.h"
#include "tests/support/test_support.h"

namespace systems_real_pages_test {

namespace fs = std::filesystem;

struct SongPage {
    const char* song;
    int page;  // 1 first
    std::string Name() const { return std::string(song) + "-p" + std::to_string(page); }
};
// A voice with piano, repeats and an ossia, a dense page, a choir of four staves, a piano whose
// barlines cross the gap only in some bars, stems of both hands in one column.
constexpr SongPage kSongPages[] = {{"02-Chausson", 2},  {"08-Gabriel", 2}, {"19-Webern", 1},
                                   {"22-Reichardt", 1}, {"21-Hensel", 2},  {"24-Greger", 1}};

struct Expected {
    int systems = 0, found = 0, barsExact = 0;
};

std::map<std::string, Expected> Baseline() {
    std::map<std::string, Expected> out;
    std::ifstream in(fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "songs" /
                     "systems-baseline.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string page, variant;
        Expected e;
        if (fields >> page >> variant >> e.systems >> e.found >> e.barsExact) out[page + " " + variant] = e;
    }
    return out;
}

// The page rendered (speckled when SPECKLE), its staves and barlines found; false with the
// reason in ERROR.
struct ReadPage {
    imgtest::ListPtr pages;
    std::unique_ptr<lytest::StaffPage> page;
    std::vector<lytest::EngravedStave> engraved;
    std::vector<int> bars;
};

// The rendered files of the page (rendered already by Read).
lytest::RealSongs::Page Rendered(const SongPage& songPage) {
    lytest::RealSongs::Page rendered;
    std::string error;
    lytest::RealSongs::RenderPage(lytest::RealSongs::Find(songPage.song), songPage.page - 1, &rendered,
                                  &error);
    return rendered;
}

bool Read(const SongPage& songPage, bool speckle, ReadPage* out, std::string* error) {
    const fs::path source = lytest::RealSongs::Find(songPage.song);
    if (source.empty()) {
        *error = std::string("no song ") + songPage.song;
        return false;
    }
    lytest::RealSongs::Page rendered;
    if (!lytest::RealSongs::RenderPage(source, songPage.page - 1, &rendered, error)) return false;
    int code = 0;
    out->pages.reset(ly::OpenImageFileBilevel(rendered.image.string(), false, &code));
    if (!out->pages) {
        *error = "cannot open " + rendered.image.string();
        return false;
    }
    ly::RasterImage* image = ly::GetImageAt(out->pages.get(), 0);
    if (speckle) lytest::SpecklePage(image, 0.01, 11);
    out->page = std::make_unique<lytest::StaffPage>(image);
    out->page->recognizer().GetBarlines();
    out->engraved = lytest::EngravedStaves(rendered.svg);
    const auto bars = lytest::EngravedBars(rendered.svg.parent_path() / "truth.xml");
    if (songPage.page - 1 < static_cast<int>(bars.size())) out->bars = bars[songPage.page - 1];
    return true;
}

TEST(SystemsRealPages, SongPagesGiveTheirSystemsAndBarsStraightAndSpeckled) {
    const auto baseline = Baseline();
    ASSERT_FALSE(baseline.empty());
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    for (const SongPage& songPage : kSongPages)
        for (const bool speckle : {false, true}) {
            const std::string name = songPage.Name() + (speckle ? " speckled" : " straight");
            ReadPage read;
            std::string error;
            ASSERT_TRUE(Read(songPage, speckle, &read, &error)) << error;
            const lytest::SystemTally t =
                lytest::MatchSystems(read.page->recognizer(), read.engraved, read.bars);
            const auto it = baseline.find(name);
            ASSERT_NE(it, baseline.end()) << name << " has no baseline";
            std::string misses;
            for (const std::string& miss : t.misses) misses += "\n  " + miss;
            EXPECT_EQ(t.engraved, it->second.systems) << name;
            EXPECT_GE(t.found, it->second.found) << name << misses;
            EXPECT_GE(t.barsExact, it->second.barsExact) << name << misses;
            if (t.found > it->second.found || t.barsExact > it->second.barsExact)
                std::printf("%s improved: %d %d (raise the baseline)\n", name.c_str(), t.found, t.barsExact);
        }
}

// The paired-fit word marks two joined staves exactly where the engraver drew a brace or bracket
// across their gap (an instrument name left of a first system is none).
TEST(SystemsRealPages, BracesAreMarkedWhereTheyAreDrawn) {
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    for (const SongPage& songPage : kSongPages) {
        ReadPage read;
        std::string error;
        ASSERT_TRUE(Read(songPage, false, &read, &error)) << error;
        const lytest::RealSongs::Page rendered = Rendered(songPage);
        const auto brackets = lytest::EngravedBrackets(rendered.svg);
        lytest::StaffPage& page = *read.page;
        for (int k = 1; k < page.count(); ++k) {
            if (!(page.stave(k).systemLinks & kStaveJoinsPrevious)) continue;
            const double gapTop = page.stave(k - 1).columns[0].y[4],
                         gapBottom = page.stave(k).columns[0].y[0];
            bool drawn = false;
            for (const auto& [top, bottom] : brackets) drawn |= top < gapTop && bottom > gapBottom;
            EXPECT_EQ((page.stave(k - 1).braceFlags[2] & 4) != 0, drawn)
                << songPage.Name() << " staves " << k - 1 << "," << k;
            EXPECT_EQ((page.stave(k).braceFlags[2] & 8) != 0, drawn)
                << songPage.Name() << " staves " << k - 1 << "," << k;
        }
    }
}

TEST(SystemsRealPages, APictureOfTheBarlinesFoundOnASongPage) {
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    ReadPage read;
    std::string error;
    ASSERT_TRUE(Read(kSongPages[1], false, &read, &error)) << error;
    const CPageRecognizer& recognizer = read.page->recognizer();
    std::vector<lytest::PictureMark> marks;
    for (int s = 0; s < read.page->count(); ++s) {
        const BarlineList& list = *recognizer.BarlinesOf(s);
        for (int i = 1; i < list.Count(); ++i)
            marks.push_back({list[i].left, list[i].top, std::max<int>(list[i].right, list[i].left + 2),
                             list[i].bottom, (list[i].kind & kBarThick) ? 0xFFFF8000u : 0xFFFF00FFu});
    }
    const fs::path out = lytest::OutputDir();
    EXPECT_TRUE(lytest::SaveStavePicture(ly::GetImageAt(read.pages.get(), 0), &read.page->stave(0),
                                         read.page->count(), {}, (out / "barlines-song-page.png").string(),
                                         {0, 0, 0, 0, 3}, marks));
}

}  // namespace systems_real_pages_test
