#include "interchange/niff/niff_score_importer.h"

#include "interchange/niff/niff_import.h"

bool NiffScoreImporter::Import(CEditTransaction& transaction, CScore& score, const std::string& path) {
    // The import finishes the new part when it goes.
    CNiffImport import(&score);
    return import.Import(transaction, path) != 0;
}

NiffScoreImporter& NiffScoreImporter::Instance() {
    static NiffScoreImporter importer;
    return importer;
}
