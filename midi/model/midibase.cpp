/*
 * Turns playback hints into the note, score chunk or part position a view asks for, and runs
 * highlight, selection and mark calls down the selection tree. The tree calls recurse through
 * ForEachSelectionChild, whose default visits nothing, which ends the descent. includeSelf is
 * handed down unchanged, so it governs every level reached, not just the object first called.
 */
#include "midi/model/midibase.h"

#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "score/chunk.h"

CPlayHighlight::CPlayHighlight(const MidiPosition& position, bool on)
    : CHint(kHintPlayHighlight), position_(position), event_(position.event), on_(on) {
    if (CMidiDurationEndEvent* end = NoteEndCast(event_)) {
        // A tie chain sounds from its first note: the note-off of its last one ends that.
        note_ = NoteCast(end->GetOwner());
        if (note_) note_ = note_->GetTieHead();
    } else {
        note_ = NoteCast(event_);
    }
    // A peer that is not a CChunk casts to null, so chunk_ can be null while note_ is set.
    if (note_) chunk_ = dynamic_cast<CChunk*>(note_->GetPeer());
}

std::int32_t CPlayTimeHint::GetPartPosition(const CMidiPart* part) const {
    if (!part || !midi_ || part->GetMidi() != midi_) return -1;
    const int index = midi_->GetPartIndex(part);
    // With two stored positions, a part at index 2 gets -1 instead of a read past the end.
    if (index < 0 || index >= static_cast<int>(partPositions_.size())) return -1;
    return partPositions_[static_cast<std::size_t>(index)];
}

void CMidiRangeSelectionObject::HighlightAll(bool includeSelf) {
    if (includeSelf) Highlight();
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.HighlightAll(includeSelf); });
}

void CMidiRangeSelectionObject::UnhighlightAll(bool includeSelf) {
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.UnhighlightAll(includeSelf); });
    if (includeSelf) Unhighlight();
}

void CMidiRangeSelectionObject::SelectAll(bool includeSelf) {
    // Done whatever includeSelf says: it drops the limits an earlier SelectRange left.
    SetRange(-1, -1);
    if (includeSelf) Select();
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.SelectAll(includeSelf); });
}

void CMidiRangeSelectionObject::DeselectAll(bool includeSelf) {
    SetRange(-1, -1);
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.DeselectAll(includeSelf); });
    if (includeSelf) Deselect();
}

void CMidiRangeSelectionObject::MarkAll(bool value, bool includeSelf) {
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.MarkAll(value, includeSelf); });
    if (includeSelf) SetMarked(value);
}

void CMidiRangeSelectionObject::MarkSelection(bool includeSelf) {
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.MarkSelection(includeSelf); });
    if (includeSelf) MarkIfSelected();
}

void CMidiRangeSelectionObject::SelectRangeBelow(std::int32_t start, std::int32_t end, std::uint32_t mask,
                                                 std::int32_t endTick) {
    // The object itself is selected even if the range misses it. With endTick 1920, start 1919
    // reaches the children; 1920 returns before they are visited.
    Select();
    if (start >= endTick) {
        // A range that starts at or past the end holds nothing (not "everything", as -1 would).
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    ForEachSelectionChild([&](CMidiRangeSelectionObject& child) { child.SelectRange(start, end, mask); });
}
