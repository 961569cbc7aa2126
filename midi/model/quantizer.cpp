#include "midi/model/quantizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"

namespace {

// "Snap notes": the step our changes make when the caller has none open.
constexpr std::int32_t kSnapNotesName = 44198;

std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// V modulo M in 0 .. M - 1 (M > 0).
std::int64_t Remainder(std::int64_t v, std::int64_t m) {
    const std::int64_t r = v % m;
    return r < 0 ? r + m : r;
}

// The multiple of GRID nearest to V; an exact half rounds down.
std::int64_t Nearest(std::int64_t v, std::int64_t grid) {
    if (grid <= 0) return v;
    const std::int64_t r = Remainder(v, grid);
    return 2 * r > grid ? v - r + grid : v - r;
}

// V lies less than TOLERANCE away from a multiple of X (on either side).
bool IsNear(std::int64_t v, std::int64_t x, std::int64_t tolerance) {
    if (x <= 0) return false;
    const std::int64_t r = Remainder(v, x);
    return std::min(r, x - r) < tolerance;
}

// How long a note sounds from its own start to the end of its tie chain.
std::int64_t SoundingLength(const CMidiNote& note) {
    const CMidiNote* head = note.GetTieHead();
    return std::int64_t(head->GetTick()) + head->GetTiedDuration(kModePerformed) - note.GetTick();
}

// Opens a level of the transaction, if there is one, for the lifetime of the object.
class OptionalScope {
public:
    explicit OptionalScope(CEditTransaction* transaction) {
        if (transaction) scope_.emplace(*transaction, kSnapNotesName);
    }

private:
    std::optional<ly::EditScope> scope_;
};

template <class Fn>
void ForEachMeasure(CMidiTrack& track, Fn fn) {
    // Columns may be appended on the way; they are visited too.
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext()) fn(*m);
}

template <class Fn>
void ForEachMeasure(CMidiPart& part, Fn fn) {
    for (int i = 0; i < part.GetTrackCount(); ++i) ForEachMeasure(*part.GetTrack(i), fn);
}

}  // namespace

void CMidiQuantizer::Init() {
    m_nMode = kJustify;
    m_nTolerance = 0;
    m_bTuplets = false;
    m_bSelectedOnly = false;
    m_pTransaction = nullptr;
}

std::int32_t CMidiQuantizer::RoundToGrid(std::int32_t tick, std::int32_t grid) const {
    if (grid <= 0) return tick;
    const std::int64_t r = Remainder(tick, grid);
    std::int64_t result = std::int64_t(tick) - r;
    if ((m_nMode == kJustify && r > grid / 2) || (m_nMode == kLengthen && r > 0)) result += grid;
    return Clamp32(result);
}

// ---------------------------------------------------------------- quantising

void CMidiQuantizer::QuantizeMeasure(CMidiMeasure& measure, std::int32_t a, std::int32_t b) {
    Quantize(measure, a, b, false);
}

void CMidiQuantizer::QuantizeStartsMeasure(CMidiMeasure& measure, std::int32_t a, std::int32_t b) {
    Quantize(measure, a, b, true);
}

void CMidiQuantizer::QuantizeTrack(CMidiTrack& track, std::int32_t a, std::int32_t b) {
    OptionalScope scope(m_pTransaction);
    ForEachMeasure(track, [&](CMidiMeasure& m) { Quantize(m, a, b, false); });
}

void CMidiQuantizer::QuantizePart(CMidiPart& part, std::int32_t a, std::int32_t b) {
    OptionalScope scope(m_pTransaction);
    ForEachMeasure(part, [&](CMidiMeasure& m) { Quantize(m, a, b, false); });
}

void CMidiQuantizer::QuantizeStartsPart(CMidiPart& part, std::int32_t a, std::int32_t b) {
    OptionalScope scope(m_pTransaction);
    ForEachMeasure(part, [&](CMidiMeasure& m) { Quantize(m, a, b, true); });
}

void CMidiQuantizer::QuantizeAllParts(CMidi& midi, std::int32_t a, std::int32_t b) {
    OptionalScope scope(m_pTransaction);
    for (int i = 0; i < midi.GetPartCount(); ++i) QuantizePart(*midi.GetPart(i), a, b);
}

void CMidiQuantizer::QuantizeStartsAndEndsAllParts(CMidi& midi, std::int32_t a, std::int32_t b) {
    OptionalScope scope(m_pTransaction);
    for (int i = 0; i < midi.GetPartCount(); ++i) QuantizeStartsPart(*midi.GetPart(i), a, b);
}

bool CMidiQuantizer::Takes(const CMidiTrackEvent& event) const {
    // The end of track stays where the track keeps it; what a performance group made is made
    // again from the group.
    if (event.IsMeta(kMetaEndOfTrack) || event.GetGroup()) return false;
    return !m_bSelectedOnly || event.IsSelected();
}

void CMidiQuantizer::Quantize(CMidiMeasure& measure, std::int32_t a, std::int32_t b, bool ends) {
    if (a <= 0 || b <= 0) return;
    OptionalScope scope(m_pTransaction);
    std::unordered_set<const CMidiNote*> kept;
    if (m_bTuplets) kept = FindTripletRuns(measure, std::min(a, b));
    // Events are found again by id: a change may take others out of the measure.
    std::vector<std::int32_t> ids;
    for (CMidiTrackEvent* e : measure.GetEvents()) {
        if (NoteEndCast(e) || !Takes(*e)) continue;
        const CMidiNote* note = NoteCast(e);
        if (note && (note->GetTiedPrev() || kept.count(note))) continue;
        ids.push_back(e->GetObjectId());
    }
    const std::int64_t columnStart = measure.GetStartTick();
    for (const std::int32_t id : ids) {
        CMidiTrackEvent* e = measure.FindEventById(id);
        if (!e) continue;
        const std::int64_t offset = e->GetOffset();
        const std::int64_t start = Nearest(offset, a);
        if (CMidiNote* note = NoteCast(e)) {
            const std::int32_t chain = note->GetTiedDuration(kModePerformed);
            const std::int64_t length = ends ? Nearest(offset + chain, b) - start : RoundToGrid(chain, b);
            if (length <= 0)
                DeleteNote(*note);
            else
                MoveNote(*note, columnStart + start, Clamp32(length));
        } else if (start != offset) {
            MoveEvent(*e, Clamp32(start));
        }
    }
    measure.SortEventsPerformed();
}

// ---------------------------------------------------------------- changes

void CMidiQuantizer::MoveNote(CMidiNote& note, std::int64_t tick, std::int32_t length) {
    CMidiTrack* track = note.GetTrack();
    if (!track) return;
    const std::int32_t to = Clamp32(tick);
    if (!m_pTransaction) {
        track->MoveNoteTo(&note, to, length);
        return;
    }
    // Columns the moved end needs are added as part of the step.
    const std::int64_t end = tick + length;
    if (end > std::int64_t(note.GetTick()) + note.GetTiedDuration(kModePerformed))
        track->EnsureMeasureAt(*m_pTransaction, Clamp32(end), true);
    note.ChangeTiedTime(*m_pTransaction, to, length);
}

void CMidiQuantizer::SetNoteLength(CMidiNote& note, std::int32_t length) {
    CMidiNote* head = note.GetTieHead();
    if (head == &note && length <= 0) {
        DeleteNote(note);
        return;
    }
    // A note continued from an earlier measure changes through its chain's head.
    const std::int64_t chain = std::int64_t(note.GetTick()) - head->GetTick() + std::max(length, 0);
    if (chain == head->GetTiedDuration(kModePerformed)) return;
    if (m_pTransaction) {
        head->ChangeTiedDuration(*m_pTransaction, Clamp32(chain));
    } else if (CMidiTrack* track = head->GetTrack()) {
        track->SetNoteDuration(head, Clamp32(chain));
    }
}

void CMidiQuantizer::DeleteNote(CMidiNote& note) {
    if (m_pTransaction) {
        note.Delete(*m_pTransaction);
        return;
    }
    // The continuations go first, so that none is left behind as a note of its own.
    if (note.GetTiedNext())
        if (CMidiTrack* track = note.GetTrack()) track->SetNoteDuration(&note, 0);
    DestroyEvent(&note);
}

void CMidiQuantizer::MoveEvent(CMidiTrackEvent& event, std::int32_t offset) {
    const std::int64_t tick = std::int64_t(event.GetTick()) - event.GetOffset() + offset;
    if (m_pTransaction) {
        event.ChangeTime(*m_pTransaction, Clamp32(tick));
    } else if (CMidiTrack* track = event.GetTrack()) {
        // Both offsets; an event rounded onto the bar line goes to the next measure, as a note does.
        track->MoveEventTo(&event, Clamp32(tick), false);
    }
}

// ---------------------------------------------------------------- triplets

std::unordered_set<const CMidiNote*> CMidiQuantizer::FindTripletRuns(const CMidiMeasure& measure,
                                                                     std::int32_t grid) const {
    std::unordered_set<const CMidiNote*> kept;
    // Entries are counted in triplet steps (GRID); a run starts and closes on the plain value
    // that two of them replace three of (at 120 per quarter: steps of 40, plain eighths of 60).
    const std::int64_t step = grid, plain = std::int64_t(grid) * 3 / 2, t = m_nTolerance;
    if (step <= 0 || plain <= step || t <= 0) return kept;

    struct Sound {
        std::int64_t offset, end;
    };
    struct Candidate {
        const CMidiNote* note;
        std::int64_t offset, length;
    };
    std::vector<Sound> sounds;
    std::vector<Candidate> candidates;
    for (const CMidiTrackEvent* e : measure.GetEvents()) {
        const CMidiNote* note = NoteCast(e);
        if (!note || note->GetGroup()) continue;
        const std::int64_t length = SoundingLength(*note);
        sounds.push_back({note->GetOffset(), note->GetOffset() + length});
        if (note->GetTiedPrev() || !IsNear(length, step, t)) continue;
        const std::int64_t rounded = Nearest(length, step);
        if (rounded > 0) candidates.push_back({note, note->GetOffset(), rounded});
    }
    // The end of the last note that starts before OFFSET (0 when none does).
    auto endBefore = [&](std::int64_t offset) {
        std::int64_t end = 0;
        for (const Sound& s : sounds)
            if (s.offset < offset) end = s.end;
        return end;
    };
    // The first start that is not before END (within the tolerance), else the measure's end.
    auto nextStart = [&](std::int64_t end) {
        for (const Sound& s : sounds)
            if (s.offset > end - t) return s.offset;
        return std::int64_t(measure.GetLength());
    };

    std::size_t next = 0;
    while (next < candidates.size()) {
        std::vector<std::int64_t> entries;
        std::vector<const CMidiNote*> notes;
        std::size_t k = next;
        std::int64_t start = candidates[k].offset, total = 0;
        // Takes the candidate at K, with the notes struck with it for as long.
        auto take = [&] {
            const Candidate& c = candidates[k++];
            entries.push_back(c.length);
            total += c.length;
            notes.push_back(c.note);
            while (k < candidates.size() && std::abs(candidates[k].offset - c.offset) < t &&
                   candidates[k].length == c.length)
                notes.push_back(candidates[k++].note);
        };
        auto closed = [&] { return entries.size() >= 2 && IsNear(total, plain, t); };
        take();
        bool dropped = false;
        if (!IsNear(start, plain, t)) {
            // Off the plain grid: the rest since the previous note must lead up to it.
            const std::int64_t gap = start - endBefore(start);
            const std::int64_t rest = Nearest(gap, step);
            if (gap < std::max<std::int64_t>(1, t) || !IsNear(gap, step, t)) {
                dropped = true;
            } else if (rest > 0) {
                entries.insert(entries.begin(), rest);
                start -= rest;
                total += rest;
            }
        }
        while (!dropped && !closed() && k < candidates.size()) {
            const Candidate& c = candidates[k];
            const std::int64_t end = start + total;
            // A note that starts inside the run sounds with it: the run goes no further.
            if (c.offset <= end - t) break;
            if (c.offset - end >= t) {
                const std::int64_t rest = Nearest(c.offset - end, step);
                if (rest > 0) {
                    entries.push_back(rest);
                    total += rest;
                    if (closed()) break;
                }
            }
            take();
        }
        if (!dropped && !closed()) {
            // The rest from the run's end up to the next note (or the measure's end).
            const std::int64_t end = start + total;
            const std::int64_t rest = Nearest(nextStart(end) - end, step);
            if (rest > 0) {
                entries.push_back(rest);
                total += rest;
            } else {
                dropped = true;
            }
        }
        // Plain values alone make no triplet.
        const bool triplet =
            std::any_of(entries.begin(), entries.end(), [&](std::int64_t x) { return !IsNear(x, plain, t); });
        if (!dropped && triplet && IsNear(total, plain, t)) kept.insert(notes.begin(), notes.end());
        next = k;
    }
    return kept;
}

// ---------------------------------------------------------------- one voice

void CMidiQuantizer::PrepareParts(CMidi& midi, bool oneVoice) {
    OptionalScope scope(m_pTransaction);
    for (int i = 0; i < midi.GetPartCount(); ++i)
        ForEachMeasure(*midi.GetPart(i), [&](CMidiMeasure& m) { PrepareMeasure(m, oneVoice); });
}

void CMidiQuantizer::PrepareMeasure(CMidiMeasure& measure, bool oneVoice) {
    struct Item {
        std::int32_t id;
        std::int64_t offset, length;
        bool takes;
    };
    std::vector<Item> items;
    for (const CMidiTrackEvent* e : measure.GetEvents()) {
        const CMidiNote* note = NoteCast(e);
        if (!note || note->GetGroup()) continue;
        if (note->GetTiedPrev() && note->GetTiedPrev()->GetMeasure() == &measure) continue;
        items.push_back({note->GetObjectId(), note->GetOffset(), SoundingLength(*note),
                         !m_bSelectedOnly || note->IsSelected()});
    }
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i;
        std::int64_t longest = 0, shortest = 0, sum = 0;
        for (; j < items.size() && items[j].offset == items[i].offset; ++j) {
            longest = j == i ? items[j].length : std::max(longest, items[j].length);
            shortest = j == i ? items[j].length : std::min(shortest, items[j].length);
            sum += items[j].length;
        }
        const auto count = static_cast<std::int64_t>(j - i);
        // A chord becomes one voice: every note takes one length (the last chord of the
        // measure too).
        std::optional<std::int64_t> even;
        if (oneVoice && count >= 2)
            even = m_nMode == kLengthen ? longest : m_nMode == kJustify ? sum / count : shortest;
        // What sounds past the next start is cut there.
        std::optional<std::int64_t> cut;
        if (j < items.size() && items[j].offset < items[i].offset + even.value_or(longest))
            cut = items[j].offset - items[i].offset;
        for (std::size_t k = i; k < j; ++k) {
            if (!items[k].takes) continue;
            std::int64_t length = even.value_or(items[k].length);
            bool changed = even.has_value();
            if (cut && length > *cut) {
                length = *cut;
                changed = true;
            }
            if (!changed || (length > 0 && length == items[k].length)) continue;
            auto* note = NoteCast(measure.FindEventById(items[k].id));
            if (note) SetNoteLength(*note, Clamp32(length));
        }
        i = j;
    }
    measure.SortEventsPerformed();
}

// ---------------------------------------------------------------- note values

void NoteTicksRatio(const CMidi& midi, std::int32_t count, std::int32_t divisor, int code, int dots,
                    std::int32_t& quotient, std::int32_t& remainder) {
    std::int64_t ticks = midi.NoteValueTicks(code);
    // Each dot adds half of what the previous one added.
    for (std::int64_t add = ticks / 2; dots > 0; --dots, add /= 2) ticks += add;
    if (divisor == 0) {
        quotient = remainder = 0;
        return;
    }
    const std::int64_t product = std::int64_t(count) * ticks;
    quotient = Clamp32(product / divisor);
    remainder = Clamp32(product % divisor);
}
