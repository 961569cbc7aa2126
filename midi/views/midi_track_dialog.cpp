/*
 * Edits one MIDI track through the document's transaction. Opening enables the controls that suit
 * the track, the transposition text is checked on each change, and OnOK turns differing values
 * into undo steps before it updates the MIDI views. The other buttons do their own work first and
 * then finish through OnOK, so the track m_pTrack points at by then receives the name and
 * transposition: the added one after New Track, the source after Duplicate Track, none after a
 * deletion.
 */
#include "midi/views/midi_track_dialog.h"

#include <algorithm>
#include <vector>

#include "midi/model/clipboard.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/trackevent.h"
#include "midi/views/midi_view_hooks.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "platform/controls.h"
#include "platform/ddx.h"

namespace {

CMidi* MidiOf(const CMidiTrack* track) { return track ? track->GetMidi() : nullptr; }

// The selected events of TRACK, to give the selection back after a copy of the whole track.
std::vector<CMidiTrackEvent*> SelectedEvents(const CMidiTrack& track) {
    std::vector<CMidiTrackEvent*> events;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (e->IsSelected()) events.push_back(e);
    return events;
}

}  // namespace

bool IsTrackTransposition(const std::string& text) {
    // Skips one leading minus. An empty text and a lone "-" both leave no digits, and are refused.
    std::size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    if (at == text.size()) return false;
    int value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return false;
        // Capping at 65 keeps a long digit string from overflowing: "999" goes 9, 65, 65 and is
        // refused. Once at the cap the value can't fall back, since 65 * 10 is above it again.
        value = std::min(value * 10 + (c - '0'), CMidiTrackDialog::kMaxTranspose + 1);
    }
    return value <= CMidiTrackDialog::kMaxTranspose;
}

CMidiTrackDialog::CMidiTrackDialog(CWnd* parent) : CDialog(kTemplate, parent) {
    for (int id : {kName, kTranspose})
        MapControl(EN_SETFOCUS, id, [this, id] {
            // Selects the whole text on entry, so typing replaces the old value.
            if (auto* edit = static_cast<CEdit*>(GetDlgItem(id))) edit->SetSel(0, -1);
        });
    MapControl(EN_CHANGE, kTranspose, [this] { OnTransposeChange(); });
    MapControl(BN_CLICKED, kNewTrack, [this] { OnNewTrack(); });
    MapControl(BN_CLICKED, kDuplicateTrack, [this] { OnDuplicateTrack(); });
    MapControl(BN_CLICKED, kDeleteTrack, [this] { OnDeleteTrack(); });
    MapControl(BN_CLICKED, kPianoRoll, [this] { OnOpenView(0); });
    MapControl(BN_CLICKED, kEventList, [this] { OnOpenView(1); });
}

void CMidiTrackDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kName, m_strName);
    DDX_Text(dx, kTranspose, m_nTranspose);
}

void CMidiTrackDialog::Enable(int id, bool on) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
}

BOOL CMidiTrackDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_pTrack) return TRUE;
    CMidi* midi = MidiOf(m_pTrack);
    // A transaction set by the opener is kept.
    if (!m_pTransaction && midi) m_pTransaction = midi->GetTransaction();
    const bool conductor = m_pTrack->IsConductor();
    const bool present = m_pTrack->IsEditable();
    const CMidiPart* part = m_pTrack->GetPart();
    const bool removable = part && part->IsTrackRemovable(m_pTrack);
    // A part whose own GetPart() is set blocks duplicating only; deleting and transposing don't
    // depend on it.
    const bool linked = part && part->GetPart();
    // A format 0 MIDI file holds a single track, so New Track is off for it. OnNewTrack tests the
    // format again.
    const bool notFormat0 = midi && midi->GetFileFormat() != 0;
    Enable(kPianoRoll, !conductor);
    Enable(kDeleteTrack, !conductor && present && removable);
    Enable(kDuplicateTrack, !conductor && present && !linked);
    Enable(kNewTrack, notFormat0);
    for (int id : {kTranspose, kTransposeLabel, kTransposeBar}) Enable(id, !conductor && present);
    // The edit shows the track's name only once UpdateData(FALSE) has copied it from m_strName.
    m_strName = m_pTrack->GetName();
    UpdateData(FALSE);
    m_transposeField.Accept(static_cast<CEdit*>(GetDlgItem(kTranspose)));
    return TRUE;
}

void CMidiTrackDialog::OnTransposeChange() {
    auto* edit = static_cast<CEdit*>(GetDlgItem(kTranspose));
    if (IsTrackTransposition(MidiEditField::Text(edit)))
        m_transposeField.Accept(edit);
    else
        m_transposeField.Refuse(edit);
}

void CMidiTrackDialog::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // Handles single line steps of the transposition bar; other codes and other bars go to the
    // base class.
    if (!bar || bar->GetDlgCtrlID() != kTransposeBar || (code != SB_LINEUP && code != SB_LINEDOWN)) {
        CDialog::OnVScroll(code, pos, bar);
        return;
    }
    auto* edit = static_cast<CEdit*>(GetDlgItem(kTranspose));
    if (!edit) return;
    const std::string text = MidiEditField::Text(edit);
    // Text that isn't a valid transposition counts as 0, so a step up from it gives 1. The test
    // also keeps std::stoi from throwing.
    int value = IsTrackTransposition(text) ? std::stoi(text) : 0;
    value += code == SB_LINEUP ? 1 : -1;
    // The edit's own check refuses what goes past the bounds.
    edit->SetWindowText(std::to_string(value).c_str());
}

void CMidiTrackDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Null after Delete Track, when only the closing of the dialog is left to do.
    if (m_pTrack) {
        CMidi* midi = MidiOf(m_pTrack);
        // An unchanged name makes no undo step.
        if (m_pTransaction && m_strName != m_pTrack->GetName()) {
            ly::EditScope step(*m_pTransaction, kUndoRename);
            m_pTrack->SetName(*m_pTransaction, m_strName);
        }
        // A track the dialog deleted has nothing to transpose.
        if (m_pTransaction && m_nTranspose != 0 && m_pTrack->IsEditable()) {
            {
                // The inner block ends the undo step before the score part is laid out again.
                ly::EditScope step(*m_pTransaction, kUndoTranspose);
                m_pTrack->Transpose(*m_pTransaction, m_nTranspose, false);
            }
            if (CMidiPart* part = m_pTrack->GetPart()) {
                part->RelayoutScorePart();
                part->RelayoutScorePart();
            }
        }
        if (midi) midiview::UpdateAll(midi->GetDocument());
    }
    EndDialog(IDOK);
}

void CMidiTrackDialog::OnNewTrack() {
    if (!UpdateData(TRUE)) return;
    CMidi* midi = MidiOf(m_pTrack);
    CMidiPart* part = m_pTrack ? m_pTrack->GetPart() : nullptr;
    // The track count as index puts the new track at the end of the part. m_pTrack then moves to
    // it, so OnOK transposes the new track and leaves the one the dialog opened on alone. If no
    // track is made, m_pTrack stays as it was.
    if (part && m_pTransaction && midi->GetFileFormat() != 0)
        if (CMidiTrack* added = AddMidiTrack(*m_pTransaction, part, part->GetTrackCount(), m_strName))
            m_pTrack = added;
    OnOK();
}

void CMidiTrackDialog::OnDuplicateTrack() {
    if (!UpdateData(TRUE)) return;
    CMidiTrack* source = m_pTrack;
    CMidiPart* part = source ? source->GetPart() : nullptr;
    if (part && m_pTransaction && source->IsEditable() && !source->IsConductor()) {
        // The scope stays open over both the added track and the paste into it.
        ly::EditScope step(*m_pTransaction, kUndoAddTrack);
        if (CMidiTrack* copy = AddMidiTrack(*m_pTransaction, part, part->GetTrackCount(), m_strName)) {
            // The whole track is copied; its own selection comes back afterwards.
            const std::vector<CMidiTrackEvent*> selected = SelectedEvents(*source);
            CMidiClipboard clipboard;
            clipboard.Init();
            source->SelectAll(true);
            // Pasting at the clipboard's own start keeps the events at the times they have in the
            // source.
            if (clipboard.CopyTrack(source))
                clipboard.Paste(part, 1, clipboard.GetStart(), part->GetTrackIndex(copy), kPasteAdd, true,
                                false);
            // Runs whether or not the copy worked, because SelectAll has already replaced the
            // user's selection.
            source->DeselectAll(true);
            for (CMidiTrackEvent* e : selected) e->Select();
        }
    }
    OnOK();
}

void CMidiTrackDialog::OnDeleteTrack() {
    CMidiTrack* track = m_pTrack;
    const CMidiPart* part = track ? track->GetPart() : nullptr;
    if (part && m_pTransaction && track->IsEditable() && part->IsTrackRemovable(track)) {
        // Fetched while the track is still at hand. OnOK skips its view update once m_pTrack is
        // null, so the views are updated here.
        CMidi* midi = MidiOf(track);
        track->DeleteUndoable(*m_pTransaction);
        m_pTrack = nullptr;
        if (midi) midiview::UpdateAll(midi->GetDocument());
    }
    OnOK();
}

void CMidiTrackDialog::OnOpenView(int kind) {
    CMidi* midi = MidiOf(m_pTrack);
    const auto hooks = ly::GetMidiViewHooks();
    // The view opens on the track as it stands; OnOK applies the name and transposition
    // afterwards.
    if (midi && hooks && hooks->openMidiView) hooks->openMidiView(*midi, kind, m_pTrack->GetPart(), m_pTrack);
    OnOK();
}
