// Whole MIDI documents converted into new scores: bars, staves, clefs, instruments, tempo marks,
// and a score's own MIDI converted back into the same notation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/score_pools.h"
#include "midi/conversion/midi_conversion.h"
#include "midi/model/quantizer.h"
#include "platform/interaction.h"
#include "platform/progress.h"
#include "score/barline.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/voicetable.h"
#include "symbols/clef.h"
#include "symbols/tempo_marks.h"
#include "tests/conversion/conversion_fixture.h"

using namespace convtest;

namespace {

// A new score filled from a MIDI document.
struct Converted : Symbols {
    Converted() {
        doc.score = &score;
        score.SetDocument(&doc);
        // No templates: every track names its own staff.
        score.GetVoiceTable() = VoiceTable(VoiceTable::Empty{});
    }

    bool Convert(CMidi& midi, int maxVoice = 3, int measuresPerLine = 0) {
        CMidiConversion context(&midi);
        EXPECT_EQ(CMidiConversion::Current(), &context);
        context.SetMaxVoice(maxVoice);
        context.SetMeasuresPerLine(measuresPerLine);
        return context.ConvertToScore(score);
    }
    CSystemManager* Grid(int part = 0) const { return score.GetPart(part)->GetGrid(); }
    CMeasure* M(int staff, int bar) const { return Grid()->GetSystem(bar)->GetMeasure(staff); }
    int ClefKind(int staff) const {
        auto* clef = dynamic_cast<CClefChunk*>(M(staff, 0)->GetStartClef());
        return clef ? clef->GetKind() : 0;
    }

    ScorePools pools;
    perftest::Document doc;
    CScore score;
};

std::vector<Ev> Quarters(std::initializer_list<int> keys, int channel = 0) {
    std::vector<Ev> out;
    int tick = 0;
    for (int key : keys) {
        for (const Ev& e : Note(tick, 120, key, channel)) out.push_back(e);
        tick += 120;
    }
    return out;
}

}  // namespace

TEST(MidiConversion, BarsStavesAndClefsByTheMeanKey) {
    MidiFile file(File({TimeSig(0, 3, 4), Tempo(0, 400000)},
                       {Quarters({60, 60, 60, 60, 60, 60, 60, 60, 60, 59}),  // mean 59.9
                        Quarters({60, 59, 61}),                              // mean 60
                        {Text(0, 3, "Empty")}}));
    ASSERT_TRUE(file.ok);
    Converted c;
    ASSERT_TRUE(c.Convert(file.doc.midi));
    ASSERT_EQ(c.score.GetPartCount(), 1);
    // Ten quarters in 3/4: four bars, each with its time signature; the last closes the piece.
    ASSERT_EQ(c.Grid()->GetSystemCount(), 4);
    ASSERT_EQ(c.Grid()->GetStaffCount(), 3);
    auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(c.Grid()->GetSystem(3)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 3);
    EXPECT_EQ(time->GetDenominator(), 4);
    EXPECT_EQ(c.ClefKind(0), CClefChunk::kBass);
    EXPECT_EQ(c.ClefKind(1), CClefChunk::kTreble);
    EXPECT_EQ(c.ClefKind(2), CClefChunk::kBass);
    // 400000 microseconds a quarter: 150 quarters a minute.
    EXPECT_EQ(c.score.GetDefaultQuarterBpm(), 150);
    EXPECT_EQ(Describe(c.M(0, 3)), "0:0 4 128:0 R3");
    EXPECT_EQ(Describe(c.M(1, 1)), "0:0 R2");
    EXPECT_FALSE(c.M(1, 1)->IsShown());
}

TEST(MidiConversion, TrackNamesInstrumentsAndThePercussionChannel) {
    MidiFile file(
        File({TimeSig(0, 4, 4)}, {Cat({{Text(0, 3, "Flute"), {0, {0xC1, 73}}}, Quarters({72, 74}, 1)}),
                                  Cat({{Text(0, 3, "Drums")}, Quarters({36, 38}, 9)})}));
    ASSERT_TRUE(file.ok);
    Converted c;
    ASSERT_TRUE(c.Convert(file.doc.midi));
    CStaff* flute = c.Grid()->GetStaff(0);
    EXPECT_EQ(flute->GetName(), "Flute");
    EXPECT_EQ(flute->GetAbbreviation(), "Flute");
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(flute->GetVoiceProgram(v), 73);
        EXPECT_EQ(flute->GetVoiceChannel(v), 1);
        CMidiInstrument* drum = c.Grid()->GetStaff(1)->GetVoiceInstrument(v, &c.doc);
        ASSERT_NE(drum, nullptr);
        EXPECT_EQ(drum->GetChannel(), 9);
        EXPECT_TRUE(drum->IsLocked());
    }
}

TEST(MidiConversion, TempoChangesBecomeTempoMarks) {
    MidiFile file(
        File({TimeSig(0, 4, 4), Tempo(0, 500000), Tempo(720, 400000)}, {Quarters({60, 62, 64, 65, 67, 69})}));
    ASSERT_TRUE(file.ok);
    Converted c;
    c.score.SetTitle("Old title");
    // Behind the progress dialog, with its text.
    ly::ScriptedInteractions script;
    CMidiConversion context(&file.doc.midi);
    ASSERT_TRUE(ConvertMidiToScore(context, c.score));
    EXPECT_EQ(c.score.GetTitle(), "");
    const auto runs = script.Records("Progress");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "MIDI to Score converting.\nPlease wait...");
    std::vector<std::string> found;
    for (int bar = 0; bar < c.Grid()->GetSystemCount(); ++bar)
        for (CMeasureChunk* chunk : c.M(0, bar)->GetChunks())
            if (auto* mark = dynamic_cast<CTempoMarkChunk*>(chunk)) {
                std::int32_t unit = 0, dots = 0, bpm = 0;
                mark->GetTempo(unit, dots, bpm);
                found.push_back(std::to_string(bar) + "@" + std::to_string(chunk->GetPosition()) + " " +
                                std::to_string(unit) + "=" + std::to_string(bpm));
            }
    // 120 at the start; 150 on the third beat of the second bar (half way: 0x4000).
    EXPECT_EQ(found, (std::vector<std::string>{"0@0 4=120", "1@16384 4=150"}));
    EXPECT_EQ(c.score.GetDefaultQuarterBpm(), 120);
}

TEST(MidiConversion, ACancelledJobStopsAtTheNextMeasureAndFails) {
    MidiFile file(File({TimeSig(0, 4, 4)}, {Quarters({60, 62, 64, 65, 67, 69, 71, 72, 74})}));
    ASSERT_TRUE(file.ok);
    Converted c;
    CProgressJob job([](CProgressJob*, void*) { return 0; }, nullptr);
    job.Cancel();
    CMidiConversion context(&file.doc.midi);
    EXPECT_FALSE(context.ConvertToScore(c.score, &job));
    // The part and its bars stay; no measure got its notes.
    ASSERT_EQ(c.score.GetPartCount(), 1);
    EXPECT_EQ(c.Grid()->GetSystemCount(), 3);
    EXPECT_EQ(Describe(c.M(0, 0)), "");
}

// A score's own MIDI converted back: the same values, rests, ties and keys bar by bar.
TEST(MidiConversion, AScoreComesBackFromItsMidi) {
    perftest::LinkedScore s(1, 3);
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    s.AddTime(0, 4, 4);
    // Bar 0: quarter, eighth, eighth, half tied into bar 1's quarter; bar 1: that quarter alone
    // (the converter fills the rest of the bar with one dotted half rest); bar 2: a dotted half
    // and a quarter.
    CStemChunk* q = s.AddChord(0, 0, 0, 4, {0});
    CStemChunk* e1 = s.AddChord(0, 0, 0x2000, 5, {1});
    CStemChunk* e2 = s.AddChord(0, 0, 0x3000, 5, {2});
    CStemChunk* h = s.AddChord(0, 0, 0x4000, 3, {3});
    CStemChunk* tied = s.AddChord(0, 1, 0, 4, {3});
    CStemChunk* dh = s.AddChord(0, 2, 0, 3, {4}, 1);
    CStemChunk* last = s.AddChord(0, 2, 0x6000, 4, {5});
    for (CStemChunk* chord : {q, e1, e2, h, tied, dh, last}) ASSERT_NE(chord, nullptr);
    s.Transaction().Begin(0);
    h->GetNotes()[0]->CreateTie(s.Transaction(), tied->GetNotes()[0], false);
    s.Transaction().End();
    s.Link();

    Converted c;
    ASSERT_TRUE(c.Convert(s.midi, 3));
    ASSERT_EQ(c.Grid()->GetSystemCount(), 3);
    EXPECT_EQ(Describe(c.M(0, 0)), "0:0 4 128:0 5 192:0 5 256:0 3~");
    EXPECT_EQ(Describe(c.M(0, 1)), "0:0 4 128:0 R3.");
    EXPECT_EQ(Describe(c.M(0, 2)), "0:0 3. 384:0 4");
    // The keys the score played are the keys written.
    CMidiTrack* track = s.midi.GetPart(0)->GetTrack(1);
    for (int bar = 0; bar < 3; ++bar) {
        std::vector<int> played;
        for (CMidiTrackEvent* e : track->GetMeasureByIndex(bar)->GetEvents())
            if (const CMidiNote* note = NoteCast(e)) played.push_back(note->GetKey());
        EXPECT_EQ(Keys(c.M(0, bar)), played) << bar;
    }
}

// The conversion works on a copy: the quantiser can lengthen its notes (the copy gives them new
// note-offs), and the document the copy came from keeps its own.
TEST(MidiWorkingCopy, ACopyTheQuantiserCanChangeWhileItsSourceStaysAsItWas) {
    // Format 1, 100 ticks per quarter: E4 for 90 ticks.
    const Bytes bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6,  0, 1,    0,  1,  0,  100,  //
                         'M', 'T', 'r', 'k', 0, 0, 0, 13, 0, 0x90, 64, 80, 90, 0x80, 64, 0, 0, 0xFF, 0x2F, 0};
    MidiFile file(bytes);
    ASSERT_TRUE(file.ok);
    std::unique_ptr<CMidiWorkingCopy> copy = CMidiWorkingCopy::Make(file.doc.midi);
    ASSERT_NE(copy, nullptr);
    CMidi& midi = copy->GetMidi();
    EXPECT_EQ(midi.GetTicksPerQuarter(), 100);
    EXPECT_EQ(midi.GetFileFormat(), 1);
    CMidiQuantizer quantizer;
    quantizer.QuantizeStartsAndEndsAllParts(midi, 25, 25);
    auto first = [](CMidi& m) {
        CMidiPart* part = m.GetPart(0);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            for (CMidiMeasure* measure = part->GetTrack(t)->GetFirstMeasure(); measure;
                 measure = measure->GetNext())
                for (CMidiTrackEvent* e : measure->GetEvents())
                    if (CMidiNote* n = NoteCast(e); n && n->GetStatusField() == kStatusNoteOn) return n;
        return static_cast<CMidiNote*>(nullptr);
    };
    ASSERT_NE(first(midi), nullptr);
    EXPECT_EQ(first(midi)->GetDuration(), 100);  // 90 ends nearest to 100
    ASSERT_NE(first(file.doc.midi), nullptr);
    EXPECT_EQ(first(file.doc.midi)->GetDuration(), 90);
}
