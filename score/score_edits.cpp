// Score-wide edits and questions asked of every part.
#include <algorithm>

#include "operations/edit_transaction.h"
#include "score/layout_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/tempochange.h"

std::int32_t CScore::GetDefaultQuarterBpm() const { return ly::NoteValueToTicks(beatUnit_, dots_, bpm_); }

void CScore::SetDefaultTempo(CEditTransaction& transaction, std::int32_t beatUnit, std::int32_t dots,
                             std::int32_t bpm) {
    transaction.Begin(COpScoreDefaultTempo::kName);
    transaction.Add(std::make_unique<COpScoreDefaultTempo>(this, beatUnit, dots, bpm));
    transaction.End();
}

// Looks only at the first bar of the first part. A signature of exactly 2/4 sets the default to
// beat unit 4, no dots, 60; any other, or none at all, leaves the tempo as it is and opens no
// group.
void CScore::SetMetronomeDefault(CEditTransaction& transaction) {
    const CPart* part = GetPartCount() > 0 ? GetPart(0) : nullptr;
    const CSystem* bar = part && part->GetGrid() ? part->GetGrid()->GetFirstSystem() : nullptr;
    ly::TimeSignatureValue time;
    if (!bar || !bar->GetTimeSignature(time)) return;
    if (time.numerator == 2 && time.denominator == 4) SetDefaultTempo(transaction, 4, 0, 60);
}

// Reads the marks as they stand and returns the first marked part in score order, or null.
CPart* CScore::FindPartWithMarkedFlag() const {
    const auto it = std::find_if(parts_.begin(), parts_.end(), [](CPart* p) { return p->IsMarked(); });
    return it == parts_.end() ? nullptr : *it;
}

// Not a pure question: each part's marks are first brought up to date from its selection, so the
// call changes the state that FindPartWithMarkedFlag reads.
int CScore::CountPartsWithMarkState() {
    int count = 0;
    for (CPart* part : parts_) {
        part->RememberSelection();
        count += part->IsMarked() ? 1 : 0;
    }
    return count;
}

bool CScore::HasPageBitmaps() const {
    return std::any_of(parts_.begin(), parts_.end(), [](const CPart* p) { return p->HasPageImages(); });
}
