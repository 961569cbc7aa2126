// A stave that a score's first page leaves out: the voice of a song enters on its second page,
// after a first page of piano alone. The pages' scores join into one part whose first-page bars
// never show the voice; the piano keeps its key there, so its notes sound as written.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/recognition/recognised_midi.h"

namespace late_staves_test {

TEST(LateStaves, TheFirstPageKeepsItsKeyWhenTheNextPageBringsAStave) {
    const auto program = lytest::RecogniserBesideTests();
    if (program.empty()) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    // A-flat major. Page 1: right hand 4 + 2, left hand 2 + 2; page 2: voice 4 + 2, right hand
    // 4 + 2, left hand 2 + 2: 26 notes, the A-flats, E-flats, D-flats and B-flats among them.
    std::map<std::string, double> words = lytest::ScoreRecognisedFixture(program, "late-voice-pages");
    EXPECT_EQ(words["truth"], 26);
    EXPECT_EQ(words["found"], 26);
    EXPECT_EQ(words["matched"], 26);
}

}  // namespace late_staves_test
