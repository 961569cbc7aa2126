/*
 * Helpers that step from laid-out objects back to the score model, answering null when a link is
 * missing or an object has another type, so callers must test the result.
 */
#include "drawing/page_model_internal.h"

#include "drawing/line_staff.h"
#include "drawing/score_page.h"
#include "score/layout_seams.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"

namespace ly {

IBarlineChunk* StartBarline(const ILayoutBar* bar) {
    return bar ? dynamic_cast<IBarlineChunk*>(bar->GetBarline(true)) : nullptr;
}

IKeySignatureChunk* KeyOf(const CMeasure* measure) { return measure ? measure->GetKeySignature() : nullptr; }

// The row itself must exist; a null staff passes through the cast as null.
CStaff* StaffOf(const LineStaff& row) { return dynamic_cast<CStaff*>(row.GetStaff()); }

const CPart* PartOf(const ScorePage* page) {
    return page ? dynamic_cast<const CPart*>(page->GetPart()) : nullptr;
}
// Goes through PartOf, so a null page or a part that is not a CPart also ends in null here.
const CScore* ScoreOf(const ScorePage* page) {
    const CPart* part = PartOf(page);
    return part ? part->GetScore() : nullptr;
}

// With no score to reach, the fallback is returned directly; otherwise it is handed on with the id
// to the score's lookup.
std::int32_t DocumentSetting(const ScorePage* page, std::int32_t id, std::int32_t fallback) {
    const CScore* score = ScoreOf(page);
    return score ? score->GetPreferenceInt(id, fallback) : fallback;
}

}  // namespace ly
