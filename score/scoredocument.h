#pragma once
// What the score model needs of the score document that owns it: the edit-side services
// (object-id counter, undo list, edit transaction) and what loading a score uses.
#include <cstdint>

#include "operations/document_seams.h"

class CDC;

namespace ly {

class IScoreDocument : public IEditDocument {
public:
    ~IScoreDocument() override = default;
    // A device context of the window of the document's first view, for measuring texts; null
    // when the document has no view. Given back with ReleaseMeasureDC.
    virtual CDC* GetMeasureDC() { return nullptr; }
    virtual void ReleaseMeasureDC(CDC* dc) {}
};

}  // namespace ly
