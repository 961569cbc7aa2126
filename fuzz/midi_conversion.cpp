// MIDI files turned into notation: the reader on any bytes, then the quantiser and the
// conversion into a new score with options picked from the input; the score lays out, and the
// MIDI data its notation plays has every note inside its measure with a length.
#include <thread>

#include "drawing/score_pools.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/played_notes.h"
#include "layout/page_flow.h"
#include "midi/conversion/midi_conversion.h"
#include "midi/model/midi.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/quantizer.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "score/score.h"
#include "symbols/register.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/linked_score.h"

namespace {

// The grids of the options dialog: note-value code and ratio.
struct Grid {
    int code, count, divisor;
};
constexpr Grid kGrids[] = {{9, 1, 1}, {2, 1, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1},
                           {5, 2, 3}, {6, 1, 1}, {6, 2, 3}, {7, 1, 1}, {7, 2, 3}};

std::int32_t GridTicks(const CMidi& midi, int index) {
    const Grid& g = kGrids[index % 10];
    std::int32_t quotient = 0, remainder = 0;
    NoteTicksRatio(midi, g.count, g.divisor, g.code, 0, quotient, remainder);
    return quotient;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetInteractiveUi(false);
    ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    ly::RegisterSymbolClasses();
    ly::InstallScoreMidiLink();
    ly::InstallScoreMidiRenderer();
    ly::InstallPageLayout();
    std::thread([] { ly::SetUiThread(); }).join();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    miditest::Document source;
    CMidiFileReader reader(static_cast<std::int32_t>(size), data);
    reader.SetLimits(4000, 256);
    if (!reader.Read(&source.midi)) return 0;
    const std::uint8_t pick = size ? std::uint8_t(data[0] ^ data[size - 1]) : 0;
    CMidi& midi = source.midi;
    const std::int32_t noteOn = GridTicks(midi, pick % 10);
    const std::int32_t duration = GridTicks(midi, (pick / 10) % 10);
    CMidiQuantizer quantizer;
    quantizer.m_nMode = pick % 3;
    quantizer.m_bTuplets = (pick & 0x20) != 0;
    quantizer.m_nTolerance = std::max<std::int32_t>(1, std::min(noteOn, duration) / 3);
    if (noteOn > 0 && duration > 0) {
        if (pick & 0x40)
            quantizer.QuantizeAllParts(midi, noteOn, duration);
        else
            quantizer.QuantizeStartsAndEndsAllParts(midi, noteOn, duration);
    }
    const int maxVoice = (pick >> 2) & 3;
    if (maxVoice == 0) quantizer.PrepareParts(midi, true);
    SplitFormat0ForConversion(midi, (pick & 0x80) != 0);

    ScorePools pools;
    perftest::Document doc;
    CScore score;
    doc.score = &score;
    score.SetDocument(&doc);
    bool converted = false;
    {
        CMidiConversion context(&midi);
        context.SetMaxVoice(maxVoice);
        context.SetMeasuresPerLine(pick % 7);
        converted = context.ConvertToScore(score);
    }
    if (!converted) return 0;
    lyfuzz::Check(score.GetPartCount() == midi.GetPartCount(), "a MIDI part without its score part");
    score.Paginate(nullptr);
    CMidi played;
    doc.midi = &played;
    played.SetScore(&score);
    played.FlushAllUpdates(true);
    lyfuzz::CheckPlayedNotes(played);
    played.RemoveAllParts();
    played.SetScore(nullptr);
    return 0;
}
