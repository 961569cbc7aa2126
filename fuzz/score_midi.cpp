// A score file's MIDI peer: a score that loads builds its MIDI data from its notation; every
// note ends at or after its start and inside the piece, and the MIDI data writes as a Standard
// MIDI File at both kinds of times.
#include <thread>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "midi/model/midi.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "records/recordstream.h"
#include "score/score.h"
#include "symbols/register.h"
#include "tests/midi/midi_fixture.h"

namespace {

void CheckNotes(CMidi& midi) {
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext()) {
                const MidiEventList& events = m->GetEvents();
                for (std::size_t i = 0; i < events.size(); ++i) {
                    auto* note = dynamic_cast<CMidiNote*>(events[i]);
                    if (!note || note->GetStatusField() != kStatusNoteOn) continue;
                    lyfuzz::Check(note->GetDuration() >= 0, "a note of negative length");
                    lyfuzz::Check(note->GetOffset() >= 0 && note->GetOffset() <= m->GetLength(),
                                  "a note outside its measure");
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetInteractiveUi(false);
    ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    ly::RegisterSymbolClasses();
    ly::InstallScoreMidiLink();
    ly::InstallScoreMidiRenderer();
    std::thread([] { ly::SetUiThread(); }).join();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    miditest::Document doc;
    RecordReader reader(std::vector<std::uint8_t>(data, data + size), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) return 0;
    doc.midi.SetScore(&score);
    CheckNotes(doc.midi);
    for (bool written : {false, true}) CMidiFileWriter(&doc.midi).Build(written);
    doc.midi.SetScore(nullptr);
    return 0;
}
