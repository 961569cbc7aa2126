/*
 * Rewrites the performed times of notes under spanning symbols, one measure at a time. Each Render
 * reads its group's member notes, returns or skips notes when its conditions do not hold, and
 * otherwise moves or shortens members. The glissando, trill and two-note tremolo also fill the
 * time with added notes taken from added_ between Begin and End, linked into a chain behind the
 * written note. Removing a member or rendering again first takes old added notes out of their
 * measures where needed, and the arpeggio remembers its last placements so that staves rendered
 * separately agree.
 */
#include "midi/performance/line_groups.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/glissando.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"

namespace {

// Bounds every walk along an arpeggio chain or a track's measures.
constexpr int kWalkLimit = 4096;

// Computed in 64 bits so that tick plus duration cannot overflow.
std::int64_t EndOf(const CMidiNote& note) { return std::int64_t(note.GetTick()) + note.GetDuration(); }

// Places an added note (detached or not) on SOURCE's track at TICK for D ticks.
bool PlaceAdded(const CMidiNote& source, CMidiNote& note, std::int64_t tick, std::int64_t d) {
    CMidiTrack* track = source.GetTrack();
    if (!track) return false;
    return track->MoveNoteTo(&note, static_cast<std::int32_t>(tick),
                             static_cast<std::int32_t>(std::max<std::int64_t>(d, 0)));
}

// The measures of the track from FIRST up to LAST (FIRST alone when LAST does not follow it).
std::vector<CMidiMeasure*> MeasuresFromTo(CMidiMeasure* first, CMidiMeasure* last) {
    std::vector<CMidiMeasure*> out;
    int n = 0;
    for (CMidiMeasure* m = first; m && n < kWalkLimit; m = m->GetNext(), ++n) {
        out.push_back(m);
        if (m == last) return out;
    }
    // Reached when the walk did not meet LAST: the measures gathered so far are discarded, and a
    // non-null LAST other than FIRST is still added.
    out.assign(1, first);
    if (last && last != first) out.push_back(last);
    return out;
}

// Takes the added events that lie in MEASURE (every one for null) out of their measures; they
// stay the group's, to be used again by its next rendering. Nothing is destroyed: a member may
// leave while its track releases every event.
void DetachAdded(ly::AddedEvents& added, const CMidiMeasure* measure = nullptr) {
    // Walks a copy, so that detaching cannot disturb the iteration.
    for (CMidiTrackEvent* e : std::vector<CMidiTrackEvent*>(added.Get()))
        if (CMidiMeasure* m = e->GetMeasure(); m && (!measure || m == measure)) {
            CMidiNote* note = NoteCast(e);
            if (note) ly::DropTrackPieces(*note);
            e->DetachFromMeasure(m, false);
            if (note) {
                // A note used again must not keep links to its neighbours from the previous
                // rendering.
                note->SetChainPrev(nullptr);
                note->SetChainNext(nullptr);
            }
        }
}

CNoteChunk* HeadOf(const CMidiNote& note) { return dynamic_cast<CNoteChunk*>(note.GetPeer()); }

}  // namespace

// ---------------------------------------------------------------- slur

void CMidiSlur::Render(CMidiMeasure& measure) {
    if (!data_ || GetMembers().empty()) return;
    std::int64_t e = 0;
    // The latest end is taken over all members, whatever their measure, before any length changes,
    // so it is a fixed limit for the loop below.
    for (const CMidiNote* n : GetMembers()) e = std::max(e, EndOf(*n));
    const std::int64_t p = data_->IsExtendOff() ? 0 : data_->GetExtendValue();
    for (CMidiNote* n : std::vector<CMidiNote*>(GetMembers())) {
        // A note tied onward keeps its length.
        if (n->GetMeasure() != &measure || n->GetTiedNext()) continue;
        const std::int64_t d = n->GetDuration();
        // The extension is a percentage of the length: 480 ticks with 10 become 528, cut to 500 if
        // the last member ends 500 ticks after this note's start.
        std::int64_t extended = d + d * p / 100;
        if (n->GetTick() + extended > e) extended = e - n->GetTick();
        if (extended > 0 && extended != d) ly::SetPerformedDuration(*n, static_cast<std::int32_t>(extended));
    }
}

bool CMidiSlur::RemoveMember(CMidiNote* note) {
    // Read before the removal, because the note may no longer lead to its measure afterwards.
    CMidiMeasure* measure = note ? note->GetMeasure() : nullptr;
    if (!CMidiNoteGroup::RemoveMember(note)) return false;
    if (measure) DetachAdded(added_, measure);
    return true;
}

// ---------------------------------------------------------------- arpeggio

void CMidiArpeggio::ReleaseAll() {
    // Marking comes before removal, while the group still has its members.
    MarkMeasuresChanged();
    RemoveAllMembers();
}

void CMidiArpeggio::CollectChain(CArpeggioChunk& first) {
    ReleaseAll();
    int n = 0;
    for (CArpeggioChunk* a = &first; a && n < kWalkLimit; a = a->GetNext(), ++n) {
        // Ends the walk if the chain loops back to its first mark.
        if (n > 0 && a == &first) break;
        CVerticalEventChunk* slice = a->GetSlice();
        if (!slice) continue;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(slot));
            if (!chord) continue;
            for (CNoteChunk* head : chord->GetNotes())
                if (head && a->Covers(head->GetStep()))
                    if (CMidiNote* note = ly::MidiNoteOf(*head)) AddMember(note);
        }
    }
    // The second marking, after the one in ReleaseAll, runs with the newly collected members in
    // place.
    MarkMeasuresChanged();
}

void CMidiArpeggio::Rebuild() {
    if (!chunk_) return;
    CArpeggioChunk* first = chunk_->GetFirst();
    // A mark that heads its chain, or has no first mark, collects for itself. Any other mark
    // empties its own group and has the first mark's group collect again, if there is one.
    if (!first || first == chunk_) {
        CollectChain(*chunk_);
        return;
    }
    ReleaseAll();
    if (auto* group = dynamic_cast<CMidiArpeggio*>(first->GetMidiArpeggio())) group->CollectChain(*first);
}

void CMidiArpeggio::ReapplyToMeasure(CMidiMeasure& measure) {
    // The group's other measures are marked as well, because rendering one measure reads the times
    // of members in the others.
    measure.MarkChanged(false);
    MarkMeasuresChanged();
}

bool CMidiArpeggio::RemoveMember(CMidiNote* note) {
    // Drops the remembered placement as well, so that placed_ holds no pointer to a note that has
    // left.
    std::erase_if(placed_, [note](const Placed& p) { return p.note == note; });
    return CMidiNoteGroup::RemoveMember(note);
}

void CMidiArpeggio::Render(CMidiMeasure& measure) {
    const std::vector<CMidiNote*>& members = GetMembers();
    if (!chunk_ || std::none_of(members.begin(), members.end(),
                                [&](const CMidiNote* n) { return n->GetMeasure() == &measure; }))
        return;
    // The members' times before the arpeggio: those of this measure as they are; one of another
    // measure that this group moved, as it found it.
    std::vector<Placed> notes;
    for (const CMidiNote* n : members) {
        Placed p{n, n->GetTick(), EndOf(*n), 0};
        if (n->GetMeasure() != &measure) {
            auto at =
                std::find_if(placed_.begin(), placed_.end(), [n](const Placed& q) { return q.note == n; });
            // The old times count only if the note was really moved and still stands where it was
            // put. With start 960 and placed 1000, a member now at 1000 counts as 960, but one now
            // at 1200 counts as 1200.
            if (at != placed_.end() && at->placed != at->start && at->placed == p.start) {
                p.start = at->start;
                p.end = at->end;
            }
        }
        notes.push_back(p);
    }
    placed_.clear();
    const std::int64_t s = notes.front().start;
    std::int64_t e = notes.front().end;
    for (const Placed& p : notes) {
        // Members that do not all start together are not spread. placed_ is already empty at this
        // point, so no old placement survives.
        if (p.start != s) return;
        e = std::min(e, p.end);
    }
    if (s >= e) return;
    // The spread is a fraction of the time until the earliest member end: 480 ticks with style 32
    // give 480 * 32 / 128 = 120.
    const std::int64_t spread = (e - s) * chunk_->GetStyle() / 128;
    if (spread <= 0) return;
    // Members are kept in column, then event order: a stable sort by key keeps that among equals.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Placed& a, const Placed& b) { return a.note->GetKey() < b.note->GetKey(); });
    // Kind 1 runs from the highest key down.
    if (chunk_->GetKind() == 1) std::reverse(notes.begin(), notes.end());
    // The notes are sorted by key, so equal first and last keys mean there is one pitch and
    // nothing to spread.
    if (notes.front().note->GetKey() == notes.back().note->GetKey()) return;
    int count = 0;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (i == 0 || notes[i].note->GetKey() != notes[i - 1].note->GetKey()) ++count;
    // Members of equal key share one start, so different keys are counted. A spread of 120 over
    // three keys gives a step of 40: from 960 the starts are 960, 1000 and 1040.
    const double step = double(spread) / count;
    double at = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Placed& p = notes[i];
        if (i > 0 && p.note->GetKey() != notes[i - 1].note->GetKey()) at += step;
        // Comes after the step is added, so a note tied from before stays put but its key still
        // uses up its place in the spread.
        if (p.note->GetTiedPrev()) continue;
        p.placed = ly::Near(double(s) + at);
        if (p.end - p.placed <= 0) continue;
        // Recorded for members of other measures too, before the test below; only members of this
        // measure are moved now.
        placed_.push_back(p);
        auto* n = const_cast<CMidiNote*>(p.note);
        if (n->GetMeasure() != &measure || p.placed == n->GetTick()) continue;
        // The result of CutForward is kept across the move and given to TakeOverPartner
        // afterwards; the other groups that move notes here use the same pair.
        CMidiNote* partner = ly::CutForward(*n);
        ly::MovePerformed(*n, static_cast<std::int32_t>(p.placed),
                          static_cast<std::int32_t>(p.end - p.placed));
        ly::TakeOverPartner(*n, partner);
    }
}

// ---------------------------------------------------------------- glissando

CMidiNote* CMidiGlissando::StartNote() const {
    CNoteChunk* head = data_ ? data_->GetFirstNote() : nullptr;
    CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr;
    return note && IsMember(note) ? note : nullptr;
}

CMidiNote* CMidiGlissando::EndNote() const {
    CNoteChunk* head = data_ ? data_->GetSecondNote() : nullptr;
    CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr;
    return note && IsMember(note) ? note : nullptr;
}

std::int32_t CMidiGlissando::GetStartTick() const {
    const CMidiNote* a = StartNote();
    return a ? a->GetTick() : 0;
}

void CMidiGlissando::ReapplyToMeasure(CMidiMeasure& measure) {
    measure.MarkChanged(false);
    MarkMeasuresChanged();
}

bool CMidiGlissando::RemoveMember(CMidiNote* note) {
    // Either end leaving takes away all added notes in whatever measure, since the run needs both
    // ends.
    if (!CMidiNoteGroup::RemoveMember(note)) return false;
    DetachAdded(added_);
    return true;
}

void CMidiGlissando::Render(CMidiMeasure& measure) {
    CMidiNote* a = StartNote();
    CMidiNote* b = EndNote();
    // The whole run is rendered with the start note's measure, even when the end note lies in a
    // later one.
    if (!a || a->GetMeasure() != &measure) return;
    // Wherever the last rendering put them, the added notes are all used again.
    DetachAdded(added_);
    added_.Begin(measure);
    const int difference = b ? b->GetKey() - a->GetKey() : 0;
    std::int64_t spanEnd = b ? EndOf(*b) : 0;
    if (b) {
        // A glissando that goes on from B takes the second half of B.
        CNoteChunk* head = HeadOf(*b);
        const ly::INoteLink* further = head ? head->GetGlissandoOut() : nullptr;
        if (further && further != data_) spanEnd -= b->GetDuration() / 2;
    }
    const std::int64_t span = spanEnd - a->GetTick();
    // Keys less than two semitones apart have nothing between them, and a start tied onward or an
    // end tied from before is left as written.
    if (b && !a->GetTiedNext() && !b->GetTiedPrev() && IsGroupEffectiveForNote(*a, *this) &&
        IsGroupEffectiveForNote(*b, *this) && std::abs(difference) > 1 && span > 0) {
        // Both end notes count as steps. From key 60 to 64 over 960 ticks there are 5 steps of
        // 192: 60 at 0, added 61, 62 and 63 at 192, 384 and 576, and the end note at 768.
        const int steps = std::abs(difference) + 1;
        const int direction = difference > 0 ? 1 : -1;
        const double timeStep = double(span) / steps;
        const double velocityStep = double(b->GetOnVelocity() - a->GetOnVelocity()) / steps;
        const std::int64_t first = static_cast<std::int64_t>(std::ceil(timeStep));
        const std::int64_t tick = a->GetTick();
        // Read before the end note moves, so that it can start later and still end where it did.
        const std::int64_t bEnd = EndOf(*b);
        CMidiNote* bPartner = ly::CutForward(*b);
        ly::SetPerformedDuration(*a, static_cast<std::int32_t>(first));
        CMidiNote* last = a;
        std::int64_t from = tick + first;
        for (int k = 1; k < steps - 1; ++k) {
            // Measured from the first step rather than added up, so rounding errors do not
            // accumulate.
            const std::int64_t to = ly::Near(double(tick + first) + k * timeStep);
            // A step that rounds to no length is skipped; from stays, so the next note closes the
            // gap.
            if (to - from <= 0) continue;
            CMidiNote* note = added_.TakeNote(*a);
            if (!note) break;
            note->SetPitch(a->GetKey() + k * direction);
            // The first added note has the start note's velocity. From 60 to 85 in 5 steps, the
            // three added notes get 60, 65 and 70.
            ly::SetChainVelocity(*note, ly::Near(a->GetOnVelocity() + (k - 1) * velocityStep));
            PlaceAdded(*a, *note, from, to - from);
            last->SetChainNext(note);
            last = note;
            from = to;
        }
        ly::MovePerformed(*b, static_cast<std::int32_t>(from),
                          static_cast<std::int32_t>(std::max<std::int64_t>(bEnd - from, 0)));
        last->SetChainNext(b);
        ly::TakeOverPartner(*b, bPartner);
    }
    // Closes the Begin above even when no run was made.
    added_.End(MeasuresFromTo(a->GetMeasure(), b ? b->GetMeasure() : nullptr));
}

// ---------------------------------------------------------------- trill

void CMidiTrill::Render(CMidiMeasure& measure) {
    added_.Begin(measure);
    const std::int32_t speed = data_ ? data_->GetTrillValue() : 0;
    for (CMidiNote* main : std::vector<CMidiNote*>(GetMembers())) {
        if (!data_ || main->GetMeasure() != &measure || !IsGroupEffectiveForNote(*main, *this)) continue;
        CNoteChunk* head = HeadOf(*main);
        if (!head) continue;
        const std::int64_t d = main->GetDuration();
        // x is the number of main and upper pairs, rounded up. A 480-tick note at 480 ticks per
        // quarter with speed 8 gives x = 4 and h = 60, eight notes in all.
        const std::int64_t x =
            static_cast<std::int64_t>(std::ceil(double(d) / ly::TicksPerQuarterOf(*main) * speed * 0.5));
        if (x <= 0) continue;
        const std::int64_t h = d / (2 * x);
        // Leaves the note as written when it is too short for a tick per stroke.
        if (h <= 0 || h >= d) continue;
        // The upper note is the next step with the trill's accidental, held within the MIDI key
        // range.
        const int upper = std::clamp(head->ComputePitch(head->GetStep() + 1, data_->GetAccidental()), 0, 127);
        const int key = main->GetKey();
        const std::int64_t tick = main->GetTick();
        const std::int64_t end = tick + d;
        CMidiNote* partner = ly::CutForward(*main);
        ly::SetPerformedDuration(*main, static_cast<std::int32_t>(h));
        CMidiNote* last = main;
        int count = 0;
        // A stroke is added only if a full h still fits. With 485 ticks and h = 48 the last starts
        // at 432 and lasts 53, taking up the remainder.
        for (std::int64_t at = tick + h; at + h <= end; at += h) {
            CMidiNote* note = added_.TakeNote(*main);
            if (!note) break;
            ++count;
            note->SetPitch(count % 2 ? upper : key);
            // The last one runs to the end of the trilled note.
            PlaceAdded(*main, *note, at, at + 2 * h <= end ? h : end - at);
            last->SetChainNext(note);
            last = note;
        }
        // The partner goes to the last stroke, which now ends the trilled note; that is the main
        // note itself if none was added.
        ly::TakeOverPartner(*last, partner);
    }
    added_.End(GetMeasures());
}

// ---------------------------------------------------------------- two-note tremolo

CMidiNote* CMidiAltTremolo::ChordNote(bool second) const {
    CStemChunk* chord = data_ ? (second ? data_->GetSecondChord() : data_->GetFirstChord()) : nullptr;
    // The last head stands for the chord, so an empty chord or a null last head gives no note.
    if (!chord || chord->GetNotes().empty() || !chord->GetNotes().back()) return nullptr;
    CMidiNote* note = ly::MidiNoteOf(*chord->GetNotes().back());
    return note && IsMember(note) ? note : nullptr;
}

void CMidiAltTremolo::ReapplyToMeasure(CMidiMeasure& measure) {
    measure.MarkChanged(false);
    MarkMeasuresChanged();
}

bool CMidiAltTremolo::RemoveMember(CMidiNote* note) {
    if (!CMidiNoteGroup::RemoveMember(note)) return false;
    DetachAdded(added_);
    return true;
}

void CMidiAltTremolo::Render(CMidiMeasure& measure) {
    CMidiNote* a = ChordNote(false);
    CMidiNote* b = ChordNote(true);
    if (!a || a->GetMeasure() != &measure) return;
    // Wherever the last rendering put them, the added notes are all used again.
    DetachAdded(added_);
    added_.Begin(measure);
    // The time from one stroke to the next: 480 ticks per quarter with 2 strokes give s = 120, and
    // the gate g below is two thirds of it, 80.
    const double s = data_ ? ly::TicksPerQuarterOf(*a) / std::pow(2.0, data_->GetStrokes()) : 0;
    const std::int32_t g = ly::Near(s - s / 3);
    // A gate below one tick would repeat the notes without end: such a tremolo plays as written.
    if (b && GetMembers().size() == 2 && !a->GetTiedNext() && !b->GetTiedPrev() && g >= 1 &&
        ly::CScoreMidiRenderer::AreContiguous(*a, *b)) {
        const std::int64_t tick = a->GetTick();
        // The two written lengths are added together, which covers the real span because the notes
        // must be contiguous.
        const double spanEnd = double(tick + a->GetDuration() + b->GetDuration());
        CMidiNote* partner = ly::CutForward(*b);
        ly::SetPerformedDuration(*a, g);
        CMidiNote* last = a;
        int k = 1;
        // Stops one stroke early to leave the last place for the second note. Two 480-tick notes
        // with s = 120 get six added notes, at 120 to 720, and the second note moves to 840.
        for (; tick + k * s < spanEnd - s; ++k) {
            // Odd strokes copy the second note and even ones the first, which keeps the
            // alternation begun by the first note at stroke 0.
            const CMidiNote& source = k % 2 ? *b : *a;
            CMidiNote* note = added_.TakeNote(source);
            if (!note) break;
            PlaceAdded(*a, *note, ly::Near(tick + k * s), g);
            last->SetChainNext(note);
            last = note;
        }
        // k still holds the first stroke not filled, also when the loop broke off for want of a
        // note.
        ly::MovePerformed(*b, ly::Near(tick + k * s), g);
        last->SetChainNext(b);
        ly::TakeOverPartner(*b, partner);
    }
    added_.End(MeasuresFromTo(a->GetMeasure(), b ? b->GetMeasure() : nullptr));
}
