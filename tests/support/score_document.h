#pragma once
// A score document for tests and fuzz targets: an object-id counter and nothing else.
#include <cstdint>

#include "score/scoredocument.h"

namespace lytest {

struct ScoreDocument : ly::CountingScoreDocument {};

}  // namespace lytest
