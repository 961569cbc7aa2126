// The recorder on any input: a score of two staves linked to its MIDI data records messages at
// rising (and wrapping) ticks, keypad codes, targets that change voice, and takes of another
// type begun on top of a running one. Every recorded note lies inside its measure with a
// length, and undoing every step leaves no note behind.
#include <vector>

#include "drawing/score_pools.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/linked_score_setup.h"
#include "fuzz/played_notes.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midinote.h"
#include "midi/model/score_link.h"
#include "midi/performance/player.h"
#include "midi/performance/recorder.h"
#include "midi/performance/score_renderer.h"
#include "score/measure.h"
#include "tests/performance/linked_score.h"
#include "tests/performance/transport_stub.h"

namespace {

// Ticks stay within a few bars beyond the score, so that a run does not spend itself on bars.
constexpr std::int32_t kTickRange = 6000;

int CountNotes(CMidi& midi) {
    int count = 0;
    for (int p = 0; p < midi.GetPartCount(); ++p)
        for (int t = 0; t < midi.GetPart(p)->GetTrackCount(); ++t)
            for (CMidiMeasure* m = midi.GetPart(p)->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                for (CMidiTrackEvent* e : m->GetEvents())
                    if (NoteCast(e)) ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lyfuzz::SetUpLinkedScores();
    lyfuzz::LeaveUiThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    perftest::LinkedScore s(2, 4);
    s.AddTime(0, data[0] & 1 ? 3 : 4, 4);
    for (int bar = 0; bar < 4; ++bar)
        for (int staff = 0; staff < 2; ++staff) s.Measure(staff, bar)->RecomputeTimes();
    s.Link();
    if (s.midi.GetPartCount() < 1 || s.midi.GetPart(0)->GetTrackCount() < 3) return 0;
    const int notesBefore = CountNotes(s.midi);

    playertest::Transport transport;
    ly::ScopedService<ly::MidiPlaybackService> window(&transport);
    ly::ScopedService<ly::MidiPlayerFactoryService> factory(&CMidiPlayer::Create);
    auto* player = dynamic_cast<CMidiPlayer*>(s.midi.GetPlayer(true));
    if (!player || !player->GetRecorder()) return 0;
    transport.SetPlayer(player);
    CMidiRecorder* recorder = player->GetRecorder();
    CMidiPart* part = s.midi.GetPart(0);
    recorder->SetTargets({part->GetTrack(1), part->GetTrack(2)}, {data[1] & 0x7F, CMidiRecorder::kNoSplit});
    transport.Record((data[0] >> 1) % 3);

    std::int32_t tick = 0;
    for (std::size_t i = 2; i + 5 <= size; i += 5) {
        const std::uint8_t op = data[i];
        const std::uint8_t* b = data + i + 1;
        switch (op & 15) {
            case 12:
            case 13:
                recorder->StepAdvance(CMidiRecorder::kFirstStepCode + b[0] % 20 - 1);
                break;
            case 14:
                transport.Stop();
                transport.Record(b[0] % 3);
                break;
            case 15:
                recorder->SetTargetVoice(part->GetTrack(1 + (b[0] & 1)), b[1] % 5);
                break;
            default: {
                tick = (tick + (op >> 4) * 16) % kTickRange;
                const DWORD word = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
                recorder->InsertRecordedMessage(tick, word);
                break;
            }
        }
        // Step time walks the position; keep it near the score as well.
        if (player->GetPosition() > kTickRange) player->SetPosition(0);
    }
    transport.Stop();
    lyfuzz::CheckPlayedNotes(s.midi);

    CUndoList& undo = s.grid.doc.undo;
    while (undo.CanUndo())
        if (!undo.Undo()) break;
    lyfuzz::Check(CountNotes(s.midi) == notesBefore, "a recorded note outlives the undo of its take");
    transport.SetPlayer(nullptr);
    return 0;
}
