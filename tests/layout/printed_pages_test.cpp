// A generated score of several pages laid out by the page flow and drawn as it prints: each page
// as a PNG and the whole through the printer device as a PDF (test-output/layout_*). A person can
// read it as a piece for violin and piano in G major and 3/4 time: title, composer, staff names and their
// abbreviations, the piano's brace, barlines through each group, repeats, endings, jump marks,
// bar numbers at the line starts and page numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "layout/bar_spacing.h"
#include "layout/page_output.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kBars = 48;

// Violin, piano right hand and piano left hand; the piano's two staves share their barlines and
// a brace.
struct Sonatina : layouttest::LaidOut {
    Sonatina() : LaidOut(3, kBars) {
        score.SetTitle("Sonatina in G");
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

        AddMusic();
        layouttest::SetPreference(*this, 8240, 0);  // names, then abbreviations
        layouttest::SetPreference(*this, 8243, 1);  // bar numbers at the line starts
        layouttest::SetPreference(*this, 8244, 1);  // page numbers but on the first page
        layouttest::SetPreference(*this, 8245, 4);  // outside
        layouttest::SetPreference(*this, 8246, 1);  // bottom
        score.Paginate(nullptr);
        SpaceBars();
    }

    // Clefs, one sharp and 3/4 from the first bar on; a tune in the violin over chords and a bass.
    void AddMusic() {
        std::uint32_t& id = doc.counter;
        for (int staff = 0; staff < 3; ++staff) {
            auto* clef = new CClefChunk(++id);
            clef->SetKind(staff < 2 ? CClefChunk::kTreble : CClefChunk::kBass);
            clef->AttachToMeasure(Bar(0)->GetMeasure(staff));
            auto* key = new CKeySignatureChunk(++id);
            key->AddMeasure(Bar(0)->GetMeasure(staff));
            key->Set(1, CKeySignatureChunk::kSharps, false);
            Staff(staff)->RelinkKeySignatures();
        }
        auto* time = new CTimeSignatureChunk(++id);
        time->Set(3, 4, true);
        for (int b = 0; b < kBars; ++b) time->AddMeasure(Bar(b), true);
        grid->RelinkAllStaves();
        // Steps above the bottom line: treble E4 = 0, bass G2 = 0.
        static const int tune[8][3] = {{6, 2, 3}, {4, 5, 6}, {7, 5, 6}, {4, 3, 2},
                                       {3, 4, 5}, {6, 4, 2}, {3, 1, 2}, {2, -1, -1}};
        static const int chords[8] = {2, 2, 3, 2, 1, 2, 1, 2};
        static const int bass[8] = {7, 7, 6, 7, 8, 7, 4, 7};
        auto slice = [&](CMeasure* m, int beat) {
            auto* v = new CVerticalEventChunk(++id);
            v->SetPosition(0x400 + beat * 0x2800);
            v->AttachToMeasure(m);
            return v;
        };
        auto chord = [&](CVerticalEventChunk* v, int type, int dots, std::initializer_list<int> steps,
                         bool down) {
            auto* c = new CStemChunk(++id, type, dots);
            c->AttachToSlice(v);
            if (down) c->SetStemLength(-1792);
            for (int step : steps) c->CreateNote(++id, 0x88000 + step);
        };
        for (int b = 0; b < kBars; ++b) {
            const int* line = tune[b % 8];
            if (line[1] < 0) {
                chord(slice(Bar(b)->GetMeasure(0), 0), 3, 1, {line[0]}, false);
            } else {
                for (int beat = 0; beat < 3; ++beat)
                    chord(slice(Bar(b)->GetMeasure(0), beat), 4, 0, {line[beat]}, line[beat] >= 4);
            }
            const int c = chords[b % 8];
            chord(slice(Bar(b)->GetMeasure(1), 0), 3, 0, {c, c + 2, c + 4}, c >= 3);
            auto* rest = new CRestChunk(++id, 4, 0);
            rest->AttachToSlice(slice(Bar(b)->GetMeasure(1), 2));
            chord(slice(Bar(b)->GetMeasure(2), 0), 3, 1, {bass[b % 8]}, bass[b % 8] >= 4);
        }
    }

    // Every bar spaces its slices for the room the layout gave it.
    void SpaceBars() {
        CEditTransaction direct(&doc, nullptr, &doc.counter);
        for (int b = 0; b < kBars; ++b) {
            Bar(b)->RecomputeTimes();
            direct.Begin(0);
            BarSpacer(Bar(b), direct).Run();
            direct.End();
        }
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};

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
