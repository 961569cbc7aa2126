/*
 * Turns a score MIDI chunk into its event in a MIDI measure and can be called again whenever the
 * chunk changes. RenderMidiChunk looks for the event an earlier call made, creates one of the
 * matching class when there is none, copies the chunk's values into it, binds a channel event to
 * the staff's instrument for the voice and puts it at the tick of the chunk's time. The chunk and
 * its event stay linked, which lets the next call reuse the event.
 */
#include "midi/model/chunk_render.h"

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/miditrack.h"
#include "midi/model/sysexevents.h"
#include "score/midichunks.h"
#include "score/staff.h"

namespace {

// A new event of the chunk's class.
CMidiTrackEvent* MakeEvent(const CMidiChunk& chunk, std::int32_t id) {
    const MidiChunkValues& v = chunk.GetValues();
    switch (chunk.GetTypeTag()) {
        case tags::kChanPressure:
            return new CMidiChannelPressure(id);
        case tags::kKeyPressure:
            return new CMidiKeyPressure(id);
        case tags::kControlEvent:
            return new CMidiControlEvent(id);
        case tags::kPitchBend:
            return new CMidiPitchBend(id);
        case tags::kProgramChange:
            return new CMidiProgramChange(id);
        case tags::kMetaEvent:
            return CreateMidiEventByType(id, kStatusMeta, v.type);
        case tags::kSysExEvent:
            // One tag covers two classes: a system exclusive message has its own, while the other
            // statuses share CMidiSysCommon, which is told its status.
            if (v.type == kStatusSysEx) return new CMidiSysExEvent(id);
            return new CMidiSysCommon(id, v.type);
        default:
            return nullptr;
    }
}

// The event's data from the values record.
void TakeValues(CMidiTrackEvent& event, const MidiChunkValues& v) {
    // Key pressure derives from channel pressure, so it must be tested first; the other way round
    // its key would not be taken.
    if (auto* key = dynamic_cast<CMidiKeyPressure*>(&event)) {
        key->SetData1(v.value);
        key->SetData2(v.parameter);
    } else if (auto* pressure = dynamic_cast<CMidiChannelPressure*>(&event)) {
        pressure->SetData1(v.value);
    } else if (auto* controller = dynamic_cast<CMidiControlEvent*>(&event)) {
        // The number goes in before the value, since it decides the range SetValue keeps: 14 bits
        // for controllers 0 to 31, else 7.
        controller->SetData1(v.parameter);
        controller->SetValue(v.value);
    } else if (auto* bend = dynamic_cast<CMidiPitchBend*>(&event)) {
        bend->SetData1(v.parameter);
    } else if (auto* program = dynamic_cast<CMidiProgramChange*>(&event)) {
        program->SetData1(v.parameter & 0xFF);
    } else if (auto* meta = dynamic_cast<CMidiMetaEvent*>(&event)) {
        meta->LoadFromBytes(v.data);
    } else if (auto* sysex = dynamic_cast<CMidiSysCommon*>(&event)) {
        sysex->SetData(v.data);
    } else if (auto* exclusive = dynamic_cast<CMidiSysExEvent*>(&event)) {
        exclusive->SetData(v.data);
    }
}

}  // namespace

CMidiTrackEvent* RenderMidiChunk(CMidiChunk& chunk, CMidiMeasure& measure) {
    // A control chunk keeps its events in a list of its own and the first one is reused; other
    // chunks hold their event as peer.
    auto* control = dynamic_cast<CControlEvChunk*>(&chunk);
    CMidiTrackEvent* event = control ? dynamic_cast<CMidiControlEvent*>(control->GetFirstMidiEvent())
                                     : dynamic_cast<CMidiTrackEvent*>(chunk.GetPeer());
    const MidiChunkValues& v = chunk.GetValues();
    if (!event) {
        CMidi* midi = measure.GetPart() ? measure.GetPart()->GetMidi() : nullptr;
        event = MakeEvent(chunk, midi ? midi->NextObjectId() : 0);
        if (!event) return nullptr;
        if (control)
            control->AddEvent(static_cast<CMidiControlEvent*>(event), 0);
        else
            event->SetPeer(&chunk);
    }
    TakeValues(*event, v);
    // Channel events play through the staff's instrument of their voice.
    if (auto* channel = dynamic_cast<CMidiEvent*>(event)) {
        CMidiTrack* track = measure.GetTrack();
        auto* staff = track ? dynamic_cast<CStaff*>(track->GetPeer()) : nullptr;
        if (staff && v.voice >= 0 && v.voice <= 3) channel->SetInstrument(staff->GetVoiceInstrument(v.voice));
    }
    const std::int32_t offset = measure.ScoreTimeToTicks(v.time);
    if (event->GetMeasure() == &measure) {
        event->SetTimes(offset, offset);
        measure.InsertEventSorted(event, nullptr);
    } else {
        // An event still placed in another measure must leave it before it takes its new times and
        // place.
        if (event->GetMeasure()) event->DetachFromMeasure(event->GetMeasure(), false);
        event->SetTimes(offset, offset);
        measure.AddEvent(event);
    }
    return event;
}
