// Score files of the old layout: the first two bytes of the input pick a version from 264 to
// 511, the rest follows an "ENF " header of that version. A score that loads saves as a current
// file that loads again, and its saved bytes settle.
#include <vector>

#include "fuzz/score_round_trip.h"
#include "fuzz/score_setup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpScores();
    lyfuzz::LeaveUiThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned version = 264 + (unsigned(data[0]) << 8 | data[1]) % (512 - 264);
    std::vector<std::uint8_t> file = {'E', 'N', 'F', ' ', std::uint8_t(version >> 8), std::uint8_t(version)};
    file.insert(file.end(), data + 2, data + size);
    lyfuzz::CheckScoreFile(std::move(file));
    return 0;
}
