/*
 * Implements a track as a chain of measures whose events, notes and instruments are handled across
 * bar lines. Searches turn a tick into a column through the part, take this track's measure there
 * and walk the chain on from it. The chain and the columns' slots at trackNumber_ describe the
 * same measures, so attaching and removing update both. Moves find or make the target measure
 * first, then detach and re-add the event; for notes they go on to SetNoteDuration, which lays the
 * length out as tied pieces. Instrument counts kept here decide when automatic program changes
 * appear and go, and the end-of-track event is placed again when measures change.
 */
#include "midi/model/miditrack.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/notegroup.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "platform/numbers.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system_manager.h"

// Ordering is by object id first and by address only for equal ids, so two different instruments
// that share an id stay separate keys. Both pointers are dereferenced, so null can't be compared.
bool InstrumentIdLess::operator()(const CMidiInstrument* a, const CMidiInstrument* b) const {
    if (a->GetObjectId() != b->GetObjectId()) return a->GetObjectId() < b->GetObjectId();
    return a < b;
}

CMidiTrack::CMidiTrack(std::int32_t id, CMidiPart* part, bool conductor)
    : CMidiRangeSelectionObject(id), part_(part), conductor_(conductor) {}

// Events are released before the measures that hold them, and the end of track comes last because
// it may still sit in no measure at all.
CMidiTrack::~CMidiTrack() {
    ReleaseAllEvents();
    while (CMidiMeasure* m = measures_.First()) {
        measures_.Remove(m);
        // The part keeps raw pointers to changed measures, so a measure has to leave that queue
        // before it is deleted.
        if (part_) part_->RemoveChangedMeasure(m);
        // The column forgets the measure: the other tracks' events may still look for it.
        if (CMidiSystem* c = m->GetSystem(); c && trackNumber_ >= 0 &&
                                             trackNumber_ < c->GetMeasureSlotCount() &&
                                             c->GetMeasureAtIndex(trackNumber_) == m)
            c->SetMeasureAtIndex(trackNumber_, nullptr);
        delete m;
    }
    // The member is cleared before the event is detached and deleted, so it never points to an
    // event that is being destroyed.
    if (CMidiMetaEOT* eot = endOfTrack_) {
        endOfTrack_ = nullptr;
        if (eot->GetMeasure()) eot->DetachFromMeasure(eot->GetMeasure(), false);
        delete eot;
    }
    CMidiNoteGroup::Assign(style_, nullptr);
    UnlinkScorePeer();
}

void CMidiTrack::ReleaseAllEvents() {
    // The whole track goes: its events leave their measures at once, without the upkeep of the
    // lists and of the track's instrument tables, and tie chains go whole (no piece looks for
    // its chain's end while the others go).
    const bool endAttached = endOfTrack_ && endOfTrack_->GetMeasure();
    // Counting first lets the vector reserve its whole size once, and a track without events
    // returns before the player is looked up.
    std::size_t count = 0;
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) count += m->GetEvents().size();
    if (count == 0) return;
    std::vector<CMidiTrackEvent*> events;
    events.reserve(count);
    CMidi* midi = GetMidi();
    ly::IMidiPlayer* player = midi ? midi->PeekPlayer() : nullptr;
    bool named = false;
    // The |= operator does not short-circuit, so ReleaseEvents still runs on the remaining
    // measures after one has reported a name. With || they would keep their events.
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) named |= m->ReleaseEvents(events, player);
    // The end of track went with a measure (a detached one stays the track's to destroy).
    if (endAttached && !endOfTrack_->GetMeasure()) endOfTrack_ = nullptr;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Those a few places on are fetched while this one is destroyed.
        if (i + 8 < events.size()) __builtin_prefetch(events[i + 8]);
        delete events[i];
    }
    // The linked staff keeps the name that the track's remaining name events give (none).
    if (named) RefreshOwnName();
}

// ---------------------------------------------------------------- selection

void CMidiTrack::SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) {
    // Start and end are ticks of the part, and a negative value leaves that side open. The track
    // itself is selected in either case; the range then decides which measures follow.
    Select();
    // A start at or past the part's end touches no measure and leaves the track with the range -1,
    // -1.
    if (part_ && start >= part_->GetEndTick()) {
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) {
        CMidiSystem* column = m->GetSystem();
        if (!column) continue;
        const std::int32_t d = column->GetStartTick(), e = column->GetEndTick();
        // The end is inclusive: only a column that starts after it ends the walk.
        if (end >= 0 && d > end) break;
        // Each measure gets the range relative to its own column. For a column from 1920 to 3840
        // and a range of 2400 to 4800, it receives 480 to 2880; the end may lie beyond the
        // measure. Negative bounds are passed on unchanged, since subtracting from them would lose
        // nothing but their meaning as open.
        if (start < 0 || start < e)
            m->SelectRange(start < 0 ? start : start - d, end < 0 ? end : end - d, mask);
    }
}

void CMidiTrack::ForEachSelectionChild(const std::function<void(CMidiRangeSelectionObject&)>& fn) {
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) fn(*m);
}

bool CMidiTrack::IsAnySelected() const {
    if (IsSelected()) return true;
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext())
        if (m->IsAnySelected()) return true;
    return false;
}

// ---------------------------------------------------------------- score side, names

CScoreObject* CMidiTrack::GetStaffObject() const { return dynamic_cast<CScoreObject*>(GetPeer()); }

CMidi* CMidiTrack::GetMidi() const { return part_ ? part_->GetMidi() : nullptr; }

// A linked staff's name takes precedence; ownName_ counts only for a track without a staff.
std::string CMidiTrack::GetName() const {
    if (auto* staff = dynamic_cast<CStaff*>(GetPeer())) return staff->GetName();
    return ownName_;
}

// The name is kept here and copied to a linked staff, which is written only when its name differs.
void CMidiTrack::SetOwnName(const std::string& name) {
    ownName_ = name;
    if (auto* staff = dynamic_cast<CStaff*>(GetPeer()); staff && staff->GetName() != name)
        staff->StoreName(name);
}

// The name is stored in the first place that exists: the linked staff, then the first track-name
// event, then a new event at offset 0 of the first measure. Without a staff and without measures
// the call changes nothing.
void CMidiTrack::SetName(CEditTransaction& transaction, const std::string& name) {
    if (auto* staff = dynamic_cast<CStaff*>(GetPeer())) {
        staff->SetNameAndAbbreviation(transaction, name, name);
        return;
    }
    if (auto* first = dynamic_cast<CMidiMetaText*>(FindNextOfKind(nullptr, kStatusMeta, kMetaTrackName))) {
        first->ChangeText(transaction, name);
        return;
    }
    if (CMidiMeasure* m = measures_.First()) InsertMetaTextEvent(transaction, m, 0, kMetaTrackName, name);
}

// The name is derived again from the first track-name event, so a track that has lost its last one
// ends up with an empty name, as does its staff.
void CMidiTrack::RefreshOwnName() {
    auto* first = dynamic_cast<CMidiMetaText*>(FindNextOfKind(nullptr, kStatusMeta, kMetaTrackName));
    SetOwnName(first ? first->GetText() : std::string());
}

// The part number is shown only in the long form and when the document has at least two parts.
// Each of the four text ids takes its own set of arguments, so ids and argument lists must change
// together.
std::string CMidiTrack::GetDisplayName(bool shortForm) const {
    const unsigned n = static_cast<unsigned>(trackNumber_);
    const std::string name = GetName();
    CMidi* midi = GetMidi();
    CString text;
    if (shortForm || !midi || midi->GetPartCount() < 2) {
        if (name.empty())
            text.Format(24758u, n);
        else
            text.Format(24759u, n, name);
    } else {
        // part_ needs no test here, because GetMidi gives a document only through a part. The part
        // number is stored from 0 and shown from 1.
        const unsigned partNumber = static_cast<unsigned>(part_->GetPartNumber() + 1);
        if (name.empty())
            text.Format(24756u, partNumber, n);
        else
            text.Format(24757u, partNumber, n, name);
    }
    return text;
}

// Counts tracks across parts: with a first global track of 5, track 2 of this part gives 7.
// Without a part it is just the track number.
int CMidiTrack::GetGlobalIndex() const { return (part_ ? part_->GetFirstGlobalTrack() : 0) + trackNumber_; }

bool CMidiTrack::IsDrumTrack() const { return part_ && part_->GetDrumTrack() == this; }

// The result tells only whether there was a part to flush, not whether anything changed.
int CMidiTrack::FlushUpdates(bool reapplyGroups) {
    if (!part_) return 0;
    part_->FlushUpdates(reapplyGroups);
    return 1;
}

// ---------------------------------------------------------------- measures

CMidiMeasure* CMidiTrack::NextMeasure(const CMidiMeasure* measure) const {
    return measure ? measure->GetNext() : nullptr;
}

// The last measure is reached directly, the others by walking from the front. An index equal to
// the count gives null, which InsertMeasure uses as the position behind the last measure.
CMidiMeasure* CMidiTrack::GetMeasureByIndex(int n) const {
    if (n < 0 || n >= measures_.Count()) return nullptr;
    if (n == measures_.Count() - 1) return measures_.Last();
    CMidiMeasure* m = measures_.First();
    while (m && n-- > 0) m = m->GetNext();
    return m;
}

CMidiMeasure* CMidiTrack::FindMeasureById(std::int32_t id) const {
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext())
        if (m->GetObjectId() == id) return m;
    return nullptr;
}

// Null can mean that no column was found at the tick or that the column holds no measure of this
// track.
CMidiMeasure* CMidiTrack::GetMeasureAt(std::int32_t tick, bool strict) const {
    CMidiSystem* column = part_ ? part_->FindSystemAt(tick, strict) : nullptr;
    return column ? column->GetMeasure(this) : nullptr;
}

// Unlike GetMeasureAt, this may add columns through the transaction to reach the tick. A track
// without a part has nowhere to add them and gets null.
CMidiMeasure* CMidiTrack::EnsureMeasureAt(CEditTransaction& transaction, std::int32_t tick, bool strict) {
    if (!part_) return nullptr;
    CMidiSystem* column = part_->EnsureColumnAt(transaction, tick, strict);
    return column ? column->GetMeasure(this) : nullptr;
}

// The order matters: the measure knows its track and stands in the chain before its instruments
// are registered, because an instrument's first use can put a program change into the track's
// first measure, which must exist by then.
void CMidiTrack::AttachMeasure(CMidiMeasure* measure, CMidiSystem* column, CMidiMeasure* before) {
    measure->SetTrackAndSystem(this, column);
    if (column && trackNumber_ >= 0 && trackNumber_ < column->GetMeasureSlotCount())
        column->SetMeasureAtIndex(trackNumber_, measure);
    measures_.InsertBefore(measure, before);
    measure->RegisterInstrumentUses();
    // In a part without a score part the end of track is not tied to the last column;
    // UpdateEndOfTrack places it after the last event there.
    if (!part_ || part_->GetPart()) PlaceEndOfTrackAtLastColumn();
    RefillDrumTrack(column);
}

bool CMidiTrack::AppendMeasure(CMidiMeasure* measure, CMidiSystem* column) {
    if (part_) part_->StopForEdit();
    if (!column && part_) {
        // The measure goes to the first column beyond those this track already fills. With 5
        // columns and 3 measures that is index 3; with 5 and 5 a new column is appended.
        column = part_->GetSystemCount() > measures_.Count() ? part_->GetSystemAt(measures_.Count())
                                                             : part_->AppendSystem(false);
    }
    AttachMeasure(measure, column, nullptr);
    return true;
}

bool CMidiTrack::InsertMeasure(int index, CMidiMeasure* measure, CMidiSystem* column) {
    if (part_) part_->StopForEdit();
    if (index < 0 || index > measures_.Count()) return false;
    if (!column && part_) column = part_->GetSystemAt(index);
    // For an index equal to the count the lookup gives null, the same position that AppendMeasure
    // passes to go to the end.
    AttachMeasure(measure, column, GetMeasureByIndex(index));
    return true;
}

// Takes a measure out of chain, column slot and changed-measure queue. With destroy it is deleted
// at the end; otherwise the caller gets it back with its events, and only their instrument counts
// leave the track. A measure of another track is refused.
bool CMidiTrack::RemoveMeasure(CMidiMeasure* measure, bool shiftLeft, bool destroy) {
    if (part_) part_->StopForEdit();
    if (!measure || measure->GetTrack() != this) return false;
    if (endOfTrack_ && endOfTrack_->GetMeasure() == measure) endOfTrack_->DetachFromMeasure(measure, true);
    // Either branch has to run while the measure still names this track, since the instrument
    // counts are kept here.
    if (destroy)
        measure->DetachAllEvents(true);
    else
        measure->UnregisterInstrumentUses();
    CMidiSystem* column = measure->GetSystem();
    measures_.Remove(measure);
    // The column stays set while the track is cleared, so a measure that is kept still knows where
    // it stood.
    measure->SetTrackAndSystem(nullptr, column);
    if (part_) part_->RemoveChangedMeasure(measure);
    const int t = trackNumber_;
    auto slotOk = [&](CMidiSystem* c) { return c && t >= 0 && t < c->GetMeasureSlotCount(); };
    if (column && column->GetMidiPart() == part_) {
        CMidiSystem* c = column;
        // Suppose columns 0 to 3 hold A, B, C and D and B is removed: C moves to column 1, D to
        // column 2, and column 3 ends up empty. The columns themselves stay.
        if (shiftLeft) {
            // Each later measure moves into the slot (and the column) before it.
            for (CMidiSystem* next = c->GetNext(); next; c = next, next = next->GetNext()) {
                if (!slotOk(c) || !slotOk(next)) break;
                CMidiMeasure* moved = next->GetMeasureAtIndex(t);
                c->SetMeasureAtIndex(t, moved);
                if (moved) moved->SetTrackAndSystem(this, c);
                next->SetMeasureAtIndex(t, nullptr);
            }
        }
        // After a shift c is the last column reached, otherwise the removed measure's own column;
        // in both cases this is the slot left without a measure.
        if (slotOk(c)) c->SetMeasureAtIndex(t, nullptr);
    }
    if (!part_ || part_->GetPart()) PlaceEndOfTrackAtLastColumn();
    if (destroy) delete measure;
    return true;
}

// ---------------------------------------------------------------- events across measures

CMidiTrackEvent* CMidiTrack::NextEvent(const CMidiTrackEvent* event) const {
    // A null event means the walk starts at the track's beginning. An event that lies in no
    // measure, or in another track's, ends the search with null.
    CMidiMeasure* m = event ? event->GetMeasure() : measures_.First();
    if (event && (!m || m->GetTrack() != this)) return nullptr;
    CMidiTrackEvent* found = m ? m->NextEvent(event) : nullptr;
    // Empty measures give nothing, so the loop goes on until a measure yields an event or the
    // chain ends.
    while (!found && m) {
        m = m->GetNext();
        if (m) found = m->NextEvent(nullptr);
    }
    return found;
}

// The mirror of NextEvent: null starts from the last event of the track, and the walk crosses bar
// lines backwards.
CMidiTrackEvent* CMidiTrack::PrevEvent(const CMidiTrackEvent* event) const {
    CMidiMeasure* m = event ? event->GetMeasure() : measures_.Last();
    if (event && (!m || m->GetTrack() != this)) return nullptr;
    CMidiTrackEvent* found = m ? m->PrevEvent(event) : nullptr;
    while (!found && m) {
        m = m->GetPrev();
        if (m) found = m->PrevEvent(nullptr);
    }
    return found;
}

// Works like NextEvent, but each measure filters by status and data1. For meta events data1
// carries the meta type, such as kMetaTrackName. Passing the found event back in continues the
// search behind it.
CMidiTrackEvent* CMidiTrack::FindNextOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                            std::int32_t data1) const {
    CMidiMeasure* m = event ? event->GetMeasure() : measures_.First();
    if (event && (!m || m->GetTrack() != this)) return nullptr;
    CMidiTrackEvent* found = m ? m->FindNextOfKind(event, status, data1) : nullptr;
    while (!found && m) {
        m = m->GetNext();
        if (m) found = m->FindNextOfKind(nullptr, status, data1);
    }
    return found;
}

CMidiTrackEvent* CMidiTrack::FindPrevOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                            std::int32_t data1) const {
    CMidiMeasure* m = event ? event->GetMeasure() : measures_.Last();
    if (event && (!m || m->GetTrack() != this)) return nullptr;
    CMidiTrackEvent* found = m ? m->FindPrevOfKind(event, status, data1) : nullptr;
    while (!found && m) {
        m = m->GetPrev();
        if (m) found = m->FindPrevOfKind(nullptr, status, data1);
    }
    return found;
}

// Gives the last matching event strictly before the tick. Callers that want one at the tick itself
// pass tick + 1.
CMidiTrackEvent* CMidiTrack::FindEventBefore(std::int32_t tick, std::int32_t status,
                                             std::int32_t data1) const {
    if (!part_ || !measures_.First()) return nullptr;
    CMidiSystem* column = part_->FindSystemAt(tick, false);
    CMidiMeasure* m = column ? column->GetMeasure(this) : nullptr;
    if (!m) {
        // The strict lookup is a second try for a tick where the first one gives no measure of
        // this track.
        column = part_->FindSystemAt(tick, true);
        m = column ? column->GetMeasure(this) : nullptr;
    }
    if (!m) {
        // No measure of this track there: the last one that starts before the tick.
        for (m = measures_.Last(); m && m->GetStartTick() >= tick; m = m->GetPrev()) {
        }
    }
    for (; m; m = m->GetPrev()) {
        // The limit is relative to each measure. For tick 5000 a measure starting at 3840 is
        // searched up to 1160, and the one before it, starting at 1920, up to 3080, which is past
        // its end if it is 1920 long, so its whole content qualifies. The difference is taken in
        // 64 bits and clamped so that it can't overflow.
        const std::int64_t offset = std::int64_t(tick) - m->GetStartTick();
        const auto limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, INT32_MIN, INT32_MAX));
        if (CMidiTrackEvent* e = m->FindLastEvent(limit, status, data1)) return e;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiTrack::FindControlEventAt(std::int32_t tick, std::int32_t status,
                                                std::int32_t data1) const {
    // With nothing before the tick, before is null and the next search starts at the track's
    // beginning, which is right because any match there lies at or after the tick.
    CMidiTrackEvent* before = FindEventBefore(tick, status, data1);
    CMidiTrackEvent* next = FindNextOfKind(before, status, data1);
    return next && next->GetTick() == tick ? next : nullptr;
}

CMidiProgramChange* CMidiTrack::FindProgramChangeBefore(std::int32_t tick, int channel, int port) const {
    // Adding 1 makes a program change exactly at the tick count, as the search excludes its limit.
    // The largest tick is left alone because adding to it would overflow.
    const std::int32_t after = tick == INT32_MAX ? tick : tick + 1;
    for (CMidiTrackEvent* e = FindEventBefore(after, kStatusProgramChange, 0); e;
         e = FindPrevOfKind(e, kStatusProgramChange, 0)) {
        // Channel and port come from the instrument of the event, so changes for other channels,
        // and those without an instrument, are passed over on the way back.
        CMidiInstrument* instrument = e->GetInstrument();
        if (instrument && instrument->GetChannel() == channel && instrument->GetPort() == port)
            return dynamic_cast<CMidiProgramChange*>(e);
    }
    return nullptr;
}

CMidiInstrument* CMidiTrack::GetInstrumentOfProgramAt(std::int32_t tick, int channel, int port) const {
    CMidiProgramChange* pc = FindProgramChangeBefore(tick, channel, port);
    return pc ? pc->GetInstrument() : nullptr;
}

// The sources are tried from most to least specific: the first program change, the first note,
// voice 0 of the linked staff, then the first instrument in the use table. Null remains when none
// of them applies.
CMidiInstrument* CMidiTrack::GetDefaultInstrument() const {
    if (CMidiTrackEvent* pc = FindNextOfKind(nullptr, kStatusProgramChange, 0)) return pc->GetInstrument();
    if (CMidiTrackEvent* note = FindNextOfKind(nullptr, kStatusNoteOn, 0)) return note->GetInstrument();
    if (auto* staff = dynamic_cast<CStaff*>(GetPeer())) return staff->GetVoiceInstrument(0);
    if (!uses_.empty()) return uses_.begin()->first;
    return nullptr;
}

// On a linked track the tick plays no part and the default instrument is given. Otherwise the last
// program change at or before the tick decides, whatever its channel.
CMidiInstrument* CMidiTrack::GetInstrumentAt(std::int32_t tick) const {
    if (IsLinked()) return GetDefaultInstrument();
    const std::int32_t after = tick == INT32_MAX ? tick : tick + 1;
    CMidiTrackEvent* pc = FindEventBefore(after, kStatusProgramChange, 0);
    return pc ? pc->GetInstrument() : nullptr;
}

// Looks only at the last event of the last measure that has one, so it relies on the lists being
// in time order. The later of played and written tick is taken because the two may differ. A track
// without events gives 0.
std::int32_t CMidiTrack::LastEventTick(bool withoutEndOfTrack) const {
    for (CMidiMeasure* m = measures_.Last(); m; m = m->GetPrev()) {
        const MidiEventList& events = m->GetEvents();
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (withoutEndOfTrack && (*it)->IsMeta(kMetaEndOfTrack)) continue;
            return std::max((*it)->GetTick(), (*it)->GetWrittenTick());
        }
    }
    return 0;
}

// ---------------------------------------------------------------- instrument bookkeeping

std::int32_t CMidiTrack::GetInstrumentUseCount(const CMidiInstrument* instrument) const {
    // The cast only fits the key type. Using find instead of the index operator keeps a mere
    // question from adding an entry with count 0.
    auto it = uses_.find(const_cast<CMidiInstrument*>(instrument));
    return it == uses_.end() ? 0 : it->second;
}

std::int32_t CMidiTrack::GetNoteInstrumentUseCount(const CMidiInstrument* instrument) const {
    auto it = noteUses_.find(const_cast<CMidiInstrument*>(instrument));
    return it == noteUses_.end() ? 0 : it->second;
}

// The count is raised before the program change is made, so a use that is added from inside that
// call already finds 1 and doesn't make a second one.
void CMidiTrack::AddInstrumentUse(CMidiInstrument* instrument) {
    if (!instrument) return;
    if (++uses_[instrument] == 1) EnsureAutomaticProgramChange(instrument);
}

// The automatic program change goes when fewer than two uses remain, not at zero, because it holds
// the instrument itself and could otherwise keep the count at 1. An unknown instrument is ignored.
void CMidiTrack::RemoveInstrumentUse(CMidiInstrument* instrument) {
    auto it = uses_.find(instrument);
    if (it == uses_.end()) return;
    if (it->second > 0) --it->second;
    // The count is copied because erasing the entry makes the iterator unusable, and the call
    // below may change the table again.
    const std::int32_t count = it->second;
    if (count <= 0) uses_.erase(it);
    if (count < 2) RemoveAutomaticProgramChange(instrument);
}

// A note counts in both tables: as a use in general and as a note use. The hint is sent only when
// an instrument goes from no notes to one, not for each note.
void CMidiTrack::AddNoteInstrumentUse(CMidiInstrument* instrument) {
    if (!instrument) return;
    AddInstrumentUse(instrument);
    if (++noteUses_[instrument] == 1) {
        if (CMidi* midi = GetMidi()) midi->SendHint(kHintNoteInstrumentsChanged, nullptr);
    }
}

void CMidiTrack::RemoveNoteInstrumentUse(CMidiInstrument* instrument) {
    if (!instrument) return;
    RemoveInstrumentUse(instrument);
    auto it = noteUses_.find(instrument);
    if (it == noteUses_.end()) return;
    // The hint goes out when the last note of the instrument has left, the counterpart of the
    // first one in AddNoteInstrumentUse.
    if (--it->second <= 0) {
        noteUses_.erase(it);
        if (CMidi* midi = GetMidi()) midi->SendHint(kHintNoteInstrumentsChanged, nullptr);
    }
}

bool CMidiTrack::KeepsAutomaticProgramChanges() const { return IsLinked() || IsDrumTrack(); }

// Gives the flagged program change for the instrument, or makes one at offset 0 of the first
// measure. A program change without the flag doesn't count, even for the same instrument. Tracks
// that are neither linked nor the drum track get null.
CMidiProgramChange* CMidiTrack::EnsureAutomaticProgramChange(CMidiInstrument* instrument) {
    if (!KeepsAutomaticProgramChanges() || !measures_.First()) return nullptr;
    for (CMidiTrackEvent* e = FindNextOfKind(nullptr, kStatusProgramChange, 0); e;
         e = FindNextOfKind(e, kStatusProgramChange, 0)) {
        auto* pc = dynamic_cast<CMidiProgramChange*>(e);
        if (pc && pc->HasInstrumentProgramFlag() && pc->GetInstrument() == instrument) return pc;
    }
    CMidi* midi = GetMidi();
    auto* pc = new CMidiProgramChange(midi ? midi->NextObjectId() : 0);
    pc->SetTimes(0, 0);
    pc->SetInstrumentProgramFlag(true);
    // The event joins the measure before it takes its instrument, so that it already belongs to
    // this track at that moment.
    measures_.First()->AddEvent(pc);
    pc->SetInstrument(instrument);
    return pc;
}

void CMidiTrack::RemoveAutomaticProgramChange(CMidiInstrument* instrument) {
    if (!KeepsAutomaticProgramChanges() || !measures_.First()) return;
    for (CMidiTrackEvent* e = FindNextOfKind(nullptr, kStatusProgramChange, 0); e;
         e = FindNextOfKind(e, kStatusProgramChange, 0)) {
        auto* pc = dynamic_cast<CMidiProgramChange*>(e);
        if (pc && pc->HasInstrumentProgramFlag() && pc->GetInstrument() == instrument) {
            pc->DetachFromMeasure(pc->GetMeasure(), true);
            // The walk has to stop here, since its next step would start from an event that has
            // just left its measure.
            return;
        }
    }
}

// ---------------------------------------------------------------- moves

CMidiMeasure* CMidiTrack::MeasureForTick(std::int32_t tick, bool inclusiveEnd) {
    // Columns missing up to the tick are added directly, outside any transaction. inclusiveEnd is
    // handed on as the part's strict argument.
    CMidiSystem* column = part_ ? part_->EnsureColumnAtDirect(tick, inclusiveEnd) : nullptr;
    return column ? column->GetMeasure(this) : nullptr;
}

bool CMidiTrack::MoveEventTo(CMidiTrackEvent* event, std::int32_t tick, bool inclusiveEnd) {
    if (!event) return false;
    // A duration of -1 tells MoveNoteTo to keep the note's length; notes need that path because
    // their tied pieces depend on where they start.
    if (auto* note = dynamic_cast<CMidiNote*>(event)) return MoveNoteTo(note, tick, -1);
    CMidiMeasure* m = event->GetMeasure();
    if (m && m->GetTrack() == this && event->GetTick() == tick) return true;
    if (CMidiSystem* column = m ? m->GetSystem() : nullptr) {
        const std::int64_t start = column->GetStartTick(), end = start + column->GetLength();
        // With inclusiveEnd a tick on the closing bar line stays in this measure. In a column from
        // 1920 to 3840, tick 3840 becomes offset 1920 here; without it the event goes on to the
        // next column. The end of track relies on this.
        if (m->GetTrack() == this && start <= tick && (inclusiveEnd ? tick <= end : tick < end)) {
            const auto offset = static_cast<std::int32_t>(tick - start);
            if (event->GetOffset() == offset) return false;
            event->SetTimes(offset, offset);
            m->InsertEventSorted(event, nullptr);
            return true;
        }
    }
    // The target measure is found (or made) first: when there is none the event stays put.
    CMidiMeasure* target = MeasureForTick(tick, inclusiveEnd);
    if (!target) return false;
    if (m) event->DetachFromMeasure(m, false);
    const std::int32_t offset = tick - target->GetStartTick();
    event->SetTimes(offset, offset);
    target->AddEvent(event);
    return true;
}

bool CMidiTrack::MoveNoteTo(CMidiNote* note, std::int32_t tick, std::int32_t duration) {
    if (!note) return false;
    // The whole chain's length is read before anything moves, because the pieces are cut anew
    // afterwards.
    if (duration < 0) duration = note->GetTiedDuration(kModePerformed);
    CMidiMeasure* m = note->GetMeasure();
    if (m && m->GetTrack() == this && note->GetTick() == tick &&
        note->GetTiedDuration(kModePerformed) == duration)
        return true;
    if (CMidiSystem* column = m ? m->GetSystem() : nullptr) {
        const std::int64_t start = column->GetStartTick(), end = start + column->GetLength();
        if (m->GetTrack() == this && start <= tick && tick < end) {
            const auto offset = static_cast<std::int32_t>(tick - start);
            if (note->GetOffset() != offset) {
                note->SetTimes(offset, offset);
                m->InsertEventSorted(note, nullptr);
            }
            // The length is laid out again even if only the position changed. A note of 480 moved
            // to offset 1680 of a 1920 measure needs two pieces of 240.
            return SetNoteDuration(note, duration);
        }
    }
    CMidiMeasure* target = MeasureForTick(tick, false);
    if (!target) return false;
    if (m) note->DetachFromMeasure(m, false);
    const std::int32_t offset = tick - target->GetStartTick();
    note->SetTimes(offset, offset);
    target->AddEvent(note);
    return SetNoteDuration(note, duration);
}

// Lays out a length from this note on, as one piece or as a tied chain over the following
// measures, and reuses existing pieces and the note-off where it can. Negative lengths count as 0.
// A note outside this track's measures is refused with false.
bool CMidiTrack::SetNoteDuration(CMidiNote* note, std::int32_t duration) {
    CMidiMeasure* m = note ? note->GetMeasure() : nullptr;
    if (!m || m->GetTrack() != this) return false;
    if (duration < 0) duration = 0;
    // 1. Columns up to the note's end.
    if (part_)
        part_->EnsureColumnAtDirect(static_cast<std::int32_t>(std::min<std::int64_t>(
                                        std::int64_t(note->GetTick()) + duration, INT32_MAX)),
                                    true);
    // 2./3. The chain's note-off is put aside while the pieces are laid out.
    std::int64_t room = std::int64_t(m->GetLength()) - note->GetOffset();
    CMidiDurationEndEvent* end = note->GetChainEndEvent();
    // The short way needs a note-off that belongs to this very note, lies in the same measure and
    // still fits there. A linked note of length 0 takes the general way, where NeedsEndEvent
    // decides whether it has a note-off at all.
    if (end && end == note->GetEnd() && end->GetMeasure() == m && duration <= room &&
        (!note->GetPeer() || duration > 0)) {
        // A note without ties that ends in its own measure: its note-off only moves within the
        // measure's list to the note's end.
        if (CMidi* midi = GetMidi())
            if (ly::IMidiPlayer* player = midi->PeekPlayer()) player->OnEventChanged(end);
        end->SetSecondNote(nullptr);
        note->ForgetEndEvent(end);
        // The former value is put back afterwards instead of false, so a call made while upkeep is
        // already suspended leaves it suspended.
        const bool suspended = endUpkeepSuspended_;
        endUpkeepSuspended_ = true;
        note->SetDurations(duration, duration);
        endUpkeepSuspended_ = suspended;
        note->SetEndEvent(end);
        return true;
    }
    // The note-off is taken from its owner and its measure but kept alive, to be given to the
    // chain's new last note or deleted in step 6.
    if (end) {
        if (CMidiDurationEvent* owner = end->GetOwner()) owner->ForgetEndEvent(end);
        if (end->GetMeasure()) end->DetachFromMeasure(end->GetMeasure(), false);
        end->SetOwner(nullptr);
        end->SetSecondNote(nullptr);
    }
    const bool suspended = endUpkeepSuspended_;
    endUpkeepSuspended_ = true;
    // 4. Full pieces, one per measure.
    CMidiNote* piece = note;
    CMidiMeasure* pieceMeasure = m;
    std::int64_t remaining = duration;
    CMidi* midi = GetMidi();
    // With measures of 1920, a note at offset 1440 and a length of 3000, the room is 480. The
    // first piece takes 480, the second a full 1920, and the remaining 600 fit into the third
    // measure, which ends the loop.
    while (room < remaining) {
        CMidiMeasure* nextMeasure = pieceMeasure->GetNext();
        // Without a further measure the current piece takes all that remains, even beyond its
        // measure's end. A negative room means that the note starts past its measure, where no
        // full piece can be cut.
        if (!nextMeasure || room < 0) break;
        piece->SetDurations(static_cast<std::int32_t>(room), static_cast<std::int32_t>(room));
        CMidiNote* next = piece->GetTiedNext();
        // A missing piece is made as a copy of the current one. An existing one is reused: sorted
        // to the start if it is already in the right measure, otherwise moved there.
        if (!next) {
            next = new CMidiNote(midi ? midi->NextObjectId() : 0, *piece);
            next->SetTimes(0, 0);
            nextMeasure->AddEvent(next);
            piece->SetTiedNext(next);
        } else if (next->GetMeasure() == nextMeasure) {
            next->SetTimes(0, 0);
            nextMeasure->InsertEventSorted(next, nullptr);
        } else {
            if (next->GetMeasure()) next->DetachFromMeasure(next->GetMeasure(), false);
            next->SetTimes(0, 0);
            nextMeasure->AddEvent(next);
        }
        next->SetTimes(0, 0);
        next->SetInstrumentOne(piece->GetInstrument());
        remaining -= room;
        // Later pieces start at offset 0, so their room is the full length of the measure.
        room = nextMeasure->GetLength();
        piece = next;
        pieceMeasure = nextMeasure;
    }
    // 5. The last piece takes the rest; later pieces go.
    const auto rest = static_cast<std::int32_t>(std::clamp<std::int64_t>(remaining, 0, INT32_MAX));
    piece->SetDurations(rest, rest);
    // The pieces are collected first because their tie links, which the walk follows, are cut
    // before each is destroyed.
    std::vector<CMidiNote*> surplus;
    for (CMidiNote* n = piece->GetTiedNext(); n; n = n->GetTiedNext()) surplus.push_back(n);
    for (CMidiNote* n : surplus) {
        n->SetTiedPrev(nullptr);
        n->SetTiedNext(nullptr);
        DestroyEvent(n);
    }
    endUpkeepSuspended_ = suspended;
    // 6. The note-off goes to the chain's last note.
    CMidiNote* tail = note->GetTieTail();
    if (end) {
        // A note-off that the tail already has is dropped first, so that the one put aside doesn't
        // become a second.
        if (tail->GetEnd()) tail->DropEndEvent();
        if (tail->NeedsEndEvent()) {
            tail->SetEndEvent(end);
            // In a chain of several pieces the note-off is owned by the tail and also refers back
            // to the first note.
            if (tail != note) end->SetSecondNote(note);
        } else {
            delete end;
        }
    } else {
        tail->UpdateEndEvent();
    }
    return true;
}

// The event is made once and then moved. The inclusive end lets it sit on the last bar line
// without a further column being added for it.
void CMidiTrack::PlaceEndOfTrack(std::int32_t tick) {
    if (!endOfTrack_) {
        CMidi* midi = GetMidi();
        endOfTrack_ = new CMidiMetaEOT(midi ? midi->NextObjectId() : 0);
    }
    MoveEventTo(endOfTrack_, tick, true);
}

void CMidiTrack::PlaceEndOfTrackAtLastColumn() {
    if (part_ && !part_->GetPart()) return;
    CMidiMeasure* last = measures_.Last();
    if (!last || !last->GetSystem()) return;
    PlaceEndOfTrack(last->GetSystem()->GetEndTick());
}

// In a linked part the end of track goes directly to the end of the last column. Otherwise it is
// moved or inserted undoably: with the last event at 4000 in a column from 3840 to 5760, it goes
// to 4000, or to 5760 with atColumnEnd.
CMidiMetaEOT* CMidiTrack::UpdateEndOfTrack(CEditTransaction& transaction, bool atColumnEnd) {
    if (!part_ || part_->GetPart()) {
        PlaceEndOfTrackAtLastColumn();
        return endOfTrack_;
    }
    // The end of track follows the other events; it never holds itself in place.
    std::int32_t t = LastEventTick(true);
    CMidiSystem* column = part_->FindSystemAt(t, true);
    CMidiMeasure* m = column ? column->GetMeasure(this) : nullptr;
    if (!m) return endOfTrack_;
    if (atColumnEnd) t = column->GetEndTick();
    if (endOfTrack_ && endOfTrack_->GetMeasure()) {
        endOfTrack_->ChangeTime(transaction, t);
    } else {
        if (CMidiMetaEOT* eot = InsertEndOfTrackEvent(transaction, m, t - column->GetStartTick()))
            endOfTrack_ = eot;
    }
    return endOfTrack_;
}

// Clears the pointer only if it is this event that goes; others are ignored.
void CMidiTrack::ForgetEndOfTrack(const CMidiTrackEvent* event) {
    if (endOfTrack_ == event) endOfTrack_ = nullptr;
}

void CMidiTrack::Transpose(CEditTransaction& transaction, int semitones, bool selectedOnly) {
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext())
        m->Transpose(transaction, semitones, selectedOnly);
}

void CMidiTrack::DistributeEvents(CMidiTrack* const table[16], CMidiTrack* defaultTrack) {
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) m->DistributeEvents(table, defaultTrack);
}

void CMidiTrack::SortEvents(int mode) {
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) m->SortEvents(mode);
}

// The conductor track and the drum track take no style. For the rest each measure is marked before
// the flush, so that the group is applied again to the whole track.
void CMidiTrack::SetStyle(CMidiNoteGroup* group) {
    if (conductor_ || IsDrumTrack()) return;
    if (style_ == group) return;
    CMidiNoteGroup::Assign(style_, group);
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) m->MarkChanged(false);
    if (part_) part_->FlushUpdates(true);
}

// Linked tracks, and the drum and conductor tracks of a linked part, only have their measures
// marked as changed; their events are not moved here.
void CMidiTrack::Rescale(std::int32_t oldTicksPerQuarter) {
    const bool linkedPart = part_ && part_->GetPart();
    if (IsLinked() || (linkedPart && (IsDrumTrack() || conductor_))) {
        for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) m->MarkChanged(false);
        return;
    }
    struct Placed {
        CMidiTrackEvent* event;
        std::int64_t tick;
    };
    // Positions are collected before the first move, because moving changes the very lists being
    // walked. The base adds up bar lengths at the old resolution, so each tick is the one the
    // event had before; it is kept, not multiplied.
    std::vector<Placed> events;
    std::int64_t base = 0;
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) {
        for (CMidiTrackEvent* e : m->GetEvents()) {
            // Note-offs owned by a note and later pieces of a tie follow when their first note is
            // moved. They may be destroyed on the way, so no pointers to them are held.
            if (e->GetStatusField() == kStatusNoteOff && e->GetEndOwner()) continue;
            if (auto* note = dynamic_cast<CMidiNote*>(e); note && note->GetTiedPrev()) continue;
            events.push_back({e, base + e->GetOffset()});
        }
        if (m->GetSystem()) base += m->GetSystem()->GetLengthAt(oldTicksPerQuarter);
    }
    for (const Placed& p : events) {
        // The upper limit is one below the largest value so that the t + 1 that follows can't
        // overflow.
        const auto t = static_cast<std::int32_t>(std::clamp<std::int64_t>(p.tick, 0, INT32_MAX - 1));
        // Moved off its place first, so that the move always takes place.
        p.event->SetOffset(t + 1);
        if (auto* note = dynamic_cast<CMidiNote*>(p.event))
            MoveNoteTo(note, t, note->GetTiedDuration(kModePerformed));
        else
            MoveEventTo(p.event, t, p.event->IsMeta(kMetaEndOfTrack));
    }
}

void CMidiTrack::RefillDrumTrack(CMidiSystem* column) {
    // The drum track is refilled from the score's drum-track list; a MIDI document without a
    // score has none.
    if (!IsDrumTrack() || !column || !column->GetMeasure(this)) return;
    CMidi* midi = GetMidi();
    CScore* score = midi ? midi->GetScore() : nullptr;
    if (!score) return;
    CDrumTrackList& list = score->GetDrumTrack();
    // The refill runs from this column's measure to the end of the track, not over the one column
    // alone.
    for (CMidiMeasure* m = column->GetMeasure(this); m; m = m->GetNext()) m->FillFromDrumPattern(&list);
}

// A key of -1 stands for no notes. Measures without keys are skipped, as their -1 would otherwise
// win as the lowest key.
void CMidiTrack::UpdateKeyRange() {
    lowestKey_ = highestKey_ = -1;
    bool first = true;
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) {
        m->UpdateKeyRange();
        if (m->GetLowestKey() < 0) continue;
        if (first) {
            lowestKey_ = m->GetLowestKey();
            highestKey_ = m->GetHighestKey();
            first = false;
        } else {
            lowestKey_ = std::min(lowestKey_, m->GetLowestKey());
            highestKey_ = std::max(highestKey_, m->GetHighestKey());
        }
    }
}

void CMidiTrack::DeleteUndoable(CEditTransaction& transaction) {
    // A linked track goes with its staff, and the score is laid out again.
    if (auto* staff = dynamic_cast<CStaff*>(GetStaffObject())) {
        // The document is fetched before the staff is deleted, because this track goes with the
        // staff and can't be asked afterwards.
        CMidi* midi = GetMidi();
        staff->Delete(transaction);
        if (midi) midi->RelayoutScore();
        return;
    }
    ly::EditScope scope(transaction, 44171);
    while (CMidiMeasure* m = measures_.Last()) {
        const int before = measures_.Count();
        RemoveMidiMeasure(transaction, m);
        // If a removal leaves the count unchanged, the loop ends instead of trying the same
        // measure forever.
        if (measures_.Count() == before) break;
    }
    // The track's own removal is added after those of its measures, so undoing in reverse order
    // brings the track back before them.
    auto op = std::make_unique<COpMidiTrackDel>(this);
    if (CMidi* midi = GetMidi()) op->SetMidi(midi);
    transaction.Add(std::move(op));
}

void CMidiTrack::UpdateEventChannels(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 44140);
    // Holds the latest program change instrument per port and channel while the measures are
    // walked from the front, so an event is matched with the last change before it in the lists.
    std::map<std::pair<int, int>, CMidiInstrument*> table;
    for (CMidiMeasure* m = measures_.First(); m; m = m->GetNext()) {
        // A change of instrument may move nothing, but the list is copied all the same.
        for (CMidiTrackEvent* e : MidiEventList(m->GetEvents())) {
            auto* event = dynamic_cast<CMidiEvent*>(e);
            CMidiInstrument* instrument = event ? event->GetInstrument() : nullptr;
            if (!instrument) continue;
            const std::pair<int, int> key{instrument->GetPort(), instrument->GetChannel()};
            if (e->GetStatusField() == kStatusProgramChange) {
                table[key] = instrument;
                continue;
            }
            // The instrument is sought in the table, then from the part, then by the track's
            // program at the event's tick. If none is found, or it is the one already set, the
            // event stays as it is.
            CMidiInstrument* found = nullptr;
            if (auto it = table.find(key); it != table.end()) found = it->second;
            if (!found && part_) found = part_->GetInstrumentForEvent(e, key.second, key.first);
            if (!found) found = GetInstrumentAt(e->GetTick());
            if (found && found != instrument) event->ChangeInstrument(transaction, found);
        }
    }
}

ly::IPathObject* CMidiTrack::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kMidiLevelMeasure ? FindMeasureById(static_cast<std::int32_t>(id)) : nullptr;
}

ly::IPathObject* CMidiTrack::GetPathOwner(int level) { return level == ly::kMidiLevelPart ? part_ : nullptr; }

namespace {

// A new named staff in PART's score part where track POSITION goes: before the normal staff
// POSITION - 1 and the ossia staves above it, or at the end of the grid; its track.
CMidiTrack* AddScoreStaff(CEditTransaction& transaction, CPart& part, int position, const std::string& name) {
    CSystemManager* grid = part.GetGrid();
    if (!grid) return nullptr;
    ly::EditScope scope(transaction, CPart::kCreateStaffName);
    // The end of the grid is the default, kept if no normal staff is found there. With a staff, an
    // ossia above and a second staff, position 2 finds the second staff at index 2, and the loop
    // below steps back to 1, before its ossia.
    int index = grid->GetStaffCount();
    grid->GetNormalStaff(std::max(position - 1, 0), &index);
    while (index > 0 && grid->GetStaff(index - 1)->GetOssiaKind() == CStaff::kOssiaAbove) --index;
    CStaff* staff = part.InsertStaff(transaction, index, CStaff::kNormal, nullptr);
    if (!staff) return nullptr;
    staff->SetNameAndAbbreviation(transaction, name, name);
    return dynamic_cast<CMidiTrack*>(staff->GetMidiTrack());
}

}  // namespace

CMidiTrack* AddMidiTrack(CEditTransaction& transaction, CMidiPart* part, int position,
                         const std::string& name) {
    if (!part) return nullptr;
    // A linked part adds a staff (score side), whose track the builder makes.
    if (CPart* score = part->GetPart()) return AddScoreStaff(transaction, *score, position, name);
    ly::EditScope scope(transaction, 44170);
    // The id is drawn in advance so that the track can be found by it once the operation has been
    // added; the operation itself hands nothing back.
    const auto id = static_cast<std::int32_t>(transaction.NextObjectId());
    auto op = std::make_unique<COpMidiTrackIns>(part, id, position, name);
    if (part->GetMidi()) op->SetMidi(part->GetMidi());
    transaction.Add(std::move(op));
    CMidiTrack* track = part->FindTrackById(id);
    if (!track) return nullptr;
    // The new track needs a measure in each existing column, added within the same scope as the
    // track so that both form one step.
    for (CMidiSystem* c = part->GetFirstSystem(); c; c = c->GetNext()) AddMidiMeasure(transaction, track, c);
    return track;
}
