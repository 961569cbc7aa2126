#pragma once
// What the applied operations touched: the score they work on is told before and after each one
// runs, so that its next layout knows which bars changed.
#include "operations/document_seams.h"

class COperation;

namespace ly {

// Implemented by a score: it learns from each operation's path which of its objects changed.
class IChangeRecorder {
public:
    virtual ~IChangeRecorder() = default;
    virtual void BeforeApply(const COperation& operation) = 0;
    virtual void AfterApply(const COperation& operation) = 0;
};

// Runs OPERATION (a group member by member, as the group runs them), telling the recorder of the
// score each operation works on; an operation without a score of its own (not a MIDI one) tells
// DOCUMENTSCORE's recorder. What Execute answers (true for a group).
bool ApplyOperation(COperation& operation, IPathObject* documentScore);

}  // namespace ly
