// MIDI files turned into notation: the reader on any bytes, then the quantiser and the
// conversion into a new score with options picked from the input; the score lays out, and the
// MIDI data its notation plays has every note inside its measure with a length.

#include "midi/conversion/midi_conversion.h"
#include "dialogs/midi_to_score_dialog.h"
#include "drawing/score_pools.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/linked_score_setup.h"
#include "fuzz/played_notes.h"
#include "layout/page_flow.h"
#include "midi/model/midi.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "score/score.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/linked_score.h"

// Runs once before the inputs; the links, renderer and page layout installed here then serve every
// later call.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpLinkedScores();
    ly::InstallPageLayout();
    lyfuzz::LeaveUiThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    miditest::Document source;
    CMidiFileReader reader(static_cast<std::int32_t>(size), data);
    reader.SetLimits(4000, 256);
    if (!reader.Read(&source.midi)) return 0;
    // Options come from the first and last byte, so the reader still gets the whole input. With
    // 0x4D and 0x00, pick is 77: both grid choices are 7, lengthMode is 2, lengths is on, tuplets
    // and byChannel are off, and maxVoice is 3.
    const std::uint8_t pick = size ? std::uint8_t(data[0] ^ data[size - 1]) : 0;
    CMidi& midi = source.midi;
    MidiQuantizeOptions options;
    options.noteOnGrid = CMidi2ScoreDialog::GridTicks(&midi, pick % 10);
    options.durationGrid = CMidi2ScoreDialog::GridTicks(&midi, (pick / 10) % 10);
    options.lengthMode = pick % 3;
    options.tuplets = (pick & 0x20) != 0;
    options.lengths = (pick & 0x40) != 0;
    const int maxVoice = (pick >> 2) & 3;
    // The quantiser and the conversion context both take their voice setting from maxVoice, so
    // they agree; 0 selects one voice here.
    options.oneVoice = maxVoice == 0;
    options.byChannel = (pick & 0x80) != 0;
    PrepareMidiForConversion(midi, options);

    // The pools and the document are declared before the score, so they are destroyed after it.
    ScorePools pools;
    perftest::Document doc;
    CScore score;
    doc.score = &score;
    score.SetDocument(&doc);
    bool converted = false;
    {
        // The inner block destroys the conversion context before the score is laid out and played.
        CMidiConversion context(&midi);
        context.SetMaxVoice(maxVoice);
        context.SetMeasuresPerLine(pick % 7);
        converted = context.ConvertToScore(score);
    }
    if (!converted) return 0;
    lyfuzz::Check(score.GetPartCount() == midi.GetPartCount(), "a MIDI part without its score part");
    score.Paginate(nullptr);
    // A fresh model filled from the score, not the source file's, so the check below covers what
    // the notation plays.
    CMidi played;
    doc.midi = &played;
    played.SetScore(&score);
    played.FlushAllUpdates(true);
    lyfuzz::CheckPlayedNotes(played);
    // The parts are removed while the score is still set; the link is then cleared before the
    // locals are destroyed, played first.
    played.RemoveAllParts();
    played.SetScore(nullptr);
    return 0;
}
