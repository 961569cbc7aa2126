/*
 * Plays beamed pairs of eighths long-short by changing performed times, one measure at a time.
 * ApplyBefore forgets what the last walk of the measure recorded, looks in each voice slot for an
 * eighth followed by its beam neighbour and hands the two to SwingPair. walkOf_ and walks_ hold
 * the same record from both sides, note to measure and measure to notes, so both must change
 * together. A pair may cross a bar line: it is recorded under the measure of its second chord, and
 * ReapplyToMeasure marks the neighbour too.
 */
#include "midi/performance/swing.h"

#include <algorithm>

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "score/measure.h"
#include "symbols/beam.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

std::vector<CVerticalEventChunk*> SlicesOf(const CMeasure& measure) {
    std::vector<CVerticalEventChunk*> slices;
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) slices.push_back(slice);
    return slices;
}

// The eighth-note chord in SLOT of SLICE, or null.
CStemChunk* EighthIn(const CVerticalEventChunk& slice, int slot) {
    auto* stem = dynamic_cast<CStemChunk*>(slice.GetVoiceChunk(slot));
    return stem && stem->GetDurationType() == CDurationChunk::kEighth ? stem : nullptr;
}

// A negative DIRECTION asks for the stem before, any other value for the one after; a stem without
// a beam has no neighbour.
CStemChunk* BeamNeighbour(const CStemChunk& stem, int direction) {
    auto* beam = dynamic_cast<CBeamChunkData*>(stem.GetBeam());
    if (!beam) return nullptr;
    return direction < 0 ? beam->GetPrevStem(&stem) : beam->GetNextStem(&stem);
}

bool IsTied(const CMidiNote& note) { return note.GetTiedPrev() || note.GetTiedNext(); }

bool HasTiedNote(const CStemChunk& stem) {
    for (const CNoteChunk* head : stem.GetNotes())
        if (const CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr; note && IsTied(*note))
            return true;
    return false;
}

// The last eighth of SLOT in the measure before MEASURE when it may start a pair with this
// measure's first eighth: beamed, not swung yet, and ending where MEASURE starts.
CStemChunk* CarriedCandidate(const CMidiMeasure& measure, const CMeasure& score, int slot) {
    CMeasure* previous = score.GetPrevInStaff();
    if (!previous) return nullptr;
    const std::vector<CVerticalEventChunk*> slices = SlicesOf(*previous);
    if (slices.empty()) return nullptr;
    CStemChunk* last = EighthIn(*slices.back(), slot);
    if (!last || !last->IsBeamed() || last->GetNotes().empty() || !last->GetNotes().front()) return nullptr;
    const CMidiNote* note = ly::MidiNoteOf(*last->GetNotes().front());
    // A performed length that differs from the written one marks an eighth that a pair has already
    // stretched or shortened; it must not open a second pair.
    if (!note || note->GetDuration() != note->GetWrittenDuration()) return nullptr;
    const std::int64_t end = std::int64_t(note->GetTick()) + note->GetDuration();
    return end == measure.GetStartTick() ? last : nullptr;
}

}  // namespace

CStyleSwing::CStyleSwing() : CMidiStyle(kGroupSwing) { SetObjectId(0); }

CStyleSwing::~CStyleSwing() {
    // The notes hold this group in their lists, so they must let go of it before it is gone.
    for (const auto& entry : walkOf_) entry.first->DropFromGroupList(this);
}

void CStyleSwing::ApplyBefore(CMidiMeasure& measure) {
    // This comes before the test for a score measure, so a measure that has lost its score keeps
    // no records.
    ForgetWalk(measure);
    const CMeasure* score = measure.GetMeasure();
    if (!score) return;
    const std::vector<CVerticalEventChunk*> slices = SlicesOf(*score);
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const CStemChunk* candidate = CarriedCandidate(measure, *score, slot);
        for (const CVerticalEventChunk* slice : slices) {
            const CStemChunk* stem = EighthIn(*slice, slot);
            if (candidate && stem && BeamNeighbour(*stem, -1) == candidate) {
                // A tie in either chord leaves both straight, but the pair still counts as used:
                // the second chord does not pair with the one after it.
                if (!HasTiedNote(*candidate) && !HasTiedNote(*stem)) SwingPair(*candidate, *stem, measure);
                // The second note of a pair never starts another.
                candidate = nullptr;
                // Four eighths under one beam thus give the pairs 1-2 and 3-4, not 2-3.
                continue;
            }
            // A slice with no eighth in this slot clears the candidate, so the two chords of a
            // pair must stand in successive slices.
            candidate = stem;
        }
    }
}

void CStyleSwing::SwingPair(const CStemChunk& first, const CStemChunk& second, const CMidiMeasure& measure) {
    std::int32_t extension = 0;
    for (const CNoteChunk* head : first.GetNotes()) {
        CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr;
        if (!note || IsTied(*note)) continue;
        const std::int64_t d = note->GetDuration();
        // With 480 ticks each, the first lasts 640, the second starts 160 later and lasts 320, and
        // the pair still fills 960. The division cuts fractions: 100 ticks give 133 and 66, one
        // tick short of 200.
        const auto longer = static_cast<std::int32_t>(4 * d / 3);
        // Each head overwrites this, so the last one handled decides how far the second chord
        // moves.
        extension = static_cast<std::int32_t>(longer - d);
        ly::SetPerformedDuration(*note, longer);
        Record(note, measure);
    }
    for (const CNoteChunk* head : second.GetNotes()) {
        CMidiNote* note = head ? ly::MidiNoteOf(*head) : nullptr;
        if (!note || IsTied(*note)) continue;
        const std::int64_t d = note->GetDuration();
        ly::MovePerformed(*note, std::int64_t(note->GetTick()) + extension,
                          static_cast<std::int32_t>(2 * d / 3));
        Record(note, measure);
    }
}

void CStyleSwing::Record(CMidiNote* note, const CMidiMeasure& measure) {
    auto [at, added] = walkOf_.try_emplace(note, &measure);
    if (!added) {
        if (at->second == &measure) return;
        // A note belongs to one walk at a time. It leaves the old measure's list here, or
        // forgetting that measure would also drop the record made now.
        std::erase(walks_[at->second], note);
        at->second = &measure;
    }
    note->JoinGroupList(this);
    walks_[&measure].push_back(note);
}

void CStyleSwing::ForgetWalk(const CMidiMeasure& measure) {
    auto it = walks_.find(&measure);
    if (it == walks_.end()) return;
    for (CMidiNote* note : it->second) {
        // The entry goes before the note drops the group, so a RemoveMember for the same note
        // during that call finds nothing and returns false.
        walkOf_.erase(note);
        note->DropFromGroupList(this);
    }
    walks_.erase(it);
}

bool CStyleSwing::RemoveMember(CMidiNote* note) {
    auto at = walkOf_.find(note);
    if (at == walkOf_.end()) return false;
    auto walk = walks_.find(at->second);
    if (walk != walks_.end()) {
        std::erase(walk->second, note);
        if (walk->second.empty()) walks_.erase(walk);
    }
    walkOf_.erase(at);
    note->DropFromGroupList(this);
    return true;
}

std::vector<CMidiNote*> CStyleSwing::GetChangedNotes() const {
    std::vector<CMidiNote*> notes;
    notes.reserve(walkOf_.size());
    for (const auto& entry : walkOf_) notes.push_back(entry.first);
    // The map has no order of its own.
    std::sort(notes.begin(), notes.end(),
              [](const CMidiNote* a, const CMidiNote* b) { return MidiEventColumnLess(a, b); });
    return notes;
}

void CStyleSwing::ReapplyToMeasure(CMidiMeasure& measure) {
    measure.MarkChanged(false);
    const CMeasure* score = measure.GetMeasure();
    if (!score) return;
    const std::vector<CVerticalEventChunk*> slices = SlicesOf(*score);
    if (slices.empty()) return;
    bool back = false, forward = false;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        // An eighth in the first slice with a beam neighbour before it shares that beam with the
        // previous measure, whose last eighth may be the other half of a pair.
        if (const CStemChunk* stem = EighthIn(*slices.front(), slot); stem && BeamNeighbour(*stem, -1))
            back = true;
        if (const CStemChunk* stem = EighthIn(*slices.back(), slot); stem && BeamNeighbour(*stem, 1))
            forward = true;
    }
    if (back && measure.GetPrev()) measure.GetPrev()->MarkChanged(false);
    if (forward && measure.GetNext()) measure.GetNext()->MarkChanged(false);
}
