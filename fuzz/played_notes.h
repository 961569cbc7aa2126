#pragma once
// What the fuzz targets that build MIDI data from notation check of it: every note starts inside
// its measure and has a length.
#include "fuzz/fuzz_target.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"

namespace lyfuzz {

inline void CheckPlayedNotes(CMidi& midi) {
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                for (CMidiTrackEvent* e : m->GetEvents()) {
                    const CMidiNote* note = NoteCast(e);
                    if (!note || note->GetStatusField() != kStatusNoteOn) continue;
                    Check(note->GetDuration() >= 0, "a note of negative length");
                    Check(note->GetOffset() >= 0 && note->GetOffset() <= m->GetLength(),
                          "a note outside its measure");
                }
    }
}

}  // namespace lyfuzz
