// The undoable edits of a slice: voices merged, split, swapped and reordered, lyrics, grace flag,
// velocities and deletion.
#include <algorithm>
#include <cstdlib>

#include "operations/edit_transaction.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/voices.h"
#include "symbols/arpeggio.h"
#include "symbols/duration_ops.h"
#include "symbols/note.h"
#include "symbols/paste_target.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// An empty slot and a voice without a beam both give null, so callers test one side for null
// before comparing two beams; otherwise two unbeamed voices would seem to share one.
const ly::ILongChunkData* BeamOf(const CDurationChunk* chunk) {
    return chunk ? chunk->GetBeamData() : nullptr;
}

}  // namespace

// The id is drawn before the operation is added and then used to look the new slice up in the
// measure, because the operation itself is handed over to the transaction. The result is null
// without a measure, or when no slice is found under that id, so callers have to test it.
CVerticalEventChunk* InsertVerticalEventChunk(CEditTransaction& transaction, CMeasure* measure,
                                              std::int32_t position) {
    if (!measure) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, tags::kVertical, position, id, 0));
    return dynamic_cast<CVerticalEventChunk*>(measure->FindChunkById(id));
}

// At most one voice ends up holding this permanent voice: the one in SLOT takes it, and a voice
// elsewhere whose permanent voice is neither -1 nor its own slot goes back to -1. With slot 1
// asked for, a voice in slot 0 with permanent voice 1 is reset, while one with permanent voice 0
// keeps it. Operations are added only where the value changes.
void CVerticalEventChunk::SetPermanentVoice(CEditTransaction& transaction, int slot) {
    for (int s = 0; s < kSlots; ++s) {
        CDurationChunk* c = voices_[std::size_t(s)];
        if (!c) continue;
        if (s == slot) {
            if (c->GetPermanentVoice() != slot)
                transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(c, slot));
        } else if (c->GetPermanentVoice() != -1 && c->GetPermanentVoice() != s) {
            transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(c, -1));
        }
    }
}

// The assignment works on a slot order that starts as the identity. An order that comes back
// unchanged adds no operation, so nothing is left to undo.
void CVerticalEventChunk::ReassignVoices(CEditTransaction& transaction) {
    SlotMap order{0, 1, 2, 3};
    VoiceAssignment assignment;
    assignment.AssignVoices(this, order);
    if (order != SlotMap{0, 1, 2, 3}) transaction.Add(std::make_unique<COpVeReorderVoices>(this, order));
}

// Refused when the voices of both slices together exceed the slots, or when a voice here and one
// there belong to the same beam, since that beam would then have two chords in one slice.
bool CVerticalEventChunk::CanMergeWith(const CVerticalEventChunk& other) const {
    if (CountVoices(false) + other.CountVoices(false) > kSlots) return false;
    for (const CDurationChunk* mine : voices_)
        for (const CDurationChunk* theirs : other.voices_)
            if (BeamOf(mine) && BeamOf(mine) == BeamOf(theirs)) return false;
    return true;
}

// Selected voices go over in slot order until the other slice is full; those not reached stay here
// and stay selected. Each is deselected and renumbered before it is moved.
void CVerticalEventChunk::MergeSelectedVoicesInto(CEditTransaction& transaction, CVerticalEventChunk& other) {
    for (int slot = 0; slot < kSlots; ++slot) {
        CDurationChunk* c = voices_[std::size_t(slot)];
        if (!c || !c->IsSelected()) continue;
        // Asked again for each voice, because every move takes a slot of the other slice.
        if (other.FirstFreeVoiceSlot() < 0) return;
        c->Deselect();
        c->ChangeVoice(transaction, std::uint8_t(c->GetVoiceNumber() + 4));
        // The beam of the voice is tested for null first, so that two voices without a beam do not
        // count as sharing one. A voice that does share its beam stays in this slice.
        const bool sharedBeam =
            std::any_of(other.voices_.begin(), other.voices_.end(),
                        [&](const CDurationChunk* o) { return BeamOf(c) && BeamOf(o) == BeamOf(c); });
        if (!sharedBeam) c->MoveToSlice(transaction, &other);
    }
}

// Does the same as MergeSelectedVoicesInto for every voice and leaves the selection alone. Voices
// can remain here when the other slice fills up or a beam is shared, which is why PasteInto asks
// HasVoices afterwards.
void CVerticalEventChunk::MergeAllVoicesInto(CEditTransaction& transaction, CVerticalEventChunk& other) {
    for (int slot = 0; slot < kSlots; ++slot) {
        CDurationChunk* c = voices_[std::size_t(slot)];
        if (!c) continue;
        if (other.FirstFreeVoiceSlot() < 0) return;
        c->ChangeVoice(transaction, std::uint8_t(c->GetVoiceNumber() + 4));
        const bool sharedBeam =
            std::any_of(other.voices_.begin(), other.voices_.end(),
                        [&](const CDurationChunk* o) { return BeamOf(c) && BeamOf(o) == BeamOf(c); });
        if (!sharedBeam) c->MoveToSlice(transaction, &other);
    }
}

// Takes the first two selected voices in slot order and exchanges their voice numbers; further
// selected voices are ignored, and fewer than two change nothing.
void CVerticalEventChunk::SwapSelectedVoices(CEditTransaction& transaction) {
    CDurationChunk* first = nullptr;
    CDurationChunk* second = nullptr;
    for (CDurationChunk* c : voices_) {
        if (!c || !c->IsSelected()) continue;
        if (!first)
            first = c;
        else if (!second)
            second = c;
    }
    if (!first || !second) return;
    // Both numbers are read before either change, since the first ChangeVoice would overwrite the
    // value the second one needs.
    const int a = first->GetVoiceNumber(), b = second->GetVoiceNumber();
    if (a != b) {
        first->ChangeVoice(transaction, b);
        second->ChangeVoice(transaction, a);
    } else {
        // Equal numbers: the voice in the higher slot keeps its number.
        CDurationChunk* raised = second->GetSlotIndex() < first->GetSlotIndex() ? second : first;
        // With both numbers at 1, the voice in the lower slot becomes 5 and the other stays 1, so
        // the two can be told apart again.
        raised->ChangeVoice(transaction, std::uint8_t(a + 4));
    }
    RecomputeStemExtents();
}

// Gives each selected voice a slice of its own, spread around this one between a third of the way
// to the previous slice and a third of the way to the next. Without a neighbour, position 0 or
// kBarEnd stands in for it.
void CVerticalEventChunk::SplitSelectedVoices(CEditTransaction& transaction) {
    CMeasure* measure = GetMeasure();
    if (!measure) return;
    auto* previous = static_cast<CVerticalEventChunk*>(FindSliceInMeasures(false, false, true));
    auto* next = static_cast<CVerticalEventChunk*>(FindSliceInMeasures(true, false, true));
    const std::int32_t p = previous ? previous->GetPosition() : 0;
    const std::int32_t n = next ? next->GetPosition() : kBarEnd;
    const std::int32_t c = 2 * GetPosition();
    // With neighbours at 0 and 600 and this slice at 300, lo is (0 + 600) / 3 = 200 and hi is (600
    // + 600) / 3 = 400. Two voices then get 200 and 300, four get 200, 250, 300 and 350.
    const std::int32_t lo = (p + c) / 3, hi = (n + c) / 3;
    std::array<int, 4> slots{};
    const int count = OrderedVoiceSlots(slots);
    std::array<CDurationChunk*, 4> chunks{};
    // The voices are taken down in order before any of them moves, because each MoveToSlice
    // changes the slots being read.
    for (int k = 0; k < count; ++k) chunks[std::size_t(k)] = voices_[std::size_t(slots[std::size_t(k)])];
    for (int k = 0; k < count; ++k) {
        CDurationChunk* chunk = chunks[std::size_t(k)];
        // An unselected voice still uses up its share k of the range, so the places of the others
        // do not depend on what is selected.
        if (!chunk || !chunk->IsSelected()) continue;
        CVerticalEventChunk* slice =
            InsertVerticalEventChunk(transaction, measure, lo + (hi - lo) * k / count);
        if (!slice) continue;
        chunk->MoveToSlice(transaction, slice);
        MoveTo(transaction, GetPosition());
        slice->MoveTo(transaction, slice->GetPosition());
        MoveTo(transaction, GetPosition());
    }
}

// Returns the lowest slot still occupied, or -1 once no voice is left and the slice itself has
// been deleted. The loop runs over a copy of the slots, since deleting a voice can empty its slot
// meanwhile.
int CVerticalEventChunk::DeleteSelectedVoices(CEditTransaction& transaction) {
    for (CDurationChunk* c : std::array<CDurationChunk*, kSlots>(voices_))
        if (c && c->IsSelected()) c->Delete(transaction);
    if (arpeggio_ && arpeggio_->IsSelected()) arpeggio_->Delete(transaction);
    for (int slot = 0; slot < kSlots; ++slot)
        if (voices_[std::size_t(slot)]) return slot;
    Delete(transaction);
    return -1;
}

// Sets marks, not the selection. Voices in slots that are not listed lose their mark only when
// EXCLUSIVE is set, and listed slots that are empty are passed over.
void CVerticalEventChunk::SelectVoices(const int* slots, int count, bool exclusive) {
    bool any = false;
    for (int slot = 0; slot < kSlots; ++slot) {
        CDurationChunk* c = voices_[std::size_t(slot)];
        if (!c) continue;
        const bool listed = std::find(slots, slots + count, slot) != slots + count;
        if (listed) {
            c->SetMarked(true);
            any = true;
        } else if (exclusive) {
            c->SetMarked(false);
        }
    }
    // The qualified call runs the base version alone, so no override in the slice can touch the
    // marks just given to the voices. The mark of the slice is only set here, not cleared.
    if (any) CMeasureChunk::SetMarked(true);
}

void CVerticalEventChunk::ChangeGrace(CEditTransaction& transaction, bool grace) {
    transaction.Add(std::make_unique<COpVeGrace>(this, grace));
}

// Averages over note heads, not over chords, and rounds towards zero: 60 and 71 give 65. Voices
// that are no chords add nothing, and without a head the result is 0.
std::int32_t CVerticalEventChunk::GetAverageVelocity() const {
    std::int64_t sum = 0;
    int count = 0;
    for (const CDurationChunk* c : voices_)
        if (auto* chord = dynamic_cast<const CStemChunk*>(c))
            for (const CNoteChunk* head : chord->GetNotes()) {
                sum += head->GetVelocity();
                ++count;
            }
    return count ? std::int32_t(sum / count) : 0;
}

int CVerticalEventChunk::CountNoteHeads() const {
    int count = 0;
    for (const CDurationChunk* c : voices_)
        if (auto* chord = dynamic_cast<const CStemChunk*>(c)) count += chord->GetNoteCount();
    return count;
}

// Works on a copy of the slots, so a voice that changes slot while it moves is neither skipped nor
// moved twice.
void CVerticalEventChunk::ShiftSelectedVoices(CEditTransaction& transaction, std::int32_t steps,
                                              int staffShift) {
    for (CDurationChunk* c : std::array<CDurationChunk*, kSlots>(voices_))
        if (c && c->IsSelected()) c->MoveVertically(transaction, steps, staffShift);
}

// Adds to the caller's totals without resetting them, so the widths can be gathered over several
// slices before one division.
void CVerticalEventChunk::SumHeadImageWidths(std::int64_t& total, int& count) const {
    for (const CDurationChunk* c : voices_)
        if (auto* chord = dynamic_cast<const CStemChunk*>(c)) chord->SumRecognisedHeadWidths(total, count);
}

// The first voice with a region sets both edges whatever the caller passed in, and later ones
// widen them. On false, LEFT and RIGHT are untouched and must not be read as a result.
bool CVerticalEventChunk::GetRecognisedSpan(std::int32_t& left, std::int32_t& right) const {
    bool any = false;
    for (const CDurationChunk* c : voices_) {
        // A chord's edges are those of its recognised heads.
        if (!c || !c->HasRecognisedRegion()) continue;
        left = any ? std::min(left, c->GetImageLeft()) : c->GetImageLeft();
        right = any ? std::max(right, c->GetImageRight()) : c->GetImageRight();
        any = true;
    }
    return any;
}

// BEST is a squared distance that goes in and out: only a head strictly nearer than it is
// returned, so a caller can carry one value through many slices. Null means that nothing here was
// nearer.
ly::INoteChunk* CVerticalEventChunk::FindNearestRecognisedHead(std::int32_t x, std::int32_t y,
                                                               std::int64_t& best) const {
    CNoteChunk* nearest = nullptr;
    for (const CDurationChunk* c : voices_) {
        const auto* chord = dynamic_cast<const CStemChunk*>(c);
        if (!chord) continue;
        for (CNoteChunk* head : chord->GetNotes()) {
            const ImageRegion& r = head->GetImageRegion();
            if (r.pageIndex < 0) continue;
            // Widened before the sum, so large coordinates cannot overflow. A region from 10 to 20
            // and 30 to 40 has its centre at 15, 35; the point 18, 39 gives -3 and -4, a distance
            // of 25.
            const std::int64_t dx = (std::int64_t(r.left) + r.right) / 2 - x;
            const std::int64_t dy = (std::int64_t(r.top) + r.bottom) / 2 - y;
            const std::int64_t distance = dx * dx + dy * dy;
            if (distance < best) {
                best = distance;
                nearest = head;
            }
        }
    }
    return nearest;
}

bool CVerticalEventChunk::CanMergeInto(const ly::IVerticalEventChunk& other) const {
    auto* slice = dynamic_cast<const CVerticalEventChunk*>(&other);
    return slice && slice != this && CanMergeWith(*slice);
}

// Lyrics go first, then the voices. A syllable moves only into a verse that is empty in the
// target, so text already there wins and this slice keeps its own. Nothing here checks
// CanMergeInto or deletes this slice afterwards.
void CVerticalEventChunk::MergeInto(CEditTransaction& transaction, ly::IVerticalEventChunk& other) {
    auto* slice = dynamic_cast<CVerticalEventChunk*>(&other);
    if (!slice || slice == this) return;
    for (int verse = 0; verse < int(lyrics_.size()); ++verse) {
        // A copy, because the slice's own entry is replaced below.
        const LyricSyllable syllable = lyrics_[std::size_t(verse)];
        if (syllable.empty || !slice->GetLyric(verse).empty) continue;
        slice->ChangeLyric(transaction, verse, syllable);
        ChangeLyric(transaction, verse, LyricSyllable(std::string(), ' ', verse));
    }
    MergeAllVoicesInto(transaction, *slice);
}

// Every chord gets the same running DISTANCE and answers only with a head nearer than that, so the
// last answer is the nearest of all. When nothing is hit, DISTANCE stays INT64_MAX.
CNoteChunk* CVerticalEventChunk::FindNearestStemHit(POINT point, bool leftOfHead, bool belowSide,
                                                    std::int64_t& distance) const {
    distance = INT64_MAX;
    CNoteChunk* nearest = nullptr;
    for (const CDurationChunk* c : voices_)
        if (auto* chord = dynamic_cast<const CStemChunk*>(c))
            if (CNoteChunk* head = chord->FindNearestRecognisedHead(point, leftOfHead, belowSide, distance))
                nearest = head;
    return nearest;
}

// The heads are walked in a copy of the chord's list, which an edit may rearrange.
void CVerticalEventChunk::SetVelocity(CEditTransaction& transaction, int velocity) {
    for (CDurationChunk* c : voices_)
        if (auto* chord = dynamic_cast<CStemChunk*>(c))
            for (CNoteChunk* head : std::vector<CNoteChunk*>(chord->GetNotes()))
                head->ChangeVelocity(transaction, velocity);
}

// In mode 0x10 the tools named here and the two tool ranges get a final answer; other tools fall
// through to the mode bits 0x1000 and 0x2000, either of which accepts.
bool CVerticalEventChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    constexpr int kRitenuto = 16526, kAccelerando = 16527, kDecel = 16552, kLyric = 16530;
    // The Ctrl toggle's search for a symbol passes over slices.
    if (extra & ly::kToolForce) return false;
    if (mode & 0x10) {
        if (tool == kRitenuto || tool == kAccelerando || tool == kDecel) return true;
        if (tool == kLyric) return !grace_ && !(GetMeasure() && GetMeasure()->IsOnOssiaStaff());
        const bool free = FirstFreeVoiceSlot() >= 0;
        // Needs a free slot, and on a grace slice a tool from 16404 to 16406 as well: 16405 is
        // taken there, 16402 is not.
        if (tool >= 16400 && tool <= 16408) return free && (!grace_ || (tool >= 16404 && tool <= 16406));
        // A refusal stated for rests is final.
        if (tool >= 16422 && tool <= 16430) return !grace_ && free;
    }
    return (mode & 0x1000) ? true : (mode & 0x2000) != 0;
}

void CVerticalEventChunk::ChangeLyric(CEditTransaction& transaction, int verse,
                                      const LyricSyllable& syllable) {
    ly::EditScope scope(transaction, kSetLyricName);
    transaction.Add(std::make_unique<COpVeLyric>(this, verse, syllable));
}

void CVerticalEventChunk::ChangeLyricText(CEditTransaction& transaction, int verse, const std::string& text,
                                          char separator) {
    ChangeLyric(transaction, verse, LyricSyllable(text, separator, verse));
}

// Builds a complete copy first and only then decides whether its voices join a slice close by.
// Null means no measure, no new slice, or a copy whose voices all went into the neighbour.
CMeasureChunk* CVerticalEventChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                              CPasteAssociationsMap& map, PasteOptions* options,
                                              std::int32_t offset) {
    std::int64_t where = std::int64_t(GetPosition()) + offset;
    CMeasure* measure = PasteTarget(target, where);
    if (!measure) return nullptr;
    const std::int32_t position = std::int32_t(where);
    ly::EditScope scope(transaction, 0);
    // The nearest slice is looked for before the copy is inserted, since the copy would otherwise
    // find itself at distance 0.
    CVerticalEventChunk* nearest = nullptr;
    for (CMeasureChunk* chunk : measure->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
            slice && (!nearest || std::abs(slice->GetPosition() - position) <
                                      std::abs(nearest->GetPosition() - position)))
            nearest = slice;
    CVerticalEventChunk* copy = InsertVerticalEventChunk(transaction, measure, position);
    if (!copy) return nullptr;
    map.MapToPastedObject(GetObjectId(), copy);
    if (grace_) copy->ChangeGrace(transaction, true);
    for (int slot = 0; slot < kSlots; ++slot)
        if (CDurationChunk* voice = voices_[std::size_t(slot)])
            voice->PasteCopy(*copy, slot, transaction, map, options);
    if (arpeggio_) arpeggio_->PasteInto(copy, transaction, map);
    for (int verse = 0; verse < int(lyrics_.size()); ++verse)
        copy->ChangeLyric(transaction, verse, lyrics_[std::size_t(verse)]);
    // Only slices with the same grace flag join, and the gap is exclusive: with a gap of 40, a
    // copy at 500 joins a slice at 470 but not one at 460.
    if (nearest && nearest->IsGrace() == grace_ &&
        std::abs(nearest->GetPosition() - position) < measure->GetMinSliceGapPos()) {
        copy->MergeAllVoicesInto(transaction, *nearest);
        if (!copy->HasVoices()) {
            // The map lets go of the copy before it is deleted, so later pastes cannot be linked
            // to it.
            map.ForgetPastedObject(GetObjectId());
            copy->Delete(transaction);
            return nullptr;
        }
    }
    return copy;
}

// Voices, lyrics and arpeggio are dealt with before the base class removes the slice, all in one
// edit scope.
bool CVerticalEventChunk::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kDeleteName);
    for (CDurationChunk* c : std::array<CDurationChunk*, kSlots>(voices_))
        if (c) c->Delete(transaction);
    // The lyric edits write each syllable over itself, so they change nothing now and serve only
    // to leave entries in the undo list; without such a list they are skipped.
    if (transaction.HasUndoList()) {
        ChangeGrace(transaction, false);
        for (int verse = 0; verse < int(lyrics_.size()); ++verse)
            ChangeLyric(transaction, verse, lyrics_[std::size_t(verse)]);
    }
    if (arpeggio_) arpeggio_->Delete(transaction);
    return CMeasureChunk::Delete(transaction);
}
