#include "midi/views/midi_edit_step.h"

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/views/midi_velocity_duration_dialog.h"
#include "operations/edit_transaction.h"

bool RunMidiEditStep(CMidi* midi, std::int32_t undoName, const std::function<bool(CEditTransaction&)>& step,
                     const std::function<void(CEditTransaction&)>& notation, bool refreshOnFailure) {
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    ly::IMidiDocument* document = midi ? midi->GetDocument() : nullptr;
    if (!transaction) return false;
    transaction->Begin(undoName);
    if (!step(*transaction)) {
        transaction->Abort();
        if (refreshOnFailure && document) document->UpdateAllDocumentViews(0, nullptr);
        return false;
    }
    notation(*transaction);
    transaction->End();
    if (document) document->UpdateAllDocumentViews(0, nullptr);
    return true;
}

void KeepMainTempoEvent(CMidi* midi) {
    if (CMidiTempo* tempo = midi ? midi->GetTempoEvent() : nullptr) tempo->Deselect();
}

bool RunVelocityDuration(CMidi* midi, bool linked, CWnd* parent,
                         const std::function<bool(CEditTransaction&, double, double)>& scale,
                         const std::function<void(CEditTransaction&)>& notation) {
    if (!midi || !midi->GetTransaction()) return false;
    CMidiVelocityDurationDialog dialog(parent);
    if (dialog.DoModal() != IDOK) return false;
    if (dialog.m_nVelocityPercent == 100 && dialog.m_nDurationPercent == 100) return false;
    const double velocity = dialog.m_nVelocityPercent * 0.01;
    const double duration = dialog.m_nDurationPercent * 0.01;
    return RunMidiEditStep(
        midi, kUndoVelocityDuration,
        [&](CEditTransaction& transaction) {
            if (!linked) return scale(transaction, velocity, duration);
            CEditTransaction direct(midi->GetDocument(), nullptr, midi->GetIdCounter());
            ly::EditScope scope(direct, kUndoVelocityDuration);
            return scale(direct, velocity, duration);
        },
        notation, true);
}
