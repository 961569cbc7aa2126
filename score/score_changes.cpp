// What an applied operation changed, for the next layout of its part: the bar whose measure or
// chunk the operation's path reaches, or the whole part for anything that reaches beyond one
// bar's content (structure, signatures, barlines, spanning symbols, what cannot be told).
#include "operations/operation.h"
#include "records/typetags.h"
#include "score/chunk.h"
#include "score/chunk_ops.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"

namespace {

// Signatures, barlines and the pieces, data and markers of spanning symbols.
bool ReachesBeyondItsBar(TypeTag tag) {
    if (tag == tags::kClef || tag == tags::kKeySignature || tag == tags::kTimeSignature ||
        tag == tags::kBarline)
        return true;
    const char last = char(tag & 0xFF);
    return last == '-' || last == '~' || last == '[' || last == ']' || last == '^';
}

// Operations on a measure that change the grid's structure or another measure.
bool ChangesStructure(const COperation& operation) {
    return dynamic_cast<const COpMeasureCreate*>(&operation) ||
           dynamic_cast<const COpMeasureDel*>(&operation) ||
           dynamic_cast<const COpSwapMeasures*>(&operation) ||
           dynamic_cast<const COpMeasureChunkChangeMeasure*>(&operation);
}

// Operations on a bar that change only its own layout values.
bool ChangesOneBar(const COperation& operation) {
    return dynamic_cast<const COpSystemResize*>(&operation) ||
           dynamic_cast<const COpSystemFavSysParam*>(&operation);
}

}  // namespace

void CScore::BeforeApply(const COperation& operation) {
    changeChunkSeen_ = false;
    RecordChange(operation, false);
}

void CScore::AfterApply(const COperation& operation) { RecordChange(operation, true); }

void CScore::RecordChange(const COperation& operation, bool after) {
    auto wholeScore = [this] {
        for (CPart* part : parts_) part->GetLayoutChanges().MarkWholePart();
    };
    const auto* atom = OperationAs<CScoreAtomOperation>(&operation);
    if (!atom) return wholeScore();
    const auto& ids = atom->GetPathIds();
    CPart* part = ids[ly::kScoreLevelPart] ? FindPartById(ids[ly::kScoreLevelPart]) : nullptr;
    if (!part) {
        // A score-wide operation, or a part that is not (or no longer) there.
        if (ids[ly::kScoreLevelPart] == 0 || after) wholeScore();
        return;
    }
    ly::LayoutChanges& changes = part->GetLayoutChanges();
    CSystem* bar = ids[ly::kScoreLevelBar] ? part->FindSystemById(ids[ly::kScoreLevelBar]) : nullptr;
    if (ids[ly::kScoreLevelMeasure] == 0) {
        if (bar && ChangesOneBar(operation))
            changes.MarkBar(bar);
        else
            changes.MarkWholePart();
        return;
    }
    if (ChangesStructure(operation)) return changes.MarkWholePart();
    ly::IPathObject* owner = bar;
    if (!owner && ids[ly::kScoreLevelStaff])
        owner = dynamic_cast<ly::IPathObject*>(part->FindStaff(ids[ly::kScoreLevelStaff]));
    auto* measure = owner ? dynamic_cast<CMeasure*>(
                                owner->FindPathChild(ly::kScoreLevelMeasure, ids[ly::kScoreLevelMeasure]))
                          : nullptr;
    auto* measureBar = measure ? dynamic_cast<CSystem*>(measure->GetPathOwner(ly::kScoreLevelBar)) : nullptr;
    if (!measureBar) return changes.MarkWholePart();
    changes.MarkBar(measureBar);
    if (ids[ly::kScoreLevelChunk] == 0) return;
    // The chunk is there before a deletion and after an insertion; its kind says how far the
    // change reaches.
    const CScoreObject* chunk = measure->FindChunkById(ids[ly::kScoreLevelChunk]);
    if (chunk) {
        changeChunkSeen_ = true;
        if (ReachesBeyondItsBar(chunk->GetTypeTag())) changes.MarkWholePart();
    } else if (after && !changeChunkSeen_) {
        changes.MarkWholePart();
    }
}
