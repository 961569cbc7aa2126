// The score services behind the line edits: a voice deleted over a range of a staff, selected
// chords and rests shifted up or down, a line's voice conversion and the merging of two lines'
// bars.
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"

void CMeasure::ShiftVerticals(CEditTransaction& transaction, std::int32_t steps, int staffDirection) {
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        if (IndexOf(chunk) >= 0 && chunk->GetTypeTag() == tags::kVertical)
            if (ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent())
                slice->ShiftSelectedVoices(transaction, steps, staffDirection);
}

void CStaff::SetVoiceOnRange(CEditTransaction& transaction, const CMeasure* first, const CMeasure* last,
                             int voice) {
    const int from = first ? IndexOfMeasure(first) : 0;
    const int to = last ? IndexOfMeasure(last) : GetMeasureCount() - 1;
    if (from < 0 || to < 0) return;
    for (int b = from; b <= to && b < GetMeasureCount(); ++b)
        if (CMeasure* measure = measures_[std::size_t(b)]) measure->DeleteVoice(transaction, voice);
}

void CSystem::ConvertVoices(CEditTransaction& transaction, const int* order, int count, int mode) {
    RelinkStaves(order, count, transaction, mode);
}

bool CSystem::SwapWithNext(CSystem& other, CEditTransaction& transaction) {
    return JoinInto(other, transaction);
}

bool CSystem::SwapWithPrevious(CSystem& other, CEditTransaction& transaction) {
    return other.JoinInto(*this, transaction);
}
