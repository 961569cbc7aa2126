// Tempo, dynamics and velocity passes: a measure's metronome marks, tempo words and dynamics
// marks, and the passes of the staff, the grid, the part and the score that apply them (and the
// slices' velocities) everywhere.
#include <algorithm>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/passes.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/tempochange.h"

namespace {

// Shared by the two value setters of CMeasure below: TAG picks the chunks, and among those just
// the marks whose own kind equals KIND take VALUE, so marks of another kind keep theirs.
void SetMarkValues(const ChunkList& list, TypeTag tag, CEditTransaction& transaction, std::int32_t value,
                   int kind) {
    for (ly::IKindValueMark* mark : ChunksOfTag<ly::IKindValueMark>(list, tag))
        if (mark->GetMarkKind() == kind) mark->ChangeMarkValue(transaction, value);
}

// Runs PASS on every part inside one undo step titled NAME; true when a part answered true.
template <class Pass>
bool ForEachPartInStep(CEditTransaction& transaction, std::int32_t name, const CScore& score, Pass pass) {
    bool any = false;
    // The step opens before the first part, so the edits of all parts undo together; End closes it
    // even when no part changed.
    transaction.Begin(name);
    // The pass still runs on the remaining parts after one has answered true: ANY collects the
    // result and does not stop the loop.
    for (int i = 0; i < score.GetPartCount(); ++i)
        if (CPart* part = score.GetPart(i); part && pass(*part)) any = true;
    transaction.End();
    return any;
}

}  // namespace

// ---------------------------------------------------------------- measure

bool CMeasure::CompressTempos(CEditTransaction& transaction, double factor) {
    // The negated range test refuses NaN as well. A factor of 0 would move nothing, 1 would put
    // every mark on the middle, and more would swing them past it.
    if (!(factor > 0.0 && factor < 1.0)) return false;
    // Tempo words carry another tag, so they count neither for the range nor for the change.
    const std::vector<ITempoChange*> marks = ChunksOfTag<ITempoChange>(chunks_, tags::kTempoMark);
    // The bounds start crossed over: a measure without marks keeps LOW above HIGH and leaves at
    // the test below, as does one whose marks all share a tempo.
    std::int32_t low = kMaxTempo, high = kMinTempo;
    for (const ITempoChange* mark : marks) {
        low = std::min(low, mark->GetQuarterBpm());
        high = std::max(high, mark->GetQuarterBpm());
    }
    if (low >= high) return false;
    // Halfway between the slowest and the fastest mark, not the average of all: 60, 70 and 120
    // give 90.
    const std::int32_t middle = (low + high) / 2;
    bool changed = false;
    for (ITempoChange* mark : marks) {
        const std::int32_t v = mark->GetQuarterBpm();
        // Each mark goes the fraction FACTOR of its way to the middle. With marks of 60 and 120
        // and a factor of 0.25 the middle is 90: 60 gains int(7.5 + 0.5) = 8 and becomes 68, 120
        // gains int(-7.5 + 0.5) = -7 and becomes 113.
        const std::int32_t to =
            std::clamp(v + std::int32_t((middle - v) * factor + 0.5), kMinTempo, kMaxTempo);
        // A small move can round to nothing: 60 and 62 with a factor of 0.25 both stay, no mark is
        // edited and the measure answers false.
        if (to == v) continue;
        mark->SetQuarterBpm(transaction, to);
        changed = true;
    }
    return changed;
}

void CMeasure::SetDynamicsVolume(CEditTransaction& transaction, std::int32_t volume, int kind) {
    SetMarkValues(chunks_, tags::kDynamics, transaction, volume, kind);
}

void CMeasure::SetTempoWordValue(CEditTransaction& transaction, std::int32_t value, int kind) {
    SetMarkValues(chunks_, tags::kTempoSymbol, transaction, value, kind);
}

// Flagged metronome marks stay, and so do tempo words, which have another tag.
bool CMeasure::DeleteUnsetTempoMarks(CEditTransaction& transaction) {
    bool deleted = false;
    // The loop walks a copy of the list because deleting can change chunks_ under it; the IndexOf
    // test passes over a chunk that is no longer in the measure.
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        if (chunk->GetTypeTag() == tags::kTempoMark && !chunk->IsFlagged() && IndexOf(chunk) >= 0) {
            chunk->Delete(transaction);
            deleted = true;
        }
    return deleted;
}

// ---------------------------------------------------------------- staff

bool CStaff::ResetTempoChanges(CEditTransaction& transaction) {
    return ly::RunOnAll(measures_, [&](CMeasure& m) { return m.DeleteUnsetTempoMarks(transaction); });
}

// Each measure works from its own middle, so tempos are evened out within a measure but not from
// one measure to the next; a lone mark in its measure keeps its tempo.
bool CStaff::ScaleTempo(CEditTransaction& transaction, double factor) {
    return ly::RunOnAll(measures_, [&](CMeasure& m) { return m.CompressTempos(transaction, factor); });
}

void CStaff::SetDynamicSymbolProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    // The measure's setter returns nothing, so the lambda answers a fixed false and the result of
    // RunOnAll is not used.
    ly::RunOnAll(measures_, [&](CMeasure& m) {
        m.SetDynamicsVolume(transaction, value, kind);
        return false;
    });
}

void CStaff::SetTempoProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    ly::RunOnAll(measures_, [&](CMeasure& m) {
        m.SetTempoWordValue(transaction, value, kind);
        return false;
    });
}

// ---------------------------------------------------------------- grid

bool CSystemManager::ResetTempoChanges(CEditTransaction& transaction) {
    return ly::RunOnAll(staves_, [&](CStaff& staff) { return staff.ResetTempoChanges(transaction); });
}

bool CSystemManager::ScaleTempo(CEditTransaction& transaction, double factor) {
    return ly::RunOnAll(staves_, [&](CStaff& staff) { return staff.ScaleTempo(transaction, factor); });
}

// The search goes by bar, then by measure within the bar, then by chunk, which decides what comes
// first among equal tempos.
CMeasureChunk* CSystemManager::FindFastestTempo(std::int32_t& value) const {
    CMeasureChunk* fastest = nullptr;
    value = 0;
    for (const CSystem* bar : bars_) {
        // Init leaves empty slots in the grid, so bars and measures are both tested for null.
        if (!bar) continue;
        for (const CMeasure* measure : bar->GetMeasures()) {
            if (!measure) continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                const TypeTag tag = chunk->GetTypeTag();
                if (tag != tags::kTempoMark && tag != tags::kTempoSymbol) continue;
                // ITempoChange is a second base beside the chunk, so it is reached by a cast
                // across the object; CHUNK itself is kept for the result.
                const auto* change = dynamic_cast<const ITempoChange*>(chunk);
                if (!change) continue;
                const std::int32_t tempo = change->GetQuarterBpm();
                // The first mark is taken whatever its tempo; after that only a faster one
                // replaces it, so 90, 120, 120 yields the second mark.
                if (!fastest || tempo > value) {
                    fastest = chunk;
                    value = tempo;
                }
            }
        }
    }
    return fastest;
}

void CSystemManager::SetDynamicSymbolProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetDynamicSymbolProperties(transaction, value, kind);
        return false;
    });
}

void CSystemManager::SetTempoProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    ly::RunOnAll(staves_, [&](CStaff& staff) {
        staff.SetTempoProperties(transaction, value, kind);
        return false;
    });
}

// ---------------------------------------------------------------- part

bool CPart::ScaleVelocities(CEditTransaction& transaction, double factor) {
    // A part without a grid answers false and changes nothing, as in the part passes that follow.
    return grid_ && grid_->ScaleVelocities(transaction, factor);
}

bool CPart::ResetVelocities(CEditTransaction& transaction) {
    return grid_ && grid_->ResetVelocities(transaction);
}

bool CPart::ResetTempoChanges(CEditTransaction& transaction) {
    return grid_ && grid_->ResetTempoChanges(transaction);
}

bool CPart::ScaleTempo(CEditTransaction& transaction, double factor) {
    return grid_ && grid_->ScaleTempo(transaction, factor);
}

void CPart::SetDynamicSymbolProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    if (grid_) grid_->SetDynamicSymbolProperties(transaction, value, kind);
}

void CPart::SetTempoProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    if (grid_) grid_->SetTempoProperties(transaction, value, kind);
}

// ---------------------------------------------------------------- score

bool CScore::ScaleVelocities(CEditTransaction& transaction, double factor) {
    return ForEachPartInStep(transaction, kChangeVelocityName, *this,
                             [&](CPart& part) { return part.ScaleVelocities(transaction, factor); });
}

bool CScore::ResetVelocities(CEditTransaction& transaction) {
    return ForEachPartInStep(transaction, kChangeVelocityName, *this,
                             [&](CPart& part) { return part.ResetVelocities(transaction); });
}

bool CScore::ResetTempoChanges(CEditTransaction& transaction) {
    return ForEachPartInStep(transaction, kEditTempoName, *this,
                             [&](CPart& part) { return part.ResetTempoChanges(transaction); });
}

// The call runs down through part, grid and staff to CMeasure::CompressTempos. Of these levels
// only the score opens an undo step, so a call that enters lower down gets none from here.
bool CScore::ScaleTempo(CEditTransaction& transaction, double factor) {
    return ForEachPartInStep(transaction, kEditTempoName, *this,
                             [&](CPart& part) { return part.ScaleTempo(transaction, factor); });
}

void CScore::SetDynamicSymbolProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    // The fixed false is a placeholder, and the answer of the step is dropped.
    ForEachPartInStep(transaction, kDynamicSymbolPropertiesName, *this, [&](CPart& part) {
        part.SetDynamicSymbolProperties(transaction, value, kind);
        return false;
    });
}

void CScore::SetTempoProperties(CEditTransaction& transaction, std::int32_t value, int kind) {
    ForEachPartInStep(transaction, kTempoPropertiesName, *this, [&](CPart& part) {
        part.SetTempoProperties(transaction, value, kind);
        return false;
    });
}
