// Fret diagrams: a drawn grid of six strings and five fret lines above a stave gives the chord
// record with its size byte, finger dots and open strings; grids of the wrong shape or place are
// refused, a record never holds more than fifteen of either line; engraved diagrams reach the page
// score as guitar chords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/locate/loc_container.h"
#include "recognition/page/fret_diagrams.h"
#include "score/measure.h"
#include "score/system.h"
#include "symbols/guitar_chord.h"
#include "tests/recognition/fixture_score.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace fret_diagrams_test {

using lytest::StemPage;
using lytest::SyntheticPage;

// A grid drawn at LEFT, TOP: STRINGS strings PITCH apart, LINES fret lines FRET apart (2 px each,
// the nut 4 px), a dot of 10 px in fret space DOTS[i] (1 = the first) of string i, an open ring
// above the nut for 'o' and a cross for 'x' in MARKS.
struct Grid {
    int left = 400, top = 200;
    int strings = 6, pitch = 16;
    int lines = 5, fret = 16;
    std::vector<int> dots;
    std::string marks;

    int Right() const { return left + (strings - 1) * pitch + 2; }
    int Bottom() const { return top + (lines - 1) * fret + 2; }
    void Draw(SyntheticPage& page) const {
        for (int i = 0; i < strings; ++i)
            page.FillRect(left + i * pitch, top, left + i * pitch + 2, Bottom());
        for (int k = 0; k < lines; ++k)
            page.FillRect(left, top + k * fret, Right(), top + k * fret + (k ? 2 : 4));
        for (int i = 0; i < int(dots.size()); ++i)
            if (dots[std::size_t(i)] > 0)
                page.AddDot(left + i * pitch + 1, top + (dots[std::size_t(i)] - 1) * fret + fret / 2 + 2, 10);
        for (int i = 0; i < int(marks.size()); ++i) {
            const int x = left + i * pitch + 1, y = top - 9;
            if (marks[std::size_t(i)] == 'o') {
                page.FillRect(x - 5, y - 5, x + 5, y + 5);
                page.EraseRect(x - 2, y - 2, x + 2, y + 2);
            } else if (marks[std::size_t(i)] == 'x') {
                for (int k = 0; k < 8; ++k) {
                    page.FillRect(x - 4 + k, y - 4 + k, x - 2 + k, y - 2 + k);
                    page.FillRect(x + 2 - k, y - 4 + k, x + 4 - k, y - 2 + k);
                }
            }
        }
    }
};

// A stave at 300 (spacing 20) from 200 to 1400 with a barline at 800, and GRIDS above it.
SyntheticPage FretPage(const std::vector<Grid>& grids, int staveTop = 300) {
    SyntheticPage page(1600, staveTop + 300);
    page.AddStave(200, staveTop, 1400);
    page.AddBarline(0, 0, 800);
    for (const Grid& g : grids) g.Draw(page);
    return page;
}

// The chord items the scan of stave 0 files, and the guitar frames.
struct Scanned {
    std::vector<CGuitarChunkData> chords;
    std::vector<RECT> rects;
    int frames = 0;
};

Scanned ScanStave(const SyntheticPage& drawn, int strings = 6) {
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.NewSettingSet();
    settings.AddIntItem(CLocContainer::kFretboardStringsSetting, false, strings);
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    StemPage page(drawn.image());
    Scanned out;
    if (page.staff().count() != 1) return out;
    CPageRecognizer& r = page.recognizer();
    r.PrepareStaveSymbols(0);
    r.ScanFretDiagrams(0);
    CLocMgrGuitarChord& chords = r.Container().GuitarChords();
    for (int i = 0; i < chords.GetCount(); ++i) {
        const auto* item = dynamic_cast<const TLocMgrChordData*>(chords.GetItem(i));
        out.chords.push_back(item->chord);
        out.rects.push_back(item->rect);
    }
    out.frames = r.Container().Guitar().GetCount();
    return out;
}

std::vector<int> Entries(const CGuitarChunkData& chord) {
    return std::vector<int>(chord.strings, chord.strings + chord.GetStringCount());
}

TEST(FretDiagrams, ASixStringFiveLineGridGivesSize65WithItsDotsAndOpenStrings) {
    Grid c;  // C major: x 3 2 o 1 o
    c.dots = {0, 3, 2, 0, 1, 0};
    c.marks = "x  o o";
    Grid g;  // G major: 3 2 o o o 3, a second diagram further on
    g.left = 900;
    g.dots = {3, 2, 0, 0, 0, 3};
    g.marks = "  ooo ";
    const Scanned s = ScanStave(FretPage({c, g}));
    ASSERT_EQ(s.chords.size(), 2u);
    EXPECT_EQ(s.frames, 2);
    for (const CGuitarChunkData& chord : s.chords) EXPECT_EQ(chord.size, 0x65);
    EXPECT_EQ(Entries(s.chords[0]), (std::vector<int>{0, 0x13, 0x12, 0x10, 0x11, 0x10}));
    EXPECT_EQ(Entries(s.chords[1]), (std::vector<int>{0x13, 0x12, 0x10, 0x10, 0x10, 0x13}));
    // the rectangle: the strings' columns, from the open rings' tops to the last fret line
    EXPECT_EQ(s.rects[0].left, c.left);
    EXPECT_EQ(s.rects[0].right, c.Right());
    EXPECT_NEAR(s.rects[0].top, c.top - 14, 1);
    EXPECT_NEAR(s.rects[0].bottom, c.Bottom(), 1);
}

TEST(FretDiagrams, GridsOfTheWrongShapeOrPlaceAreRefused) {
    const struct {
        const char* what;
        Grid grid;
        int strings;  // the setting
        int staveTop;
        int chords;
    } cases[] = {
        {"three strings", Grid{400, 200, 3, 16, 5, 16, {}, ""}, 4, 300, 0},
        {"four strings with the setting at 4", Grid{400, 200, 4, 16, 5, 16, {}, ""}, 4, 300, 1},
        {"three fret lines", Grid{400, 200, 6, 16, 3, 30, {}, ""}, 6, 300, 0},
        {"five strings with the setting at 6", Grid{400, 200, 5, 16, 5, 16, {}, ""}, 6, 300, 0},
        {"seven strings with the setting at 6", Grid{400, 200, 7, 16, 5, 16, {}, ""}, 6, 300, 0},
        {"the last fret line below the stave's second line", Grid{400, 262, 6, 16, 5, 16, {}, ""}, 6, 300, 0},
        {"nothing above the stave", Grid{400, 200, 0, 16, 0, 16, {}, ""}, 6, 300, 0},
    };
    for (const auto& c : cases) {
        const Scanned s = ScanStave(FretPage({c.grid}, c.staveTop), c.strings);
        EXPECT_EQ(int(s.chords.size()), c.chords) << c.what;
        EXPECT_EQ(s.frames, c.chords) << c.what;
    }
}

TEST(FretDiagrams, ARecordHoldsAtMostFifteenStringsAndFifteenFretLines) {
    const struct {
        Grid grid;
        int size;  // 0: refused
    } cases[] = {
        {Grid{400, 100, 6, 16, 15, 16, {}, ""}, 0x6F},
        {Grid{400, 100, 6, 16, 16, 16, {}, ""}, 0},
        {Grid{400, 100, 15, 8, 5, 16, {}, ""}, 0xF5},
        {Grid{400, 100, 16, 8, 5, 16, {}, ""}, 0},
    };
    for (const auto& c : cases) {
        SyntheticPage drawn(1600, 900);
        drawn.AddStave(200, 600, 1400);
        c.grid.Draw(drawn);
        StemPage page(drawn.image());
        ASSERT_EQ(page.staff().count(), 1);
        CPageRecognizer& r = page.recognizer();
        CFretDiagramScan scan(r, nullptr, r.Container(), 0);
        Rect16 frame;
        MakeRect16(&frame, c.grid.left, c.grid.top, c.grid.Right(), c.grid.Bottom());
        const int result = scan.RecognizeFretFrame(&frame, c.grid.pitch);
        EXPECT_EQ(result != 0, c.size != 0) << c.grid.strings << "x" << c.grid.lines;
        EXPECT_EQ(r.Container().GuitarChords().GetCount(), c.size != 0 ? 1 : 0);
        if (result != 0) EXPECT_EQ(scan.LastChord().size, c.size);
    }
}

// ---------------------------------------------------------------- engraved diagrams

TEST(FretDiagrams, EngravedDiagramsBecomeGuitarChordsOfTheirBars) {
    lytest::FixtureScore page("fret-diagrams", {{CLocContainer::kFretboardStringsSetting, 6}});
    ASSERT_EQ(page.result(), 1);
    CSystemManager* grid = page.grid();
    ASSERT_NE(grid, nullptr);
    std::vector<std::string> found;
    for (int b = 0; b < grid->GetSystemCount(); ++b)
        for (int i = 0; i < grid->GetStaffCount(); ++i)
            if (CMeasure* m = grid->GetSystem(b)->GetMeasure(i))
                for (CMeasureChunk* chunk : m->GetChunks())
                    if (auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk)) {
                        const CGuitarChunkData& r = chord->GetRecord();
                        std::string entries;
                        for (int s = 0; s < r.GetStringCount(); ++s)
                            entries += " " + std::to_string(r.strings[s]);
                        found.push_back("bar " + std::to_string(b) + " size " + std::to_string(r.size) + ":" +
                                        entries);
                    }
    // C major (x 3 2 o 1 o) and G major (3 2 o o o 3); the muted string has no entry. The fret
    // line LilyPond leaves out below the strings is added: three drawn frets give five lines
    // (0x65), four give six (0x66).
    EXPECT_EQ(found, (std::vector<std::string>{"bar 0 size 101: 0 19 18 16 17 16",
                                               "bar 1 size 102: 19 18 16 16 16 19"}));
}

}  // namespace fret_diagrams_test
