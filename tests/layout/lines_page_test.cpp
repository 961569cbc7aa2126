// A page of tuplets and line symbols in 4/4, laid out by the page flow and drawn as it prints:
// two triplets of eighths and a quintuplet of sixteenths under their brackets, a crescendo hairpin
// running over the line break, an 8va line over the high notes of the last bars and a pedal line
// with a change in its middle. The page is written to test-output/lines_page.png to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "layout/page_output.h"
#include "platform/gdi.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/dynamics_lines.h"
#include "symbols/note.h"
#include "symbols/octave_line.h"
#include "symbols/pedal_line.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tuplet.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/opened_pages.h"
#include "tests/support/test_support.h"

namespace lines_page_test {

// A note: duration type (3 half, 4 quarter, 5 eighth, 6 sixteenth), staff step from the bottom
// line (0 E4 ... 8 F5), and the tuplet it belongs to (0 none, else its number in the time of one
// less for the triplet's 2 and the quintuplet's 4).
struct Note {
    int type;
    int step;
    int tuplet = 0;
};

struct BarMusic {
    bool down;
    std::vector<Note> notes;
};

// Bar 0: two triplets of eighths and a half; bar 1: a quintuplet of sixteenths and three
// quarters; bars 2 and 3 under the hairpin's first part; bars 4 and 5 high, under the 8va line.
std::vector<BarMusic> Music() {
    return {
        {false, {{5, 2, 3}, {5, 3, 3}, {5, 4, 3}, {5, 4, 3}, {5, 3, 3}, {5, 2, 3}, {3, 3}}},
        {false, {{6, 0, 5}, {6, 1, 5}, {6, 2, 5}, {6, 3, 5}, {6, 4, 5}, {4, 5}, {4, 4}, {4, 3}}},
        {false, {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        {false, {{3, 4}, {3, 2}}},
        {true, {{4, 7}, {4, 8}, {4, 9}, {4, 10}}},
        {true, {{1, 9}}},
    };
}

// The written length of N in score units, under its tuplet (triplet 2/3, quintuplet 4/5).
std::int32_t Length(const Note& n) {
    const std::int32_t plain = 0x54000 >> (n.type - 1);
    if (n.tuplet == 3) return plain * 2 / 3;
    if (n.tuplet == 5) return plain * 4 / 5;
    return plain;
}

constexpr std::int32_t kBarWidth = 16000;

struct Page : layouttest::LaidOut {
    Page() : LaidOut(1, int(Music().size())) {
        ly::RegisterSymbolClasses();
        score.RenumberAllParts();
        AddTrebleClefsAndCommonTime();
        const std::vector<BarMusic> music = Music();
        for (std::size_t b = 0; b < music.size(); ++b) {
            Bar(int(b))->SetWidth(kBarWidth);
            std::int32_t at = 0;
            chords.emplace_back();
            for (const Note& n : music[b].notes) {
                auto* slice = new CVerticalEventChunk(++doc.counter);
                slice->SetPosition(0x400 + std::int32_t(std::int64_t(at) * 0x7000 / 0x54000));
                slice->AttachToMeasure(Measure(int(b)));
                auto* chord = new CStemChunk(++doc.counter, n.type, 0);
                chord->AttachToSlice(slice);
                chord->CreateNote(++doc.counter, 0x88000 + n.step);
                if (music[b].down) chord->SetStemLength(-CStemChunk::kDefaultStemLength);
                chords.back().push_back(chord);
                at += Length(n);
            }
        }
        grid->RelinkAllStaves();
        for (int b = 0; b < grid->GetSystemCount(); ++b) Bar(b)->RecomputeTimes();
        Build();
        LayOut();
    }

    CMeasure* Measure(int bar) const { return Bar(bar)->GetMeasure(0); }
    CStemChunk* Chord(int bar, int index) const { return chords[std::size_t(bar)][std::size_t(index)]; }
    std::int32_t Before(int bar, int index) const { return Chord(bar, index)->GetSlice()->GetPosition() - 1; }
    std::int32_t After(int bar, int index) const { return Chord(bar, index)->GetSlice()->GetPosition() + 1; }

    void Build() {
        direct.Begin(0);
        triplets[0] = CreateTuplet(direct, Measure(0), Before(0, 0), Measure(0), After(0, 2));
        triplets[1] = CreateTuplet(direct, Measure(0), Before(0, 3), Measure(0), After(0, 5));
        quintuplet = CreateTuplet(direct, Measure(1), Before(1, 0), Measure(1), After(1, 4));
        if (quintuplet) quintuplet->ChangeData(direct, 5, 4, CTupletChunkData::DefaultText(5, 4));
        direct.End();
        // The tuplets take their notes, which then beam by the beat in their new time.
        grid->GetStaff(0)->RefreshLongChunks();
        direct.Begin(0);
        for (int b = 0; b < grid->GetSystemCount(); ++b) Measure(b)->Rebeam(direct);
        hairpin = CreateHairpin(direct, Measure(2), Before(2, 0), Measure(4), After(4, 3),
                                CHairpinChunkData::kCrescendo);
        ottava = CreateOctaveLine(direct, Measure(4), Before(4, 0), Measure(5), After(5, 0),
                                  CAll8ChunkData::kAlta);
        pedal = CreatePedal(direct, CLongPedalChunkData::kStepKind, Measure(0), Before(0, 0), Measure(1),
                            After(1, 7));
        if (pedal) {
            InsertPedalStep(direct, Measure(1), Before(1, 5), pedal);
            // Dragged up to four spaces below the staff, clear of the next line's 8va.
            pedal->ChangeBasePitch(direct, 0x87FF800);
        }
        direct.End();
    }

    // Laid out, the bars spaced on their lines, laid out again with the new positions.
    void LayOut() { LayOutSpaced(direct); }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    CEditTransaction direct{&doc, nullptr, &doc.counter};
    std::vector<std::vector<CStemChunk*>> chords;
    CTupletChunkData* triplets[2] = {};
    CTupletChunkData* quintuplet = nullptr;
    CHairpinChunkData* hairpin = nullptr;
    CAll8ChunkData* ottava = nullptr;
    CLongPedalChunkData* pedal = nullptr;
};

// ---------------------------------------------------------------- the drawing

// The page drawn as it prints into a recording device; afterwards single pieces are drawn again
// alone through their hit rectangles on their rows.
struct Drawn {
    explicit Drawn(Page& page) : page(page), context(&page.score.GetTextStyles()) {
        context.SetScale(2.0);
        context.BeginDraw(&dc, true);
        context.Reset(4);
        ScorePage* first = page.part->GetPage(0);
        first->UpdateGeometry(context);
        first->UpdateRowGeometry(context);
        first->Draw(context, nullptr, nullptr);
    }
    ~Drawn() { context.DetachDC(); }

    LineStaff* RowOf(const CMeasure* measure) const {
        for (const auto& line : page.part->GetPage(0)->GetLines())
            for (const auto& row : line->GetRows())
                for (CMeasure* m : row->GetMeasures())
                    if (m == measure) return row.get();
        return nullptr;
    }
    // The calls of CHUNK drawn alone on its measure's row.
    std::vector<std::string> Calls(const CLongChunk* chunk) {
        LineStaff* row = RowOf(chunk->GetMeasure());
        dc.ClearCalls();
        if (!row) return {};
        context.SelectStaff(row);
        for (std::int32_t i : row->GetMainHits())
            if (HitRect* r = row->GetHitPool()->Get(i); r && r->chunk == chunk)
                r->Draw(context, ly::RowColourFlags(true, false), nullptr, 0);
        return dc.Calls();
    }

    Page& page;
    ly::CRecordingDC dc{2000, 2200, 96, true};
    CScoreDrawContext context;
};

// The wedge a hairpin piece draws, MoveTo(open end, one line) LineTo(point) LineTo(open end, the
// other line), and its clip box: the distance between the two lines at X.
struct Wedge {
    int openX = 0, lineA = 0, pointX = 0, middle = 0, lineB = 0, clipLeft = 0, clipRight = 0;
    bool Read(const std::vector<std::string>& calls) {
        int found = 0, l = 0, t = 0, r = 0, b = 0;
        for (const std::string& call : calls) {
            if (std::sscanf(call.c_str(), "SelectClipRgn(rgn(%d,%d,%d,%d)", &l, &t, &r, &b) == 4 && !found) {
                clipLeft = l;
                clipRight = r;
            }
            if (std::sscanf(call.c_str(), "MoveTo(%d,%d)", &openX, &lineA) == 2) found = 1;
            if (found == 1 && std::sscanf(call.c_str(), "LineTo(%d,%d)", &pointX, &middle) == 2)
                found = 2;
            else if (found == 2 && std::sscanf(call.c_str(), "LineTo(%d,%d)", &openX, &lineB) == 2)
                return true;
        }
        return false;
    }
    double OpeningAt(double x) const {
        return std::abs(lineB - lineA) * (x - pointX) / double(openX - pointX);
    }
};

// ---------------------------------------------------------------- the tests

struct LinesPage : testing::Test {
    Page page;
};

TEST_F(LinesPage, TheTupletsFillTheirBeatsAndTheBarsAddUp) {
    ASSERT_NE(page.triplets[0], nullptr);
    ASSERT_NE(page.triplets[1], nullptr);
    ASSERT_NE(page.quintuplet, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(page.Chord(0, i)->GetDuration(true), 14336) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(page.Chord(1, i)->GetDuration(true), 8601) << i;
    EXPECT_EQ(page.triplets[0]->GetMembers().size(), 3u);
    EXPECT_EQ(page.triplets[1]->GetMembers().size(), 3u);
    EXPECT_EQ(page.quintuplet->GetMembers().size(), 5u);
    EXPECT_EQ(page.quintuplet->GetText(), "5");
    // The second triplet starts on the second beat, the half on the third.
    EXPECT_EQ(page.Chord(0, 3)->GetStartTime(), 43008);
    EXPECT_EQ(page.Chord(0, 6)->GetStartTime(), 86016);
}

TEST_F(LinesPage, TheHairpinRunsOverTheLineBreakAndTheOttavaRaisesItsNotes) {
    ASSERT_EQ(page.part->GetPageCount(), 1);
    EXPECT_EQ(page.Lines(0), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5}}));
    ASSERT_NE(page.hairpin, nullptr);
    EXPECT_EQ(page.hairpin->GetPieces().size(), 3u);
    EXPECT_EQ(page.hairpin->GetMembers().size(), 10u);
    ASSERT_NE(page.ottava, nullptr);
    EXPECT_EQ(page.ottava->GetMembers().size(), 5u);
    // A5 under the 8va sounds A6.
    EXPECT_EQ(page.Chord(4, 3)->GetNotes()[0]->GetPitch(false), 93);
    ASSERT_NE(page.pedal, nullptr);
    EXPECT_EQ(page.pedal->GetSteps().size(), 3u);
}

TEST_F(LinesPage, TheTwoPartsOfTheHairpinMeetAtTheLineBreak) {
    ASSERT_NE(page.hairpin, nullptr);
    const std::vector<CHarpinChunk*>& pieces = page.hairpin->GetPieces();
    ASSERT_EQ(pieces.size(), 3u);
    Drawn drawn(page);
    LineStaff* ends[2] = {drawn.RowOf(pieces[1]->GetMeasure()), drawn.RowOf(pieces[2]->GetMeasure())};
    ASSERT_NE(ends[0], nullptr);
    ASSERT_NE(ends[1], nullptr);
    ASSERT_NE(ends[0]->GetLine(), ends[1]->GetLine());
    Wedge before, after;
    ASSERT_TRUE(before.Read(drawn.Calls(pieces[1])));
    ASSERT_TRUE(after.Read(drawn.Calls(pieces[2])));
    // A crescendo: the point lies left of both parts; the first line ends narrower than the
    // whole opening, and the second line starts as wide as the first one ended.
    EXPECT_LT(before.pointX, before.clipLeft);
    EXPECT_LT(after.pointX, after.clipLeft);
    const double end = before.OpeningAt(before.clipRight), start = after.OpeningAt(after.clipLeft);
    EXPECT_GT(end, 0);
    EXPECT_LT(end, std::abs(before.lineB - before.lineA));
    EXPECT_NEAR(start, end, 1.5);
}

TEST_F(LinesPage, IsWrittenAsAPicture) {
    const std::filesystem::path png = lytest::OutputDir() / "lines_page.png";
    ASSERT_TRUE(ly::WritePagePng(*page.part, 0, 150, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// Saved and opened again, the page draws as it did.
TEST_F(LinesPage, OpensAsItWasSaved) {
    layouttest::MeasuringDocument doc(page.doc.settings);
    CScore opened;
    EXPECT_TRUE(layouttest::ExpectOpensAlike(page, opened, doc, "lines"));
}

}  // namespace lines_page_test
