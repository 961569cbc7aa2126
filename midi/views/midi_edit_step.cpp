/*
 * Wraps changes to MIDI notes into undo steps. For linked notes two transactions are at work: a
 * temporary one takes the note changes, while the document's own takes the notation made from
 * them. The notes must be finished before the notation callback reads them.
 */
#include "midi/views/midi_edit_step.h"

#include <algorithm>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/miditrack.h"
#include "midi/model/quantizer.h"
#include "midi/views/midi_velocity_duration_dialog.h"
#include "operations/edit_transaction.h"

// Without a transaction nothing runs, not even the refresh asked for on failure.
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
    // Runs before End, so that undoing the step takes back the notation together with the events.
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
    // 100 and 100 would scale nothing, so no empty undo step is opened.
    if (dialog.m_nVelocityPercent == 100 && dialog.m_nDurationPercent == 100) return false;
    const double velocity = dialog.m_nVelocityPercent * 0.01;
    const double duration = dialog.m_nDurationPercent * 0.01;
    return RunMidiEditStep(
        midi, kUndoVelocityDuration,
        [&](CEditTransaction& transaction) {
            // With 150 percent SCALE gets the factor 1.5. For linked notes the transaction handed
            // in is passed over here and records just what NOTATION does afterwards.
            if (!linked) return scale(transaction, velocity, duration);
            CEditTransaction direct(midi->GetDocument(), nullptr, midi->GetIdCounter());
            ly::EditScope scope(direct, kUndoVelocityDuration);
            return scale(direct, velocity, duration);
        },
        notation, true);
}

void RunSnapNotes(CMidi& midi, CEditTransaction& transaction, std::int32_t undoName, bool linked,
                  std::int32_t grid, const std::function<void(CMidiQuantizer&)>& quantize,
                  const std::function<void(CEditTransaction&)>& notation) {
    transaction.Begin(undoName);
    {
        CEditTransaction direct(midi.GetDocument(), nullptr, midi.GetIdCounter());
        if (linked) direct.Begin(undoName);
        CMidiQuantizer quantizer;
        quantizer.Init();
        quantizer.m_nMode = CMidiQuantizer::kLengthen;
        // A grid of 120 ticks gives a tolerance of 40; a grid of 2 would give 0 and is raised to
        // 1.
        quantizer.m_nTolerance = std::max<std::int32_t>(1, grid / 3);
        quantizer.m_bSelectedOnly = true;
        quantizer.m_pTransaction = linked ? &direct : &transaction;
        quantize(quantizer);
        if (linked) direct.End();
    }
    notation(transaction);
    transaction.End();
}

// Defined here because the header only declares CEditTransaction, and unique_ptr needs the full
// type to delete it.
MidiDragStep::MidiDragStep() = default;
MidiDragStep::~MidiDragStep() = default;

void MidiDragStep::Begin(CEditTransaction& transaction, int kind, const CMidiTrack* track) {
    transaction.Begin(kind);
    CMidi* midi = track ? track->GetMidi() : nullptr;
    // Unlinked notes get no step of their own, so Notes falls back to the document's transaction.
    if (!midi || !track->IsLinked()) return;
    direct_ = std::make_unique<CEditTransaction>(midi->GetDocument(), nullptr, midi->GetIdCounter());
    direct_->Begin(kind);
}

// Ends just the notes' step; the transaction opened in Begin stays open for the caller to end.
bool MidiDragStep::EndDirect() {
    if (!direct_) return false;
    direct_->End();
    direct_.reset();
    return true;
}

CEditTransaction* MidiDragStep::Notes(const CMidi* midi) const {
    if (direct_) return direct_.get();
    return midi ? midi->GetTransaction() : nullptr;
}
