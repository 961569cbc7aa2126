// The piano roll's commands: paging through the tracks, the clipboard, Velocity/Duration, Select
// All, Delete Track, Program Change, Snap to with the quantising of the selected notes, and the
// recording targets.
#include <algorithm>
#include <memory>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/channelevents.h"
#include "midi/model/clipboard.h"
#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/quantizer.h"
#include "midi/views/midi_record_targets.h"
#include "midi/views/midi_view_hooks.h"
#include "midi/views/piano_roll.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "platform/frame.h"
#include "score/staff.h"

using midiview::UpdateAll;

namespace {}  // namespace

// Cut, Delete, Paste and Paste Special test ShowsWrittenTimes() in the action as well as in the
// update handler. The handler only governs how the menu looks, so a command that arrives by
// another way must still do nothing in the other time mode.
void CMidiPianoRoll::MapCommands() {
    const auto withSelection = [this](CCmdUI* ui) {
        ui->Enable(m_pTrack && ShowsWrittenTimes() && m_pTrack->IsAnySelected() ? TRUE : FALSE);
    };
    const auto canPaste = [this](CCmdUI* ui) {
        const CMidiClipboard* clipboard = ly::GetMidiClipboard();
        ui->Enable(ShowsWrittenTimes() && clipboard && !clipboard->IsEmpty() ? TRUE : FALSE);
    };
    MapCommand(kNextPage, [this] { OnNextPage(true); });
    MapCommand(kPrevPage, [this] { OnNextPage(false); });
    MapUpdateUI(kNextPage, [this](CCmdUI* ui) {
        const CMidi* midi = GetMidi();
        ui->Enable(midi && m_pTrack && midi->GetNextTrack(m_pTrack) ? TRUE : FALSE);
    });
    MapUpdateUI(kPrevPage, [this](CCmdUI* ui) {
        const CMidi* midi = GetMidi();
        ui->Enable(midi && m_pTrack && midi->GetPrevTrack(m_pTrack) ? TRUE : FALSE);
    });
    MapCommand(kCopy, [this] { CopyTrack(); });
    // Copy asks only for a selection. It changes no event, so unlike Cut and Delete it is not
    // bound to the written times.
    MapUpdateUI(kCopy,
                [this](CCmdUI* ui) { ui->Enable(m_pTrack && m_pTrack->IsAnySelected() ? TRUE : FALSE); });
    MapCommand(kCut, [this] {
        if (ShowsWrittenTimes()) CutTrack();
    });
    MapUpdateUI(kCut, withSelection);
    MapCommand(kDelete, [this] {
        if (ShowsWrittenTimes()) DeleteTrack();
    });
    MapUpdateUI(kDelete, withSelection);
    MapCommand(kVelocityDuration, [this] { VelocityDurationTrack(this); });
    MapUpdateUI(kVelocityDuration, withSelection);
    MapCommand(kPaste, [this] {
        if (ShowsWrittenTimes()) PasteTrack(GetEditTick());
    });
    MapUpdateUI(kPaste, canPaste);
    MapCommand(kPasteSpecial, [this] {
        if (ShowsWrittenTimes()) PasteSpecialTrack(GetEditTick(), this);
    });
    MapUpdateUI(kPasteSpecial, canPaste);
    MapCommand(kSelectAll, [this] { OnSelectAll(); });
    MapCommand(kDeleteTrack, [this] { OnDeleteTrack(); });
    // The part decides whether its track may go, so a track without a part leaves the command
    // grey.
    MapUpdateUI(kDeleteTrack, [this](CCmdUI* ui) {
        const CMidiPart* part = m_pTrack ? m_pTrack->GetPart() : nullptr;
        ui->Enable(part && part->IsTrackRemovable(m_pTrack) ? TRUE : FALSE);
    });
    MapCommand(kProgramChange, [this] { OnProgramChange(); });
    // One handler serves the whole range of snap commands and receives the id, which tells it the
    // grid that was picked.
    MapCommandRange(kFirstSnap, kLastSnap, [this](UINT id) { OnSnapCommand(id); });
    MapCommand(kRecord, [this] { OnRecord(); });
    MapUpdateUI(kRecord, [this](CCmdUI* ui) {
        ly::IMidiDocument* document = GetMidiDocument();
        auto* targets = dynamic_cast<IMidiRecordTargets*>(GetDocument());
        ui->Enable(document && targets && document->HasOwnMidi() && targets->CanRecordMidi() ? TRUE : FALSE);
        // Record and Drum Kit look at the same record view and differ only in
        // IsDrumKitRecording(), so at most one of the two carries a check mark.
        ui->SetCheck(targets && targets->GetRecordView() == this && m_pTrack && !targets->IsDrumKitRecording()
                         ? 1
                         : 0);
    });
    MapCommand(kDrumKit, [this] { OnDrumKit(); });
    MapUpdateUI(kDrumKit, [this](CCmdUI* ui) {
        ly::IMidiDocument* document = GetMidiDocument();
        auto* targets = dynamic_cast<IMidiRecordTargets*>(GetDocument());
        // Drum kit recording asks more than Record: the document must have its own MIDI but no
        // score of its own, and a MIDI library must be there.
        ui->Enable(document && targets && document->HasOwnMidi() && !document->HasOwnScore() &&
                           targets->HasMidiLibrary()
                       ? TRUE
                       : FALSE);
        ui->SetCheck(
            targets && targets->GetRecordView() == this && m_pTrack && targets->IsDrumKitRecording() ? 1 : 0);
    });
}

// The place where Paste, Paste Special and Program Change work. It is the play start, held at 0 or
// later: a start of -1 gives 0, and so does a view without MIDI data.
std::int32_t CMidiPianoRoll::GetEditTick() const {
    const CMidi* midi = GetMidi();
    return midi ? std::max<std::int32_t>(midi->GetPlayStartTick(), 0) : 0;
}

// GetNextTrack() and GetPrevTrack() give null past either end, and the view then stays on its
// track. The update handlers grey the commands by the same lookup.
void CMidiPianoRoll::OnNextPage(bool next) {
    CMidi* midi = GetMidi();
    if (!midi || !m_pTrack) return;
    CMidiTrack* track = next ? midi->GetNextTrack(m_pTrack) : midi->GetPrevTrack(m_pTrack);
    if (!track) return;
    SetTrack(track);
    Update(nullptr, 0, nullptr);
}

void CMidiPianoRoll::OnSelectAll() {
    CMidi* midi = GetMidi();
    if (!midi || !m_pTrack) return;
    // The whole MIDI data is deselected first, not just this track, so that no selection made in
    // another track is left beside the new one.
    midi->DeselectAll(true);
    m_pTrack->SelectAll(true);
    UpdateAll(GetMidiDocument(), 10);
}

void CMidiPianoRoll::OnDeleteTrack() {
    if (!DeleteWholeTrack()) return;
    // The close is posted rather than sent, so the frame handles it after this method has returned
    // and the view is not destroyed while its own code still runs.
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE);
}

void CMidiPianoRoll::OnSnapCommand(UINT id) {
    // The new grid has to be set before the notes are snapped, because SnapNotes() reads it back
    // through GetSnapTicks().
    OnSnapTo(id);
    SnapNotes();
}

void CMidiPianoRoll::SnapNotes() {
    if (ShowsWrittenTimes()) SnapTrack(GetSnapTicks());
}

// Opens the dialog on the program change at the edit tick. If there is none there, it first
// inserts one, so that the dialog has an event to work on.
void CMidiPianoRoll::OnProgramChange() {
    if (!m_pTrack || !ShowsWrittenTimes()) return;
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    const std::int32_t t = GetEditTick();
    CMidiTrackEvent* event = m_pTrack->FindControlEventAt(t, kStatusProgramChange, 0);
    const bool inserted = !event;
    if (!event && transaction) {
        // The measure, the instrument and the event share this one scope and so one undo step. The
        // scope ends with this block, before the dialog opens.
        ly::EditScope scope(*transaction, kUndoInsertEvent);
        CMidiMeasure* measure = m_pTrack->EnsureMeasureAt(*transaction, t, false);
        CMidiInstrument* instrument = nullptr;
        // On a staff the instrument comes from the current voice, folded into 0 to 3, so voice 5
        // takes that of 1. Without a staff a new instrument is inserted from the voice chooser's
        // selection; no selection is -1 and becomes 0, as does a chooser without a window.
        if (auto* staff = dynamic_cast<CStaff*>(m_pTrack->GetStaffObject())) {
            instrument = staff->GetVoiceInstrument(m_nVoice % 4);
        } else {
            ly::IMidiPortManager* ports = ly::GetMidiPortManager();
            instrument = InsertInstrument(*transaction, midi, 0, ports ? ports->GetFirstSelectedPort() : 0,
                                          std::max(0, m_voiceChooser.m_hWnd ? m_voiceChooser.GetCurSel() : 0),
                                          false, true);
        }
        const CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
        // Events are placed relative to the start of their measure's column: an edit tick of 2000
        // in a column that starts at 1920 is inserted at 80.
        if (column)
            event = InsertProgramChangeEvent(*transaction, measure, instrument, t - column->GetStartTick(),
                                             false);
    }
    // Nothing found or inserted: no dialog.
    if (!event) return;
    const auto hooks = ly::GetMidiViewHooks();
    const bool ok = hooks && hooks->eventDialog && hooks->eventDialog(*event, *this);
    // A cancelled dialog keeps an inserted event, which the views show.
    if (ok || inserted) UpdateAll(GetMidiDocument(), 0);
}

void CMidiPianoRoll::OnRecord() {
    auto* targets = dynamic_cast<IMidiRecordTargets*>(GetDocument());
    if (!targets) return;
    const bool target = targets->GetRecordView() == this || targets->GetSecondRecordView() == this;
    // A toggle with one exception: a view that is recording a drum kit goes over to plain
    // recording instead of switching off. Only a view already recording plainly, as first or
    // second target, clears the targets.
    if (!target || targets->IsDrumKitRecording())
        targets->SetRecordTargets(this, nullptr, false);
    else
        targets->SetRecordTargets(nullptr, nullptr, false);
}

void CMidiPianoRoll::OnDrumKit() {
    auto* targets = dynamic_cast<IMidiRecordTargets*>(GetDocument());
    if (!targets) return;
    // Switching off needs no track, but switching on does. A view that records plainly goes over
    // to the drum kit, the reverse of what OnRecord() does.
    if (targets->GetRecordView() == this && targets->IsDrumKitRecording())
        targets->SetRecordTargets(nullptr, nullptr, false);
    else if (m_pTrack)
        targets->SetRecordTargets(this, nullptr, true);
}
