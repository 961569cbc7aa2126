#pragma once
// The score's importer of NIFF files (the application service that File > Open of a ".nif" file
// uses): one CNiffImport per file.
#include <string>

#include "score/interchange_seams.h"

class NiffScoreImporter : public ly::IScoreImporter {
public:
    bool Import(CEditTransaction& transaction, CScore& score, const std::string& path) override;
    // The one instance the program installs.
    static NiffScoreImporter& Instance();
};
