// Bars shorter than their time signature: a song that starts on an upbeat, and a bar cut short by
// a double bar whose upbeat opens the next system, play as long as they are written, so every
// later note of the recognised MIDI falls where the engraved song's own MIDI has it.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/recognition/recognised_midi.h"

namespace pickup_bars_test {

TEST(PickupBars, ARecognisedUpbeatKeepsEveryLaterNoteOnItsBeat) {
    const auto program = lytest::RecogniserBesideTests();
    if (program.empty()) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    std::map<std::string, double> words = lytest::ScoreRecognisedFixture(program, "pickup");
    // the upbeat g, then c e g | e c | d b | c: nine notes, each at its own time and pitch
    EXPECT_EQ(words["truth"], 9);
    EXPECT_EQ(words["found"], 9);
    EXPECT_EQ(words["matched"], 9);
}

TEST(PickupBars, ABarCutShortAndTheUpbeatAfterItMakeOneBar) {
    const auto program = lytest::RecogniserBesideTests();
    if (program.empty()) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    // Piano alone: upbeat, one full bar, a bar of three beats ending at a double bar; the next
    // system opens with the voice's one-beat upbeat, then a full bar and a last bar of three beats.
    // Notes: voice 1 + 4 + 1, right hand 1 + 4 + 2 + 2 + 1, left hand 2 + 2 + 2 + 1 = 23.
    std::map<std::string, double> words = lytest::ScoreRecognisedFixture(program, "late-voice");
    EXPECT_EQ(words["truth"], 23);
    EXPECT_EQ(words["found"], 23);
    EXPECT_EQ(words["matched"], 23);
}

}  // namespace pickup_bars_test
