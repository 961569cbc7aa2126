// Ossias that run over a line break and over a page break, laid out by the page flow: each line
// shows the part of the ossia that falls on it, and the pages are written as PNGs to look at
// (test-output/ossia_page_1.png, ossia_page_2.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "layout/bar_spacing.h"
#include "layout/page_output.h"
#include "platform/gdi.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/ossia.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/opened_pages.h"
#include "tests/support/test_support.h"

namespace ossia_pages_test {

constexpr int kBars = 16;

// An ossia staff above a treble staff, in 4/4 with quarter notes; the page breaks after bar 9.
struct OssiaPiece : layouttest::LaidOut {
    OssiaPiece() : LaidOut(2, kBars) {
        Staff(0)->SetOssiaKind(CStaff::kOssiaAbove);
        for (int b = 0; b < kBars; ++b) {
            Bar(b)->SetWidth(16000);
            Bar(b)->SetParam(0, 1800);   // room between the lines
            Bar(b)->SetParam(3, -3048);  // names left of the lines
        }
        Bar(0)->SetParam(1, 6705);  // the first line leaves room for the names
        SetBreakMark(9, CBarlineChunk::kPageBreak);
        score.RenumberAllParts();
        AddTrebleClefsAndCommonTime();
        static const int tune[4] = {2, 4, 3, 5};
        for (int b = 0; b < kBars; ++b)
            for (int beat = 0; beat < 4; ++beat) {
                // The ossia staff holds the alternative: the tune a step higher.
                Note(Bar(b)->GetMeasure(1), beat, 4, tune[(b + beat) % 4]);
                Note(Bar(b)->GetMeasure(0), beat, 4, tune[(b + beat + 1) % 4] + 1);
            }
    }
    void Note(CMeasure* m, int beat, int type, int step) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(0x400 + beat * 0x1E00);
        slice->AttachToMeasure(m);
        auto* chord = new CStemChunk(++doc.counter, type, 0);
        chord->AttachToSlice(slice);
        if (step >= 4) chord->SetStemLength(-1792);
        chord->CreateNote(++doc.counter, 0x88000 + step);
    }
    // Lays the part out and spaces every bar for the room it was given.
    void LayOut() {
        score.Paginate(nullptr);
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        for (int b = 0; b < kBars; ++b) {
            Bar(b)->RecomputeTimes();
            direct.Begin(0);
            BarSpacer(Bar(b), direct).Run();
            direct.End();
        }
        score.Paginate(nullptr);
    }
    // The ossia staff's row on line LINE of page PAGE.
    LineStaff* OssiaRow(int page, int line) const {
        const auto& lines = Page(page)->GetLines();
        if (line < 0 || line >= int(lines.size())) return nullptr;
        return lines[std::size_t(line)]->FindRowOfStaff(Staff(0));
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
};

// Where bar BAR lies: its page and line; false when it is on none.
bool Locate(const OssiaPiece& piece, int bar, int& page, int& line) {
    for (page = 0; page < piece.part->GetPageCount(); ++page) {
        const auto lines = piece.Lines(page);
        for (line = 0; line < int(lines.size()); ++line)
            if (std::find(lines[std::size_t(line)].begin(), lines[std::size_t(line)].end(), bar) !=
                lines[std::size_t(line)].end())
                return true;
    }
    return false;
}

TEST(OssiaPages, AnOssiaOverALineBreakAndOneOverAPageBreakShowOnBothSides) {
    OssiaPiece piece;
    piece.LayOut();
    ASSERT_GE(piece.part->GetPageCount(), 2);
    const auto firstLines = piece.Lines(0);
    ASSERT_GE(firstLines.size(), 2u);
    // The last bar of the first line and the first of the second; the last bar of the first
    // page and the first of the next.
    const int lineEnd = firstLines[0].back();
    const int pageEnd = firstLines.back().back();
    ASSERT_EQ(piece.Lines(1).front().front(), pageEnd + 1);
    ASSERT_LT(lineEnd + 1, pageEnd);

    CEditTransaction plain(&piece.doc, nullptr, &piece.doc.counter);
    plain.Begin(0);
    COssiaChunkData* overLine = CreateOssia(plain, piece.Bar(lineEnd)->GetMeasure(0), 0x2000,
                                            piece.Bar(lineEnd + 1)->GetMeasure(0), 0x6000);
    COssiaChunkData* overPage = CreateOssia(plain, piece.Bar(pageEnd)->GetMeasure(0), 0x2000,
                                            piece.Bar(pageEnd + 1)->GetMeasure(0), 0x6000);
    plain.End();
    ASSERT_TRUE(overLine && overPage);
    // As an inserted ossia leaves it: the ossia staff keeps only the bars of its ossias.
    piece.Staff(0)->RefreshLongChunks();
    plain.Begin(0);
    EXPECT_FALSE(piece.Staff(0)->RemoveOssiaContent(plain));
    plain.End();
    piece.LayOut();
    // The layout rebuilt the pieces: one in each bar of each ossia.
    EXPECT_EQ(overLine->GetPieces().size(), 2u);
    EXPECT_EQ(overPage->GetPieces().size(), 2u);

    const std::filesystem::path out = lytest::OutputDir();
    for (int p = 0; p < 2; ++p) {
        const std::filesystem::path png = out / ("ossia_page_" + std::to_string(p + 1) + ".png");
        ASSERT_TRUE(ly::WritePagePng(*piece.part, p, 100, png.string())) << p;
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
    }

    // Each ossia shows as two stretches of the ossia staff: the end of one line and the start
    // of the next, each the width of its piece.
    for (const auto [ossia, bar] : {std::pair{overLine, lineEnd}, std::pair{overPage, pageEnd}}) {
        int page = 0, line = 0;
        ASSERT_TRUE(Locate(piece, bar, page, line)) << bar;
        int nextPage = 0, nextLine = 0;
        ASSERT_TRUE(Locate(piece, bar + 1, nextPage, nextLine)) << bar;
        EXPECT_TRUE(nextPage != page || nextLine == line + 1) << bar;
        const LineStaff* rows[2] = {piece.OssiaRow(page, line), piece.OssiaRow(nextPage, nextLine)};
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(rows[i], nullptr) << bar << " " << i;
            const auto& ranges = rows[i]->GetOssiaRanges();
            ASSERT_EQ(ranges.size(), 1u) << bar << " " << i;
            const COssiaChunk* pieceOf = ossia->GetPieces()[std::size_t(i)];
            EXPECT_EQ(ranges[0].right - ranges[0].left, pieceOf->GetXEnd() - pieceOf->GetXStart())
                << bar << " " << i;
            EXPECT_EQ(ranges[0].value, ossia->GetOssiaValue()) << bar << " " << i;
        }
        // The first part runs to the end of its bar, the second from the start of its bar.
        EXPECT_EQ(ossia->GetPieces()[0]->GetXEnd(), piece.Bar(bar)->GetMeasure(0)->GetBarWidth()) << bar;
        EXPECT_EQ(ossia->GetPieces()[1]->GetXStart(), 0) << bar;
        EXPECT_GT(ossia->GetPieces()[0]->GetXStart(), 0) << bar;
        EXPECT_LT(ossia->GetPieces()[1]->GetXEnd(), piece.Bar(bar + 1)->GetMeasure(0)->GetBarWidth()) << bar;
    }
}

// Rows of the ossia staff whose bars are shown but hold no ossia draw nothing, also after a row
// with an ossia was clipped to it.
TEST(OssiaPages, AnOssiaRowWithoutAnOssiaDrawsNothing) {
    OssiaPiece piece;
    piece.LayOut();
    const auto firstLines = piece.Lines(0);
    ASSERT_GE(firstLines.size(), 3u);
    // An ossia in the first bar of the second line only.
    const int bar = firstLines[1].front();
    CEditTransaction plain(&piece.doc, nullptr, &piece.doc.counter);
    plain.Begin(0);
    ASSERT_NE(
        CreateOssia(plain, piece.Bar(bar)->GetMeasure(0), 0x2000, piece.Bar(bar)->GetMeasure(0), 0x6000),
        nullptr);
    plain.End();
    piece.Staff(0)->RefreshLongChunks();
    piece.LayOut();
    for (int line = 0; line < 3; ++line) ASSERT_NE(piece.OssiaRow(0, line), nullptr) << line;

    // Where the rows draw: the rectangles filled while a row is clipped to no range at all.
    constexpr int kWidth = 1000, kHeight = 1400;
    ly::CRecordingDC record(kWidth, kHeight, 100, true);
    ASSERT_TRUE(ly::DrawPrintedPage(*piece.part, 0, record, 1.0));
    std::vector<RECT> hidden;
    bool clipped = false;
    for (const std::string& call : record.Calls()) {
        if (call.rfind("SelectClipRgn(", 0) == 0) clipped = call.rfind("SelectClipRgn(rgn(0,0,0,0)", 0) == 0;
        RECT r{};
        if (clipped &&
            std::sscanf(call.c_str(), "FillRect(%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom) == 4)
            hidden.push_back(r);
    }
    // The staff lines of the first and the third line's ossia rows.
    ASSERT_GE(hidden.size(), 10u);

    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, kWidth, kHeight));
    ASSERT_TRUE(ly::DrawPrintedPage(*piece.part, 0, dc, 1.0));
    int drawn = 0;
    for (const RECT& r : hidden)
        for (int y = std::max(0, int(r.top)); y < std::min(kHeight, int(r.bottom)); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(kWidth, int(r.right)); ++x)
                drawn += dc.GetPixel(x, y) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_EQ(drawn, 0);
}

// Saved and opened again, the ossia pages draw as they did.
TEST(OssiaPages, OpenAsTheyWereSaved) {
    OssiaPiece piece;
    layouttest::MeasuringDocument doc(piece.doc.settings);
    CScore opened;
    EXPECT_TRUE(layouttest::ExpectOpensAlike(piece, opened, doc, "ossia"));
}

}  // namespace ossia_pages_test
