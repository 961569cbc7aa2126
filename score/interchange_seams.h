#pragma once
// What the score asks of the interchange formats: filling a score from a file of another program
// (a NIFF file). The interchange layer installs its importer; without one nothing is imported.
#include <string>

#include "platform/services.h"

class CEditTransaction;
class CScore;

namespace ly {

class IScoreImporter {
public:
    virtual ~IScoreImporter() = default;
    // Fills SCORE from the file at PATH, creating and adding its parts through TRANSACTION (which
    // records no undo history); reports its own errors. False when nothing could be imported.
    virtual bool Import(CEditTransaction& transaction, CScore& score, const std::string& path) = 0;
};

// The application service of the importer (none: importing fails).
struct ScoreImporterService {
    using Value = IScoreImporter*;
};

}  // namespace ly
