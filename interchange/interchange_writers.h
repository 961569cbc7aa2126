#pragma once
// The writers behind the exporters of the interchange formats. The MusicXML, NIFF and FFIN
// writers are installed as application services; while none is installed, the exporters write
// nothing and tell their callers that the format is not available.
#include <array>
#include <string>

#include "platform/services.h"

class CProgressJob;
class CScore;

namespace ly {

class IMusicXmlWriter {
public:
    virtual ~IMusicXmlWriter() = default;
    // Writes score part PART_INDEX of SCORE as a MusicXML 1.1 partwise file for PATH; reports its
    // own errors. False when the file could not be written.
    virtual bool WritePart(CProgressJob* job, CScore& score, const std::string& path, int partIndex) = 0;
};

class INiffFfinWriter {
public:
    virtual ~INiffFfinWriter() = default;
    // One FFIN file for the whole score.
    virtual bool WriteFfin(CScore& score, const std::string& path) = 0;
    // One NIFF file per score part; stops at the first error.
    virtual bool WriteNiff(CScore& score, const std::string& path, bool version,
                           const std::array<bool, 3>& variants) = 0;
};

struct MusicXmlWriterService {
    using Value = IMusicXmlWriter*;
};

struct NiffFfinWriterService {
    using Value = INiffFfinWriter*;
};

}  // namespace ly
