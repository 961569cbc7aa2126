// The native score file: header, record loop, checks and linking of a whole score; a score that
// loads saves and loads again with the same parts, and its saved bytes settle.
#include <vector>

#include "fuzz/score_round_trip.h"
#include "fuzz/score_setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpScores();
    lyfuzz::LeaveUiThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lyfuzz::CheckScoreFile(std::vector<std::uint8_t>(data, data + size));
    return 0;
}
