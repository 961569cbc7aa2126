/*
 * Checks what a new score holds: a part built from a description, a part finished after
 * recognition, and a whole score made from a template. Symbols takes the symbol factory's place
 * through ly::ScopedService and turns the calls into strings, so a test compares text in call
 * order instead of looking symbols up in the bars. Staves, bars, names and distances are read back
 * from the score objects themselves. The direct builds run between Begin and End of an edit
 * transaction, and the checks follow End.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/symbol_seams.h"
#include "tests/score/grid_fixture.h"

namespace {

using gridtest::Grid;

// Records what a new part asks of the symbol classes.
struct Symbols : ly::INewSymbolFactory {
    // The text carries the bar index but no staff, and drops the transaction and the unnamed
    // number, so the tests do not check those two.
    void InsertTimeSignature(CEditTransaction&, CSystem* bar, std::uint32_t, int n, int d) override {
        calls.push_back("time " + std::to_string(bar->GetIndex()) + " " + std::to_string(n) + "/" +
                        std::to_string(d));
    }
    // Names the staff only: a clef put in another bar of the same staff would give the same text.
    void InsertClef(CEditTransaction&, CMeasure* m, std::uint32_t, int kind) override {
        calls.push_back("clef " + std::to_string(m->GetStaff()->GetStaffIndex()) + " " +
                        std::to_string(kind));
    }
    void InsertKeySignature(CEditTransaction&, CMeasure* m, std::uint32_t, int count, int kind) override {
        calls.push_back("key " + std::to_string(m->GetStaff()->GetStaffIndex()) + " " +
                        std::to_string(count) + " " + std::to_string(kind));
    }
    void InsertControlChange(CEditTransaction&, CMeasure* m, std::uint32_t, int voice, int controller,
                             int value) override {
        calls.push_back("ctrl " + std::to_string(m->GetStaff()->GetStaffIndex()) + " " +
                        std::to_string(voice) + " " + std::to_string(controller) + " " +
                        std::to_string(value));
    }
    std::vector<std::string> calls;
};

// Gives 2 x 4 = 8 bars on two staves. The last field of a staff is a signed key: 2 comes out of
// the build as count 2 with kind 128, and -3 as count 3 with kind 32, so the sign picks the kind
// and the count loses it.
NewPartDescription TwoStaves() {
    NewPartDescription d;
    d.partName = "Piano";
    d.lines = 2;
    d.barsPerLine = 4;
    d.firstDistance = 12;
    d.secondDistance = 20;
    d.staffDistance = 100;
    d.noteSpace = 48;
    d.staves = {{0, 2 | 16 | 32, 1, 2}, {1, 4 | 16 | 64, 3, -3}};
    return d;
}

TEST(NewScore, BarsStavesAndSymbolsOfTheDescription) {
    Symbols symbols;
    ly::ScopedService<ly::NewSymbolFactoryService> factory(&symbols);
    Grid g(0, 0);
    // The temporary transaction lives until the end of this statement, so it is gone before t is
    // opened for the build.
    CPart* part = g.score.InsertPart(*std::make_unique<CEditTransaction>(&g.doc, nullptr, &g.doc.counter), 1);
    ASSERT_NE(part, nullptr);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    part->BuildFromScoreInfo(t, TwoStaves());
    t.End();
    CSystemManager* grid = part->GetGrid();
    ASSERT_EQ(grid->GetSystemCount(), 8);
    for (int b = 0; b < 8; ++b) {
        // Bar 4 starts the second line and still expects 0: the value belongs to the first bar of
        // the part, not to the first bar of a line.
        EXPECT_EQ(grid->GetSystem(b)->GetParamValue(1), b == 0 ? 6705 : 0) << b;
        EXPECT_EQ(grid->GetSystem(b)->GetParamValue(3), -3048);
        // Half the gap between the two line distances, in units of 12.7 to one: 8 x 127 = 1016,
        // halved to 508.
        EXPECT_EQ(grid->GetSystem(b)->GetParamValue(0), (20 - 12) * 127 / 2);
    }
    ASSERT_EQ(grid->GetStaffCount(), 2);
    EXPECT_EQ(grid->GetStaff(1)->GetTemplateIndex(), 1);
    EXPECT_EQ(grid->GetStaff(1)->GetBracketing(), 4u | 16 | 64);
    EXPECT_EQ(part->GetName(), "Piano");
    for (CSystem* bar : grid->GetSystems())
        for (CMeasure* m : bar->GetMeasures()) {
            ASSERT_NE(m, nullptr);
            EXPECT_TRUE(m->IsShown());
            EXPECT_EQ(m->GetParamValue(0), 635);  // 100 tenths of a point x 0.5 x 12.7
            EXPECT_EQ(m->GetParamValue(2), 609);  // 48 x 12.7, truncated
        }
    // The whole list is compared, so this also proves that the time signature comes once, before
    // the staves, and that a clef precedes the key of its staff.
    EXPECT_EQ(symbols.calls,
              (std::vector<std::string>{"time 0 4/0", "clef 0 1", "key 0 2 128", "clef 1 3", "key 1 3 32"}));
}

TEST(NewScore, StereoPianoPan) {
    Symbols symbols;
    ly::ScopedService<ly::NewSymbolFactoryService> factory(&symbols);
    Grid g(1, 1);
    NewPartDescription d = TwoStaves();
    d.stereo = true;
    // Without clefs and keys the list holds just the time signature and the pan calls.
    d.setClefs = false;
    d.instrumentKind = CPart::kOneClefKind;  // and no keys
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    g.part->BuildFromScoreInfo(t, d);
    t.End();
    std::vector<std::string> expected{"time 0 4/0"};
    // Controller 10 is pan in MIDI. The 7-bit position sits in the upper half of a 14-bit value:
    // 14 << 7 = 1792 is left of the centre 64 << 7 = 8192, and 114 << 7 = 14592 is right of it.
    // The lower staff comes first, once for each of four voices.
    for (int v = 0; v < 4; ++v)
        expected.push_back("ctrl 1 " + std::to_string(v) + " 10 " + std::to_string(14 << 7));
    for (int v = 0; v < 4; ++v)
        expected.push_back("ctrl 0 " + std::to_string(v) + " 10 " + std::to_string(114 << 7));
    EXPECT_EQ(symbols.calls, expected);
}

TEST(NewScore, RecognisedPartsByTheirStaves) {
    {
        Grid g(5, 1);
        g.part->FinishRecognition();
        for (int s = 0; s < 5; ++s) {
            EXPECT_EQ(g.Staff(s)->GetName(), "Part " + std::to_string(s + 1));
            EXPECT_EQ(g.Staff(s)->GetAbbreviation(), "Prt" + std::to_string(s + 1));
        }
    }
    {
        Grid g(1, 1);
        g.Staff(0)->StoreName("Kept");
        g.part->FinishRecognition();
        // A lone staff gets template index 9, and a name stored beforehand survives.
        EXPECT_EQ(g.Staff(0)->GetTemplateIndex(), 9);
        EXPECT_EQ(g.Staff(0)->GetName(), "Kept");
    }
    {
        Symbols symbols;
        ly::ScopedService<ly::NewSymbolFactoryService> factory(&symbols);
        Grid g(3, 1);
        // The ossia is left out of the template numbering, so the third staff gets index 1 rather
        // than 2.
        g.Staff(1)->SetOssiaKind(CStaff::kOssiaBelow);
        g.part->FinishRecognition();
        EXPECT_EQ(g.Staff(0)->GetTemplateIndex(), 0);
        EXPECT_EQ(g.Staff(2)->GetTemplateIndex(), 1);
        // A grand staff of the two, with the ossia below the first inside it.
        EXPECT_EQ(g.Staff(0)->GetBracketing() & 0x770, 768u);
        // The mask keeps bits 4-6 and 8-10. All three staves share 0x100; the first adds 0x200
        // (768) and the last adds 0x400 (1280), while the ossia between them has neither end bit.
        EXPECT_EQ(g.Staff(1)->GetBracketing() & 0x770, 256u);
        EXPECT_EQ(g.Staff(2)->GetBracketing() & 0x770, 1280u);
        // Eight calls fit two staves of four voices, so index 4 is where the second staff's calls
        // begin.
        ASSERT_EQ(symbols.calls.size(), 8u);
        EXPECT_EQ(symbols.calls[0], "ctrl 2 0 10 1792");
        EXPECT_EQ(symbols.calls[4], "ctrl 0 0 10 14592");
    }
}

TEST(NewScore, CreateFromTheCustomTemplate) {
    gridtest::Document doc;
    CScore score;
    doc.score = &score;
    NewPartDescription d = TwoStaves();
    NewScoreSettings settings;
    settings.title = "New";
    settings.composer = "Me";
    settings.tempo = 96;
    // Settings hold a pointer to the description, so d has to stay alive until CreateFromTemplate
    // returns.
    settings.part = &d;
    ASSERT_TRUE(score.CreateFromTemplate(&doc, settings));
    ASSERT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(score.GetTitle(), "New");
    EXPECT_EQ(score.GetPart(0)->GetGrid()->GetSystemCount(), 8);
    EXPECT_EQ(score.GetPart(0)->GetGrid()->GetStaffCount(), 2);
    std::int32_t unit, dots, bpm;
    score.GetDefaultTempo(unit, dots, bpm);
    EXPECT_EQ(bpm, 96);

    // A template file that is not there, or whose name leaves the folder, makes no score.
    for (const char* file : {"missing.enf", "../../etc/passwd"}) {
        gridtest::Document other;
        CScore fromFile;
        NewScoreSettings named;
        named.templateIndex = 2;
        named.templateFile = file;
        EXPECT_FALSE(fromFile.CreateFromTemplate(&other, named)) << file;
        EXPECT_EQ(fromFile.GetPartCount(), 0);
    }
}

}  // namespace
