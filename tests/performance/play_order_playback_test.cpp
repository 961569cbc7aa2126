// Playing a score through the real timer library on its virtual clock: the notes that reach the
// output device are the notes of the play order (a repeat with first and second endings, then
// D.S. al Coda), each at its time, and a tie cut by the repeat is ended at the jump; an edit, its
// undo and its redo just before playing are heard as the score then stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "midi/model/midifilereader.h"
#include "midi/performance/player.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "tests/midi/midi_fixture.h"
#include "tests/midi/smf_bytes.h"
#include "tests/performance/linked_score.h"
#include "tests/performance/playback_rig.h"

namespace play_order_playback_test {

using perftest::LinkedScore;

constexpr int kWhole = CDurationChunk::kWhole;
constexpr int kHalf = CDurationChunk::kHalf;
constexpr int kQuarter = CDurationChunk::kQuarter;

// Steps of a staff without a clef: the bottom line sounds E4 (64), each step a white key.
constexpr std::int32_t Step(std::int32_t position) { return 0x88000 + position; }

// A note going on (true) or off, with its key and its time in milliseconds.
struct Heard {
    bool on;
    int key;
    std::int64_t ms;
    bool operator==(const Heard&) const = default;
};

std::string Describe(const std::vector<Heard>& heard) {
    std::string out;
    for (const Heard& h : heard)
        out += (h.on ? "+" : "-") + std::to_string(h.key) + "@" + std::to_string(h.ms) + " ";
    return out;
}

// The note-ons and note-offs among the messages sent, in the order they went out, timed from
// STARTUS on the clock.
std::vector<Heard> Notes(const std::vector<ly5SentMessage>& sent, std::int64_t startUs = 0) {
    std::vector<Heard> heard;
    for (const ly5SentMessage& m : sent) {
        const DWORD status = m.message & 0xF0, key = (m.message >> 8) & 0x7F,
                    velocity = (m.message >> 16) & 0x7F;
        if (status != 0x90 && status != 0x80) continue;
        heard.push_back({status == 0x90 && velocity > 0, static_cast<int>(key), (m.dueUs - startUs) / 1000});
    }
    return heard;
}

void AttachJump(CBarlineChunk* barline, int kind, std::uint32_t id) {
    auto* jump = new CJumpChunk(id, kind);
    jump->AttachToBarline(barline);
}

// Bars A-H in 4/4 at a quarter of 500000 microseconds (a bar lasts 2 s):
//   A |: B [1. C :| [2. D ] %E (To Coda) F (D.S. al Coda) (Coda) G H
// played A B C B D E F E G H. C's second half note is tied into D's first.
TEST(PlayOrderPlayback, TheDeviceHearsThePlayOrderWithRepeatsEndingsAndDalSegnoAlCoda) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(1, 0)) << rig.error;

    LinkedScore s(1, 8);
    s.AddTime(0, 4, 4);
    s.AddRepeatWithTwoEndings();
    AttachJump(s.Bar(3)->GetEndBarline(), CJumpChunk::kSegnoSign, ++s.grid.doc.counter);
    AttachJump(s.Bar(4)->GetEndBarline(), CJumpChunk::kToCoda, ++s.grid.doc.counter);
    AttachJump(s.Bar(5)->GetEndBarline(), CJumpChunk::kDalSegnoAlCoda, ++s.grid.doc.counter);
    AttachJump(s.Bar(5)->GetEndBarline(), CJumpChunk::kCoda, ++s.grid.doc.counter);

    struct Placed {
        int bar;
        std::int32_t position;
        int type;
        std::int32_t step;
    };
    // C4 E4 | D4 | F4 G4~ | G4 A4 | B4 | C5 | D5 | E5
    const Placed placed[] = {
        {0, 0x0000, kHalf, Step(-2)}, {0, 0x4000, kHalf, Step(0)},  {1, 0x0000, kWhole, Step(-1)},
        {2, 0x0000, kHalf, Step(1)},  {2, 0x4000, kHalf, Step(2)},  {3, 0x0000, kHalf, Step(2)},
        {3, 0x4000, kHalf, Step(3)},  {4, 0x0000, kWhole, Step(4)}, {5, 0x0000, kWhole, Step(5)},
        {6, 0x0000, kWhole, Step(6)}, {7, 0x0000, kWhole, Step(7)},
    };
    std::vector<CStemChunk*> chords;
    for (const Placed& p : placed) {
        chords.push_back(s.AddChord(0, p.bar, p.position, p.type, {p.step}));
        ASSERT_NE(chords.back(), nullptr);
    }
    for (int bar = 0; bar < 8; ++bar) s.Measure(0, bar)->RecomputeTimes();
    s.Transaction().Begin(0);
    ASSERT_NE(chords[4]->GetNotes().front()->CreateTieToNext(s.Transaction(), false), nullptr);
    s.Transaction().End();
    s.Link();

    s.midi.Play();
    ASSERT_TRUE(s.midi.IsPlaying());
    rig.Run(21000);
    EXPECT_FALSE(s.midi.IsPlaying());  // it stopped at the end

    // Bars start at A 0, B 2, C 4, B 6, D 8, E 10, F 12, E 14, G 16, H 18 seconds; at one time
    // the note ending goes before the note starting.
    const std::vector<Heard> expected = {
        {true, 60, 0},     {false, 60, 1000},  {true, 64, 1000}, {false, 64, 2000},   // A
        {true, 62, 2000},  {false, 62, 4000},                                         // B
        {true, 65, 4000},  {false, 65, 5000},  {true, 67, 5000}, {false, 67, 6000},   // C, tie cut
        {true, 62, 6000},  {false, 62, 8000},                                         // B
        {true, 67, 8000},  {false, 67, 9000},  {true, 69, 9000}, {false, 69, 10000},  // D
        {true, 71, 10000}, {false, 71, 12000},                                        // E
        {true, 72, 12000}, {false, 72, 14000},                                        // F
        {true, 71, 14000}, {false, 71, 16000},                                        // E
        {true, 74, 16000}, {false, 74, 18000},                                        // G
        {true, 76, 18000}, {false, 76, 20000},                                        // H
    };
    const std::vector<Heard> heard = Notes(rig.Sent(0));
    EXPECT_EQ(heard, expected) << "heard:    " << Describe(heard) << "\nexpected: " << Describe(expected);
}

// C4 D4 E4 F4 | G4 in 4/4 at a quarter of 500000 microseconds. The first chord is deleted, the
// deletion undone and redone, each as the last thing before Play: the device hears the bar as it
// then stands (without C4 the quarters close up to the start of the bar).
TEST(PlayOrderPlayback, AnEditItsUndoAndItsRedoAreHeardAtOnce) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(1, 0)) << rig.error;

    LinkedScore s(1, 2);
    s.AddTime(0, 4, 4);
    CStemChunk* first = s.AddChord(0, 0, 0x0000, kQuarter, {Step(-2)});
    ASSERT_NE(first, nullptr);
    for (int i = 1; i < 4; ++i) ASSERT_NE(s.AddChord(0, 0, i * 0x2000, kQuarter, {Step(i - 2)}), nullptr);
    ASSERT_NE(s.AddChord(0, 1, 0x0000, kWhole, {Step(2)}), nullptr);
    for (int bar = 0; bar < 2; ++bar) s.Measure(0, bar)->RecomputeTimes();
    s.Link();

    auto play = [&] {
        const std::int64_t start = rig.test->ClockNow();
        s.midi.Play();
        EXPECT_TRUE(s.midi.IsPlaying());
        rig.Run(4500);
        EXPECT_FALSE(s.midi.IsPlaying());
        return Notes(rig.Sent(0), start);
    };
    const std::vector<Heard> whole = {
        {true, 60, 0},     {false, 60, 500}, {true, 62, 500},   {false, 62, 1000}, {true, 64, 1000},
        {false, 64, 1500}, {true, 65, 1500}, {false, 65, 2000}, {true, 67, 2000},  {false, 67, 4000},
    };
    const std::vector<Heard> closedUp = {
        {true, 62, 0},    {false, 62, 500},  {true, 64, 500},  {false, 64, 1000},
        {true, 65, 1000}, {false, 65, 1500}, {true, 67, 2000}, {false, 67, 4000},
    };
    std::vector<Heard> heard = play();
    ASSERT_EQ(heard, whole) << "heard:    " << Describe(heard);

    CEditTransaction& transaction = s.Transaction();
    transaction.Begin(0);
    first->Delete(transaction);
    transaction.End();
    heard = play();
    EXPECT_EQ(heard, closedUp) << "deleted: " << Describe(heard);
    ASSERT_TRUE(s.grid.doc.undo.Undo());
    heard = play();
    EXPECT_EQ(heard, whole) << "undone:  " << Describe(heard);
    ASSERT_TRUE(s.grid.doc.undo.Redo());
    heard = play();
    EXPECT_EQ(heard, closedUp) << "redone:  " << Describe(heard);
}

// A document read from a MIDI file (no score, so no play order) plays its columns as they stand:
// a format 0 file at 96 ticks a quarter and 600000 microseconds a quarter, C4 for a quarter,
// then D4 and E4 together for a half note after a quarter's rest.
TEST(PlayOrderPlayback, AMidiFilePlaysAsItStands) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(1, 0)) << rig.error;
    miditest::Document doc;
    const miditest::Bytes file = miditest::Cat({
        miditest::Header(0, 1, 96),
        miditest::Track({0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,      // 600000 us
                         0x00, 0x90, 60,   100,  0x60, 0x80, 60,   0,   // C4 for a quarter
                         0x60, 0x90, 62,   90,   0x00, 0x90, 64,   90,  // a quarter on: D4 and E4
                         0x81, 0x40, 0x80, 62,   0,    0x00, 0x80, 64, 0, 0x00, 0xFF, 0x2F, 0x00}),
    });
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    ASSERT_TRUE(reader.Read(&doc.midi)) << reader.GetErrorText();

    doc.midi.Play();
    ASSERT_TRUE(doc.midi.IsPlaying());
    rig.Run(3000);
    EXPECT_FALSE(doc.midi.IsPlaying());
    // A quarter lasts 600 ms; notes ending at one time may end in any order.
    const std::vector<Heard> expected = {
        {true, 60, 0},    {false, 60, 600},  {true, 62, 1200},
        {true, 64, 1200}, {false, 62, 2400}, {false, 64, 2400},
    };
    std::vector<Heard> heard = Notes(rig.Sent(0));
    std::sort(heard.begin(), heard.end(), [](const Heard& a, const Heard& b) {
        return std::tuple(a.ms, a.on, a.key) < std::tuple(b.ms, b.on, b.key);
    });
    EXPECT_EQ(heard, expected) << "heard:    " << Describe(heard) << "\nexpected: " << Describe(expected);
}

}  // namespace play_order_playback_test
