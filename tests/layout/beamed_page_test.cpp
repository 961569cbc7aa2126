// A page of beamed eighths and sixteenths in 2/4, 3/4, 6/8 and 4/4 with slurs and ties across a
// barline and a line break, laid out by the page flow and drawn as it prints: the stems of a beam
// end on the beam, a slur above its notes clears their heads, and a tie over the line break is
// drawn as two arcs reaching the edges of their rows. The page is written to
// test-output/beamed_page.png to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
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
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/opened_pages.h"
#include "tests/support/test_support.h"

namespace beamed_page_test {

// ---------------------------------------------------------------- the music

constexpr std::int32_t kEighth = 0x5400;
constexpr std::int32_t kSixteenth = 0x2A00;

// A note: duration type (4 quarter, 5 eighth, 6 sixteenth), dots, staff step from the bottom
// line (0 E4 ... 8 F5).
struct Note {
    int type;
    int dots;
    int step;
};

// A bar: its time signature, its stems' side, its width and its notes; the beam groups by the
// index of their notes, worked out by hand from the beat groups (2/4, 3/4 and 4/4 by the quarter,
// 6/8 by the dotted quarter).
struct BarMusic {
    int numerator, denominator;
    bool down;
    std::int32_t width;
    std::vector<Note> notes;
    std::vector<std::vector<int>> groups;
};

std::vector<BarMusic> Music() {
    return {
        // 2/4: an eighth and two sixteenths, then two eighths.
        {2, 4, false, 13000, {{5, 0, 0}, {6, 0, 1}, {6, 0, 2}, {5, 0, 3}, {5, 0, 2}}, {{0, 1, 2}, {3, 4}}},
        // 3/4: a dotted eighth and a sixteenth, four sixteenths, two eighths.
        {3,
         4,
         false,
         17500,
         {{5, 1, 2}, {6, 0, 3}, {6, 0, 3}, {6, 0, 2}, {6, 0, 1}, {6, 0, 0}, {5, 0, 1}, {5, 0, 2}},
         {{0, 1}, {2, 3, 4, 5}, {6, 7}}},
        // 6/8: two groups of three eighths, stems down.
        {6,
         8,
         true,
         15000,
         {{5, 0, 5}, {5, 0, 6}, {5, 0, 7}, {5, 0, 8}, {5, 0, 7}, {5, 0, 6}},
         {{0, 1, 2}, {3, 4, 5}}},
        // 4/4: two eighths, four sixteenths, a sixteenth and a dotted eighth, a quarter.
        {4,
         4,
         true,
         18500,
         {{5, 0, 5}, {5, 0, 6}, {6, 0, 7}, {6, 0, 6}, {6, 0, 5}, {6, 0, 6}, {6, 0, 4}, {5, 1, 5}, {4, 0, 7}},
         {{0, 1}, {2, 3, 4, 5}, {6, 7}}},
        // 4/4 on the next line: a quarter, two eighths, an eighth and two sixteenths, a quarter.
        {4,
         4,
         true,
         18000,
         {{4, 0, 7}, {5, 0, 6}, {5, 0, 5}, {5, 0, 6}, {6, 0, 7}, {6, 0, 8}, {4, 0, 7}},
         {{1, 2}, {3, 4, 5}}},
        // 4/4: four eighths and a half note, stems up.
        {4, 4, false, 16000, {{5, 0, 0}, {5, 0, 1}, {5, 0, 2}, {5, 0, 3}, {3, 0, 2}}, {{0, 1}, {2, 3}}},
    };
}

std::int32_t Length(const Note& n) {
    const std::int32_t plain = 0x54000 >> (n.type - 1);
    return n.dots ? plain + plain / 2 : plain;
}

// The laid-out score: one treble staff, the bars above, the beams, slurs and ties.
struct Page : layouttest::LaidOut {
    Page() : LaidOut(1, int(Music().size())) {
        ly::RegisterSymbolClasses();
        score.RenumberAllParts();
        const std::vector<BarMusic> music = Music();
        auto* clef = new CClefChunk(++doc.counter);
        clef->SetKind(CClefChunk::kTreble);
        clef->AttachToMeasure(Measure(0));
        CTimeSignatureChunk* time = nullptr;
        for (std::size_t b = 0; b < music.size(); ++b) {
            const BarMusic& bar = music[b];
            if (!time || time->GetNumerator() != bar.numerator || time->GetDenominator() != bar.denominator) {
                time = new CTimeSignatureChunk(++doc.counter);
                time->Set(bar.numerator, bar.denominator, true);
            }
            time->AddMeasure(Bar(int(b)), true);
            Bar(int(b))->SetWidth(bar.width);
            std::int32_t length = 0;
            for (const Note& n : bar.notes) length += Length(n);
            std::int32_t at = 0;
            chords.emplace_back();
            for (const Note& n : bar.notes) {
                auto* slice = new CVerticalEventChunk(++doc.counter);
                slice->SetPosition(0x400 + std::int32_t(std::int64_t(at) * 0x7000 / length));
                slice->AttachToMeasure(Measure(int(b)));
                auto* chord = new CStemChunk(++doc.counter, n.type, n.dots);
                chord->AttachToSlice(slice);
                chord->CreateNote(++doc.counter, 0x88000 + n.step);
                if (bar.down) chord->SetStemLength(-CStemChunk::kDefaultStemLength);
                chords.back().push_back(chord);
                at += Length(n);
            }
        }
        grid->RelinkAllStaves();
        for (int b = 0; b < grid->GetSystemCount(); ++b) Bar(b)->RecomputeTimes();
    }

    CMeasure* Measure(int bar) const { return Bar(bar)->GetMeasure(0); }
    CStemChunk* Chord(int bar, int index) const { return chords[std::size_t(bar)][std::size_t(index)]; }
    CNoteChunk* Head(int bar, int index) const { return Chord(bar, index)->GetNotes()[0]; }
    std::int32_t SlicePosition(int bar, int index) const {
        return Chord(bar, index)->GetSlice()->GetPosition();
    }

    // Every measure beamed by the beat groups of its time signature.
    void BeamByBeat() {
        direct.Begin(0);
        for (int b = 0; b < grid->GetSystemCount(); ++b) Measure(b)->Rebeam(direct);
        direct.End();
    }

    // The slurs over the first group of the 6/8 bar and from its last eighth over the barline,
    // the ties from the last eighth of the 2/4 bar and over the line break.
    void SlursAndTies() {
        direct.Begin(0);
        groupSlur =
            CreateSlur(direct, Measure(2), SlicePosition(2, 0) - 1, Measure(2), SlicePosition(2, 2) + 1);
        if (groupSlur) groupSlur->SetPlacement(direct, false);
        barSlur =
            CreateSlur(direct, Measure(2), SlicePosition(2, 5) - 1, Measure(3), SlicePosition(3, 0) + 1);
        if (barSlur) barSlur->SetPlacement(direct, false);
        Head(0, 4)->CreateTie(direct, Head(1, 0), false);
        Head(3, 8)->CreateTie(direct, Head(4, 0), false);
        direct.End();
        barTie = dynamic_cast<CTieChunkData*>(Head(0, 4)->GetTieOut());
        breakTie = dynamic_cast<CTieChunkData*>(Head(3, 8)->GetTieOut());
    }

    // Laid out, the bars spaced on their lines, laid out again with the new positions.
    void LayOut() { LayOutSpaced(direct); }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    CEditTransaction direct{&doc, nullptr, &doc.counter};
    std::vector<std::vector<CStemChunk*>> chords;
    CSlurChunkData* groupSlur = nullptr;
    CSlurChunkData* barSlur = nullptr;
    CTieChunkData* barTie = nullptr;
    CTieChunkData* breakTie = nullptr;
};

// ---------------------------------------------------------------- the drawing

struct Box {
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    bool Empty() const { return left > right; }
    void Add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

// The points of the recorded calls NAME(x,y),(x,y)...
std::vector<std::vector<POINT>> Shapes(const std::vector<std::string>& calls, const std::string& name) {
    std::vector<std::vector<POINT>> shapes;
    for (const std::string& call : calls) {
        if (call.rfind(name + "(", 0) != 0) continue;
        std::vector<POINT> points;
        const char* p = call.c_str() + name.size() + 1;
        int x = 0, y = 0, used = 0;
        while (std::sscanf(p, "(%d,%d)%n", &x, &y, &used) == 2) {
            points.push_back(POINT{x, y});
            p += used;
            if (*p == ',') ++p;
        }
        shapes.push_back(points);
    }
    return shapes;
}

// The rectangles (l, t, r, b) of the calls that FORMAT reads: "FillRect(%d,%d,%d,%d" gives the
// filled rectangles, "SelectClipRgn(rgn(%d,%d,%d,%d)" the clip rectangles set.
std::vector<RECT> RectsOf(const std::vector<std::string>& calls, const char* format) {
    std::vector<RECT> rects;
    for (const std::string& call : calls) {
        int l = 0, t = 0, r = 0, b = 0;
        if (std::sscanf(call.c_str(), format, &l, &t, &r, &b) == 4) rects.push_back(RECT{l, t, r, b});
    }
    return rects;
}

constexpr const char* kFillRect = "FillRect(%d,%d,%d,%d";
constexpr const char* kClipRect = "SelectClipRgn(rgn(%d,%d,%d,%d)";

// The page drawn as it prints into a recording device; afterwards single chunks are drawn again
// alone, each through its hit rectangles on its row, and their calls collected.
struct Drawn {
    explicit Drawn(Page& page) : page(page), context(&page.score.GetTextStyles()) {
        context.SetScale(kScale);
        context.BeginDraw(&dc, true);
        context.Reset(4);
        ScorePage* first = page.part->GetPage(0);
        first->UpdateGeometry(context);
        first->UpdateRowGeometry(context);
        first->Draw(context, nullptr, nullptr);
    }
    ~Drawn() { context.DetachDC(); }

    // Every staff row of the first page, in order.
    std::vector<LineStaff*> Rows() const {
        std::vector<LineStaff*> rows;
        for (const auto& line : page.part->GetPage(0)->GetLines())
            for (const auto& row : line->GetRows()) rows.push_back(row.get());
        return rows;
    }
    // The rectangles of CHUNK on ROW.
    std::vector<HitRect*> Rects(LineStaff* row, const CChunk* chunk) const {
        std::vector<HitRect*> rects;
        for (std::int32_t i : row->GetMainHits())
            if (HitRect* r = row->GetHitPool()->Get(i); r && r->chunk == chunk) rects.push_back(r);
        return rects;
    }
    // The calls of CHUNK drawn alone on ROW.
    std::vector<std::string> Calls(LineStaff* row, const CChunk* chunk) {
        dc.ClearCalls();
        context.SelectStaff(row);
        for (HitRect* r : Rects(row, chunk)) r->Draw(context, ly::RowColourFlags(true, false), nullptr, 0);
        return dc.Calls();
    }
    // The row that shows MEASURE.
    LineStaff* RowOf(const CMeasure* measure) const {
        for (LineStaff* row : Rows())
            for (CMeasure* m : row->GetMeasures())
                if (m == measure) return row;
        return nullptr;
    }

    static constexpr double kScale = 2.0;  // 2 pixels per 100 layout units: a space of 12 pixels
    Page& page;
    ly::CRecordingDC dc{2000, 2200, 96, true};
    CScoreDrawContext context;
};

// The y of the line from A to B at X.
double YAt(POINT a, POINT b, double x) {
    if (a.x == b.x) return a.y;
    return a.y + (b.y - a.y) * (x - a.x) / double(b.x - a.x);
}

// The y of the outer edge of the beam line (its first drawn quad) at X: the upper edge for stems
// up, the lower edge for stems down.
bool OuterEdgeAt(const std::vector<std::vector<POINT>>& quads, bool down, double x, double& y) {
    for (const std::vector<POINT>& q : quads) {
        if (q.size() != 4 || x < std::min(q[0].x, q[1].x) - 1 || x > std::max(q[0].x, q[1].x) + 1) continue;
        const double edge1 = YAt(q[0], q[1], x), edge2 = YAt(q[3], q[2], x);
        y = down ? std::max(edge1, edge2) : std::min(edge1, edge2);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the tests

struct BeamedPage : testing::Test {
    void SetUp() override {
        page.BeamByBeat();
        page.SlursAndTies();
        page.LayOut();
    }
    Page page;
};

TEST_F(BeamedPage, TheBarsFallOnTwoLinesAndEveryBeatGroupIsOneBeam) {
    ASSERT_EQ(page.part->GetPageCount(), 1);
    EXPECT_EQ(page.Lines(0), (std::vector<std::vector<int>>{{0, 1, 2, 3}, {4, 5}}));
    const std::vector<BarMusic> music = Music();
    for (std::size_t b = 0; b < music.size(); ++b)
        for (const std::vector<int>& group : music[b].groups) {
            SCOPED_TRACE(testing::Message() << "bar " << b << " group from " << group.front());
            auto* beam = dynamic_cast<CBeamChunkData*>(page.Chord(int(b), group.front())->GetBeam());
            ASSERT_NE(beam, nullptr);
            std::vector<CStemChunk*> expected;
            for (int i : group) expected.push_back(page.Chord(int(b), i));
            EXPECT_EQ(beam->GetStems(), expected);
            EXPECT_EQ(beam->GetPieces().size(), 1u);
            EXPECT_GE(beam->GetTotalLength(), 1);
        }
    // The quarters and the half stand alone.
    for (std::size_t b = 0; b < music.size(); ++b)
        for (std::size_t i = 0; i < music[b].notes.size(); ++i)
            if (music[b].notes[i].type < 5)
                EXPECT_EQ(page.Chord(int(b), int(i))->GetBeam(), nullptr) << b << " " << i;
}

TEST_F(BeamedPage, TheBeamsCountAndHookAsTheirDurationsAsk) {
    // Per bar and group, the left and right beams drawn at each stem (records 1 to n).
    struct Row {
        int bar, first;
        std::vector<std::pair<int, int>> beams;
    };
    const Row rows[] = {
        // Eighth and two sixteenths: one beam throughout, the sixteenths share a second.
        {0, 0, {{0, 1}, {1, 2}, {2, 0}}},
        // Dotted eighth and sixteenth: the sixteenth, the last stem, hooks to the left.
        {1, 0, {{0, 1}, {2, 0}}},
        {1, 2, {{0, 2}, {2, 2}, {2, 2}, {2, 0}}},
        {2, 0, {{0, 1}, {1, 1}, {1, 0}}},
        // Sixteenth and dotted eighth: the first stem hooks to the right.
        {3, 6, {{0, 2}, {1, 0}}},
        {4, 3, {{0, 1}, {1, 2}, {2, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "bar " << row.bar << " group from " << row.first);
        auto* beam = dynamic_cast<CBeamChunkData*>(page.Chord(row.bar, row.first)->GetBeam());
        ASSERT_NE(beam, nullptr);
        ASSERT_EQ(beam->GetPieces().size(), 1u);
        const auto& records = beam->GetPieces()[0]->GetStemRecords();
        ASSERT_EQ(records.size(), row.beams.size() + 2);
        for (std::size_t i = 0; i < row.beams.size(); ++i) {
            EXPECT_EQ(records[i + 1].leftBeams, row.beams[i].first) << "stem " << i;
            EXPECT_EQ(records[i + 1].rightBeams, row.beams[i].second) << "stem " << i;
        }
    }
}

TEST_F(BeamedPage, BeamsClearTheirHeadsByThreeSteps) {
    const std::vector<BarMusic> music = Music();
    for (std::size_t b = 0; b < music.size(); ++b)
        for (const std::vector<int>& group : music[b].groups) {
            SCOPED_TRACE(testing::Message() << "bar " << b << " group from " << group.front());
            auto* beam = dynamic_cast<CBeamChunkData*>(page.Chord(int(b), group.front())->GetBeam());
            ASSERT_NE(beam, nullptr);
            EXPECT_EQ(beam->AreStemsDown(), music[b].down);
            const std::int32_t ends[2] = {beam->GetStartHeight() & 0xFFFFFF, beam->GetEndHeight() & 0xFFFFFF};
            for (int i : group) {
                const std::int32_t head = (0x8000 + music[b].notes[std::size_t(i)].step) * 256;
                for (std::int32_t end : ends) {
                    if (music[b].down)
                        EXPECT_LE(end, head - 3 * 256) << "note " << i;
                    else
                        EXPECT_GE(end, head + 3 * 256) << "note " << i;
                }
            }
        }
}

TEST_F(BeamedPage, EveryBeamedStemEndsOnItsBeamAsDrawn) {
    Drawn drawn(page);
    const std::vector<BarMusic> music = Music();
    int checked = 0;
    for (std::size_t b = 0; b < music.size(); ++b) {
        LineStaff* row = drawn.RowOf(page.Measure(int(b)));
        ASSERT_NE(row, nullptr);
        for (const std::vector<int>& group : music[b].groups) {
            auto* beam = dynamic_cast<CBeamChunkData*>(page.Chord(int(b), group.front())->GetBeam());
            ASSERT_NE(beam, nullptr);
            ASSERT_EQ(beam->GetPieces().size(), 1u);
            const auto quads = Shapes(drawn.Calls(row, beam->GetPieces()[0]), "Polygon");
            ASSERT_FALSE(quads.empty()) << "bar " << b << ": the beam draws nothing";
            for (int i : group) {
                SCOPED_TRACE(testing::Message() << "bar " << b << " note " << i);
                // The stem is the chord's filled box one line wide; its tip is its far end.
                const std::vector<RECT> fills = RectsOf(drawn.Calls(row, page.Chord(int(b), i)), kFillRect);
                ASSERT_FALSE(fills.empty());
                const RECT stem = *std::max_element(
                    fills.begin(), fills.end(),
                    [](const RECT& a, const RECT& c) { return a.bottom - a.top < c.bottom - c.top; });
                const double x = (stem.left + stem.right) / 2.0;
                double edge = 0;
                ASSERT_TRUE(OuterEdgeAt(quads, music[b].down, x, edge)) << "no beam over the stem at x " << x;
                const double tip = music[b].down ? stem.bottom : stem.top;
                EXPECT_NEAR(tip, edge, 1.5)
                    << "stem " << stem.left << "," << stem.top << "," << stem.right << "," << stem.bottom;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 36);
}

TEST_F(BeamedPage, ASlurAboveItsNotesClearsTheirHeads) {
    Drawn drawn(page);
    int heads = 0;
    for (CSlurChunkData* slur : {page.groupSlur, page.barSlur}) {
        ASSERT_NE(slur, nullptr);
        ASSERT_FALSE(slur->GetMembers().empty());
        for (CSlurChunk* piece : slur->GetPieces()) {
            LineStaff* row = drawn.RowOf(piece->GetMeasure());
            ASSERT_NE(row, nullptr);
            std::vector<POINT> curve;
            for (const auto& shape : Shapes(drawn.Calls(row, piece), "Polygon"))
                curve.insert(curve.end(), shape.begin(), shape.end());
            for (const auto& shape : Shapes(drawn.Calls(row, piece), "PolyBezier"))
                curve.insert(curve.end(), shape.begin(), shape.end());
            ASSERT_FALSE(curve.empty()) << "a slur piece draws nothing";
            // Over every member head of this piece's measure (the head stands right of a stem
            // down, one head width wide) the curve runs above the head's top.
            for (CStemChunk* chord : slur->GetMembers()) {
                if (chord->GetMeasure() != piece->GetMeasure()) continue;
                SCOPED_TRACE(testing::Message()
                             << "head on step " << std::hex << chord->GetNotes()[0]->GetStep());
                const std::vector<RECT> fills = RectsOf(drawn.Calls(row, chord), kFillRect);
                ASSERT_FALSE(fills.empty());
                drawn.context.SelectStaff(row);
                const int width = drawn.context.PxLength(609 * 9 / 8);
                const int left = int(fills.front().left), right = left + width;
                const int top =
                    drawn.context.StepToY((chord->GetNotes()[0]->GetStep() & 0xFFFFFF) * 256 + 256);
                int lowest = INT32_MIN;
                for (POINT p : curve)
                    if (p.x >= left && p.x <= right) lowest = std::max(lowest, int(p.y));
                ASSERT_NE(lowest, INT32_MIN)
                    << "the curve does not reach over the head (x " << left << " to " << right << ")";
                EXPECT_LT(lowest, top)
                    << "the curve comes down to y " << lowest << ", the head's top is at " << top;
                ++heads;
            }
        }
    }
    EXPECT_EQ(heads, 5);
}

TEST_F(BeamedPage, ATieOverTheLineBreakIsTwoArcsReachingTheirRowsEdges) {
    ASSERT_NE(page.breakTie, nullptr);
    ASSERT_NE(page.barTie, nullptr);
    EXPECT_EQ(page.barTie->GetPieces().size(), 2u);
    ASSERT_EQ(page.breakTie->GetPieces().size(), 2u);
    Drawn drawn(page);
    const std::vector<CTieChunk*>& pieces = page.breakTie->GetPieces();
    LineStaff* rows[2] = {drawn.RowOf(pieces[0]->GetMeasure()), drawn.RowOf(pieces[1]->GetMeasure())};
    ASSERT_NE(rows[0], nullptr);
    ASSERT_NE(rows[1], nullptr);
    EXPECT_NE(rows[0]->GetLine(), rows[1]->GetLine());
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "the arc at the end of the first line" : "the arc at the start of the second");
        const std::vector<std::string> calls = drawn.Calls(rows[k], pieces[std::size_t(k)]);
        Box arc;
        for (const auto& shape : Shapes(calls, "Polygon"))
            for (POINT p : shape) arc.Add(int(p.x), int(p.y));
        for (const auto& shape : Shapes(calls, "PolyBezier"))
            for (POINT p : shape) arc.Add(int(p.x), int(p.y));
        ASSERT_FALSE(arc.Empty()) << "no arc drawn";
        const std::vector<RECT> clips = RectsOf(calls, kClipRect);
        ASSERT_FALSE(clips.empty());
        // The piece's rectangle runs to the row's end (first) or from its start (second).
        const std::vector<HitRect*> rects = drawn.Rects(rows[k], pieces[std::size_t(k)]);
        ASSERT_EQ(rects.size(), 1u);
        std::int32_t rowWidth = 0;
        for (CMeasure* m : rows[k]->GetMeasures()) rowWidth += m->GetBarWidth();
        if (k == 0) {
            EXPECT_EQ(rects[0]->right, rowWidth);
            EXPECT_GE(arc.right, clips.front().right - 1);
        } else {
            // The continuation comes in from the row's start: it begins half a unit space before
            // the bar's music, after the clef of the row's opening, left of the tied head.
            EXPECT_EQ(rects[0]->left, 0);
            const CMeasure* bar = pieces[1]->GetMeasure();
            const int content = int(clips.front().left) +
                                drawn.context.PxLength(bar->GetContentLeft() - bar->GetUnitSpace() / 2);
            EXPECT_LE(arc.left, content + 1);
            EXPECT_GE(arc.left, content - 1);
        }
        // Above the heads of the stems-down quarters: the arc stays above the tied head.
        drawn.context.SelectStaff(rows[k]);
        CNoteChunk* head = k == 0 ? page.Head(3, 8) : page.Head(4, 0);
        EXPECT_LT(arc.bottom, drawn.context.StepToY((head->GetStep() & 0xFFFFFF) * 256));
    }
}

TEST_F(BeamedPage, IsWrittenAsAPicture) {
    const std::filesystem::path png = lytest::OutputDir() / "beamed_page.png";
    ASSERT_TRUE(ly::WritePagePng(*page.part, 0, 150, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// Saved and opened again, the page draws as it did.
TEST_F(BeamedPage, OpensAsItWasSaved) {
    layouttest::MeasuringDocument doc(page.doc.settings);
    CScore opened;
    EXPECT_TRUE(layouttest::ExpectOpensAlike(page, opened, doc, "beamed"));
}

}  // namespace beamed_page_test
