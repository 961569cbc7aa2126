/*
 * Gives MIDI events their place in the model and the undoable ways to move and delete them. An
 * event stores just its offsets from the start of its column; ticks, track, part and CMidi are
 * found through the measure that holds it, so a detached event has no track, part or CMidi. A time
 * change goes to the score chunk when the event has one as its peer, and otherwise becomes an
 * operation followed by an end-of-track update. The column methods serve lists and parameter
 * editing, with time as the one column editable at this level.
 */
#include "midi/model/trackevent.h"

#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/notegroup.h"
#include "midi/model/params.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "platform/numbers.h"
#include "score/measure.h"
#include "score/midichunks.h"

CMidiTrackEvent::CMidiTrackEvent(std::int32_t id) : CMidiObject(id) {}

CMidiTrackEvent::~CMidiTrackEvent() {
    if (CMidiNoteGroup* group = group_) {
        // Cleared before the group is told, so that code called from there no longer finds the
        // group through this event.
        group_ = nullptr;
        group->OnEventRemoved(this);
    }
    if (viewRects_)
        for (auto& [view, rect] : *viewRects_)
            if (rect && rect->event == this) rect->event = nullptr;
    viewRects_.reset();
    UnlinkScorePeer();
}

bool CMidiTrackEvent::SetOffset(std::int32_t offset) {
    offset_ = offset;
    return true;
}

bool CMidiTrackEvent::SetWrittenOffset(std::int32_t offset) {
    writtenOffset_ = offset;
    return true;
}

bool CMidiTrackEvent::SetTimes(std::int32_t performed, std::int32_t written) {
    // Both values go through the virtual setters, so a class that overrides them does its own
    // upkeep here too; StoreOffset and StoreWrittenOffset bypass that.
    SetOffset(performed);
    SetWrittenOffset(written);
    return true;
}

bool CMidiTrackEvent::AttachToMeasure(CMidiMeasure* measure) {
    if (measure == measure_) return false;
    // An event stands in one list only: it leaves its former measure first.
    if (measure_) DetachFromMeasure(measure_, false);
    // Set before the measure inserts the event, so the event already counts as attached during the
    // insertion. A null MEASURE just takes the event out of its former one.
    measure_ = measure;
    if (measure) measure->InsertAttachedEvent(this);
    return true;
}

bool CMidiTrackEvent::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    if (!measure || measure != measure_) return false;
    // Cleared before RemoveEvent, so a nested call to this method for the same measure ends at the
    // check above instead of removing the event twice.
    measure_ = nullptr;
    measure->RemoveEvent(this, false);
    // The event is gone after this, so no member may be touched here or by the caller.
    if (destroy) delete this;
    return true;
}

void DestroyEvent(CMidiTrackEvent* event) {
    if (!event) return;
    if (CMidiMeasure* m = event->GetMeasure())
        event->DetachFromMeasure(m, true);
    else
        delete event;
}

// Performed events all count; in written mode those that belong to a performance group are left
// out.
bool CMidiTrackEvent::IsIncluded(bool written) const { return !written || group_ == nullptr; }

CMidiSystem* CMidiTrackEvent::GetSystem() const { return measure_ ? measure_->GetSystem() : nullptr; }

CMidiTrack* CMidiTrackEvent::GetTrack() const { return measure_ ? measure_->GetTrack() : nullptr; }

CMidiPart* CMidiTrackEvent::GetPart() const {
    CMidiTrack* track = GetTrack();
    return track ? track->GetPart() : nullptr;
}

CMidi* CMidiTrackEvent::GetMidi() const {
    CMidiPart* part = GetPart();
    return part ? part->GetMidi() : nullptr;
}

std::int32_t CMidiTrackEvent::GetTick() const {
    CMidiSystem* column = GetSystem();
    // The sum is made in 64 bits and then brought back into range: a column at 2147483000 with
    // offset 1000 gives 2147483647 instead of overflowing. Without a column the tick is the offset
    // itself.
    return ly::ClampToInt32(std::int64_t(column ? column->GetStartTick() : 0) + offset_);
}

std::int32_t CMidiTrackEvent::GetWrittenTick() const {
    if (!measure_) return 0;
    CMidiSystem* column = GetSystem();
    return ly::ClampToInt32(std::int64_t(column ? column->GetStartTick() : 0) + writtenOffset_);
}

void CMidiTrackEvent::RefreshLinkedMeasure(CEditTransaction& transaction) {
    // The linked score measure refreshes its slices, and with them its MIDI measure.
    if (CMeasure* measure = measure_ ? measure_->GetMeasure() : nullptr)
        measure->RefreshOwnVerticals(transaction);
}

std::string MidiString(unsigned id) {
    std::string text;
    ly::LoadString(id, text);
    return text;
}

std::string FormatEventTypeName(std::int32_t status) {
    switch (status) {
        case kStatusNoteOff:
            return MidiString(20485);
        case kStatusNoteOn:
            return MidiString(20484);
        case kStatusKeyPressure:
            return MidiString(20486);
        case kStatusController:
            return MidiString(20487);
        case kStatusProgramChange:
            return MidiString(20488);
        case kStatusChannelPressure:
            return MidiString(20489);
        case kStatusPitchBend:
            return MidiString(20490);
        case kStatusSysEx:
        // Both system statuses share one name here; CMidiSysExEvent shows the name of its message
        // type in column 0 instead.
        case kStatusSysCommon:
            return MidiString(20491);
        case kStatusMeta:
            return MidiString(20492);
        default:
            return {};
    }
}

std::string CMidiTrackEvent::GetColumnTitle(int column) const {
    // Status, channel (voice), time, duration, pitch, P1 to P5.
    static constexpr unsigned kTitles[] = {20708, 20711, 20709, 20710, 20718,
                                           20712, 20713, 20714, 20715, 20716};
    // The limit must stay equal to the number of entries in kTitles. Columns outside it have an
    // empty title.
    if (column < 0 || column >= 10) return {};
    if (column == 1 && measure_ && measure_->GetMeasure()) return MidiString(25005);
    return MidiString(kTitles[column]);
}

std::string CMidiTrackEvent::GetColumnText(int column, int mode) const {
    if (column == 0) return FormatEventTypeName(status_);
    if (column == 2) {
        CMidi* midi = GetMidi();
        // Formatting a tick needs the CMidi, so an event that is not placed in one shows no time.
        if (!midi || !measure_) return {};
        return midi->FormatTick(GetTickOf(mode));
    }
    return {};
}

bool MoveChunkToTick(CMidiChunk& chunk, CMidiPart& part, CEditTransaction& transaction, std::int32_t tick) {
    // The last column that starts at or before the tick; none: the chunk stays.
    CMidiSystem* column = part.FindSystemAt(tick, false);
    if (!column || column->GetStartTick() > tick) return false;
    MidiChunkValues values = chunk.GetValues();
    // The chunk's time counts from its column: tick 2160 in a column that starts at 1920 is 240
    // ticks in, converted to score time.
    values.time = column->TicksToScoreTime(tick - column->GetStartTick());
    // The new time is recorded before the chunk moves to its column; the voice stays the same.
    chunk.RecordValuesChange(transaction, values);
    chunk.MoveToSystem(transaction, column, values.voice);
    return true;
}

void CMidiTrackEvent::ChangeTime(CEditTransaction& transaction, std::int32_t tick) {
    if (!measure_ || tick == GetTick()) return;
    if (auto* chunk = dynamic_cast<CMidiChunk*>(GetPeer())) {
        // A tick before the first column leaves the linked event where it is.
        if (CMidiPart* part = GetPart()) MoveChunkToTick(*chunk, *part, transaction, tick);
        return;
    }
    auto op = std::make_unique<COpMidiEventTimeChg>(this, tick, false);
    transaction.Add(std::move(op));
    // Runs after the time change is added, because the move can alter where the track has to end.
    if (CMidiTrack* track = GetTrack()) track->UpdateEndOfTrack(transaction, false);
}

void CMidiTrackEvent::Delete(CEditTransaction& transaction) {
    // Read before the deletion is added: once the event is out of its measure, GetTrack returns
    // null and the end of track would not be updated.
    CMidiTrack* track = GetTrack();
    transaction.Add(std::make_unique<COpMidiEventDel>(this));
    if (track) track->UpdateEndOfTrack(transaction, false);
}

MidiViewRect* CMidiTrackEvent::FindViewRect(const CMidiViewBase* view) const {
    if (!viewRects_) return nullptr;
    auto it = viewRects_->find(view);
    return it == viewRects_->end() ? nullptr : it->second;
}

// Keeps the pointer without taking ownership. A view must call RemoveViewRect before it frees the
// rectangle, since the event's destructor still reads and writes through the pointer.
void CMidiTrackEvent::SetViewRect(const CMidiViewBase* view, MidiViewRect* rect) {
    if (!viewRects_) viewRects_ = std::make_unique<ViewRects>();
    (*viewRects_)[view] = rect;
}

void CMidiTrackEvent::RemoveViewRect(const CMidiViewBase* view) {
    if (viewRects_) viewRects_->erase(view);
}

ly::IPathObject* CMidiTrackEvent::GetPathOwner(int level) {
    return level == ly::kMidiLevelMeasure ? measure_ : nullptr;
}

CMidiParam* CMidiTrackEvent::MakeParam(int column) {
    // The time can be edited only while the event stands in a measure; ApplyParam asks for the
    // same.
    if (column == 2 && measure_) return new CMidiTimeParam(this, 2, "");
    return nullptr;
}

bool CMidiTrackEvent::ApplyParam(CEditTransaction& transaction, CMidiParam* param) {
    auto* time = dynamic_cast<CMidiTimeParam*>(param);
    if (!time || param->GetColumn() != 2 || !measure_) return false;
    ly::EditScope scope(transaction, 44152);
    ChangeTime(transaction, time->GetValue());
    // Only events in measures without a score measure rebind. RebindInstrument does nothing in
    // this class, so the call matters for classes that override it.
    if (measure_ && !measure_->GetMeasure()) RebindInstrument(transaction);
    return true;
}
