#include "midi/model/trackevent.h"

#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/notegroup.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"

CMidiTrackEvent::CMidiTrackEvent(std::int32_t id) : CMidiObject(id) {}

CMidiTrackEvent::~CMidiTrackEvent() {
    if (CMidiNoteGroup* group = group_) {
        group_ = nullptr;
        group->ForgetEvent(this);
    }
    for (auto& [view, rect] : viewRects_)
        if (rect && rect->event == this) rect->event = nullptr;
    viewRects_.clear();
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
    SetOffset(performed);
    SetWrittenOffset(written);
    return true;
}

bool CMidiTrackEvent::AttachToMeasure(CMidiMeasure* measure) {
    if (measure == measure_) return false;
    // An event stands in one list only: it leaves its former measure first.
    if (measure_) DetachFromMeasure(measure_, false);
    measure_ = measure;
    if (measure) measure->AddEvent(this);
    return true;
}

bool CMidiTrackEvent::DetachFromMeasure(CMidiMeasure* measure, bool destroy) {
    if (!measure || measure != measure_) return false;
    measure_ = nullptr;
    measure->RemoveEvent(this, false);
    if (destroy) delete this;
    return true;
}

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
    return (column ? column->GetStartTick() : 0) + offset_;
}

std::int32_t CMidiTrackEvent::GetWrittenTick() const {
    if (!measure_) return 0;
    CMidiSystem* column = GetSystem();
    return (column ? column->GetStartTick() : 0) + writtenOffset_;
}

void CMidiTrackEvent::RefreshLinkedMeasure(CEditTransaction& transaction) {
    // A linked score measure refreshes its slices and its MIDI measure (score side).
}

std::string FormatEventTypeName(std::int32_t status) {
    unsigned id = 0;
    switch (status) {
        case kStatusNoteOff:
            id = 20485;
            break;
        case kStatusNoteOn:
            id = 20484;
            break;
        case kStatusKeyPressure:
            id = 20486;
            break;
        case kStatusController:
            id = 20487;
            break;
        case kStatusProgramChange:
            id = 20488;
            break;
        case kStatusChannelPressure:
            id = 20489;
            break;
        case kStatusPitchBend:
            id = 20490;
            break;
        case kStatusSysEx:
        case kStatusSysCommon:
            id = 20491;
            break;
        case kStatusMeta:
            id = 20492;
            break;
        default:
            return {};
    }
    std::string text;
    ly::LoadString(id, text);
    return text;
}

std::string CMidiTrackEvent::GetColumnTitle(int column) const {
    unsigned id = 0;
    switch (column) {
        case 0:
            id = 20708;
            break;
        case 1:
            id = measure_ && measure_->GetMeasure() ? 25005 : 20711;
            break;
        case 2:
            id = 20709;
            break;
        case 3:
            id = 20710;
            break;
        case 4:
            id = 20718;
            break;
        case 5:
            id = 20712;
            break;
        case 6:
            id = 20713;
            break;
        case 7:
            id = 20714;
            break;
        case 8:
            id = 20715;
            break;
        case 9:
            id = 20716;
            break;
        default:
            return {};
    }
    std::string text;
    ly::LoadString(id, text);
    return text;
}

std::string CMidiTrackEvent::GetColumnText(int column, int mode) const {
    if (column == 0) return FormatEventTypeName(status_);
    if (column == 2) {
        CMidi* midi = GetMidi();
        if (!midi || !measure_) return {};
        return midi->FormatTick(GetTickOf(mode));
    }
    return {};
}

void CMidiTrackEvent::ChangeTime(CEditTransaction& transaction, std::int32_t tick) {
    if (!measure_ || tick == GetTick()) return;
    // An event with a score chunk is moved by its chunk (score side).
    auto op = std::make_unique<COpMidiEventTimeChg>(this, tick, false);
    transaction.Add(std::move(op));
    if (CMidiTrack* track = GetTrack()) track->UpdateEndOfTrack(transaction, false);
}

void CMidiTrackEvent::Delete(CEditTransaction& transaction) {
    CMidiTrack* track = GetTrack();
    transaction.Add(std::make_unique<COpMidiEventDel>(this));
    if (track) track->UpdateEndOfTrack(transaction, false);
}

CMidiRect* CMidiTrackEvent::FindViewRect(const CMidiViewBase* view) const {
    auto it = viewRects_.find(view);
    return it == viewRects_.end() ? nullptr : it->second;
}

void CMidiTrackEvent::SetViewRect(const CMidiViewBase* view, CMidiRect* rect) { viewRects_[view] = rect; }

void CMidiTrackEvent::RemoveViewRect(const CMidiViewBase* view) { viewRects_.erase(view); }

ly::IPathObject* CMidiTrackEvent::GetPathOwner(int level) {
    return level == ly::kMidiLevelMeasure ? measure_ : nullptr;
}
