// The hints that playback sends to the views: the highlight of a sounding note and the position.
#include <gtest/gtest.h>

#include <vector>

#include "midi/model/midibase.h"
#include "midi/model/midinote.h"
#include "symbols/note.h"
#include "tests/midi/midi_fixture.h"

namespace play_hints_test {

using miditest::Document;

// A note and the next note tied to it, each linked to a note head of its own.
struct TiedPair : ::testing::Test {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiNote* first = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 360, 120);
    CMidiNote* second = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 0, 60);
    CNoteChunk firstHead{1, 0x88004, 0};
    CNoteChunk secondHead{2, 0x88004, 0};

    void SetUp() override {
        part->GetTrack(1)->GetFirstMeasure()->AddEvent(first);
        part->GetTrack(1)->GetLastMeasure()->AddEvent(second);
        first->SetPeer(&firstHead);
        second->SetPeer(&secondHead);
    }
};

TEST_F(TiedPair, ANoteOnCarriesItsNoteAndHead) {
    const MidiPosition position{nullptr, first, 1};
    const CPlayHighlight on(position, true);
    EXPECT_EQ(on.GetKind(), 1);
    EXPECT_EQ(on.GetPosition().event, first);
    EXPECT_EQ(on.GetPosition().count, 1);
    EXPECT_EQ(on.GetEvent(), first);
    EXPECT_EQ(on.GetNote(), first);
    EXPECT_EQ(on.GetChunk(), &firstHead);
    EXPECT_TRUE(on.IsOn());
}

// A view unhighlights what the note-on highlighted: the note-off names the note it ends.
TEST_F(TiedPair, ANoteOffCarriesTheNoteItEnds) {
    ASSERT_NE(first->GetEnd(), nullptr);
    const CPlayHighlight alone(MidiPosition{nullptr, first->GetEnd(), 1}, false);
    EXPECT_EQ(alone.GetEvent(), first->GetEnd());
    EXPECT_EQ(alone.GetNote(), first);
    EXPECT_EQ(alone.GetChunk(), &firstHead);
    EXPECT_FALSE(alone.IsOn());
    // Tied, the chain sounds from the first note; the last note's note-off ends it.
    first->SetTiedNext(second);
    ASSERT_NE(second->GetEnd(), nullptr);
    const CPlayHighlight chain(MidiPosition{nullptr, second->GetEnd(), 1}, false);
    EXPECT_EQ(chain.GetNote(), first);
    EXPECT_EQ(chain.GetChunk(), &firstHead);
}

TEST(PlayHighlight, AnEventThatIsNoNoteCarriesNoNote) {
    auto* tempo = new CMidiTempo(7);
    const CPlayHighlight hint(MidiPosition{nullptr, tempo, 1}, true);
    EXPECT_EQ(hint.GetEvent(), tempo);
    EXPECT_EQ(hint.GetNote(), nullptr);
    EXPECT_EQ(hint.GetChunk(), nullptr);
    delete tempo;
    const CPlayHighlight marker(MidiPosition{}, false);
    EXPECT_EQ(marker.GetNote(), nullptr);
}

TEST(PlayTimeHint, EachPartHasItsPositionAndNoPartHasNone) {
    Document doc;
    CMidiPart* a = doc.MakePart(2, 1);
    CMidiPart* b = doc.MakePart(2, 1);
    Document other;
    CMidiPart* elsewhere = other.MakePart(2, 1);
    const CPlayTimeHint hint(&doc.midi, {480, -2}, 960, true, false, true);
    EXPECT_EQ(hint.GetKind(), 2);
    EXPECT_EQ(hint.GetMidi(), &doc.midi);
    EXPECT_EQ(hint.GetPartPosition(a), 480);
    EXPECT_EQ(hint.GetPartPosition(b), -2);
    EXPECT_EQ(hint.GetPartPosition(nullptr), -1);
    EXPECT_EQ(hint.GetPartPosition(elsewhere), -1);
    EXPECT_EQ(hint.GetPosition(), 960);
    EXPECT_TRUE(hint.IsPlaying());
    EXPECT_FALSE(hint.IsShuttle());
    EXPECT_TRUE(hint.IsForward());
    // A part the positions do not reach has none.
    CMidiPart* c = doc.MakePart(2, 1);
    EXPECT_EQ(hint.GetPartPosition(c), -1);
}

}  // namespace play_hints_test
