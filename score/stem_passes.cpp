// The passes over the stems, voices, articulations and durations of the music: each measure applies
// one slice or voice edit to its slices, the staff to its measures, the grid to its staves and the
// part to its grid.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/passes.h"
#include "score/performance_seams.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The duration interface has no selection query, so the chunk is cross-cast to its score object. A
// null chunk, or one that is no score object, counts as unselected.
bool IsSelected(const ly::IDurationChunk* chunk) {
    auto* object = dynamic_cast<const CScoreObject*>(chunk);
    return object && object->IsSelected();
}

// The voice chunks of the measure's slices, taken before any of them changes.
std::vector<ly::IDurationChunk*> VoiceChunks(const ChunkList& chunks, bool selectedOnly) {
    // The order is slice by slice, and slots 0 to 3 within each slice. Chords and rests are both
    // taken, so callers that want chords alone test IsStem themselves.
    std::vector<ly::IDurationChunk*> voices;
    for (CMeasureChunk* chunk : chunks)
        if (ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent())
            for (int slot = 0; slot < 4; ++slot)
                if (ly::IDurationChunk* voice = slice->GetSlotChunk(slot);
                    voice && (!selectedOnly || IsSelected(voice)))
                    voices.push_back(voice);
    return voices;
}

// The slices of the measure, in position order, taken before any of them changes.
std::vector<CMeasureChunk*> Slices(const ChunkList& chunks) {
    std::vector<CMeasureChunk*> slices;
    for (CMeasureChunk* chunk : chunks)
        if (chunk->AsVerticalEvent()) slices.push_back(chunk);
    return slices;
}

// The chunk must be a vertical event, as those from Slices are, because the result of
// AsVerticalEvent is used unchecked. A selected slice counts as well as any selected part in it
// (tag 0).
bool SliceHasSelection(const CMeasureChunk& chunk) {
    return chunk.IsSelected() || chunk.AsVerticalEvent()->HasSelectedParts(0);
}

}  // namespace

// ---------------------------------------------------------------- measure

void CMeasure::RecomputeStemExtents() {
    for (CMeasureChunk* chunk : chunks_)
        if (ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent()) slice->RecomputeStemExtents();
}

// Goes through ISliceBase and not AsVerticalEvent, so a visiting slice contributes the voices of
// its host. Rests are left out, and chunks without a voice slice are skipped.
void CMeasure::ApplyToVerticals(ly::IMidiPerformanceGroup& group) {
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        if (auto* base = dynamic_cast<ly::ISliceBase*>(chunk))
            if (ly::IVerticalEventChunk* slice = base->GetVoiceSlice())
                for (int slot = 0; slot < 4; ++slot)
                    if (ly::IDurationChunk* voice = slice->GetSlotChunk(slot); voice && voice->IsStem())
                        group.CollectNotes(*voice);
}

// The two flags choose by kind: a chord is changed only with STEMS, a rest only with RESTS. With
// both false nothing is recorded.
void CMeasure::SetDurationParam(CEditTransaction& transaction, int index, std::int32_t value, bool stems,
                                bool rests) {
    for (ly::IDurationChunk* voice : VoiceChunks(chunks_, false))
        if (voice->IsStem() ? stems : rests) voice->ChangeParam(transaction, index, value);
}

void CMeasure::SetArpeggioStyle(CEditTransaction& transaction, int style) {
    // The list was taken beforehand, and an edit may remove a slice that is still on it. IndexOf
    // must therefore come first, before the chunk itself is used; the other slice passes keep the
    // same order.
    for (CMeasureChunk* chunk : Slices(chunks_))
        if (IndexOf(chunk) >= 0) chunk->AsVerticalEvent()->SetArpeggioStyle(transaction, style);
}

// The selection test leaves out slices without selected parts. Within a slice, the first two
// selected voices exchange their numbers.
void CMeasure::SwapSelectedVoices(CEditTransaction& transaction) {
    for (CMeasureChunk* chunk : Slices(chunks_))
        if (IndexOf(chunk) >= 0 && chunk->AsVerticalEvent()->HasSelectedParts(0))
            chunk->AsVerticalEvent()->SwapSelectedVoices(transaction);
}

void CMeasure::ToggleSelectedStemParam(CEditTransaction& transaction) {
    for (CMeasureChunk* chunk : Slices(chunks_))
        if (IndexOf(chunk) >= 0 && chunk->AsVerticalEvent()->HasSelectedParts(0))
            chunk->AsVerticalEvent()->ToggleSelectedStemsFlag(transaction);
}

// There is no selection test here: every slice is asked, and the slice itself picks its selected
// stems. SetSelectedArticulation works the same way.
void CMeasure::ClearSelectedArticulations(CEditTransaction& transaction) {
    for (CMeasureChunk* chunk : Slices(chunks_))
        if (IndexOf(chunk) >= 0) chunk->AsVerticalEvent()->ResetSelectedStems(transaction);
}

void CMeasure::SetSelectedArticulation(CEditTransaction& transaction, int kind, bool on) {
    for (CMeasureChunk* chunk : Slices(chunks_))
        if (IndexOf(chunk) >= 0)
            chunk->AsVerticalEvent()->ChangeSelectedStemsArticulation(transaction, kind, on);
}

bool CMeasure::FlipSelectedStems(CEditTransaction& transaction) {
    bool flipped = false;
    // Without force a beamed stem keeps its direction, so a selection of beamed stems alone
    // answers false. The loop does not stop at the first flip, since every selected stem needs its
    // turn.
    for (ly::IDurationChunk* voice : VoiceChunks(chunks_, true))
        if (voice->IsStem() && voice->FlipStemDirection(transaction, false)) flipped = true;
    return flipped;
}

// Splitting adds a new chord to the slice. Because the voices are collected first, that chord is
// not met again and split a second time.
void CMeasure::SplitSelectedStems(CEditTransaction& transaction) {
    for (ly::IDurationChunk* voice : VoiceChunks(chunks_, true))
        if (voice->IsStem()) voice->SplitChord(transaction);
}

// Selected rests lose their permanent voice too, as there is no stem test here.
void CMeasure::SetDefaultVoiceOfSelection(CEditTransaction& transaction) {
    for (ly::IDurationChunk* voice : VoiceChunks(chunks_, true)) voice->ClearPermanentVoice(transaction);
}

namespace {

// Deletes the slices of the list that hold no voice any more.
void DeleteEmptySlices(CMeasure& measure, const std::vector<CMeasureChunk*>& slices,
                       CEditTransaction& transaction) {
    // CountVoices(false) counts rests as well as chords, so a slice holding only a rest is kept.
    for (CMeasureChunk* chunk : slices)
        if (measure.IndexOf(chunk) >= 0 && chunk->AsVerticalEvent()->CountVoices(false) == 0)
            chunk->Delete(transaction);
}

}  // namespace

// Each run of neighbouring selected slices is gathered into its first slice. With slices A, B, C
// and D, all selected but C, B merges into A, C ends the run, and D becomes the target of a new
// one.
void CMeasure::JoinSelectedSlices(CEditTransaction& transaction) {
    const std::vector<CMeasureChunk*> slices = Slices(chunks_);
    ly::IVerticalEventChunk* target = nullptr;
    for (CMeasureChunk* chunk : slices) {
        ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent();
        if (!SliceHasSelection(*chunk)) {
            // An unselected slice breaks the run, so selected slices on either side of it are
            // never merged across it.
            target = nullptr;
            continue;
        }
        // A slice that cannot join the run starts a run of its own.
        if (target && target->IsGraceSlice() == slice->IsGraceSlice() && slice->CanMergeInto(*target)) {
            // The target stays the same after a merge, so the next slice is checked against the
            // voices already gathered there. Four single voices can share one slice; a fifth
            // starts a new run.
            slice->MergeInto(transaction, *target);
            continue;
        }
        target = slice;
    }
    // Merged slices are left empty in the measure until the loop is over, because the loop still
    // goes through the list that names them.
    DeleteEmptySlices(*this, slices, transaction);
}

// A slice with a single voice is passed over, since that voice already stands alone. Where every
// voice was selected, the old slice ends up empty and the last step deletes it.
void CMeasure::SplitSelectedSlices(CEditTransaction& transaction) {
    const std::vector<CMeasureChunk*> slices = Slices(chunks_);
    for (CMeasureChunk* chunk : slices)
        if (IndexOf(chunk) >= 0 && SliceHasSelection(*chunk) &&
            chunk->AsVerticalEvent()->CountVoices(false) > 1)
            chunk->AsVerticalEvent()->SplitSelectedVoices(transaction);
    DeleteEmptySlices(*this, slices, transaction);
}

// Takes no transaction, unlike DeleteEmptySlices. It walks the list from Slices because
// RemoveChunk changes the measure's own chunk list.
void CMeasure::DeleteEmptyVerticals() {
    for (CMeasureChunk* chunk : Slices(chunks_))
        if (chunk->AsVerticalEvent()->CountVoices(false) == 0) RemoveChunk(chunk, true, nullptr);
}

// Finds the smallest division of a quarter that fits every chord and rest of the measure.
// Divisions of 2, 3 and 4 give 12; a measure without voices gives 1.
std::int32_t CMeasure::GetSubdivisionLcm() const {
    std::int64_t lcm = 1;
    for (ly::IDurationChunk* voice : VoiceChunks(chunks_, false)) {
        const std::int64_t division = voice->GetDivisionCount();
        // Both operands fit in 32 bits, so their multiple cannot overflow the 64-bit arithmetic
        // before it is capped at INT32_MAX. Divisions of 0 or less are ignored.
        if (division > 0) lcm = std::min<std::int64_t>(std::lcm(lcm, division), INT32_MAX);
    }
    return std::int32_t(lcm);
}

// ---------------------------------------------------------------- staff

void CStaff::MarkVoices(const int* voices, int count, bool flag) {
    static const int kEveryVoice[] = {0, 1, 2, 3};
    // A -1 anywhere in the list stands for all voices: {0, -1} is replaced by {0, 1, 2, 3}. A null
    // list is passed on as it is, and then only long symbols with voice -1 are marked.
    const bool every = voices && std::find(voices, voices + count, -1) != voices + count;
    const int* listed = every ? kEveryVoice : voices;
    const int listedCount = every ? 4 : count;
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        measure->MarkVoices(listed, listedCount, flag, false);
        // The bar's time signature belongs to no voice, so it is marked whatever the list holds.
        if (ly::IMeasureBar* bar = measure->GetBar())
            if (CChunk* time = bar->GetTimeSignatureChunk()) time->SetMarked(true);
    }
    // A symbol of no particular voice (-1) goes with any list.
    for (CScoreObject* symbol : longChunks_)
        if (auto* data = dynamic_cast<ly::ILongChunkData*>(symbol))
            if (every || data->GetVoice() == -1 ||
                (voices && std::find(voices, voices + count, data->GetVoice()) != voices + count))
                symbol->SetMarked(true);
}

bool CStaff::FlipSelectedStems(CEditTransaction& transaction) {
    const bool flipped =
        ly::RunOnAll(measures_, [&](CMeasure& measure) { return measure.FlipSelectedStems(transaction); });
    // The refresh runs once, after the flips of all measures, and only when a stem really changed
    // direction. It is started from the first measure.
    if (flipped)
        if (CMeasure* first = GetFirstMeasure()) first->RefreshVerticals(transaction, false, false);
    return flipped;
}

void CStaff::SplitSelectedStems(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SplitSelectedStems(transaction);
}

void CStaff::SetDefaultVoiceOfSelection(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SetDefaultVoiceOfSelection(transaction);
}

// Stems of length 0 are left out, because AlignSelectedStems reads the direction from the sign of
// the length.
std::vector<ly::IDurationChunk*> CStaff::SelectedStemmedChords() const {
    std::vector<ly::IDurationChunk*> stems;
    for (const CMeasure* measure : measures_)
        if (measure)
            for (ly::IDurationChunk* voice : VoiceChunks(measure->GetChunks(), true))
                if (voice->IsStem() && voice->GetStemLength() != 0) stems.push_back(voice);
    return stems;
}

void CStaff::AlignSelectedStems(CEditTransaction& transaction, bool group) {
    const std::vector<ly::IDurationChunk*> stems = SelectedStemmedChords();
    // Without a group there is no common tip to align to, so each stem goes back to its default
    // length.
    if (!group) {
        for (ly::IDurationChunk* stem : stems) stem->ResetStemLength(transaction);
        return;
    }
    // The two directions are gathered apart: positive lengths look for the highest upper end,
    // negative ones for the lowest lower end. Argument 1 asks for the stem's own length, not the
    // beam's. Upward tips at 1024 and 1536 (steps 4 and 6) both end at 1536.
    std::int32_t highest = INT32_MIN, lowest = INT32_MAX;
    for (const ly::IDurationChunk* stem : stems) {
        if (stem->GetStemLength() > 0)
            highest = std::max(highest, stem->GetUpperPos(1));
        else
            lowest = std::min(lowest, stem->GetLowerPos(1));
    }
    // The starting extremes never reach a stem, since any stem that reads one of the two values
    // has also contributed to it in the loop before.
    for (ly::IDurationChunk* stem : stems)
        stem->MoveStemTip(transaction, stem->GetStemLength() > 0 ? highest : lowest);
}

void CStaff::SwapSelectedStems(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SwapSelectedVoices(transaction);
}

// Ends in ToggleSelectedStemsFlag of the slices, which toggles stem parameter 5 of each selected
// stem.
void CStaff::FlipHalfBeams(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure) measure->ToggleSelectedStemParam(transaction);
}

void CStaff::DeleteSelectedArticulations(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure) measure->ClearSelectedArticulations(transaction);
}

// ABOVE travels through the measure's parameter ON to the slice, where it again chooses the side
// of the articulation.
void CStaff::ChangeSelectedArticulations(CEditTransaction& transaction, int kind, bool above) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SetSelectedArticulation(transaction, kind, above);
}

void CStaff::SetDurationParamAll(CEditTransaction& transaction, int index, std::int32_t value, bool stems,
                                 bool rests) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SetDurationParam(transaction, index, value, stems, rests);
}

void CStaff::SetArpeggioStyleAll(CEditTransaction& transaction, int style) {
    for (CMeasure* measure : measures_)
        if (measure) measure->SetArpeggioStyle(transaction, style);
}

// STAFFSHIFT is +1 towards the staff below and -1 towards the one above, and 0 keeps the staff.
void CStaff::ShiftSelectedPitches(CEditTransaction& transaction, std::int32_t steps, int staffShift) {
    for (CMeasure* measure : measures_)
        if (measure) measure->ShiftSelectedPitches(transaction, steps, staffShift);
}

namespace {

// An operand of 0 or less counts as absent and the other is returned, so Lcm(0, 6) is 6 while
// Lcm(4, 6) is 12. As in the measure, the result is capped at INT32_MAX.
std::int32_t Lcm(std::int32_t a, std::int32_t b) {
    if (a <= 0 || b <= 0) return a > 0 ? a : b;
    return std::int32_t(std::min<std::int64_t>(std::lcm(std::int64_t(a), std::int64_t(b)), INT32_MAX));
}

}  // namespace

std::int32_t CStaff::GetDurationLcm() const {
    std::int32_t lcm = 1;
    for (const CMeasure* measure : measures_)
        if (measure) lcm = Lcm(lcm, measure->GetSubdivisionLcm());
    return lcm;
}

// ---------------------------------------------------------------- grid

bool CSystemManager::FlipSelectedStems(CEditTransaction& transaction) {
    return ly::RunOnAll(staves_, [&](CStaff& staff) { return staff.FlipSelectedStems(transaction); });
}

// Leads to SplitChord for each selected chord, which divides its heads between two chords. Putting
// voices into slices of their own is the work of CMeasure::SplitSelectedSlices.
void CSystemManager::SplitSelectedVoices(CEditTransaction& transaction) {
    for (CStaff* staff : staves_)
        if (staff) staff->SplitSelectedStems(transaction);
}

void CSystemManager::SwapSelectedStems(CEditTransaction& transaction) {
    for (CStaff* staff : staves_)
        if (staff) staff->SwapSelectedStems(transaction);
}

void CSystemManager::AlignSelectedStems(CEditTransaction& transaction) {
    // The stems are counted over all staves before any is moved, because the total decides the
    // mode: a single stem gets its default length, two or more are aligned. The common tips are
    // still worked out staff by staff, so stems in different staves do not share one.
    int count = 0;
    for (const CStaff* staff : staves_)
        if (staff) count += staff->CountSelectedStems();
    if (count == 0) return;
    for (CStaff* staff : staves_)
        if (staff) staff->AlignSelectedStems(transaction, count > 1);
}

void CSystemManager::FlipHalfBeams(CEditTransaction& transaction) {
    for (CStaff* staff : staves_)
        if (staff) staff->FlipHalfBeams(transaction);
}

void CSystemManager::SetDefaultVoices(CEditTransaction& transaction) {
    for (CStaff* staff : staves_)
        if (staff) staff->SetDefaultVoiceOfSelection(transaction);
}

int CSystemManager::DeleteSelectedArticulations(CEditTransaction& transaction) {
    for (CStaff* staff : staves_)
        if (staff) staff->DeleteSelectedArticulations(transaction);
    // The answer is the number of staves, not of articulations removed, and is the same when
    // nothing was selected.
    return GetStaffCount();
}

int CSystemManager::ChangeSelectedArticulations(CEditTransaction& transaction, int kind, bool above) {
    for (CStaff* staff : staves_)
        if (staff) staff->ChangeSelectedArticulations(transaction, kind, above);
    return GetStaffCount();
}

std::int32_t CSystemManager::GetDurationLcm() const {
    std::int32_t lcm = 1;
    for (const CStaff* staff : staves_)
        if (staff) lcm = Lcm(lcm, staff->GetDurationLcm());
    return lcm;
}

// The table has four entries per staff, so voice 3 of staff 2 is entry 4 * 2 + 3 = 11. Only
// entries of 0 lead to an edit. The caller must supply a full row for every staff up to the
// hundredth; staves beyond that are not looked up.
int CSystemManager::ApplyVoiceUsage(CEditTransaction& transaction, const int* table) {
    constexpr int kTableStaves = 100;
    for (int s = 0; s < GetStaffCount() && s < kTableStaves; ++s)
        if (CStaff* staff = staves_[std::size_t(s)])
            for (int voice = 0; voice < CStaff::kVoices; ++voice)
                if (table[4 * s + voice] == 0) staff->SetVoiceOnRange(transaction, nullptr, nullptr, voice);
    // Counts all staves, including any past the table's limit.
    return GetStaffCount();
}

// ---------------------------------------------------------------- part

bool CPart::FlipSelectedStems(CEditTransaction& transaction) {
    // The bars are updated only after a real flip, so an edit that changed nothing costs no update
    // and answers false.
    if (!grid_ || !grid_->FlipSelectedStems(transaction)) return false;
    UpdateAllBars();
    return true;
}

// The grid reports no result here, so the bars are updated even when nothing was selected. The
// other passes without an answer do the same.
void CPart::SplitSelectedVoices(CEditTransaction& transaction) {
    if (!grid_) return;
    grid_->SplitSelectedVoices(transaction);
    UpdateAllBars();
}

void CPart::SwapSelectedStems(CEditTransaction& transaction) {
    if (!grid_) return;
    grid_->SwapSelectedStems(transaction);
    UpdateAllBars();
}

void CPart::AlignSelectedStems(CEditTransaction& transaction) {
    if (!grid_) return;
    grid_->AlignSelectedStems(transaction);
    UpdateAllBars();
}

void CPart::FlipHalfBeams(CEditTransaction& transaction) {
    if (!grid_) return;
    grid_->FlipHalfBeams(transaction);
    UpdateAllBars();
}

void CPart::SetDefaultVoices(CEditTransaction& transaction) {
    if (!grid_) return;
    grid_->SetDefaultVoices(transaction);
    UpdateAllBars();
}

// Returns the grid's staff count and leaves the bars alone, unlike the stem edits above. Without a
// grid the answer is 0.
int CPart::DeleteSelectedArticulations(CEditTransaction& transaction) {
    return grid_ ? grid_->DeleteSelectedArticulations(transaction) : 0;
}

int CPart::ChangeSelectedArticulations(CEditTransaction& transaction, int kind, bool above) {
    return grid_ ? grid_->ChangeSelectedArticulations(transaction, kind, above) : 0;
}

// Without a grid the answer is 1, the neutral value for a least common multiple and the one an
// empty grid gives.
std::int32_t CPart::GetDurationLcm() const { return grid_ ? grid_->GetDurationLcm() : 1; }

int CPart::ApplyVoiceUsage(CEditTransaction& transaction, const int* table) {
    if (!grid_) return 0;
    const int staves = grid_->ApplyVoiceUsage(transaction, table);
    // Follows the voice edits with a full Reformat instead of UpdateAllBars, and does so even when
    // the table held no 0.
    Reformat();
    return staves;
}
