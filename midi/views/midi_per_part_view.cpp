/*
 * Carries out the clipboard, paste special and scaling commands for the whole part a view shows.
 * Each command fetches part and clipboard anew and gives up with false if one is missing. The
 * changing commands hand RunMidiEditStep or RunVelocityDuration two functions: one edits the MIDI
 * data, the other brings notation or channels into line with it. For clipboard edits the second is
 * AfterClipboard, which relies on the changed measures that the edit left in the clipboard.
 */
#include "midi/views/midi_per_part_view.h"

#include <algorithm>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/clipboard.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/note_scaling.h"
#include "midi/views/midi_edit_step.h"
#include "midi/views/midi_paste_dialog.h"
#include "operations/edit_transaction.h"

namespace {

// The notation of the measures the clipboard changed, or the channels of a part without score.
void AfterClipboard(CMidiPart& part, const CMidiClipboard& clipboard, CEditTransaction& transaction) {
    if (!part.GetPart()) {
        part.UpdateEventChannels(transaction);
        return;
    }
    // An edit can leave no changed measures; then the notation is not rebuilt, but the score part
    // is still laid out again.
    if (!clipboard.GetChangedMeasures().empty())
        UpdateScoreFromMidiMeasures(clipboard.GetChangedMeasures(), transaction);
    part.RelayoutScorePart();
}

}  // namespace

bool CMidiPerPartView::CopyPart() {
    CMidiPart* part = GetPart();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    return part && clipboard && clipboard->CopyPart(part);
}

bool CMidiPerPartView::PastePart(std::int32_t tick) {
    CMidiPart* part = GetPart();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    if (!part || !clipboard) return false;
    return RunMidiEditStep(
        part->GetMidi(), CMidiClipboard::kUndoPaste,
        [&](CEditTransaction&) {
            // One repetition, starting at the clipboard's own first track, with neither everything
            // put into one track nor a new track made.
            return clipboard->Paste(part, 1, tick, clipboard->GetFirstTrack(), 0, false, false);
        },
        [&](CEditTransaction& t) { AfterClipboard(*part, *clipboard, t); });
}

bool CMidiPerPartView::CutPart() {
    CMidiPart* part = GetPart();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    if (!part || !clipboard) return false;
    // This comes before the undo step and so before the cut touches any event.
    KeepMainTempoEvent(part->GetMidi());
    return RunMidiEditStep(
        part->GetMidi(), CMidiClipboard::kUndoCut,
        [&](CEditTransaction&) { return clipboard->CutPart(part); },
        [&](CEditTransaction& t) { AfterClipboard(*part, *clipboard, t); });
}

bool CMidiPerPartView::DeletePart() {
    CMidiPart* part = GetPart();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    if (!part || !clipboard) return false;
    KeepMainTempoEvent(part->GetMidi());
    return RunMidiEditStep(
        part->GetMidi(), CMidiClipboard::kUndoCut,
        [&](CEditTransaction&) { return clipboard->DeleteRange(part); },
        [&](CEditTransaction& t) { AfterClipboard(*part, *clipboard, t); });
}

bool CMidiPerPartView::VelocityDurationPart(CWnd* parent) {
    CMidiPart* part = GetPart();
    if (!part) return false;
    return RunVelocityDuration(
        part->GetMidi(), part->GetPart() != nullptr, parent,
        [&](CEditTransaction& t, double velocity, double duration) {
            return ScalePartNotes(t, *part, velocity, duration);
        },
        [&](CEditTransaction& t) {
            if (!part->GetPart()) {
                part->UpdateEventChannels(t);
                return;
            }
            // Scaling leaves no list of changed measures as the clipboard does, so the notation of
            // the whole part is redone.
            UpdateScoreFromMidiPart(*part, t);
            part->RelayoutScorePart();
        });
}

bool CMidiPerPartView::PasteSpecialPart(std::int32_t tick, int trackIndex, CWnd* parent) {
    CMidiPart* part = GetPart();
    CMidiClipboard* clipboard = ly::GetMidiClipboard();
    // A part without tracks has nowhere to paste.
    if (!part || !clipboard || part->GetTrackCount() == 0) return false;
    CMidiPasteDialog dialog(part, parent);
    dialog.m_nInitialStartTick = tick;
    // With three tracks, index 7 becomes 2 and -1 becomes 0. The check for zero tracks above is
    // needed first, because std::clamp requires a lower bound no greater than the upper one.
    dialog.m_pTrack = part->GetTrack(std::clamp(trackIndex, 0, part->GetTrackCount() - 1));
    dialog.m_nTrackMode = CMidiPasteDialog::kFromTrack;
    if (dialog.DoModal() != IDOK || !dialog.m_pTrack) return false;
    // The user may have picked another track in the dialog, so the index is looked up from the
    // track read back and not from trackIndex.
    const int index = part->GetTrackIndex(dialog.m_pTrack);
    return RunMidiEditStep(
        part->GetMidi(), CMidiClipboard::kUndoPaste,
        [&](CEditTransaction&) {
            return clipboard->Paste(part, dialog.m_nRepetitions, dialog.m_nStartTick, index,
                                    ClipboardPasteMode(dialog.m_nPasteMode),
                                    dialog.m_nTrackMode == CMidiPasteDialog::kAllToTrack,
                                    dialog.m_nPasteMode == CMidiPasteDialog::kNewTrack);
        },
        [&](CEditTransaction& t) { AfterClipboard(*part, *clipboard, t); });
}
