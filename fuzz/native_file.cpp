// The native score file: header, record loop, checks and linking of a whole score; a score that
// loads saves and loads again with the same parts, and its saved bytes settle.
#include <vector>

#include "fuzz/score_round_trip.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpScoreLoading();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lytest::ScoreDocument doc;
    RecordReader reader(std::vector<std::uint8_t>(data, data + size), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) {
        lyfuzz::Check(score.GetPartCount() == 0, "a refused file left parts behind");
        return 0;
    }
    lyfuzz::CheckSavedScoreSettles(score);
    return 0;
}
