/*
 * Fills the signature dialog's fields from one column: its time signature, the tempo found for its
 * start tick, and its key, with 0 sharps and mode 0 when it has no key event.
 */
#include "midi/views/midi_system_dialog.h"

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/views/midi_view_hooks.h"

CMidiSystemDialog::CMidiSystemDialog(CMidiSystem& column, CWnd* parent)
    : CMidiSignatureDialog(kTemplate, parent, "No Key Signature") {
    m_nNumerator = column.GetNumerator();
    m_nDenominator = column.GetDenominator();
    CMidiPart* part = column.GetMidiPart();
    CMidi* midi = part ? part->GetMidi() : nullptr;
    // Without a part, a document or a tempo event, m_nTempo is left untouched.
    const CMidiTempo* tempo = midi ? FindMidiTempoAt(*midi, column.GetStartTick()) : nullptr;
    if (tempo) m_nTempo = tempo->GetBpm();
    const CMidiMetaKeySignature* key = column.GetAnyKeySignatureEvent();
    m_nKeySharps = key ? key->GetKey() : 0;
    m_nMode = key ? key->GetMode() : 0;
}
