#pragma once
// What a new score document asks of the recognition engine: the run that recognises the pages
// the recognition dialog chose into a score. The engine installs itself as a service; without
// one nothing can be recognised.
#include <cstdint>

#include "platform/services.h"

class CMultithreadProgressJob;
class CRecogList;
class CScore;

// What a recognition run sums up for its document.
struct RecognitionStatistics {
    std::int32_t counters[5] = {};
    std::int32_t minimum = 0x7FFFFFFF;
    std::int32_t more[2] = {};
};

namespace ly {

class IRecognitionEngine {
public:
    virtual ~IRecognitionEngine() = default;
    // Recognises the pages of JOBS into SCORE on the threads of JOB (one progress line each),
    // counting finished pages into JOB; on success adds the run's figures to STATISTICS.
    // Non-zero on success.
    virtual int Recognize(CScore& score, CRecogList& jobs, CMultithreadProgressJob& job,
                          RecognitionStatistics& statistics) = 0;
};

struct RecognitionEngineService {
    using Value = IRecognitionEngine*;
};

}  // namespace ly
