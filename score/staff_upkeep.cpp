/*
 * Passes MIDI refreshes and show calls on to the staff's long symbols, and switches measure
 * chaining on.
 */
#include <vector>

#include "score/staff.h"
#include "score/symbol_seams.h"

void CStaff::NotifyLongChunks() {
    // Walks a copy, so the list may change while a symbol refreshes.
    for (CScoreObject* data : std::vector<CScoreObject*>(longChunks_))
        if (auto* symbol = dynamic_cast<ly::ILongChunkData*>(data)) symbol->RefreshMidi();
}

void CStaff::ShowLongChunks() {
    for (CScoreObject* data : longChunks_) data->Show();
}

void CStaff::EnableMeasureChain() {
    clefChaining_ = true;
    RelinkMeasureChain();
}
