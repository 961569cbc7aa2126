/*
 * Holds the stems and rests that share one horizontal place in a measure, together with their
 * lyrics, arpeggio and tempo lines, and keeps layout, MIDI and saved records in step with them. A
 * slice whose notes sit on the staff above or below gets a visiting slice in that staff's measure,
 * which reads the host's voices through its own clef and accidental state. Changes to the voices
 * end in a recomputation of the bar times. When loading, ids are read into reference rows first
 * and turned into pointers later by LinkObject. Slices, visiting slices, clefs and tempo lines
 * point at each other, so teardown cuts the links before it deletes.
 */
#include "symbols/slice.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "drawing/hit_rects.h"
#include "drawing/text_block_renderer.h"
#include "midi/model/metaevents.h"
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/performance_seams.h"
#include "score/score.h"
#include "score/slices.h"
#include "score/staff.h"
#include "symbols/arpeggio.h"
#include "symbols/clef.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/spans.h"
#include "symbols/stem.h"

// ---------------------------------------------------------------- base

CVeBaseChunk::CVeBaseChunk(TypeTag tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

ly::IVerticalEventChunk* CVeBaseChunk::GetVoiceSlice() {
    CVerticalEventChunk* host = GetHostSlice();
    return host ? host->AsVerticalEvent() : nullptr;
}

// The clef keeps a list of the slices it governs, so the slice takes itself out before it goes;
// otherwise the clef would hold a dangling pointer.
CVeBaseChunk::~CVeBaseChunk() {
    if (clef_) clef_->RemoveSlice(this);
    clef_ = nullptr;
}

namespace {

// CHUNK as a T: the exact type first, as a dynamic_cast searches the class tree.
template <class T>
T* ExactOrCast(CMeasureChunk* chunk) {
    // The null test has to come first, because typeid on a dereferenced null pointer throws
    // std::bad_typeid, while the dynamic_cast below simply returns null.
    if (chunk && typeid(*chunk) == typeid(T)) return static_cast<T*>(chunk);
    return dynamic_cast<T*>(chunk);
}

}  // namespace

// A clef set on the slice itself wins over the one at the start of its measure. The result is null
// when neither exists, and GetClefKind then falls back to treble.
CClefChunk* CVeBaseChunk::GetClef() const {
    if (clef_) return clef_;
    CMeasure* measure = GetMeasure();
    return measure ? ExactOrCast<CClefChunk>(measure->GetStartClef()) : nullptr;
}

bool CVeBaseChunk::IsDrawnSliceHidden() {
    const CVerticalEventChunk* host = GetHostSlice();
    return host && host->IsFlagged();
}

int CVeBaseChunk::GetClefKind() const {
    const CClefChunk* clef = GetClef();
    return clef ? clef->GetClefKind() : CClefChunk::kTreble;
}

// A chunk that is not a clef clears the link, just as null does. The early return for the same
// clef keeps the slice from being removed from and added to the clef's list for nothing.
void CVeBaseChunk::SetClef(CMeasureChunk* chunk) {
    auto* clef = dynamic_cast<CClefChunk*>(chunk);
    if (clef == clef_) return;
    if (clef_) clef_->RemoveSlice(this);
    clef_ = clef;
    if (clef) clef->AddSlice(this);
}

// Runs the notes of host that carry staffBit through the running accidental state. The host itself
// passes its own staff's bit and a visiting slice passes its direction, so each staff sees its own
// notes under its own clef. Rests are passed over.
void CVeBaseChunk::ApplyAccidentalsOf(CVerticalEventChunk& host, std::int32_t staffBit,
                                      ly::AccidentalState& state) {
    before_ = state;
    const int kind = GetClefKind();
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (CDurationChunk* voice = host.GetVoiceChunk(slot); voice && voice->IsStem())
            static_cast<CStemChunk*>(voice)->ApplyAccidentals(state, staffBit, kind);
    after_ = state;
    // A second loop is needed because both snapshots, before_ and after_, must be complete before
    // a pitch is refreshed; a single loop would refresh the first stem while after_ still held the
    // previous pass.
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (CDurationChunk* voice = host.GetVoiceChunk(slot); voice && voice->IsStem())
            static_cast<CStemChunk*>(voice)->RefreshPitches(staffBit);
}

// ---------------------------------------------------------------- slice

CVerticalEventChunk::CVerticalEventChunk(std::uint32_t id) : CVeBaseChunk(tags::kVertical, id) {}

// Voices and arpeggio are owned and deleted here. Visiting slices are listed by the neighbour's
// measure, so they are merely told to forget their host, which keeps their destructor from calling
// back into this one.
CVerticalEventChunk::~CVerticalEventChunk() {
    std::vector<ly::ISpanMembers*> lines;
    // The list is emptied before the lines are told, so a call back to RemoveTempoLine finds
    // nothing and cannot disturb the loop.
    lines.swap(tempoLines_);
    for (ly::ISpanMembers* line : lines) line->DropMember(this);
    for (CVisitingVe* visiting : {visitingAbove_, visitingBelow_})
        if (visiting) visiting->ForgetHost();
    visitingAbove_ = visitingBelow_ = nullptr;
    if (CArpeggioChunk* arpeggio = arpeggio_) {
        // Cleared before the delete, so that anything the arpeggio's destructor asks of this slice
        // no longer meets the dying object. The voices below follow the same order.
        arpeggio_ = nullptr;
        delete arpeggio;
    }
    for (CDurationChunk*& chunk : voices_) {
        CDurationChunk* c = chunk;
        chunk = nullptr;
        if (!c) continue;
        c->SetSliceLink(nullptr);
        delete c;
    }
}

// ---------------------------------------------------------------- voices

ly::IDurationChunk* CVerticalEventChunk::GetSlotChunk(int slot) const { return GetVoiceChunk(slot); }

// Puts chunk into a slot and returns whether it was taken; with slot -1 the lowest free one is
// chosen and handed back through slot. A chunk not yet linked to this slice is sent through its
// own AttachToSlice instead, and slot then stays as it came.
bool CVerticalEventChunk::AddVoiceChunk(CDurationChunk* chunk, int& slot) {
    if (!chunk) return false;
    if (chunk->GetSlice() != this) return chunk->AttachToSlice(this);
    if (std::find(voices_.begin(), voices_.end(), chunk) != voices_.end()) return false;
    if (slot == -1) slot = FirstFreeVoiceSlot();
    // This also catches a full slice, as FirstFreeVoiceSlot gives -1 when no slot is free. An
    // occupied slot is refused, never overwritten.
    if (slot < 0 || slot >= kSlots || voices_[std::size_t(slot)]) return false;
    voices_[std::size_t(slot)] = chunk;
    chunk->SetSlotIndex(slot);
    AfterVoicesChanged();
    return true;
}

// Empties the slot but neither deletes the chunk nor clears its link to the slice; both stay with
// the caller. A chunk that is not here causes no recomputation.
void CVerticalEventChunk::RemoveVoiceChunk(CDurationChunk* chunk) {
    bool removed = false;
    for (CDurationChunk*& c : voices_)
        if (c == chunk) {
            c = nullptr;
            removed = true;
        }
    if (removed) AfterVoicesChanged();
}

// The common end of adding and removing a voice: the arpeggio's MIDI, then the stem columns, then
// the times of the whole bar. Loading bypasses it, because LinkObject fills the slots directly.
void CVerticalEventChunk::AfterVoicesChanged() {
    RefreshArpeggio();
    RecomputeStemExtents();
    if (CMeasure* measure = GetMeasure())
        if (ly::IMeasureBar* bar = measure->GetBar()) bar->RecomputeTimes();
}

// Puts chunk into slot a and moves the voice found there to slot b. With chunk in slot 2 and
// another voice in slot 0, PlaceVoice(chunk, 0, 2) exchanges the two. Slot b is overwritten
// whatever it holds, so it should be the slot chunk leaves or an empty one. With b out of range
// the former occupant is in no slot afterwards.
void CVerticalEventChunk::PlaceVoice(CDurationChunk* chunk, int a, int b) {
    if (a < 0 || a >= kSlots) return;
    CDurationChunk* occupant = voices_[std::size_t(a)];
    // When chunk already stands in a, slot b is emptied rather than filled with a second pointer
    // to it. Slot b is written before a, so that a equal to b still ends with chunk in place.
    if (b >= 0 && b < kSlots) voices_[std::size_t(b)] = occupant == chunk ? nullptr : occupant;
    voices_[std::size_t(a)] = chunk;
    if (occupant && occupant != chunk && b >= 0 && b < kSlots) occupant->SetSlotIndex(b);
    if (chunk) chunk->SetSlotIndex(a);
    if (CMeasure* measure = GetMeasure())
        if (ly::IMeasureBar* bar = measure->GetBar()) bar->RecomputeTimes();
}

// order[i] names the old slot whose voice goes to slot i: {1, 0, 2, 3} exchanges the first two. An
// entry out of range leaves its slot empty. Each old slot should appear once, as one that is left
// out loses its voice.
void CVerticalEventChunk::PermuteVoices(const std::array<int, 4>& order) {
    // The sources are read from a copy, since slots already rewritten may still be needed as
    // sources for later ones.
    std::array<CDurationChunk*, kSlots> old = voices_;
    for (int i = 0; i < kSlots; ++i) {
        const int from = order[std::size_t(i)];
        voices_[std::size_t(i)] = from >= 0 && from < kSlots ? old[std::size_t(from)] : nullptr;
        if (voices_[std::size_t(i)]) voices_[std::size_t(i)]->SetSlotIndex(i);
    }
    if (CMeasure* measure = GetMeasure())
        if (ly::IMeasureBar* bar = measure->GetBar()) bar->RecomputeTimes();
}

bool CVerticalEventChunk::HasVoices() const {
    return std::any_of(voices_.begin(), voices_.end(), [](const CDurationChunk* c) { return c != nullptr; });
}

int CVerticalEventChunk::FirstFreeVoiceSlot() const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (!voices_[std::size_t(slot)]) return slot;
    return -1;
}

int CVerticalEventChunk::CountVoices(bool stemsOnly) const {
    int n = 0;
    for (const CDurationChunk* c : voices_)
        if (c && (!stemsOnly || c->IsStem())) ++n;
    return n;
}

// Lists the occupied slots by rising voice number and returns how many there are; entries of slots
// past that count are left untouched. With numbers 12, 10 and 11 in slots 0, 1 and 3, the list
// starts as 0, 1, 3 and ends as 1, 3, 0.
int CVerticalEventChunk::OrderedVoiceSlots(std::array<int, 4>& slots) const {
    int n = 0;
    for (int slot = 0; slot < kSlots; ++slot)
        if (voices_[std::size_t(slot)]) slots[std::size_t(n++)] = slot;
    auto number = [&](int i) { return voices_[std::size_t(slots[std::size_t(i)])]->GetVoiceNumber(); };
    // Exchange sort: each place takes every later entry with a smaller voice number.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (number(j) < number(i)) std::swap(slots[std::size_t(i)], slots[std::size_t(j)]);
    return n;
}

// An empty slot counts as duration 0, which the longest and shortest searches rely on to pass over
// it.
std::int32_t CVerticalEventChunk::GetVoiceDuration(int slot, bool written) const {
    const CDurationChunk* c = GetVoiceChunk(slot);
    return c ? c->GetDuration(written) : 0;
}

std::int32_t CVerticalEventChunk::GetLongestDuration(bool written) const {
    std::int32_t longest = 0;
    for (int slot = 0; slot < kSlots; ++slot) longest = std::max(longest, GetVoiceDuration(slot, written));
    return longest;
}

// Zero stands for "none found yet" and durations of 0 are skipped, so lengths 0, 48 and 24 give
// 24. The result is 0 when no voice has a length.
std::int32_t CVerticalEventChunk::GetShortestDuration(bool written) const {
    std::int32_t shortest = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::int32_t d = GetVoiceDuration(slot, written);
        if (d != 0 && (shortest == 0 || d < shortest)) shortest = d;
    }
    return shortest;
}

// The first voice sets the value outright, so negative extents survive: tops of -6 and -2 give -2,
// where a maximum started at 0 would give 0. A slice without voices gives 0.
std::int32_t CVerticalEventChunk::GetMaxVoiceExtent() const {
    std::int32_t extent = 0;
    bool any = false;
    for (const CDurationChunk* c : voices_) {
        if (!c) continue;
        extent = any ? std::max(extent, c->GetTopY(0)) : c->GetTopY(0);
        any = true;
    }
    return extent;
}

// Without voices the result is INT_MAX, so callers must test for voices before doing arithmetic
// with it.
std::int32_t CVerticalEventChunk::GetMinVoiceExtent() const {
    std::int32_t extent = INT_MAX;
    for (const CDurationChunk* c : voices_)
        if (c) extent = std::min(extent, c->GetBottomY(0));
    return extent;
}

// Starts from 0, so the room asked for on the left is never negative, and is 0 for a slice without
// voices.
std::int32_t CVerticalEventChunk::GetMaxLeftExtent() const {
    std::int32_t extent = 0;
    for (const CDurationChunk* c : voices_)
        if (c) extent = std::max(extent, c->GetAccidentalExtent());
    return extent;
}

std::int32_t CVerticalEventChunk::GetMaxRightExtent() const {
    std::int32_t extent = 0;
    for (const CDurationChunk* c : voices_)
        if (c) extent = std::max(extent, c->GetWidth());
    return extent;
}

// The four image bounds share one pattern: minima start at INT_MAX and maxima at 0. A slice
// without voices therefore has its left beyond its right, an inverted rectangle that callers have
// to recognize as empty.
std::int32_t CVerticalEventChunk::GetImageLeft() const {
    std::int32_t v = INT_MAX;
    for (const CDurationChunk* c : voices_)
        if (c) v = std::min(v, c->GetImageLeft());
    return v;
}

std::int32_t CVerticalEventChunk::GetImageRight() const {
    std::int32_t v = 0;
    for (const CDurationChunk* c : voices_)
        if (c) v = std::max(v, c->GetImageRight());
    return v;
}

std::int32_t CVerticalEventChunk::GetImageTop() const {
    std::int32_t v = INT_MAX;
    for (const CDurationChunk* c : voices_)
        if (c) v = std::min(v, c->GetImageTop());
    return v;
}

std::int32_t CVerticalEventChunk::GetImageBottom() const {
    std::int32_t v = 0;
    for (const CDurationChunk* c : voices_)
        if (c) v = std::max(v, c->GetImageBottom());
    return v;
}

// Numbers each voice 10 plus the count of voices whose image starts strictly further left. Left
// edges 40, 25 and 40 give 11, 10 and 11: voices with equal edges share a number.
void CVerticalEventChunk::NumberVoicesByImage() {
    for (CDurationChunk* c : voices_) {
        if (!c) continue;
        int rank = 0;
        for (const CDurationChunk* other : voices_)
            if (other && other != c && other->GetImageLeft() < c->GetImageLeft()) ++rank;
        c->SetVoiceNumber(std::uint8_t(10 + rank));
    }
}

// ---------------------------------------------------------------- layout and timing

void CVerticalEventChunk::RecomputeStemExtents() { SliceColumns(this).Compute(); }

// The measures of the visiting slices are laid out again too, because their accidental state is
// worked out from the stems of this slice.
void CVerticalEventChunk::RelayoutSlice() {
    if (CMeasure* measure = GetMeasure()) measure->ApplyClefAndKey();
    RefreshArpeggio();
    for (CVisitingVe* visiting : {visitingAbove_, visitingBelow_})
        if (visiting && visiting->GetMeasure()) visiting->GetMeasure()->ApplyClefAndKey();
}

// The arpeggio's MIDI is updated even when the slice is in no measure; the flush needs a measure
// with a MIDI counterpart and a running performance.
void CVerticalEventChunk::RefreshArpeggio() {
    if (!arpeggio_) return;
    arpeggio_->UpdateMidi();
    CMeasure* measure = GetMeasure();
    if (measure && measure->GetMidiMeasure())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->FlushUpdates(measure->GetMidiMeasure());
}

// Takes over the pointer without deleting the previous arpeggio. When the arpeggio is taken away
// there is nothing left to call UpdateMidi on, so the measure is marked as changed by hand before
// the flush.
void CVerticalEventChunk::SetArpeggio(CArpeggioChunk* arpeggio) {
    arpeggio_ = arpeggio;
    if (arpeggio) {
        RefreshArpeggio();
        return;
    }
    CMeasure* measure = GetMeasure();
    CMidiSyncObject* midiMeasure = measure ? measure->GetMidiMeasure() : nullptr;
    if (!midiMeasure) return;
    if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) builder->MarkMeasureChanged(midiMeasure);
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        performance->FlushUpdates(midiMeasure);
}

void CVerticalEventChunk::SetArpeggioStyle(CEditTransaction& transaction, int style) {
    if (arpeggio_) arpeggio_->ChangeStyle(transaction, style);
}

// The shift lives in two places, the slice and the grace reduction of each voice, and both have to
// be reset together.
void CVerticalEventChunk::ClearTimeShift() {
    timeShift_ = 0;
    for (CDurationChunk* c : voices_)
        if (c) c->SetGraceReduction(0);
}

namespace {

// CHUNK as a slice; the tag first.
CVerticalEventChunk* SliceOf(CMeasureChunk* chunk) {
    // A visiting slice carries a different tag and gives null here, so the searches below step
    // over it. The chunk itself must not be null.
    return chunk->GetTypeTag() == tags::kVertical ? ExactOrCast<CVerticalEventChunk>(chunk) : nullptr;
}

}  // namespace

// Walks the chunks of this measure from the slice outwards, then the neighbouring measures of the
// same staff unless withinMeasure is set. With normalOnly, grace slices are passed over. Null
// means the end was reached, or that the slice is in no measure.
ly::IVerticalEventChunk* CVerticalEventChunk::FindSliceInMeasures(bool forward, bool normalOnly,
                                                                  bool withinMeasure) const {
    CMeasure* measure = GetMeasure();
    const CMeasureChunk* from = this;
    while (measure) {
        const ChunkList& chunks = measure->GetChunks();
        // In the first measure the walk begins at this slice; in later ones, where from is null,
        // it begins at the edge nearest to where it came from.
        auto at =
            from ? std::find(chunks.begin(), chunks.end(), from) : (forward ? chunks.begin() : chunks.end());
        if (forward) {
            // Steps off the slice itself so that it is not its own successor. Going backward needs
            // no such step, as the iterator is decremented before it is read.
            if (from && at != chunks.end()) ++at;
            for (; at != chunks.end(); ++at)
                if (auto* slice = SliceOf(*at); slice && (!normalOnly || !slice->grace_)) return slice;
        } else {
            while (at != chunks.begin()) {
                --at;
                if (auto* slice = SliceOf(*at); slice && (!normalOnly || !slice->grace_)) return slice;
            }
        }
        if (withinMeasure) return nullptr;
        measure = forward ? measure->GetNextInStaff() : measure->GetPrevInStaff();
        // The slice is not in the next measure, and looking for it there would put a forward walk
        // at the end and skip every chunk.
        from = nullptr;
    }
    return nullptr;
}

// The static_cast holds because the search returns nothing but what SliceOf yielded, which is a
// CVerticalEventChunk or null.
CVerticalEventChunk* CVerticalEventChunk::GetNext(bool withinMeasure, bool normalOnly) const {
    return static_cast<CVerticalEventChunk*>(FindSliceInMeasures(true, normalOnly, withinMeasure));
}

CVerticalEventChunk* CVerticalEventChunk::GetPrevious(bool withinMeasure, bool normalOnly) const {
    return static_cast<CVerticalEventChunk*>(FindSliceInMeasures(false, normalOnly, withinMeasure));
}

ly::IVerticalEventChunk* CVerticalEventChunk::FindPrevOrdinarySlice() const {
    return GetPrevious(true, true);
}

ly::IVerticalEventChunk* CVerticalEventChunk::FindNextSliceInStaff() const { return GetNext(false, false); }

// ---------------------------------------------------------------- staves above and below

CVisitingVe* CVerticalEventChunk::GetVisitingSlice(std::int32_t direction, bool create) {
    // The direction has to equal exactly one of the two neighbour bits. Other values give null,
    // which the ForStaff methods take as the sign to use this slice itself.
    CVisitingVe** slot = direction == ly::kStaffAboveBit   ? &visitingAbove_
                         : direction == ly::kStaffBelowBit ? &visitingBelow_
                                                           : nullptr;
    if (!slot) return nullptr;
    if (*slot || !create) return *slot;
    CMeasure* measure = GetMeasure();
    CMeasure* neighbour = !measure                          ? nullptr
                          : direction == ly::kStaffAboveBit ? measure->GetMeasureAbove(false)
                                                            : measure->GetMeasureBelow(false);
    if (!neighbour) return nullptr;
    // The id left by a dropped visiting slice is used once and then cleared, so a slice that is
    // dropped and needed again returns under its old id.
    std::uint32_t& dropped = droppedVisitingIds_[direction == ly::kStaffAboveBit ? 0 : 1];
    std::uint32_t id = dropped;
    dropped = 0;
    // Otherwise the staff's counter is advanced first and its new value used: a counter at 41
    // gives id 42. Without a staff or counter the id stays 0.
    if (id == 0)
        if (auto* staff = dynamic_cast<CStaff*>(measure->GetStaff()))
            if (std::uint32_t* counter = staff->GetIdCounter()) id = ++*counter;
    auto* visiting = new CVisitingVe(id, this, direction);
    visiting->SetPosition(GetPosition());
    *slot = visiting;
    // The slot is already filled at this point, so a request for the same visiting slice made
    // during the attachment or the clef and key pass finds this one instead of creating another.
    visiting->AttachToMeasure(neighbour);
    neighbour->ApplyClefAndKey();
    return visiting;
}

void CVerticalEventChunk::ForgetVisitingSlice(const CVisitingVe* visiting) {
    if (visitingAbove_ == visiting) visitingAbove_ = nullptr;
    if (visitingBelow_ == visiting) visitingBelow_ = nullptr;
}

// A visiting slice is kept while at least one note head of the voices has exactly its staff bit.
// Otherwise its id is remembered for GetVisitingSlice and the object is destroyed.
void CVerticalEventChunk::DropUnusedVisitingSlices() {
    for (CVisitingVe** slot : {&visitingAbove_, &visitingBelow_}) {
        CVisitingVe* visiting = *slot;
        if (!visiting) continue;
        const std::int32_t bits = slot == &visitingAbove_ ? ly::kStaffAboveBit : ly::kStaffBelowBit;
        bool used = false;
        for (CDurationChunk* c : voices_)
            if (auto* stem = dynamic_cast<CStemChunk*>(c))
                for (CNoteChunk* head : stem->GetNotes())
                    if (head->GetStaffBits() == bits) used = true;
        if (used) continue;
        *slot = nullptr;
        droppedVisitingIds_[slot == &visitingAbove_ ? 0 : 1] = visiting->GetObjectId();
        // The link is cut first, so the destructor does not call ForgetVisitingSlice on a host
        // that has already dealt with the slot.
        visiting->ForgetHost();
        if (CMeasure* measure = visiting->GetMeasure())
            visiting->CMeasureChunk::DetachFromMeasure(measure, true, nullptr);
        else
            delete visiting;
    }
}

// Asking is not free of effects: the visiting slice is created when it is missing. Where there is
// no neighbouring staff, the clef of this slice answers instead.
CClefChunk* CVerticalEventChunk::GetClefForStaff(std::int32_t direction) {
    if (CVisitingVe* visiting = GetVisitingSlice(direction, true)) return visiting->GetClef();
    return GetClef();
}

int CVerticalEventChunk::GetClefKindForStaff(std::int32_t direction) {
    if (CVisitingVe* visiting = GetVisitingSlice(direction, true)) return visiting->GetClefKind();
    return GetClefKind();
}

// The state comes from the snapshots the last ApplyAccidentalsOf took. The reference points into
// the slice that supplied it, so it must not be kept beyond the life of a visiting slice.
const ly::AccidentalState& CVerticalEventChunk::GetAccidentalStateForStaff(std::int32_t direction,
                                                                           bool before) {
    const CVeBaseChunk* base = this;
    if (CVisitingVe* visiting = GetVisitingSlice(direction, true)) base = visiting;
    return before ? base->GetStateBefore() : base->GetStateAfter();
}

void CVerticalEventChunk::ApplyAccidentalState(ly::AccidentalState& state) {
    ApplyAccidentalsOf(*this, ly::kOwnStaffBit, state);
}

// ---------------------------------------------------------------- lyrics

LyricSyllable CVerticalEventChunk::GetLyric(int verse) const {
    return verse >= 0 && verse < int(lyrics_.size()) ? lyrics_[std::size_t(verse)] : LyricSyllable();
}

// Stores one verse, growing the list with default syllables up to it and trimming empty ones from
// its end. False is returned just for a verse out of range.
bool CVerticalEventChunk::SetLyric(const LyricSyllable& syllable, int verse) {
    // The record counts its verses in one byte.
    if (verse < 0 || verse >= kMaxVerses) return false;
    bool resized = false;
    if (verse >= int(lyrics_.size())) {
        // Clearing a verse beyond the end would change nothing, so the list is not grown for it.
        if (syllable.empty) return true;
        lyrics_.resize(std::size_t(verse) + 1);
        resized = true;
    }
    lyrics_[std::size_t(verse)] = syllable;
    if (syllable.empty) {
        // Clearing the last verse can remove several: with a text in verse 0 and verse 1 already
        // empty, clearing verse 2 leaves one. The measure recounts its verses when the length has
        // really changed.
        const std::size_t before = lyrics_.size();
        TrimLyrics();
        resized = resized || lyrics_.size() != before;
    }
    CMeasure* measure = GetMeasure();
    if (resized && measure) measure->CountLyricVerses();
    if (verse == 0 && measure && measure->GetMidiMeasure())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->BuildLyricEvent(*this, measure->GetMidiMeasure());
    return true;
}

CMidiLyricText* CVerticalEventChunk::GetMidiLyricPeer() const {
    return dynamic_cast<CMidiLyricText*>(GetPeer());
}

void CVerticalEventChunk::TrimLyrics() {
    while (!lyrics_.empty() && lyrics_.back().empty) lyrics_.pop_back();
}

void CVerticalEventChunk::RemoveLyricLine(int line) {
    if (line < 0 || line >= int(lyrics_.size())) return;
    lyrics_.erase(lyrics_.begin() + line);
    for (std::size_t i = std::size_t(line); i < lyrics_.size(); ++i)
        if (!lyrics_[i].empty) lyrics_[i].verse = std::uint8_t(i);
    TrimLyrics();
    // The first line is the one the MIDI lyric event sings.
    CMeasure* measure = GetMeasure();
    if (line == 0 && measure && measure->GetMidiMeasure())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->BuildLyricEvent(*this, measure->GetMidiMeasure());
}

int CVerticalEventChunk::CountNonEmptyLyrics() const {
    return int(
        std::count_if(lyrics_.begin(), lyrics_.end(), [](const LyricSyllable& s) { return !s.empty; }));
}

std::int32_t CVerticalEventChunk::GetLyricWidth(int verse) const {
    return verse >= 0 && verse < int(lyrics_.size()) ? lyrics_[std::size_t(verse)].width : 0;
}

void CVerticalEventChunk::MeasureLyricWidths(CDC* dc) {
    CMeasure* measure = GetMeasure();
    auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
    CScore* score = staff ? staff->GetScore() : nullptr;
    for (LyricSyllable& syllable : lyrics_) {
        // The extender and hyphen marks take no width of their own. Without a device context
        // nothing can be measured, and the widths are set to 0 rather than left stale.
        if (syllable.empty || syllable.text == "_" || syllable.text == "-" || !dc) {
            syllable.width = 0;
            continue;
        }
        TextBlock block;
        block.Init(syllable.text, 1);
        TextBlockRenderer renderer(dc, block, score ? &score->GetTextStyles() : nullptr, 100.0, false);
        syllable.width = renderer.LineWidthByExtent(syllable.text);
    }
}

// ---------------------------------------------------------------- positions

bool CVerticalEventChunk::ValidatePosition(std::int32_t position, std::int32_t& limit) const {
    // On refusal, limit receives the nearest place the slice may take; when the position is
    // accepted, limit has no meaning.
    const bool accepted = ValidateOwnPosition(position, limit);
    if (!arpeggio_) return accepted;
    // The slices of the arpeggio's other staves move along: they have to accept the place too.
    if (accepted) {
        if (arpeggio_->CanMoveSlicesTo(position, true, true)) return true;
        // This slice could move but another staff of the arpeggio cannot, so the limit becomes the
        // present position, which means no move.
        limit = GetPosition();
        return false;
    }
    // The limit found for this slice alone holds only if the arpeggio's other slices can go there
    // as well.
    if (!arpeggio_->CanMoveSlicesTo(limit, true, true)) limit = GetPosition();
    return false;
}

// Tests against the next slice in the direction of movement, grace slices included, inside this
// measure. With a minimum gap of 10 the distance kept is 10 + 10 / 4 = 12, so with the next slice
// at 100 a move right to 90 is refused with limit 88. Staying in place is accepted, as is anything
// while the slice is in no measure.
bool CVerticalEventChunk::ValidateOwnPosition(std::int32_t position, std::int32_t& limit) const {
    CMeasure* measure = GetMeasure();
    if (!measure) return true;
    const std::int32_t g = measure->GetMinSliceGapPos();
    const std::int32_t gap = g + g / 4;
    const std::int32_t current = GetPosition();
    if (position > current) {
        if (auto* next = static_cast<const CVerticalEventChunk*>(FindSliceInMeasures(true, false, true)))
            if (next->GetPosition() - gap < position) {
                limit = next->GetPosition() - gap;
                return false;
            }
    } else if (position < current) {
        if (auto* previous = static_cast<const CVerticalEventChunk*>(FindSliceInMeasures(false, false, true)))
            if (previous->GetPosition() + gap > position) {
                limit = previous->GetPosition() + gap;
                return false;
            }
    }
    return true;
}

// Beams reach across slices, so each voice lays out its beam again once the new position is
// stored.
void CVerticalEventChunk::SetPosition(std::int32_t position) {
    CMeasureChunk::SetPosition(position);
    for (CDurationChunk* c : voices_)
        if (c) c->RelayoutBeamAndSlice();
}

void CVerticalEventChunk::UpdateDependents() {
    for (CDurationChunk* c : voices_)
        if (c) c->ResortNoteHeads();
}

// ---------------------------------------------------------------- chunk

void CVerticalEventChunk::Deselect() {
    for (CDurationChunk* c : voices_)
        if (c) c->Deselect();
    if (arpeggio_) arpeggio_->Deselect();
    CMeasureChunk::Deselect();
}

void CVerticalEventChunk::SetMarked(bool marked) {
    CMeasureChunk::SetMarked(marked);
    for (CDurationChunk* c : voices_)
        if (c) c->SetMarked(marked);
    if (arpeggio_) arpeggio_->SetMarked(marked);
}

void CVerticalEventChunk::RememberSelection() {
    bool any = false;
    for (CDurationChunk* c : voices_) {
        if (!c) continue;
        c->RememberSelection();
        any = any || c->IsMarked();
    }
    if (arpeggio_) arpeggio_->RememberSelection();
    // The base version is called on purpose: the override above would pass the mark on to every
    // voice and wipe out what each has just remembered. The arpeggio's mark does not count towards
    // the slice's.
    CMeasureChunk::SetMarked(any);
}

// Only the voices are asked, not the slice or its arpeggio. Tag 0 accepts a selected voice of
// either type.
bool CVerticalEventChunk::IsSelectedWith(int tag) const {
    for (const CDurationChunk* c : voices_)
        if (c && c->IsSelected() && (tag == 0 || c->GetTypeTag() == TypeTag(tag))) return true;
    return false;
}

CScoreObject* CVerticalEventChunk::FindChild(std::uint32_t id) {
    for (CDurationChunk* c : voices_)
        if (c && c->GetObjectId() == id) return c;
    if (arpeggio_ && arpeggio_->GetObjectId() == id) return arpeggio_;
    return nullptr;
}

void CVerticalEventChunk::CollectObjects(ObjectList& list) {
    for (CDurationChunk* c : voices_)
        if (c) c->CollectObjects(list);
    // The slice owns its arpeggio.
    if (arpeggio_) arpeggio_->CollectObjects(list);
    // The slice comes after its voices and arpeggio, so the list runs from the parts to the whole.
    list.push_back(this);
}

void CVerticalEventChunk::ShowWithDependents() {
    Show();
    for (CDurationChunk* c : voices_)
        if (c) c->ShowWithDependents();
    if (arpeggio_) arpeggio_->Show();
}

// The note heads get their MIDI notes from the measure passed in, as the slice is not yet in it.
// The clef and key pass and the arpeggio refresh wait for the base attachment, because they work
// through the measure the slice belongs to.
bool CVerticalEventChunk::AttachToMeasure(CMeasure* measure) {
    if (measure && measure->GetMidiMeasure())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            for (CDurationChunk* c : voices_)
                if (auto* stem = dynamic_cast<CStemChunk*>(c))
                    for (CNoteChunk* head : stem->GetNotes())
                        performance->BuildMidiNote(*head, measure->GetMidiMeasure());
    if (!CMeasureChunk::AttachToMeasure(measure)) return false;
    if (measure) measure->ApplyClefAndKey();
    RefreshArpeggio();
    return true;
}

// Refuses a measure other than its own. MIDI notes go first, then the visiting slices, which have
// no meaning without their host, and the base detachment last.
bool CVerticalEventChunk::DetachFromMeasure(CMeasure* measure, bool destroy, ObjectList* removed) {
    if (!measure || measure != GetMeasure()) return false;
    if (measure->GetMidiMeasure())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            for (CDurationChunk* c : voices_)
                if (auto* stem = dynamic_cast<CStemChunk*>(c))
                    for (CNoteChunk* head : stem->GetNotes())
                        if (head->GetPeer()) performance->RemoveMidiNote(*head);
    for (CVisitingVe** slot : {&visitingAbove_, &visitingBelow_}) {
        CVisitingVe* visiting = *slot;
        *slot = nullptr;
        if (!visiting) continue;
        visiting->ForgetHost();
        if (visiting->GetMeasure())
            visiting->CMeasureChunk::DetachFromMeasure(visiting->GetMeasure(), true, nullptr);
        else
            delete visiting;
    }
    // With destroy set the slice may be gone after this call, so nothing may follow it that
    // touches a member.
    return CMeasureChunk::DetachFromMeasure(measure, destroy, removed);
}

// True means the slice was discarded and must not be used again; false means it still has voices
// and stays in its measure.
bool CVerticalEventChunk::DiscardIfEmpty(ObjectList* removed) {
    CMeasure* listing = GetMeasure();
    if (!listing || listing->IndexOf(this) < 0) {
        // No measure lists the slice: it goes with its voices.
        if (removed) CollectObjects(*removed);
        delete this;
        return true;
    }
    if (HasVoices()) return false;
    if (CMeasure* measure = GetMeasure()) {
        DetachFromMeasure(measure, true, removed);
    } else {
        if (removed) removed->push_back(this);
        delete this;
    }
    return true;
}

// The link runs both ways. The list is extended before AddSlice is called, so a call back into
// this method finds the line and stops; RemoveTempoLine mirrors this.
void CVerticalEventChunk::AddTempoLine(ly::ISpanMembers* line) {
    if (!line || std::find(tempoLines_.begin(), tempoLines_.end(), line) != tempoLines_.end()) return;
    tempoLines_.push_back(line);
    if (auto* tempo = dynamic_cast<ly::ITempoSpan*>(line)) tempo->AddSlice(this);
}

void CVerticalEventChunk::RemoveTempoLine(ly::ISpanMembers* line) {
    auto at = std::find(tempoLines_.begin(), tempoLines_.end(), line);
    if (at == tempoLines_.end()) return;
    tempoLines_.erase(at);
    if (auto* tempo = dynamic_cast<ly::ITempoSpan*>(line)) tempo->RemoveSlice(this);
}

// Moves the start and end markers of the lines attached here to the places directly around
// position, kept within 0 and kBarEnd. Position 0 gives 0 and 1, so a start marker can then share
// the slice's own place.
void CVerticalEventChunk::KeepMarkersBeside(CEditTransaction& transaction, std::int32_t position) {
    const std::int32_t before = std::max(position - 1, 0);
    const std::int32_t after = std::min(position + 1, kBarEnd);
    // A tempo line that starts (ends) here keeps its marker just before (after) the slice: always
    // when it covers more slices, else when the marker in this measure stands on the wrong side.
    auto keepTempoMarker = [&](ly::ISpanMembers* line, bool end) {
        if ((end ? line->GetLastMember() : line->GetFirstMember()) != this) return;
        CMeasureChunk* marker = end ? line->GetEndMarker() : line->GetStartMarker();
        CMeasure* measure = GetMeasure();
        if (!marker || !measure) return;
        const std::int32_t to = end ? after : before;
        const bool here = marker->GetMeasure() == measure;
        if (here && marker->GetPosition() == to) return;
        // For a slice going to 500, a start marker in this measure at 520 is on the wrong side and
        // moves to 499. One at 480 stays if the line covers this slice alone, and moves to 499 if
        // it covers two or more.
        const bool wrongSide = here && (end ? marker->GetPosition() < to : marker->GetPosition() > to);
        if (wrongSide || line->GetMemberCount() >= 2) marker->MoveToMeasure(transaction, measure, to);
    };
    for (CDurationChunk* c : voices_)
        if (c) c->MoveStartAnchors(transaction, before, false, false);
    // The loop runs over a copy, so a marker move that changes tempoLines_ cannot invalidate the
    // iteration.
    for (ly::ISpanMembers* line : std::vector<ly::ISpanMembers*>(tempoLines_)) keepTempoMarker(line, false);
    for (CDurationChunk* c : voices_)
        if (c) c->MoveEndAnchors(transaction, after, false, false);
    for (ly::ISpanMembers* line : std::vector<ly::ISpanMembers*>(tempoLines_)) keepTempoMarker(line, true);
}

// Uses the position the slice already has: the markers are drawn up to it without a move.
void CVerticalEventChunk::UpdateNeighbourSlices(CEditTransaction& transaction) {
    KeepMarkersBeside(transaction, GetPosition());
}

// The slices of an arpeggio move together, so the arpeggio takes over the whole move. A move of
// one slice from within it has to use MoveWithoutArpeggio, since MoveTo would lead straight back
// to the arpeggio.
void CVerticalEventChunk::MoveTo(CEditTransaction& transaction, std::int32_t position) {
    if (arpeggio_) {
        arpeggio_->MoveSlicesTo(transaction, position, true, true);
        return;
    }
    MoveWithoutArpeggio(transaction, position);
}

// The markers are placed for the new position before the slice takes it. The visiting slices
// follow last, so they stay level with their host.
void CVerticalEventChunk::MoveWithoutArpeggio(CEditTransaction& transaction, std::int32_t position) {
    KeepMarkersBeside(transaction, position);
    CMeasureChunk::MoveTo(transaction, position);
    for (CVisitingVe* visiting : {visitingAbove_, visitingBelow_})
        if (visiting) visiting->MoveTo(transaction, position);
}

// ---------------------------------------------------------------- records

void CVerticalEventChunk::PrepareReferenceRows() {
    // The row has five ids: one for each voice slot, then the arpeggio at index 4. Zero marks an
    // empty place.
    CMeasureChunk::PrepareReferenceRows();
    references_[kRowMembers].assign(5, 0);
}

// Returns the slot used, or -1 when all are taken. A slot that is out of range or occupied is
// replaced by the lowest empty one: with ids in slots 0 and 2, a request for slot 0 yields 1.
int CVerticalEventChunk::AddVoiceRef(int slot, std::uint32_t id) {
    if (references_.size() <= kRowMembers || references_[kRowMembers].size() < 5) PrepareReferenceRows();
    auto& row = references_[kRowMembers];
    if (slot < 0 || slot >= kSlots || row[std::size_t(slot)] != 0) {
        slot = -1;
        for (int s = 0; s < kSlots && slot < 0; ++s)
            if (row[std::size_t(s)] == 0) slot = s;
        if (slot < 0) return -1;
    }
    row[std::size_t(slot)] = id;
    return slot;
}

void CVerticalEventChunk::SetArpeggioRef(std::uint32_t id) {
    if (references_.size() <= kRowMembers || references_[kRowMembers].size() < 5) PrepareReferenceRows();
    references_[kRowMembers][4] = id;
}

// Reads the fields in the order SaveBody writes them. The ids are only stored here; LinkObject
// turns them into pointers once the objects exist.
void CVerticalEventChunk::LoadBody(RecordReader& reader) {
    CMeasureChunk::LoadBody(reader);
    grace_ = reader.ReadU8() != 0;
    for (std::size_t i = 0; i < 5; ++i) references_[kRowMembers][i] = reader.ReadU32();
    const int verses = reader.ReadU8();
    lyrics_.assign(std::size_t(verses), LyricSyllable());
    for (LyricSyllable& syllable : lyrics_) {
        // After a read error the remaining verses stay default syllables, so the list keeps the
        // length the record announced.
        if (reader.HasError()) break;
        syllable.Read(reader);
    }
}

void CVerticalEventChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(grace_ ? 1 : 0, 1);
    // When saving a selection, an unmarked voice is written as 0 instead of being left out, so the
    // others keep their slots. SaveChildren applies the same test, so each voice id written has
    // its record.
    for (const CDurationChunk* c : voices_)
        writer.WriteBE(c && (!selection || c->IsMarked()) ? c->GetSaveId() : 0, 4);
    writer.WriteBE(arpeggio_ ? arpeggio_->GetSaveId() : 0, 4);
    // The count is capped to fit its single byte, and the same capped number drives the loop, so
    // the count and the syllables that follow agree.
    const std::size_t verses = std::min<std::size_t>(lyrics_.size(), kMaxVerses);
    writer.WriteBE(std::uint32_t(verses), 1);
    for (std::size_t i = 0; i < verses; ++i) lyrics_[i].Write(writer);
}

void CVerticalEventChunk::SaveChildren(RecordWriter& writer, bool selection) {
    for (CDurationChunk* c : voices_)
        if (c && (!selection || c->IsMarked())) c->SaveRecord(writer, selection);
    if (arpeggio_ && (!selection || arpeggio_->IsMarked())) arpeggio_->SaveRecord(writer, selection);
}

// The tag alone is not relied on: the object must also be of the matching class before it may
// stand in the members row.
bool CVerticalEventChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    if (row != kRowMembers) return CMeasureChunk::AcceptsReference(row, object);
    const TypeTag tag = object.GetTypeTag();
    if (tag == tags::kStem || tag == tags::kRest)
        return dynamic_cast<const CDurationChunk*>(&object) != nullptr;
    return tag == tags::kArpeggio && dynamic_cast<const CArpeggioChunk*>(&object);
}

void CVerticalEventChunk::AfterLoad() {
    CVeBaseChunk::AfterLoad();
    // An arpeggio of a file that names another slice is no mark of this one.
    if (arpeggio_ && arpeggio_->GetSlice() != this) arpeggio_ = nullptr;
}

// Connects a loaded object to the place whose stored id it matches. Objects with an id not in the
// row are ignored.
void CVerticalEventChunk::LinkObject(CScoreObject* object) {
    if (!object) return;
    const TypeTag tag = object->GetTypeTag();
    if (tag == tags::kMeasure) {
        CMeasureChunk::LinkObject(object);
        return;
    }
    if (references_.size() <= kRowMembers) return;
    const auto& row = references_[kRowMembers];
    const std::uint32_t id = object->GetObjectId();
    if (tag == tags::kStem || tag == tags::kRest) {
        auto* chunk = dynamic_cast<CDurationChunk*>(object);
        // A voice already claimed by a slice is left alone, so two slices naming the same id
        // cannot both own and delete it.
        if (!chunk || chunk->GetSlice()) return;
        for (int slot = 0; slot < kSlots; ++slot) {
            // The slot must still be empty, so a repeated id or a second call cannot displace a
            // voice linked earlier.
            if (row[std::size_t(slot)] != id || voices_[std::size_t(slot)]) continue;
            voices_[std::size_t(slot)] = chunk;
            chunk->SetSliceLink(this);
            chunk->SetLoadedSlot(slot);
            return;
        }
        return;
    }
    if (tag == tags::kArpeggio && row[4] == id && !arpeggio_)
        arpeggio_ = dynamic_cast<CArpeggioChunk*>(object);
}

// ---------------------------------------------------------------- visiting slice

CVisitingVe::CVisitingVe(std::uint32_t id, CVerticalEventChunk* host, std::int32_t direction)
    : CVeBaseChunk(tags::kVisiting, id), host_(host), direction_(direction) {}

// The host is told so that its pointer to this slice does not dangle. After ForgetHost there is no
// host left to tell, which is the path the host's own teardown takes.
CVisitingVe::~CVisitingVe() {
    if (host_) host_->ForgetVisitingSlice(this);
}

// Without a host there are no notes to apply, and the state passes through unchanged.
void CVisitingVe::ApplyAccidentalState(ly::AccidentalState& state) {
    if (host_) ApplyAccidentalsOf(*host_, direction_, state);
}

// The detachment asks for the slice to be destroyed, so it must not be used afterwards.
bool CVisitingVe::Delete(CEditTransaction& transaction) {
    if (CMeasure* measure = GetMeasure()) CMeasureChunk::DetachFromMeasure(measure, true, nullptr);
    return true;
}

// Records nothing in the transaction itself; the position simply follows the host's.
void CVisitingVe::MoveTo(CEditTransaction& transaction, std::int32_t position) {
    CMeasureChunk::SetPosition(position);
    CMeasure* measure = GetMeasure();
    if (!measure) return;
    // Sorting precedes the clef and key pass so that the pass meets the chunks in their new order;
    // the bar times are worked out last.
    measure->SortChunks();
    measure->ApplyClefAndKey();
    if (ly::IMeasureBar* bar = measure->GetBar()) bar->RecomputeTimes();
}
