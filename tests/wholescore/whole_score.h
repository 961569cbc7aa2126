#pragma once
// The whole score of the round-trip test, for the other tests of this folder.
#include <cstdint>
#include <vector>

#include "tests/score/grid_fixture.h"

class CScore;

namespace wholescore {

// Two parts with every kind of record the program knows (the grid must be 3 staves by 4 bars).
void BuildScore(gridtest::Grid& g);
// Beams, slurs and ties over BuildScore's music.
void BuildSpans(gridtest::Grid& g);

}  // namespace wholescore
