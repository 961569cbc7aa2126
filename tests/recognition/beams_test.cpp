// Beams and emitted stems: beamed groups of two to four stems with one to three lines and a
// partial line drawn on a page, collected into one beam record a group and emitted into a page
// score with their values and partial-beam sides; a white gap keeps two beam pieces apart; the
// beam record's own rules; a stem emitted on its own with its value, heads, articulations and
// stem length.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/loc_mgr_beam.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/symbols/loc_exc.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/beam.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace beams_test {

using lytest::StemPage;
using lytest::SyntheticPage;

constexpr double kThickness = 10, kPitch = 15, kStem = 2.5;
const double kRx = 20 * 0.62 * 0.95;

// A group of stems up at XS with heads on STEP, the outer beam line's upper edge at Y0 at the
// first stem rising by SLOPE; LINES[k] beam lines run from stem FROM[k] to stem TO[k].
struct Line {
    int from, to;
};
void DrawGroup(SyntheticPage& page, const std::vector<double>& xs, int step, double y0, double slope,
               const std::vector<Line>& lines) {
    const SyntheticPage::Stave& st = page.staves()[0];
    auto stemLeft = [&](double x) { return x + kRx - kStem; };
    auto top = [&](double x) { return y0 + slope * (x - stemLeft(xs[0])); };
    for (double x : xs) {
        page.AddHead(0, x, step, true);
        page.FillRect(stemLeft(x), top(stemLeft(x)), stemLeft(x) + kStem, st.StepY(step));
    }
    // one line a level: the k-th line of a level lies k pitches below the outer one
    std::vector<int> level(xs.size(), 0);
    for (const Line& l : lines) {
        int depth = 0;
        for (int s = l.from; s <= l.to; ++s) depth = std::max(depth, level[s]);
        for (int s = l.from; s <= l.to; ++s) level[s] = depth + 1;
        const double a = stemLeft(xs[l.from]), b = stemLeft(xs[l.to]) + kStem;
        page.AddBeam(a, top(a) + depth * kPitch, b, top(b) + depth * kPitch, kThickness);
    }
}

// A page run through the stem stages of the symbol sequencer for stave 0: candidates bar by bar,
// the stave's parameters and stems, their ends, the beams, the heads.
struct Recognised {
    explicit Recognised(ly::RasterImage* image) : page(image) {
        CPageRecognizer& r = page.recognizer();
        for (int k = 0; k < page.staff().count(); ++k) r.BarlinesOf(k)->BottomEnds() = 1;
        container = std::make_unique<CLocContainer>(&r.Rle(), &r);
        for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, 0); ++a)
            container->AnalyzeCandidate(0);
        const StaveRecord& record = page.staff().stave(0);
        const int d = record.columns[0].y[4] - record.columns[0].y[0];
        container->SetStaveParams(0, &record, ((d + 16) >> 5) + ((d + 2) >> 2),
                                  ((d + 8) >> 4) + ((d + 2) >> 2));
        container->SetStave(0, &record);
        container->TraceStemEnds();
        container->Beams().CollectBeams();
        container->RecognizeNoteHeads();
    }
    CLocStemTable& Table() { return *container->GetStaveStems(0); }

    StemPage page;
    std::unique_ptr<CLocContainer> container;
};

// One stave from x 100 to 2100, its top line at TOP, lines SPACING apart.
StaveList OneStaveList(int top, int spacing) {
    StaveList list{};
    list.count = 1;
    StaveRecord& r = list.staves[0];
    r.columnCount = 2;
    r.columns[0].x = 100;
    r.columns[1].x = 2100;
    for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = top + spacing * l;
    return list;
}

// A builder that, when told, cannot find the bar the next time it is asked.
struct ForgetfulBuilder : CScoreBuilder {
    using CScoreBuilder::CScoreBuilder;
    bool SeekMeasure(int slot, int n) override {
        if (forget) {
            forget = false;
            return false;
        }
        return CScoreBuilder::SeekMeasure(slot, n);
    }
    bool forget = false;
};

// A page score for the page's staves, one bar a system, the builder's cursor on it.
struct Score {
    explicit Score(const StaveList& staves) {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, 0);
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        builder = std::make_unique<ForgetfulBuilder>(std::move(score));
        part = builder->NewPart();
        builder->BeginPage("", 1, PageTemplate{}, 300);
        builder->SetSystemsFromStaves(staves);
        builder->NextSystem(0, 0);
        builder->NextMeasure(0, 0);
    }
    // The chords of the first bar, left to right.
    std::vector<CStemChunk*> Chords() const {
        std::vector<CStemChunk*> out;
        CMeasure* measure = part->GetGrid()->GetSystem(0)->GetMeasure(0);
        for (ly::IDurationChunk* d = measure->FindNextInSlices(nullptr); d; d = measure->FindNextInSlices(d))
            if (auto* chord = dynamic_cast<CStemChunk*>(d)) out.push_back(chord);
        return out;
    }

    IPropertiesOwner settings;
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    ly::CountingScoreDocument document;
    std::unique_ptr<ForgetfulBuilder> builder;
    CPart* part = nullptr;
};

TEST(Beams, EachGroupIsOneBeamAndItsStemsGetTheirValuesAndPartialSides) {
    SyntheticPage synthetic(2600, 800);
    synthetic.AddStave(100, 300, 2500);
    synthetic.AddBarline(0, 0, 100, 3);
    synthetic.AddBarline(0, 0, 2497, 3);
    // eighths; sixteenths; thirty-seconds; an eighth and two sixteenths (a partial second line);
    // the second group sloped
    DrawGroup(synthetic, {200, 300}, 130, 200, 0, {{0, 1}});
    DrawGroup(synthetic, {500, 600, 700}, 130, 200, -0.05, {{0, 2}, {0, 2}});
    DrawGroup(synthetic, {900, 1000, 1100, 1200}, 130, 190, 0, {{0, 3}, {0, 3}, {0, 3}});
    DrawGroup(synthetic, {1400, 1500, 1600}, 130, 200, 0, {{0, 2}, {1, 2}});
    Recognised page(synthetic.image());
    ASSERT_EQ(page.page.staff().count(), 1);
    CLocMgrBeam& beams = page.container->Beams();
    ASSERT_EQ(beams.GetBeamCount(), 4);
    const int stems[] = {2, 3, 4, 3};
    for (int b = 0; b < 4; ++b) EXPECT_EQ(beams.GetBeamStemCount(b), stems[b]) << b;

    Score score(*page.page.recognizer().Staves());
    page.container->EmitAll(*score.builder, 0);
    const std::vector<CStemChunk*> chords = score.Chords();
    // value, partial-beam side (-1: not set, the stem has as many lines on both sides)
    const struct {
        int code, side;
    } expected[] = {{5, 1},  {5, 0},  {6, 1}, {6, -1}, {6, 0}, {7, 1},
                    {7, -1}, {7, -1}, {7, 0}, {5, 1},  {6, 1}, {6, 0}};
    ASSERT_EQ(chords.size(), std::size(expected));
    for (std::size_t i = 0; i < chords.size(); ++i) {
        EXPECT_EQ(chords[i]->GetDurationType(), expected[i].code) << i;
        if (expected[i].side >= 0)
            EXPECT_EQ(chords[i]->GetParam(CStemChunk::kParamBeamletRight), expected[i].side) << i;
        ASSERT_EQ(chords[i]->GetNotes().size(), 1u) << i;
        EXPECT_EQ(chords[i]->GetNotes()[0]->GetStep() & 0xFFFF, 130 + CScoreBuilder::kStepOffsetBase) << i;
        EXPECT_NE(chords[i]->GetBeam(), nullptr) << i;
    }
    // one beam object a group, shared by its chords
    EXPECT_EQ(chords[0]->GetBeam(), chords[1]->GetBeam());
    EXPECT_NE(chords[1]->GetBeam(), chords[2]->GetBeam());
    EXPECT_EQ(chords[9]->GetBeam(), chords[11]->GetBeam());
}

TEST(Beams, AWhiteGapKeepsTwoCollinearPiecesApart) {
    // two pairs whose beams run on one line, 8 pixels apart (well within the join tolerance of a
    // sixth of the stave height): white between them they stay two beams, inked they are one
    for (bool inked : {false, true}) {
        SyntheticPage synthetic(2600, 800);
        synthetic.AddStave(100, 300, 2500);
        synthetic.AddBarline(0, 0, 100, 3);
        synthetic.AddBarline(0, 0, 2497, 3);
        DrawGroup(synthetic, {400, 500}, 130, 200, 0, {{0, 1}});
        DrawGroup(synthetic, {620, 720}, 130, 200, 0, {{0, 1}});
        const double end = 500 + kRx, start = end + 8;
        synthetic.AddBeam(start, 200, 620 + kRx, 200, kThickness);
        if (inked) synthetic.AddBeam(end - 1, 200, start + 1, 200, kThickness);
        Recognised page(synthetic.image());
        CLocMgrBeam& beams = page.container->Beams();
        ASSERT_EQ(beams.GetBeamCount(), inked ? 1 : 2) << inked;
        EXPECT_EQ(beams.GetBeamStemCount(0), inked ? 4 : 2);
        POINT point{};
        EXPECT_EQ(beams.GetBeamStart(2, &point), -1);
        EXPECT_EQ(beams.GetBeamStemCount(2), -1);
    }
}

TEST(Beams, ABeamWhoseBarIsNotFoundIsSkippedAndTheNextIsEmitted) {
    SyntheticPage synthetic(2600, 800);
    synthetic.AddStave(100, 300, 2500);
    synthetic.AddBarline(0, 0, 100, 3);
    synthetic.AddBarline(0, 0, 2497, 3);
    DrawGroup(synthetic, {400, 500}, 130, 200, 0, {{0, 1}});
    DrawGroup(synthetic, {800, 900}, 130, 200, 0, {{0, 1}, {0, 1}});
    Recognised page(synthetic.image());
    ASSERT_EQ(page.container->Beams().GetBeamCount(), 2);
    Score score(*page.page.recognizer().Staves());
    // the first beam's bar is not found: its stems are emitted on their own (without a beam) by
    // the stem pass, which finds the bar; the second beam is emitted as a beam
    score.builder->forget = true;
    page.container->EmitAll(*score.builder, 0);
    const std::vector<CStemChunk*> chords = score.Chords();
    ASSERT_EQ(chords.size(), 4u);
    EXPECT_EQ(chords[0]->GetBeam(), nullptr);
    EXPECT_EQ(chords[1]->GetBeam(), nullptr);
    EXPECT_NE(chords[2]->GetBeam(), nullptr);
    EXPECT_EQ(chords[2]->GetBeam(), chords[3]->GetBeam());
    EXPECT_EQ(chords[2]->GetDurationType(), 6);
    // each stem once
    EXPECT_EQ(page.Table().stems[0].emitted + page.Table().stems[1].emitted, 2);
}

TEST(BeamRecords, SlotsMainStaveSortingAndRenumbering) {
    CLocBeamPage record;
    for (int k = 0; k < 32; ++k) EXPECT_EQ(record.AddStem(k % 3, k, k % 2), 1);
    EXPECT_EQ(record.AddStem(5, 5, 0), 0);
    EXPECT_EQ(record.stemCount, 32);
    EXPECT_THROW(
        {
            try {
                record.GetStem(32);
            } catch (CLocExc_BadNumStem* e) {
                delete e;
                throw 1;
            }
        },
        int);

    CLocBeamPage small;
    small.AddStem(1, 4, 1);
    small.AddStem(0, 2, 0);
    small.AddStem(1, 7, 1);
    small.AddStem(0, 9, 0);
    int stave = -1, end = -1;
    // stave 1 holds two, stave 0 two: the first met wins; two of four at the bottom: end 1
    EXPECT_EQ(small.GetMainStave(&stave, &end), 1);
    EXPECT_EQ(stave, 1);
    small.SortStems();
    const int order[][2] = {{0, 9}, {0, 2}, {1, 7}, {1, 4}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(small.slots[k].stave, order[k][0]);
        EXPECT_EQ(small.slots[k].stem, order[k][1]);
    }
    CLocBeamPage other;
    other.AddStem(0, 9, 1);  // held already (the end is not compared)
    other.AddStem(2, 1, 0);
    small.AddStemsFrom(other);
    EXPECT_EQ(small.stemCount, 5);
    EXPECT_TRUE(small.HasStem(2, 1, 0));
    CLocBeamPage empty;
    EXPECT_THROW(
        {
            try {
                empty.GetMainStave(&stave, &end);
            } catch (CLocExc_NoStemsInBeam* e) {
                delete e;
                throw 1;
            }
        },
        int);
}

TEST(BeamRecords, RemovingAndShiftingStemsRenumberOnlyTheirStave) {
    SyntheticPage synthetic(1600, 700);
    synthetic.AddStave(100, 300, 1500);
    synthetic.AddBarline(0, 0, 100, 3);
    synthetic.AddBarline(0, 0, 1497, 3);
    DrawGroup(synthetic, {400, 500, 600}, 130, 200, 0, {{0, 2}});
    Recognised page(synthetic.image());
    CLocMgrBeam& m = page.container->Beams();
    ASSERT_EQ(m.GetBeamCount(), 1);
    ASSERT_EQ(m.GetBeamStemCount(0), 3);
    // the slots run by stem number descending within the stave after the attach pass
    EXPECT_EQ(m.Beam(0).slots[0].stem, 2);
    m.ShiftStems(0, 1, 1);  // split: stem 1 moves only when its end is 1 (it is 0 here)
    EXPECT_EQ(m.Beam(0).slots[0].stem, 3);
    EXPECT_EQ(m.Beam(0).slots[1].stem, 1);
    m.ShiftStems(1, 0, 0);  // another stave: nothing
    EXPECT_EQ(m.Beam(0).slots[2].stem, 0);
    m.RemoveStem(0, 1);
    EXPECT_EQ(m.GetBeamStemCount(0), 2);
    EXPECT_EQ(m.Beam(0).slots[0].stem, 2);
    m.RemoveStem(0, 2);
    m.RemoveStem(0, 0);
    EXPECT_EQ(m.GetBeamCount(), 0);
}

// A stem up from 250 to 330 at x 700 on the score fixture's stave with one head at its bottom.
CLocStem OneStem() {
    CLocStem stem;
    stem.stem = RECT{700, 250, 703, 330};
    stem.direction = 0;
    CLocNote& n = stem.notes[0];
    n.used = 1, n.left = 1, n.step = 130, n.filled = 1, n.head = RECT{680, 320, 700, 338};
    stem.noteCount = 1;
    stem.leftCount = 1;
    return stem;
}

TEST(StemEmission, ValuesComeFromKindBeamsAndFlags) {
    const struct {
        int filled, whole, flags, left, right, code, side;
    } cases[] = {
        {1, 0, 2, 0, 0, 6, -1},  // two flags: a sixteenth
        {1, 0, 0, 1, 2, 6, 1},   // one line left, two right: a sixteenth, partial beam right
        {1, 0, 0, 2, 1, 6, 0},   // the other way round
        {0, 0, 3, 2, 2, 3, -1},  // hollow: a half whatever its lines and flags
        {1, 1, 0, 0, 0, 2, -1},  // a whole head
        {1, 0, 0, 0, 0, 4, -1},  // nothing: a quarter
        {1, 0, 6, 0, 0, 9, -1},  // six flags: as short as a chord can be (a 128th)
    };
    for (const auto& c : cases) {
        Score score(OneStaveList(300, 10));
        CLocStem stem = OneStem();
        stem.filled = c.filled, stem.whole = c.whole, stem.flagCount = c.flags;
        stem.counts[0].left = c.left, stem.counts[0].right = c.right;
        EXPECT_EQ(stem.EmitStem(*score.builder, 0, 0, 0, -1, 0, 0, nullptr), 1);
        EXPECT_EQ(stem.emitted, 1);
        const std::vector<CStemChunk*> chords = score.Chords();
        ASSERT_EQ(chords.size(), 1u);
        EXPECT_EQ(chords[0]->GetDurationType(), c.code) << c.flags << " " << c.left << c.right;
        if (c.side >= 0) EXPECT_EQ(chords[0]->GetParam(CStemChunk::kParamBeamletRight), c.side);
    }
}

TEST(StemEmission, HeadsArticulationsFermataAndStemLength) {
    Score score(OneStaveList(300, 10));
    CLocStem stem = OneStem();
    // two heads centred at 300 and 320 on a stem up from 250: the stem ends at 300
    stem.notes[0].head = RECT{680, 311, 700, 329};
    stem.notes[0].step = 130;
    stem.notes[0].sideKind = -1;
    CLocNote& upper = stem.notes[1];
    upper.used = 1, upper.left = 1, upper.step = 134, upper.filled = 1, upper.head = RECT{680, 291, 700, 309};
    upper.sideKind = 0x120;  // low byte 32: a flat
    stem.noteCount = 2;
    stem.leftCount = 2;
    // accent above (bit 4), staccato below (bit 11), down-bow (bit 1), fermata above (bit 2)
    stem.articulationBits = (1 << 4) | (1 << 11) | (1 << 1) | (1 << 2);
    ASSERT_EQ(stem.EmitStem(*score.builder, 0, 0, 0, -1, 0, 0, nullptr), 1);
    const std::vector<CStemChunk*> chords = score.Chords();
    ASSERT_EQ(chords.size(), 1u);
    CStemChunk* chord = chords[0];
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    int accidentals[2] = {-1, -1}, steps[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        steps[i] = chord->GetNotes()[i]->GetStep() & 0xFFFF;
        accidentals[i] = chord->GetNotes()[i]->GetAccidental();
    }
    const int base = CScoreBuilder::kStepOffsetBase;
    EXPECT_TRUE((steps[0] == base + 134 && steps[1] == base + 130) ||
                (steps[0] == base + 130 && steps[1] == base + 134));
    EXPECT_EQ(accidentals[steps[0] == base + 134 ? 0 : 1], 32);
    EXPECT_EQ(accidentals[steps[0] == base + 134 ? 1 : 0], 0);
    const StemArticulations& a = chord->GetArticulations();
    EXPECT_EQ(a.Placement(StemArticulations::kAccent), -1);
    EXPECT_EQ(a.Placement(StemArticulations::kStaccato), 1);
    EXPECT_EQ(a.bytes[StemArticulations::kBowing], 255);
    EXPECT_EQ(chord->GetFermata(), -1);
    // 50 pixels at 51 staff units a pixel, upwards
    EXPECT_EQ(chord->GetOwnStemLength(), 50 * 51);
}

TEST(StemEmission, AStemTheBuilderFindsNoBarForEmitsNothing) {
    Score score(OneStaveList(300, 10));
    CLocStem stem = OneStem();
    // the cursor stands on no bar: the builder refuses the duration
    score.builder->ResetMeasureCursor(0);
    EXPECT_EQ(stem.EmitStem(*score.builder, 0, 0, 0, -1, 0, 0, nullptr), 0);
    EXPECT_EQ(stem.emitted, 0);
    EXPECT_TRUE(score.Chords().empty());
}

// The container's pass emits every stem no beam emitted, valued by the line counts of its free
// end; a stave the builder cannot seek emits nothing.
TEST(StemEmission, TheContainerEmitsTheStemsNoBeamEmittedByTheirFreeEnds) {
    Score score(OneStaveList(300, 10));
    CLocContainer c(nullptr, nullptr);
    CLocStemTable* first = c.GetStaveStems(0);
    CLocStem& quarter = first->NewStem();
    quarter = OneStem();
    CLocStem& beamed = first->NewStem();
    beamed = OneStem();
    beamed.stem = RECT{760, 250, 763, 330};
    beamed.notes[0].head = RECT{740, 320, 760, 338};
    beamed.emitted = 1;  // the beam manager's
    // a stem down whose beam lines (two) sit at its bottom end, its top end bare
    CLocStem& down = first->NewStem();
    down = OneStem();
    down.direction = 1;
    down.stem = RECT{820, 300, 823, 380};
    down.notes[0].left = 0, down.notes[0].head = RECT{823, 292, 843, 310};
    down.counts[CLocStem::kBottom].left = 2;
    down.counts[CLocStem::kBottom].right = 2;
    // stave 1 is not on the page: its stem is lost
    c.GetStaveStems(1)->NewStem() = OneStem();

    c.EmitStems(*score.builder, 0);
    const std::vector<CStemChunk*> chords = score.Chords();
    ASSERT_EQ(chords.size(), 2u);
    EXPECT_EQ(chords[0]->GetDurationType(), 4);
    EXPECT_EQ(chords[1]->GetDurationType(), 6);
    EXPECT_EQ(quarter.emitted, 1);
    EXPECT_EQ(down.emitted, 1);
    EXPECT_EQ(c.GetStem(1, 0).emitted, 0);
}

}  // namespace beams_test
