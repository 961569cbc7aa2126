#pragma once
// A stand-in for the playback window: only its current player and its playing and recording
// flags, with no timer library. For the player tests and the recorder's fuzz target.
#include <cstdint>
#include <vector>

#include "midi/model/midi_services.h"
#include "midi/performance/player.h"

namespace playertest {

// The window's part of playing: Play prepares, Record prepares recording, Stop stops the
// player; every call is counted.
class Transport : public ly::IMidiPlayback {
public:
    bool IsPlayingPlayer(const ly::IMidiPlayer* p) const override { return playing && p == player; }
    bool IsRecordingPlayer(const ly::IMidiPlayer* p) const override { return recording && p == player; }
    ly::IMidiPlayer* GetCurrentPlayer() const override { return player; }
    void SetPlayer(ly::IMidiPlayer* p) override {
        Stop();
        auto* old = dynamic_cast<CMidiPlayer*>(player);
        player = p;
        if (old && old != p && !old->GetMidi()) delete old;
    }
    void Play() override {
        ++plays;
        playing = true;
        if (auto* p = dynamic_cast<CMidiPlayer*>(player)) p->Prepare();
    }
    void Record(int type) override {
        records.push_back(type);
        playing = recording = true;
        if (auto* p = dynamic_cast<CMidiPlayer*>(player)) p->PrepareRecord(type);
    }
    void Stop() override {
        ++stops;
        if (!playing) return;
        playing = recording = false;
        if (auto* p = dynamic_cast<CMidiPlayer*>(player)) p->Stop();
    }
    void SendEventNow(CMidiTrackEvent*, int, int, int) override {}
    void SendToSelectedPorts(std::uint32_t) override {}

    ly::IMidiPlayer* player = nullptr;
    bool playing = false;
    bool recording = false;
    int plays = 0;
    int stops = 0;
    std::vector<int> records;
};

}  // namespace playertest
