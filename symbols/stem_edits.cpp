// The chord edits: the stem's direction and height, marks, the beam and tie tools, splitting a
// chord into two voices, deleting, dragging, pasting and the palette's questions.
#include <algorithm>

#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "symbols/beam.h"
#include "symbols/duration_ops.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

using A = StemArticulations;

// Gives null both for a chord outside a measure and for a measure whose staff is not a CStaff, so
// callers have one pointer to test.
CStaff* StaffOf(const CStemChunk& chord) {
    CMeasure* measure = chord.GetMeasure();
    return measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
}

// The chord holds its beam as an interface; the cast gives the editable beam, and null when there
// is no beam or it is of another class.
CBeamChunkData* BeamOf(const CStemChunk& chord) { return dynamic_cast<CBeamChunkData*>(chord.GetBeam()); }

// The next (previous) chunk of CHORD's voice in its measure, when it is a chord.
CStemChunk* NeighbourInVoice(const CStemChunk& chord, bool next) {
    CMeasure* measure = chord.GetMeasure();
    if (!measure) return nullptr;
    const int voice = chord.GetSlotIndex();
    // The search takes one step only: if the adjacent chunk in the voice is not a chord, the cast
    // gives null, and the beam and tremolo tools act as if there were no neighbour.
    return dynamic_cast<CStemChunk*>(next ? measure->FindNextInVoice(&chord, voice)
                                          : measure->FindPrevInVoice(&chord, voice));
}

}  // namespace

// ---------------------------------------------------------------- stem and marks

bool CStemChunk::FlipStemDirection(CEditTransaction& transaction, bool force) {
    if (force || !IsBeamed()) {
        // A length of 0 means no stem, so there is no sign to reverse.
        if (stemLength_ == 0) return false;
        // The sign of the length is the direction: 1792 becomes -1792, the same stem pointing
        // down. With force, this also changes the own length of a beamed chord and leaves the beam
        // alone.
        ChangeStemHeight(transaction, -stemLength_);
        return true;
    }
    // A beam turns over as a whole, from its first chord.
    CBeamChunkData* beam = BeamOf(*this);
    // Later chords of the beam report false, so calling this for every chord of a beam turns it
    // over once instead of once per chord.
    if (!beam || !IsBeamStart()) return false;
    beam->Flip(transaction);
    return true;
}

void CStemChunk::ChangeArticulation(CEditTransaction& transaction, int kind, bool above) {
    // Byte of each kind 1 to 15 and its value; 0 stands for the placement (above or below).
    struct Mark {
        int index;
        std::uint8_t value;
    };
    // The position in the table is the kind less 1: kind 9 reads entry 8, a bowing of 255. Kinds 5
    // to 8 share the tremolo byte, so a new stroke count replaces the old one, and the same holds
    // for the two bowings (9, 10) and the two sforzato kinds (11, 12).
    static constexpr Mark kMarks[] = {
        {A::kStaccato, 0}, {A::kTenuto, 0},   {A::kAccent, 0},  {A::kSoftAccent, 0}, {A::kTremolo, 1},
        {A::kTremolo, 2},  {A::kTremolo, 3},  {A::kTremolo, 4}, {A::kBowing, 255},   {A::kBowing, 254},
        {A::kSforzato, 2}, {A::kSforzato, 1}, {A::kTurn, 0},    {A::kMordent, 0},    {A::kInvertedMordent, 0},
    };
    if (kind < 1 || kind > 15) return;
    const Mark& mark = kMarks[kind - 1];
    // The edit is made on a copy, because the block must change through the transaction to be
    // undoable.
    A block = articulations_;
    if (kind >= 13) {
        // One ornament at a time, without the accidentals of the one before.
        for (int index :
             {A::kTurn, A::kMordent, A::kInvertedMordent, A::kOrnamentAccidental1, A::kOrnamentAccidental2})
            block.bytes[std::size_t(index)] = 0;
    }
    // Placement() reads the byte as signed, so 255 is -1 (above) and 1 is below. For kinds 5 to 12
    // the table value is stored and the side asked for has no effect. Setting a mark that is
    // already there keeps it; this does not toggle.
    block.bytes[std::size_t(mark.index)] = mark.value ? mark.value : std::uint8_t(above ? 255 : 1);
    ChangeArticulations(transaction, block);
}

void CStemChunk::ToggleBeamletSide(CEditTransaction& transaction) {
    ChangeParam(transaction, kParamBeamletRight, GetParam(kParamBeamletRight) ? 0 : 1);
}

void CStemChunk::SplitChord(CEditTransaction& transaction) {
    CVerticalEventChunk* slice = GetSlice();
    // These checks, and the one for a free slot, come before the edit scope opens, so a chord that
    // cannot be split leaves the transaction untouched.
    if (!slice || notes_.empty() || notes_.size() % 2 != 0) return;
    const int slot = slice->FirstFreeVoiceSlot();
    if (slot < 0) return;
    ly::EditScope scope(transaction, 0);
    if (IsStemDown()) FlipStemDirection(transaction, false);
    CStemChunk* lower = InsertStemChunk(transaction, slice, slot, durationType_);
    if (!lower || lower == this) return;
    lower->ChangeDots(transaction, dots_, false);
    if (!IsBeamed()) lower->ChangeStemHeight(transaction, -lower->GetOwnStemLength());
    // Heads are kept in step order, so the front one is the lowest. The count is fixed before the
    // first move, since notes_ shrinks as heads leave: four heads give two moves and two heads
    // stay. The loop relies on each added operation taking effect at once; otherwise the same
    // front head would be moved again.
    for (std::size_t moved = notes_.size() / 2; moved > 0 && !notes_.empty(); --moved)
        transaction.Add(std::make_unique<COpNoteHeadChgStem>(notes_.front(), lower));
}

bool CStemChunk::MoveStemTip(CEditTransaction& transaction, std::int32_t tip) {
    if (durationType_ < kHalf || stemLength_ == 0) return false;
    const bool up = stemLength_ > 0;
    // An up stem is measured from the highest head and a down stem from the lowest, the same bases
    // DragTo uses. With the highest head at y 1000, a tip at 3000 gives a length of 2000. The
    // subtraction is done in 64 bits so that an extreme tip cannot overflow.
    const std::int64_t length = std::int64_t(tip) - ly::StepY(up ? highestStep_ : lowestStep_);
    // The length must keep its sign, so this never reverses the stem; 0 is refused too, as it
    // would mean a chord without a stem.
    if ((up ? length <= 0 : length >= 0) || length == stemLength_) return false;
    ChangeStemHeight(transaction, std::int32_t(length));
    return true;
}

bool CStemChunk::ResetStemLength(CEditTransaction& transaction) {
    if (durationType_ < kHalf || stemLength_ == 0) return false;
    // Only the size goes back to the default; the direction is kept, so -2500 becomes -1792.
    const std::int32_t length = stemLength_ > 0 ? kDefaultStemLength : -kDefaultStemLength;
    if (length == stemLength_) return false;
    ChangeStemHeight(transaction, length);
    return true;
}

// ---------------------------------------------------------------- beam tools

namespace {

// The beam of NEIGHBOUR when it may take CHORD: both grace chords or neither.
CBeamChunkData* SharedBeam(const CStemChunk& chord, const CStemChunk* neighbour) {
    // A null result makes JoinBeam start a new beam, so an unbeamed neighbour or a mix of grace
    // and normal chords does not stop the beam tools.
    if (!neighbour || !neighbour->IsBeamed() || neighbour->IsGrace() != chord.IsGrace()) return nullptr;
    return dynamic_cast<CBeamChunkData*>(neighbour->GetBeam());
}

// Links CHORD to BEAM (a new beam when null); a beam it was in before lets it go first.
CBeamChunkData* JoinBeam(CEditTransaction& transaction, CStemChunk& chord, CBeamChunkData* beam) {
    if (!beam) {
        CStaff* staff = StaffOf(chord);
        if (!staff) return nullptr;
        beam = CreateBeamData(transaction, staff);
        if (!beam) return nullptr;
    }
    auto* old = dynamic_cast<CBeamChunkData*>(chord.GetBeam());
    // A chord already in the wanted beam gets no operation; its place in the beam is then changed
    // by the caller's split alone.
    if (old == beam) return beam;
    // The chord has a single beam link, so the old beam must drop it before the new one sets that
    // link.
    if (old) transaction.Add(std::make_unique<COpLongChunkDeassociate>(old, &chord));
    AssociateWithLongChunk(transaction, beam, &chord);
    return beam;
}

}  // namespace

void CStemChunk::BeamWithNext(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 0);
    CBeamChunkData* beam = JoinBeam(transaction, *this, SharedBeam(*this, NeighbourInVoice(*this, true)));
    if (!beam) return;
    // This matters when the chord already sat inside the beam: with A B C D beamed and C chosen,
    // joining changes nothing and the split makes C the first chord of its beam. Positioning comes
    // last because it depends on which chords remain.
    beam->SplitBefore(transaction, this);
    beam->AutoPosition(transaction);
}

void CStemChunk::BeamWithPrevious(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 0);
    CBeamChunkData* beam = JoinBeam(transaction, *this, SharedBeam(*this, NeighbourInVoice(*this, false)));
    if (!beam) return;
    // The mirror of BeamWithNext: the split makes this chord the last of its beam, so chords that
    // followed it are cut off.
    beam->SplitAfter(transaction, this);
    beam->AutoPosition(transaction);
}

void CStemChunk::BeamWithBoth(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 0);
    CBeamChunkData* previous = SharedBeam(*this, NeighbourInVoice(*this, false));
    CBeamChunkData* next = SharedBeam(*this, NeighbourInVoice(*this, true));
    CBeamChunkData* beam = previous ? previous : next;
    // Two different beams are merged before the chord joins, so that one beam runs across it; the
    // previous chord's beam is the one kept. When both neighbours share a beam there is nothing to
    // merge.
    if (previous && next && previous != next) previous->MergeFrom(transaction, next);
    beam = JoinBeam(transaction, *this, beam);
    if (beam) beam->AutoPosition(transaction);
}

// ---------------------------------------------------------------- ties and tremolo partners

void CStemChunk::InsertMultipleTie(CEditTransaction& transaction, bool flip) {
    ly::EditScope scope(transaction, kInsertMultipleTieName);
    // The loop runs over a copy of the list, so that edits which touch notes_ cannot invalidate
    // the iteration.
    for (CNoteChunk* head : std::vector<CNoteChunk*>(notes_)) {
        if (!head->HasTieCandidate()) continue;
        // Heads on or below the middle line get their tie below, higher ones above, and flip
        // inverts the choice: a head on the middle line gives below without flip and above with
        // it.
        const bool below = (ly::PlainStep(head->GetStep()) <= CNoteChunk::kMiddleLine) != flip;
        head->CreateTieToNext(transaction, false, below);
    }
}

void CStemChunk::DeleteMultipleTie(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kDeleteMultipleTieName);
    for (CNoteChunk* head : std::vector<CNoteChunk*>(notes_)) head->DeleteOutgoingTie(transaction);
}

bool CStemChunk::HasTieCandidate() const {
    return std::any_of(notes_.begin(), notes_.end(),
                       [](const CNoteChunk* h) { return h->HasTieCandidate(); });
}

bool CStemChunk::HasOutgoingTie() const {
    return std::any_of(notes_.begin(), notes_.end(), [](const CNoteChunk* h) { return h->GetTieOut(); });
}

CStemChunk* CStemChunk::FindTremoloPartnerCandidate() const {
    CStemChunk* next = NeighbourInVoice(*this, true);
    if (!next || IsGrace() || next->IsGrace() || IsInTremolo() || next->IsInTremolo()) return nullptr;
    if (next->durationType_ != durationType_ || next->dots_ != dots_) return nullptr;
    // Beams rule out a partner only from the eighth type on; a shared type and dot count has been
    // checked by now, so testing this chord's type covers both.
    if (durationType_ >= kEighth && (IsBeamed() || next->IsBeamed())) return nullptr;
    return next;
}

// ---------------------------------------------------------------- deleting

bool CStemChunk::DeleteAt(CEditTransaction& transaction, std::uint32_t part) {
    const bool above = (part & 0x200) != 0;
    // Without either zone bit the whole chord goes. If both bits were set, the zone above would
    // win.
    if (!above && !(part & 0x400)) return Delete(transaction);
    ly::EditScope scope(transaction, kDeleteArticulationName);
    const int fermata = GetFermata();
    if (above ? fermata < 0 : fermata > 0) ChangeFermata(transaction, 0);
    A block = articulations_;
    // The loop depends on the placement bytes being the consecutive indexes 0 to 6; the tremolo
    // strokes and the percentages lie outside it and stay.
    for (int i = A::kStaccato; i <= A::kInvertedMordent; ++i)
        if (above ? block.Placement(i) < 0 : block.Placement(i) > 0) block.bytes[std::size_t(i)] = 0;
    // Bowing and sforzato store no side and count as above, as in GetToolIdAt, so deleting the
    // zone below leaves them.
    if (above) block.bytes[A::kBowing] = block.bytes[A::kSforzato] = 0;
    // No operation is added when the block is unchanged, for example when the zone held only a
    // fermata.
    if (!(block == articulations_)) ChangeArticulations(transaction, block);
    return true;
}

bool CStemChunk::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kDeleteNoteName);
    // Read once, so that saving the values at the start and the way the chord is removed at the
    // end follow the same choice.
    const bool recording = transaction.HasUndoList();
    if (recording) {
        // The values a re-created chord lacks, so that undo brings them back.
        A defaults;
        defaults.SetDefaults();
        ChangeArticulations(transaction, defaults);
        ChangeStemHeight(transaction, stemLength_);
        ChangeParam(transaction, kParamDots, 0);
        ChangeParam(transaction, kParamVoice, 0);
        ChangeParam(transaction, kParamFermata, 0);
        ChangeParam(transaction, kParamFermataTempo, kDefaultFermataTempo);
        // The side of the half-beam hook too, which a re-created chord would lose.
        ChangeParam(transaction, kParamBeamletRight, 1);
        if (IsFlagged()) ChangeVisibility(transaction, false);
        if (GetPermanentVoice() != -1)
            transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(this, -1));
    }
    // Each head is deleted through the transaction before the chord, whose destructor would
    // otherwise destroy the heads it still holds. The copy keeps the loop valid while notes_
    // shrinks.
    for (CNoteChunk* head : std::vector<CNoteChunk*>(notes_)) head->Delete(transaction);
    if (CBeamChunkData* beam = BeamOf(*this)) {
        transaction.Add(std::make_unique<COpLongChunkDeassociate>(beam, this));
        // A beam left with one chord lets it go too; the staff then drops the empty beam.
        if (beam->GetStems().size() == 1)
            transaction.Add(std::make_unique<COpLongChunkDeassociate>(beam, beam->GetStems().front()));
        // Has to follow both releases, since the beam is empty only then: a beam of two loses this
        // chord, then its last one, and can be dropped.
        if (CStaff* staff = StaffOf(*this)) staff->DeleteLongChunks(transaction);
    }
    if (tremolo_) tremolo_->Delete(transaction);
    if (!recording) {
        DetachFromSlice(true);
        return true;
    }
    // Added last, so that undo, which runs backwards, re-creates the chord first and then has an
    // object to give its heads, beam and values back to.
    transaction.Add(std::make_unique<COpStemDel>(this));
    return true;
}

// ---------------------------------------------------------------- dragging and pasting

void CStemChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) {
    if (drag.kind != 5) return;
    const std::int32_t lowest = ly::StepY(lowestStep_), highest = ly::StepY(highestStep_);
    // Unlike MoveStemTip, a drag can change the direction. With heads from y 0 to 500, a tip at
    // -1200 gives a down stem of -1200, one at 2000 an up stem of 1500, and one at 300 lies across
    // the heads and changes nothing.
    if (value < lowest)
        ChangeStemHeight(transaction, value - lowest);
    else if (value > highest)
        ChangeStemHeight(transaction, value - highest);
}

CDurationChunk* CStemChunk::PasteCopy(CVerticalEventChunk& slice, int slot, CEditTransaction& transaction,
                                      CPasteAssociationsMap& map, const PasteOptions* options) {
    ly::EditScope scope(transaction, 0);
    CStemChunk* copy = InsertStemChunk(transaction, &slice, slot, durationType_);
    if (!copy) return nullptr;
    map.MapToPastedObject(GetObjectId(), copy);
    // Types below a half note have no stem and get 0. Others take this chord's own length, not the
    // one its beam imposes.
    copy->ChangeStemHeight(transaction, durationType_ < kHalf ? 0 : stemLength_);
    copy->ChangeParam(transaction, kParamVoice, GetVoiceNumber());
    copy->ChangeParam(transaction, kParamFermata, GetFermata());
    copy->ChangeParam(transaction, kParamFermataTempo, GetFermataTempo());
    copy->ChangeParam(transaction, kParamDots, dots_);
    if (beamletRight_ != copy->beamletRight_)
        copy->ChangeParam(transaction, kParamBeamletRight, beamletRight_);
    copy->ChangeArticulations(transaction, articulations_);
    CopyVoiceStateTo(*copy, transaction);
    // The heads come last, when the copy already has its stem, voice and marks.
    for (CNoteChunk* head : notes_) head->PasteInto(*copy, transaction, map, options);
    return copy;
}

// ---------------------------------------------------------------- palette tools

int CStemChunk::GetToolIdAt(std::uint32_t part) const {
    const bool above = (part & 0x200) != 0;
    if (above || (part & 0x400)) {
        // The first mark on the zone's side.
        struct Mark {
            int index;
            int tool;
        };
        // The order is the priority when several marks share a side: staccato and accent both
        // above give 16434, the staccato tool.
        static constexpr Mark kPlaced[] = {
            {A::kStaccato, 16434}, {A::kTenuto, 16435},          {A::kAccent, 16437}, {A::kSoftAccent, 16438},
            {A::kMordent, 16441},  {A::kInvertedMordent, 16442}, {A::kTurn, 16548},
        };
        for (const Mark& mark : kPlaced)
            if (above ? articulations_.Placement(mark.index) < 0 : articulations_.Placement(mark.index) > 0)
                return mark.tool;
        // Marks without a stored side are looked for only above, matching what DeleteAt clears
        // there. A bowing comes before the fermata, and the fermata before a sforzato.
        if (above) {
            const std::uint8_t bowing = articulations_.bytes[A::kBowing];
            const std::uint8_t sforzato = articulations_.bytes[A::kSforzato];
            if (bowing == 255) return 16549;
            if (bowing == 254) return 16550;
            if (GetFermata() < 0) return 16439;
            if (sforzato == 1) return 16516;
            if (sforzato == 2) return 16517;
        } else if (GetFermata() > 0) {
            return 16439;
        }
    }
    // Also reached by a mark zone with no mark on its side. Type 1 gives 16400 and type 3 gives
    // 16402; an invalid type falls back to 16403.
    return IsValidType(durationType_) ? 16400 + durationType_ - 1 : 16403;
}

int CStemChunk::GetModifierToolIdAt(int n, std::uint32_t part) const {
    if (part & 0x200) return 0;
    switch (n) {
        case 1: {
            ly::IChordGroup* beam = BeamGroup();
            // An empty beam has to be turned away here, because the last chord is looked up below
            // at the count less 1.
            if (!beam || beam->GetChordCount() == 0) return 0;
            if (beam->GetChord(0) == this) return kRightBeamTool;
            if (beam->GetChord(beam->GetChordCount() - 1) == this) return kLeftBeamTool;
            return kMiddleBeamTool;
        }
        case 2:
            return IsGrace() ? kGraceNoteTool : 0;
        case 3:
            // Only exactly two dots give 16433; one dot, or three and more, give 16432.
            if (dots_ == 2) return 16433;
            return dots_ > 0 ? 16432 : 0;
        default:
            return 0;
    }
}

bool CStemChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    const auto in = [tool](int low, int high) { return tool >= low && tool <= high; };
    const bool dotTool = tool == 16432 || tool == 16433;
    const bool tremoloTool = in(16564, 16567);
    // Comes before the mode checks, so a forced tool is taken even in a mode that would refuse it.
    if ((extra & ly::kToolForce) || (mode & (0x100 | 0x400))) return true;
    if (mode & 0x10) {
        // Tool 0 is accepted in insert mode only when the mode also carries 0x10000; in delete
        // mode below it needs no extra bit.
        if (tool == 0 && (mode & 0x10000)) return true;
        if (in(16400, 16409) || in(16434, 16446) || in(16498, 16507) || tool == 16516 || tool == 16517 ||
            in(16546, 16550) || tool == 16561)
            return true;
        if (tool == kMultipleTieTool) return HasTieCandidate();
        if (dotTool) return dots_ < kMaxDots;
        return tremoloTool && (IsInTremolo() || FindTremoloPartnerCandidate());
    }
    if (mode & 0x40) {
        if (tool == 0 || in(16400, 16408)) return true;
        if (tool == kMultipleTieTool) return HasOutgoingTie();
        if (dotTool) return dots_ > 0;
        // The fermata is kept with the duration and not in the mark bytes, so it is tested on its
        // own.
        if (tool == 16439) return GetFermata() != 0;
        // Field 0 is the staccato, a valid answer, so the test is for 0 or more; -1 falls through
        // to the tremolo tools.
        if (const int field = StemArticulations::FieldOfTool(tool); field >= 0)
            return articulations_.bytes[std::size_t(field)] != 0;
        return tremoloTool && IsInTremolo();
    }
    return false;
}
