/*
 * Implements events that last for a time, notes above all, and the separate end events (note-offs)
 * that close them. The two point at each other: the duration event owns its end event, and the end
 * event asks its owner for status, message and bytes. After a change of performed time, duration,
 * measure or tie, UpdateEndEvent settles whether an end event must exist, and PlaceEndEvent gives
 * it its times and its place in the measure. Notes can be tied into chains, and the note-off then
 * belongs to the last tied note. The Change, Insert, Delete and ApplyParam methods record their
 * work in an edit transaction, while the plain setters act at once.
 */
#include "midi/model/midinote.h"

#include <algorithm>
#include <climits>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midifilebuffer.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/notegroup.h"
#include "midi/model/params.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "score/midi_instrument.h"
#include "score/symbol_seams.h"

namespace {

// Adds in 64 bits and clamps, so that a sum out of range sticks at the limit instead of
// overflowing: INT32_MAX + 1 gives INT32_MAX.
std::int32_t SumOffset(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(a) + b, INT32_MIN, INT32_MAX));
}

}  // namespace

// ================================================================ CMidiDurationEvent

CMidiDurationEvent::~CMidiDurationEvent() {
    // Both links are cut before the end event is destroyed; otherwise its destructor would call
    // back into this half-destroyed owner. An end event that has since passed to another owner is
    // left alone.
    if (CMidiDurationEndEvent* end = end_) {
        end_ = nullptr;
        if (end->GetOwner() == this) {
            end->SetOwner(nullptr);
            DestroyEvent(end);
        }
    }
}

CMidiTrackEvent* CMidiDurationEvent::GetEndEvent() const { return end_; }

// Brings an existing end event to offset + duration and lists it again. The sum is not cut at the
// bar line: offset 1800 with duration 480 gives 2280 even in a measure of 1920 ticks. Without a
// measure just the times are set.
void CMidiDurationEvent::PlaceEndEvent() {
    if (!end_) return;
    // The times must be right before the event is listed, because the measure orders its list by
    // time.
    end_->SetTimes(SumOffset(GetOffset(), duration_), SumOffset(GetWrittenOffset(), writtenDuration_));
    CMidiMeasure* m = GetMeasure();
    if (!m) return;
    // The note-off stays in its note's measure, right after it.
    if (end_->GetMeasure() == m) {
        m->InsertEventSorted(end_, this);
        return;
    }
    // The old measure must let go first, since AttachEventAfter expects an event that is in no
    // measure. The false keeps the event alive for the move.
    if (end_->GetMeasure()) end_->DetachFromMeasure(end_->GetMeasure(), false);
    m->AttachEventAfter(end_, this);
}

// UpdateEndEvent comes first, as it may create or drop the end event; PlaceEndEvent then moves
// whatever is there and does nothing when there is none.
bool CMidiDurationEvent::SetOffset(std::int32_t offset) {
    if (offset == GetOffset()) return true;
    StoreOffset(offset);
    UpdateEndEvent();
    PlaceEndEvent();
    return true;
}

bool CMidiDurationEvent::SetWrittenOffset(std::int32_t offset) {
    if (offset == GetWrittenOffset()) return true;
    StoreWrittenOffset(offset);
    // Just the written time of the end event follows; its performed time and its place in the
    // measure list stay as they are.
    if (end_) end_->SetWrittenOffset(SumOffset(offset, writtenDuration_));
    return true;
}

// Performed duration. The new value has to be stored before the upkeep, because the existence of
// the end event as well as its time depend on it.
bool CMidiDurationEvent::SetDuration(std::int32_t duration) {
    if (duration == duration_) return true;
    duration_ = duration;
    UpdateEndEvent();
    PlaceEndEvent();
    return true;
}

bool CMidiDurationEvent::SetWrittenDuration(std::int32_t duration) {
    if (duration == writtenDuration_) return true;
    writtenDuration_ = duration;
    if (end_) end_->SetWrittenOffset(SumOffset(GetWrittenOffset(), duration));
    return true;
}

// An end event can exist only while its owner is in a measure, so this is the point where it gets
// created, after the base class has accepted the measure.
bool CMidiDurationEvent::AttachToMeasure(CMidiMeasure* measure) {
    if (!CMidiEvent::AttachToMeasure(measure)) return false;
    UpdateEndEvent();
    return true;
}

bool CMidiDurationEvent::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    if (!CMidiEvent::DetachFromMeasure(measure, destroy)) return false;
    // A plain detach leaves the event without a measure, which makes UpdateEndEvent drop the end
    // event. With destroy set, nothing of this object is touched after the base call.
    if (!destroy) UpdateEndEvent();
    return true;
}

// Basic rule: an end event exists while the event is in a measure and its duration is not
// negative. Duration 0 still has one, at the same offset; -1 has none. An end event already there
// is not moved here, so callers that change times call PlaceEndEvent afterwards.
void CMidiDurationEvent::UpdateEndEvent() {
    if (!GetMeasure()) {
        DropEndEvent();
        return;
    }
    if (duration_ >= 0) {
        if (!end_) SetEndEvent(NewEndEvent());
    } else {
        DropEndEvent();
    }
}

// Takes over an end event, new or handed on by another note, makes this its owner and places it.
// Callers come here with a non-null event only when none is held, because the former pointer is
// overwritten, not destroyed.
void CMidiDurationEvent::SetEndEvent(CMidiDurationEndEvent* noteOff) {
    end_ = noteOff;
    if (!noteOff) return;
    noteOff->SetOwner(this);
    PlaceEndEvent();
}

// Clears the pointers on both sides before destroying, so that the destructor of the end event
// finds no owner to notify.
void CMidiDurationEvent::DropEndEvent() {
    CMidiDurationEndEvent* end = end_;
    if (!end) return;
    end_ = nullptr;
    end->SetOwner(nullptr);
    DestroyEvent(end);
}

// Builds the end event without storing it in end_; that is left to SetEndEvent. Without a document
// to number it, the id is 0.
CMidiDurationEndEvent* CMidiDurationEvent::NewEndEvent() {
    CMidi* midi = GetMidi();
    return new CMidiDurationEndEvent(midi ? midi->NextObjectId() : 0, this, endStatus_);
}

std::string CMidiDurationEvent::GetColumnText(int column, int mode) const {
    if (column == 3) return CMidiDurationParam::FormatIn(GetSystem(), GetDuration(mode));
    return CMidiEvent::GetColumnText(column, mode);
}

// ================================================================ CMidiNote

CMidiNote::CMidiNote(std::int32_t id, std::int32_t status) : CMidiDurationEvent(id) {
    SetStatusField(status);
}

// One velocity fills all four velocity fields, and tick and duration serve as both performed and
// written values. The Store functions are used because a note under construction is in no measure
// and needs no note-off upkeep.
CMidiNote::CMidiNote(std::int32_t id, std::int32_t key, std::int32_t velocity, std::int32_t tick,
                     std::int32_t duration)
    : CMidiDurationEvent(id) {
    SetStatusField(kStatusNoteOn);
    key_ = Clamp7Bit(key);
    onVelocity_ = writtenOnVelocity_ = offVelocity_ = writtenOffVelocity_ = Clamp7Bit(velocity);
    StoreOffset(tick);
    StoreWrittenOffset(tick);
    StoreDuration(duration);
    StoreWrittenDuration(duration);
}

// Copies values under a new id. Measure, ties, chain links, groups and instrument are not taken
// over; CopyFrom differs in that it also binds the instrument.
CMidiNote::CMidiNote(std::int32_t id, const CMidiNote& other) : CMidiDurationEvent(id) {
    SetStatusField(other.GetStatusField());
    key_ = other.key_;
    onVelocity_ = other.onVelocity_;
    writtenOnVelocity_ = other.writtenOnVelocity_;
    offVelocity_ = other.offVelocity_;
    writtenOffVelocity_ = other.writtenOffVelocity_;
    StoreOffset(other.GetOffset());
    StoreWrittenOffset(other.GetWrittenOffset());
    StoreDuration(other.GetDuration());
    voice_ = other.voice_;
}

CMidiNote::~CMidiNote() {
    // Set before anything is unlinked, so that an UpdateEndEvent reaching this note during the
    // teardown drops its note-off instead of creating one.
    destroying_ = true;
    // The loop runs over a copy because leaving a group can change the note's own list.
    for (CMidiNoteGroup* g : std::vector<CMidiNoteGroup*>(GetGroups())) LeaveGroup(g);
    if (CMidiNoteGroup* group = GetGroup()) {
        ForgetGroup();
        group->OnEventRemoved(this);
    }
    // Ties go while this object is still whole, since the neighbours recompute their note-offs by
    // walking the links. The note-off of this note itself is destroyed by the base destructor.
    UnlinkTies();
    SetChainPrev(nullptr);
    SetChainNext(nullptr);
    if (GetInstrument()) BindInstrument(nullptr, true);
    groups_.reset();
}

// Takes the note out of its tie chain without joining the neighbours: A-B-C without B leaves A and
// C untied from each other. For each neighbour both link fields are cleared before its
// UpdateEndEvent, which looks for the end of the chain; A, now the last of its chain, can thus get
// a note-off of its own.
void CMidiNote::UnlinkTies() {
    CMidiNote* prev = tiedPrev_;
    CMidiNote* next = tiedNext_;
    if (prev) {
        prev->tiedNext_ = nullptr;
        tiedPrev_ = nullptr;
        prev->UpdateEndEvent();
    }
    if (next) {
        next->tiedPrev_ = nullptr;
        tiedNext_ = nullptr;
        next->UpdateEndEvent();
    }
}

template <class Fn>
void CMidiNote::ForChain(Fn fn) const {
    // Walks back to the first note, then forward, calling fn until it returns true. At each step a
    // tie is preferred to a chain link, so the walk can pass from one tie chain into the next. The
    // links must not form a ring.
    const CMidiNote* head = this;
    for (;;) {
        const CMidiNote* back = head->tiedPrev_ ? head->tiedPrev_ : head->chainPrev_;
        if (!back) break;
        head = back;
    }
    for (const CMidiNote* n = head; n; n = n->tiedNext_ ? n->tiedNext_ : n->chainNext_)
        if (fn(*n)) return;
}

bool CMidiNote::IsHighlighted() const {
    bool any = false;
    // The qualified call reads the flag of that single note; a virtual call would walk the chain
    // again from each note and never finish. The assignment doubles as the return value, which
    // stops the walk at the first hit. IsSelected works the same way.
    ForChain([&](const CMidiNote& n) { return any = n.CMidiObject::IsHighlighted(); });
    return any;
}

bool CMidiNote::IsSelected() const {
    bool any = false;
    ForChain([&](const CMidiNote& n) { return any = n.CMidiObject::IsSelected(); });
    return any;
}

CMidiTrackEvent* CMidiNote::Clone() const {
    // The clone carries the same object id as the original, not a fresh one, and has note-on
    // status whatever the status field of the source holds.
    auto* copy = new CMidiNote(GetObjectId(), kStatusNoteOn);
    copy->CopyFrom(*this);
    return copy;
}

void CMidiNote::CopyFrom(const CMidiNote& other) {
    key_ = other.key_;
    onVelocity_ = Clamp7Bit(other.onVelocity_);
    writtenOnVelocity_ = Clamp7Bit(other.writtenOnVelocity_);
    offVelocity_ = Clamp7Bit(other.offVelocity_);
    writtenOffVelocity_ = Clamp7Bit(other.writtenOffVelocity_);
    // Set functions rather than Store functions, because this note may already be in a measure
    // with a note-off that has to follow.
    SetTimes(other.GetOffset(), other.GetWrittenOffset());
    SetDuration(other.GetDuration());
    voice_ = other.voice_;
    // Chain links are cut, not copied: a note has one place in a chain, and that of the source
    // stays with the source.
    SetChainPrev(nullptr);
    SetChainNext(nullptr);
    SetInstrumentOne(other.GetInstrument());
}

// For a note in a group, the first note of its whole chain stands for it, reached over ties first
// and chain links second. A note without a group stands for itself.
CMidiTrackEvent* CMidiNote::Self() {
    if (!GetGroup()) return this;
    CMidiNote* n = this;
    for (;;) {
        CMidiNote* back = n->tiedPrev_ ? n->tiedPrev_ : n->chainPrev_;
        if (!back) return n;
        n = back;
    }
}

bool CMidiNote::AttachToMeasure(CMidiMeasure* measure) {
    if (!CMidiDurationEvent::AttachToMeasure(measure)) return false;
    // Groups are told after the base call, when GetMeasure already returns the new measure.
    for (CMidiNoteGroup* g : std::vector<CMidiNoteGroup*>(GetGroups())) g->UpdateMeasures();
    return true;
}

bool CMidiNote::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    if (measure != GetMeasure()) return false;
    // A note about to be destroyed leaves its groups while it still has its measure. A plain
    // detach, such as a move to another measure, keeps the memberships.
    if (destroy)
        for (CMidiNoteGroup* g : std::vector<CMidiNoteGroup*>(GetGroups())) LeaveGroup(g);
    return CMidiDurationEvent::DetachFromMeasure(measure, destroy);
}

// A positive n asks for the note-on status; zero or a negative n turns it into note-off on the
// same channel by clearing bit 0x10: 0x93 becomes 0x83.
std::int32_t CMidiNote::GetStatus(int n) const {
    const std::int32_t status = CMidiEvent::GetStatus(n);
    if (n > 0) return status;
    return (status & ~0x10) | 0x80;
}

std::uint32_t CMidiNote::GetMessage(int n) const {
    const std::int32_t velocity = n < 0 ? offVelocity_ : onVelocity_;
    // Packs status, key and velocity from the lowest byte up: status 0x90, key 60 and velocity 100
    // give 0x643C90.
    return static_cast<std::uint32_t>(GetStatus(n)) | (static_cast<std::uint32_t>(key_ & 0x7F) << 8) |
           (static_cast<std::uint32_t>(velocity & 0x7F) << 16);
}

std::string CMidiNote::GetCaption() const { return FormatNoteName(key_); }

bool CMidiNote::IsIncluded(bool written) const {
    // A note of no length lying exactly on the end of its measure is left out in both modes, for
    // example offset 1920 in a measure of 1920 ticks.
    if (GetDuration() == 0 && GetMeasure() && GetOffset() == GetMeasure()->GetLength()) return false;
    if (!written) return true;
    // A piece without written length only carries a performed chain past a bar line.
    if (GetTiedPrev() && GetWrittenDuration() == 0) return false;
    // In written mode, grouped notes and grace notes are left out as well.
    return !GetGroup() && !IsGrace();
}

namespace {

bool WriteNoteBytes(CMidiFileBuffer& buffer, std::int32_t status, std::int32_t key,
                    const CMidiInstrument* instrument, std::int32_t velocity) {
    // The transposition of the instrument is applied to the byte written, while the stored key
    // stays as it is. Without an instrument the key goes out untransposed. Writing stops at the
    // first byte the buffer refuses.
    const std::int32_t transposition = instrument ? instrument->GetTransposition() : 0;
    return buffer.PutByte(std::uint8_t(status)) &&
           buffer.PutByte(std::uint8_t(TransposedKey(key, transposition))) &&
           buffer.PutByte(std::uint8_t(velocity & 0x7F));
}

}  // namespace

bool CMidiNote::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    return WriteNoteBytes(buffer, GetStatus(1), key_, GetInstrument(),
                          mode == kModeWritten ? writtenOnVelocity_ : onVelocity_);
}

bool CMidiNote::WriteEndToBuffer(CMidiFileBuffer& buffer, int mode) const {
    // The note-off carries the release velocity.
    return WriteNoteBytes(buffer, GetStatus(0), key_, GetInstrument(),
                          mode == kModeWritten ? writtenOffVelocity_ : offVelocity_);
}

// Reads the two data bytes of a note message. If either is missing the note is left unchanged.
// Bytes of 128 and above count as 127.
bool CMidiNote::ReadData(CMidiFileBuffer& buffer) {
    const int key = buffer.GetByte();
    const int velocity = buffer.GetByte();
    if (key < 0 || velocity < 0) return false;
    key_ = key >= 128 ? 127 : key;
    onVelocity_ = writtenOnVelocity_ = velocity >= 128 ? 127 : velocity;
    // By MIDI convention a note-on with velocity 0 is a note-off. It is stored as one, with the
    // neutral velocity 64 since no real release velocity was sent.
    if (onVelocity_ == 0) {
        SetStatusField(kStatusNoteOff);
        onVelocity_ = writtenOnVelocity_ = 64;
    }
    return true;
}

std::string CMidiNote::GetColumnText(int column, int mode) const {
    switch (column) {
        case 3:
            // Shows the length of the whole tie chain, not of this piece: 480 tied to 240 shows as
            // 720.
            return CMidiDurationParam::FormatIn(GetSystem(), GetTiedDuration(mode));
        case 4:
            return FormatNoteName(key_);
        case 5: {
            CString text;
            text.Format("%d", mode == kModeWritten ? writtenOnVelocity_ : onVelocity_);
            return text;
        }
        default:
            return CMidiDurationEvent::GetColumnText(column, mode);
    }
}

std::string CMidiNote::GetColumnTitle(int column) const {
    if (column == 4 || column == 5) return MidiString(column == 4 ? 20718u : 25010u);
    return CMidiDurationEvent::GetColumnTitle(column);
}

// ---------------------------------------------------------------- note-off upkeep

bool CMidiNote::NeedsEndEvent() const {
    // A note without a score note has a note-off even at duration 0. One with a score note needs
    // it only when the tie chain as a whole sounds: 480 + 0 does, 0 + 0 does not.
    if (!GetPeer()) return true;
    return GetTiedDuration(kModePerformed) > 0;
}

// Applies the note-off rule to a tie chain, where the note-off belongs to the last tied note. It
// may be called on a note anywhere in the chain and can create the note-off on another note than
// this one. Links must be complete before the call, since the last note is found by walking them.
void CMidiNote::UpdateEndEvent() {
    if (destroying_) {
        DropEndEvent();
        return;
    }
    CMidiTrack* track = GetTrack();
    // While the track has upkeep suspended nothing is created, moved or dropped, so note-offs can
    // be out of step with the ties until a later call.
    if (track && track->IsEndUpkeepSuspended()) return;
    if (!GetMeasure()) {
        DropEndEvent();
        return;
    }
    CMidiNote* tail = GetTieTail();
    const bool needed = NeedsEndEvent();
    CMidiDurationEndEvent* own = GetEnd();
    // This note was the last one and has since been tied on. With A newly tied to B, the note-off
    // of A moves to B if B has none; if B has its own, or none is needed, the one of A is
    // destroyed. It is released from this note first, so that it never has two holders.
    if (own && tail != this) {
        ForgetEndEvent(own);
        own->SetOwner(nullptr);
        if (tail->GetEnd() || !needed || !tail->GetMeasure()) {
            DestroyEvent(own);
        } else {
            tail->SetEndEvent(own);
        }
        return;
    }
    if (own && !needed) {
        DropEndEvent();
        return;
    }
    // NewEndEvent names this note as owner, but SetEndEvent replaces that with the last note and
    // sets the times again from it.
    if (needed && !tail->GetEnd() && tail->GetMeasure()) tail->SetEndEvent(NewEndEvent());
}

// ---------------------------------------------------------------- values

void CMidiNote::SetPitch(std::int32_t key) { key_ = Clamp7Bit(key); }

namespace {

template <class Fn>
void ForTies(CMidiNote* note, bool wholeChain, Fn fn) {
    // Visits the note itself, then its tied notes backwards and forwards. Chain links are not
    // followed, so "whole chain" in the velocity setters means the tied notes only.
    fn(*note);
    if (!wholeChain) return;
    for (CMidiNote* n = note->GetTiedPrev(); n; n = n->GetTiedPrev()) fn(*n);
    for (CMidiNote* n = note->GetTiedNext(); n; n = n->GetTiedNext()) fn(*n);
}

}  // namespace

void CMidiNote::SetOnVelocity(std::int32_t value, bool wholeChain) {
    ForTies(this, wholeChain, [&](CMidiNote& n) { n.onVelocity_ = Clamp7Bit(value); });
}

void CMidiNote::SetWrittenOnVelocity(std::int32_t value, bool wholeChain) {
    ForTies(this, wholeChain, [&](CMidiNote& n) { n.writtenOnVelocity_ = Clamp7Bit(value); });
}

void CMidiNote::SetOffVelocity(std::int32_t value, bool wholeChain) {
    ForTies(this, wholeChain, [&](CMidiNote& n) { n.offVelocity_ = Clamp7Bit(value); });
}

void CMidiNote::SetWrittenOffVelocity(std::int32_t value, bool wholeChain) {
    ForTies(this, wholeChain, [&](CMidiNote& n) { n.writtenOffVelocity_ = Clamp7Bit(value); });
}

void CMidiNote::SetOnVelocities(std::int32_t performed, std::int32_t written, bool wholeChain) {
    SetOnVelocity(performed, wholeChain);
    SetWrittenOnVelocity(written, wholeChain);
}

void CMidiNote::SetOffVelocities(std::int32_t performed, std::int32_t written, bool wholeChain) {
    SetOffVelocity(performed, wholeChain);
    SetWrittenOffVelocity(written, wholeChain);
}

// Stores both values before the upkeep, so that the note-off goes straight to its final time.
// SetOffset followed by SetDuration would place it once at an intermediate time.
void CMidiNote::SetTimeAndDuration(std::int32_t offset, std::int32_t duration) {
    StoreOffset(offset);
    StoreDuration(duration);
    UpdateEndEvent();
    PlaceEndEvent();
}

bool CMidiNote::SetDurations(std::int32_t performed, std::int32_t written) {
    SetDuration(performed);
    SetWrittenDuration(written);
    return true;
}

int CMidiNote::GetVoice() const { return voice_; }

bool CMidiNote::IsGrace() const {
    // The score note's chord stands in a grace slice.
    const auto* head = dynamic_cast<const ly::INoteChunk*>(GetPeer());
    // Without a score note, or without a chord on it, the note does not count as a grace note.
    const ly::IDurationChunk* chord = head ? head->GetStemChunk() : nullptr;
    return chord && chord->IsGrace();
}

// ---------------------------------------------------------------- chains

void CMidiNote::SetTiedNext(CMidiNote* note) {
    if (note == tiedNext_ || note == this) return;
    CMidiNote* old = tiedNext_;
    if (old) {
        old->tiedPrev_ = nullptr;
        tiedNext_ = nullptr;
    }
    CMidiNote* formerPrev = note ? note->tiedPrev_ : nullptr;
    if (formerPrev) formerPrev->tiedNext_ = nullptr;
    tiedNext_ = note;
    if (note) note->tiedPrev_ = this;
    // Note-offs are settled once all links are final. D and A of the example show why: D is now
    // the last of its chain and may need a new note-off, while the one of A must give way to that
    // of C.
    if (old) old->UpdateEndEvent();
    if (formerPrev) formerPrev->UpdateEndEvent();
    if (note) note->UpdateEndEvent();
    UpdateEndEvent();
}

// Delegates to SetTiedNext of the other note, so that both link directions and the note-offs are
// handled in one place.
void CMidiNote::SetTiedPrev(CMidiNote* note) {
    if (note == tiedPrev_ || note == this) return;
    if (note) {
        note->SetTiedNext(this);
    } else if (CMidiNote* prev = tiedPrev_) {
        prev->SetTiedNext(nullptr);
    }
}

// Same relinking as for ties, with former partners released on both sides, but without note-off
// upkeep: the search for the last tied note does not follow chain links.
void CMidiNote::SetChainNext(CMidiNote* note) {
    if (note == chainNext_ || note == this) return;
    if (chainNext_) chainNext_->chainPrev_ = nullptr;
    if (note && note->chainPrev_) note->chainPrev_->chainNext_ = nullptr;
    chainNext_ = note;
    if (note) note->chainPrev_ = this;
}

void CMidiNote::SetChainPrev(CMidiNote* note) {
    if (note == chainPrev_ || note == this) return;
    if (note) {
        note->SetChainNext(this);
    } else if (CMidiNote* prev = chainPrev_) {
        prev->SetChainNext(nullptr);
    }
}

// Follows ties only; an untied note is its own head and its own tail.
CMidiNote* CMidiNote::GetTieHead() const {
    const CMidiNote* n = this;
    while (n->tiedPrev_) n = n->tiedPrev_;
    return const_cast<CMidiNote*>(n);
}

CMidiNote* CMidiNote::GetTieTail() const {
    const CMidiNote* n = this;
    while (n->tiedNext_) n = n->tiedNext_;
    return const_cast<CMidiNote*>(n);
}

CMidiDurationEndEvent* CMidiNote::GetChainEndEvent() const { return GetTieTail()->GetEnd(); }

// Sums from the head, so any piece of the chain gives the same answer. The sum runs in 64 bits and
// is clamped to the 32-bit range at the end.
std::int32_t CMidiNote::GetTiedDuration(int mode) const {
    std::int64_t sum = 0;
    for (const CMidiNote* n = GetTieHead(); n; n = n->tiedNext_) sum += n->GetDuration(mode);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

void CMidiNote::SetInstrumentOne(CMidiInstrument* instrument) { BindInstrument(instrument, true); }

// Gives the instrument to this note and to those before and after it, over ties and chain links.
// ValidateInstruments runs once, after the notes have changed, so it does not see a half-changed
// chain.
void CMidiNote::SetInstrumentForChain(CMidiInstrument* instrument) {
    SetInstrumentOne(instrument);
    for (CMidiNote* n = tiedPrev_ ? tiedPrev_ : chainPrev_; n;
         n = n->tiedPrev_ ? n->tiedPrev_ : n->chainPrev_)
        n->SetInstrumentOne(instrument);
    for (CMidiNote* n = tiedNext_ ? tiedNext_ : chainNext_; n;
         n = n->tiedNext_ ? n->tiedNext_ : n->chainNext_)
        n->SetInstrumentOne(instrument);
    if (CMidi* midi = GetMidi()) midi->ValidateInstruments();
}

void CMidiNote::SetInstrument(CMidiInstrument* instrument) {
    // The test looks at this note alone: if it already has the instrument, the rest of the chain
    // is not touched.
    if (instrument == GetInstrument()) return;
    SetInstrumentForChain(instrument);
}

// ---------------------------------------------------------------- groups

const std::vector<CMidiNoteGroup*>& CMidiNote::GetGroups() const {
    // The list is allocated when the note first joins a group; until then a shared empty list is
    // returned, so callers always get a valid reference.
    static const std::vector<CMidiNoteGroup*> none;
    return groups_ ? *groups_ : none;
}

// Joining and leaving go through the group. JoinGroupList and DropFromGroupList change only the
// note's own list and leave the group's side untouched.
bool CMidiNote::AddGroup(CMidiNoteGroup* group) { return group && group->AddMember(this); }

bool CMidiNote::LeaveGroup(CMidiNoteGroup* group) { return group && group->RemoveMember(this); }

void CMidiNote::JoinGroupList(CMidiNoteGroup* group) {
    if (!groups_) groups_ = std::make_unique<std::vector<CMidiNoteGroup*>>();
    // A group is listed once, even if it is added again.
    if (std::find(groups_->begin(), groups_->end(), group) == groups_->end()) groups_->push_back(group);
}

void CMidiNote::DropFromGroupList(CMidiNoteGroup* group) {
    if (groups_) std::erase(*groups_, group);
}

void CMidiNote::RemarkGroups() {
    for (CMidiNoteGroup* g : std::vector<CMidiNoteGroup*>(GetGroups())) g->MarkMeasuresChanged();
}

void CMidiNote::FlushMeasureUpdates() {
    if (CMidiMeasure* m = GetMeasure()) m->FlushUpdates(true);
}

// ---------------------------------------------------------------- undoable edits

void CMidiNote::ChangeKeyAndVelocity(CEditTransaction& transaction, std::int32_t key, std::int32_t velocity) {
    // Compared with the performed velocity; an unchanged pair adds no operation to the
    // transaction.
    if (key == key_ && velocity == onVelocity_) return;
    // A note of a score note is changed on the score side, which renders it again.
    transaction.Add(std::make_unique<COpMidiNoteChg>(this, key, velocity));
}

void CMidiNote::ChangeTiedTime(CEditTransaction& transaction, std::int32_t tick, std::int32_t duration) {
    if (tick == GetTick() && duration == GetTiedDuration(kModePerformed)) return;
    if (CMidiTrack* track = GetTrack())
        track->EnsureMeasureAt(transaction, SumOffset(GetTick(), duration), false);
    transaction.Add(std::make_unique<COpMidiEventTimeDurationChg>(this, tick, duration));
}

// DURATION is the length of the whole tie chain. The track is first asked for a measure at the new
// end, in the same transaction: tick 3840 with duration 960 asks for one at 4800.
void CMidiNote::ChangeTiedDuration(CEditTransaction& transaction, std::int32_t duration) {
    if (duration == GetTiedDuration(kModePerformed)) return;
    if (CMidiTrack* track = GetTrack())
        track->EnsureMeasureAt(transaction, SumOffset(GetTick(), duration), false);
    transaction.Add(std::make_unique<COpMidiEventDurationChg>(this, duration));
}

void CMidiNote::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 44182);
    // The zeroing serves undo alone, so without an undo list the note goes straight to the base
    // class for deletion.
    if (transaction.HasUndoList()) {
        // Recorded first, so that an undo brings key, velocities and duration back; the
        // velocities while the whole tie chain is there.
        transaction.Add(std::make_unique<COpMidiNoteChg>(this, 0, 0));
        ChangeTiedDuration(transaction, 0);
    }
    CMidiEvent::Delete(transaction);
}

void CMidiNote::ChangeVoice(CEditTransaction& transaction, int voice) {
    // The voice is changed through the score note; without one, or when the move is refused,
    // nothing happens and no refresh follows.
    auto* head = dynamic_cast<ly::INoteChunk*>(GetPeer());
    if (!head || !head->MoveToVoice(transaction, voice)) return;
    RefreshLinkedMeasure(transaction);
}

CMidiNote* CMidiNote::InsertCopyWithDuration(CEditTransaction& transaction, CMidiMeasure* measure,
                                             std::int32_t offset, std::int32_t duration) {
    CMidiNote* note =
        InsertNoteEvent(transaction, measure, GetInstrument(), offset, duration, key_, onVelocity_);
    if (note) note->SetVoice(voice_);
    return note;
}

CMidiTrackEvent* CMidiNote::InsertCopy(CEditTransaction& transaction, CMidiMeasure* measure,
                                       std::int32_t offset) {
    // Takes the length of this piece only, not of the tie chain it may belong to.
    return InsertCopyWithDuration(transaction, measure, offset, GetDuration());
}

CMidiNote* InsertNoteEvent(CEditTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                           std::int32_t offset, std::int32_t duration, std::int32_t key,
                           std::int32_t velocity) {
    ly::EditScope scope(transaction, 44181);
    // The note is created bare, then gets instrument, duration, key and velocity through undoable
    // changes inside the same edit scope. When no note could be inserted the result is null, and
    // InsertCopyWithDuration passes that on.
    auto* note =
        dynamic_cast<CMidiNote*>(InsertMidiEventOfKind(transaction, measure, offset, kStatusNoteOn, 0));
    if (!note) return nullptr;
    note->ChangeInstrument(transaction, instrument);
    note->ChangeTiedDuration(transaction, duration);
    note->ChangeKeyAndVelocity(transaction, key, velocity);
    return note;
}

// ================================================================ note-offs

CMidiDurationEndEvent::CMidiDurationEndEvent(std::int32_t id, CMidiDurationEvent* owner, std::int32_t status)
    : CMidiTrackEvent(id), owner_(owner) {
    SetStatusField(status);
    // Takes its times from the owner but does not enter itself there; the owner learns of it
    // through SetEndEvent.
    if (owner)
        SetTimes(SumOffset(owner->GetOffset(), owner->GetDuration()),
                 SumOffset(owner->GetWrittenOffset(), owner->GetWrittenDuration()));
}

CMidiDurationEndEvent::~CMidiDurationEndEvent() {
    // Runs when the end event is destroyed on its own, so that the owner keeps no dangling
    // pointer. DropEndEvent clears owner_ beforehand and thereby skips this.
    if (owner_) owner_->ForgetEndEvent(this);
}

int CMidiDurationEndEvent::GetMessageCount() const { return owner_ ? owner_->GetMessageCount() : 0; }

std::int32_t CMidiDurationEndEvent::GetStatus(int n) const {
    // The negated index selects the note-off side of a note: index 1 asks the owner for -1, so an
    // owner with 0x90 answers 0x80. GetMessage relies on the same rule.
    return owner_ ? owner_->GetStatus(-n) : GetStatusField();
}

std::uint32_t CMidiDurationEndEvent::GetMessage(int n) const { return owner_ ? owner_->GetMessage(-n) : 0; }

bool CMidiDurationEndEvent::WriteToBuffer(CMidiFileBuffer& buffer, int mode) const {
    // Without an owner there is nothing to write, and that counts as success. If the owner is left
    // out in this mode, second_ writes the end in its place, which is why IsIncluded accepts an
    // end event that has second_ without asking the owner.
    if (!owner_) return true;
    if (second_ && !owner_->IsIncluded(mode == kModeWritten)) return second_->WriteEndToBuffer(buffer, mode);
    return owner_->WriteEndToBuffer(buffer, mode);
}

bool CMidiDurationEndEvent::IsIncluded(bool written) const {
    if (!owner_) return false;
    if (second_) return true;
    return owner_->IsIncluded(written);
}

// ================================================================ names

std::string FormatNoteName(std::int32_t key) {
    static const char kLetters[] = "CCDDEFFGGAAB";
    static const bool kSharp[] = {false, true,  false, true,  false, false,
                                  true,  false, true,  false, true,  false};
    // Negative keys are treated as 0. Black keys are named as sharps, and the dash is a separator,
    // not a minus: key 61 gives C#-5.
    key = std::max(key, 0);
    const int pc = key % 12;
    CString text;
    text.Format("%c%s-%d", kLetters[pc], kSharp[pc] ? "#" : "", key / 12);
    return text;
}

void KeyToStepAndSharp(std::int32_t key, int& octave, int& step, bool& sharp) {
    key = std::max(key, 0);
    octave = key / 12;
    int p = key % 12;
    // Leaves a gap between E and F, which have no black key between them, so that even numbers are
    // white keys and half the number is the step. Key 66: octave 5, remainder 6 becomes 7, which
    // is odd, so step 3 (F) with a sharp.
    if (p >= 5) ++p;
    sharp = (p % 2) != 0;
    step = p / 2;
}

// ================================================================ parameters

CMidiParam* CMidiNote::MakeParam(int column) {
    switch (column) {
        case 3:
            return new CMidiDurationParam(this, 3, "");
        case 4:
            return new CMidiPitchParam(key_, this, 4, "");
        case 5:
            return new CMidiNumericBoundParam(writtenOnVelocity_, 0, 127, this, 5, "", 10, 1283);
        default:
            return CMidiDurationEvent::MakeParam(column);
    }
}

// Turns an edited column into an undoable change. Key and velocity share one operation, so each
// column passes the current value of the other along. A null parameter and other columns go to the
// base class.
bool CMidiNote::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    auto* numeric = dynamic_cast<CMidiNumericParam*>(param);
    const int column = param ? param->GetColumn() : -1;
    if (numeric && column == 3 && dynamic_cast<CMidiDurationParam*>(param)) {
        // Without a measure the edit is accepted but changes nothing.
        if (!GetMeasure()) return true;
        ly::EditScope scope(transaction, 44153);
        ChangeTiedDuration(transaction, numeric->GetValue());
        if (!GetPeer()) RebindInstrument(transaction);
        return true;
    }
    if (numeric && column == 4) {
        ly::EditScope scope(transaction, 137);
        ChangeKeyAndVelocity(transaction, numeric->GetValue(), onVelocity_);
        return true;
    }
    if (numeric && column == 5) {
        ly::EditScope scope(transaction, 44143);
        ChangeKeyAndVelocity(transaction, key_, numeric->GetValue());
        return true;
    }
    return CMidiDurationEvent::ApplyParam(transaction, param);
}

// Edits on a note-off act on the first note of its tie chain. A new time (column 2) becomes a new
// duration; other columns are passed on unchanged. Owners that are not notes are refused.
bool CMidiDurationEndEvent::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    auto* note = dynamic_cast<CMidiNote*>(owner_);
    if (!param || !note) return false;
    CMidiNote* head = note->GetTieHead();
    if (param->GetColumn() != 2) return head->ApplyParam(transaction, param);
    auto* time = dynamic_cast<CMidiTimeParam*>(param);
    if (!time || !head->GetMeasure()) return false;
    // The new length is the entered time less the start of the head, both in the mode of the
    // parameter: head at 960 and time 1440 give 480. A time before the head, such as 900, gives 0
    // instead of a negative length.
    const std::int64_t duration = std::int64_t(time->GetValue()) - head->GetTickOf(param->GetMode());
    CMidiDurationParam length(head, 3, "");
    length.SetMode(param->GetMode());
    length.StoreDuration(static_cast<std::int32_t>(std::clamp<std::int64_t>(duration, 0, INT32_MAX)));
    return head->ApplyParam(transaction, &length);
}
