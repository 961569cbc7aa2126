// A laid-out page draws the ledger lines of the heads off the staff, on the row they stand in:
// for the row's own chords and, through the visiting slice, for heads written on the staff
// above or below.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "layout/bar_spacing.h"
#include "layout/page_output.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/layout/layout_fixture.h"

namespace ledger_lines_test {

// A staff step code: STEP steps above the bottom line, on the head's own staff or the one above
// or below.
std::int32_t Own(int step) { return 0x88000 + step; }
std::int32_t Below(int step) { return 0x18000 + step; }

struct Piano : layouttest::LaidOut {
    Piano() : LaidOut(2, 1) {
        for (int staff = 0; staff < 2; ++staff) {
            auto* clef = new CClefChunk(++doc.counter);
            clef->SetKind(staff == 0 ? CClefChunk::kTreble : CClefChunk::kBass);
            clef->AttachToMeasure(Bar(0)->GetMeasure(staff));
        }
        grid->RelinkAllStaves();
        Bar(0)->SetWidth(20000);
    }

    CStemChunk* Chord(int staff, std::int32_t position, std::vector<std::int32_t> steps) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(position);
        slice->AttachToMeasure(Bar(0)->GetMeasure(staff));
        auto* chord = new CStemChunk(++doc.counter, 3, 0);
        chord->AttachToSlice(slice);
        for (std::int32_t step : steps) chord->CreateNote(++doc.counter, step);
        return chord;
    }

    // Lays the bar out and prints the page on a recording device at scale 1; for each row, the
    // distinct y of the horizontal lines drawn off its staff, in staff spaces from its top line
    // (negative above, 4 is the bottom line).
    std::vector<std::set<int>> LedgerRows() {
        Layout();
        Bar(0)->RecomputeTimes();
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        direct.Begin(0);
        BarSpacer(Bar(0), direct).Run();
        direct.End();
        ly::CRecordingDC dc(2000, 2000, 96, true);
        CScoreDrawContext ctx(&score.GetTextStyles());
        ctx.SetScale(1.0);
        ctx.BeginDraw(&dc, true);
        ly::RegisterPages(ctx, *part, 4);
        Page(0)->Draw(ctx, nullptr, nullptr);
        ctx.DetachDC();
        const auto& staves = ctx.GetPages().at(0).staves;
        std::vector<std::set<int>> rows(staves.size());
        int x0 = 0, y0 = 0;
        for (const std::string& call : dc.Calls()) {
            int x = 0, y = 0;
            if (std::sscanf(call.c_str(), "MoveTo(%d,%d)", &x, &y) == 2) x0 = x, y0 = y;
            if (std::sscanf(call.c_str(), "LineTo(%d,%d)", &x, &y) != 2 || y != y0 || x == x0) continue;
            for (std::size_t r = 0; r < staves.size(); ++r) {
                const ly::StaffRecord& s = staves[r];
                const int spaces = (y - s.top) / s.spacing;
                const bool onALine = (y - s.top) % s.spacing == 0;
                const bool near = y > s.top - 4 * s.spacing && y < s.top + 8 * s.spacing;
                if (near && onALine && (spaces < 0 || spaces > 4)) rows[r].insert(spaces);
            }
        }
        return rows;
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
};

TEST(LedgerLines, HeadsOffTheStaffGetThemOnTheirRow) {
    Piano piano;
    // Treble: middle C (one line below) and C6 (two lines above).
    piano.Chord(0, 0x0400, {Own(-2)});
    piano.Chord(0, 0x2000, {Own(12)});
    // Bass: E4 above the staff (two lines), and a chord of the upper row whose lower head, C2,
    // is written on the bass staff two lines below it.
    piano.Chord(1, 0x4000, {Own(12)});
    piano.Chord(0, 0x6000, {Own(2), Below(-4)});
    const std::vector<std::set<int>> rows = piano.LedgerRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::set<int>{-2, -1, 5}));
    EXPECT_EQ(rows[1], (std::set<int>{-2, -1, 5, 6}));
}

}  // namespace ledger_lines_test
