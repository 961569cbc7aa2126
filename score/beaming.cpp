// Beaming: the measure groups the stems of a voice into beams by beat, drops beams left with a
// single stem and copies the grouping of another measure; the staff beams or un-beams its
// selected stems; the grid, the bar, the part and the score forward these.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/rhythm_table.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace ly {

// Answers the length of a beat group, counted in notes of the given denominator. The denominator
// picks a row and the numerator an entry in it; a numerator that isn't listed takes the row's
// fallback, and a denominator without a row gives 2. So 6/8 gives 3, 4/4 gives 1, 5/4 falls back
// to 2 and 7/8 to 3.
int FindRhythmTableEntry(int numerator, int denominator) {
    struct Entry {
        int numerator;
        int value;
    };
    struct Row {
        int denominator;
        int fallback;
        std::vector<Entry> entries;
    };
    static const std::vector<Row> table = {
        {2, 1, {}},
        {4, 2, {{2, 1}, {3, 1}, {4, 1}, {6, 3}}},
        {8, 3, {{3, 3}, {4, 2}, {6, 3}, {8, 2}, {9, 3}, {12, 3}}},
    };
    for (const Row& row : table) {
        if (row.denominator != denominator) continue;
        for (const Entry& entry : row.entries)
            if (entry.numerator == numerator) return entry.value;
        return row.fallback;
    }
    return 2;
}

}  // namespace ly

namespace {

using Stems = std::vector<ly::IDurationChunk*>;

// Stems whose duration type is at or below this value take no beam: they break a group in
// BeamGroupsFromList and are left out by BeamSelectedStems.
constexpr int kQuarter = 4;

// May be null when no beam editor is installed, so callers test it before use.
ly::IBeamEditor* Beams() { return ly::GetService<ly::BeamEditorService>(); }

bool IsSelected(const ly::IDurationChunk* chunk) {
    auto* object = dynamic_cast<const CScoreObject*>(chunk);
    return object && object->IsSelected();
}

// The stems of VOICE in the measure's normal slices, in slice order.
Stems VoiceStems(const ChunkList& chunks, int voice) {
    // Grace slices are skipped, so automatic grouping doesn't touch grace stems; those are beamed
    // only through BeamSelectedStems with its grace flag.
    Stems stems;
    for (CMeasureChunk* chunk : chunks) {
        ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent();
        if (!slice || slice->IsGraceSlice()) continue;
        for (int slot = 0; slot < 4; ++slot)
            if (ly::IDurationChunk* held = slice->GetSlotChunk(slot);
                held && held->IsStem() && held->GetVoice() == voice)
                stems.push_back(held);
    }
    return stems;
}

// The beams of the staff's list (each once).
std::vector<ly::ILongChunkData*> StaffBeams(const CStaff& staff) {
    // The result is a separate list, so a caller may change beams while walking it.
    std::vector<ly::ILongChunkData*> beams;
    for (CScoreObject* object : staff.GetLongChunks())
        if (object && object->GetTypeTag() == tags::kBeamData)
            if (auto* beam = dynamic_cast<ly::ILongChunkData*>(object)) beams.push_back(beam);
    return beams;
}

// The selected stems of the staff, in staff order.
Stems SelectedStems(const CStaff& staff) {
    Stems stems;
    for (ly::IDurationChunk* chunk = staff.FindNextInSlices(nullptr); chunk;
         chunk = staff.FindNextInSlices(chunk))
        if (chunk->IsStem() && IsSelected(chunk)) stems.push_back(chunk);
    return stems;
}

}  // namespace

// ---------------------------------------------------------------- measure

void CMeasure::GroupIntoBeam(CEditTransaction& transaction, const std::vector<ly::IDurationChunk*>& stems) {
    // Groups of fewer than two stems are dropped here, which lets BeamGroupsFromList pass on
    // whatever it has collected, even an empty group.
    ly::IBeamEditor* beams = Beams();
    if (!beams || stems.size() < 2) return;
    ly::ILongChunkData* beam = beams->CreateBeam(transaction, dynamic_cast<CStaff*>(staff_));
    if (!beam) return;
    for (ly::IDurationChunk* stem : stems) beams->AddStem(transaction, beam, stem);
    // Positioning comes last because it has to take in every stem of the beam.
    beams->AutoPosition(transaction, beam);
}

// Splits the list into runs of beamable stems and beams each run. Eighth, eighth, quarter, eighth
// gives one beam over the first two; the last eighth stands alone and gets none.
void CMeasure::BeamGroupsFromList(CEditTransaction& transaction,
                                  const std::vector<ly::IDurationChunk*>& stems) {
    Stems group;
    for (ly::IDurationChunk* stem : stems) {
        if (stem->GetDurationType() <= kQuarter) {
            GroupIntoBeam(transaction, group);
            group.clear();
            continue;
        }
        // A stem that has a beam already keeps it; the group goes on past it.
        if (stem->GetBeamData()) continue;
        group.push_back(stem);
    }
    // The last run has no longer note after it to close it, so it is closed here.
    GroupIntoBeam(transaction, group);
}

// The beat in the time units of GetStartTime, used by BeamByBeat to sort stems into beats. Zero
// means that no beat can be worked out.
std::int32_t CMeasure::GetBeatLength() const {
    auto* time = dynamic_cast<const ly::ITimeSignatureChunk*>(GetBarTimeSignature());
    // Without a time signature the 4/4 entry, 1, is used: 1 * 0x54000 / 8 = 43008 units.
    if (!time) return ly::FindRhythmTableEntry(4, 4) * 0x54000 / 8;
    const int numerator = time->GetNumerator();
    // A symbol form (denominator 0) reads as numerator over numerator: common time is 4/4.
    const int denominator = time->GetDenominator() != 0 ? time->GetDenominator() : numerator;
    if (denominator <= 0) return 0;
    // In 6/8 this is three eighths of a whole note, so six eighths fall into two groups of three.
    return ly::FindRhythmTableEntry(numerator, denominator) * (kWholeNote / denominator);
}

// Cuts the stems of one voice wherever the beat number changes, then lets BeamGroupsFromList split
// each beat further at longer notes. With a beat of 43008, starts 0 and 21504 are beat 0 and a
// start of 43008 opens beat 1. Stems must come in time order, as VoiceStems collects them.
void CMeasure::BeamByBeat(CEditTransaction& transaction, const std::vector<ly::IDurationChunk*>& stems) {
    const std::int32_t beat = GetBeatLength();
    // Without a usable beat the whole measure is one group.
    auto beatOf = [beat](const ly::IDurationChunk* stem) {
        return beat > 0 ? stem->GetStartTime() / beat : 0;
    };
    Stems group;
    for (ly::IDurationChunk* stem : stems) {
        if (!group.empty() && beatOf(group.front()) != beatOf(stem)) {
            BeamGroupsFromList(transaction, group);
            group.clear();
        }
        group.push_back(stem);
    }
    if (!group.empty()) BeamGroupsFromList(transaction, group);
}

void CMeasure::RebuildStemGroups(CEditTransaction& transaction) {
    for (int voice = 0; voice < 4; ++voice) BeamByBeat(transaction, VoiceStems(chunks_, voice));
}

// Deletes beams that hold one stem or none, unless the editor protects them. They are found
// through their pieces in this measure.
void CMeasure::RemoveSingleNoteBeams(CEditTransaction& transaction) {
    ly::IBeamEditor* beams = Beams();
    if (!beams) return;
    // The loop walks a copy because deleting a beam changes the chunk list. IndexOf must be tested
    // first: a piece that has already left the list must not be touched.
    for (CMeasureChunk* chunk : ChunkList(chunks_)) {
        // Deleting a beam takes its pieces with it.
        if (IndexOf(chunk) < 0 || chunk->GetTypeTag() != tags::kBeamPiece) continue;
        ly::ILongChunkData* beam = beams->GetPieceBeam(chunk);
        if (beam && beams->GetStems(beam).size() <= 1 && !beams->IsProtected(beam)) beam->Delete(transaction);
    }
}

// Single-stem beams go first, because BeamGroupsFromList passes over a stem that still has a beam.
// Beams with two or more stems stay as they are.
void CMeasure::Rebeam(CEditTransaction& transaction) {
    RemoveSingleNoteBeams(transaction);
    RebuildStemGroups(transaction);
}

// Takes over the grouping by time, not by note: each beam that starts in the other measure gives a
// time span, and this measure's stems of the same voice within it are beamed. Stems already beamed
// here keep their beam, and longer notes still split the span.
void CMeasure::CopyVoicesFrom(CEditTransaction& transaction, const CMeasure* other) {
    ly::IBeamEditor* beams = Beams();
    if (!beams || !other) return;
    for (int voice = 0; voice < 4; ++voice) {
        const Stems own = VoiceStems(chunks_, voice);
        for (ly::IDurationChunk* stem : VoiceStems(other->chunks_, voice)) {
            if (!stem->GetBeamData() || !stem->IsBeamStart()) continue;
            const Stems group = beams->GetStems(stem->GetBeamData());
            if (group.empty()) continue;
            // Both ends count. A source beam from 0 to 43008 gathers own stems at 0, 21504 and
            // 43008, even if the source has no stem at 21504.
            const std::int32_t from = group.front()->GetStartTime();
            const std::int32_t to = group.back()->GetStartTime();
            Stems within;
            for (ly::IDurationChunk* candidate : own)
                if (candidate->GetStartTime() >= from && candidate->GetStartTime() <= to)
                    within.push_back(candidate);
            BeamGroupsFromList(transaction, within);
        }
    }
}

// ---------------------------------------------------------------- staff

void CStaff::BeamSelectedStems(CEditTransaction& transaction, int voice, bool grace) {
    ly::IBeamEditor* beams = Beams();
    if (!beams) return;
    Stems chosen;
    for (ly::IDurationChunk* stem : SelectedStems(*this))
        if (stem->GetDurationType() > kQuarter && stem->GetVoice() == voice && stem->IsGrace() == grace)
            chosen.push_back(stem);
    if (chosen.empty()) return;
    ly::ILongChunkData* beam = beams->CreateBeam(transaction, this);
    if (!beam) return;
    for (ly::IDurationChunk* stem : chosen) beams->AddStem(transaction, beam, stem);
    beams->AutoPosition(transaction, beam);
}

// Takes the selected stems out of their beams and tells whether they all shared one. Stems in
// beams A and A give true; A and B, or A and an unbeamed stem, give false. An empty selection also
// gives true.
bool CStaff::DetachSelectedStemsFromBeams(CEditTransaction& transaction) {
    ly::IBeamEditor* beams = Beams();
    const Stems selected = SelectedStems(*this);
    bool oneBeam = true;
    const ly::ILongChunkData* shared = nullptr;
    // The answer has to be settled before the loop below removes stems, since it reads the beams
    // they still have.
    for (ly::IDurationChunk* stem : selected) {
        const ly::ILongChunkData* beam = stem->GetBeamData();
        if (!beam || (shared && beam != shared)) oneBeam = false;
        if (beam) shared = beam;
    }
    if (beams)
        for (ly::IDurationChunk* stem : selected)
            if (const ly::ILongChunkData* beam = stem->GetBeamData())
                beams->RemoveStem(transaction, const_cast<ly::ILongChunkData*>(beam), stem);
    return oneBeam;
}

// Frees the last stem of a beam but doesn't delete the beam itself.
void CStaff::DetachSingleNoteBeams(CEditTransaction& transaction) {
    ly::IBeamEditor* beams = Beams();
    if (!beams) return;
    for (ly::ILongChunkData* beam : StaffBeams(*this)) {
        const Stems stems = beams->GetStems(beam);
        if (stems.size() < 2)
            for (ly::IDurationChunk* stem : stems) beams->RemoveStem(transaction, beam, stem);
    }
}

void CStaff::RebeamMeasures(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure) measure->Rebeam(transaction);
    // Tuplets and trills rebuild their pieces once all measures have their new beams. The walk is
    // over a copy, so it stays valid if the list changes meanwhile.
    for (CScoreObject* object : std::vector<CScoreObject*>(longChunks_)) {
        const TypeTag tag = object ? object->GetTypeTag() : 0;
        if (tag != tags::kTupletData && tag != tags::kTrillData) continue;
        if (auto* symbol = dynamic_cast<ly::ILongChunkData*>(object)) symbol->RebuildPieces();
    }
}

// ---------------------------------------------------------------- bar, grid, part and score

void CSystem::RebeamAll(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_)
        if (measure && !measure->IsOnOssiaStaff()) measure->Rebeam(transaction);
}

// Answers true when at least one measure was rebeamed; measures on an ossia staff neither change
// nor count.
bool CSystem::RebeamWholeSelected(CEditTransaction& transaction) {
    bool any = false;
    for (CMeasure* measure : measures_)
        if (measure && measure->IsWholeSelected() && !measure->IsOnOssiaStaff()) {
            measure->Rebeam(transaction);
            any = true;
        }
    return any;
}

// Works as a toggle on each staff: selecting stems of one beam takes them out of it, while a mixed
// or unbeamed selection gets new beams, separately for each voice and for grace and normal stems.
void CSystemManager::BeamSelectedNotes(CEditTransaction& transaction) {
    for (CStaff* staff : staves_) {
        if (!staff || !staff->HasSelectedChunk(tags::kStem)) continue;
        // Stems that made up one beam are left un-beamed; any other selection is beamed anew.
        if (!staff->DetachSelectedStemsFromBeams(transaction))
            for (int voice = 0; voice < CStaff::kVoices; ++voice) {
                staff->BeamSelectedStems(transaction, voice, false);
                staff->BeamSelectedStems(transaction, voice, true);
            }
        // Runs in both cases, since taking stems out can leave a beam with a single stem just as
        // beaming a lone stem can.
        staff->DetachSingleNoteBeams(transaction);
        staff->DeleteLongChunks(transaction);
    }
}

bool CSystemManager::RebeamSelectedMeasures(CEditTransaction& transaction) {
    bool any = false;
    // The call stands before "|| any" so that every bar is still processed after one has answered
    // true.
    for (CSystem* bar : bars_)
        if (bar) any = bar->RebeamWholeSelected(transaction) || any;
    return any;
}

void CPart::BeamSelectedNotes(CEditTransaction& transaction) {
    if (!grid_) return;
    grid_->BeamSelectedNotes(transaction);
    UpdateAllBars();
}

// More than a query: it rebeams the wholly selected measures of every part that has a grid, and
// answers whether there were any.
bool CScore::AnySystemFlag(CEditTransaction& transaction) {
    bool any = false;
    for (CPart* part : parts_)
        if (part->GetGrid()) any = part->GetGrid()->RebeamSelectedMeasures(transaction) || any;
    return any;
}
