// A drum style taken from the notes of a range of measures: which notes, their places in beats
// and thousandths of a beat, the length of a tie chain, the pattern's beats and measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "midi/model/drum_capture.h"
#include "midi/model/midinote.h"
#include "score/drum_data.h"
#include "tests/midi/midi_fixture.h"

namespace {

using miditest::Document;

// A part of two tracks besides the conductor and four 4/4 columns of 480 ticks (120 a beat).
struct DrumCapture : testing::Test {
    DrumCapture() {
        part = doc.MakePart(3, 4);
        drums = doc.midi.CreateInstrumentForChannel(9);
        muted = doc.midi.CreateInstrumentForChannel(3);
        muted->SetMute(true);
    }
    CMidiNote* Note(int track, int column, int key, int offset, int duration, int velocity = 100,
                    CMidiInstrument* instrument = nullptr) {
        auto* n = new CMidiNote(doc.midi.NextObjectId(), key, velocity, offset, duration);
        part->GetTrack(track)->GetMeasureByIndex(column)->AddEvent(n);
        n->SetInstrumentOne(instrument ? instrument : drums);
        return n;
    }
    Document doc;
    CMidiPart* part = nullptr;
    CMidiInstrument* drums = nullptr;
    CMidiInstrument* muted = nullptr;
};

TEST_F(DrumCapture, TheNotesOfTheRangeBecomeStrokes) {
    Note(1, 0, 35, 0, 120);                    // before the range
    Note(1, 1, 36, 0, 120, 110);               // a beat long on the first beat
    Note(1, 1, 38, 240, 60, 90);               // half a beat on the third
    Note(2, 1, 42, 420, 30, 70);               // the second half of the fourth beat, on the other track
    Note(1, 1, 40, 120, 60, 90, muted);        // its instrument plays not
    CMidiNote* held = Note(1, 2, 49, 0, 480);  // tied over into the next column
    CMidiNote* rest = Note(1, 3, 49, 0, 480);
    held->SetTiedNext(rest);
    Note(1, 3, 51, 240, 60);  // after the range

    CDrumData style("Taken");
    ASSERT_TRUE(CaptureDrumPattern(doc.midi, nullptr, 2, 2, style));
    const std::vector<DrumEvent> expected = {
        {0, 0, 0, 36, 1000, 110},
        {0, 2, 0, 38, 500, 90},
        {0, 3, 500, 42, 250, 70},
        {1, 0, 0, 49, 8000, 100},  // the whole chain: eight beats
    };
    std::vector<DrumEvent> taken = style.GetEvents();
    std::sort(taken.begin(), taken.end(), [](const DrumEvent& a, const DrumEvent& b) {
        return std::tie(a.measure, a.beat, a.fraction, a.key) <
               std::tie(b.measure, b.beat, b.fraction, b.key);
    });
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(style.GetBeats(), 4);
    EXPECT_EQ(style.GetMeasures(), 2);

    // One track only.
    CDrumData one("One");
    ASSERT_TRUE(CaptureDrumPattern(doc.midi, part->GetTrack(2), 2, 1, one));
    ASSERT_EQ(one.GetEvents().size(), 1u);
    EXPECT_EQ(one.GetEvents()[0].key, 42);
}

TEST_F(DrumCapture, RangesWithoutStrokesOrMeasures) {
    Note(1, 0, 36, 0, 120);
    const struct {
        const char* name;
        int begin, length;
        bool captured;
    } rows[] = {
        {"no notes there", 2, 3, true},
        {"no measure 0", 0, 1, false},
        {"past the last", 5, 1, false},
        {"no length", 1, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CDrumData style("Empty");
        EXPECT_EQ(CaptureDrumPattern(doc.midi, nullptr, row.begin, row.length, style), row.captured);
        EXPECT_FALSE(style.HasEvents());
        EXPECT_EQ(style.GetMeasures(), row.captured ? row.length : 1);
    }
    // A range that runs past the last column ends with the part.
    CDrumData style("Long");
    Note(1, 3, 38, 470, 10);
    ASSERT_TRUE(CaptureDrumPattern(doc.midi, nullptr, 4, 9, style));
    ASSERT_EQ(style.GetEvents().size(), 1u);
    EXPECT_EQ(style.GetEvents()[0].fraction, 916);
}

// A stroke held longer than its 16 bits count keeps the longest length they hold.
TEST_F(DrumCapture, AVeryLongStrokeKeepsTheLongestLength) {
    Note(1, 0, 36, 0, 9000);  // 75 beats
    CDrumData style("Long");
    ASSERT_TRUE(CaptureDrumPattern(doc.midi, nullptr, 1, 1, style));
    ASSERT_EQ(style.GetEvents().size(), 1u);
    EXPECT_EQ(style.GetEvents()[0].duration, 65535);
}

}  // namespace
