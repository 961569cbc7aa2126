// Tuplet passes: the text of every tuplet of a kind, hiding a run of tuplets, and the voices
// tuplets take after recognition. The tuplets are reached through their seam.
#include <string>
#include <vector>

#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system_manager.h"

namespace {

constexpr std::int32_t kPropertiesName = 44164;  // "Properties"

// A null tuplet is no match, so callers can pass the result of a failed dynamic_cast straight in.
bool IsKind(const ly::ITupletSymbol* tuplet, int number, int ratio) {
    return tuplet && tuplet->GetTupletNumber() == number && tuplet->GetTupletRatio() == ratio;
}

}  // namespace

// ---------------------------------------------------------------- staff

void CStaff::SetTupletText(CEditTransaction& transaction, int number, int ratio, const std::string& text) {
    // Walks a copy of longChunks_, so the loop's iterators stay valid whatever a text change does
    // to the list.
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_))
        if (auto* tuplet = dynamic_cast<ly::ITupletSymbol*>(object); IsKind(tuplet, number, ratio))
            tuplet->ChangeTupletText(transaction, text);
}

// Hides or shows like tuplets from the given one on, measure by measure. The run ends at the first
// later measure without a matching start marker: with matches in measures 3, 4 and 6 and a start
// in 3, those in 6 stay as they are.
void CStaff::ApplyToTupletRun(CEditTransaction& transaction, int number, int ratio,
                              ly::ILongChunkData* tuplet, bool hide) {
    // A null tuplet, one without a start anchor, or an anchor outside a measure ends the pass with
    // nothing changed.
    const CMeasureChunk* start = tuplet ? tuplet->GetStartAnchor() : nullptr;
    CMeasure* first = start ? start->GetMeasure() : nullptr;
    if (!first) return;
    for (CMeasure* measure = first; measure; measure = measure->GetNextInStaff()) {
        bool any = false;
        for (CMeasureChunk* chunk : ChunkList(measure->GetChunks())) {
            if (!chunk || chunk->GetTypeTag() != tags::kTupletStart) continue;
            // In the first measure only the markers from the given tuplet's on.
            if (measure == first && chunk->GetPosition() < start->GetPosition()) continue;
            auto* marker = dynamic_cast<ly::ILongChunkEnd*>(chunk);
            ly::ILongChunkData* data = marker ? marker->GetLongData() : nullptr;
            // The type tag alone is not enough: the marker must be the start one and lead to
            // tuplet data of the wanted number and ratio.
            if (!data || !marker->IsStartMarker() ||
                !IsKind(dynamic_cast<ly::ITupletSymbol*>(data), number, ratio))
                continue;
            // Set before the state test, so a tuplet already hidden or shown as wanted still keeps
            // the run going.
            any = true;
            if (data->IsFlagged() != hide) data->HideSymbol(transaction, hide);
        }
        // The first measure is exempt, so the walk reaches the second even when number and ratio
        // differ from the given tuplet's own.
        if (!any && measure != first) break;
    }
}

// Takes no transaction, unlike the passes above. The list is copied for the same reason as in
// SetTupletText.
void CStaff::ChooseTupletVoices() {
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_))
        if (auto* tuplet = dynamic_cast<ly::ITupletSymbol*>(object)) tuplet->ChooseVoice();
}

// ---------------------------------------------------------------- grid, part and score

void CSystemManager::SetTupletText(CEditTransaction& transaction, int number, int ratio,
                                   const std::string& text) {
    for (CStaff* staff : staves_)
        if (staff) staff->SetTupletText(transaction, number, ratio, text);
}

void CPart::SetTupletText(CEditTransaction& transaction, int number, int ratio, const std::string& text) {
    if (grid_) grid_->SetTupletText(transaction, number, ratio, text);
}

void CScore::SetTupletText(CEditTransaction& transaction, int number, int ratio, const std::string& text) {
    // One Begin and End pair encloses all parts. The part, grid and staff versions open nothing
    // themselves and rely on their caller for it.
    transaction.Begin(kPropertiesName);
    for (CPart* part : parts_)
        if (part) part->SetTupletText(transaction, number, ratio, text);
    transaction.End();
}
