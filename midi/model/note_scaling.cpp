/*
 * Multiplies the note-on velocities and performed lengths of selected notes by two independent
 * factors. Control descends from part to track to measure to note, and the public entry points can
 * be used at any of these levels. Each result is rounded and brought into range before the note
 * itself records the change in the caller's transaction.
 */
#include "midi/model/note_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"

namespace {

// FACTOR x VALUE + 0.5, truncated, kept within what 32 bits hold.
std::int64_t Scaled(double factor, std::int64_t value) {
    // Adding 0.5 before truncation rounds positive products half up: 0.5 x 101 gives 51. Clamping
    // while still a double keeps the integer conversions here and in the callers defined.
    const double scaled = std::trunc(factor * static_cast<double>(value) + 0.5);
    return static_cast<std::int64_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

}  // namespace

bool ScalePartNotes(CEditTransaction& transaction, CMidiPart& part, double velocity, double duration) {
    if (velocity == 1.0 && duration == 1.0) return true;
    for (int t = 0; t < part.GetTrackCount(); ++t)
        if (!ScaleTrackNotes(transaction, *part.GetTrack(t), velocity, duration)) return false;
    return true;
}

bool ScaleTrackNotes(CEditTransaction& transaction, CMidiTrack& track, double velocity, double duration) {
    if ((velocity == 1.0 && duration == 1.0) || !track.IsEditable()) return true;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext())
        if (!ScaleMeasureNotes(transaction, *m, velocity, duration)) return false;
    return true;
}

bool ScaleMeasureNotes(CEditTransaction& transaction, CMidiMeasure& measure, double velocity,
                       double duration) {
    if (velocity == 1.0 && duration == 1.0) return true;
    // A copy: changed lengths move note-offs within the list.
    MidiEventList notes;
    for (CMidiTrackEvent* e : measure.GetEvents()) {
        const CMidiNote* note = NoteCast(e);
        // Only the head of a tie chain is taken, because its length change covers the whole chain;
        // taking the tied notes too would apply the factor repeatedly.
        if (note && note->GetStatusField() == kStatusNoteOn && !note->GetTiedPrev() && e->IsSelected())
            notes.push_back(e);
    }
    for (CMidiTrackEvent* e : notes)
        if (!ScaleNoteVelocityDuration(transaction, *NoteCast(e), velocity, duration)) return false;
    return true;
}

bool ScaleNoteVelocityDuration(CEditTransaction& transaction, CMidiNote& note, double velocity,
                               double duration) {
    // With factor 1.5 a velocity of 100 becomes 150 and is held at 127.
    if (velocity != 1.0)
        note.ChangeVelocity(transaction, static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                             Scaled(velocity, note.GetOnVelocity()), 1, 127)));
    if (duration != 1.0) {
        const std::int32_t length = note.GetTiedDuration(kModePerformed);
        note.ChangeTiedDuration(
            transaction, static_cast<std::int32_t>(std::max<std::int64_t>(Scaled(duration, length), 1)));
    }
    return true;
}
