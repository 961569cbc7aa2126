#pragma once
// The writers behind the NIFF and FFIN exporters, installed as application services; while none
// is installed, the exporters write nothing and tell their callers that the format is not
// available.
#include <array>
#include <string>

#include "platform/services.h"

class CScore;

namespace ly {

class INiffFfinWriter {
public:
    virtual ~INiffFfinWriter() = default;
    // One FFIN file for the whole score.
    virtual bool WriteFfin(CScore& score, const std::string& path) = 0;
    // One NIFF file per score part; stops at the first error.
    virtual bool WriteNiff(CScore& score, const std::string& path, bool version,
                           const std::array<bool, 3>& variants) = 0;
};

struct NiffFfinWriterService {
    using Value = INiffFfinWriter*;
};

}  // namespace ly
