// The note column of each bar: the vertical strokes over the stave gathered as boxes, bar after
// bar, in the stave's stroke list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace note_column_test {

using lytest::SyntheticPage;

std::string Boxes(const std::int16_t* list) {
    std::string out;
    for (int at = 4; at + 4 <= list[0]; at += 4)
        out += " [" + std::to_string(list[at]) + "," + std::to_string(list[at + 1]) + "," +
               std::to_string(list[at + 2]) + "," + std::to_string(list[at + 3]) + "]";
    return out;
}

TEST(NoteColumn, TheStrokesOfEveryBarAreGatheredLeftToRight) {
    SyntheticPage synthetic(1600, 700);
    const int s = synthetic.AddStave(100, 300, 1500);
    synthetic.AddBarline(s, s, 100, 3);
    synthetic.AddBarline(s, s, 800, 3);
    synthetic.AddBarline(s, s, 1497, 3);
    // a stem up in the first bar, a stem down reaching below the stave and a natural's two
    // strokes in the second; a whole note has none
    synthetic.AddNote(0, 300, 130, true, true);
    synthetic.AddWholeHead(0, 500, 133);
    synthetic.AddNote(0, 1000, 131, true, false);
    synthetic.FillRect(1200, 330, 1202.5, 372);
    synthetic.FillRect(1212, 342, 1214.5, 384);
    lytest::StaffPage page(synthetic.image());
    ASSERT_EQ(page.count(), 1);
    CPageRecognizer& r = page.recognizer();
    r.GetBarlines();
    r.BarlinesOf(0)->BottomEnds() = 1;
    // the symbol stage's chord buffers, as it clears them for a page
    std::vector<std::vector<std::int16_t>> storage(10, std::vector<std::int16_t>(8 * 1600, 0));
    SignStageBuffers& buffers = r.SignBuffers();
    for (int k = 0; k < 10; ++k) {
        buffers.chord[k] = reinterpret_cast<std::uint8_t*>(storage[static_cast<std::size_t>(k)].data());
        storage[static_cast<std::size_t>(k)][0] = storage[static_cast<std::size_t>(k)][1] = 4;
    }
    int bars = 0;
    for (int a = r.BarlinesOf(0)->BottomEnds(); a < BarlineList::kRecords && r.PrepareBarSymbols(a, 0); ++a) {
        bars += r.TraceNoteColumn(0);
    }
    // the two bars (the stretch after the last barline has no bands)
    EXPECT_EQ(bars, 2);
    const std::int16_t* strokes = storage[0].data();
    ASSERT_EQ(strokes[0], 4 + 4 * 4) << Boxes(strokes);
    // left, top, right, bottom of each stroke, within a pixel or two: the stems (the first
    // down to its head's edge under it, the second from the line its head touches), the
    // natural's strokes reaching the staff lines less than half a space beyond their ends
    // (lines at 320, 340, 360 and 380, two rows each)
    const int expected[4][4] = {
        {309, 291, 312, 366}, {988, 340, 991, 421}, {1200, 320, 1202, 382}, {1212, 340, 1214, 384}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(strokes[4 + 4 * i + k], expected[i][k], 2) << i << Boxes(strokes);
    for (auto& chord : buffers.chord) chord = nullptr;
}

}  // namespace note_column_test
