// Notes and rests inserted at a time of a measure, the velocity passes over its slices and the
// bulk deletions and resets of its content.
#include <algorithm>
#include <cmath>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

namespace {

constexpr int kDefaultVelocity = 85;

ly::INewSymbolFactory* Factory() { return ly::GetService<ly::NewSymbolFactoryService>(); }

// True only when the tag matches and the chunk also yields a slice, so callers may use
// AsVerticalEvent() without testing it again.
bool IsSlice(const CMeasureChunk& chunk) {
    return chunk.GetTypeTag() == tags::kVertical && chunk.AsVerticalEvent();
}

// A slice whose velocity means something: it holds a chord (a slice of rests has none).
bool HasChord(const CMeasureChunk& chunk) {
    return IsSlice(chunk) && chunk.AsVerticalEvent()->CountVoices(true) > 0;
}

// Goes by the voice each chunk reports, not by the slot number it sits in.
bool VoiceTaken(const ly::IVerticalEventChunk& slice, int voice) {
    for (int slot = 0; slot < 4; ++slot)
        if (const ly::IDurationChunk* chunk = slice.GetSlotChunk(slot); chunk && chunk->GetVoice() == voice)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- notes and rests at a time

void CMeasure::DecodeDurationMask(int mask, int& type, int& dots) {
    // The highest set bit from 10 down to 2 gives the type as 11 minus its position, and each set
    // bit directly below it adds a dot. A mask of 512 is bit 9, so type 2 without dots; 768 (bits
    // 9 and 8) is type 2 with one dot. A mask with none of those bits keeps type 4, no dots.
    type = 4;
    dots = 0;
    for (int bit = 10; bit >= 2; --bit) {
        if (!(mask & (1 << bit))) continue;
        type = 11 - bit;
        // The run ends at the first clear bit and whatever lies below that is ignored: 640 (bits 9
        // and 7) gives type 2 with no dot.
        for (int below = bit - 1; below >= 0 && (mask & (1 << below)); --below) ++dots;
        return;
    }
}

CMeasureChunk* CMeasure::FindOrInsertSliceAt(CEditTransaction& transaction, double fraction, bool backwards) {
    // Rounded up to a whole time unit: half of a bar of length 1001 asks for 501. A slice is
    // reused only if it starts at exactly this time.
    const auto time = std::int32_t(std::ceil(double(GetBarLength()) * fraction));
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        // The direction matters only when several slices start at that time: forwards returns the
        // first of them, backwards the last.
        CMeasureChunk* chunk = chunks_[backwards ? chunks_.size() - 1 - i : i];
        if (IsSlice(*chunk) && chunk->AsVerticalEvent()->GetStartTime() == time) return chunk;
    }
    ly::INewSymbolFactory* factory = Factory();
    // The position goes along twice, as a share of 32768 (0.5 becomes 16384) and as the rounded
    // time.
    return factory ? factory->InsertSlice(transaction, this, std::int32_t(fraction * 32768), time) : nullptr;
}

CScoreObject* CMeasure::InsertRestAtTime(CEditTransaction& transaction, double fraction, int mask,
                                         int voice) {
    ly::INewSymbolFactory* factory = Factory();
    if (!factory) return nullptr;
    int type = 0, dots = 0;
    DecodeDurationMask(mask, type, dots);
    CMeasureChunk* slice = FindOrInsertSliceAt(transaction, fraction, false);
    // A voice holds one chunk per slice, so a rest is refused where the voice already has
    // something.
    if (!slice || VoiceTaken(*slice->AsVerticalEvent(), voice)) return nullptr;
    const std::int32_t start = slice->AsVerticalEvent()->GetStartTime();
    CScoreObject* rest = factory->InsertRest(transaction, slice, voice, type, dots);
    // Adding the rest retimes the bar, which puts a slice of long rests alone at the bar's
    // start; the rest keeps the time it was asked for.
    if (rest) slice->AsVerticalEvent()->SetStartTime(start);
    return rest;
}

CScoreObject* CMeasure::InsertNoteAtTime(CEditTransaction& transaction, int pitch, double fraction, int mask,
                                         int voice) {
    ly::INewSymbolFactory* factory = Factory();
    if (!factory) return nullptr;
    int type = 0, dots = 0;
    DecodeDurationMask(mask, type, dots);
    // Unlike a rest, a note is passed on even when its voice is already in the slice; the factory
    // gets the last slice at that time.
    CMeasureChunk* slice = FindOrInsertSliceAt(transaction, fraction, true);
    return slice ? factory->InsertNote(transaction, slice, voice, type, dots, pitch) : nullptr;
}

CScoreObject* CMeasure::InsertMidBarRest(CEditTransaction& transaction) {
    // Halfway through the bar, mask 512 (type 2, no dots), voice 0.
    return InsertRestAtTime(transaction, 0.5, 512, 0);
}

// ---------------------------------------------------------------- velocities

bool CMeasure::CompressVelocities(CEditTransaction& transaction, double factor) {
    // Written as a negated range so that a NaN factor is refused too, along with 0 and 1.
    if (!(factor > 0.0 && factor < 1.0)) return false;
    std::int32_t low = 127, high = 0;
    for (CMeasureChunk* chunk : chunks_)
        if (HasChord(*chunk)) {
            const std::int32_t v = chunk->AsVerticalEvent()->GetAverageVelocity();
            low = std::min(low, v);
            high = std::max(high, v);
        }
    // Covers two cases: all chords at one velocity, and no chord at all, where low and high keep
    // their opposite starting values 127 and 0.
    if (low >= high) return false;
    // The midpoint of the two extremes, not the mean over the slices, so the number of loud or
    // quiet chords has no influence.
    const std::int32_t middle = (low + high) / 2;
    bool changed = false;
    for (CMeasureChunk* chunk : ChunkList(chunks_)) {
        if (!HasChord(*chunk)) continue;
        ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent();
        const std::int32_t v = slice->GetAverageVelocity();
        // The factor is the share of the distance to the middle that is taken away. With extremes
        // 40 and 100 the middle is 70, and at factor 0.5 the 40 gains 15 and becomes 55.
        const std::int32_t to = std::clamp(v + std::int32_t((middle - v) * factor + 0.5), 0, 127);
        if (to == v) continue;
        slice->SetVelocity(transaction, to);
        changed = true;
    }
    return changed;
}

bool CMeasure::SetDefaultVelocity(CEditTransaction& transaction) {
    bool changed = false;
    for (CMeasureChunk* chunk : ChunkList(chunks_)) {
        // Slices that already average the default are passed over, so the result is true only if
        // some slice was written.
        if (!HasChord(*chunk) || chunk->AsVerticalEvent()->GetAverageVelocity() == kDefaultVelocity) continue;
        chunk->AsVerticalEvent()->SetVelocity(transaction, kDefaultVelocity);
        changed = true;
    }
    return changed;
}

void CMeasure::DeleteAllVerticals(CEditTransaction& transaction) {
    // A deleted slice may take chunks of the copy with it (the pieces of its ties): each is
    // looked at only while the measure still holds it.
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        if (IndexOf(chunk) >= 0 && chunk->GetTypeTag() == tags::kVertical) chunk->Delete(transaction);
}

// ---------------------------------------------------------------- bulk edits

void CMeasure::DeleteVoice(CEditTransaction& transaction, int voice) {
    // Walks a copy because deletions change chunks_ underneath; a chunk of the copy is used only
    // after IndexOf confirms that the measure still has it.
    for (CMeasureChunk* chunk : ChunkList(chunks_)) {
        if (IndexOf(chunk) < 0 || !IsSlice(*chunk)) continue;
        ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent();
        for (int slot = 0; slot < 4; ++slot)
            if (ly::IDurationChunk* held = slice->GetSlotChunk(slot); held && held->GetVoice() == voice)
                if (auto* deleted = dynamic_cast<CChunk*>(held)) deleted->Delete(transaction);
        // Membership is asked again first, in case the deletions above took the slice out. A slice
        // without any voice goes, including one that was empty before.
        if (IndexOf(chunk) >= 0 && slice->CountVoices(false) == 0) chunk->Delete(transaction);
    }
}

// Matches by type tag alone; an empty list of kept tags clears out every chunk.
void CMeasure::DeleteChunksExcept(CEditTransaction& transaction, const std::vector<TypeTag>& kept) {
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        if (IndexOf(chunk) >= 0 && std::find(kept.begin(), kept.end(), chunk->GetTypeTag()) == kept.end())
            chunk->Delete(transaction);
    MakeRepeatLast(transaction, false);
}

void CMeasure::ShowAll() {
    for (CMeasureChunk* chunk : chunks_) chunk->ShowWithDependents();
    if (key_) key_->Show();
    highlighted_ = false;
}

void CMeasure::RelinkTies(CEditTransaction& transaction) {
    // The slices first: a tie that goes takes its pieces out of the chunk list.
    std::vector<ly::IVerticalEventChunk*> slices;
    for (CMeasureChunk* chunk : chunks_)
        if (auto* slice = dynamic_cast<ly::IVerticalEventChunk*>(chunk)) slices.push_back(slice);
    // These pointers are not checked again, so the pass may remove tie pieces but must leave the
    // collected slices alive.
    for (ly::IVerticalEventChunk* slice : slices) slice->RunStemNotePass(transaction);
}

void CMeasure::DeselectAll() {
    for (CMeasureChunk* chunk : chunks_) chunk->Deselect();
    if (key_) key_->Deselect();
    wholeSelected_ = false;
}
