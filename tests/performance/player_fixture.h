#pragma once
// For the tests of the player and its feeder: a stand-in for the playback window that keeps
// only its current player and its playing and recording flags (the real library still holds
// the buffers), the records a buffer holds, and a score whose notes are placed by bar.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/model/midi_services.h"
#include "midi/model/midinote.h"
#include "midi/model/playorder.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/player.h"
#include "platform/services.h"
#include "score/barline.h"
#include "score/measure.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "tests/performance/linked_score.h"
#include "tests/performance/playback_rig.h"
#include "tests/performance/transport_stub.h"

namespace playertest {

// The real library on its virtual clock with the stand-in transport as the playback window and
// the program's player factory.
struct Rig {
    Rig() {
        if (!rig.Load()) {
            ADD_FAILURE() << rig.error;
            return;
        }
        window = std::make_unique<ly::ScopedService<ly::MidiPlaybackService>>(&transport);
        factory = std::make_unique<ly::ScopedService<ly::MidiPlayerFactoryService>>(&CMidiPlayer::Create);
        loaded = true;
    }
    // Makes MIDI's player current (the transport's part of CMidi::Play).
    CMidiPlayer* PlayerOf(CMidi& midi) {
        auto* p = dynamic_cast<CMidiPlayer*>(midi.GetPlayer(true));
        transport.SetPlayer(p);
        return p;
    }

    playtest::PlaybackRig rig;
    Transport transport;
    std::unique_ptr<ly::ScopedService<ly::MidiPlaybackService>> window;
    std::unique_ptr<ly::ScopedService<ly::MidiPlayerFactoryService>> factory;
    bool loaded = false;
};

// Takes every record out of BUFFER.
inline std::vector<ly5TimerEvent> Drain(LY5BUFFER buffer) {
    std::vector<ly5TimerEvent> out;
    ly5TimerEvent record{};
    while (timerlib::GetEvent(buffer, &record) & 0xFFFF) out.push_back(record);
    return out;
}

inline DWORD Command(const ly5TimerEvent& r) { return r.message >> 24; }
// A short message (status below 0x81 in the top byte is the port).
inline bool IsShort(const ly5TimerEvent& r) { return r.message != 0 && Command(r) < 0x81; }
inline DWORD StatusOf(DWORD message) { return message & 0xF0; }
inline DWORD KeyOf(DWORD message) { return (message >> 8) & 0x7F; }

// The records that carry notes, markers and loops, without the start record and the command
// words of the conductor (tempo, time signature).
inline std::vector<ly5TimerEvent> Playing(const std::vector<ly5TimerEvent>& records) {
    std::vector<ly5TimerEvent> out;
    for (const ly5TimerEvent& r : records)
        if (IsShort(r) || (r.message == 0 && r.cookie != 0) || Command(r) == LY5CMD_JUMP) out.push_back(r);
    return out;
}

constexpr int kWhole = CDurationChunk::kWhole;
constexpr int kHalf = CDurationChunk::kHalf;
// Steps of a staff without a clef: the bottom line sounds E4 (64), each step a white key.
constexpr std::int32_t kC5 = 0x88000 + 5;  // key 72
constexpr std::int32_t kD5 = 0x88000 + 6;  // key 74
constexpr std::int32_t kE5 = 0x88000 + 7;  // key 76
constexpr std::int32_t kHalfBar = 0x4000;

// A one-part score in 4/4 (480 ticks a bar at 120 per quarter).
struct Score : perftest::LinkedScore {
    Score(int staves, int bars) : LinkedScore(staves, bars), staves(staves), bars(bars) { AddTime(0, 4, 4); }
    void RepeatBackAfter(int bar) { Bar(bar)->GetEndBarline()->SetKind(CBarlineChunk::kRepeatEnd); }
    CStemChunk* Note(int staff, int bar, std::int32_t position, int type, std::int32_t step) {
        return AddChord(staff, bar, position, type, {step});
    }
    void Finish() {
        for (int staff = 0; staff < staves; ++staff)
            for (int bar = 0; bar < bars; ++bar) Measure(staff, bar)->RecomputeTimes();
        Link();
    }
    int staves, bars;
};

}  // namespace playertest
