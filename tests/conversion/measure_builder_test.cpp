// The measure builder: values, rests, voices, ties, keys and lyrics written from MIDI measures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/score_pools.h"
#include "midi/conversion/midi_conversion.h"
#include "score/system.h"
#include "tests/conversion/conversion_fixture.h"
#include "tests/support/score_grid.h"

using namespace convtest;

namespace {

// Track 1 of a file written bar by bar into a one-staff score of as many bars.
struct Built : Symbols {
    Built(const std::vector<Ev>& conductor, const std::vector<Ev>& notes, int bars)
        : file(File(conductor, {notes})), grid(1, bars), txn(&grid.doc, nullptr, &grid.doc.counter) {}

    void Build(int maxVoice, int transposition = 0) {
        ASSERT_TRUE(file.ok);
        txn.Begin(0);
        std::vector<std::pair<CMidiMeasure*, CMeasure*>> cells;
        int bar = 0;
        for (CMidiMeasure* m = file.Track(1)->GetFirstMeasure(); m && bar < grid.grid->GetSystemCount();
             m = m->GetNext(), ++bar) {
            grid.Bar(bar)->SetTimeSignature(txn, m->GetSystem()->GetNumerator(),
                                            m->GetSystem()->GetDenominator());
            AssignMidiVoices(*m, maxVoice);
            cells.emplace_back(m, grid.Bar(bar)->GetMeasure(0));
        }
        for (auto [m, measure] : cells)
            EXPECT_TRUE(BuildScoreMeasureFromMidi(*m, *measure, txn, kBuildAll, transposition, pairs));
        CreateScoreTiesFromPairs(txn, pairs);
        txn.End();
    }
    CMeasure* M(int bar) const { return grid.Bar(bar)->GetMeasure(0); }

    MidiFile file;
    ScorePools pools;
    lytest::ScoreGrid<perftest::Document> grid;
    CEditTransaction txn;
    MidiTiePairs pairs;
};

struct RhythmCase {
    const char* name;
    int numerator, denominator;
    std::vector<Ev> notes;
    int maxVoice;
    const char* bar0;
};

}  // namespace

// Positions in 1/512 of a whole note (a quarter is 128), values as codes (2 whole, 3 half, 4
// quarter, 5 eighth) with dots, R a rest, ~ tied on.
TEST(MeasureBuilder, ValuesRestsAndVoices) {
    const RhythmCase cases[] = {
        {"a quarter and a half at the bar's start: a dotted quarter", 4, 4, Note(0, 180, 60), 3,
         "0:0 4. 192:0 R5 256:0 R3"},
        {"five eighths: a half tied to an eighth", 4, 4, Note(0, 300, 60), 3, "0:0 3~ 256:0 5 320:0 R4."},
        {"different lengths from one start: two voices", 4, 4, Cat({Note(0, 480, 64), Note(0, 240, 60)}), 1,
         "0:0 2 0:1 3 256:1 R3"},
        {"one chord of equal lengths stays in one voice", 4, 4, Cat({Note(0, 240, 64), Note(0, 240, 60)}), 1,
         "0:0 3 256:0 R3"},
        {"with one voice asked for, a note the voice cannot hold takes a second one", 4, 4,
         Cat({Note(0, 480, 64), Note(0, 240, 60)}), 0, "0:0 2 0:1 3 256:1 R3"},
        {"a chord spreads into the voice that is silent when it starts", 4, 4,
         Cat({Note(0, 120, 72), Note(0, 240, 60), Note(240, 240, 67), Note(240, 240, 64)}), 1,
         "0:0 4 0:1 3 128:0 R4 256:0 3 256:1 3"},
        {"five quarters fill a 5/4 bar: a whole tied to a quarter", 5, 4, Note(0, 600, 60), 3,
         "0:0 2~ 512:0 4"},
        {"6/8: a dotted quarter on the second beat after an eighth rest", 6, 8, Note(180, 180, 60), 3,
         "0:0 R4. 192:0 4."},
        {"6/8: an eighth, a quarter across the first grid line", 6, 8, Note(60, 120, 60), 3,
         "0:0 R5 64:0 4 192:0 R4."},
    };
    for (const RhythmCase& c : cases) {
        SCOPED_TRACE(c.name);
        Built b({TimeSig(0, c.numerator, c.denominator)}, c.notes, 1);
        b.Build(c.maxVoice);
        EXPECT_EQ(Describe(b.M(0)), c.bar0);
        EXPECT_TRUE(b.M(0)->IsShown());
    }
}

// Five notes of five lengths from one start: four voices hold four, the fifth is counted as left
// out, never dropped unseen.
TEST(MeasureBuilder, ANoteNoVoiceCanHoldIsCounted) {
    Built b({TimeSig(0, 4, 4)},
            Cat({Note(0, 480, 60), Note(0, 360, 62), Note(0, 240, 64), Note(0, 120, 65), Note(0, 60, 67)}),
            1);
    ASSERT_TRUE(b.file.ok);
    int leftOut = 0;
    EXPECT_EQ(AssignMidiVoices(*b.file.Track(1)->GetFirstMeasure(), 1, &leftOut), 0xFu);
    EXPECT_EQ(leftOut, 1);
}

TEST(MeasureBuilder, AMeasureWithoutNotesGetsAHiddenWholeRest) {
    // A text in the second bar makes the file two bars long.
    Built b({TimeSig(0, 4, 4), Text(600, 1, "end")}, Note(0, 480, 60), 2);
    b.Build(3);
    ASSERT_EQ(b.file.Track(1)->GetMeasureCount(), 2);
    EXPECT_EQ(Describe(b.M(0)), "0:0 2");
    // The rest fills the bar from its start and stands in its middle.
    EXPECT_EQ(Describe(b.M(1)), "0:0 R2");
    ASSERT_EQ(b.M(1)->GetChunks().size(), 1u);
    EXPECT_EQ(b.M(1)->GetChunks()[0]->GetPosition(), 0x4000);
    EXPECT_FALSE(b.M(1)->IsShown());
}

TEST(MeasureBuilder, KeysAreSpelledInTheKeySignature) {
    struct Case {
        int key;
        int transposition;
        int steps;  // C of octave -1 is 0
        int alteration;
    } cases[] = {
        {3, 0, 35, 1},    // three sharps: C sharp
        {-2, 0, 36, -1},  // two flats: D flat
        {0, 2, 35, -1},   // C major written a tone lower: B flat major, where key 59 is C flat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Built b({TimeSig(0, 4, 4), KeySig(0, c.key)}, Note(0, 480, 61), 1);
        b.Build(3, c.transposition);
        CVerticalEventChunk* slice = nullptr;
        for (CMeasureChunk* chunk : b.M(0)->GetChunks())
            if ((slice = dynamic_cast<CVerticalEventChunk*>(chunk))) break;
        ASSERT_NE(slice, nullptr);
        auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0));
        ASSERT_NE(chord, nullptr);
        const CNoteChunk* head = chord->GetNotes().at(0);
        EXPECT_EQ(head->ComputeStep(), c.steps);
        EXPECT_EQ(head->ComputeAlteration(), c.alteration);
    }
}

TEST(MeasureBuilder, ANoteTiedAcrossTheBarLineBecomesTiedNotes) {
    // A whole note from beat 3 to beat 3 of the next bar: a tie chain in the MIDI track.
    Built b({TimeSig(0, 4, 4)}, Note(240, 480, 67), 2);
    b.Build(3);
    EXPECT_EQ(Describe(b.M(0)), "0:0 R3 256:0 3~");
    EXPECT_EQ(Describe(b.M(1)), "0:0 3 256:0 R3");
    ASSERT_EQ(b.pairs.size(), 1u);
    // The same key just after the bar line, without a tie link, stays untied.
    Built apart({TimeSig(0, 4, 4)}, Cat({Note(240, 240, 67), Note(480, 240, 67)}), 2);
    apart.Build(3);
    EXPECT_EQ(Describe(apart.M(0)), "0:0 R3 256:0 3");
    EXPECT_TRUE(apart.pairs.empty());
}

TEST(MeasureBuilder, LyricsWordsHyphensAndExtenders) {
    Built b({TimeSig(0, 4, 4)},
            Cat({Note(0, 120, 60),
                 Note(120, 120, 62),
                 Note(240, 120, 64),
                 Note(360, 120, 65),
                 {Lyric(0, "Hal"), Lyric(120, "lo "), Lyric(240, "sun"), Lyric(360, "")}}),
            1);
    b.Build(3);
    std::vector<std::string> words;
    for (CMeasureChunk* chunk : b.M(0)->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) {
            const LyricSyllable s = slice->GetLyric(0);
            words.push_back(s.text + s.separator);
        }
    EXPECT_EQ(words, (std::vector<std::string>{"Hal-", "lo ", "sun_", "__"}));

    // A syllable that brings its own hyphen keeps one.
    Built h({TimeSig(0, 4, 4)},
            Cat({Note(0, 120, 60), Note(120, 120, 62), {Lyric(0, "Hal-"), Lyric(120, "lo ")}}), 1);
    h.Build(3);
    words.clear();
    for (CMeasureChunk* chunk : h.M(0)->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) {
            const LyricSyllable s = slice->GetLyric(0);
            words.push_back(s.text + s.separator);
        }
    ASSERT_GE(words.size(), 2u);  // (the rest after them has no syllable)
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 2),
              (std::vector<std::string>{"Hal-", "lo "}));
}
