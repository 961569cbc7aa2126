// A grand staff of four bars in 4/4, laid out by the page flow and drawn as it prints: a trill over
// the right hand's first two notes, a glissando up a sixth in the second bar, a measured tremolo of
// three and then two strokes between pairs of half notes in the third, and a rolled chord over both hands in the
// last bar. The page is written to test-output/ornaments_page.png to look at.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "layout/page_output.h"
#include "score/objectfactory.h"
#include "symbols/arpeggio.h"
#include "symbols/clef.h"
#include "symbols/glissando.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/opened_pages.h"
#include "tests/support/test_support.h"

namespace ornaments_page_test {

// A chord: duration type (2 whole, 3 half, 4 quarter) and staff steps from the bottom line (treble
// 0 E4; bass 0 G2).
struct Written {
    int type;
    std::vector<int> steps;
};

// Per bar, the right hand's and the left hand's chords.
struct BarMusic {
    std::vector<Written> hands[2];
};

std::vector<BarMusic> Music() {
    return {
        {{{{3, {6}}, {4, {5}}, {4, {4}}}, {{3, {3, 7}}, {3, {0, 4}}}}},
        {{{{4, {5}}, {4, {10}}, {3, {7}}}, {{3, {5}}, {3, {3}}}}},
        {{{{3, {5, 7}}, {3, {7, 9}}, {3, {4, 6}}, {3, {6, 8}}}, {{2, {3, 10}}}}},
        {{{{2, {5, 7, 9}}}, {{2, {3, 7, 10}}}}},
    };
}

std::int32_t Length(int type) { return 0x54000 >> (type - 1); }

constexpr std::int32_t kBarWidth = 18000;

struct Page : layouttest::LaidOut {
    Page() : LaidOut(2, int(Music().size())) {
        ly::RegisterSymbolClasses();
        score.RenumberAllParts();
        AddTrebleClefsAndCommonTime();
        for (CMeasureChunk* chunk : Bar(0)->GetMeasure(1)->GetChunks())
            if (auto* clef = dynamic_cast<CClefChunk*>(chunk)) clef->SetKind(CClefChunk::kBass);
        grid->RelinkAllStaves();
        const std::vector<BarMusic> music = Music();
        chords.resize(music.size());
        for (std::size_t b = 0; b < music.size(); ++b) {
            Bar(int(b))->SetWidth(kBarWidth);
            for (int hand = 0; hand < 2; ++hand) {
                std::int32_t at = 0;
                for (const Written& c : music[b].hands[hand]) {
                    auto* slice = new CVerticalEventChunk(++doc.counter);
                    slice->SetPosition(0x400 + std::int32_t(std::int64_t(at) * 0x7000 / 0x54000));
                    slice->AttachToMeasure(Bar(int(b))->GetMeasure(hand));
                    auto* chord = new CStemChunk(++doc.counter, c.type, 0);
                    chord->AttachToSlice(slice);
                    for (int step : c.steps) chord->CreateNote(++doc.counter, 0x88000 + step);
                    chords[b][hand].push_back(chord);
                    // Chords in a measured tremolo sound for half their written length.
                    at += b == 2 && hand == 0 ? Length(c.type) / 2 : Length(c.type);
                }
            }
        }
        grid->RelinkAllStaves();
        for (int b = 0; b < grid->GetSystemCount(); ++b) Bar(b)->RecomputeTimes();
        Build();
        LayOut();
    }

    CMeasure* Measure(int bar, int hand) const { return Bar(bar)->GetMeasure(hand); }
    CStemChunk* Chord(int bar, int hand, int index) const {
        return chords[std::size_t(bar)][std::size_t(hand)][std::size_t(index)];
    }
    std::int32_t Before(int bar, int hand, int index) const {
        return Chord(bar, hand, index)->GetSlice()->GetPosition() - 1;
    }
    std::int32_t After(int bar, int hand, int index) const {
        return Chord(bar, hand, index)->GetSlice()->GetPosition() + 1;
    }

    void Build() {
        direct.Begin(0);
        trill = CreateTrill(direct, Measure(0, 0), Before(0, 0, 0), Measure(0, 0), After(0, 0, 1));
        if (trill) trill->ChangeAccidental(direct, 128);
        glissando = Chord(1, 0, 0)->GetNotes()[0]->CreateGlissando(direct);
        tremolo = CreateTremolo(direct, Chord(2, 0, 0), Chord(2, 0, 1));
        if (tremolo) tremolo->ChangeProperty(direct, 2, 3);
        if (CLongTremoloChunkData* second = CreateTremolo(direct, Chord(2, 0, 2), Chord(2, 0, 3)))
            second->ChangeProperty(direct, 2, 2);
        upper = CArpeggioChunk::Insert(direct, Chord(3, 0, 0)->GetSlice(), 0);
        lower = CArpeggioChunk::Insert(direct, Chord(3, 1, 0)->GetSlice(), 0);
        if (upper && lower) upper->Connect(direct, lower);
        direct.End();
        for (int b = 0; b < grid->GetSystemCount(); ++b) Bar(b)->RecomputeTimes();
        for (CStaff* staff : grid->GetStaves()) staff->RefreshLongChunks();
    }

    // Laid out, the bars spaced on their lines, laid out again with the new positions.
    void LayOut() { LayOutSpaced(direct); }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    CEditTransaction direct{&doc, nullptr, &doc.counter};
    std::vector<std::array<std::vector<CStemChunk*>, 2>> chords;
    CTrillChunkData* trill = nullptr;
    CGlissChunkData* glissando = nullptr;
    CLongTremoloChunkData* tremolo = nullptr;
    CArpeggioChunk* upper = nullptr;
    CArpeggioChunk* lower = nullptr;
};

struct OrnamentsPage : testing::Test {
    Page page;
};

TEST_F(OrnamentsPage, TheSymbolsHoldTheirNotes) {
    ASSERT_NE(page.trill, nullptr);
    EXPECT_EQ(page.trill->GetAccidental(), 128);
    EXPECT_EQ(page.trill->GetChords(), (std::vector<CStemChunk*>{page.Chord(0, 0, 0), page.Chord(0, 0, 1)}));
    ASSERT_NE(page.glissando, nullptr);
    EXPECT_EQ(page.glissando->GetSecondNote(), page.Chord(1, 0, 1)->GetNotes()[0]);
    ASSERT_NE(page.tremolo, nullptr);
    EXPECT_EQ(page.tremolo->GetStrokes(), 3);
    EXPECT_EQ(page.tremolo->GetFirstChord(), page.Chord(2, 0, 0));
    EXPECT_EQ(page.tremolo->GetSecondChord(), page.Chord(2, 0, 1));
    ASSERT_NE(page.upper, nullptr);
    ASSERT_NE(page.lower, nullptr);
    EXPECT_EQ(page.upper->GetNext(), page.lower);
    EXPECT_EQ(page.lower->GetPrevious(), page.upper);
    // The chain rolls from the left hand's C3 up to the right hand's G5.
    EXPECT_EQ(page.upper->GetTopNote(), page.Chord(3, 0, 0)->GetNotes().back());
    EXPECT_EQ(page.upper->GetBottomNote(), page.Chord(3, 1, 0)->GetNotes().front());
}

TEST_F(OrnamentsPage, IsWrittenAsAPicture) {
    const std::filesystem::path png = lytest::OutputDir() / "ornaments_page.png";
    ASSERT_TRUE(ly::WritePagePng(*page.part, 0, 150, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

// Saved and opened again, the page draws as it did.
TEST_F(OrnamentsPage, OpensAsItWasSaved) {
    layouttest::MeasuringDocument doc(page.doc.settings);
    CScore opened;
    EXPECT_TRUE(layouttest::ExpectOpensAlike(page, opened, doc, "ornaments"));
}

}  // namespace ornaments_page_test
