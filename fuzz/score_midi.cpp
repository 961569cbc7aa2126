// A score file's MIDI peer: a score that loads builds its MIDI data from its notation; every
// note ends at or after its start and inside the piece, and the MIDI data writes as a Standard
// MIDI File at both kinds of times.
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/linked_score_setup.h"
#include "fuzz/played_notes.h"
#include "midi/model/midi.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "records/recordstream.h"
#include "score/score.h"
#include "tests/midi/midi_fixture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpLinkedScores();
    lyfuzz::LeaveUiThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    miditest::Document doc;
    RecordReader reader(std::vector<std::uint8_t>(data, data + size), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) return 0;
    doc.midi.SetScore(&score);
    lyfuzz::CheckPlayedNotes(doc.midi);
    for (bool written : {false, true}) CMidiFileWriter(&doc.midi).Build(written);
    doc.midi.SetScore(nullptr);
    return 0;
}
