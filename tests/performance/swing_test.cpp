// Swing playback: beamed eighth pairs play long-short (2 : 1) in every track that takes the
// document's style, the notation and the written times stay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "midi/model/midifilewriter.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/swing.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/beam.h"
#include "symbols/note.h"
#include "tests/performance/linked_score.h"

namespace swing_test {

using perftest::LinkedScore;

constexpr int kEighth = CDurationChunk::kEighth;
constexpr int kQuarter = CDurationChunk::kQuarter;
constexpr int kHalf = CDurationChunk::kHalf;
constexpr std::int32_t kStep = 0x88000 + 5;
// Slice positions: a 4/4 bar is 0x8000, an eighth 0x1000 (60 ticks at 120 per quarter).
constexpr std::int32_t At(int eighths) { return eighths * 0x1000; }

// One staff in 4/4 over two bars, 120 ticks per quarter.
struct Swing : ::testing::Test {
    LinkedScore s{1, 2};
    CEditTransaction direct{&s.grid.doc, nullptr, &s.grid.doc.counter};

    void SetUp() override { s.AddTime(0, 4, 4); }
    CStemChunk* Chord(int bar, int eighths, int type, int dots = 0) {
        CStemChunk* chord = s.AddChord(0, bar, At(eighths), type, {kStep}, dots);
        EXPECT_NE(chord, nullptr);
        return chord;
    }
    void Beam(const std::vector<CStemChunk*>& stems) {
        CBeamChunkData* beam = CreateBeamData(direct, s.grid.Staff(0));
        for (CStemChunk* stem : stems) AssociateWithLongChunk(direct, beam, stem);
        s.grid.Staff(0)->RefreshLongChunks();
    }
    void Tie(CStemChunk* from) {
        s.Transaction().Begin(0);
        EXPECT_NE(from->GetNotes().front()->CreateTieToNext(s.Transaction(), false), nullptr);
        s.Transaction().End();
    }
    void Link() {
        for (int bar = 0; bar < 2; ++bar) s.Measure(0, bar)->RecomputeTimes();
        s.Link();
    }
    void SetSwing(bool on) { s.midi.SetStyle(on ? new CStyleSwing : nullptr); }
    static CMidiNote* NoteOf(const CStemChunk* chord) { return ly::MidiNoteOf(*chord->GetNotes().front()); }
    CMidiMeasure* MidiBar(int bar) const {
        CMidiMeasure* m = s.midi.GetPart(0)->GetTrack(1)->GetFirstMeasure();
        for (int b = 0; m && b < bar; ++b) m = m->GetNext();
        return m;
    }

    // How long a note sounds from its start: with the notes tied after it.
    static std::int32_t SoundingFrom(const CMidiNote& note) {
        std::int32_t total = 0;
        for (const CMidiNote* n = &note; n; n = n->GetTiedNext()) total += n->GetDuration();
        return total;
    }
    // Where a chord's note plays: bar, offset and length (with the pieces it is tied to).
    struct Played {
        const CStemChunk* chord;
        int bar;
        std::int32_t offset, duration;
    };
    void ExpectPlayed(const std::vector<Played>& rows, const char* what) {
        for (const Played& row : rows) {
            const CMidiNote* note = NoteOf(row.chord);
            ASSERT_NE(note, nullptr) << what;
            const int index = int(&row - rows.data());
            EXPECT_EQ(note->GetMeasure(), MidiBar(row.bar)) << what << " row " << index;
            EXPECT_EQ(note->GetOffset(), row.offset) << what << " row " << index;
            EXPECT_EQ(SoundingFrom(*note), row.duration) << what << " row " << index;
        }
    }
    // The written times of every note of the staff's track: notation never moves.
    std::vector<std::pair<std::int32_t, std::int32_t>> WrittenTimes(const std::vector<CStemChunk*>& chords) {
        std::vector<std::pair<std::int32_t, std::int32_t>> times;
        for (const CStemChunk* chord : chords) {
            const CMidiNote* note = NoteOf(chord);
            times.emplace_back(note ? note->GetWrittenTick() : -1, note ? note->GetWrittenDuration() : -1);
        }
        return times;
    }
    std::string WrittenExport(const char* name) {
        const std::string path =
            ::testing::TempDir() + std::to_string(::getpid()) + "-swing-" + name + ".mid";
        EXPECT_TRUE(CMidiFileWriter(&s.midi).Write(true, path));
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        return bytes;
    }
};

// Two beamed eighths: 4 x 60 / 3 = 80, the second 80 - 60 = 20 late for 2 x 60 / 3 = 40. Of three,
// only the first two; a quarter and an eighth without a beam stay, and so does a pair of bar 2
// without a beam.
TEST_F(Swing, BeamedEighthPairsPlayLongShort) {
    CStemChunk* a = Chord(0, 0, kEighth);
    CStemChunk* b = Chord(0, 1, kEighth);
    CStemChunk* c = Chord(0, 2, kEighth);
    CStemChunk* d = Chord(0, 3, kEighth);
    CStemChunk* e = Chord(0, 4, kEighth);
    CStemChunk* q = Chord(0, 5, kQuarter);
    CStemChunk* x = Chord(0, 7, kEighth);  // not beamed
    CStemChunk* u = Chord(1, 0, kEighth);
    CStemChunk* v = Chord(1, 1, kEighth);
    Beam({a, b});
    Beam({c, d, e});
    Link();
    const std::vector<Played> straight = {{a, 0, 0, 60},   {b, 0, 60, 60},  {c, 0, 120, 60},
                                          {d, 0, 180, 60}, {e, 0, 240, 60}, {q, 0, 300, 120},
                                          {x, 0, 420, 60}, {u, 1, 0, 60},   {v, 1, 60, 60}};
    ExpectPlayed(straight, "before");
    SetSwing(true);
    ExpectPlayed({{a, 0, 0, 80},
                  {b, 0, 80, 40},
                  {c, 0, 120, 80},
                  {d, 0, 200, 40},
                  {e, 0, 240, 60},
                  {q, 0, 300, 120},
                  {x, 0, 420, 60},
                  {u, 1, 0, 60},
                  {v, 1, 60, 60}},
                 "swing");
    // Rendering again changes nothing.
    MidiBar(0)->MarkChanged(true);
    s.midi.GetPart(0)->FlushUpdates(true);
    ExpectPlayed({{a, 0, 0, 80}, {b, 0, 80, 40}, {c, 0, 120, 80}, {d, 0, 200, 40}, {e, 0, 240, 60}}, "again");
    SetSwing(false);
    ExpectPlayed(straight, "straight again");
}

// An eighth pair with a tie on either note stays straight.
TEST_F(Swing, TiedPairsStayStraight) {
    CStemChunk* q = Chord(0, 0, kQuarter);
    CStemChunk* a = Chord(0, 2, kEighth);  // tied from the quarter
    CStemChunk* b = Chord(0, 3, kEighth);
    CStemChunk* c = Chord(0, 4, kEighth);
    CStemChunk* d = Chord(0, 5, kEighth);  // tied to the last quarter
    CStemChunk* r = Chord(0, 6, kQuarter);
    Beam({a, b});
    Beam({c, d});
    Tie(q);
    Tie(d);
    Link();
    SetSwing(true);
    ExpectPlayed({{a, 0, 120, 60}, {b, 0, 180, 60}, {c, 0, 240, 60}, {d, 0, 300, 180}, {r, 0, 360, 120}},
                 "tied");
}

// A beam that joins eighths of two voice slots pairs nothing; each slot walks its own chords.
TEST_F(Swing, VoicesPairOnlyWithinTheirSlot) {
    const auto second = [this](CStemChunk* beside) {
        auto* chord = new CStemChunk(++s.grid.doc.counter, kEighth, 0);
        EXPECT_TRUE(chord->AttachToSlice(beside->GetSlice()));
        chord->CreateNote(++s.grid.doc.counter, kStep - 4);
        EXPECT_EQ(chord->GetSlotIndex(), 1);
        return chord;
    };
    CStemChunk* a1 = Chord(0, 0, kEighth);
    CStemChunk* a2 = Chord(0, 1, kEighth);
    CStemChunk* b2 = second(a2);
    CStemChunk* a3 = Chord(0, 2, kEighth);
    CStemChunk* b3 = second(a3);
    CStemChunk* a4 = Chord(0, 3, kEighth);
    CStemChunk* b4 = second(a4);
    Beam({a1, b2});
    Beam({b3, b4});
    Link();
    SetSwing(true);
    ExpectPlayed({{a1, 0, 0, 60},
                  {a2, 0, 60, 60},
                  {b2, 0, 60, 60},
                  {a3, 0, 120, 60},
                  {b3, 0, 120, 80},
                  {a4, 0, 180, 60},
                  {b4, 0, 200, 40}},
                 "voices");
}

// The beam of three eighths E, F, G runs over the bar line: E (bar 1) and F (bar 2) are a pair,
// G stays. An edit of F re-renders bar 1 as well, an edit of E bar 2.
TEST_F(Swing, APairAcrossTheBarLine) {
    CStemChunk* h = Chord(0, 0, kHalf);
    CStemChunk* dq = Chord(0, 4, kQuarter, 1);
    CStemChunk* e = Chord(0, 7, kEighth);
    CStemChunk* f = Chord(1, 0, kEighth);
    CStemChunk* g = Chord(1, 1, kEighth);
    Beam({e, f, g});
    Link();
    SetSwing(true);
    const std::vector<Played> swung = {
        {h, 0, 0, 240}, {dq, 0, 240, 180}, {e, 0, 420, 80}, {f, 1, 20, 40}, {g, 1, 60, 60}};
    ExpectPlayed(swung, "swing");
    const CNoteChunk* heads[] = {f->GetNotes().front(), e->GetNotes().front()};
    for (const CNoteChunk* head : heads) {
        const_cast<CNoteChunk*>(head)->ChangeVelocity(direct, 99);
        EXPECT_EQ(ly::MidiNoteOf(*head)->GetOnVelocity(), 99);
        ExpectPlayed(swung, head == heads[0] ? "after an edit of F" : "after an edit of E");
        // E's tail in bar 2 is one piece, made once.
        int notes = 0;
        for (const CMidiTrackEvent* event : MidiBar(1)->GetEvents())
            if (NoteCast(const_cast<CMidiTrackEvent*>(event)) && event->GetStatusField() == kStatusNoteOn)
                ++notes;
        EXPECT_EQ(notes, 3);
    }
    SetSwing(false);
    ExpectPlayed({{e, 0, 420, 60}, {f, 1, 0, 60}, {g, 1, 60, 60}}, "straight");
}

// The document, its part and the staff's track hold the style, the conductor track does not;
// the written times and the "as written" file stay as they were.
TEST_F(Swing, TheStyleReachesTheNoteTracksAndLeavesTheWrittenTimes) {
    const struct {
        int bar, eighths, type;
    } placed[] = {{0, 0, kEighth}, {0, 1, kEighth}, {0, 2, kQuarter}, {0, 4, kQuarter}, {0, 6, kEighth},
                  {0, 7, kEighth}, {1, 0, kEighth}, {1, 1, kEighth},  {1, 2, kQuarter}, {1, 4, kHalf}};
    std::vector<CStemChunk*> chords;
    for (const auto& p : placed) chords.push_back(Chord(p.bar, p.eighths, p.type));
    Beam({chords[0], chords[1]});
    Beam({chords[5], chords[6], chords[7]});
    Link();
    const auto written = WrittenTimes(chords);
    // The straight baseline is rendered once more, as the style's installation renders.
    for (int bar = 0; bar < 2; ++bar) MidiBar(bar)->MarkChanged(false);
    s.midi.GetPart(0)->FlushUpdates(true);
    const std::string asWritten = WrittenExport("straight");
    auto* swing = new CStyleSwing;
    s.midi.SetStyle(swing);
    CMidiPart* part = s.midi.GetPart(0);
    EXPECT_EQ(s.midi.GetStyle(), swing);
    EXPECT_EQ(part->GetStyle(), swing);
    EXPECT_EQ(part->GetTrack(0)->GetStyle(), nullptr);
    EXPECT_EQ(part->GetTrack(1)->GetStyle(), swing);
    EXPECT_EQ(swing->GetReferenceCount(), 3);
    ASSERT_EQ(NoteOf(chords[0])->GetDuration(), 80);
    ASSERT_EQ(NoteOf(chords[6])->GetOffset(), 20);
    // The changed notes, in column then time order: the pair of bar 1, then the pair over the line.
    const std::vector<CMidiNote*> changed = {NoteOf(chords[0]), NoteOf(chords[1]), NoteOf(chords[5]),
                                             NoteOf(chords[6])};
    EXPECT_EQ(swing->GetChangedNotes(), changed);
    EXPECT_EQ(WrittenTimes(chords), written);
    EXPECT_EQ(WrittenExport("swing"), asWritten);
    s.midi.SetStyle(nullptr);
    EXPECT_EQ(part->GetTrack(1)->GetStyle(), nullptr);
    EXPECT_EQ(NoteOf(chords[0])->GetDuration(), 60);
    EXPECT_EQ(WrittenTimes(chords), written);
}

}  // namespace swing_test

namespace swing_test {

// The automatic drum track takes no style, whether it is made before or after the style comes.
TEST(SwingStyle, TheAutomaticDrumTrackTakesNoStyle) {
    for (bool drumsFirst : {true, false}) {
        LinkedScore s(1, 2);
        s.AddTime(0, 4, 4);
        s.Link();
        CMidiPart* part = s.midi.GetPart(0);
        if (drumsFirst) part->GetOrCreateDrumTrack();
        auto* swing = new CStyleSwing;
        s.midi.SetStyle(swing);
        CMidiTrack* drums = part->GetOrCreateDrumTrack();
        ASSERT_NE(drums, nullptr);
        EXPECT_EQ(drums->GetStyle(), nullptr) << drumsFirst;
        EXPECT_EQ(part->GetTrack(1)->GetStyle(), swing) << drumsFirst;
        // The document, the part and the staff's track.
        EXPECT_EQ(swing->GetReferenceCount(), 3) << drumsFirst;
        s.midi.SetStyle(nullptr);
    }
}

}  // namespace swing_test
