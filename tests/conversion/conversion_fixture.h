#pragma once
// MIDI files written out by hand, read into a MIDI document, and a score to write their notation
// into; descriptions of the notation written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/conversion/midi_conversion.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/register.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/midi/midi_fixture.h"
#include "tests/midi/smf_bytes.h"
#include "tests/performance/linked_score.h"

namespace convtest {

using miditest::Bytes;

constexpr int kTpq = 120;

// A timed event of a track.
struct Ev {
    int tick;
    Bytes data;
};
inline Ev On(int tick, int key, int channel = 0) {
    return {tick, {std::uint8_t(0x90 | channel), std::uint8_t(key), 100}};
}
inline Ev Off(int tick, int key, int channel = 0) {
    return {tick, {std::uint8_t(0x80 | channel), std::uint8_t(key), 0}};
}
inline Ev TimeSig(int tick, int numerator, int denominator) {
    std::uint8_t power = 0;
    while ((1 << power) < denominator) ++power;
    return {tick, {0xFF, 0x58, 4, std::uint8_t(numerator), power, 24, 8}};
}
inline Ev KeySig(int tick, int sharps) { return {tick, {0xFF, 0x59, 2, std::uint8_t(sharps), 0}}; }
inline Ev Tempo(int tick, int microseconds) {
    return {tick,
            {0xFF, 0x51, 3, std::uint8_t(microseconds >> 16), std::uint8_t(microseconds >> 8),
             std::uint8_t(microseconds)}};
}
inline Ev Text(int tick, int type, const std::string& text) {
    Ev e{tick, {0xFF, std::uint8_t(type), std::uint8_t(text.size())}};
    e.data.insert(e.data.end(), text.begin(), text.end());
    return e;
}
inline Ev Lyric(int tick, const std::string& text) { return Text(tick, 0x05, text); }
// A note as its on and off events.
inline std::vector<Ev> Note(int tick, int duration, int key, int channel = 0) {
    return {On(tick, key, channel), Off(tick + duration, key, channel)};
}
inline std::vector<Ev> Cat(std::initializer_list<std::vector<Ev>> lists) {
    std::vector<Ev> out;
    for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

// Track chunk of the events in time order (note-offs first at one time), closed by end of track.
inline Bytes TrackChunk(std::vector<Ev> events) {
    std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        return (a.data[0] & 0xF0) == 0x80 && (b.data[0] & 0xF0) != 0x80;
    });
    Bytes body;
    int now = 0;
    for (const Ev& e : events) {
        std::uint32_t delta = std::uint32_t(e.tick - now);
        now = e.tick;
        Bytes v{std::uint8_t(delta & 0x7F)};
        while (delta >>= 7) v.insert(v.begin(), std::uint8_t(0x80 | (delta & 0x7F)));
        body.insert(body.end(), v.begin(), v.end());
        body.insert(body.end(), e.data.begin(), e.data.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    return miditest::Track(body);
}

// A format-1 file: the conductor track, then the other tracks.
inline Bytes File(const std::vector<Ev>& conductor, const std::vector<std::vector<Ev>>& tracks) {
    Bytes out = miditest::Header(1, int(tracks.size()) + 1, kTpq);
    const Bytes first = TrackChunk(conductor);
    out.insert(out.end(), first.begin(), first.end());
    for (const auto& t : tracks) {
        const Bytes chunk = TrackChunk(t);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

// A MIDI document read from file bytes.
struct MidiFile {
    explicit MidiFile(const Bytes& bytes) {
        CMidiFileReader reader(std::int32_t(bytes.size()), bytes.data());
        ok = reader.Read(&doc.midi);
    }
    CMidiPart* Part() { return doc.midi.GetPart(0); }
    CMidiTrack* Track(int t) { return Part()->GetTrack(t); }
    miditest::Document doc;
    bool ok = false;
};

// The symbol classes of the program for the scope of a test.
struct Symbols {
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
};

// Value code and dots as "4." (a dotted quarter), with R for a rest and ~ after a tied head.
inline std::string Value(const CDurationChunk* chunk) {
    std::string out = dynamic_cast<const CRestChunk*>(chunk) ? "R" : "";
    out += std::to_string(chunk->GetDurationType()) + std::string(std::size_t(chunk->GetDots()), '.');
    if (auto* chord = dynamic_cast<const CStemChunk*>(chunk))
        for (const CNoteChunk* head : chord->GetNotes())
            if (head->GetTiedToNote()) return out + "~";
    return out;
}

// Every voice chunk of the measure as "position:voice value" with the position in 1/512 of a whole
// note (a quarter is 43008 score units).
inline std::string Describe(const CMeasure* measure) {
    std::string out;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        auto* slice = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!slice) continue;
        for (int v = 0; v < 4; ++v)
            if (const CDurationChunk* d = slice->GetVoiceChunk(v)) {
                if (!out.empty()) out += ' ';
                out += std::to_string(slice->GetStartTime() / 336) + ":" + std::to_string(v) + " " + Value(d);
            }
    }
    return out;
}

// The MIDI keys the heads of a measure's chords are written at, in slice order.
inline std::vector<int> Keys(const CMeasure* measure) {
    std::vector<int> keys;
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (auto* slice = dynamic_cast<const CVerticalEventChunk*>(chunk))
            for (int v = 0; v < 4; ++v)
                if (auto* chord = dynamic_cast<const CStemChunk*>(slice->GetVoiceChunk(v)))
                    for (const CNoteChunk* head : chord->GetNotes()) {
                        const int step = head->ComputeStep();
                        keys.push_back(12 * (step / 7) + ly::kScale[step % 7] + head->ComputeAlteration());
                    }
    return keys;
}

}  // namespace convtest
