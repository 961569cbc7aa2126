// The slice's edits of its selected chords: the half-beam side, one articulation, the reset of
// the articulations.
#include <array>

#include "operations/edit_transaction.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// The selected chords of the slots, taken before any of them changes.
std::vector<CStemChunk*> SelectedChords(const CVerticalEventChunk& slice) {
    std::vector<CStemChunk*> chords;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (auto* chord = dynamic_cast<CStemChunk*>(slice.GetVoiceChunk(slot)); chord && chord->IsSelected())
            chords.push_back(chord);
    return chords;
}

}  // namespace

void CVerticalEventChunk::ToggleSelectedStemsFlag(CEditTransaction& transaction) {
    for (CStemChunk* chord : SelectedChords(*this)) chord->ToggleBeamletSide(transaction);
}

void CVerticalEventChunk::ChangeSelectedStemsArticulation(CEditTransaction& transaction, int kind,
                                                          bool above) {
    for (CStemChunk* chord : SelectedChords(*this)) chord->ChangeArticulation(transaction, kind, above);
}

void CVerticalEventChunk::ResetSelectedStems(CEditTransaction& transaction) {
    StemArticulations defaults;
    defaults.SetDefaults();
    for (CStemChunk* chord : SelectedChords(*this))
        if (!(chord->GetArticulations() == defaults)) chord->ChangeArticulations(transaction, defaults);
}
