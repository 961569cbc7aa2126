// The velocity and tempo graphs over staff rows: the values they show, the drags that edit them
// and their drawing. A page with each graph shown is written to test-output/controllers_velocity.png
// and controllers_tempo.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drawing/controller_handles.h"
#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "layout/page_output.h"
#include "platform/gdi.h"
#include "score/objectfactory.h"
#include "symbols/dynamics_lines.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace controllers_test {

using ly::TempoToY;
using ly::VelocityToY;

// Score time of one quarter note. The first test measures a span with it: from the first beat to
// the twelfth is 11 x 43008 = 473088.
constexpr std::int32_t kQuarter = 43008;
// Two bars fill a line.
constexpr std::int32_t kBarWidth = 30000;
// A selector bit that can ride on a graph position. The velocity drag test ORs it into its y
// values and still expects plain velocity 70, so it must not leak into the value read from y.
constexpr std::int32_t kOwnStaff = 0x8000000;

// Four quarter notes in every bar of 4/4, on one staff or under an ossia staff.
struct Piece : layouttest::LaidOut {
    // Builds the notes straight into the document, without a transaction, so they are not part of
    // what a test later undoes. With an ossia the score has two staves: staff 0 becomes the ossia
    // and the notes go to staff 1, which is what the member staff records for Measure and Row.
    Piece(int bars, bool ossia = false) : LaidOut(ossia ? 2 : 1, bars), staff(ossia ? 1 : 0) {
        ly::RegisterSymbolClasses();
        if (ossia) Staff(0)->SetOssiaKind(CStaff::kOssiaAbove);
        score.RenumberAllParts();
        AddTrebleClefsAndCommonTime();
        for (int b = 0; b < bars; ++b) {
            Bar(b)->SetWidth(kBarWidth);
            chords.emplace_back();
            for (int k = 0; k < 4; ++k) {
                auto* slice = new CVerticalEventChunk(++doc.counter);
                // Beats land at 0x400, 0x2000, 0x3C00 and 0x5800, that is 1024 to 22528, inside
                // the bar width of 30000. Tests that place a mark by position rely on these
                // numbers: 0x200 lies before the first note, 0x2000 is on the second.
                slice->SetPosition(0x400 + k * 0x1C00);
                slice->AttachToMeasure(Measure(b));
                auto* chord = new CStemChunk(++doc.counter, 4, 0);
                chord->AttachToSlice(slice);
                chord->CreateNote(++doc.counter, 0x88000 + 2 + k);
                chords.back().push_back(chord);
            }
        }
        grid->RelinkAllStaves();
        for (int b = 0; b < bars; ++b) Bar(b)->RecomputeTimes();
    }

    CMeasure* Measure(int bar) const { return Bar(bar)->GetMeasure(staff); }
    CVerticalEventChunk* Slice(int bar, int k) const {
        return chords[std::size_t(bar)][std::size_t(k)]->GetSlice();
    }
    // Before and After step one unit off the slice's current position, so a line drawn from
    // Before(b0, k0) to After(b1, k1) takes in both end notes.
    std::int32_t Before(int bar, int k) const { return Slice(bar, k)->GetPosition() - 1; }
    std::int32_t After(int bar, int k) const { return Slice(bar, k)->GetPosition() + 1; }
    // Puts a metronome mark into the bar directly, outside a transaction. Call it before LayOut so
    // that the row's graph can find the mark.
    CTempoMarkChunk* AddMark(int bar, std::int32_t position, std::int32_t bpm) {
        auto* mark = new CTempoMarkChunk(++doc.counter);
        mark->SetPosition(position);
        mark->AttachToMeasure(Measure(bar));
        mark->SetTempo(4, 0, bpm, true);
        return mark;
    }

    // From before note K0 of bar B0 to after note K1 of bar B1.
    CHairpinChunkData* Hairpin(int b0, int k0, int b1, int k1) {
        // The line is made inside a Begin and End pair on the shared transaction. The result can
        // be null, so callers assert on it before setting its values.
        direct.Begin(0);
        CHairpinChunkData* made = CreateHairpin(direct, Measure(b0), Before(b0, k0), Measure(b1),
                                                After(b1, k1), CHairpinChunkData::kCrescendo);
        direct.End();
        return made;
    }
    CAccelerandoChunkData* Accelerando(int b0, int k0, int b1, int k1) {
        direct.Begin(0);
        CAccelerandoChunkData* made =
            CreateAccelerandoLine(direct, Measure(b0), Before(b0, k0), Measure(b1), After(b1, k1),
                                  CAccelerandoChunkData::kAccelerando);
        direct.End();
        return made;
    }

    // Laid out, spaced, laid out again; every row's rectangles built.
    void LayOut() {
        // Run this after the symbols are in place and before reading rows: SliceRect and the graph
        // handles work on the rows and rectangles it leaves behind.
        LayOutSpaced(direct);
        for (const auto& line : Page(0)->GetLines())
            for (const auto& row : line->GetRows()) row->BuildHitRects(line->GetBarEntries(), false);
    }
    ScoreLine* Line(int i) const { return Page(0)->GetLines()[std::size_t(i)].get(); }
    // Picks the row of the staff that has the notes, so in an ossia piece this is the row under
    // the ossia, not row 0.
    LineStaff* Row(int line) const { return Line(line)->GetRows()[std::size_t(staff)].get(); }
    // The index of the slice's rectangle within its own row. It is the key of the map that
    // ApplySpanVelocities fills, and it means nothing for another line.
    std::int32_t SliceRect(int line, int bar, int k) const {
        return Row(line)->IndexOfSliceRect(Slice(bar, k));
    }

    int staff;
    // Held as a member so that it lasts as long as the piece. Members are destroyed before the
    // base, so it is gone before the base's document is.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    // Draws its numbers from the same doc.counter as the constructor, so objects made either way
    // do not share a number.
    CEditTransaction direct{&doc, nullptr, &doc.counter};
    // Indexed by bar, then beat from 0. These are plain pointers for lookup; the struct never
    // deletes the chords.
    std::vector<std::vector<CStemChunk*>> chords;
};

// The tops of the tempo handles of ROW, in list order.
std::vector<std::int32_t> TempoYs(LineStaff& row) {
    // The handle list holds indices into the pool, so the result follows the order of the list,
    // not of the pool.
    std::vector<std::int32_t> ys;
    for (std::int32_t h : row.GetTempoHandles()) ys.push_back(row.GetTempoPool()[h].top);
    return ys;
}

// The lines a row's graph draws: "MoveTo(x,y)" and "LineTo(x,y)" calls.
struct Drawn {
    // The context needs its scale and device set before the page and row geometry is worked out.
    // Tests clear the recorded calls after this, so that only the graph's own drawing is counted.
    explicit Drawn(Piece& piece) : context(&piece.score.GetTextStyles()) {
        context.SetScale(2.0);
        context.BeginDraw(&dc, true);
        context.Reset(4);
        ScorePage* page = piece.Page(0);
        page->UpdateGeometry(context);
        page->UpdateRowGeometry(context);
    }
    ~Drawn() { context.DetachDC(); }
    // Keeps calls that begin with either name; rfind with position 0 is a prefix test. One
    // separate line yields two entries.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const std::string& call : dc.Calls())
            if (call.rfind("MoveTo(", 0) == 0 || call.rfind("LineTo(", 0) == 0) lines.push_back(call);
        return lines;
    }
    // Must be declared before the context: the context is then destroyed first and never outlives
    // the device it draws on.
    ly::CRecordingDC dc{2000, 2200, 96, true};
    CScoreDrawContext context;
};

TEST(Controllers, AHairpinShowsOnlyOnSlicesThatKeepTheDefaultVelocityAcrossTheLineBreak) {
    Piece piece(3);
    CHairpinChunkData* hairpin = piece.Hairpin(0, 0, 2, 3);
    ASSERT_NE(hairpin, nullptr);
    hairpin->SetBeginVelocity(40);
    hairpin->SetEndVelocity(100);
    // The ramp would give this slice 40 + 60 x 9 / 11 = 89, so 84 in the result proves that its
    // own velocity won.
    piece.Slice(2, 1)->SetVelocity(piece.direct, 84);
    piece.LayOut();
    ASSERT_EQ(piece.Page(0)->GetLines().size(), 2u);

    std::vector<CMeasureChunk*> span;
    hairpin->CollectSpannedSlices(span);
    ASSERT_EQ(span.size(), 12u);
    std::int32_t start = 0, end = 0;
    LineStaff::SpanTimes(span, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 11 * kQuarter);  // the last beat, counted on over two bars of four quarters

    // 40 + 60 x (quarters since the first note) / 11, truncated; bar 2 starts 8 quarters on, also
    // on the line after the break.
    const struct {
        int line, bar, k, velocity;
    } table[] = {
        {0, 0, 0, 40}, {0, 0, 3, 56},  {0, 1, 0, 61},
        {0, 1, 3, 78}, {1, 2, 0, 83},  {1, 2, 1, 84},  // its own velocity
        {1, 2, 2, 94}, {1, 2, 3, 100},
    };
    // One map for each line, from rectangle index to a y position on the graph, not to a velocity.
    // Both calls get the whole span, and each row fills in only its own slices: eight for two
    // bars, four for the last.
    std::map<std::int32_t, std::int32_t> maps[2];
    for (int line = 0; line < 2; ++line) piece.Row(line)->ApplySpanVelocities(span, 40, 100, maps[line]);
    // Check the sizes before the table loop: operator[] there would insert an entry for a missing
    // key and hide the gap.
    EXPECT_EQ(maps[0].size(), 8u);
    EXPECT_EQ(maps[1].size(), 4u);
    for (const auto& c : table)
        EXPECT_EQ(maps[c.line][piece.SliceRect(c.line, c.bar, c.k)], VelocityToY(c.velocity))
            << c.bar << "/" << c.k;

    // Equal ends change nothing.
    std::map<std::int32_t, std::int32_t> none;
    piece.Row(0)->ApplySpanVelocities(span, 70, 70, none);
    EXPECT_TRUE(none.empty());
}

TEST(Controllers, ADragSetsTheVelocitiesUnderItInOneUndoStep) {
    Piece piece(2);
    piece.LayOut();
    LineStaff* row = piece.Row(0);
    row->BuildVelocityHandles();
    ASSERT_EQ(row->GetVelocityHandles().size(), 8u);
    layouttest::Undoable edits(piece);
    // The x after the second and last bar, so 0 to right covers the whole line.
    const std::int32_t right = row->MeasureX(2);

    // Reads the score, not the handles, in playing order: four values for bar 0, then four for bar
    // 1.
    auto velocities = [&] {
        std::vector<std::int32_t> v;
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < 4; ++k) v.push_back(piece.Slice(b, k)->GetAverageVelocity());
        return v;
    };
    const std::vector<std::int32_t> before = velocities();
    EXPECT_EQ(before, std::vector<std::int32_t>(8, 85));

    // A level drag, right to left, with the own-staff selector on its positions.
    edits.transaction.Begin(44130);
    EXPECT_TRUE(row->SetVelocitiesAlong(edits.transaction, right, kOwnStaff | VelocityToY(70), 0,
                                        kOwnStaff | VelocityToY(70)));
    edits.transaction.End();
    EXPECT_EQ(velocities(), std::vector<std::int32_t>(8, 70));
    // The same again changes nothing; so does a drag without width.
    EXPECT_FALSE(row->SetVelocitiesAlong(edits.transaction, 0, VelocityToY(70), right, VelocityToY(70)));
    EXPECT_FALSE(row->SetVelocitiesAlong(edits.transaction, 100, VelocityToY(10), 100, VelocityToY(10)));

    // At or above the top of the graph: the largest MIDI velocity.
    edits.transaction.Begin(44130);
    // Graph positions grow upwards, so top + 5000 is above the graph. Both ends are held to 127
    // and the drag is level.
    EXPECT_TRUE(row->SetVelocitiesAlong(edits.transaction, 0, ly::kGraphTop + 5000, right, ly::kGraphTop));
    edits.transaction.End();
    EXPECT_EQ(velocities(), std::vector<std::int32_t>(8, 127));
    // Below the base: 0.
    edits.transaction.Begin(44130);
    EXPECT_TRUE(row->SetVelocitiesAlong(edits.transaction, 0, ly::kGraphBase - 900, right, ly::kGraphBase));
    edits.transaction.End();
    EXPECT_EQ(velocities(), std::vector<std::int32_t>(8, 0));

    // A drag over the first bar only.
    edits.transaction.Begin(44130);
    // Ends at the start of the second bar, so its four slices keep the 0 from the drag before.
    EXPECT_TRUE(
        row->SetVelocitiesAlong(edits.transaction, 0, VelocityToY(100), row->MeasureX(1), VelocityToY(100)));
    edits.transaction.End();
    EXPECT_EQ(velocities(), (std::vector<std::int32_t>{100, 100, 100, 100, 0, 0, 0, 0}));

    // One undo for each of the four transactions above (70, 127, 0 and 100), back to the initial
    // 85.
    for (int i = 0; i < 4; ++i) edits.undo.Undo();
    EXPECT_EQ(velocities(), before);
}

TEST(Controllers, AnAccelerandoRampsFromTheTempoInForce) {
    // Percentages 50 and 150 of the tempo before the line, clamped to 30 ... 200.
    const struct {
        // Without a mark the base is 120, giving 60 and 180. A mark of 30 would give 15, which is
        // raised to 30, and 45. A mark of 160 gives 80 and 240, which is lowered to 200.
        std::int32_t mark;  // a metronome mark before the accelerando, 0 for none
        std::int32_t from, to, base;
    } table[] = {
        {0, 60, 180, 120},
        {30, 30, 45, 30},
        {160, 80, 200, 160},
    };
    for (const auto& c : table) {
        Piece piece(2);
        // Position 0x200 is ahead of the first note and the accelerando starts just before the
        // second, so the mark is the tempo in force there.
        if (c.mark) piece.AddMark(0, 0x200, c.mark);
        CAccelerandoChunkData* accel = piece.Accelerando(0, 1, 1, 2);
        ASSERT_NE(accel, nullptr);
        accel->SetBeginValue(50);
        accel->SetEndValue(150);
        piece.LayOut();
        LineStaff* row = piece.Row(0);
        row->BuildTempoHandles();

        std::vector<std::int32_t> expected;
        if (c.mark) expected.push_back(TempoToY(c.mark));
        // Eleven steps of a tenth of the rise each, then back to the tempo before.
        for (int k = 0; k <= 10; ++k) expected.push_back(TempoToY(c.from) + k * ((c.to - c.from) * 33 / 10));
        expected.push_back(TempoToY(c.base));
        EXPECT_EQ(TempoYs(*row), expected) << c.mark;
        // The last step reaches the end tempo, to the tenth of a rise the steps truncate.
        EXPECT_NEAR(ly::YToTempo(expected[expected.size() - 2]), c.to, 1) << c.mark;

        // In x order, from the start marker to past the last note.
        std::int32_t previous = -1;
        // Handles may share an x, but none may lie left of the one before it.
        for (std::int32_t h : row->GetTempoHandles()) {
            EXPECT_GE(row->GetTempoPool()[h].left, previous);
            previous = row->GetTempoPool()[h].left;
        }
    }
}

TEST(Controllers, AGraphWithoutMarksIsOneLevelLineAtTheFirstBarsTempo) {
    // 120 is also the tempo the ramp test gets with nothing set, so 90 is needed to show that the
    // bar's own tempo is used.
    for (const std::int32_t tempo : {120, 90}) {
        Piece piece(2);
        piece.Bar(0)->SetTempo(tempo);
        piece.LayOut();
        Drawn drawn(piece);
        drawn.dc.ClearCalls();
        LineStaff* row = piece.Row(0);
        row->DrawTempo(drawn.context, piece.Line(0)->GetBarEntries(), piece.Bar(0));
        EXPECT_TRUE(row->GetTempoHandles().empty());
        const std::vector<std::string> lines = drawn.Lines();
        // One MoveTo and one LineTo, so a single stroke with no steps in it.
        ASSERT_EQ(lines.size(), 2u) << tempo;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "MoveTo(%d,%d)", &x0, &y0), 2);
        ASSERT_EQ(std::sscanf(lines[1].c_str(), "LineTo(%d,%d)", &x1, &y1), 2);
        EXPECT_EQ(y0, y1);
        EXPECT_EQ(y0, drawn.context.StepToY(TempoToY(tempo)));
        EXPECT_LT(x0, x1);
    }
}

TEST(Controllers, OssiaRowsShowNoGraphsAndTheTempoGoesToTheStaffBelow) {
    Piece piece(2, true);
    piece.LayOut();
    ScoreLine* line = piece.Line(0);
    ASSERT_EQ(line->GetRows().size(), 2u);
    LineStaff* ossia = line->GetRows()[0].get();
    ASSERT_TRUE(ossia->IsOssia());
    // The line itself must pass over the ossia at the top and choose the next row for its tempo
    // graph.
    EXPECT_EQ(line->GetTempoRow(), piece.Row(0));

    Drawn drawn(piece);
    drawn.dc.ClearCalls();
    ossia->DrawVelocity(drawn.context);
    ossia->DrawTempo(drawn.context, line->GetBarEntries(), piece.Bar(0));
    EXPECT_TRUE(drawn.Lines().empty());
    piece.Row(0)->DrawVelocity(drawn.context);
    // Two bars of four slices make eight bars in the graph, each a MoveTo and a LineTo.
    EXPECT_EQ(drawn.Lines().size(), 16u);  // a bar per slice
}

TEST(Controllers, ADragOverMetronomeMarksDeletesThem) {
    Piece piece(2);
    piece.AddMark(0, 0x2000, 100);
    piece.AddMark(1, 0x2000, 140);
    piece.LayOut();
    LineStaff* row = piece.Row(0);
    row->BuildTempoHandles();
    ASSERT_EQ(TempoYs(*row), (std::vector<std::int32_t>{TempoToY(100), TempoToY(140)}));
    layouttest::Undoable edits(piece);
    // Taken before the deletion, so the drag's end does not depend on what the edit does to the
    // row.
    const std::int32_t second = row->MeasureX(1);

    edits.transaction.Begin(63503);
    // No mark lies this close to the left edge, so the call reports that nothing was deleted.
    EXPECT_FALSE(row->DeleteMetronomeMarksBetween(edits.transaction, 0, 0, 10));
    // Right to left over the second bar.
    EXPECT_TRUE(row->DeleteMetronomeMarksBetween(edits.transaction, row->MeasureX(2), 0, second));
    edits.transaction.End();
    // The handles are not rebuilt by the test here, so the deletion has to bring the row's list up
    // to date itself.
    EXPECT_EQ(TempoYs(*row), std::vector<std::int32_t>{TempoToY(100)});
    // Counts the marks in the score, as the handle list alone would not show that the symbol has
    // really left the measure.
    auto marks = [&](int bar) {
        int n = 0;
        for (CMeasureChunk* chunk : piece.Measure(bar)->GetChunks())
            n += chunk->GetTypeTag() == tags::kTempoMark;
        return n;
    };
    EXPECT_EQ(marks(0), 1);
    EXPECT_EQ(marks(1), 0);

    edits.undo.Undo();
    EXPECT_EQ(marks(1), 1);
}

// ---------------------------------------------------------------- a picture

TEST(Controllers, PicturesOfBothGraphs) {
    Piece piece(3);
    CHairpinChunkData* hairpin = piece.Hairpin(0, 0, 1, 3);
    ASSERT_NE(hairpin, nullptr);
    // A velocity of its own in the middle of the hairpin, so the picture shows a slice that
    // departs from the ramp.
    piece.Slice(0, 2)->SetVelocity(piece.direct, 110);
    piece.AddMark(0, 0x400, 96);
    CAccelerandoChunkData* accel = piece.Accelerando(1, 0, 1, 3);
    ASSERT_NE(accel, nullptr);
    piece.LayOut();

    const struct {
        std::uint8_t shown;
        COLORREF colour;  // the graph's
        const char* file;
    } graphs[] = {
        {0x13, RGB(0, 170, 0), "controllers_velocity.png"},
        {0x23, RGB(255, 128, 0), "controllers_tempo.png"},
    };
    for (const auto& graph : graphs) {
        CDC dc;
        // Declared after the device, so it is destroyed first, and detached below before the
        // pixels are read.
        ASSERT_TRUE(ly::CreateMemoryDC(dc, 850, 1100));
        CScoreDrawContext context(&piece.score.GetTextStyles());
        context.SetScale(1.0);
        context.BeginDraw(&dc, false);
        ly::RegisterPages(context, *piece.part, 4);
        layouttest::ShowingEditor editor;
        editor.controllers = graph.shown;
        piece.Page(0)->Draw(context, &editor, nullptr);
        context.DetachDC();
        // Only pixels of exactly the graph's colour count; a blended edge does not. One is enough,
        // as the test asks whether the graph was drawn, not how it looks.
        int coloured = 0;
        for (int y = 0; y < 1100; ++y)
            for (int x = 0; x < 850; ++x) coloured += dc.GetPixel(x, y) == graph.colour;
        EXPECT_GT(coloured, 0) << graph.file;
        // The check above does not stop the test, so the picture is written even when the colour
        // was not found.
        EXPECT_TRUE(ly::SaveDCAsPng(dc, (lytest::OutputDir() / graph.file).string()));
    }
}

}  // namespace controllers_test
