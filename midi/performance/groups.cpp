/*
 * Turns the symbols' calls about chords and heads into joining and leaving member notes, and gives
 * the performance groups the means to change how notes sound while their written lengths stay. A
 * group that adds events works through AddedEvents: Begin gathers what can be reused in a measure,
 * the Take calls hand out reused or new events, and End drops what was not taken. A note taken
 * this way is detached until the caller places it, for instance with MovePerformed. Events can
 * also be destroyed from outside, so the list, the reuse range and the insertion index are
 * corrected together whenever one goes.
 */
#include "midi/performance/groups.h"

#include <algorithm>
#include <cmath>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "platform/numbers.h"
#include "score/measure.h"
#include "symbols/note.h"
#include "symbols/stem.h"

// The note's groups are walked in their stored order and the first decisive one settles the
// answer. With a trill (12) before a turn (17), the trill meets itself and gets true, while the
// turn meets the trill first and gets false. A glissando passes over the trill but still stops at
// a swing (18). A replacing group that is not in the note's list gets false.
bool IsGroupEffectiveForNote(const CMidiNote& note, const CMidiNoteGroup& group) {
    const auto replacing = [](int kind) { return kind >= kGroupGlissando && kind <= kGroupTurn; };
    const int kind = group.GetKind();
    if (!replacing(kind)) return true;
    for (const CMidiNoteGroup* g : note.GetGroups()) {
        if (g == &group) return true;
        const int other = g->GetKind();
        if (other >= kGroupSwing) return false;
        if (replacing(other) && kind != kGroupGlissando) return false;
    }
    return false;
}

namespace ly {

// Halves go up for negatives too: 2.5 gives 3 and -2.5 gives -2. The clamp comes before the cast
// because converting an out-of-range double to an integer is undefined.
std::int32_t Near(double x) {
    const double r = std::floor(x + 0.5);
    return static_cast<std::int32_t>(std::clamp(r, double(INT32_MIN), double(INT32_MAX)));
}

CMidiNote* MidiNoteOf(const CNoteChunk& head) {
    return NoteCast(dynamic_cast<CMidiTrackEvent*>(head.GetPeer()));
}

CMidiMeasure* MidiMeasureOfChord(const CStemChunk& chord) {
    CMeasure* measure = chord.GetMeasure();
    return measure ? dynamic_cast<CMidiMeasure*>(measure->GetMidiMeasure()) : nullptr;
}

std::int32_t TicksPerQuarterOf(const CMidiNote& note) {
    CMidiTrack* track = note.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    return midi ? midi->GetTicksPerQuarter() : kDefaultTicksPerQuarter;
}

namespace {

// A performed length that keeps NOTE inside the last column of its track: a group never makes
// the MIDI side longer than the score.
std::int32_t KeptInTrack(const CMidiNote& note, std::int32_t d) {
    // Only the last measure limits the length; elsewhere a note may run over its bar line. In a
    // last measure of 1920 ticks, a note at offset 1800 has room for 120, so 480 becomes 120. An
    // offset past the end leaves 0.
    CMidiMeasure* m = note.GetMeasure();
    if (!m || m->GetNext()) return d;
    const std::int64_t room = std::int64_t(m->GetLength()) - note.GetOffset();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(d, 0, std::max<std::int64_t>(room, 0)));
}

// The pieces the track made when NOTE was lengthened past its bar line have no place in the
// notation: no written length, so the written times end the chain where NOTE ends.
void MarkPiecesUnwritten(CMidiNote& note) {
    // The walk stops at the first note with a peer or a group, since that one belongs to the
    // notation or was added by a group and keeps its written length.
    for (CMidiNote* n = note.GetTiedNext(); n && !n->GetPeer() && !n->GetGroup(); n = n->GetTiedNext())
        n->SetWrittenDuration(0);
}

}  // namespace

void SetPerformedDuration(CMidiNote& note, std::int32_t d) {
    // Read before the length changes and put back afterwards, so the written duration survives
    // whatever the track does to it.
    const std::int32_t written = note.GetWrittenDuration();
    d = KeptInTrack(note, d);
    if (CMidiTrack* track = note.GetTrack())
        track->SetNoteDuration(&note, d);
    else
        note.SetDuration(d);
    note.SetWrittenDuration(written);
    MarkPiecesUnwritten(note);
}

void MovePerformed(CMidiNote& note, std::int64_t tick, std::int32_t d) {
    CMidiMeasure* before = note.GetMeasure();
    const std::int32_t writtenOffset = note.GetWrittenOffset();
    const std::int32_t writtenDuration = note.GetWrittenDuration();
    CMidiTrack* track = note.GetTrack();
    if (!track) return;
    track->MoveNoteTo(&note, ClampToInt32(tick), std::max(d, 0));
    // The room can only be judged after the move, when the note's new measure and offset are
    // known.
    const std::int32_t kept = KeptInTrack(note, note.GetDuration());
    if (kept != note.GetDuration()) track->SetNoteDuration(&note, kept);
    // The old written offset is put back only in the same measure, because it was counted from
    // that measure's start.
    if (note.GetMeasure() == before) note.SetWrittenOffset(writtenOffset);
    note.SetWrittenDuration(writtenDuration);
    MarkPiecesUnwritten(note);
}

CMidiNote* CutForward(CMidiNote& note) {
    // The chain link is looked at only when there is no tie, so one call undoes one link and
    // returns the note behind it.
    CMidiNote* partner = note.GetTiedNext();
    if (partner) {
        note.SetTiedNext(nullptr);
    } else if ((partner = note.GetChainNext())) {
        note.SetChainNext(nullptr);
    }
    return partner;
}

void TakeOverPartner(CMidiNote& last, CMidiNote* partner) {
    if (!partner || partner == &last) return;
    // Key 60 ending where another 60 starts becomes a tie; followed by 62, or after a gap, it
    // becomes a chain link.
    const bool tie = CScoreMidiRenderer::AreContiguous(last, *partner) && last.GetKey() == partner->GetKey();
    if (tie)
        last.SetTiedNext(partner);
    else
        last.SetChainNext(partner);
}

void SetChainVelocity(CMidiNote& note, std::int32_t velocity) {
    note.SetOnVelocity(std::clamp(velocity, 0, 127), true);
}

void DropTrackPieces(CMidiNote& note) {
    // The pieces are collected first because the loop below clears the very links this walk
    // follows.
    std::vector<CMidiNote*> pieces;
    // A piece outside every measure is left alone: its track may be releasing all its events.
    for (CMidiNote* n = note.GetTiedNext(); n && !n->GetPeer() && !n->GetGroup() && n->GetMeasure();
         n = n->GetTiedNext())
        pieces.push_back(n);
    for (CMidiNote* n : pieces) {
        n->SetTiedPrev(nullptr);
        n->SetTiedNext(nullptr);
        n->DetachFromMeasure(n->GetMeasure(), true);
    }
}

// ---------------------------------------------------------------- added events

void AddedEvents::Begin(CMidiMeasure& measure) {
    range_.clear();
    next_ = 0;
    // New events go right after the last reusable one, or at the end of the list when there is
    // none. With A in measure 1, B and C in measure 2 and D in measure 3, beginning measure 2
    // gives index 3, between C and D.
    insertAt_ = list_.size();
    for (std::size_t i = 0; i < list_.size(); ++i) {
        CMidiMeasure* m = list_[i]->GetMeasure();
        if (m == &measure || !m) {
            range_.push_back(list_[i]);
            insertAt_ = i + 1;
        }
    }
}

CMidiTrackEvent* AddedEvents::TakeReusable() {
    // Empty slots stand for events that were dropped or destroyed since Begin; they are skipped so
    // that next_ needs no correction.
    while (next_ < range_.size()) {
        CMidiTrackEvent* e = range_[next_++];
        if (e) return e;
    }
    return nullptr;
}

void AddedEvents::Insert(CMidiTrackEvent* event) {
    // Inserting beyond the end of a vector is undefined, so the index is held to the list's
    // current size. Advancing it afterwards keeps successive new events in rendering order.
    insertAt_ = std::min(insertAt_, list_.size());
    list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(insertAt_), event);
    ++insertAt_;
}

CMidiNote* AddedEvents::TakeNote(const CMidiNote& source) {
    CMidiTrack* track = source.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    if (!midi) return nullptr;
    CMidiTrackEvent* reusable = TakeReusable();
    CMidiNote* note = NoteCast(reusable);
    if (reusable && !note) {
        Drop(reusable);
        reusable = nullptr;
    }
    if (note) {
        // Must come before the links are cleared, since the old pieces are reached only through
        // the forward tie.
        DropTrackPieces(*note);
        if (CMidiMeasure* m = note->GetMeasure()) note->DetachFromMeasure(m, false);
        note->SetTiedPrev(nullptr);
        note->SetTiedNext(nullptr);
        note->CopyFrom(source);
        return note;
    }
    note = new CMidiNote(midi->NextObjectId(), source);
    note->SetInstrumentOne(source.GetInstrument());
    // The group mark also keeps DropTrackPieces and MarkPiecesUnwritten from taking this note,
    // which has no score head, for a piece made by the track.
    note->SetGroup(&adder_);
    Insert(note);
    return note;
}

CMidiTempo* AddedEvents::TakeTempo(CMidi& midi) {
    CMidiTrackEvent* reusable = TakeReusable();
    if (auto* tempo = dynamic_cast<CMidiTempo*>(reusable)) return tempo;
    if (reusable) Drop(reusable);
    auto* tempo = new CMidiTempo(midi.NextObjectId());
    tempo->SetGroup(&adder_);
    Insert(tempo);
    return tempo;
}

void AddedEvents::End(const std::vector<CMidiMeasure*>& covered) {
    std::vector<CMidiTrackEvent*> unused;
    // Leftovers are copied out and the range is emptied before anything is dropped, so Drop does
    // not alter a range that is being walked.
    for (std::size_t i = next_; i < range_.size(); ++i)
        if (range_[i]) unused.push_back(range_[i]);
    range_.clear();
    next_ = 0;
    for (CMidiTrackEvent* e : unused) Drop(e);
    DropIf([&](CMidiTrackEvent* e) {
        // An event without a measure goes too, so a note that was taken but never placed does not
        // outlive the render.
        CMidiMeasure* m = e->GetMeasure();
        return !m || std::find(covered.begin(), covered.end(), m) == covered.end();
    });
}

void AddedEvents::Drop(CMidiTrackEvent* event) {
    auto it = std::find(list_.begin(), list_.end(), event);
    if (it == list_.end()) return;
    // Erasing an earlier entry shifts the insertion point: with index 3, dropping entry 1 makes it
    // 2.
    if (static_cast<std::size_t>(it - list_.begin()) < insertAt_) --insertAt_;
    list_.erase(it);
    std::replace(range_.begin(), range_.end(), event, static_cast<CMidiTrackEvent*>(nullptr));
    // While the switch is on, OnEventRemoved returns at once, as the event has already left the
    // list. The former value is restored rather than cleared, so a nested drop does not switch it
    // off for the outer one.
    const bool removing = removing_;
    removing_ = true;
    if (CMidiNote* note = NoteCast(event)) DropTrackPieces(*note);
    DestroyEvent(event);
    removing_ = removing;
}

void AddedEvents::DropAll() {
    while (!list_.empty()) Drop(list_.back());
}

// Does the same bookkeeping as Drop but destroys nothing, because the destruction is already under
// way elsewhere.
void AddedEvents::OnEventRemoved(CMidiTrackEvent* event) {
    if (removing_) return;
    auto it = std::find(list_.begin(), list_.end(), event);
    if (it == list_.end()) return;
    if (static_cast<std::size_t>(it - list_.begin()) < insertAt_) --insertAt_;
    list_.erase(it);
    std::replace(range_.begin(), range_.end(), event, static_cast<CMidiTrackEvent*>(nullptr));
}

}  // namespace ly

// ---------------------------------------------------------------- the symbols' calls

namespace {

// Walks a copy of the stem's heads, so a callback that changes the stem cannot invalidate the
// loop. Heads without a MIDI note are skipped, and a chord that is not a CStemChunk does nothing.
template <class Fn>
void ForEachHeadNote(ly::IDurationChunk& chord, Fn fn) {
    auto* stem = dynamic_cast<CStemChunk*>(&chord);
    if (!stem) return;
    for (CNoteChunk* head : std::vector<CNoteChunk*>(stem->GetNotes()))
        if (CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr) fn(note);
}

CMidiNote* NoteOfHead(ly::INoteChunk& head) {
    auto* chunk = dynamic_cast<CNoteChunk*>(&head);
    return chunk ? ly::MidiNoteOf(*chunk) : nullptr;
}

}  // namespace

void CMidiPerformanceGroup::CollectNotes(ly::IDurationChunk& chord) {
    ForEachHeadNote(chord, [this](CMidiNote* note) { AddMember(note); });
}

void CMidiPerformanceGroup::ReleaseNotes(ly::IDurationChunk& chord) {
    ForEachHeadNote(chord, [this](CMidiNote* note) { RemoveMember(note); });
}

void CMidiPerformanceGroup::AddNote(ly::INoteChunk& head) {
    if (CMidiNote* note = NoteOfHead(head)) AddMember(note);
}

void CMidiPerformanceGroup::RemoveNote(ly::INoteChunk& head) {
    if (CMidiNote* note = NoteOfHead(head)) RemoveMember(note);
}

void CMidiPerformanceGroup::ReapplyToMeasure(CMidiSyncObject* midiMeasure) {
    // The cast selects the overload for CMidiMeasure, so this does not call itself; null or
    // another kind of object is ignored.
    if (auto* m = dynamic_cast<CMidiMeasure*>(midiMeasure)) ReapplyToMeasure(*m);
}

// Has the same effect as Invalidate: the measures are marked as changed and nothing is rendered
// directly here.
void CMidiPerformanceGroup::Rebuild() { MarkMeasuresChanged(); }
