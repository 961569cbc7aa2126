#pragma once
// What the applied operations touched: the score they work on is told before and after each one
// runs, so that its next layout knows which bars changed; the document's MIDI data is told when a
// whole edit step has run, so that it renders what changed once.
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

// Implemented by a document's MIDI data: the work it puts off while operations run (measures whose
// notes changed, rendered again all at once) is done when an edit step, an undo or a redo is over.
class IDeferredEditWork {
public:
    virtual ~IDeferredEditWork() = default;
    virtual void FinishEditStep() = 0;
};

// An edit step, an undo or a redo of DOCUMENT (may be null) is over: its MIDI data does the work
// it put off.
void FinishEditStep(IEditDocument* document);

// Runs OPERATION (a group member by member, as the group runs them), telling the recorder of the
// score each operation works on; an operation without a score of its own (not a MIDI one) tells
// DOCUMENTSCORE's recorder. What Execute answers (true for a group).
bool ApplyOperation(COperation& operation, IPathObject* documentScore);

}  // namespace ly
