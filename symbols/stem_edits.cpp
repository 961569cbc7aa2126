// The chord edits that the selection passes apply: flipping the stem, setting one articulation,
// the side of the half-beam hook and splitting a chord into two voices.
#include <algorithm>

#include "operations/edit_transaction.h"
#include "symbols/duration_ops.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

bool CStemChunk::FlipStemDirection(CEditTransaction& transaction, bool force) {
    // A beamed chord flips through its beam, which no chord of this model holds yet.
    if (!force && IsBeamed()) return false;
    if (stemLength_ == 0) return false;
    ChangeStemHeight(transaction, -stemLength_);
    return true;
}

void CStemChunk::ChangeArticulation(CEditTransaction& transaction, int kind, bool above) {
    using A = StemArticulations;
    // Byte of each kind 1 to 15 and its value; 0 stands for the placement (above or below).
    struct Mark {
        int index;
        std::uint8_t value;
    };
    static constexpr Mark kMarks[] = {
        {A::kStaccato, 0}, {A::kTenuto, 0},   {A::kAccent, 0},  {A::kSoftAccent, 0}, {A::kTremolo, 1},
        {A::kTremolo, 2},  {A::kTremolo, 3},  {A::kTremolo, 4}, {A::kBowing, 255},   {A::kBowing, 254},
        {A::kSforzato, 2}, {A::kSforzato, 1}, {A::kTurn, 0},    {A::kMordent, 0},    {A::kInvertedMordent, 0},
    };
    if (kind < 1 || kind > 15) return;
    const Mark& mark = kMarks[kind - 1];
    A block = articulations_;
    if (kind >= 13) {
        // One ornament at a time, without the accidentals of the one before.
        for (int index :
             {A::kTurn, A::kMordent, A::kInvertedMordent, A::kOrnamentAccidental1, A::kOrnamentAccidental2})
            block.bytes[std::size_t(index)] = 0;
    }
    block.bytes[std::size_t(mark.index)] = mark.value ? mark.value : std::uint8_t(above ? 255 : 1);
    ChangeArticulations(transaction, block);
}

void CStemChunk::ToggleBeamletSide(CEditTransaction& transaction) {
    ChangeParam(transaction, kParamBeamletRight, GetParam(kParamBeamletRight) ? 0 : 1);
}

void CStemChunk::SplitChord(CEditTransaction& transaction) {
    CVerticalEventChunk* slice = GetSlice();
    if (!slice || notes_.empty() || notes_.size() % 2 != 0) return;
    const int slot = slice->FirstFreeVoiceSlot();
    if (slot < 0) return;
    ly::EditScope scope(transaction, 0);
    if (stemLength_ < 0) FlipStemDirection(transaction, false);
    CStemChunk* lower = InsertStemChunk(transaction, slice, slot, durationType_);
    if (!lower || lower == this) return;
    lower->ChangeDots(transaction, dots_, false);
    if (!IsBeamed()) lower->ChangeStemHeight(transaction, -lower->GetOwnStemLength());
    for (std::size_t moved = notes_.size() / 2; moved > 0 && !notes_.empty(); --moved)
        transaction.Add(std::make_unique<COpNoteHeadChgStem>(notes_.front(), lower));
}
