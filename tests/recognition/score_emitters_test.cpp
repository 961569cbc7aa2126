// The score builder's emitters: symbols given in page pixels become chunks of the page score.
// One system of one stave from x 100 to 2100 with its top line at 300 and lines 10 pixels apart,
// at 300 dpi: one pixel is 30.48 units, the bar 60960 units wide, and a page x lies
// ToScore(x) - 3048 into the system. The stave is 40 pixels high: staff position 8388608 +
// 51 x (340 - y), one staff space s = 10 pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/stave_list.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/textstyle.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/guitar_chord.h"
#include "symbols/guitar_chord_library.h"
#include "symbols/note.h"
#include "symbols/ossia.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/text_chunk.h"
#include "symbols/tuplet.h"

namespace score_emitters_test {

constexpr int kLeft = 100, kRight = 2100, kTop = 300, kBottom = 340;
// The staff position of y with the position flag.
constexpr std::int32_t Height(int y) { return (8388608 + 51 * (kBottom - y)) | 0x8000000; }

std::unique_ptr<StaveList> OneStave(int top = kTop) {
    auto list = std::make_unique<StaveList>();
    *list = StaveList{};
    list->count = 1;
    StaveRecord& r = list->staves[0];
    r.columnCount = 2;
    r.columns[0].x = kLeft;
    r.columns[1].x = kRight;
    for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = top + 10 * l;
    return list;
}

struct Fixture {
    Fixture() {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, 0);
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        builder = std::make_unique<CScoreBuilder>(std::move(score));
        part = builder->NewPart();
        builder->BeginPage("", 1, PageTemplate{}, 300);
        builder->SetSystemsFromStaves(*OneStave());
        builder->NextSystem(0, 0);
        builder->NextMeasure(0, 0);
    }
    CSystem* Bar(int i) const { return part->GetGrid()->GetSystem(i); }
    CMeasure* Measure(int bar) const { return Bar(bar)->GetMeasure(0); }
    // Splits the bar at x 1100: two bars of 30480, the second starting 33528 into the system.
    void SplitInTwo() { ASSERT_NE(builder->SplitMeasureAt(0, 1100), nullptr); }
    CVerticalEventChunk* Slice(int bar, std::int32_t position) {
        auto* slice = new CVerticalEventChunk(builder->NextId());
        slice->SetPosition(position);
        slice->AttachToMeasure(Measure(bar));
        return slice;
    }
    // A chord at X with one head of STEPOFFSET whose image is 10 pixels wide around HEADX.
    CNoteChunk* Head(std::int32_t x, int headX, std::int32_t stepOffset = 132) {
        if (!builder->AddDuration(0, x, 4, 0, true, nullptr)) return nullptr;
        return builder->AddNote(stepOffset, 0, 0, RECT{headX - 5, 315, headX + 5, 325});
    }

    IPropertiesOwner settings;
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    ly::CountingScoreDocument document;
    std::unique_ptr<CScoreBuilder> builder;
    CPart* part = nullptr;
};

TEST(ScoreEmitters, SymbolsArePlacedAcrossTheBarsUsableWidth) {
    Fixture f;
    struct Case {
        int x;
        std::int32_t inset;
        std::int32_t position;
    };
    const Case cases[] = {
        {100, 0, 0},           // the system's start
        {600, 0, 8192},        // 15240 of 60960
        {1100, 0, 16384},      // the middle
        {1600, 30480, 16384},  // (45720 - 30480) x 32768 / (60960 - 30480)
        {1600, 60960, 0},      // no room right of the inset: position 0
        {1600, 70000, 0},      // an inset beyond the bar: position 0, not a flipped sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        f.Bar(0)->SetContentInset(c.inset);
        CDynaSymbolChunk* mark = f.builder->AddDynamic(0, RECT{c.x, 350, c.x + 30, 370}, 5);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetPosition(), c.position);
        EXPECT_EQ(mark->GetMeasure(), f.Measure(0));
        EXPECT_EQ(mark->GetPlacement(), std::uint32_t(Height(360)));
    }
    // A slot without a stave places nothing.
    f.builder->ResetMeasureCursor(0);
    EXPECT_EQ(f.builder->AddDynamic(0, RECT{600, 350, 630, 370}, 5), nullptr);
    EXPECT_EQ(f.builder->AddRest(0, 600, 2, 0, RECT{600, 320, 610, 330}), nullptr);
}

TEST(ScoreEmitters, RestStepsRoundOntoTheMiddleLineAndLargeRestsMoveOut) {
    // f = (staff position + 119) >> 8 = 32768 + (51 d + 119) >> 8 for y = 340 - d.
    struct Case {
        int type, d;
        std::int32_t step;
    };
    const Case cases[] = {
        {2, 0, 32768},  {2, 3, 32769},  {2, 8, 32770},  {2, 13, 32772}, {2, 18, 32772}, {2, 23, 32772},
        {2, 28, 32774}, {2, 33, 32775}, {3, 13, 32772}, {4, 0, 32767},  {4, 3, 32768},  {4, 8, 32770},
        {4, 13, 32772}, {4, 23, 32772}, {4, 28, 32774}, {4, 33, 32776}, {7, 3, 32768},  {7, 33, 32776},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.d);
        const int y = kBottom - c.d;
        // Types below 4 are measured at the bottom, the others at the centre.
        const RECT rect = c.type < 4 ? RECT{500, y - 12, 510, y} : RECT{500, y - 6, 510, y + 6};
        CRestChunk* rest = f.builder->AddRest(0, 500, c.type, 1, rect);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->GetRestPosition(), c.step | 0x80000);
        EXPECT_EQ(rest->GetDurationType(), c.type);
        EXPECT_EQ(rest->GetDots(), 1);
        EXPECT_EQ(rest->GetImageRegion().left, 500);
        EXPECT_EQ(rest->GetImageRegion().bottom, rect.bottom);
        EXPECT_EQ(rest->GetImageRegion().pageIndex, 0);
    }
}

TEST(ScoreEmitters, ChordsTakeHeadsWithStepWordsAndKnownAccidentals) {
    Fixture f;
    // Stem down one unit after, stem up one unit before the x: 30481 and 30479 of 60960.
    CStemChunk* down = f.builder->AddDuration(0, 1100, 5, 1, false, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetSlice()->GetPosition(), 16384);
    CStemChunk* up = f.builder->AddDuration(0, 1100, 4, 0, true, nullptr);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->GetSlice()->GetPosition(), 16383);
    EXPECT_EQ(up->GetDurationType(), 4);
    EXPECT_EQ(f.builder->GetCurrentChord(), up);
    // At the system's start a stem up would stand before the bar: it stands at 0.
    EXPECT_EQ(f.builder->AddDuration(0, 100, 4, 0, true, nullptr)->GetSlice()->GetPosition(), 0);

    struct Case {
        std::int32_t offset;
        int accidental, staveOffset;
        std::int32_t step;
        int kept;
    };
    const Case cases[] = {
        {132, 8, 0, 0x80000 | 32772, 8},     {128, 32, -1, 0x200000 | 32768, 32},
        {140, 48, 2, 0x10000 | 32780, 48},   {120, 128, 0, 0x80000 | 32760, 128},
        {132, 192, 1, 0x10000 | 32772, 192}, {132, 16, 0, 0x80000 | 32772, 0},
        {132, 64, 0, 0x80000 | 32772, 0},    {132, 1, 0, 0x80000 | 32772, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accidental);
        CStemChunk* chord = f.builder->AddDuration(0, 700, 4, 0, false, nullptr);
        CNoteChunk* head =
            f.builder->AddNote(c.offset, c.accidental, c.staveOffset, RECT{695, 310, 705, 320});
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->GetStem(), chord);
        EXPECT_EQ(head->GetStep(), c.step);
        EXPECT_EQ(head->GetAccidental(), c.kept);
        EXPECT_EQ(head->GetImageRegion().right, 705);
    }

    // A duration refused for want of a stave leaves no chord for the heads that follow.
    f.builder->ResetMeasureCursor(0);
    EXPECT_EQ(f.builder->AddDuration(0, 700, 4, 0, false, nullptr), nullptr);
    EXPECT_EQ(f.builder->GetCurrentChord(), nullptr);
    EXPECT_EQ(f.builder->AddNote(132, 0, 0, RECT{695, 310, 705, 320}), nullptr);
}

TEST(ScoreEmitters, NotesWithoutADurationHaveNoChord) {
    Fixture f;
    EXPECT_EQ(f.builder->AddNote(132, 0, 0, RECT{695, 310, 705, 320}), nullptr);
}

TEST(ScoreEmitters, StemsGraceNotesBeamsAndArpeggios) {
    Fixture f;
    // A stem from y 300 to 330: |2040 - 510| staff units, negative for a stem down.
    CStemChunk* chord = f.builder->AddDuration(0, 700, 4, 0, false, nullptr);
    f.builder->AddNote(132, 0, 0, RECT{695, 315, 705, 325});
    f.builder->SetStemLength(0, chord, false, RECT{700, 300, 702, 330});
    EXPECT_EQ(chord->GetOwnStemLength(), -1530);

    CStemChunk* grace = f.builder->AddGraceNote(0, RECT{600, 310, 606, 316}, 130);
    ASSERT_NE(grace, nullptr);
    EXPECT_TRUE(grace->GetSlice()->IsGrace());
    EXPECT_EQ(grace->GetDurationType(), 5);
    EXPECT_EQ(grace->GetOwnStemLength(), CStemChunk::kDefaultStemLength / 2);
    ASSERT_EQ(grace->GetNotes().size(), 1u);
    EXPECT_EQ(grace->GetNotes()[0]->GetStep(), 0x80000 | 32770);
    EXPECT_EQ(grace->GetSlice()->GetPosition(), 8192);

    CBeamChunkData* beam = f.builder->AddBeam(0, 290, 280);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetStartHeight(), Height(290));
    EXPECT_EQ(beam->GetEndHeight(), Height(280));
    EXPECT_EQ(beam->GetStaff(), f.Measure(0)->GetStaff());
    CStemChunk* beamed = f.builder->AddDuration(0, 800, 5, 0, true, beam);
    EXPECT_EQ(beamed->GetBeam(), beam);

    // Range from the steps of the top and bottom: (8388608 + 2040) >> 8 and 8388608 >> 8.
    CArpeggioChunk* first = f.builder->AddArpeggio(0, chord->GetSlice(), RECT{680, 300, 690, 340}, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chord->GetSlice()->GetArpeggio(), first);
    EXPECT_EQ(first->GetTopStep(), 0x80000 | 32775);
    EXPECT_EQ(first->GetBottomStep(), 0x80000 | 32768);
    CArpeggioChunk* second = f.builder->AddArpeggio(0, beamed->GetSlice(), RECT{780, 300, 790, 340}, first);
    EXPECT_EQ(first->GetNext(), second);
}

TEST(ScoreEmitters, ClefsAtTheStartWidenTheInsetAndMidBarClefsKeepTheirPlace) {
    Fixture f;
    // Left 110: 3352 - 3048 = 304 into the bar; the clef is 5181 - 3352 = 1829 wide.
    CClefChunk* clef = f.builder->AddClef(0, RECT{110, 290, 170, 350}, 2);
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetKind(), 2);
    EXPECT_EQ(clef->GetPosition(), 0);
    EXPECT_EQ(f.Bar(0)->GetLeftInset(), 2133);
    // A narrower clef does not shrink it.
    f.builder->AddClef(0, RECT{110, 290, 130, 350}, 1);
    EXPECT_EQ(f.Bar(0)->GetLeftInset(), 2133);

    // On a normal staff only the caller's flag makes a clef change.
    f.Bar(0)->SetContentInset(0);
    CClefChunk* change = f.builder->AddClef(0, RECT{1600, 290, 1660, 350}, 128 | 4);
    EXPECT_EQ(change->GetKind(), 4);
    EXPECT_EQ(change->GetPosition(), 24576);
    EXPECT_EQ(f.Bar(0)->GetLeftInset(), 0);
    CClefChunk* late = f.builder->AddClef(0, RECT{1600, 290, 1660, 350}, 1);
    EXPECT_EQ(late->GetPosition(), 0);
}

TEST(ScoreEmitters, KeySignaturesTakeCountAndKindAndWidenTheInsetInScoreLengths) {
    Fixture f;
    // Centre 230: 7010 - 3048 = 3962 into the bar, half of 60 pixels = 914 units.
    CKeySignatureChunk* key = f.builder->AddKeySignature(0, RECT{200, 290, 260, 340}, 3, 32);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetKind(), 32);
    EXPECT_EQ(f.Measure(0)->GetKeySignatureChunk(), key);
    EXPECT_EQ(f.Bar(0)->GetLeftInset(), 3962 + 914);
    // A second signature in the measure takes the first one's place.
    CKeySignatureChunk* sharps = f.builder->AddKeySignature(0, RECT{200, 290, 240, 340}, 2, 128);
    EXPECT_EQ(f.Measure(0)->GetKeySignatureChunk(), sharps);
    EXPECT_EQ(sharps->GetCount(), 2);
    EXPECT_EQ(f.Bar(0)->GetLeftInset(), 3962 + 914);
}

TEST(ScoreEmitters, TimeSignaturesAtASystemsEndAreRefused) {
    Fixture f;
    f.SplitInTwo();
    struct Case {
        int right;
        bool made;
    };
    const Case cases[] = {
        {1000, true},   // second half of the first bar, left half of the system
        {1300, true},   // first half of the second bar, right half of the system
        {1900, false},  // second half of the second bar and of the system
        {2095, false},  // less than a quarter of the stave's height before the system's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        CTimeSignatureChunk* time =
            f.builder->AddTimeSignature(0, RECT{c.right - 30, 300, c.right, 340}, 0, 6);
        EXPECT_EQ(time != nullptr, c.made);
    }
    // Right edge 1300 lies 39624 - 3048 - 30480 = 6096 into the second bar.
    auto* time = dynamic_cast<CTimeSignatureChunk*>(f.Bar(1)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 6);
    EXPECT_EQ(time->GetDenominator(), 0);
    EXPECT_EQ(f.Bar(1)->GetLeftInset(), 6096);
    CTimeSignatureChunk* both = f.builder->AddTimeSignature(0, RECT{400, 300, 430, 340}, 3, 4);
    EXPECT_EQ(both->GetNumerator(), 3);
    EXPECT_EQ(both->GetDenominator(), 4);
}

TEST(ScoreEmitters, TupletsAcrossABarlineLieInTheBarHoldingMoreOfThem) {
    Fixture f;
    f.SplitInTwo();
    f.Slice(0, 20000);
    f.Slice(0, 30000);
    f.Slice(1, 1000);
    f.Slice(1, 5000);
    f.Slice(1, 9000);
    struct Case {
        RECT box;
        int bar;
        std::int32_t start, end;
    };
    const Case cases[] = {
        // 31129 in the first bar to 6553 in the second: the start moves to 1, then to the slice
        // at 1000, the end back to the slice at 5000.
        {{1050, 280, 1300, 290}, 1, 999, 5001},
        // 26214 in the first bar to 1638 in the second: the end moves to 32767, then to 30000.
        {{900, 280, 1150, 290}, 0, 29999, 30001},
    };
    for (const Case& c : cases) {
        CTupletChunkData* tuplet = f.builder->AddTuplet(0, c.box);
        ASSERT_NE(tuplet, nullptr);
        EXPECT_EQ(tuplet->GetStartAnchor()->GetMeasure(), f.Measure(c.bar));
        EXPECT_EQ(tuplet->GetEndAnchor()->GetMeasure(), f.Measure(c.bar));
        EXPECT_EQ(tuplet->GetStartAnchor()->GetPosition(), c.start);
        EXPECT_EQ(tuplet->GetEndAnchor()->GetPosition(), c.end);
        EXPECT_EQ(tuplet->GetNumber(), 3);
        EXPECT_EQ(tuplet->GetRatio(), 2);
        EXPECT_EQ(tuplet->GetText(), "3");
        EXPECT_EQ(tuplet->GetStaff(), f.Measure(0)->GetStaff());
        EXPECT_EQ(tuplet->GetParam(0), CTupletChunkData::kDefaultHeight);
    }
    // Upside down: below the notes.
    CTupletChunkData* below = f.builder->AddTuplet(0, RECT{300, 380, 500, 360});
    EXPECT_EQ(below->GetParam(0), 0x87FFA00);
    EXPECT_EQ(below->GetParam(1), 0x87FFA00);
}

TEST(ScoreEmitters, ArcsBecomeTiesBetweenCloseHeadsElseSlurs) {
    struct Case {
        POINT end;
        RECT extent;
        bool slurs;
        int code;
        int between = 0;  // a head's x between the two
    };
    const Case cases[] = {
        {{533, 315}, {505, 305, 535, 318}, false, CScoreBuilder::kTieCode},
        {{533, 345}, {505, 305, 535, 318}, false, CScoreBuilder::kTieCode},  // 30 apart: three spaces
        {{533, 346}, {505, 305, 535, 318}, false, 0},                        // 31 apart: never a tie
        {{533, 346}, {505, 305, 535, 318}, true, CScoreBuilder::kSlurCode},
        {{533, 315}, {505, 305, 556, 318}, true, CScoreBuilder::kSlurCode, 520},  // 51 wide, over a head
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end.y);
        Fixture f;
        CNoteChunk* first = f.Head(500, 500);
        if (c.between) f.Head(c.between, c.between);
        CNoteChunk* second = f.Head(540, 540);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(
            f.builder->AddArc(0, POINT{507, 315}, c.end, true, RECT{510, 320, 530, 325}, c.extent, c.slurs),
            c.code);
        auto* tie = dynamic_cast<CTieChunkData*>(first->GetTieOut());
        EXPECT_EQ(tie != nullptr, c.code == CScoreBuilder::kTieCode);
        if (tie) {
            EXPECT_EQ(tie->GetStartNote(), first);
            EXPECT_EQ(tie->GetEndNote(), second);
            EXPECT_TRUE(tie->IsBelow());
            EXPECT_EQ(tie->GetStaff(), f.Measure(0)->GetStaff());
        }
    }
}

// s = 10. A tie between heads at 500 and 700 spans 20 s: it holds when nothing stands between
// them, in one bar or across a barline (at 1100), and when each end reaches its head.
TEST(ScoreEmitters, LongArcsTieHeadsWithNothingBetween) {
    struct Case {
        const char* what;
        int first, second;  // the heads' xs
        int between;        // a head's x, or 0
        POINT start, end;
        bool tie;
    };
    const Case cases[] = {
        {"a long note tied on", 500, 700, 0, {507, 315}, {693, 315}, true},
        {"a head between", 500, 700, 600, {507, 315}, {693, 315}, false},
        {"across the barline", 1000, 1200, 0, {1007, 315}, {1193, 315}, true},
        {"a head after the first in its bar", 1000, 1200, 1050, {1007, 315}, {1193, 315}, false},
        {"a head before the second in its bar", 1000, 1200, 1150, {1007, 315}, {1193, 315}, false},
        {"an end 2 s short of its head", 500, 700, 0, {507, 315}, {675, 315}, true},
        {"an end 2.1 s short of its head", 500, 700, 0, {507, 315}, {674, 315}, false},
        {"an end 0.9 s above its head", 500, 700, 0, {507, 315}, {693, 306}, true},
        {"an end s above its head (a slur over dots)", 500, 700, 0, {507, 315}, {693, 305}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.SplitInTwo();
        CNoteChunk* first = f.Head(c.first, c.first);
        if (c.between) ASSERT_NE(f.Head(c.between, c.between), nullptr);
        CNoteChunk* second = f.Head(c.second, c.second);
        ASSERT_TRUE(first && second);
        const RECT extent{c.start.x - 2, 305, c.end.x + 2, 318};
        CTieChunkData* tie = f.builder->AddTie(0, c.start, c.end, false, extent);
        EXPECT_EQ(tie != nullptr, c.tie);
        if (tie) {
            EXPECT_EQ(tie->GetStartNote(), first);
            EXPECT_EQ(tie->GetEndNote(), second);
        }
    }
}

TEST(ScoreEmitters, HeadsShowingDifferentAccidentalsAreNotTied) {
    struct Case {
        int first, second;  // accidental codes
        bool tie;
    };
    const Case cases[] = {{128, 8, false}, {8, 8, true}, {0, 8, true}, {32, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        Fixture f;
        ASSERT_NE(f.builder->AddDuration(0, 500, 4, 0, true, nullptr), nullptr);
        CNoteChunk* first = f.builder->AddNote(132, c.first, 0, RECT{495, 315, 505, 325});
        ASSERT_NE(f.builder->AddDuration(0, 540, 4, 0, true, nullptr), nullptr);
        CNoteChunk* second = f.builder->AddNote(132, c.second, 0, RECT{535, 315, 545, 325});
        ASSERT_TRUE(first && second);
        EXPECT_EQ(f.builder->AddTie(0, POINT{507, 315}, POINT{533, 315}, false, RECT{505, 305, 535, 318}) !=
                      nullptr,
                  c.tie);
    }
}

TEST(ScoreEmitters, AHeadWhoseSignAltersItFromTheHeadBeforeIsNotTiedToIt) {
    // Seven flats make every step flat. The heads stand in the second bar (x 1200 and 1240)
    // unless the case puts them in the first (x 500 and 540); an arc joins them.
    struct Case {
        const char* what;
        bool key;       // seven flats at the start of the first bar
        bool firstBar;  // the heads in the bar holding the key signature
        int earlier;    // the sign of a head of the same step earlier in the heads' bar, or -1
        int second;     // the second head's sign (the first shows none)
        bool tie;
    };
    const Case cases[] = {
        {"a flat from the key signature of the bar before, then a natural", true, false, -1, 8, false},
        {"a flat from the key signature of its own bar, then a natural", true, true, -1, 8, false},
        {"a flat from the key signature, then a flat shown again", true, false, -1, 32, true},
        {"a natural in the key of C, then a natural shown again", false, false, -1, 8, true},
        {"a natural earlier in the bar, then a natural shown again", true, false, 8, 8, true},
        {"a flat earlier in the bar, then a natural", false, false, 32, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.SplitInTwo();
        if (c.key) ASSERT_NE(f.builder->AddKeySignature(0, RECT{200, 290, 260, 340}, 7, 32), nullptr);
        const int x = c.firstBar ? 500 : 1200;
        if (c.earlier >= 0) {
            ASSERT_NE(f.builder->AddDuration(0, x - 50, 4, 0, true, nullptr), nullptr);
            ASSERT_NE(f.builder->AddNote(132, c.earlier, 0, RECT{x - 55, 315, x - 45, 325}), nullptr);
        }
        ASSERT_NE(f.builder->AddDuration(0, x, 4, 0, true, nullptr), nullptr);
        CNoteChunk* first = f.builder->AddNote(132, 0, 0, RECT{x - 5, 315, x + 5, 325});
        ASSERT_NE(f.builder->AddDuration(0, x + 40, 4, 0, true, nullptr), nullptr);
        CNoteChunk* second = f.builder->AddNote(132, c.second, 0, RECT{x + 35, 315, x + 45, 325});
        ASSERT_TRUE(first && second);
        CTieChunkData* tie =
            f.builder->AddTie(0, POINT{x + 7, 315}, POINT{x + 33, 315}, false, RECT{x + 5, 305, x + 35, 318});
        EXPECT_EQ(tie != nullptr, c.tie);
        EXPECT_EQ(first->GetTieOut() != nullptr, c.tie);
    }
}

TEST(ScoreEmitters, TiesJoinOnlyHeadsOfOneStep) {
    Fixture f;
    CNoteChunk* first = f.Head(500, 500, 132);
    CNoteChunk* second = f.Head(540, 540, 134);
    EXPECT_EQ(f.builder->AddTie(0, POINT{507, 315}, POINT{533, 315}, false, RECT{505, 305, 535, 318}),
              nullptr);
    EXPECT_EQ(first->GetTieOut(), nullptr);
    EXPECT_EQ(second->GetTieIn(), nullptr);
}

TEST(ScoreEmitters, ATieOffTheLastHeadOfABarRunsOn) {
    // Both ends find the same head; the arc lies after it and nothing follows in the bar (a
    // narrow arc and one wider than five spacings).
    for (const int end : {1030, 1230}) {
        SCOPED_TRACE(end);
        Fixture f;
        CNoteChunk* head = f.Head(1000, 1000);
        CTieChunkData* tie =
            f.builder->AddTie(0, POINT{1007, 315}, POINT{end, 315}, false, RECT{1005, 305, end + 2, 318});
        ASSERT_NE(tie, nullptr);
        EXPECT_EQ(tie->GetStartNote(), head);
        EXPECT_EQ(tie->GetEndNote(), nullptr);
        EXPECT_FALSE(tie->IsBelow());
    }
    // A head with a slice after it gives no such tie.
    Fixture g;
    g.Head(1000, 1000);
    g.Head(1500, 1500);
    EXPECT_EQ(g.builder->AddTie(0, POINT{1007, 315}, POINT{1030, 315}, false, RECT{1005, 305, 1032, 318}),
              nullptr);
}

TEST(ScoreEmitters, SlursTakeTheirCurveFromTheArc) {
    Fixture f;
    // s = 10: from 500 - 10 to 700 + 2, the apex box's middle at 600.
    CSlurChunkData* slur =
        f.builder->AddSlur(0, POINT{500, 320}, POINT{700, 300}, false, RECT{550, 280, 650, 300});
    ASSERT_NE(slur, nullptr);
    // System xs: 14935 - 3048 = 11887, 21396 - 3048 = 18348, 18288 - 3048 = 15240.
    EXPECT_EQ(slur->GetStartAnchor()->GetPosition(), 11887 * 32768 / 60960);
    EXPECT_EQ(slur->GetEndAnchor()->GetPosition(), 18348 * 32768 / 60960);
    EXPECT_EQ(slur->GetPoint(0).y, Height(320));
    EXPECT_EQ(slur->GetPoint(3).y, Height(300));
    EXPECT_EQ(slur->GetPoint(1).x, (15240 - 11887) / 3);
    EXPECT_EQ(slur->GetPoint(1).y, Height(280) - Height(320));
    EXPECT_EQ(slur->GetPoint(2).x, (18348 - 15240) / 3);
    EXPECT_EQ(slur->GetPoint(2).y, Height(280) - Height(300));
    EXPECT_EQ(slur->GetStaff(), f.Measure(0)->GetStaff());
}

TEST(ScoreEmitters, SpanningMarksLieBetweenTheirEnds) {
    Fixture f;
    CHairpinChunkData* hairpin = f.builder->AddHairpin(0, RECT{600, 360, 1100, 380}, false);
    ASSERT_NE(hairpin, nullptr);
    EXPECT_EQ(hairpin->GetKind(), CDynamicsChunkData::kDecrescendo);
    EXPECT_EQ(hairpin->GetStartAnchor()->GetPosition(), 8192);
    EXPECT_EQ(hairpin->GetEndAnchor()->GetPosition(), 16384);
    EXPECT_EQ(hairpin->GetStartAnchor()->GetTypeTag(), MakeTypeTag("dyn["));
    EXPECT_EQ(hairpin->GetEndAnchor()->GetTypeTag(), MakeTypeTag("dyn]"));
    EXPECT_EQ(hairpin->GetBasePitch(), Height(370));
    EXPECT_NE(f.builder->AddCrescendoText(0, RECT{600, 360, 1100, 380}, 1), nullptr);
    EXPECT_NE(f.builder->AddAccelerando(0, RECT{600, 260, 1100, 280}, 3), nullptr);
    EXPECT_NE(f.builder->AddTrill(0, RECT{600, 260, 1100, 280}), nullptr);
}

TEST(ScoreEmitters, JumpsOfCodaAndToCodaShareABarline) {
    Fixture f;
    f.SplitInTwo();
    CBarlineChunk* middle = f.Bar(0)->GetEndBarline();
    // 1050 lies in the second half of the first bar: its end barline, the barline at 1100.
    CJumpChunk* toCoda = f.builder->AddJump(0, RECT{1040, 260, 1060, 280}, 9);
    ASSERT_NE(toCoda, nullptr);
    EXPECT_EQ(toCoda->GetBarline(), middle);
    EXPECT_EQ(f.builder->AddJump(0, RECT{1140, 260, 1160, 280}, 8), nullptr);
    // A coda sign first: "To Coda" takes its place.
    CJumpChunk* coda = f.builder->AddJump(0, RECT{140, 260, 160, 280}, 8);
    ASSERT_NE(coda, nullptr);
    EXPECT_EQ(coda->GetBarline(), f.Bar(0)->GetStartBarline());
    EXPECT_EQ(f.builder->AddJump(0, RECT{140, 260, 160, 280}, 9), coda);
    EXPECT_EQ(coda->GetKind(), 9);
    EXPECT_EQ(f.Bar(0)->GetStartBarline()->GetJumps().size(), 1u);
    // Any other kind once per barline.
    EXPECT_NE(f.builder->AddJump(0, RECT{2040, 260, 2060, 280}, 6), nullptr);
    EXPECT_EQ(f.builder->AddJump(0, RECT{2040, 260, 2060, 280}, 6), nullptr);
}

TEST(ScoreEmitters, EndingsMarkTheirBarlinesAndMultiRestsTheirBar) {
    Fixture f;
    f.SplitInTwo();
    EXPECT_TRUE(f.builder->AddBarline(0, RECT{1110, 250, 1900, 280}, true, false));
    EXPECT_EQ(f.Bar(1)->GetStartBarline()->GetEndingNumbers(), 1u);
    EXPECT_FALSE(f.Bar(1)->GetEndBarline()->HasEndingEnd());
    EXPECT_TRUE(f.builder->AddBarline(0, RECT{1110, 250, 2090, 280}, false, true));
    EXPECT_TRUE(f.Bar(1)->GetEndBarline()->HasEndingEnd());
    EXPECT_TRUE(f.builder->AddMultiMeasureRest(0, RECT{1400, 290, 1800, 320}, 12));
    EXPECT_EQ(f.Bar(1)->GetMultiRestCount(), 12);
}

TEST(ScoreEmitters, GuitarChordsSumTheirStringSpacing) {
    Fixture f;
    struct Case {
        std::uint8_t size;
        int height;
    };
    // Strings in the high nibble: 6 strings over 60 pixels are 12 apart, 4 over 30 are 10; a
    // single string gives no spacing.
    const Case cases[] = {{0x65, 60}, {0x14, 60}, {0x42, 30}};
    for (const Case& c : cases) {
        CGuitarChunkData record;
        record.size = c.size;
        CGuitarChordChunk* chord =
            f.builder->AddGuitarChord(0, RECT{500, 200, 540, 200 + c.height}, record, false, nullptr);
        ASSERT_NE(chord, nullptr);
        EXPECT_EQ(chord->GetPlacement(), std::uint32_t(Height(200 + c.height)));
    }
    EXPECT_EQ(f.builder->GetFretDiagramCount(), 2);
    EXPECT_EQ(f.builder->GetFretSpacingSum(), 22);
}

TEST(ScoreEmitters, GuitarChordsMeetTheChordLibrary) {
    CGuchLibrary library;
    library.Load();
    ASSERT_GT(library.GetCount(), 1);
    Fixture f;
    // A name read as text takes the library's diagram for it.
    CGuitarChunkData named = library.GetRecord(1);
    named.ClearDiagram();
    CGuitarChordChunk* chord = f.builder->AddGuitarChord(0, RECT{500, 200, 540, 260}, named, true, nullptr);
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(CompareChordLabels(&chord->GetRecord(), &named), 0);
    EXPECT_EQ(CompareChordDiagrams(chord->GetRecord(), library.GetRecord(library.FindChord(chord, 0))), 0);
    EXPECT_GT(chord->GetRecord().GetStringCount(), 0);
    // A name the library does not know keeps no diagram.
    CGuitarChunkData unknown = library.GetRecord(1);
    std::snprintf(unknown.alteration, sizeof unknown.alteration, "zz9");
    CGuitarChordChunk* bare = f.builder->AddGuitarChord(0, RECT{600, 200, 640, 260}, unknown, true, nullptr);
    EXPECT_EQ(bare->GetRecord().GetStringCount(), 0);
    // A recognised diagram takes a name from the library.
    CGuitarChunkData diagram = library.GetRecord(1);
    diagram.root = 0;
    diagram.quality[0] = 0;
    CGuitarChordChunk* found =
        f.builder->AddGuitarChord(0, RECT{700, 200, 740, 260}, diagram, false, nullptr);
    EXPECT_NE(found->GetRecord().root, 0);
    EXPECT_TRUE(found->SameShape(library.GetRecord(1)));
}

TEST(ScoreEmitters, TextsReadDollarsAsFlatsInARecognitionStyle) {
    Fixture f;
    CTextChunk* text = f.builder->AddText(0, RECT{300, 200, 400, 220}, "E$ major", 40, true);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTextBlock().lines, std::vector<std::string>{"Eb major"});
    // 40 pixels: 1219 units, 9 points.
    const CETextStyleMgr& styles = f.builder->GetScore()->GetTextStyles();
    EXPECT_GE(text->GetStyleIndex(), 5);
    EXPECT_EQ(styles.FindRecognitionStyle(9, true), text->GetStyleIndex());
    EXPECT_EQ(text->GetPlacement(), std::uint32_t(Height(200)));
    // The same size and slant again use the same style.
    EXPECT_EQ(f.builder->AddText(0, RECT{500, 200, 600, 220}, "p", 40, true)->GetStyleIndex(),
              text->GetStyleIndex());
}

TEST(ScoreEmitters, GatheringWalksTheStavesSlicesOverTheSystemsBars) {
    Fixture f;
    f.SplitInTwo();
    CVerticalEventChunk* a = f.Slice(0, 100);
    CVerticalEventChunk* b = f.Slice(1, 200);
    CVerticalEventChunk* c = f.Slice(1, 300);
    std::vector<CMeasureChunk*> slices;
    f.builder->GatherMeasureObjects(slices, 0);
    EXPECT_EQ(slices, (std::vector<CMeasureChunk*>{a, b, c}));
}

TEST(ScoreEmitters, AnOssiaBecomesAStaffAboveWithItsSpanAndClefChanges) {
    Fixture f;
    f.SplitInTwo();
    // An ossia 20 pixels high over x 1200 to 1800.
    StaveRecord ossia{};
    ossia.columnCount = 2;
    ossia.columns[0].x = 1200;
    ossia.columns[1].x = 1800;
    for (int l = 0; l < 5; ++l) ossia.columns[0].y[l] = ossia.columns[1].y[l] = 250 + 5 * l;
    COssiaChunkData* data = f.builder->AddOssiaStaff(ossia, 0);
    ASSERT_NE(data, nullptr);

    CSystemManager& grid = *f.part->GetGrid();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    CStaff* staff = grid.GetStaff(0);
    EXPECT_EQ(staff->GetOssiaKind(), CStaff::kOssiaAbove);
    for (int b = 0; b < 2; ++b) {
        CMeasure* m = f.Bar(b)->GetMeasure(0);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsShown());
        EXPECT_EQ(m->GetParamValue(2), 609 / 4);
    }
    EXPECT_EQ(data->GetStaff(), staff);
    EXPECT_EQ(data->GetStartAnchor()->GetMeasure(), f.Bar(1)->GetMeasure(0));
    // 1200: 36576 - 33528 = 3048 into the second bar; 1800: 54864 - 33528 = 21336.
    EXPECT_EQ(data->GetStartAnchor()->GetPosition(), 3276);
    EXPECT_EQ(data->GetEndAnchor()->GetPosition(), 22937);

    // The page layout holds the ossia's entry above the stave, and the slot still its stave.
    const CPageSystem& system = *f.builder->GetCursorSystem(0);
    ASSERT_EQ(system.GetCount(), 2);
    EXPECT_EQ(system.GetStave(0)->flag, 1);
    EXPECT_EQ(system.GetStave(0)->top, 250);
    EXPECT_EQ(f.builder->GetCursorMeasureIndex(0), 1);
    EXPECT_EQ(f.builder->AddDynamic(0, RECT{600, 350, 630, 370}, 5)->GetMeasure(), f.Bar(0)->GetMeasure(1));

    // On the ossia staff a clef in the second half of its bar is a clef change.
    ASSERT_TRUE(f.builder->NextMeasure(0, 0));
    CClefChunk* change = f.builder->AddClef(0, RECT{1700, 250, 1720, 270}, 1);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetMeasure(), f.Bar(1)->GetMeasure(0));
    EXPECT_GT(change->GetPosition(), 16384);
    CClefChunk* start = f.builder->AddClef(0, RECT{1200, 250, 1220, 270}, 1);
    EXPECT_EQ(start->GetPosition(), 0);
}

// A bar of eight unbeamed eighths, stems down, under half-note octaves, stems up, on its first and
// fifth eighth. The second octave was set aside from the fifth eighth (its head's centre DX from
// the eighth's), as heads of two voices that would collide are; it still sounds on the third beat.
TEST(ScoreEmitters, ChordsOfTwoVoicesSetSideBySideSoundTogether) {
    struct Row {
        const char* what;
        int runStep;  // the fifth eighth's step; the octave spans 126 to 133
        int dx;
        bool octaveUp, together;
    };
    const Row rows[] = {
        {"right of the eighth a second above it", 132, 13, true, true},
        {"left of the eighth that lies within the octave", 130, -13, true, true},
        {"its heads touching the eighth's", 133, 10, true, true},
        {"a third above the octave", 135, 13, true, false},
        {"a second above the octave, the stems pointing at each other", 134, 13, true, false},
        {"farther aside than half a head", 132, 17, true, false},
        {"stems down both", 132, 13, false, false},
    };
    constexpr std::int32_t kQuarterTime = 0x54000 >> 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        // Heads 10 pixels wide, a step 5 pixels, step 128 on the bottom line.
        auto chord = [&](int x, int type, bool up, std::initializer_list<int> steps) {
            CStemChunk* c = f.builder->AddDuration(0, x, type, 0, up, nullptr);
            for (int step : steps) {
                const int y = kBottom - 5 * (step - 128);
                f.builder->AddNote(step, 0, 0, RECT{x - 5, y - 5, x + 5, y + 5});
            }
            f.builder->SetStemLength(0, c, up,
                                     up ? RECT{x + 4, 250, x + 5, 340} : RECT{x - 5, 300, x - 4, 390});
            return c;
        };
        std::vector<CStemChunk*> run;
        for (int i = 0; i < 8; ++i)
            run.push_back(chord(400 + 60 * i, 5, false, {i == 4 ? row.runStep : 130}));
        CStemChunk* first = chord(400, 3, row.octaveUp, {126, 133});
        CStemChunk* second = chord(640 + row.dx, 3, row.octaveUp, {126, 133});
        f.part->FinishRecognition();
        ASSERT_TRUE(first->GetSlice() && second->GetSlice() && run[4]->GetSlice());
        EXPECT_EQ(first->GetStartTime(), 0);
        EXPECT_EQ(run[4]->GetStartTime(), 2 * kQuarterTime);
        EXPECT_EQ(second->GetSlice() == run[4]->GetSlice(), row.together);
        if (row.together) EXPECT_EQ(second->GetStartTime(), 2 * kQuarterTime);
    }
}

}  // namespace score_emitters_test
