/*
 * Carries out undoable edits of the MIDI model, from the ticks per quarter down to a single
 * controller value. A constructor records the target as a path of object ids plus the old and new
 * values; Execute turns the path back into live objects and returns false when one is missing or
 * has the wrong type. CreateInverse builds the opposite operation, by swapping old and new or by
 * pairing an insertion with a deletion. Objects are made again under their former ids, so other
 * operations that name them by id still find them. COpMidiSystemDel and COpMidiEventChanChg also
 * record values during Execute that their inverses read.
 */
#include "midi/model/midi_ops.h"

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/miditrack.h"
#include "score/midi_instrument.h"

using ly::kMidiLevelColumn;
using ly::kMidiLevelEvent;
using ly::kMidiLevelMeasure;
using ly::kMidiLevelPart;
using ly::kMidiLevelTrack;

// Null when no document is set or when the stored object is not a CMidi, so callers test the
// result before use.
CMidi* CMidiOperation::ResolvedMidi() const { return dynamic_cast<CMidi*>(GetMidi()); }

namespace {

// The event with ID in any measure of TRACK.
CMidiTrackEvent* FindInTrack(CMidiTrack* track, std::int32_t id) {
    // A null track gives an empty walk, which lets callers pass the result of a failed cast
    // unchecked. The search is linear over the measures of the track and stops at the first match.
    for (CMidiMeasure* m = track ? track->GetFirstMeasure() : nullptr; m; m = m->GetNext())
        if (CMidiTrackEvent* e = m->FindEventById(id)) return e;
    return nullptr;
}

// Null for a null document, a document without an instrument list, or an id the list does not
// hold; callers can't tell these cases apart.
CMidiInstrument* FindInstrument(CMidi* midi, std::int32_t id) {
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    return list ? list->FindById(id) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- division

COpMidiDivisionChg::COpMidiDivisionChg(CMidi* midi, std::int32_t value) : CMidiOperation(-1) {
    // This change concerns the whole document, so no part, track or event goes into the path and
    // the base gets -1. Operations on deeper targets pass higher numbers, from 0 for a part to 4
    // for an event.
    SetMidi(midi);
    old_ = midi ? midi->GetTicksPerQuarter() : 0;
    new_ = value;
}

// Going from 120 to 480 gives an inverse with old_ 480 and new_ 120. Execute reads new_ alone;
// old_ is kept just so that it can become the new_ of the inverse.
std::unique_ptr<COperation> COpMidiDivisionChg::CreateInverse() {
    std::unique_ptr<COpMidiDivisionChg> inverse(new COpMidiDivisionChg());
    inverse->CopyPathFrom(*this);
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

// Works on the document directly and has no path to resolve. The test for new_ <= 0 also stops the
// inverse of an operation built without a document, whose old_ was recorded as 0.
bool COpMidiDivisionChg::Execute() {
    CMidi* midi = ResolvedMidi();
    if (!midi || new_ <= 0) return false;
    midi->RescaleTicksPerQuarter(new_);
    return true;
}

// ---------------------------------------------------------------- columns

COpMidiSystemIns::COpMidiSystemIns(CMidiPart* part, std::int32_t id, int index) : CMidiOperation(0) {
    // The path names the parent part alone, since the column does not exist yet; its future id and
    // position are held in id_ and index_.
    SetFromPart(part);
    if (part) SetMidi(part->GetMidi());
    id_ = id;
    index_ = index;
}

// The id given to the new column becomes the column entry of the path, because the deletion has to
// look up an existing object where the insertion only needed the part.
std::unique_ptr<COperation> COpMidiSystemIns::CreateInverse() {
    std::unique_ptr<COpMidiSystemDel> inverse(new COpMidiSystemDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[kMidiLevelColumn] = static_cast<ly::ObjectId>(id_);
    inverse->index_ = index_;
    return inverse;
}

bool COpMidiSystemIns::Execute() {
    if (!Resolve()) return false;
    auto* part = dynamic_cast<CMidiPart*>(Object(kMidiLevelPart));
    if (!part) return false;
    part->InsertSystem(id_, index_, false);
    return true;
}

// The deletion path includes the column itself, and its position is noted so that the inverse can
// put a column back at the same index.
COpMidiSystemDel::COpMidiSystemDel(CMidiSystem* column) : CMidiOperation(1) {
    SetFromColumn(column, true);
    if (column && column->GetMidiPart()) SetMidi(column->GetMidiPart()->GetMidi());
    index_ = column ? column->GetIndex() : 0;
}

// Moves the column id out of the path and into id_. The entry is cleared because at the time of
// the insertion there is no such column to look up.
std::unique_ptr<COperation> COpMidiSystemDel::CreateInverse() {
    std::unique_ptr<COpMidiSystemIns> inverse(new COpMidiSystemIns());
    inverse->CopyPathFrom(*this);
    inverse->id_ = static_cast<std::int32_t>(m_ids[kMidiLevelColumn]);
    inverse->m_ids[kMidiLevelColumn] = 0;
    inverse->index_ = index_;
    return inverse;
}

// Both part and column must resolve before anything changes. The column is destroyed here, so
// pointers to it are dead afterwards; undo makes a new object under the same id.
bool COpMidiSystemDel::Execute() {
    if (!Resolve()) return false;
    auto* part = dynamic_cast<CMidiPart*>(Object(kMidiLevelPart));
    auto* column = dynamic_cast<CMidiSystem*>(Object(kMidiLevelColumn));
    if (!part || !column) return false;
    // Takes the position again at the moment of removal, since earlier edits may have shifted the
    // column after construction. An inverse made after Execute uses this index: a column recorded
    // at 5 but now at 6 goes back to 6.
    index_ = column->GetIndex();
    // Unlinking comes before the delete, so the part no longer refers to the column when it is
    // freed.
    part->RemoveSystem(column, false);
    delete column;
    return true;
}

// With a null column old_ keeps its default value, and the path has no column for Execute to find.
COpMidiTimeSignatureChg::COpMidiTimeSignatureChg(CMidiSystem* column, const MidiTimeSignature& signature)
    : CMidiOperation(1) {
    SetFromColumn(column, true);
    if (column) old_ = column->GetTimeSignature();
    new_ = signature;
}

std::unique_ptr<COperation> COpMidiTimeSignatureChg::CreateInverse() {
    std::unique_ptr<COpMidiTimeSignatureChg> inverse(new COpMidiTimeSignatureChg());
    inverse->CopyPathFrom(*this);
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

// The change starts at this column and is handed to SetTimeSignatureFromHere, so it isn't limited
// to one column. Zero or negative numerators and denominators are refused before the model is
// touched.
bool COpMidiTimeSignatureChg::Execute() {
    if (!Resolve()) return false;
    auto* column = dynamic_cast<CMidiSystem*>(Object(kMidiLevelColumn));
    // Values without a usable bar length never reach a column.
    if (!column || new_.numerator <= 0 || new_.denominator <= 0) return false;
    column->SetTimeSignatureFromHere(new_);
    return true;
}

// ---------------------------------------------------------------- measures

COpMidiMeasureIns::COpMidiMeasureIns(CMidiTrack* track, CMidiSystem* column, std::int32_t id)
    : CMidiOperation(2) {
    SetFromTrack(track);
    SetFromColumn(column, false);
    id_ = id;
}

std::unique_ptr<COperation> COpMidiMeasureIns::CreateInverse() {
    std::unique_ptr<COpMidiMeasureDel> inverse(new COpMidiMeasureDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[kMidiLevelMeasure] = static_cast<ly::ObjectId>(id_);
    return inverse;
}

// Refuses when the track already has a measure in this column, which keeps one measure for each
// crossing. The index is read from the column at this point and not stored, so columns inserted or
// removed earlier don't make it stale.
bool COpMidiMeasureIns::Execute() {
    if (!Resolve()) return false;
    auto* track = dynamic_cast<CMidiTrack*>(Object(kMidiLevelTrack));
    auto* column = dynamic_cast<CMidiSystem*>(Object(kMidiLevelColumn));
    if (!track || !column || column->GetMeasure(track)) return false;
    return track->InsertMeasure(column->GetIndex(), new CMidiMeasure(id_), column);
}

COpMidiMeasureDel::COpMidiMeasureDel(CMidiMeasure* measure) : CMidiOperation(3) { SetFromMeasure(measure); }

// Track and column stay in the copied path, which is what the insertion needs to find the crossing
// again. Just the measure id moves over to id_.
std::unique_ptr<COperation> COpMidiMeasureDel::CreateInverse() {
    std::unique_ptr<COpMidiMeasureIns> inverse(new COpMidiMeasureIns());
    inverse->CopyPathFrom(*this);
    inverse->id_ = static_cast<std::int32_t>(m_ids[kMidiLevelMeasure]);
    inverse->m_ids[kMidiLevelMeasure] = 0;
    return inverse;
}

// Removal goes through the track, and the measure is not deleted here; don't add a delete after
// RemoveMeasure by analogy with the column deletion.
bool COpMidiMeasureDel::Execute() {
    if (!Resolve()) return false;
    auto* track = dynamic_cast<CMidiTrack*>(Object(kMidiLevelTrack));
    auto* measure = dynamic_cast<CMidiMeasure*>(Object(kMidiLevelMeasure));
    if (!track || !measure) return false;
    return track->RemoveMeasure(measure, false, true);
}

// ---------------------------------------------------------------- tracks

COpMidiTrackIns::COpMidiTrackIns(CMidiPart* part, std::int32_t id, int index, std::string name)
    : CMidiOperation(0) {
    SetFromPart(part);
    if (part) SetMidi(part->GetMidi());
    id_ = id;
    index_ = index;
    name_ = std::move(name);
}

// Index and name travel with the inverse although a deletion resolves its track by id. The inverse
// of that inverse needs them to insert the track again at the same place with the same name.
std::unique_ptr<COperation> COpMidiTrackIns::CreateInverse() {
    std::unique_ptr<COpMidiTrackDel> inverse(new COpMidiTrackDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[kMidiLevelTrack] = static_cast<ly::ObjectId>(id_);
    inverse->index_ = index_;
    inverse->name_ = name_;
    return inverse;
}

// The name is set before the track joins the part, so it is already in place when InsertTrack
// runs. Only id, index and own name are recorded, so measures and events of a removed track need
// operations of their own to come back.
bool COpMidiTrackIns::Execute() {
    if (!Resolve()) return false;
    auto* part = dynamic_cast<CMidiPart*>(Object(kMidiLevelPart));
    if (!part) return false;
    auto* track = new CMidiTrack(id_, part, false);
    track->SetOwnName(name_);
    return part->InsertTrack(index_, track);
}

// Records the track's own name through GetOwnName, the counterpart of the SetOwnName call made
// when the track is inserted again.
COpMidiTrackDel::COpMidiTrackDel(CMidiTrack* track) : CMidiOperation(2) {
    SetFromTrack(track);
    if (track) {
        SetMidi(track->GetMidi());
        index_ = track->GetTrackNumber();
        name_ = track->GetOwnName();
    }
}

std::unique_ptr<COperation> COpMidiTrackDel::CreateInverse() {
    std::unique_ptr<COpMidiTrackIns> inverse(new COpMidiTrackIns());
    inverse->CopyPathFrom(*this);
    inverse->id_ = static_cast<std::int32_t>(m_ids[kMidiLevelTrack]);
    inverse->m_ids[kMidiLevelTrack] = 0;
    inverse->index_ = index_;
    inverse->name_ = name_;
    return inverse;
}

// Passes true to RemoveTrack and leaves the track alone afterwards; unlike the column deletion,
// there is no delete here.
bool COpMidiTrackDel::Execute() {
    if (!Resolve()) return false;
    auto* part = dynamic_cast<CMidiPart*>(Object(kMidiLevelPart));
    auto* track = dynamic_cast<CMidiTrack*>(Object(kMidiLevelTrack));
    if (!part || !track) return false;
    part->RemoveTrack(track, true);
    return true;
}

// ---------------------------------------------------------------- events

CMidiTrackEvent* InsertMidiEventDirect(CMidiMeasure* measure, std::int32_t id, std::int32_t offset,
                                       std::int32_t status, std::int32_t kind) {
    // Null comes back for a missing measure or when no event can be made from the status and kind;
    // in both cases the measure is unchanged. The function records no inverse, so undo depends on
    // the operation that calls it.
    if (!measure) return nullptr;
    CMidiTrackEvent* event = CreateMidiEventByType(id, status, kind);
    if (!event) return nullptr;
    // Performed and written time both start at the offset, and they are set before AddEvent so
    // that the measure receives an event with its time in place.
    event->SetTimes(offset, offset);
    measure->AddEvent(event);
    return event;
}

// A null instrument is a valid argument and leaves the event without one; only a null event counts
// as failure.
bool SetMidiEventInstrumentDirect(CMidiEvent* event, CMidiInstrument* instrument) {
    if (!event) return false;
    event->SetInstrument(instrument);
    return true;
}

bool SetMetaEventDataDirect(CMidiMetaNumber* event, std::uint32_t value) {
    if (!event) return false;
    event->SetValue(value);
    return true;
}

// A new event has equal performed and written offsets. They differ only when the inverse of a
// deletion fills the two fields separately.
COpMidiEventIns::COpMidiEventIns(CMidiMeasure* measure, std::int32_t id, std::int32_t offset,
                                 std::int32_t status, std::int32_t kind)
    : CMidiOperation(3) {
    SetFromMeasure(measure);
    if (measure && measure->GetPart()) SetMidi(measure->GetPart()->GetMidi());
    id_ = id;
    offset_ = writtenOffset_ = offset;
    status_ = status;
    kind_ = kind;
}

std::unique_ptr<COperation> COpMidiEventIns::CreateInverse() {
    std::unique_ptr<COpMidiEventDel> inverse(new COpMidiEventDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[kMidiLevelEvent] = static_cast<ly::ObjectId>(id_);
    inverse->offset_ = offset_;
    inverse->writtenOffset_ = writtenOffset_;
    inverse->status_ = status_;
    inverse->kind_ = kind_;
    return inverse;
}

// Inserts at the performed offset first, then corrects the written one if needed. With offset_ 130
// and writtenOffset_ 120, both times are 130 after the insertion and the written time is then set
// to 120.
bool COpMidiEventIns::Execute() {
    if (!Resolve()) return false;
    auto* measure = dynamic_cast<CMidiMeasure*>(Object(kMidiLevelMeasure));
    CMidiTrackEvent* event = InsertMidiEventDirect(measure, id_, offset_, status_, kind_);
    if (!event) return false;
    // A deleted event comes back at its written time too.
    if (writtenOffset_ != offset_) event->SetWrittenOffset(writtenOffset_);
    return true;
}

// Status and subtype are kept because they are what the insertion passes on to create an event of
// the right class. Data such as a controller number or value is not among the recorded fields.
COpMidiEventDel::COpMidiEventDel(CMidiTrackEvent* event) : CMidiOperation(4) {
    SetFromMeasure(event ? event->GetMeasure() : nullptr);
    SetLevel(kMidiLevelEvent, event);
    if (event) {
        SetMidi(event->GetMidi());
        offset_ = event->GetOffset();
        writtenOffset_ = event->GetWrittenOffset();
        status_ = event->GetStatusField();
        kind_ = event->GetSubType();
    }
}

std::unique_ptr<COperation> COpMidiEventDel::CreateInverse() {
    std::unique_ptr<COpMidiEventIns> inverse(new COpMidiEventIns());
    inverse->CopyPathFrom(*this);
    inverse->id_ = static_cast<std::int32_t>(m_ids[kMidiLevelEvent]);
    inverse->m_ids[kMidiLevelEvent] = 0;
    inverse->offset_ = offset_;
    inverse->writtenOffset_ = writtenOffset_;
    inverse->status_ = status_;
    inverse->kind_ = kind_;
    return inverse;
}

bool COpMidiEventDel::Execute() {
    if (!Resolve()) return false;
    auto* measure = dynamic_cast<CMidiMeasure*>(Object(kMidiLevelMeasure));
    auto* event = dynamic_cast<CMidiTrackEvent*>(Object(kMidiLevelEvent));
    if (!measure || !event) return false;
    return event->DetachFromMeasure(measure, true);
}

// The path ends at the track and the event is named by id alone. A move can take the event into
// another measure, and a path through the old measure would then no longer lead to it when undo
// runs.
COpMidiEventTimeChg::COpMidiEventTimeChg(CMidiTrackEvent* event, std::int32_t tick, bool flag)
    : CMidiOperation(2) {
    SetFromTrack(event ? event->GetTrack() : nullptr);
    if (event) {
        SetMidi(event->GetMidi());
        eventId_ = event->GetObjectId();
        // GetTick is asked only of an event that sits in a measure; otherwise the old tick is
        // recorded as 0.
        oldTick_ = event->GetMeasure() ? event->GetTick() : 0;
    }
    newTick_ = tick;
    flag_ = flag;
}

// Swaps the ticks but keeps the flag, so undo moves the event under the same setting as the
// original move.
std::unique_ptr<COperation> COpMidiEventTimeChg::CreateInverse() {
    std::unique_ptr<COpMidiEventTimeChg> inverse(new COpMidiEventTimeChg());
    inverse->CopyPathFrom(*this);
    inverse->eventId_ = eventId_;
    inverse->oldTick_ = newTick_;
    inverse->newTick_ = oldTick_;
    inverse->flag_ = flag_;
    return inverse;
}

// Needs Resolve to have run first, because it takes the track from the resolved path. Execute
// keeps to that order.
CMidiTrackEvent* COpMidiEventTimeChg::FindEvent() const {
    return FindInTrack(dynamic_cast<CMidiTrack*>(Object(kMidiLevelTrack)), eventId_);
}

bool COpMidiEventTimeChg::Execute() {
    if (!Resolve()) return false;
    auto* track = dynamic_cast<CMidiTrack*>(Object(kMidiLevelTrack));
    CMidiTrackEvent* event = FindEvent();
    if (!track || !event) return false;
    return track->MoveEventTo(event, newTick_, flag_);
}

// ---------------------------------------------------------------- event data

CMidiEventOperation::CMidiEventOperation(CMidiTrackEvent* event) : CMidiOperation(4) {
    SetFromMeasure(event ? event->GetMeasure() : nullptr);
    SetLevel(kMidiLevelEvent, event);
    if (event) SetMidi(event->GetMidi());
}

COpMidiNoteChg::COpMidiNoteChg(CMidiNote* note, std::int32_t key, std::int32_t velocity)
    : CMidiEventOperation(note) {
    oldKey_ = note ? note->GetKey() : 0;
    key_ = key;
    velocity_ = velocity;
    // Starts at the head of the tie chain whichever note was passed, so entry i belongs to the
    // i-th note from the head. Execute walks the chain in the same order when it restores the
    // values. The order inside the braces must match the fields of Velocities.
    for (CMidiNote* n = note ? note->GetTieHead() : nullptr; n; n = n->GetTiedNext())
        old_.push_back(
            {n->GetOnVelocity(), n->GetWrittenOnVelocity(), n->GetOffVelocity(), n->GetWrittenOffVelocity()});
}

// The edit sets one velocity, but undo must give each tied note its own back. A chain with on
// velocities 80 and 70 set to 100 yields an inverse whose restore_ holds 80 and 70 and whose old_
// holds 100 and 100; inverting once more swaps the two lists. Off velocities are carried along
// unchanged.
std::unique_ptr<COperation> COpMidiNoteChg::CreateInverse() {
    std::unique_ptr<COpMidiNoteChg> inverse(new COpMidiNoteChg());
    inverse->CopyPathFrom(*this);
    inverse->oldKey_ = key_;
    inverse->key_ = oldKey_;
    // Used by Execute only when restore_ is empty; with recorded values present this number has no
    // effect.
    inverse->velocity_ = old_.empty() ? 0 : old_.front().on;
    inverse->restore_ = old_;
    // What this operation leaves, for the inverse's own inverse.
    inverse->old_ = restore_;
    if (restore_.empty()) {
        inverse->old_ = old_;
        for (Velocities& v : inverse->old_) v.on = v.writtenOn = velocity_;
    }
    return inverse;
}

// Has two modes, chosen by restore_: empty means a fresh edit with one velocity, filled means undo
// or redo with values for each note.
bool COpMidiNoteChg::Execute() {
    auto* note = Event<CMidiNote>();
    if (!note) return false;
    note->SetPitch(key_);
    if (restore_.empty()) {
        note->SetOnVelocities(velocity_, velocity_, true);
    } else {
        // A chain longer than the one recorded gives its further notes the last values.
        std::size_t i = 0;
        for (CMidiNote* n = note->GetTieHead(); n; n = n->GetTiedNext(), ++i) {
            // With three recorded entries and a fourth note, i is 3 and is limited to 2. The
            // branch runs only with a filled restore_, so size() - 1 can't wrap around.
            const Velocities& v = restore_[std::min(i, restore_.size() - 1)];
            n->SetOnVelocities(v.on, v.writtenOn, false);
            n->SetOffVelocities(v.off, v.writtenOff, false);
        }
    }
    // Without a peer, every note of the tie chain gets the new key here. With one, the SetPitch
    // call above is the only pitch change this method makes itself.
    if (!note->GetPeer()) {
        for (CMidiNote* n = note->GetTieHead(); n; n = n->GetTiedNext()) n->SetPitch(key_);
    }
    return true;
}

// The old length is the performed duration of the whole tie chain, not of the single note, so new_
// has to be given in the same terms for undo to match.
COpMidiEventDurationChg::COpMidiEventDurationChg(CMidiNote* note, std::int32_t duration)
    : CMidiEventOperation(note) {
    old_ = note ? note->GetTiedDuration(kModePerformed) : 0;
    new_ = duration;
}

std::unique_ptr<COperation> COpMidiEventDurationChg::CreateInverse() {
    std::unique_ptr<COpMidiEventDurationChg> inverse(new COpMidiEventDurationChg());
    inverse->CopyPathFrom(*this);
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpMidiEventDurationChg::Execute() {
    auto* note = Event<CMidiNote>();
    CMidiTrack* track = note ? note->GetTrack() : nullptr;
    return track && track->SetNoteDuration(note, new_);
}

// Moves and resizes in one step, so a single undo restores both. As with the plain time change,
// the note is found by id within its track because its measure may change.
COpMidiEventTimeDurationChg::COpMidiEventTimeDurationChg(CMidiNote* note, std::int32_t tick,
                                                         std::int32_t duration)
    : CMidiOperation(2) {
    SetFromTrack(note ? note->GetTrack() : nullptr);
    if (note) {
        SetMidi(note->GetMidi());
        eventId_ = note->GetObjectId();
        oldTick_ = note->GetMeasure() ? note->GetTick() : 0;
        oldDuration_ = note->GetTiedDuration(kModePerformed);
    }
    tick_ = tick;
    duration_ = duration;
}

std::unique_ptr<COperation> COpMidiEventTimeDurationChg::CreateInverse() {
    std::unique_ptr<COpMidiEventTimeDurationChg> inverse(new COpMidiEventTimeDurationChg());
    inverse->CopyPathFrom(*this);
    inverse->eventId_ = eventId_;
    inverse->oldTick_ = tick_;
    inverse->oldDuration_ = duration_;
    inverse->tick_ = oldTick_;
    inverse->duration_ = oldDuration_;
    return inverse;
}

bool COpMidiEventTimeDurationChg::Execute() {
    if (!Resolve()) return false;
    auto* track = dynamic_cast<CMidiTrack*>(Object(kMidiLevelTrack));
    auto* note = dynamic_cast<CMidiNote*>(FindInTrack(track, eventId_));
    return track && note && track->MoveNoteTo(note, tick_, duration_);
}

// A separate flag marks the absence of an instrument, so no id value has to stand for "none". The
// ids and flags keep their defaults when the pointer is null.
COpMidiEventInstrChg::COpMidiEventInstrChg(CMidiTrackEvent* event, CMidiInstrument* instrument)
    : CMidiEventOperation(event) {
    if (CMidiInstrument* old = event ? event->GetInstrument() : nullptr) {
        oldId_ = old->GetObjectId();
        oldNone_ = false;
    }
    if (instrument) {
        newId_ = instrument->GetObjectId();
        newNone_ = false;
    }
}

std::unique_ptr<COperation> COpMidiEventInstrChg::CreateInverse() {
    std::unique_ptr<COpMidiEventInstrChg> inverse(new COpMidiEventInstrChg());
    inverse->CopyPathFrom(*this);
    inverse->oldId_ = newId_;
    inverse->oldNone_ = newNone_;
    inverse->newId_ = oldId_;
    inverse->newNone_ = oldNone_;
    return inverse;
}

// An id the list does not hold ends like newNone_, with a null instrument set on the event; the
// result is false only when the event is missing.
bool COpMidiEventInstrChg::Execute() {
    return SetMidiEventInstrumentDirect(Event<CMidiEvent>(),
                                        newNone_ ? nullptr : FindInstrument(ResolvedMidi(), newId_));
}

COpMidiEventChanChg::COpMidiEventChanChg(CMidiTrackEvent* event, int channel) : CMidiEventOperation(event) {
    channel_ = channel;
    if (CMidiInstrument* old = event ? event->GetInstrument() : nullptr) {
        oldId_ = old->GetObjectId();
        oldNone_ = false;
    }
}

// The inverse is an instrument change, not another channel change. Undo binds the earlier
// instrument by id, and redo binds the one Execute chose, without a new search or a second created
// instrument. Call it after Execute, which fills boundId_ and boundNone_.
std::unique_ptr<COperation> COpMidiEventChanChg::CreateInverse() {
    std::unique_ptr<COpMidiEventInstrChg> inverse(new COpMidiEventInstrChg(nullptr, nullptr));
    inverse->CopyPathFrom(*this);
    inverse->oldId_ = boundId_;
    inverse->oldNone_ = boundNone_;
    inverse->newId_ = oldId_;
    inverse->newNone_ = oldNone_;
    return inverse;
}

// Prefers an instrument already on the channel and creates one only if the search finds none. Undo
// rebinds the event but does not remove an instrument created here.
bool COpMidiEventChanChg::Execute() {
    auto* event = Event<CMidiEvent>();
    CMidi* midi = ResolvedMidi();
    CMidiInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    if (!event || !list) return false;
    CMidiInstrument* instrument = list->FindByChannel(channel_);
    if (!instrument) instrument = midi->CreateInstrumentForChannel(channel_);
    boundNone_ = instrument == nullptr;
    boundId_ = instrument ? static_cast<std::int32_t>(instrument->GetObjectId()) : 0;
    return SetMidiEventInstrumentDirect(event, instrument);
}

COpMidiChannelPressureChg::COpMidiChannelPressureChg(CMidiTrackEvent* event, std::int32_t pressure)
    : CMidiEventOperation(event) {
    // The old value is read only if the event has the matching type; for others old_ keeps its
    // default and Execute can't apply the change.
    if (auto* e = dynamic_cast<CMidiChannelPressure*>(event)) old_ = e->GetPressure();
    new_ = pressure;
}

std::unique_ptr<COperation> COpMidiChannelPressureChg::CreateInverse() {
    std::unique_ptr<COpMidiChannelPressureChg> inverse(new COpMidiChannelPressureChg());
    inverse->CopyPathFrom(*this);
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

bool COpMidiChannelPressureChg::Execute() {
    auto* event = Event<CMidiChannelPressure>();
    if (!event) return false;
    event->SetData1(new_);
    return true;
}

COpMidiKeyPressureChg::COpMidiKeyPressureChg(CMidiTrackEvent* event, std::int32_t pressure, std::int32_t key)
    : CMidiEventOperation(event) {
    if (auto* e = dynamic_cast<CMidiKeyPressure*>(event)) {
        oldPressure_ = e->GetPressure();
        oldKey_ = e->GetKey();
    }
    pressure_ = pressure;
    key_ = key;
}

std::unique_ptr<COperation> COpMidiKeyPressureChg::CreateInverse() {
    std::unique_ptr<COpMidiKeyPressureChg> inverse(new COpMidiKeyPressureChg());
    inverse->CopyPathFrom(*this);
    inverse->oldPressure_ = pressure_;
    inverse->oldKey_ = key_;
    inverse->pressure_ = oldPressure_;
    inverse->key_ = oldKey_;
    return inverse;
}

bool COpMidiKeyPressureChg::Execute() {
    auto* event = Event<CMidiKeyPressure>();
    if (!event) return false;
    event->SetData1(pressure_);
    event->SetData2(key_);
    return true;
}

// Controller number and value are recorded as a pair, since an edit may replace both and undo must
// not leave a value on the wrong controller.
COpMidiControlChg::COpMidiControlChg(CMidiTrackEvent* event, std::int32_t controller, std::int32_t value)
    : CMidiEventOperation(event) {
    if (auto* e = dynamic_cast<CMidiControlEvent*>(event)) {
        oldController_ = e->GetController();
        oldValue_ = e->GetValue();
    }
    controller_ = controller;
    value_ = value;
}

std::unique_ptr<COperation> COpMidiControlChg::CreateInverse() {
    std::unique_ptr<COpMidiControlChg> inverse(new COpMidiControlChg());
    inverse->CopyPathFrom(*this);
    inverse->oldController_ = controller_;
    inverse->oldValue_ = value_;
    inverse->controller_ = oldController_;
    inverse->value_ = oldValue_;
    return inverse;
}

bool COpMidiControlChg::Execute() {
    auto* event = Event<CMidiControlEvent>();
    if (!event) return false;
    event->SetData1(controller_);
    event->SetValue(value_);
    return true;
}

COpMidiPitchBendChg::COpMidiPitchBendChg(CMidiTrackEvent* event, std::int32_t bend)
    : CMidiEventOperation(event) {
    if (auto* e = dynamic_cast<CMidiPitchBend*>(event)) old_ = e->GetBend();
    new_ = bend;
}

std::unique_ptr<COperation> COpMidiPitchBendChg::CreateInverse() {
    std::unique_ptr<COpMidiPitchBendChg> inverse(new COpMidiPitchBendChg());
    inverse->CopyPathFrom(*this);
    inverse->old_ = new_;
    inverse->new_ = old_;
    return inverse;
}

// Passes the bend on as one number; nothing here splits it into two data bytes.
bool COpMidiPitchBendChg::Execute() {
    auto* event = Event<CMidiPitchBend>();
    if (!event) return false;
    event->SetData1(new_);
    return true;
}

// Records the stored program value together with its flag, so undo puts back the same pair even
// when the edit changes just one of them.
COpMidiPChChg::COpMidiPChChg(CMidiTrackEvent* event, int program, bool instrumentProgram)
    : CMidiEventOperation(event) {
    if (auto* e = dynamic_cast<CMidiProgramChange*>(event)) {
        oldProgram_ = e->GetStoredValue();
        oldFlag_ = e->HasInstrumentProgramFlag();
    }
    program_ = program;
    flag_ = instrumentProgram;
}

std::unique_ptr<COperation> COpMidiPChChg::CreateInverse() {
    std::unique_ptr<COpMidiPChChg> inverse(new COpMidiPChChg());
    inverse->CopyPathFrom(*this);
    inverse->oldProgram_ = program_;
    inverse->oldFlag_ = flag_;
    inverse->program_ = oldProgram_;
    inverse->flag_ = oldFlag_;
    return inverse;
}

bool COpMidiPChChg::Execute() {
    auto* event = Event<CMidiProgramChange>();
    if (!event) return false;
    event->SetInstrumentProgramFlag(flag_);
    event->SetValue(program_);
    return true;
}
