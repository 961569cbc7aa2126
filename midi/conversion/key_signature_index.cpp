// The key signature of each MIDI measure during a conversion: the track's events before the
// column's end, else the column's own event, else the same of the first track. Each measure
// keeps a summary of itself and the measures before it, so no lookup walks back far.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "midi/conversion/midi_conversion.h"
#include "midi/model/metaevents.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"

namespace {

// The offset limit within MEASURE for events before TICK.
std::int32_t LimitIn(const CMidiMeasure& measure, std::int32_t tick) {
    const std::int64_t offset = std::int64_t(tick) - measure.GetStartTick();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, INT32_MIN, INT32_MAX));
}

}  // namespace

CMidiMetaKeySignature* MidiKeySignatureIndex::Find(const CMidiMeasure& measure) {
    const CMidiTrack* track = measure.GetTrack();
    const CMidiSystem* column = measure.GetSystem();
    if (!track || !column) return nullptr;
    CMidiMetaKeySignature* e = FindInColumn(*column, track->GetTrackNumber());
    if (!e) e = FindInColumn(*column, 0);
    return e;
}

void MidiKeySignatureIndex::Forget(const CMidiMeasure& measure) {
    // Summaries are made for whole runs from a track's first measure: the ones after MEASURE
    // built on it.
    for (const CMidiMeasure* m = &measure; m && summaries_.erase(m); m = m->GetNext()) {
    }
}

const MidiKeySignatureIndex::Summary& MidiKeySignatureIndex::SummaryOf(const CMidiMeasure& measure) {
    if (auto it = summaries_.find(&measure); it != summaries_.end()) return it->second;
    std::vector<const CMidiMeasure*> missing;
    Summary summary;
    for (const CMidiMeasure* m = &measure; m; m = m->GetPrev()) {
        if (auto it = summaries_.find(m); it != summaries_.end()) {
            summary = it->second;
            break;
        }
        missing.push_back(m);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const CMidiMeasure& m = **it;
        const std::int64_t start = m.GetStartTick();
        for (CMidiTrackEvent* e : m.GetEvents()) {
            if (e->IsKind(kStatusMeta, kMetaKeySignature)) summary.last = e;
            // An event at the largest offset is never before any limit.
            const std::int64_t at = e->GetOffset() == INT32_MAX ? INT64_MAX : start + e->GetOffset();
            summary.reach = std::max(summary.reach, at);
        }
        summaries_[&m] = summary;
    }
    return summaries_[&measure];
}

CMidiTrackEvent* MidiKeySignatureIndex::FindBefore(const CMidiTrack& track, std::int32_t tick) {
    CMidiPart* part = track.GetPart();
    if (!part || !track.GetFirstMeasure()) return nullptr;
    CMidiSystem* column = part->FindSystemAt(tick, false);
    CMidiMeasure* m = column ? column->GetMeasure(&track) : nullptr;
    if (!m) {
        column = part->FindSystemAt(tick, true);
        m = column ? column->GetMeasure(&track) : nullptr;
    }
    if (!m) {
        // No measure of the track there: the last one that starts before the tick.
        for (m = track.GetLastMeasure(); m && m->GetStartTick() >= tick; m = m->GetPrev()) {
        }
    }
    if (!m) return nullptr;
    if (CMidiTrackEvent* e = m->FindLastEvent(LimitIn(*m, tick), kStatusMeta, kMetaKeySignature)) return e;
    // Back through the earlier measures: once every event of a measure and the ones before it
    // lies before the tick, its summary answers for the rest of the walk.
    for (m = m->GetPrev(); m; m = m->GetPrev()) {
        const Summary& upTo = SummaryOf(*m);
        if (upTo.reach < tick) return upTo.last;
        if (CMidiTrackEvent* e = m->FindLastEvent(LimitIn(*m, tick), kStatusMeta, kMetaKeySignature))
            return e;
    }
    return nullptr;
}

CMidiMetaKeySignature* MidiKeySignatureIndex::FindInColumn(const CMidiSystem& column, int track) {
    CMidiPart* part = column.GetMidiPart();
    if (!part || track < 0 || track >= part->GetTrackCount()) return nullptr;
    if (const CMidiTrack* t = part->GetTrack(track))
        if (auto* found = dynamic_cast<CMidiMetaKeySignature*>(FindBefore(*t, column.GetEndTick())))
            return found;
    CMidiMeasure* m = track < column.GetMeasureSlotCount() ? column.GetMeasureAtIndex(track) : nullptr;
    return m ? dynamic_cast<CMidiMetaKeySignature*>(
                   m->FindNextOfKind(nullptr, kStatusMeta, kMetaKeySignature))
             : nullptr;
}
