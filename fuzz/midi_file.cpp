// Standard MIDI Files: the reader on any bytes; a file it reads is written again, the written
// file reads, and a second round keeps the same events at the same ticks (events at one tick
// may change places, and note-offs the velocity they carry; see Loosen for the note-offs of keys
// shared by chunks, Settle for tempos of several parts and zero low bytes).
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "midi/model/midi.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midimeasure.h"
#include "midi/model/miditrack.h"
#include "platform/interaction.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Per chunk, its events as (tick, bytes), sorted.
using Events = std::vector<std::vector<std::pair<std::uint32_t, Bytes>>>;

Bytes Written(CMidi& midi) {
    CMidiFileWriter writer(&midi);
    lyfuzz::Check(writer.Build(false), "a model that was read cannot be written");
    return writer.GetBytes();
}

std::uint32_t VarLen(const Bytes& b, std::size_t& i) {
    std::uint32_t v = 0;
    for (int n = 0; n < 4 && i < b.size(); ++n) {
        const std::uint8_t x = b[i++];
        v = (v << 7) | (x & 0x7F);
        if (!(x & 0x80)) break;
    }
    return v;
}

// The events of a file the writer made (every message with its status byte).
Events Parse(const Bytes& file) {
    Events out;
    std::size_t i = 14;
    while (i + 8 <= file.size()) {
        const std::size_t length = std::size_t(file[i + 4]) << 24 | std::size_t(file[i + 5]) << 16 |
                                   std::size_t(file[i + 6]) << 8 | file[i + 7];
        i += 8;
        const std::size_t end = std::min(file.size(), i + length);
        auto& chunk = out.emplace_back();
        std::uint32_t tick = 0;
        while (i < end) {
            tick += VarLen(file, i);
            const std::size_t start = i;
            const std::uint8_t status = file[i++];
            if (status == 0xFF) {
                ++i;
                i += VarLen(file, i);
            } else if (status == 0xF0 || status == 0xF7) {
                i += VarLen(file, i);
            } else {
                i += (status & 0xE0) == 0xC0 ? 1 : 2;
            }
            i = std::min(i, end);
            Bytes event(file.begin() + std::ptrdiff_t(start), file.begin() + std::ptrdiff_t(i));
            // A note-off carries the release velocity of the note it ends: which of two notes of
            // one key it ends the file cannot tell, so that byte may change with the pairing.
            if ((status & 0xF0) == 0x80 && event.size() == 3) event[2] = 0;
            chunk.emplace_back(tick, std::move(event));
        }
        std::sort(chunk.begin(), chunk.end());
        i = end;
    }
    return out;
}

bool IsNote(const Bytes& e) { return e.size() == 3 && (e[0] & 0xE0) == 0x80; }
bool IsNoteOff(const Bytes& e) { return IsNote(e) && ((e[0] & 0xF0) == 0x80 || e[2] == 0); }

// A note-off ends the latest open note of its channel and key, in whichever chunk that note
// is. When notes of one channel and key in different chunks overlap or meet in time, which note
// a note-off ends depends on the order the chunks are read in, and a note that a chunk's end
// closed comes back as a note-off of its own that may end another chunk's note: the note-off
// ticks of such keys may change from round to round. The keys are found in BEFORE; their
// note-offs in both keep only their chunk (and so their count).
void Loosen(Events& before, Events& after) {
    struct Span {
        std::uint32_t from = UINT32_MAX, to = 0;
    };
    std::map<int, std::map<std::size_t, Span>> spans;  // channel and key -> chunk -> ticks
    for (std::size_t c = 0; c < before.size(); ++c)
        for (const auto& [tick, e] : before[c])
            if (IsNote(e)) {
                Span& s = spans[(e[0] & 0x0F) << 7 | (e[1] & 0x7F)][c];
                s.from = std::min(s.from, tick);
                s.to = std::max(s.to, tick);
            }
    std::set<int> shared;
    for (const auto& [key, chunks] : spans) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
        for (const auto& [c, s] : chunks) list.emplace_back(s.from, s.to);
        std::sort(list.begin(), list.end());
        std::uint32_t reach = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i > 0 && list[i].first <= reach) shared.insert(key);
            reach = std::max(reach, list[i].second);
        }
    }
    if (shared.empty()) return;
    for (Events* events : {&before, &after})
        for (auto& chunk : *events) {
            for (auto& [tick, e] : chunk)
                if (IsNoteOff(e) && shared.count((e[0] & 0x0F) << 7 | (e[1] & 0x7F))) tick = 0;
            std::sort(chunk.begin(), chunk.end());
        }
}

bool IsMeta(const Bytes& e, std::uint8_t type) { return e.size() >= 2 && e[0] == 0xFF && e[1] == type; }

// Two changes of form that keep what the file means.
// - With several parts (a format 2 file), each part's tempos stand in its own chunk of the
//   written file; read again as one part, every tempo goes to the first track. With SEVERALPARTS
//   the tempos are compared over all chunks, and ends of track by chunk only.
// - A controller 32 to 63 of value 0 at the tick of its partner (0 to 31, same channel) sets
//   the low bits the partner's own message already sets to 0; read again it may fold into the
//   partner. Such events are left out of both.
void Settle(Events& events, bool severalParts) {
    std::vector<std::pair<std::uint32_t, Bytes>> tempos;
    for (auto& chunk : events) {
        std::set<std::pair<std::uint32_t, int>> partners;  // tick, status << 7 | controller
        for (const auto& [tick, e] : chunk)
            if (e.size() == 3 && (e[0] & 0xF0) == 0xB0 && e[1] < 32)
                partners.insert({tick, e[0] << 7 | e[1]});
        std::vector<std::pair<std::uint32_t, Bytes>> kept;
        for (auto& [tick, e] : chunk) {
            if (e.size() == 3 && (e[0] & 0xF0) == 0xB0 && e[1] >= 32 && e[1] < 64 && e[2] == 0 &&
                partners.count({tick, e[0] << 7 | (e[1] - 32)}))
                continue;
            if (severalParts && IsMeta(e, 0x51)) {
                tempos.emplace_back(tick, std::move(e));
                continue;
            }
            if (severalParts && IsMeta(e, 0x2F)) tick = 0;
            kept.emplace_back(tick, std::move(e));
        }
        std::sort(kept.begin(), kept.end());
        chunk = std::move(kept);
    }
    std::sort(tempos.begin(), tempos.end());
    if (severalParts) events.push_back(std::move(tempos));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetInteractiveUi(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 24)) return 0;
    CMidi midi;
    CMidiFileReader reader(static_cast<std::int32_t>(size), data);
    // Lower limits keep each run short; their paths are the same.
    reader.SetLimits(1 << 12, 1 << 12);
    if (!reader.Read(&midi)) {
        lyfuzz::Check(midi.GetPartCount() == 0, "a refused file left parts behind");
        return 0;
    }
    // Large models (many notes split over many bars) are read and released only: the round
    // below would take the fuzzer's time for sizes it learns nothing more from.
    std::size_t events = 0;
    for (CMidiTrack* t = midi.GetFirstTrack(); t; t = midi.GetNextTrack(t))
        for (CMidiMeasure* m = t->GetFirstMeasure(); m; m = m->GetNext())
            events += std::size_t(m->GetEventCount());
    if (events > 4000) return 0;
    const Bytes written = Written(midi);
    CMidi again;
    CMidiFileReader back(static_cast<std::int32_t>(written.size()), written.data());
    lyfuzz::Check(back.Read(&again), "a written file does not read");
    lyfuzz::Check(!back.HasDroppedChunk(), "a written file loses a chunk");
    Events before = Parse(written);
    Events after = Parse(Written(again));
    Loosen(before, after);
    for (Events* events : {&before, &after}) Settle(*events, midi.GetPartCount() > 1);
    lyfuzz::Check(after == before, "a written file writes other events after reading");
    return 0;
}
