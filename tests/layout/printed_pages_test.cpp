// A generated score of several pages laid out by the page flow and drawn as it prints: each page
// as a PNG and the whole through the printer device as a PDF (test-output/layout_*). A person can
// read it as a song for voice and piano in G major and 3/4 time: title, composer, staff names and
// their abbreviations, the piano's brace, barlines through each group, repeats, endings, jump
// marks, bar numbers at the line starts and page numbers; a tempo word with a metronome mark,
// dynamics, rehearsal marks, an expression, a text, breath and pedal marks, chord names with a
// fret diagram, and words under the voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "layout/bar_spacing.h"
#include "layout/page_output.h"
#include "platform/gdi.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/dynamics.h"
#include "symbols/guitar_chord.h"
#include "symbols/marks.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/opened_pages.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kBars = 48;

// A placement word STEP steps above the bottom staff line.
std::uint32_t At(int step) { return 0x08000000u | std::uint32_t((0x8000 + step) << 8); }

// Voice, piano right hand and piano left hand; the piano's two staves share their barlines and
// a brace.
struct Sonatina : layouttest::LaidOut {
    Sonatina() : LaidOut(3, kBars) {
        score.SetTitle("A Morning Song");
        score.SetComposer("after an old tune");
        part->SetParamValue(CPart::kParamTitleShown, 1);
        part->SetParamValue(CPart::kParamCreditsShown, 1);
        Staff(0)->StoreName("Voice");
        Staff(0)->StoreAbbreviation("V.");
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
        AddMarks();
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
        // Steps above the bottom line: treble E4 = 0, bass G2 = 0; an A5, a C4 and the bass's C4 take
        // ledger lines.
        static const int tune[8][3] = {{6, 2, 3}, {4, 5, 6}, {7, 9, 10}, {4, 3, 2},
                                       {3, 4, 5}, {6, 4, 2}, {3, 1, -2}, {2, -1, -1}};
        static const int chords[8] = {2, 2, 3, 2, 1, 2, 1, 2};
        static const int bass[8] = {7, 7, 6, 7, 10, 7, 4, 7};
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

    // What is placed in the bars besides the notes, and the words under the voice.
    void AddMarks() {
        std::uint32_t& id = doc.counter;
        score.GetTextStyles().SetDefaults();
        // The chord names' font, colour, display and size.
        doc.settings.GetBuilder().PointAt(doc.settings.GetPreferenceSet());
        LOGFONT font{};
        font.lfHeight = -13;
        font.lfWeight = 700;
        std::strcpy(font.lfFaceName, "DejaVu Sans");
        doc.settings.AddFontItem(CGuitarChordChunk::kFontSetting, false, font);
        doc.settings.AddDwordItem(CGuitarChordChunk::kColourSetting, false, 0);
        doc.settings.AddIntItem(8194, false, 2);  // names only
        doc.settings.AddIntItem(8195, false, 4);  // diagrams at 90 %
        doc.settings.AddBoolItem(8196, false, false);

        // The document's fonts of the mark rows (first setting id, bold, size in percent): the
        // program's defaults, Times New Roman in italics.
        static const int rows[6][3] = {{8256, 1, 175}, {8262, 1, 100}, {8268, 1, 125},
                                       {8274, 1, 100}, {8280, 1, 100}, {8286, 0, 100}};
        for (const auto& row : rows) {
            doc.settings.AddStringItem(row[0], false, "Times New Roman");
            doc.settings.AddBoolItem(row[0] + 1, false, row[1] != 0);
            doc.settings.AddBoolItem(row[0] + 2, false, true);
            doc.settings.AddBoolItem(row[0] + 3, false, false);
            doc.settings.AddIntItem(row[0] + 4, false, row[2]);
        }

        auto place = [&](auto* chunk, int bar, int staff, std::int32_t position, int step) {
            chunk->SetPosition(position);
            chunk->SetPlacement(At(step));
            chunk->AttachToMeasure(Bar(bar)->GetMeasure(staff));
            return chunk;
        };
        place(new CTempoSymbolChunk(++id, 5), 0, 0, 0, 17);  // Allegro
        place(new CTempoMarkChunk(++id), 0, 0, 0x2800, 17)->SetTempo(4, 0, 132, true);
        for (const auto& [bar, kind] :
             std::vector<std::pair<int, int>>{{0, 5}, {8, 7}, {16, 8}, {24, 5}, {40, 9}}) {
            place(new CDynaSymbolChunk(++id, kind), bar, 0, 0x200, -6);
            place(new CDynaSymbolChunk(++id, kind), bar, 1, 0x200, -6);
        }
        place(new CRehearsalChunk(++id, 0), 8, 0, 0, 19);
        place(new CRehearsalChunk(++id, 1), 16, 0, 0, 19);
        place(new CRehearsalChunk(++id, 2), 32, 0, 0, 19);
        place(new CExpressionChunk(++id), 16, 0, 0x1800, -6)->SetText("dolce");
        auto* rit = place(new CTextChunk(++id), 22, 0, 0x2800, 17);
        TextBlock words;
        words.Init("poco rit.", 0);
        rit->SetText(nullptr, words);
        place(new CTempoSymbolChunk(++id, 9), 24, 0, 0x1000, 17);  // a tempo
        for (int bar : {3, 11, 19, 27}) place(new CBreathChunk(++id), bar, 0, 0x7800, 10);
        for (int bar : {0, 4, 16, 20, 32}) {
            place(new CPedalChunk(++id, 1), bar, 2, 0x400, -7);
            place(new CPedalChunk(++id, 0), bar + 3, 2, 0x7000, -7);
        }
        // Chord names over the voice: G G C G D7 G D7 G, a fret diagram for the last G.
        static const char* const kinds[8] = {"G", "G", "C", "G", "D7", "G", "D7", "G"};
        for (int bar = 1; bar < 16; ++bar) {
            const char* name = kinds[bar % 8];
            const std::uint8_t root = name[0] == 'G' ? 5 : name[0] == 'C' ? 1 : 2;
            auto* chord = place(new CGuitarChordChunk(++id), bar, 0, 0x400, 12);
            chord->SetChord(root, 0, "", name[1] ? "7" : "", "");
        }
        auto* diagram = place(new CGuitarChordChunk(++id), 17, 0, 0x400, 12);
        diagram->SetChord(5, 0, "", "", "");
        static const std::uint16_t g[6] = {0x13, 0x12, 0x10, 0x10, 0x10, 0x13};
        for (int s = 0; s < 6; ++s) diagram->SetStringFret(s, g[s] & 15, g[s] & 0x30);
        diagram->SetDisplayMode(1);

        // One syllable a note in the first eight bars (sung twice through the repeat).
        static const char* const verse[][2] = {
            {"Morn", "-"},   {"ing", " "}, {"sun", " "},  {"on", " "},   {"the", " "},  {"hill,", " "},
            {"birds", " "},  {"are", " "}, {"sing", "-"}, {"ing", " "},  {"loud", " "}, {"and", " "},
            {"still;", " "}, {"riv", "-"}, {"er", " "},   {"runs", " "}, {"be", "-"},   {"low", " "},
            {"to", " "},     {"the", " "}, {"old", " "},  {"mill.", " "}};
        CDC dc;
        ASSERT_TRUE(ly::CreateMemoryDC(dc, 8, 8));
        std::size_t word = 0;
        for (int bar = 0; bar < 8; ++bar)
            for (CMeasureChunk* chunk : Bar(bar)->GetMeasure(0)->GetChunks())
                if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
                    slice && word < std::size(verse)) {
                    slice->SetLyric(LyricSyllable(verse[word][0], verse[word][1][0], 0), 0), ++word;
                    slice->MeasureLyricWidths(&dc);
                }
        rit->MeasureText(&dc);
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

// Saved and opened again, the score measures its texts and lays out as it was: every page draws
// the same pixels.
TEST(PrintedPages, AnOpenedScoreDrawsLikeTheScoreItWasSavedFrom) {
    Sonatina piece;
    layouttest::MeasuringDocument doc(piece.doc.settings);
    CScore opened;
    ASSERT_TRUE(layouttest::ExpectOpensAlike(piece, opened, doc, "printed"));
    // The texts and the words under the notes have the sizes they were measured with before.
    std::vector<std::int32_t> sizes[2];
    CPart* parts[2] = {piece.part, opened.GetPart(0)};
    for (int which = 0; which < 2; ++which)
        for (int b = 0; b < kBars; ++b)
            for (CMeasure* m : parts[which]->GetGrid()->GetSystem(b)->GetMeasures())
                for (CMeasureChunk* chunk : m->GetChunks()) {
                    if (auto* text = dynamic_cast<CTextChunk*>(chunk)) {
                        sizes[which].push_back(text->GetMeasuredWidth());
                        sizes[which].push_back(text->GetMeasuredHeight());
                    } else if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) {
                        for (int verse = 0; verse < slice->GetLyricCount(); ++verse)
                            sizes[which].push_back(slice->GetLyricWidth(verse));
                    }
                }
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_GT(*std::max_element(sizes[0].begin(), sizes[0].end()), 0);
    EXPECT_EQ(std::count(sizes[1].begin(), sizes[1].end(), -1), 0);
}

}  // namespace
