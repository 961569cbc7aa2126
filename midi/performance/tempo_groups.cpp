/*
 * Turns fermatas, tempo lines and dynamics lines into playback changes. The two tempo groups place
 * tempo events in the first measure of the column: Render finds the tick range, asks
 * LastTempoAtOrBefore for the tempo in force while passing over events that would feed its own
 * result back, and hands the new events to PlaceInConductor. The order of events at one tick
 * matters, because the later one usually holds. The fermata keeps and reuses two events, start_
 * and end_, while the tempo line takes its events from added_ between Begin and End. The crescendo
 * adds no events and sets the velocities of its members.
 */
#include "midi/performance/tempo_groups.h"

#include <algorithm>
#include <limits>

#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/numbers.h"
#include "score/measure.h"
#include "symbols/duration.h"
#include "symbols/dynamics_lines.h"
#include "symbols/note.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"

namespace {

constexpr std::int32_t kMicrosecondsPerMinute = 60000000;

// The first measure of MEASURE's column: the conductor track's, where the tempo events live.
CMidiMeasure* ConductorOf(const CMidiMeasure& measure) {
    CMidiSystem* column = measure.GetSystem();
    return column ? column->GetFirstMeasure() : nullptr;
}

// Of two tempo events at one tick, A holds over B: the document's default tempo never does; a
// group's event does over a mark's (it is placed to); of two marks in one measure the later in
// it; otherwise the later in the list.
bool HoldsOver(const CMidiTempo& a, const CMidiTempo& b) {
    if (a.GetOwnerMidi()) return false;
    if (b.GetOwnerMidi()) return true;
    // Reached only when neither is the document's tempo; exactly one of them coming from a group
    // settles it.
    if ((a.GetGroup() != nullptr) != (b.GetGroup() != nullptr)) return a.GetGroup() != nullptr;
    auto* ca = dynamic_cast<const CMeasureChunk*>(a.GetPeer());
    auto* cb = dynamic_cast<const CMeasureChunk*>(b.GetPeer());
    CMeasure* measure = ca ? ca->GetMeasure() : nullptr;
    // The caller passes the event it met later as A, so true here means that the later one wins.
    if (!measure || !cb || cb->GetMeasure() != measure) return true;
    if (ca->GetPosition() != cb->GetPosition()) return ca->GetPosition() > cb->GetPosition();
    return measure->IndexOf(ca) > measure->IndexOf(cb);
}

// The last tempo event of the track of CONDUCTOR at or before absolute tick T that SKIP does not
// pass over (at equal ticks the one that holds over the others); null when there is none.
template <class Skip>
CMidiTempo* LastTempoAtOrBefore(const CMidiMeasure& conductor, std::int32_t t, Skip skip) {
    CMidiTrack* track = conductor.GetTrack();
    CMidiTempo* found = nullptr;
    std::int32_t foundTick = 0;
    for (CMidiMeasure* m = track ? track->GetFirstMeasure() : nullptr; m; m = m->GetNext()) {
        // The measures are taken to follow one another in time, so the search ends at the first
        // that starts after T.
        if (m->GetStartTick() > t) break;
        for (CMidiTrackEvent* e : m->GetEvents()) {
            auto* tempo = dynamic_cast<CMidiTempo*>(e);
            if (!tempo || skip(*tempo)) continue;
            const std::int32_t tick = tempo->GetTick();
            // Ticks are compared rather than trusting the order within a measure; HoldsOver is
            // asked only on a tie.
            if (tick <= t &&
                (!found || tick > foundTick || (tick == foundTick && HoldsOver(*tempo, *found)))) {
                found = tempo;
                foundTick = tick;
            }
        }
    }
    return found;
}

// The fallback when the track has no fitting tempo event; null without a track or a document.
CMidiTempo* DocumentTempo(const CMidiMeasure& measure) {
    CMidiTrack* track = measure.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    return midi ? midi->GetTempoEvent() : nullptr;
}

bool AddedByFermata(const CMidiTrackEvent& event) {
    const CMidiNoteGroup* group = event.GetGroup();
    return group && group->GetKind() == kGroupFermata;
}

// 120 beats give 500000 microseconds. A tempo below 1 counts as 1, which keeps the division
// defined.
std::int32_t MicrosecondsOfBpm(std::int32_t bpm) { return kMicrosecondsPerMinute / std::max(bpm, 1); }

// EVENT at absolute TICK in CONDUCTOR (the column's first measure), its written time the same.
// It goes after the other tempo events of that tick, so that it is the one that holds there.
void PlaceInConductor(CMidiTrackEvent& event, CMidiMeasure& conductor, std::int32_t tick) {
    const std::int32_t offset = tick - conductor.GetStartTick();
    // An event already in this measure is only sorted in again; one from elsewhere must leave its
    // old measure before it gets its new times and is added here.
    if (event.GetMeasure() == &conductor) {
        event.SetTimes(offset, offset);
        conductor.InsertEventSorted(&event, nullptr);
    } else {
        if (CMidiMeasure* at = event.GetMeasure()) event.DetachFromMeasure(at, false);
        event.SetTimes(offset, offset);
        conductor.AddEvent(&event);
    }
    CMidiTrackEvent* last = nullptr;
    for (CMidiTrackEvent* e : conductor.GetEvents())
        if (e != &event && e->IsMeta(kMetaTempo) && e->GetOffset() == offset) last = e;
    // LastTempoAtOrBefore settles most ties by list order, so the event is put behind the last
    // other tempo event at this offset.
    if (last && event.GetMeasure() == &conductor) conductor.InsertEventSorted(&event, last);
}

}  // namespace

// ---------------------------------------------------------------- fermata

CMidiFermata::CMidiFermata(CDurationChunk* chunk) : CMidiPerformanceGroup(kGroupFermata), chunk_(chunk) {}

CMidiFermata::~CMidiFermata() { RemoveAddedEvents(); }

void CMidiFermata::CollectNotes(ly::IDurationChunk& chord) {
    auto* chunk = dynamic_cast<CDurationChunk*>(&chord);
    if (chunk && chunk != chunk_) {
        // The group changes hands: it leaves the old chunk's measures.
        RemoveAddedEvents();
        RemoveAllMembers();
        UnregisterOthers({});
        chunk_ = chunk;
    }
    // Members are collected afresh even for the same chunk. A chunk that is not a CStemChunk
    // leaves the group without members, yet its measures are still registered, because
    // CollectMeasures goes by the chunk's span and not by notes.
    RemoveAllMembers();
    if (auto* stem = dynamic_cast<CStemChunk*>(chunk_))
        for (CNoteChunk* head : std::vector<CNoteChunk*>(stem->GetNotes()))
            if (CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr) AddMember(note);
    UpdateMeasures();
}

void CMidiFermata::Invalidate() {
    // Passing the group's own chunk skips the change of hands, so the tempo events stay and the
    // next Render can reuse them.
    if (chunk_) CollectNotes(*chunk_);
    MarkMeasuresChanged();
}

void CMidiFermata::DropTempo(CMidiTempo*& slot) {
    CMidiTempo* event = slot;
    slot = nullptr;
    if (!event) return;
    const bool removing = removing_;
    // While this is set, OnEventRemoved ignores calls. The earlier value is put back afterwards
    // instead of false, so that a drop inside another drop does not lift the guard too soon.
    removing_ = true;
    DestroyEvent(event);
    removing_ = removing;
}

void CMidiFermata::RemoveAddedEvents() {
    DropTempo(start_);
    DropTempo(end_);
}

bool CMidiFermata::GetSpan(Span& span) const {
    CMeasure* measure = chunk_ ? chunk_->GetMeasure() : nullptr;
    span.own = measure ? dynamic_cast<CMidiMeasure*>(measure->GetMidiMeasure()) : nullptr;
    span.conductor = span.own ? ConductorOf(*span.own) : nullptr;
    if (!span.conductor) return false;
    // Clipped to the measure as a note is.
    const std::int32_t length = span.conductor->GetLength();
    std::int32_t o = std::max(span.conductor->ScoreTimeToTicks(chunk_->GetStartTime()), 0);
    std::int32_t d = std::max(span.conductor->ScoreTimeToTicks(chunk_->GetDuration(false)), 0);
    // In a measure of 1920 ticks, a chunk at 1440 lasting 960 is cut to 480. One that starts at
    // 2000 becomes an empty span at 1920; GetSpan still returns true, and FermataBpm answers 0 for
    // it.
    if (std::int64_t(o) + d > length) {
        d = length - o > 0 ? length - o : 0;
        o = std::min(o, length);
    }
    span.start = ly::ClampToInt32(std::int64_t(span.conductor->GetStartTick()) + o);
    span.end = ly::ClampToInt32(std::int64_t(span.start) + d);
    return true;
}

std::int32_t CMidiFermata::FermataBpm(const Span& span) const {
    if (!chunk_ || chunk_->GetFermata() == 0 || chunk_->GetFermataTempo() <= 0 || span.end <= span.start)
        return 0;
    // The tempo in force at the start that no fermata made.
    const CMidiTempo* before = LastTempoAtOrBefore(*span.conductor, span.start,
                                                   [](const CMidiTempo& e) { return AddedByFermata(e); });
    if (!before) before = DocumentTempo(*span.conductor);
    const std::int32_t bpm = before ? before->GetBpm() : 120;
    // The fermata's tempo is a percentage: 50 at 120 beats gives 60. The result is at least 1,
    // because 0 tells Render that the fermata does not act.
    return std::max(ly::Near(bpm * chunk_->GetFermataTempo() * 0.01), 1);
}

void CMidiFermata::PlaceTempo(CMidiTempo*& slot, CMidiMeasure& conductor, std::int32_t tick,
                              std::int32_t microseconds) {
    // Another group's event at that very tick is taken over: it carries the value, ours goes.
    CMidiTempo* other = nullptr;
    // Only events that belong to a group qualify, so a tempo mark at this tick stays as it is and
    // ours is placed after it.
    for (CMidiTrackEvent* e : conductor.GetEvents())
        if (auto* tempo = dynamic_cast<CMidiTempo*>(e); tempo && tempo != start_ && tempo != end_ &&
                                                        tempo->GetGroup() && tempo->GetGroup() != this &&
                                                        tempo->GetTick() == tick)
            other = tempo;
    if (other) {
        DropTempo(slot);
        other->SetMicroseconds(microseconds);
        return;
    }
    // The event is made on first use and moved on later renders. Its group is what lets
    // AddedByFermata recognise it.
    if (!slot) {
        CMidiTrack* track = conductor.GetTrack();
        CMidi* midi = track ? track->GetMidi() : nullptr;
        if (!midi) return;
        slot = new CMidiTempo(midi->NextObjectId());
        slot->SetGroup(this);
    }
    slot->SetMicroseconds(microseconds);
    PlaceInConductor(*slot, conductor, tick);
}

void CMidiFermata::Render(CMidiMeasure&) {
    Span span;
    const std::int32_t bpm = GetSpan(span) ? FermataBpm(span) : 0;
    // A fermata that was removed or has no length must also take back the events of an earlier
    // render.
    if (bpm <= 0) {
        RemoveAddedEvents();
        return;
    }
    // The tempo in force at the end (no fermata's), else the one at the start.
    const CMidiTempo* after =
        LastTempoAtOrBefore(*span.conductor, span.end, [](const CMidiTempo& e) { return AddedByFermata(e); });
    if (!after) after = DocumentTempo(*span.conductor);
    std::int32_t restore = after ? after->GetMicroseconds() : MicrosecondsOfBpm(120);
    const std::int32_t afterBpm = after ? after->GetBpm() : 120;
    // A fermata of the column that holds on over this one's end keeps its slower tempo there.
    std::int32_t slowest = std::numeric_limits<std::int32_t>::max();
    for (CMidiNoteGroup* g : span.conductor->GetGroups()) {
        auto* other = dynamic_cast<CMidiFermata*>(g);
        if (!other || other == this) continue;
        Span around;
        if (!other->GetSpan(around) || around.conductor != span.conductor) continue;
        // Only a fermata that starts before this end and lasts beyond it counts. With 120 beats in
        // force, a fermata over 480 to 960 beside one of 60 beats over 480 to 1920 restores
        // 1000000 microseconds at 960, not 500000.
        if (!(around.start < span.end && span.end < around.end)) continue;
        const std::int32_t slower = other->FermataBpm(around);
        if (slower > 0 && slower < afterBpm) slowest = std::min(slowest, slower);
    }
    if (slowest != std::numeric_limits<std::int32_t>::max()) restore = MicrosecondsOfBpm(slowest);
    // FermataBpm has ruled out an empty span, so the two events stand at different ticks.
    PlaceTempo(start_, *span.conductor, span.start, MicrosecondsOfBpm(bpm));
    PlaceTempo(end_, *span.conductor, span.end, restore);
}

void CMidiFermata::ReapplyToMeasure(CMidiMeasure&) { MarkMeasuresChanged(); }

std::int32_t CMidiFermata::GetStartTick() const {
    Span span;
    return GetSpan(span) ? span.start : 0;
}

void CMidiFermata::CollectMeasures(std::vector<CMidiMeasure*>& out) const {
    out.clear();
    Span span;
    if (!GetSpan(span)) return;
    out.push_back(span.own);
    // The conductor's measure belongs to the group because the tempo events are placed there, even
    // when the chunk is on another track.
    if (span.conductor != span.own) out.push_back(span.conductor);
}

void CMidiFermata::OnEventRemoved(CMidiTrackEvent* event) {
    if (removing_) return;
    // An event taken away from outside is forgotten, so the next Render makes a new one instead of
    // using a pointer that no longer holds.
    if (event == start_) start_ = nullptr;
    if (event == end_) end_ = nullptr;
}

// ---------------------------------------------------------------- accelerando

void CMidiAccelerando::Render(CMidiMeasure& measure) {
    const std::int32_t b = data_ ? data_->GetStartTick() : 0;
    const std::int32_t c = data_ ? data_->GetEndTick() : 0;
    CMidiMeasure* conductor = ConductorOf(measure);
    CMidiTrack* track = conductor ? conductor->GetTrack() : nullptr;
    CMidi* midi = track ? track->GetMidi() : nullptr;
    if (!data_ || b >= c || !midi) {
        added_.DropAll();
        return;
    }
    added_.Begin(*conductor);
    // The tempo in force before the line.
    const CMidiTempo* before =
        LastTempoAtOrBefore(*conductor, b, [this](const CMidiTempo& e) { return e.GetGroup() == this; });
    if (!before) before = midi->GetTempoEvent();
    const std::int64_t e = before ? before->GetBpm() : 120;
    const std::int32_t remembered = before ? before->GetMicroseconds() : MicrosecondsOfBpm(120);
    const std::int64_t begin = e * data_->GetBeginValue() / 100;
    const std::int64_t delta = e * data_->GetEndValue() / 100 - begin;
    // The line is cut into ten steps. From 0 to 1920 a step is 192 ticks; with 120 beats in force
    // and values of 100 and 150 percent, tick 192 gets 126 beats and tick 1728 the full 180. Lines
    // shorter than ten ticks, or with equal values, add nothing.
    const std::int64_t h = (std::int64_t(c) - b) / 10;
    if (h > 0 && delta != 0) {
        const std::int64_t columnStart = conductor->GetStartTick();
        const std::int64_t columnEnd = columnStart + conductor->GetLength();
        // In a later column the first step lies strictly after the column's start. With steps of
        // 192 and a column at 960 it is 1152; the step at 960 was placed by the column before,
        // whose loop includes its end tick.
        std::int64_t t = b < columnStart ? b + h * ((columnStart - b) / h) + h : b + h;
        // Nine steps span the whole change, which leaves the tenth for the return to the old
        // tempo.
        const std::int64_t q = (std::int64_t(c) - b) - h;
        CMidiTempo* last = nullptr;
        for (; t <= columnEnd && t <= c; t += h) {
            CMidiTempo* tempo = added_.TakeTempo(*midi);
            const std::int64_t bpm = begin + (t - b) * delta / q;
            tempo->SetMicroseconds(
                MicrosecondsOfBpm(std::int32_t(std::clamp<std::int64_t>(bpm, 1, INT32_MAX))));
            PlaceInConductor(*tempo, *conductor, std::int32_t(t));
            last = tempo;
        }
        // The line ends in this column: the tempo returns to the one before it.
        if (last && columnStart <= c && c <= columnEnd) last->SetMicroseconds(remembered);
    }
    std::vector<CMidiMeasure*> covered;
    CollectMeasures(covered);
    added_.End(covered);
}

void CMidiAccelerando::CollectMeasures(std::vector<CMidiMeasure*>& out) const {
    out.clear();
    auto add = [&out](CMidiMeasure* m) {
        if (m && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    };
    for (const CMidiNote* note : GetMembers()) {
        CMidiMeasure* m = note->GetMeasure();
        if (!m) continue;
        add(m);
        add(ConductorOf(*m));
    }
}

bool CMidiAccelerando::AddMember(CMidiNote* note) {
    if (!CMidiNoteGroup::AddMember(note)) return false;
    // The tempo events go to the conductor's measure, so it must be registered even if no member
    // note lies there.
    if (CMidiMeasure* conductor = ConductorOf(*note->GetMeasure())) AddMeasure(conductor);
    return true;
}

bool CMidiAccelerando::RemoveMember(CMidiNote* note) {
    if (!CMidiNoteGroup::RemoveMember(note)) return false;
    // Other members may still need the same measures, so the set is worked out again instead of
    // dropping this note's measures.
    UpdateMeasures();
    return true;
}

// ---------------------------------------------------------------- crescendo

void CMidiCrescendo::Render(CMidiMeasure& measure) {
    if (!data_) return;
    const std::int64_t a = data_->GetBeginVelocity();
    const std::int64_t b = data_->GetEndVelocity();
    const CMidiNote* first = nullptr;
    const CMidiNote* last = nullptr;
    // The range runs from the first to the last member that lies in a measure, whichever measure
    // is being rendered, so each measure can be rendered alone and still fit the whole line. It
    // relies on the members being in time order.
    for (const CMidiNote* note : GetMembers())
        if (note->GetMeasure()) {
            if (!first) first = note;
            last = note;
        }
    if (a == b || !first) return;
    const std::int64_t s = first->GetTick();
    const std::int64_t span = std::int64_t(last->GetTick()) - s;
    for (CMidiNote* note : std::vector<CMidiNote*>(GetMembers())) {
        if (note->GetMeasure() != &measure) continue;
        // From 40 to 100 over 1440 ticks, a note 480 ticks in gets 60. When all members share one
        // tick there is no range to divide by, and they take the begin value.
        const std::int64_t v = span < 1 ? a : a + (note->GetTick() - s) * (b - a) / span;
        ly::SetChainVelocity(*note, std::int32_t(std::clamp<std::int64_t>(v, 0, 127)));
    }
}
