/*
 * Carries out the clipboard, paste special, scaling, snapping and delete commands for the one
 * track a view shows, and keeps the state of a drag. Clipboard and scaling commands pass an edit
 * and a follow-up to a shared step runner; SnapTrack and DeleteWholeTrack work with the document's
 * transaction directly and update the views themselves. Whether the track is linked decides if the
 * follow-up redoes notation or only event channels. The last three methods share drag_, so
 * BeginDragStep has to come before EndDirectStep.
 */
#include "midi/views/midi_per_track_view.h"

#include <algorithm>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/clipboard.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/note_scaling.h"
#include "midi/model/quantizer.h"
#include "midi/views/midi_edit_step.h"
#include "midi/views/midi_paste_dialog.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"

namespace {

// The notation of the measures the clipboard changed, or the channels of a track without staff.
void AfterClipboard(CMidiTrack& track, const CMidiClipboard& clipboard, CEditTransaction& transaction) {
    if (!track.IsLinked()) {
        track.UpdateEventChannels(transaction);
        return;
    }
    // The changed measures are those of the edit that has just run, so this must follow the
    // clipboard call in the same step. A linked track's part is laid out again even when the list
    // is empty.
    if (!clipboard.GetChangedMeasures().empty())
        UpdateScoreFromMidiMeasures(clipboard.GetChangedMeasures(), transaction);
    if (CMidiPart* part = track.GetPart()) part->RelayoutScorePart();
}

// Passing a null track through lets callers test the MIDI object alone.
CMidi* MidiOf(const CMidiTrack* track) { return track ? track->GetMidi() : nullptr; }

}  // namespace

CMidiPerTrackView::CMidiPerTrackView() = default;
CMidiPerTrackView::~CMidiPerTrackView() = default;

bool CMidiPerTrackView::CopyTrack() {
    CMidiTrack* track = GetTrack();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    return track && clipboard && clipboard->CopyTrack(track);
}

bool CMidiPerTrackView::PasteTrack(std::int32_t tick) {
    CMidiTrack* track = GetTrack();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    // The clipboard addresses its target by part and track index, so a track outside a part cannot
    // be pasted into.
    if (!track || !clipboard || !track->GetPart()) return false;
    CMidiPart* part = track->GetPart();
    const int index = part->GetTrackIndex(track);
    // All clipboard content goes into this one track, whichever tracks it was copied from;
    // PastePart spreads it from the clipboard's first track on instead.
    return RunMidiEditStep(
        MidiOf(track), CMidiClipboard::kUndoPaste,
        [&](CEditTransaction&) { return clipboard->Paste(part, 1, tick, index, kPasteAdd, true, false); },
        [&](CEditTransaction& t) { AfterClipboard(*track, *clipboard, t); });
}

bool CMidiPerTrackView::CutTrack() {
    CMidiTrack* track = GetTrack();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    if (!track || !clipboard) return false;
    // This has to precede the step, whose edit removes the events.
    KeepMainTempoEvent(MidiOf(track));
    return RunMidiEditStep(
        MidiOf(track), CMidiClipboard::kUndoCut,
        [&](CEditTransaction&) { return clipboard->CutTrack(track); },
        [&](CEditTransaction& t) { AfterClipboard(*track, *clipboard, t); });
}

bool CMidiPerTrackView::DeleteTrack() {
    CMidiTrack* track = GetTrack();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    if (!track || !clipboard) return false;
    KeepMainTempoEvent(MidiOf(track));
    return RunMidiEditStep(
        MidiOf(track), CMidiClipboard::kUndoCut,
        [&](CEditTransaction&) { return clipboard->DeleteTrackRange(track); },
        [&](CEditTransaction& t) { AfterClipboard(*track, *clipboard, t); });
}

bool CMidiPerTrackView::VelocityDurationTrack(CWnd* parent) {
    CMidiTrack* track = GetTrack();
    if (!track) return false;
    // The automatic drum track keeps its notes.
    if (!track->IsEditable()) return true;
    return RunVelocityDuration(
        MidiOf(track), track->IsLinked(), parent,
        [&](CEditTransaction& t, double velocity, double duration) {
            return ScaleTrackNotes(t, *track, velocity, duration);
        },
        [&](CEditTransaction& t) {
            if (!track->IsLinked()) {
                track->UpdateEventChannels(t);
                return;
            }
            // Only this track's notation is redone, but the layout is done for the whole part,
            // when the track has one.
            UpdateScoreFromMidiTrack(*track, t);
            if (CMidiPart* part = track->GetPart()) part->RelayoutScorePart();
        });
}

bool CMidiPerTrackView::PasteSpecialTrack(std::int32_t tick, CWnd* parent) {
    CMidiTrack* track = GetTrack();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part || !clipboard) return false;
    CMidiPasteDialog dialog(part, parent);
    dialog.m_nInitialStartTick = tick;
    dialog.m_pTrack = track;
    dialog.m_nTrackMode = CMidiPasteDialog::kAllToTrack;
    // The target is fixed to the shown track: the choice is disabled, and the paste below passes
    // this track's index and "all into one" itself, whatever track or track mode the dialog reads
    // back.
    dialog.m_bTrackChoiceEnabled = 0;
    if (dialog.DoModal() != IDOK) return false;
    const int index = part->GetTrackIndex(track);
    // The mode is used twice: ClipboardPasteMode maps a new track to plain adding, and the last
    // argument carries the wish for the new track.
    const int mode = dialog.m_nPasteMode;
    return RunMidiEditStep(
        MidiOf(track), CMidiClipboard::kUndoPaste,
        [&](CEditTransaction&) {
            return clipboard->Paste(part, dialog.m_nRepetitions, dialog.m_nStartTick, index,
                                    ClipboardPasteMode(mode), true, mode == CMidiPasteDialog::kNewTrack);
        },
        [&](CEditTransaction& t) { AfterClipboard(*track, *clipboard, t); });
}

bool CMidiPerTrackView::SnapTrack(std::int32_t grid) {
    CMidiTrack* track = GetTrack();
    CMidi* midi = MidiOf(track);
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    // A missing track gives no MIDI object and so no transaction, which ends the test before the
    // track is used. With nothing selected no undo step is started.
    if (!transaction || !track->IsAnySelected()) return false;
    // The link state is read once, so the runner and the follow-up act on the same answer.
    const bool linked = track->IsLinked();
    RunSnapNotes(
        *midi, *transaction, kUndoSnapNotes, linked, grid,
        [&](CMidiQuantizer& quantizer) { quantizer.QuantizeTrack(*track, grid, grid); },
        [&](CEditTransaction& t) {
            if (linked) {
                UpdateScoreFromMidiTrack(*track, t);
                if (CMidiPart* part = track->GetPart()) part->RelayoutScorePart();
            } else if (CMidiPart* part = track->GetPart()) {
                // An unlinked track has the channels of its whole part updated here, not just its
                // own as after a clipboard edit.
                part->UpdateEventChannels(t);
            }
        });
    midiview::UpdateAll(midi->GetDocument());
    return true;
}

bool CMidiPerTrackView::DeleteWholeTrack() {
    CMidiTrack* track = GetTrack();
    CMidi* midi = MidiOf(track);
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    CMidiPart* part = track ? track->GetPart() : nullptr;
    // The part can refuse to give up the track; then nothing is recorded and the caller gets
    // false.
    if (!transaction || !part || !part->IsTrackRemovable(track)) return false;
    track->DeleteUndoable(*transaction);
    // The MIDI object was fetched before the deletion, so the update does not go through the track
    // that has just been removed.
    midiview::UpdateAll(midi->GetDocument());
    return true;
}

// The track shown at this moment is the one handed to the drag.
void CMidiPerTrackView::BeginDragStep(CEditTransaction& transaction, int kind) {
    drag_.Begin(transaction, kind, GetTrack());
}

bool CMidiPerTrackView::EndDirectStep() { return drag_.EndDirect(); }

// The track is asked for anew on each call, and with none shown the drag gets a null MIDI object.
CEditTransaction* CMidiPerTrackView::NoteTransaction() const { return drag_.Notes(MidiOf(GetTrack())); }
