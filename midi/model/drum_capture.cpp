/*
 * Turns the performed notes in a run of measure columns into strokes of a drum style. The range is
 * first resolved to ticks; then one iterator, over the track or the whole document, is stepped
 * from the start tick, and each note that qualifies is measured against the column it lies in. The
 * style is first touched after the range has proved good.
 */
#include "midi/model/drum_capture.h"

#include <algorithm>
#include <memory>

#include "midi/model/iterators.h"
#include "midi/model/midi.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "score/drum_data.h"
#include "score/midi_instrument.h"

bool CaptureDrumPattern(CMidi& midi, CMidiTrack* track, std::int32_t begin, std::int32_t length,
                        CDrumData& style) {
    CMidiPart* part = track ? track->GetPart() : (midi.GetPartCount() > 0 ? midi.GetPart(0) : nullptr);
    if (!part || begin < 1 || length < 1) return false;
    CMidiSystem* first = part->GetSystemAt(begin - 1);
    if (!first) return false;
    const std::int32_t from = first->GetStartTick();
    // One past the last column, counted from 0 and in 64 bits so that the sum cannot overflow:
    // begin 3 with length 2 gives 4, so columns 2 and 3 are read. A range running past the last
    // column stops at the part's end tick.
    const std::int64_t endIndex = std::int64_t(begin) - 1 + length;
    CMidiSystem* after = endIndex < part->CountSystems() ? part->GetSystemAt(int(endIndex)) : nullptr;
    const std::int32_t to = after ? after->GetStartTick() : part->GetEndTick();
    const std::int32_t firstMeasure = part->GetSystemIndex(first);
    style.SetBeats(std::uint16_t(std::clamp(first->GetNumerator(), 0, 0xFFFF)));

    std::unique_ptr<IMidiIterator> events;
    if (track)
        events = std::make_unique<CMidiTrackIterator>(true, track, nullptr, false);
    else
        events = std::make_unique<CMidiFlatIterator>(true, &midi, false);
    events->Seek(kModePerformed, from);
    while (events->Step()) {
        CMidiTrackEvent* event = events->GetPosition().event;
        if (!event) continue;
        const std::int32_t tick = event->GetTick();
        if (tick >= to) break;
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note || note->GetTiedPrev() || tick < from) continue;
        const CMidiInstrument* instrument = note->GetInstrument();
        if (!instrument || !instrument->IsEnabled()) continue;
        CMidiMeasure* measure = note->GetMeasure();
        CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
        // A note from another part has its measure in that part's columns, so the column is looked
        // up by tick in the part whose beats and indices are used here.
        if (!column || note->GetTrack()->GetPart() != part) column = part->FindSystemAt(tick, false);
        if (!column) continue;
        const std::int64_t per =
            column->GetNumerator() > 0 ? column->GetLength() / column->GetNumerator() : 0;
        // A column too short for its beats gives no strokes.
        if (per <= 0) continue;
        const std::int64_t offset = std::int64_t(tick) - column->GetStartTick();
        const std::int64_t measureInPattern = std::int64_t(part->GetSystemIndex(column)) - firstMeasure;
        if (offset < 0 || measureInPattern < 0 || measureInPattern > 0xFFFF) continue;
        DrumEvent stroke;
        stroke.measure = std::uint16_t(measureInPattern);
        stroke.beat = std::uint8_t(std::min<std::int64_t>(offset / per, 0xFF));
        // With 480 ticks to the beat, an offset of 720 gives beat 1 and fraction 240 * 1000 / 480
        // = 500.
        stroke.fraction = std::uint16_t((offset % per) * 1000 / per);
        stroke.key = std::uint8_t(note->GetKey());
        stroke.velocity = std::uint8_t(note->GetOnVelocity());
        const std::int64_t duration = std::int64_t(note->GetTiedDuration(kModePerformed)) * 1000 / per;
        stroke.duration = std::uint16_t(std::clamp<std::int64_t>(duration, 0, 0xFFFF));
        style.AddEvent(stroke);
    }
    style.SetMinMeasures(std::uint16_t(std::min(length, 0xFFFF)));
    return true;
}
