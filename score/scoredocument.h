#pragma once
// What the score model needs of the score document that owns it: the edit-side services
// (object-id counter, undo list, edit transaction) and what loading a score uses.
#include <cstdint>

#include "operations/document_seams.h"

namespace ly {

class IScoreDocument : public IEditDocument {
public:
    ~IScoreDocument() override = default;
};

}  // namespace ly
