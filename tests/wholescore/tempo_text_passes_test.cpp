// Tempo, dynamics, velocity, text and lyric passes on the whole score of the round-trip test:
// what each measure edit does to its marks, texts and lyric lines, and the staff, grid, part and
// score passes as single undo steps (undo gives back the file's bytes, redo the edit's).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/stringtable.h"
#include "score/part.h"
#include "score/score.h"
#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;

// The whole score with ways to add marks without recording them.
struct Marks : Edited {
    // Staff 1 of the piano is the right hand; staff 0 is its ossia and staff 2 the left hand. Bars
    // count from 0, so RightHand(3) is the fourth bar.
    CMeasure* RightHand(int bar) { return M(Piano(), 1, bar); }
    CMeasure* FluteBar(int bar) { return M(Flute(), 0, bar); }

    // The chunk has its position before the measure gets it. No transaction is involved, so the
    // undo list stays empty until the edit under test runs.
    template <class T>
    T* Add(T* chunk, CMeasure* m, std::int32_t position) {
        chunk->SetPosition(position);
        chunk->AttachToMeasure(m);
        return chunk;
    }
    // The unit is a duration code, 4 for a quarter and 3 for a half, and bpm counts beats of that
    // unit with its dots: 40 dotted quarters are 60 quarters. Marks are unflagged unless asked
    // for, which is what the deleting passes look for.
    CTempoMarkChunk* Metronome(CMeasure* m, std::int32_t position, int unit, int dots, int bpm,
                               bool flagged = false) {
        auto* mark = Add(new CTempoMarkChunk(++grid.doc.counter), m, position);
        mark->SetTempo(unit, dots, bpm, true);
        mark->SetFlagged(flagged ? 1 : 0);
        return mark;
    }
    // The volume is applied after construction, so two marks of one kind can start with different
    // volumes.
    CDynaSymbolChunk* Dynamic(CMeasure* m, std::int32_t position, int kind, int volume) {
        auto* mark = Add(new CDynaSymbolChunk(++grid.doc.counter, kind), m, position);
        mark->ApplyVolume(volume);
        return mark;
    }
    CTempoSymbolChunk* Word(CMeasure* m, std::int32_t position, int kind, int tempo) {
        auto* mark = Add(new CTempoSymbolChunk(++grid.doc.counter, kind), m, position);
        mark->SetTempo(tempo);
        return mark;
    }
    // The line is the same for every text made here; only the style index tells them apart in the
    // tests.
    CTextChunk* Text(CMeasure* m, std::int32_t position, int style) {
        auto* text = Add(new CTextChunk(++grid.doc.counter), m, position);
        TextBlock block;
        block.lines = {"dolce"};
        block.styleIndex = style;
        text->SetText(nullptr, block);
        return text;
    }
    // The score's own marks in the right hand's first bar.
    CTempoMarkChunk* HiddenMetronome() { return Nth<CTempoMarkChunk>(RightHand(0)); }
    // The measure is searched anew at each call. After an edit that takes a mark away, such a
    // getter gives the next mark of its type, or null when there is none.
    CTempoSymbolChunk* Allegro() { return Nth<CTempoSymbolChunk>(RightHand(0)); }
    CDynaSymbolChunk* Mezzopiano() { return Nth<CDynaSymbolChunk>(RightHand(1)); }
    CTextChunk* ConMoto() { return Nth<CTextChunk>(RightHand(0)); }
};

// The quarter tempos of the metronome marks of a measure, in order.
std::vector<std::int32_t> QuarterTempos(Marks& e, CMeasure* m) {
    std::vector<std::int32_t> tempos;
    // Nth gives null past the last mark, which ends the loop; a measure without metronome marks
    // gives an empty vector.
    for (int i = 0; CTempoMarkChunk* mark = e.Nth<CTempoMarkChunk>(m, i); ++i)
        tempos.push_back(mark->GetQuarterBpm());
    return tempos;
}

// The beats in the mark's own unit, where GetQuarterBpm converts them: a dotted quarter mark of 76
// gives 76 here and 114 there.
int Bpm(const CTempoMarkChunk* mark) {
    std::int32_t unit = 0, dots = 0, bpm = 0;
    mark->GetTempo(unit, dots, bpm);
    return bpm;
}

// A test name from a case's name: letters and digits kept, anything else an underscore.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    // The cast matters because isalnum is undefined for negative char values. Names must still
    // differ after the replacement, since googletest refuses two equal names in one suite: "held
    // to 30 to 200" becomes held_to_30_to_200.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// ---------------------------------------------------------------- tempo compression

struct Metronome {
    // Beats per minute of the given unit, not of quarters.
    int unit, dots, bpm;
};

struct TempoCase {
    const char* name;
    std::vector<Metronome> marks;
    double factor;
    // The answer expected from CompressTempos; when false, quarters repeats the tempos the marks
    // came with.
    bool changed;
    std::vector<std::int32_t> quarters;  // after the edit
};

// Googletest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the raw bytes of the struct.
void PrintTo(const TempoCase& c, std::ostream* os) { *os << c.name; }

class CompressTempos : public testing::TestWithParam<TempoCase> {};

// Each tempo moves by trunc((middle - tempo) * factor + 0.5), computed in quarters. With 40, 100
// and 160 at 0.25 the middle is 100: 40 gains trunc(15.5) = 15, 160 loses only 14 because
// trunc(-14.5) cuts towards zero, and 100 stays.
TEST_P(CompressTempos, MovesTheQuarterTemposTowardsTheirMiddle) {
    const TempoCase& c = GetParam();
    Marks e;
    // This bar must have no metronome marks of its own, as the final comparison covers all marks
    // of the measure.
    CMeasure* m = e.RightHand(2);
    std::int32_t position = 0x1000;
    // The position grows before it is used, so the marks stand at 0x2000, 0x3000 and so on, in the
    // order of the case's list and of the expected tempos.
    for (const Metronome& mark : c.marks) e.Metronome(m, position += 0x1000, mark.unit, mark.dots, mark.bpm);
    // Factors 0 and 1, tempos that are already equal and a lone mark are answered with false. A
    // quarter of 90 and a half of 45 count as equal, because both are 90 quarters.
    if (!c.changed) {
        e.txn.Begin(1);
        EXPECT_FALSE(m->CompressTempos(e.txn, c.factor));
        e.txn.End();
    } else {
        ExpectUndoRedoBytes(e, [&](Edited&) { EXPECT_TRUE(m->CompressTempos(e.txn, c.factor)); });
        // ExpectUndoRedoBytes leaves the edit undone, so it has to be redone before its result can
        // be read. The same holds wherever Redo follows that helper.
        ASSERT_TRUE(e.undo.Redo());
    }
    EXPECT_EQ(QuarterTempos(e, m), c.quarters);
}

// Middle (60 + 120) / 2 = 90: 60 + trunc(15 + 0.5) = 75, 120 + trunc(-15 + 0.5) = 106.
INSTANTIATE_TEST_SUITE_P(
    Table, CompressTempos,
    testing::Values(TempoCase{"halfway", {{4, 0, 60}, {4, 0, 120}}, 0.5, true, {75, 106}},
                    // A dotted quarter of 40 is 60 quarters; it takes 50 dotted quarters (75).
                    TempoCase{"dotted beat unit", {{4, 1, 40}, {4, 0, 120}}, 0.5, true, {75, 106}},
                    // Middle 135: 20 + 12 = 32; 250 - 11 = 239, held to 200.
                    TempoCase{"held to 30 to 200", {{4, 0, 20}, {4, 0, 250}}, 0.1, true, {32, 200}},
                    TempoCase{"factor 0 refused", {{4, 0, 60}, {4, 0, 120}}, 0.0, false, {60, 120}},
                    TempoCase{"factor 1 refused", {{4, 0, 60}, {4, 0, 120}}, 1.0, false, {60, 120}},
                    TempoCase{"equal tempos", {{4, 0, 90}, {3, 0, 45}}, 0.5, false, {90, 90}},
                    TempoCase{"a single mark", {{4, 0, 90}}, 0.5, false, {90}},
                    TempoCase{
                        "three marks", {{4, 0, 40}, {4, 0, 100}, {4, 0, 160}}, 0.25, true, {55, 100, 146}}),
    CaseName<TempoCase>);

// ---------------------------------------------------------------- marks of a kind

TEST(MeasureMarks, DynamicsOfTheKindTakeTheVolume) {
    Marks e;
    // The score's own mezzo piano, of kind 6, stands in this bar.
    CMeasure* m = e.RightHand(1);
    CDynaSymbolChunk* forte = e.Dynamic(m, 0x6000, 8, 95);
    CDynaSymbolChunk* secondMp = e.Dynamic(m, 0x7000, 6, 60);
    // The new volume comes first, then the kind. Both marks of kind 6 take 100 whatever they had,
    // and the mark of kind 8 keeps its 95.
    ExpectUndoRedoBytes(e, [&](Edited&) { m->SetDynamicsVolume(e.txn, 100, 6); });
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.Mezzopiano()->GetVolume(), 100);
    EXPECT_EQ(secondMp->GetVolume(), 100);
    EXPECT_EQ(forte->GetVolume(), 95);
}

TEST(MeasureMarks, TempoWordsOfTheKindTakeTheTempo) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    CTempoSymbolChunk* largo = e.Word(m, 0x5000, 2, 60);
    // The tempo is given before the kind: words of kind 5, such as the score's own, go to 90,
    // while the word of kind 2 stays at 60.
    ExpectUndoRedoBytes(e, [&](Edited&) { m->SetTempoWordValue(e.txn, 90, 5); });
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.Allegro()->GetTempo(), 90);
    EXPECT_EQ(largo->GetTempo(), 60);
}

TEST(MeasureMarks, MetronomeMarksWithoutTheirFlagAreDeleted) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    CTempoMarkChunk* kept = e.Metronome(m, 0x5000, 4, 0, 72, true);
    // The deletion needs a mark to act on; the one from the file has no flag, unlike the one just
    // added.
    ASSERT_FALSE(e.HiddenMetronome()->IsFlagged());
    ExpectUndoRedoBytes(e, [&](Edited&) { EXPECT_TRUE(m->DeleteUnsetTempoMarks(e.txn)); });
    ASSERT_TRUE(e.undo.Redo());
    // With the unflagged mark gone, the lookup of the first metronome mark arrives at the flagged
    // one.
    EXPECT_EQ(e.HiddenMetronome(), kept);
    EXPECT_EQ(e.Nth<CTempoMarkChunk>(m, 1), nullptr);
    EXPECT_NE(e.Allegro(), nullptr);  // tempo words stay
    // Only the flagged mark is left, so a second pass has nothing to delete and says so.
    e.txn.Begin(1);
    EXPECT_FALSE(m->DeleteUnsetTempoMarks(e.txn));
    e.txn.End();
}

// ---------------------------------------------------------------- text styles

TEST(MeasureTexts, TextsOfARemovedStyleFallBackToStyleZero) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    CTextChunk* other = e.Text(m, 0x5000, 2);
    // Con moto is the text with style 3. Style 2 is in use by the other text and must not be
    // touched.
    ExpectUndoRedoBytes(e, [&](Edited&) { m->ResetTextStyle(e.txn, 3); });
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.ConMoto()->GetTextBlock().styleIndex, 0);
    // Only the style index changes; the lines stay, with the empty one in the middle.
    EXPECT_EQ(e.ConMoto()->GetTextBlock().lines, (std::vector<std::string>{"Con moto", "", "ma non troppo"}));
    EXPECT_EQ(other->GetTextBlock().styleIndex, 2);
}

TEST(MeasureTexts, SelectedTextsTakeTheStyle) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    CTextChunk* selected = e.Text(m, 0x5000, 2);
    // Con moto is left unselected and serves as the counter-check: it keeps style 3.
    selected->Select();
    ExpectUndoRedoBytes(e, [&](Edited&) { m->SetSelectedTextStyle(e.txn, 4); });
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(selected->GetTextBlock().styleIndex, 4);
    EXPECT_EQ(e.ConMoto()->GetTextBlock().styleIndex, 3);
}

struct RemapCase {
    const char* name;
    // Indexed by the old style, holding the new one. An entry of -1, or an old style past the end,
    // leaves the text as it is: with {0, 4} style 1 becomes 4 while style 3 has no entry and
    // stays.
    std::vector<int> map;
    int conMoto, dolce;  // styles after the edit (before: 3 and 1)
};

void PrintTo(const RemapCase& c, std::ostream* os) { *os << c.name; }

class RemapTextStyles : public testing::TestWithParam<RemapCase> {};

TEST_P(RemapTextStyles, MappedStylesAreTaken) {
    const RemapCase& c = GetParam();
    Marks e;
    CMeasure* m = e.RightHand(0);
    CTextChunk* dolce = e.Text(m, 0x5000, 1);
    // Only the resulting styles are compared here; RemappingIsOneUndoStep covers the bytes.
    e.txn.Begin(1);
    m->RemapTextStyles(e.txn, c.map);
    e.txn.End();
    EXPECT_EQ(e.ConMoto()->GetTextBlock().styleIndex, c.conMoto);
    EXPECT_EQ(dolce->GetTextBlock().styleIndex, c.dolce);
}

INSTANTIATE_TEST_SUITE_P(Table, RemapTextStyles,
                         testing::Values(RemapCase{"both", {0, 6, 2, 5}, 5, 6},
                                         RemapCase{"one to itself", {0, 1, 2, 7}, 7, 1},
                                         RemapCase{"not mapped", {0, -1, 2, -1}, 3, 1},
                                         RemapCase{"map too short", {0, 4}, 3, 4},
                                         RemapCase{"empty map", {}, 3, 1}),
                         CaseName<RemapCase>);

TEST(MeasureTexts, RemappingIsOneUndoStep) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    // Style 3 goes to 4 and the other entries map to themselves, so Con moto makes the step change
    // something.
    ExpectUndoRedoBytes(e, [&](Edited&) { m->RemapTextStyles(e.txn, {0, 1, 2, 4}); });
}

TEST(GridTexts, EveryBarTakesTheStyleMapInOneUndoStep) {
    Marks e;
    // Styles 1, 2 and 3 are spread over three bars. The map turns 1 into 6 and 3 into 5 and leaves
    // 2, so both a missed bar and a wrong entry would show.
    CTextChunk* later = e.Text(e.RightHand(3), 0x2000, 1);
    CTextChunk* kept = e.Text(e.RightHand(2), 0x2000, 2);
    ExpectUndoRedoBytes(e, [&](Edited&) {
        e.Piano()->GetGrid()->ForEachSystemWithContext(e.txn, {0, 6, 2, 5});
    });
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.ConMoto()->GetTextBlock().styleIndex, 5);
    EXPECT_EQ(later->GetTextBlock().styleIndex, 6);
    EXPECT_EQ(kept->GetTextBlock().styleIndex, 2);
}

TEST(MeasureTexts, TempoMarksAndTextsMoveToAnotherMeasure) {
    Marks e;
    CMeasure* from = e.RightHand(0);
    CMeasure* to = e.RightHand(1);
    // The pointers are taken before the move, because these getters search the first bar and would
    // not find the marks there afterwards.
    CTempoMarkChunk* metronome = e.HiddenMetronome();
    CTempoSymbolChunk* allegro = e.Allegro();
    CTextChunk* text = e.ConMoto();
    ExpectUndoRedoBytes(e, [&](Edited&) { from->MoveTextsTo(e.txn, to); });
    ASSERT_TRUE(e.undo.Redo());
    // The three pointers have different types, so the list names their common base; a plain braced
    // list could not deduce one.
    for (CMeasureChunk* moved : std::initializer_list<CMeasureChunk*>{metronome, allegro, text}) {
        EXPECT_EQ(from->IndexOf(moved), -1);
        EXPECT_GE(to->IndexOf(moved), 0);
    }
    EXPECT_EQ(allegro->GetPosition(), 0x100);
    EXPECT_EQ(text->GetPosition(), 0x800);
    EXPECT_NE(e.Nth<CBreathChunk>(from), nullptr);  // other marks stay
    EXPECT_NE(e.Nth<CVerticalEventChunk>(from), nullptr);
}

// ---------------------------------------------------------------- measuring and lyric lines

TEST(MeasureTexts, MeasuringCountsTheVersesAndSizesTextsAndSyllables) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    // A height of -1 marks a text that has not been measured yet.
    ASSERT_EQ(e.ConMoto()->GetMeasuredHeight(), -1);
    ly::CRecordingDC dc;
    m->MeasureTexts(&dc);
    EXPECT_EQ(m->GetLyricVerseCount(), 3);  // "Ky" on line 0, "Glo" on line 2
    EXPECT_GT(e.ConMoto()->GetMeasuredHeight(), 0);
    EXPECT_GT(e.ConMoto()->GetMeasuredWidth(), 0);
    EXPECT_GT(e.Slice(0)->GetLyricWidth(0), 0);
    EXPECT_GT(e.Slice(0)->GetLyricWidth(2), 0);
}

TEST(MeasureTexts, TheGridAndThePartMeasureEveryMeasure) {
    Marks e;
    CTextChunk* flute = e.Text(e.FluteBar(1), 0x2000, 0);
    ly::CRecordingDC dc;
    // One call on the score has to reach the piano's text and the flute's, and also count the
    // verses of the measures.
    e.Score().UpdateStaffMetrics(&dc);
    EXPECT_GT(e.ConMoto()->GetMeasuredHeight(), 0);
    EXPECT_GT(flute->GetMeasuredHeight(), 0);
    EXPECT_EQ(e.RightHand(0)->GetLyricVerseCount(), 3);
}

TEST(LyricLines, LinesEmptyInEverySliceGoAndTheRestMoveUp) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    m->CompactLyricLines();
    EXPECT_EQ(m->GetLyricVerseCount(), 2);
    const std::vector<LyricSyllable>& first = e.Slice(0)->GetLyrics();
    ASSERT_EQ(first.size(), 2u);
    // The last value of a syllable is its line; it has to follow the place in the list.
    EXPECT_EQ(first[0], LyricSyllable("Ky", '-', 0));
    EXPECT_EQ(first[1], LyricSyllable("Glo", ' ', 1));
    ASSERT_EQ(e.Slice(2)->GetLyrics().size(), 1u);  // the grace slice is slice 1
    EXPECT_EQ(e.Slice(2)->GetLyrics()[0], LyricSyllable("ri", ' ', 0));
}

TEST(LyricLines, ALineUsedByOneSliceStays) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    e.Slice(2)->SetLyric(LyricSyllable("a", ' ', 1), 1);
    m->CompactLyricLines();
    EXPECT_EQ(m->GetLyricVerseCount(), 3);
    EXPECT_EQ(e.Slice(0)->GetLyrics().size(), 3u);
    EXPECT_EQ(e.Slice(0)->GetLyric(2), LyricSyllable("Glo", ' ', 2));
}

TEST(LyricLines, AnEmptyFirstLineGoesToo) {
    Marks e;
    CMeasure* m = e.RightHand(0);
    e.Slice(0)->SetLyric(LyricSyllable(), 0);
    e.Slice(2)->SetLyric(LyricSyllable(), 0);
    m->CompactLyricLines();
    EXPECT_EQ(m->GetLyricVerseCount(), 1);
    ASSERT_EQ(e.Slice(0)->GetLyrics().size(), 1u);
    EXPECT_EQ(e.Slice(0)->GetLyric(0), LyricSyllable("Glo", ' ', 0));
    EXPECT_TRUE(e.Slice(2)->GetLyrics().empty());
}

// ---------------------------------------------------------------- staff, grid and part passes

TEST(TempoPasses, StaffAndGridPassesReachEveryMeasure) {
    Marks e;
    e.Metronome(e.RightHand(0), 0x5000, 4, 0, 60);  // beside the hidden dotted quarter of 88
    e.Metronome(e.RightHand(3), 0x1000, 4, 0, 100);
    e.Metronome(e.RightHand(3), 0x2000, 4, 0, 140);
    CSystemManager* grid = e.Piano()->GetGrid();
    // Each measure is compressed around its own middle, not one of the whole grid: 96 in the first
    // bar and 120 in the fourth.
    ExpectUndoRedoBytes(e, [&](Edited&) { EXPECT_TRUE(grid->ScaleTempo(e.txn, 0.5)); });
    ASSERT_TRUE(e.undo.Redo());
    // Bar 1: 132 and 60, middle 96: 132 - 17 = 115 quarters (76 dotted, 114 quarters), 60 + 18.
    EXPECT_EQ(QuarterTempos(e, e.RightHand(0)), (std::vector<std::int32_t>{114, 78}));
    EXPECT_EQ(Bpm(e.HiddenMetronome()), 76);
    // Bar 4: middle 120: 100 + 10, 140 - 9.
    EXPECT_EQ(QuarterTempos(e, e.RightHand(3)), (std::vector<std::int32_t>{110, 131}));
    // Nothing left to compress on the left hand.
    e.txn.Begin(1);
    EXPECT_FALSE(e.Staff(e.Piano(), 2)->ScaleTempo(e.txn, 0.5));
    e.txn.End();
}

TEST(TempoPasses, PartPassesAnswerWhetherSomethingChanged) {
    Marks e;
    e.txn.Begin(1);
    // All calls share one transaction, so each answer reflects what the calls before it left: the
    // first reset removes the only unflagged mark, and the second finds none.
    EXPECT_TRUE(e.Piano()->ResetTempoChanges(e.txn));  // the hidden metronome mark goes
    EXPECT_FALSE(e.Piano()->ResetTempoChanges(e.txn));
    EXPECT_FALSE(e.Flute()->ResetTempoChanges(e.txn));
    EXPECT_FALSE(e.Flute()->ScaleTempo(e.txn, 0.5));
    EXPECT_TRUE(e.Piano()->ResetVelocities(e.txn));
    EXPECT_FALSE(e.Piano()->ResetVelocities(e.txn));
    e.txn.End();
}

// A slice of rests has no velocity: it neither pulls the others' middle down nor counts as a
// change when the velocities are reset.
TEST(VelocityPasses, SlicesOfRestsAreLeftOut) {
    Marks e;
    CMeasure* m = e.M(e.Piano(), 2, 1);  // the left hand's empty second bar
    e.txn.Begin(1);
    for (auto [fraction, velocity] : {std::pair{0.0, 100}, std::pair{0.5, 110}}) {
        auto* note = dynamic_cast<CNoteChunk*>(m->InsertNoteAtTime(e.txn, 60, fraction, 256, 0));
        ASSERT_NE(note, nullptr);
        note->ChangeVelocity(e.txn, velocity);
    }
    // The rest starts between the notes at 0 and 0.5, so its slice is the second of the three
    // looked up below.
    ASSERT_NE(m->InsertRestAtTime(e.txn, 0.25, 256, 0), nullptr);
    e.txn.End();
    CVerticalEventChunk* first = e.Nth<CVerticalEventChunk>(m, 0);
    CVerticalEventChunk* rests = e.Nth<CVerticalEventChunk>(m, 1);
    CVerticalEventChunk* last = e.Nth<CVerticalEventChunk>(m, 2);
    // Passing true leaves rests out of the count, which makes 0 the sign of a slice without notes.
    ASSERT_EQ(rests->CountVoices(true), 0);
    // Middle 105: 100 + trunc(2.5 + 0.5) = 103, 110 + trunc(-2.5 + 0.5) = 108.
    ExpectUndoRedoBytes(e, [&](Edited&) { EXPECT_TRUE(m->CompressVelocities(e.txn, 0.5)); });
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(first->GetAverageVelocity(), 103);
    EXPECT_EQ(last->GetAverageVelocity(), 108);
    e.txn.Begin(1);
    // The default velocity is 85. Once both notes have it the second call answers false, although
    // the slice of rests is still there.
    EXPECT_TRUE(m->SetDefaultVelocity(e.txn));
    EXPECT_FALSE(m->SetDefaultVelocity(e.txn));
    e.txn.End();
    EXPECT_EQ(first->GetAverageVelocity(), 85);
    EXPECT_EQ(last->GetAverageVelocity(), 85);
}

// ---------------------------------------------------------------- score-wide edits

struct ScoreCase {
    const char* name;
    std::int32_t title;
    // Runs the edit and may check its result at once, before the test undoes it.
    std::function<void(Marks&)> edit;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class ScoreWideEdits : public testing::TestWithParam<ScoreCase> {};

// Each edit is one undo step with its title, reaching both parts; undo gives back the bytes.
TEST_P(ScoreWideEdits, AreOneTitledUndoStep) {
    const ScoreCase& c = GetParam();
    Marks e;
    // The flute gets marks of the kinds the edits look for. The checks on its bars would fail if a
    // score pass stopped after the first part.
    e.Metronome(e.FluteBar(0), 0x1000, 4, 0, 100);
    e.Metronome(e.FluteBar(0), 0x2000, 4, 0, 140);
    e.Dynamic(e.FluteBar(1), 0x3000, 6, 50);
    e.Word(e.FluteBar(1), 0x4000, 5, 0);
    // Read after the unrecorded marks went in, so undoing the single step has to lead back to a
    // score that still has them.
    const Bytes before = lytest::SaveScore(e.Score());
    c.edit(e);
    // The score's methods open and close their own step; nothing here calls Begin.
    ASSERT_EQ(e.undo.GetGroupCount(), 1u);
    EXPECT_EQ(e.undo.GetGroup(0)->GetNameId(), c.title);
    const Bytes after = lytest::SaveScore(e.Score());
    // Without a change in the bytes the undo and redo comparisons below would prove nothing.
    EXPECT_NE(after, before);
    ASSERT_TRUE(e.undo.Undo());
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(Differences(after, lytest::SaveScore(e.Score())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoreWideEdits,
    testing::Values(
        ScoreCase{"ScaleTempo", CScore::kEditTempoName,
                  [](Marks& e) {
                      EXPECT_TRUE(e.Score().ScaleTempo(e.txn, 0.5));
                      // Middle 120 at factor 0.5: 100 + trunc(10.5) = 110 and 140 + trunc(-9.5) =
                      // 131.
                      EXPECT_EQ(QuarterTempos(e, e.FluteBar(0)), (std::vector<std::int32_t>{110, 131}));
                  }},
        ScoreCase{"ResetTempoChanges", CScore::kEditTempoName,
                  [](Marks& e) {
                      EXPECT_TRUE(e.Score().ResetTempoChanges(e.txn));
                      EXPECT_EQ(e.HiddenMetronome(), nullptr);
                      // The flute's two marks were added without the flag, so they go as well.
                      EXPECT_EQ(e.Nth<CTempoMarkChunk>(e.FluteBar(0)), nullptr);
                  }},
        ScoreCase{"ScaleVelocities", CScore::kChangeVelocityName,
                  [](Marks& e) { EXPECT_TRUE(e.Score().ScaleVelocities(e.txn, 0.5)); }},
        ScoreCase{"ResetVelocities", CScore::kChangeVelocityName,
                  [](Marks& e) {
                      EXPECT_TRUE(e.Score().ResetVelocities(e.txn));
                      // The slices of both parts are checked, leaving out those made up of rests,
                      // which have no velocity to compare.
                      for (CMeasure* m : {e.RightHand(0), e.FluteBar(0)})
                          for (int i = 0; auto* slice = e.Nth<CVerticalEventChunk>(m, i); ++i)
                              if (slice->CountVoices(true) > 0) EXPECT_EQ(slice->GetAverageVelocity(), 85);
                  }},
        ScoreCase{"SetDynamicSymbolProperties", CScore::kDynamicSymbolPropertiesName,
                  [](Marks& e) {
                      e.Score().SetDynamicSymbolProperties(e.txn, 100, 6);
                      EXPECT_EQ(e.Mezzopiano()->GetVolume(), 100);
                      EXPECT_EQ(e.Nth<CDynaSymbolChunk>(e.FluteBar(1))->GetVolume(), 100);
                  }},
        ScoreCase{"SetTempoProperties", CScore::kTempoPropertiesName,
                  [](Marks& e) {
                      e.Score().SetTempoProperties(e.txn, 90, 5);
                      EXPECT_EQ(e.Allegro()->GetTempo(), 90);
                      EXPECT_EQ(e.Nth<CTempoSymbolChunk>(e.FluteBar(1))->GetTempo(), 90);
                  }}),
    CaseName<ScoreCase>);

TEST(ScoreWideEdits, TitlesReadAsTheMenusShowThem) {
    // An id without a string becomes "" and so fails the comparison instead of reading an empty
    // optional.
    EXPECT_EQ(ly::LoadStringById(CScore::kChangeVelocityName).value_or(""), "Change velocity");
    EXPECT_EQ(ly::LoadStringById(CScore::kEditTempoName).value_or(""), "Edit tempo");
    EXPECT_EQ(ly::LoadStringById(CScore::kDynamicSymbolPropertiesName).value_or(""),
              "Dynamic symbol properties");
    EXPECT_EQ(ly::LoadStringById(CScore::kTempoPropertiesName).value_or(""), "Tempo properties");
}

TEST(ScoreWideEdits, NothingToChangeAnswersFalseAndRecordsNoStep) {
    Marks e;
    // This removes the unflagged mark and makes the only group; the calls after it must leave the
    // count at 1.
    EXPECT_TRUE(e.Score().ResetTempoChanges(e.txn));
    ASSERT_EQ(e.undo.GetGroupCount(), 1u);
    EXPECT_FALSE(e.Score().ResetTempoChanges(e.txn));
    EXPECT_FALSE(e.Score().ScaleTempo(e.txn, 0.5));
    // No dynamics mark of kind 12, no tempo word of kind 9: nothing recorded either.
    e.Score().SetDynamicSymbolProperties(e.txn, 100, 12);
    e.Score().SetTempoProperties(e.txn, 100, 9);
    EXPECT_EQ(e.undo.GetGroupCount(), 1u);
}

// ---------------------------------------------------------------- score tables

TEST(ScoreTables, AnotherScoresStylesAreMergedUndoably) {
    Marks e;
    CScore source;
    // The source starts as a copy of the target's styles, so all entries but the new one have an
    // equal in the target.
    source.SetTextStyles(e.Score().GetTextStyles());
    tagETextStyle chorus;
    chorus.SetName("Chorus");
    chorus.SetFaceName("Arial");
    chorus.font.lfHeight = -12;
    const int added = source.GetTextStyles().Add(chorus);
    const int before = e.Score().GetTextStyles().GetSize();
    std::vector<int> map;
    // The source merges its styles into the score given, and the map receives the target's index
    // for each source index.
    ExpectUndoRedoBytes(e, [&](Edited&) { source.ChangeTextStyles(e.Score(), e.txn, map); });
    ASSERT_EQ(int(map.size()), added + 1);
    for (int i = 0; i < added; ++i) EXPECT_EQ(map[std::size_t(i)], i);
    // The style the target lacks is appended, so it lands at the old size of the table.
    EXPECT_EQ(map[std::size_t(added)], before);
    EXPECT_EQ(e.Score().GetTextStyles().GetSize(), before);  // undone
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.Score().GetTextStyles().GetSize(), before + 1);
    EXPECT_STREQ(e.Score().GetTextStyles()[before].name, "Chorus");
}

TEST(ScoreTables, AnotherScoresVoicesAreMergedUndoably) {
    Marks e;
    CScore source;
    // The source table starts without entries, so the merge has exactly one voice to bring over.
    VoiceTable voices{VoiceTable::Empty{}};
    const int theremin = voices.AddNew();
    voices.entries[theremin].SetName("Theremin");
    voices.entries[theremin].program = 77;
    source.SetVoiceTable(voices);
    const int before = e.Score().GetVoiceTable().count;
    std::vector<int> map;
    ExpectUndoRedoBytes(e, [&](Edited&) { source.ChangeVoiceTable(e.Score(), e.txn, map); });
    // One source voice gives one map entry, pointing just past the voices the score already had.
    ASSERT_EQ(map, std::vector<int>{before});
    ASSERT_TRUE(e.undo.Redo());
    EXPECT_EQ(e.Score().GetVoiceTable().count, before + 1);
    EXPECT_EQ(e.Score().GetVoiceTable().GetName(before), "Theremin");
}

}  // namespace
