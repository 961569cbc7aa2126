// A generated score of several pages laid out by the page flow and drawn as it prints: each page
// as a PNG and the whole through the printer device as a PDF (test-output/layout_*). A person can
// read it as the layout of a piece for violin and piano (no notes yet): title, composer, staff names and their
// abbreviations, the piano's brace, barlines through each group, repeats, endings, jump marks,
// bar numbers at the line starts and page numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "layout/page_output.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kBars = 48;

// Violin, piano right hand and piano left hand; the piano's two staves share their barlines and
// a brace.
struct Sonatina : layouttest::LaidOut {
    Sonatina() : LaidOut(3, kBars) {
        score.SetTitle("Sonatina in C");
        score.SetComposer("after M. Clementi");
        part->SetParamValue(CPart::kParamTitleShown, 1);
        part->SetParamValue(CPart::kParamCreditsShown, 1);
        Staff(0)->StoreName("Violin");
        Staff(0)->StoreAbbreviation("Vln.");
        Staff(1)->StoreName("Right hand");
        Staff(1)->StoreAbbreviation("R.H.");
        Staff(2)->StoreName("Left hand");
        Staff(2)->StoreAbbreviation("L.H.");
        Staff(0)->SetBracketingValue(ly::kGroupBarlineMember | ly::kGroupBarlineStart | ly::kGroupBarlineEnd);
        Staff(1)->SetBracketingValue(ly::kGroupBarlineMember | ly::kGroupBarlineStart |
                                     ly::kGroupGrandMember | ly::kGroupGrandStart);
        Staff(2)->SetBracketingValue(ly::kGroupBarlineMember | ly::kGroupBarlineEnd | ly::kGroupGrandMember |
                                     ly::kGroupGrandEnd);
        for (int b = 0; b < kBars; ++b) {
            Bar(b)->SetWidth(16000);
            Bar(b)->SetParam(0, 1800);   // room between the lines
            Bar(b)->SetParam(3, -3048);  // names left of the lines
        }
        Bar(0)->SetParam(1, 6705);  // the first line leaves room for the full names
        score.RenumberAllParts();

        // A repeated opening with first and second endings, a double barline, a page break, a
        // Fine and a D.C. al Fine at the final barline.
        Barline(7).SetKind(CBarlineChunk::kRepeatEnd);
        Barline(6).SetEndingNumbersValue(1);
        Barline(7).SetEndingEndValue(true);
        Barline(7).SetEndingNumbersValue(2);
        Barline(8).SetEndingEndValue(true);
        Barline(15).SetKind(CBarlineChunk::kDouble);
        Barline(16).SetKind(CBarlineChunk::kRepeatStart);
        Barline(23).SetKind(CBarlineChunk::kRepeatEnd);
        Barline(28).SetParam(CBarlineChunk::kParamBreakMark, CBarlineChunk::kPageBreak);
        Barline(31).SetKind(CBarlineChunk::kDouble);
        Jump(31, CJumpChunk::kFine);
        Barline(kBars - 1).SetKind(CBarlineChunk::kFinal);
        Jump(kBars - 1, CJumpChunk::kDaCapoAlFine);

        layouttest::SetPreference(*this, 8240, 0);  // names, then abbreviations
        layouttest::SetPreference(*this, 8243, 1);  // bar numbers at the line starts
        layouttest::SetPreference(*this, 8244, 1);  // page numbers but on the first page
        layouttest::SetPreference(*this, 8245, 4);  // outside
        layouttest::SetPreference(*this, 8246, 1);  // bottom
        score.Paginate(nullptr);
    }

    // The end barline of bar B.
    CBarlineChunk& Barline(int b) { return *Bar(b)->GetEndBarline(); }
    void Jump(int b, int kind) {
        auto* jump = new CJumpChunk(++doc.counter, kind);
        jump->AttachToBarline(&Barline(b));
        jump->SetPosition(0x87FF800, 0);  // below the last staff of the line
    }
};

TEST(PrintedPages, AGeneratedScoreAsPngPagesAndAPdf) {
    Sonatina piece;
    const int pages = piece.part->GetPageCount();
    ASSERT_GE(pages, 4);
    // The page break after bar 28 starts a page with bar 29.
    bool breakFound = false;
    for (int p = 0; p < pages; ++p)
        if (piece.Lines(p).front().front() == 29) breakFound = true;
    EXPECT_TRUE(breakFound);

    const std::filesystem::path out = lytest::OutputDir();
    for (int p = 0; p < pages; ++p) {
        const std::filesystem::path png = out / ("layout_page_" + std::to_string(p + 1) + ".png");
        ASSERT_TRUE(ly::WritePagePng(*piece.part, p, 100, png.string())) << p;
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
    }
    const std::filesystem::path pdf = out / "layout_score.pdf";
    ASSERT_TRUE(ly::WritePartPdf(*piece.part, 300, pdf.string()));
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    int pageObjects = 0;
    for (std::size_t at = bytes.find("/Type /Page\n"); at != std::string::npos;
         at = bytes.find("/Type /Page\n", at + 1))
        ++pageObjects;
    if (pageObjects > 0) EXPECT_EQ(pageObjects, pages);
}

}  // namespace
