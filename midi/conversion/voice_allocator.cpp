// Voices for the notes of a MIDI measure: notes that start and end together share a voice as a
// chord, overlapping notes of other lengths take other voices, and chords spread into voices
// that are silent while they sound.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "midi/conversion/midi_conversion.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"

namespace {

struct NoteGroup {
    int voice = -1;
    std::vector<CMidiNote*> notes;  // in the order they joined
};

// The notes a performance group did not add.
bool IsWrittenNote(const CMidiNote* note) { return note && !note->GetGroup(); }

struct TimedEvent {
    std::int32_t offset;
    bool on;
    std::size_t index;
    CMidiTrackEvent* event;
};

std::int32_t NoteEnd(const CMidiNote* note) { return note->GetWrittenOffset() + note->GetWrittenDuration(); }

}  // namespace

unsigned AssignMidiVoices(CMidiMeasure& measure, int maxVoice, int* leftOut) {
    maxVoice = std::clamp(maxVoice, 0, 3);
    // Written order; at one time the note-offs first, so that a voice ending there is free.
    std::vector<TimedEvent> events;
    const MidiEventList& list = measure.GetEvents();
    for (std::size_t i = 0; i < list.size(); ++i) {
        CMidiTrackEvent* e = list[i];
        if (CMidiNote* note = NoteCast(e); IsWrittenNote(note))
            events.push_back({note->GetWrittenOffset(), true, i, e});
        else if (CMidiDurationEndEvent* end = NoteEndCast(e))
            if (IsWrittenNote(NoteCast(end->GetOwner())))
                events.push_back({e->GetWrittenOffset(), false, i, e});
    }
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        if (a.offset != b.offset) return a.offset < b.offset;
        return a.on < b.on;
    });

    std::array<bool, 4> busy{};
    unsigned used = 0;
    // The voices asked for first; when they all sound, a further voice keeps the note.
    auto lowestFree = [&]() {
        for (int v = 0; v <= maxVoice; ++v)
            if (!busy[std::size_t(v)]) return v;
        for (int v = maxVoice + 1; v < 4; ++v)
            if (!busy[std::size_t(v)]) return v;
        return -1;
    };
    auto take = [&](int v) {
        if (v < 0) return;
        busy[std::size_t(v)] = true;
        used |= 1u << v;
    };
    std::map<std::int32_t, std::map<std::int32_t, NoteGroup>> buckets;
    std::vector<NoteGroup*> groups;
    std::vector<CMidiNote*> notes;
    for (const TimedEvent& t : events) {
        if (!t.on) {
            const CMidiNote* owner = NoteCast(static_cast<CMidiDurationEndEvent*>(t.event)->GetOwner());
            if (const int v = owner->GetVoice(); v >= 0 && v <= 3) busy[std::size_t(v)] = false;
            continue;
        }
        auto* note = static_cast<CMidiNote*>(t.event);
        notes.push_back(note);
        auto& bucket = buckets[t.offset];
        const std::int32_t end = NoteEnd(note);
        const bool fresh = bucket.find(end) == bucket.end();
        NoteGroup& group = bucket[end];
        if (fresh) {
            groups.push_back(&group);
            group.voice = lowestFree();
            // The continuation of a note tied from the bar before keeps that note's voice.
            if (const CMidiNote* prev = note->GetTiedPrev();
                t.offset == 0 && prev && prev->GetKey() == note->GetKey()) {
                const int v = prev->GetVoice();
                if (v >= 0 && v <= 3 && !busy[std::size_t(v)]) group.voice = v;
            }
            take(group.voice);
        } else if (std::any_of(group.notes.begin(), group.notes.end(),
                               [&](const CMidiNote* n) { return n->GetKey() == note->GetKey(); })) {
            // No unison inside one chord.
            group.voice = lowestFree();
            take(group.voice);
        }
        note->SetVoice(group.voice);
        group.notes.push_back(note);
        if (group.voice < 0 && leftOut) ++*leftOut;
    }

    // Chords spread into the voices used in the measure that are silent at their start.
    for (NoteGroup* group : groups) {
        if (group->voice < 0 || group->notes.size() < 2) continue;
        const CMidiNote* first = group->notes.front();
        const std::int32_t start = first->GetWrittenOffset();
        const std::int32_t end = NoteEnd(first);
        const bool undisturbed = std::none_of(notes.begin(), notes.end(), [&](const CMidiNote* n) {
            if (std::find(group->notes.begin(), group->notes.end(), n) != group->notes.end()) return false;
            const std::int32_t s = n->GetWrittenOffset(), e = NoteEnd(n);
            return (s > start && s < end) || (e > start && e < end);
        });
        if (!undisturbed) continue;
        std::vector<int> free;
        for (int v = 0; v < 4; ++v) {
            if (!(used & (1u << v))) continue;
            const bool sounding = std::any_of(notes.begin(), notes.end(), [&](const CMidiNote* n) {
                return n->GetVoice() == v && n->GetWrittenOffset() <= start && start < NoteEnd(n);
            });
            if (!sounding) free.push_back(v);
        }
        const std::size_t moved = std::min(free.size(), group->notes.size() - 1);
        const std::size_t from = group->notes.size() - moved;
        for (std::size_t i = 0; i < moved; ++i) group->notes[from + i]->SetVoice(free[i]);
    }
    return used;
}
