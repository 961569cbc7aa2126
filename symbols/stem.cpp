/*
 * Holds a chord: its note heads, its stem, its articulations and its links to beams, tremolos,
 * slurs and other spans. The heads are owned by the chord and kept sorted by step, and the lowest
 * and highest step, the side of each head and the MIDI groups are derived from that list, so a
 * change to the heads has to refresh them in order. Stem direction is the sign of the stem length,
 * which a beam can override, and it decides on which side the heads lie. Links to beams and spans
 * are two-sided: the chord records its own side first and then calls the other. On loading, ids
 * are read first, objects are linked to them one by one, and AfterLoad then drops one-sided links
 * and lays out the heads.
 */
#include "symbols/stem.h"

#include <algorithm>
#include <climits>

#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/score.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/duration_ops.h"
#include "symbols/hit_parts.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"
#include "symbols/spans.h"

namespace {

using ly::StepY;

// Index of a staff in the side ranges: 0 above, 1 own, 2 below.
int StaffRangeIndex(std::int32_t step) {
    // The staff is coded in bits of the step itself; a step with neither of these two bits counts
    // as the own staff.
    if (step & ly::kStaffAboveBit) return 0;
    if (step & ly::kStaffBelowBit) return 2;
    return 1;
}

// The setting is cut to one byte, so it has to lie in 0 to 255; 300 would become 44.
std::uint8_t PercentFromSetting(std::int32_t id, std::int32_t fallback) {
    return std::uint8_t(ly::ProgramSettingIntOr(id, fallback));
}

// A value that is not in the list changes nothing, so a span can be removed twice.
template <class T>
void EraseValue(std::vector<T*>& list, T* value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Keeps the lists free of null and of duplicates, which lets their users call through each entry
// without a test.
template <class T>
void AddOnce(std::vector<T*>& list, T* value) {
    if (value && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// ---------------------------------------------------------------- articulations

void StemArticulations::SetDefaults() {
    // Zero means no mark for each field, so the defaults carry no articulation at all, only the
    // three percentages, taken from the program settings or from the fallbacks 50, 30 and 25.
    bytes.fill(0);
    bytes[kStaccatoPercent] = PercentFromSetting(kStaccatoSetting, 50);
    bytes[kTenutoPercent] = PercentFromSetting(kTenutoSetting, 30);
    bytes[kAccentPercent] = PercentFromSetting(kAccentSetting, 25);
}

// Maps a tool to the field it edits; -1 tells that the tool is no articulation handled here. The
// field does not tell which strokes or which bow were meant, so a caller needs the tool for that.
int StemArticulations::FieldOfTool(int tool) {
    switch (tool) {
        case 16434:
            return kStaccato;
        case 16435:
            return kTenuto;
        case 16437:
            return kAccent;
        case 16438:
            return kSoftAccent;
        case 16441:
            return kMordent;
        case 16442:
            return kInvertedMordent;
        // The four tremolo tools whatever the strokes, the two bows whichever bow.
        case 16443:
        case 16444:
        case 16445:
        case 16446:
            return kTremolo;
        case 16548:
            return kTurn;
        case 16549:
        case 16550:
            return kBowing;
        default:
            return -1;
    }
}

// A negative placement lies above the chord, a positive one below, 0 is no mark. Bowing is tested
// apart from the loop's range, and a sforzato, which is tested only for being set, counts as
// above.
bool StemArticulations::HasMarkAbove() const {
    for (int i = kStaccato; i <= kInvertedMordent; ++i)
        if (Placement(i) < 0) return true;
    return Placement(kBowing) < 0 || bytes[kSforzato] != 0;
}

bool StemArticulations::HasMarkBelow() const {
    for (int i = kStaccato; i <= kInvertedMordent; ++i)
        if (Placement(i) > 0) return true;
    return false;
}

// ---------------------------------------------------------------- construction

CStemChunk::CStemChunk(std::uint32_t id, int durationType, int dots)
    : CDurationChunk(tags::kStem, id, durationType, dots) {
    articulations_.SetDefaults();
    // Notes longer than a half have no stem, and a zero length makes that hold for direct readers
    // of the field too.
    if (durationType < kHalf) stemLength_ = 0;
}

// Everything that points at the chord is told before the chord is gone. The MIDI groups, which
// have gathered the heads, go first, and the heads, which the chord owns, go last.
CStemChunk::~CStemChunk() {
    midiGroups_.clear();
    if (beamPiece_) beamPiece_->RemoveStem(this);
    if (ly::IChordGroup* beam = BeamGroup()) beam->DropChord(this);
    // LinkBeam instead of SetBeam, which would call the beam again and lay out the heads of a
    // dying chord.
    LinkBeam(nullptr);
    if (auto* tremolo = dynamic_cast<ly::IChordGroup*>(tremolo_)) tremolo->DropChord(this);
    tremolo_ = nullptr;
    // Each list is swapped into a local one before the calls, since a span that drops the chord
    // may call back and erase itself from the member list while it is being walked.
    for (auto* list : {&slurs_, &dynamicsLines_, &trills_}) {
        std::vector<ly::ISpanMembers*> spans;
        spans.swap(*list);
        for (ly::ISpanMembers* span : spans) span->DropMember(this);
    }
    std::vector<ly::IOctaveSpan*> octaves;
    octaves.swap(octaveLines_);
    for (ly::IOctaveSpan* line : octaves) line->DropMember(this);
    std::vector<CNoteChunk*> heads;
    // The member list is empty and the link cut before a head is deleted, so the head has no chord
    // to report to.
    heads.swap(notes_);
    for (CNoteChunk* head : heads) {
        head->SetStemLink(nullptr);
        delete head;
    }
}

ly::IChordGroup* CStemChunk::BeamGroup() const { return beamGroup_; }

// Sets the beam and its view as a chord group together; the two must not be set apart, since
// BeamGroup returns the stored view. The beam is not told, which is what loading and destruction
// need.
void CStemChunk::LinkBeam(ly::ILongChunkData* beam) {
    beam_ = beam;
    beamGroup_ = dynamic_cast<ly::IChordGroup*>(beam);
}

// The early return ends the mutual calls: when the beam calls back from AddStem or RemoveStem, the
// pointer already has its new value and nothing more happens.
void CStemChunk::SetBeam(ly::ILongChunkData* beam) {
    if (beam_ == beam) return;
    auto* old = dynamic_cast<CBeamChunkData*>(beam_);
    LinkBeam(beam);
    // The length belonged to the old beam. Until a beam sets a new one, GetStemLength falls back
    // to the chord's own length.
    beamStemLength_ = kNoBeamLength;
    // Each side calls the other; the beam lists the chord once it points there.
    if (old) old->RemoveStem(this);
    if (auto* joined = dynamic_cast<CBeamChunkData*>(beam)) joined->AddStem(this);
    // Joining or leaving a beam can turn the stem, and with it the side of each head.
    PlaceNoteHeads();
}

// Beam data lays out its stems itself; any other chord group only distributes them. A chord
// without a beam does nothing.
void CStemChunk::RelayoutBeam() {
    if (auto* beam = dynamic_cast<CBeamChunkData*>(beam_))
        beam->RelayoutStems();
    else if (ly::IChordGroup* group = BeamGroup())
        group->DistributeStems();
}

// ---------------------------------------------------------------- heads

namespace {

// Heads go up by step; heads on one step by id, so that a head taken out and put back (undo)
// finds its place again.
bool HeadBefore(const CNoteChunk* a, const CNoteChunk* b) {
    if (a->GetStep() != b->GetStep()) return a->GetStep() < b->GetStep();
    return a->GetObjectId() < b->GetObjectId();
}

}  // namespace

// Relies on the list being sorted already and ignores a head that is in it. Links and derived
// values are left to the caller.
void CStemChunk::InsertSorted(CNoteChunk* head) {
    if (std::find(notes_.begin(), notes_.end(), head) != notes_.end()) return;
    notes_.insert(std::upper_bound(notes_.begin(), notes_.end(), head, HeadBefore), head);
}

// Reads the two ends of the list, so it has to follow any sorting or insertion. An empty chord
// keeps its last extremes.
void CStemChunk::RefreshExtremes() {
    if (notes_.empty()) return;
    lowestStep_ = notes_.front()->GetStep();
    highestStep_ = notes_.back()->GetStep();
}

// For heads whose step was changed in place: the list is sorted again before the extremes and the
// sides are taken from it.
void CStemChunk::RefreshNoteOrder() {
    std::stable_sort(notes_.begin(), notes_.end(), HeadBefore);
    RefreshExtremes();
    PlaceNoteHeads();
}

// Heads on the staff above or below need the slice's visiting slice there; heads on the own staff
// do not. A chord outside a slice has none to ask for.
void CStemChunk::EnsureVisitingSlices() {
    CVerticalEventChunk* slice = GetSlice();
    if (!slice) return;
    for (CNoteChunk* head : notes_) {
        const std::int32_t bits = head->GetStaffBits();
        if (bits == ly::kStaffAboveBit || bits == ly::kStaffBelowBit) slice->GetVisitingSlice(bits, true);
    }
}

// The chord takes ownership of the head. The order matters: the extremes come from the sorted
// list, and the beam layout that follows reads the extremes to measure the stems.
void CStemChunk::AddNote(CNoteChunk* head) {
    if (!head) return;
    head->SetStemLink(this);
    InsertSorted(head);
    EnsureVisitingSlices();
    RefreshExtremes();
    PlaceNoteHeads();
    RelayoutBeam();
    if (CVerticalEventChunk* slice = GetSlice()) slice->RefreshArpeggio();
    RefreshMidiGroups();
    RefreshMidiMeasure(false);
}

// Takes the head out without deleting it, so whoever calls owns it from here on. A head of another
// chord is ignored.
void CStemChunk::RemoveNote(CNoteChunk* head) {
    auto it = std::find(notes_.begin(), notes_.end(), head);
    if (it == notes_.end()) return;
    notes_.erase(it);
    head->SetStemLink(nullptr);
    RefreshExtremes();
    PlaceNoteHeads();
    RelayoutBeam();
    if (CVerticalEventChunk* slice = GetSlice()) slice->RefreshArpeggio();
    RefreshMidiGroups();
    RefreshMidiMeasure(true);
}

// The new head belongs to the chord; the returned pointer is only for use.
CNoteChunk* CStemChunk::CreateNote(std::uint32_t id, std::int32_t step) {
    auto* head = new CNoteChunk(id, step, 0);
    AddNote(head);
    CMeasure* measure = GetMeasure();
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        if (measure && measure->GetMidiMeasure())
            performance->BuildMidiNote(*head, measure->GetMidiMeasure());
    // The groups collected their notes in AddNote already, but the head got its MIDI note only
    // after that, so they collect again.
    RefreshMidiGroups();
    RefreshMidiMeasure(true);
    return head;
}

// Compares the whole step with its staff bits, so the same line on another staff does not match.
CNoteChunk* CStemChunk::FindNoteByStep(std::int32_t step) const {
    for (CNoteChunk* head : notes_)
        if (head->GetStep() == step) return head;
    return nullptr;
}

// Two heads can sound alike, such as C sharp and D flat; the one on the lower step is returned.
CNoteChunk* CStemChunk::FindNoteByPitch(int pitch) const {
    for (CNoteChunk* head : notes_)
        if (head->GetPitch(false) == pitch) return head;
    return nullptr;
}

// Null starts the walk at the lowest head; null comes back after the highest one and for a head
// that is not in the chord.
CNoteChunk* CStemChunk::GetNextNote(const CNoteChunk* head) const {
    if (!head) return notes_.empty() ? nullptr : notes_.front();
    auto it = std::find(notes_.begin(), notes_.end(), head);
    if (it == notes_.end() || ++it == notes_.end()) return nullptr;
    return *it;
}

// Decides for every head on which side of the stem it lies. The walk starts at the head farthest
// from the stem's tip, and a head within one step of the one before it changes sides, unless that
// one has just changed. With steps 30, 31 and 32, an upward stem gives left, right, left; a
// downward one, walked from 32, gives right, left, right.
void CStemChunk::PlaceNoteHeads() {
    hasSecondHeads_ = 0;
    // A side and staff without heads keeps a highest of 0 and a lowest of INT32_MAX, so any real
    // step replaces both.
    for (auto& side : sides_.highest) side.fill(0);
    for (auto& side : sides_.lowest) side.fill(INT32_MAX);
    // A chord without a stem is laid out like one with its stem down, its unmoved heads on the
    // right.
    const bool stemUp = durationType_ >= kHalf && GetStemLength() > 0;
    std::int32_t previous = 0;
    bool moved = false;
    auto place = [&](CNoteChunk* head, bool unmovedLeft) {
        const std::int32_t step = head->GetStep();
        const std::int64_t difference = std::int64_t(step) - previous;
        if (difference > 1 || difference < -1 || moved) {
            head->SetLeftOfStem(unmovedLeft);
            moved = false;
        } else {
            head->SetLeftOfStem(!unmovedLeft);
            hasSecondHeads_ = 1;
            moved = true;
        }
        previous = step;
        const std::size_t side = head->IsLeftOfStem() ? 0 : 1;
        const std::size_t staff = std::size_t(StaffRangeIndex(step));
        // The staff bits are taken off, since the staff is already the index and the ranges are to
        // hold plain steps.
        const std::int32_t plain = ly::PlainStep(step);
        sides_.highest[side][staff] = std::max(sides_.highest[side][staff], plain);
        sides_.lowest[side][staff] = std::min(sides_.lowest[side][staff], plain);
    };
    if (stemUp)
        for (CNoteChunk* head : notes_) place(head, true);
    else
        for (auto it = notes_.rbegin(); it != notes_.rend(); ++it) place(*it, false);
    // The slice works from the ranges of its chords, so it follows once they are complete.
    if (CVerticalEventChunk* slice = GetSlice()) slice->RecomputeStemExtents();
}

bool CStemChunk::HasHeadsLeft() const {
    return std::any_of(notes_.begin(), notes_.end(), [](const CNoteChunk* h) { return h->IsLeftOfStem(); });
}

bool CStemChunk::HasHeadsRight() const {
    return std::any_of(notes_.begin(), notes_.end(), [](const CNoteChunk* h) { return !h->IsLeftOfStem(); });
}

// Two chords of opposite stem direction can share heads if the heads, paired from the start, all
// agree. The pairing ends with the shorter chord: with steps 30, 32 against 30, 32, 34 the 34 is
// not compared.
bool CStemChunk::CanShareHeadsWith(const CStemChunk& other) const {
    if (other.notes_.empty() || notes_.empty()) return false;
    if (IsStemDown() == other.IsStemDown()) return false;
    // Start in each chord at its lowest head that is not above the other chord's highest head.
    auto start = [](const std::vector<CNoteChunk*>& heads, std::int32_t limit) {
        std::size_t i = 0;
        while (i < heads.size() && heads[i]->GetStep() > limit) ++i;
        return i;
    };
    std::size_t a = start(notes_, other.highestStep_);
    std::size_t b = start(other.notes_, highestStep_);
    // Happens when one chord lies wholly above the other, so that no pair exists.
    if (a >= notes_.size() || b >= other.notes_.size()) return false;
    for (; a < notes_.size() && b < other.notes_.size(); ++a, ++b)
        if (!notes_[a]->CanShareHead(*other.notes_[b])) return false;
    return true;
}

void CStemChunk::CollectNoteData(std::vector<std::pair<CNoteChunk*, int>>& list) const {
    for (CNoteChunk* head : notes_) list.emplace_back(head, head->GetPitch(false));
}

// Writes the accidentals of one staff into the running state of the measure, a table of 7 degrees
// for each of 11 octaves. Heads without an accidental leave the state alone, and a percussion clef
// has no pitches to alter.
void CStemChunk::ApplyAccidentals(ly::AccidentalState& state, std::int32_t staffBit, int clefKind) const {
    if (clefKind == ly::IClefChunk::kPercussionClef) return;
    const std::int32_t base = CClefChunk::BaseOf(clefKind);
    for (CNoteChunk* head : notes_) {
        if (head->GetStaffBits() != staffBit || head->GetAccidental() == 0) continue;
        // In 64 bits: a file's step can lie anywhere.
        const std::int64_t d = std::int64_t(ly::PlainStep(head->GetStep())) - base + 35;
        // Both remainders are shifted to be non-negative, so every step lands within the 77
        // entries. A plain step 2 above the base gives d = 37, degree 2, octave 5, entry 37; one
        // 36 below gives d = -1, degree 6, octave 10, entry 76.
        const auto degree = std::int32_t((d % 7 + 7) % 7);
        const std::int64_t steps = (d - degree) / 7;
        const auto octave = std::int32_t((steps % 11 + 11) % 11);
        state[std::size_t(octave * 7 + degree)] = ly::AlterationOf(head->GetAccidental());
    }
}

// Sends the current pitches of one staff to the MIDI notes that exist already. The clamp keeps
// extreme steps within the MIDI key range 0 to 127.
void CStemChunk::RefreshPitches(std::int32_t staffBit) const {
    ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
    if (!performance) return;
    for (CNoteChunk* head : notes_)
        if (head->GetStaffBits() == staffBit && head->GetPeer())
            performance->SetMidiNoteKey(*head, std::clamp(head->GetPitch(false), 0, 127));
}

void CStemChunk::RefreshDiatonicIndexes(std::int32_t staffBit) const {
    for (CNoteChunk* head : notes_)
        if (head->GetStaffBits() == staffBit) head->RefreshDiatonicIndex();
}

// BEST goes in and out as a running minimum, so a caller can pass it from chord to chord. Heads
// without a recognised region are skipped.
CNoteChunk* CStemChunk::FindNearestRecognisedHead(POINT point, bool leftOfHead, bool belowSide,
                                                  std::int64_t& best) const {
    CNoteChunk* found = nullptr;
    for (CNoteChunk* head : notes_) {
        const ImageRegion& r = head->GetImageRegion();
        if (r.pageIndex < 0) continue;
        const std::int64_t w = std::int64_t(r.right) - r.left, h = std::int64_t(r.bottom) - r.top;
        // Reaches three head widths beyond the edge on the side asked for; on the other side only
        // the distance limit below applies.
        if (leftOfHead ? point.x < r.left - 3 * w : point.x > r.right + 3 * w) continue;
        // A full head height is allowed on the side asked for and half of one on the other. For a
        // head 8 high and a symbol below it, the point may lie 4 above the top or 8 under the
        // bottom.
        const std::int64_t above = belowSide ? h / 2 : h, below = belowSide ? h : h / 2;
        if (point.y < r.top - above || point.y > r.bottom + below) continue;
        const std::int64_t cx = (std::int64_t(r.left) + r.right) / 2,
                           cy = (std::int64_t(r.top) + r.bottom) / 2;
        const std::int64_t dx = point.x - cx;
        std::int64_t dy = point.y - cy;
        // Up is the far side for a symbol looked for below the head, and down for one above it.
        if (belowSide ? dy > 0 : dy < 0) dy *= 2;
        const std::int64_t distance = dx * dx + dy * dy;
        // The distance must also stay under five diagonals of the head, squared on both sides to
        // avoid a root: a head of 10 by 8 allows less than 25 * 164 = 4100, about 64 units.
        if (distance < best && distance < 25 * (w * w + h * h)) {
            best = distance;
            found = head;
        }
    }
    return found;
}

// Adds to the caller's totals, so sum and count run on across chords.
void CStemChunk::SumRecognisedHeadWidths(std::int64_t& sum, int& count) const {
    for (const CNoteChunk* head : notes_) {
        const ImageRegion& r = head->GetImageRegion();
        if (r.pageIndex < 0) continue;
        sum += std::int64_t(r.right) - r.left;
        ++count;
    }
}

int CStemChunk::GetOctaveShift() const {
    int shift = 0;
    // Lines add up, so a raising and a lowering line on the same chord cancel out.
    for (const ly::IOctaveSpan* line : octaveLines_) shift += line->GetOctaveKind() == 5 ? 1 : -1;
    return shift;
}

// ---------------------------------------------------------------- stem

std::int32_t CStemChunk::GetStemLength() const {
    // Positive lengths point up, negative ones down, and a type without a stem gives 0. Most
    // direction tests here rest on that sign.
    if (durationType_ < kHalf) return 0;
    // The length set by the beam wins over the chord's own; kNoBeamLength marks a beam that has
    // not set one yet.
    if (beam_ && beamStemLength_ != kNoBeamLength) return beamStemLength_;
    return stemLength_;
}

// Changes the chord's own length. In a beam that has set its length the drawn stem stays as it is,
// but the heads are placed again in case the sign counts.
void CStemChunk::SetStemLength(std::int32_t length) {
    stemLength_ = length;
    PlaceNoteHeads();
}

std::int32_t CStemChunk::HeadWidth(std::int32_t staffSpace) const {
    // Grace heads are half as wide: a staff space of 16 gives 18 for a normal head and 9 for a
    // grace head.
    return IsGrace() ? staffSpace * 9 / 16 : staffSpace * 9 / 8;
}

// A negative staff space means that the measure's own is taken, or the default outside a measure.
// Heads on the left push the stem to their right edge.
std::int32_t CStemChunk::GetStemX(std::int32_t staffSpace) const {
    CVerticalEventChunk* slice = GetSlice();
    if (staffSpace < 0) {
        CMeasure* measure = GetMeasure();
        staffSpace = measure ? measure->GetParamValue(2) : CMeasure::kDefaultLineDistance;
    }
    const std::int32_t w = HeadWidth(staffSpace);
    std::int32_t x = slice ? slice->GetX() : 0;
    if (HasHeadsLeft()) x += w;
    // The offset counts quarters of a head width: with a width of 18, an offset of 2 moves the
    // stem by 9.
    return x + GetXOffset() * w / 4;
}

// Measures the stem from the chord to the beam, 256 units to a step. With heads on steps 30 and 32
// the chord spans 7680 to 8192: a beam at 9216 gives 1024 from the top head, one at 6656 gives
// -1024 from the bottom head. A beam at 8000 runs through the chord and gives 320 or -192 by the
// chord's own direction.
void CStemChunk::SetBeamStemLength(std::int32_t beamY) {
    // The far head follows the side of the chord the beam lies on, not the length the beam set
    // last time: read from that length, a beam through the chord would turn the stem at every
    // layout. Such a beam keeps the chord's own direction, the length taken from the near head.
    const std::int64_t top = std::int64_t(highestStep_) * 256;
    const std::int64_t bottom = std::int64_t(lowestStep_) * 256;
    std::int64_t far = bottom;
    if (durationType_ >= kHalf) {
        if (beamY > top)
            far = top;
        else if (beamY > bottom)
            far = stemLength_ > 0 ? bottom : top;
    }
    beamStemLength_ = StepY(0, std::int64_t(beamY) - far);
    PlaceNoteHeads();
    ly::IChordGroup* beam = BeamGroup();
    // A chord that points the same way as its beam is finished. Only one pointing the other way
    // goes on, to have its stem adjusted for the thickness of the beams.
    if (!beam || beam->AreStemsDown() == (GetStemLength() <= 0)) return;
    // The adjustment grows by 375 with each further beam: duration type 5 gives 187, type 6 gives
    // 562. It lengthens the stem in its own direction, hence the plus for upward and the minus for
    // downward stems.
    std::int64_t f = durationType_ >= kEighth ? (std::int64_t(durationType_) - 4) * 375 - 188 : -188;
    if (IsGrace()) f /= 2;
    // A damaged file can put the beam anywhere: the length stays within its type.
    const std::int64_t length =
        GetStemLength() > 0 ? std::int64_t(beamStemLength_) + f : std::int64_t(beamStemLength_) - f;
    beamStemLength_ = std::int32_t(std::clamp<std::int64_t>(length, INT32_MIN + 1, INT32_MAX - 1));
}

// The direction comes from the effective length, the tip from the chord's own length, so the
// result does not include the length set by the beam.
std::int32_t CStemChunk::GetStemTipY() const {
    if (durationType_ < kHalf) return StepY(lowestStep_);
    return GetStemLength() > 0 ? StepY(highestStep_, stemLength_) : StepY(lowestStep_, stemLength_);
}

// Both counts stay 0 for a chord without beam data, or one its beam does not list.
void CStemChunk::GetBeamletCounts(int& left, int& right, bool noBeamlets) const {
    // The counts the beam draws (its piece's records), hooks left out when asked.
    left = right = 0;
    auto* beam = dynamic_cast<CBeamChunkData*>(beam_);
    if (!beam) return;
    const std::vector<CStemChunk*>& stems = beam->GetStems();
    auto at = std::find(stems.begin(), stems.end(), this);
    if (at == stems.end()) return;
    const CStemChunk* previous = at == stems.begin() ? nullptr : *(at - 1);
    const CStemChunk* next = at + 1 == stems.end() ? nullptr : *(at + 1);
    // Types count on from 4, which has no beam: type 5 has one, type 6 has two. A missing
    // neighbour counts as 0.
    const int b = durationType_ - 4;
    const int p = previous ? previous->durationType_ - 4 : 0;
    const int n = next ? next->durationType_ - 4 : 0;
    // Towards each neighbour go as many beams as both chords have. Type 6 between two of type 5
    // gets 1 and 1, and its second beam becomes a hook.
    left = std::min(p, b);
    right = std::min(n, b);
    // A hook is left over only if the chord has more beams than it shares on either side.
    if (noBeamlets || b <= left || b <= right) return;
    // A hook points into the beam: left on the last chord, right on the first, and by the stored
    // side in between. A type 6 at the end after a type 5 gets left 2, right 0.
    if (n == 0)
        left = b;
    else if (p == 0)
        right = b;
    else if (beamletRight_ == 0)
        left = b;
    else
        right = b;
}

bool CStemChunk::HasFlag() const { return durationType_ >= kEighth && !beam_; }

// The flag starts at the stem's tip and runs back towards the heads, (type + 1) steps long: 6
// steps or 1536 units for type 5. Only the duration is tested here; whether a beam replaces the
// flag is told by HasFlag.
std::int32_t CStemChunk::GetFlagTop() const {
    if (durationType_ < kEighth) return 0;
    return GetStemLength() > 0 ? GetTopY() : GetBottomY() + (durationType_ + 1) * 256;
}

std::int32_t CStemChunk::GetFlagBottom() const {
    if (durationType_ < kEighth) return 0;
    return GetStemLength() > 0 ? GetTopY() - (durationType_ + 1) * 256 : GetBottomY();
}

// ---------------------------------------------------------------- marks and groups

void CStemChunk::SetArticulations(const StemArticulations& block) {
    // The groups are made anew rather than refreshed, since the marks decide which groups exist.
    // ChangeArticulations is the undoable way here.
    articulations_ = block;
    RemakeMidiGroups();
    RefreshMidiMeasure(true);
}

// Without an undo list the block is set directly and no operation is made.
void CStemChunk::ChangeArticulations(CEditTransaction& transaction, const StemArticulations& block) {
    if (!transaction.HasUndoList()) {
        SetArticulations(block);
        return;
    }
    ly::EditScope scope(transaction, kChangeArticulationName);
    transaction.Add(std::make_unique<COpStemArticulationChg>(this, block));
}

// The undoable way to the chord's own stem length; without an undo list it goes straight to
// SetStemLength.
void CStemChunk::ChangeStemHeight(CEditTransaction& transaction, std::int32_t height) {
    if (!transaction.HasUndoList()) {
        SetStemLength(height);
        return;
    }
    ly::EditScope scope(transaction, kChangeNoteName);
    transaction.Add(std::make_unique<COpStemHeight>(this, height));
}

// The old groups go even if no new ones can be made, so a chord in a measure without MIDI data
// ends up with none.
void CStemChunk::RemakeMidiGroups() {
    midiGroups_.clear();
    CMeasure* measure = GetMeasure();
    ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
    if (!performance || !measure || !measure->GetMidiMeasure()) return;
    using Kind = ly::PerformanceGroupKind;
    // A group that the performance declines to create is left out, so the list holds no null and
    // RefreshMidiGroups can call each entry.
    auto make = [&](Kind kind, int argument) {
        if (auto group = performance->CreateGroup(kind, argument, *this)) {
            group->CollectNotes(*this);
            midiGroups_.push_back(std::move(group));
        }
    };
    // The accents first, then the lengths, the ornaments and the strokes.
    const StemArticulations& a = articulations_;
    const std::uint8_t sforzato = a.bytes[StemArticulations::kSforzato];
    if (a.Placement(StemArticulations::kAccent)) make(Kind::kAccent, 6);
    if (a.Placement(StemArticulations::kSoftAccent)) make(Kind::kAccent, 5);
    // The value 1 and the values 2 to 127 give two different accents; 0 and values above 127 give
    // none.
    if (sforzato == 1) make(Kind::kAccent, 3);
    if (sforzato >= 2 && sforzato <= 127) make(Kind::kAccent, 4);
    if (a.Placement(StemArticulations::kStaccato)) make(Kind::kStaccato, 1);
    if (a.Placement(StemArticulations::kTenuto)) make(Kind::kTenuto, 0);
    if (a.Placement(StemArticulations::kMordent)) make(Kind::kMordent, 0);
    if (a.Placement(StemArticulations::kInvertedMordent)) make(Kind::kMordent, 1);
    if (a.bytes[StemArticulations::kTremolo]) make(Kind::kTremolo, a.bytes[StemArticulations::kTremolo]);
    if (a.Placement(StemArticulations::kTurn)) make(Kind::kTurn, 0);
}

// Lets the existing groups gather the heads again after the heads changed. The fermata's group is
// kept outside the list and needs its own call. Changed marks need RemakeMidiGroups instead.
void CStemChunk::RefreshMidiGroups() {
    for (auto& group : midiGroups_) group->CollectNotes(*this);
    if (ly::IMidiPerformanceGroup* fermata = GetMidiFermata()) fermata->CollectNotes(*this);
}

void CStemChunk::AddSlur(ly::ISpanMembers* slur) { AddOnce(slurs_, slur); }
void CStemChunk::RemoveSlur(ly::ISpanMembers* slur) { EraseValue(slurs_, slur); }
// The line is listed before it is called, so a line that calls back finds itself in the list and
// the mutual calls end there.
void CStemChunk::AddDynamicsLine(ly::ISpanMembers* line) {
    if (!line || std::find(dynamicsLines_.begin(), dynamicsLines_.end(), line) != dynamicsLines_.end())
        return;
    dynamicsLines_.push_back(line);
    if (auto* dynamics = dynamic_cast<ly::IDynamicsSpan*>(line)) dynamics->AddChord(this);
}
// Erased before the call for the same reason: a call back finds nothing left to remove.
void CStemChunk::RemoveDynamicsLine(ly::ISpanMembers* line) {
    auto at = std::find(dynamicsLines_.begin(), dynamicsLines_.end(), line);
    if (at == dynamicsLines_.end()) return;
    dynamicsLines_.erase(at);
    if (auto* dynamics = dynamic_cast<ly::IDynamicsSpan*>(line)) dynamics->RemoveChord(this);
}
void CStemChunk::AddOctaveLine(ly::IOctaveSpan* line) { AddOnce(octaveLines_, line); }
void CStemChunk::RemoveOctaveLine(ly::IOctaveSpan* line) { EraseValue(octaveLines_, line); }
// Follows the same order as AddDynamicsLine: listed first, then the trill is told.
void CStemChunk::AddTrill(ly::ISpanMembers* trill) {
    if (!trill || std::find(trills_.begin(), trills_.end(), trill) != trills_.end()) return;
    trills_.push_back(trill);
    if (auto* span = dynamic_cast<ly::ITrillSpan*>(trill)) span->AddChord(this);
}
void CStemChunk::RemoveTrill(ly::ISpanMembers* trill) {
    auto at = std::find(trills_.begin(), trills_.end(), trill);
    if (at == trills_.end()) return;
    trills_.erase(at);
    if (auto* span = dynamic_cast<ly::ITrillSpan*>(trill)) span->RemoveChord(this);
}

ly::ISpanMembers* CStemChunk::GetSlur(int n) const {
    return n >= 0 && n < int(slurs_.size()) ? slurs_[std::size_t(n)] : nullptr;
}

ly::ISpanMembers* CStemChunk::GetTrill(int n) const {
    return n >= 0 && n < int(trills_.size()) ? trills_[std::size_t(n)] : nullptr;
}

// ---------------------------------------------------------------- duration

std::int32_t CStemChunk::GetParam(int index) const {
    // Only these four indexes belong to the chord; the rest go to the base class.
    switch (index) {
        case kParamBeamletRight:
            return beamletRight_;
        case kParamStaccato:
            return articulations_.bytes[StemArticulations::kStaccatoPercent];
        case kParamTenuto:
            return articulations_.bytes[StemArticulations::kTenutoPercent];
        case kParamAccent:
            return articulations_.bytes[StemArticulations::kAccentPercent];
        default:
            return CDurationChunk::GetParam(index);
    }
}

// Sets the value directly, without an undo entry. Percentages are cut to one byte, and the MIDI
// measure is refreshed for every index, the base class's included.
void CStemChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        case kParamBeamletRight:
            beamletRight_ = value;
            break;
        case kParamStaccato:
            articulations_.bytes[StemArticulations::kStaccatoPercent] = std::uint8_t(value);
            break;
        case kParamTenuto:
            articulations_.bytes[StemArticulations::kTenutoPercent] = std::uint8_t(value);
            break;
        case kParamAccent:
            articulations_.bytes[StemArticulations::kAccentPercent] = std::uint8_t(value);
            break;
        default:
            CDurationChunk::SetParam(index, value);
            break;
    }
    RefreshMidiMeasure(true);
}

// Grace is a property of the slice, so all voices in it share it; a chord not yet in a slice is
// not a grace chord.
bool CStemChunk::IsGrace() const {
    CVerticalEventChunk* slice = GetSlice();
    return slice && slice->IsGrace();
}

void CStemChunk::ShowWithDependents() {
    Show();
    for (CNoteChunk* head : notes_) head->Show();
}

// Finds how far the accidentals reach, as the width less the column: a width of 5 in column -3
// reaches 8. The flag ANY lets a first value below 0 count. Without accidentals the result is 0.
std::int32_t CStemChunk::GetAccidentalExtent() const {
    std::int32_t extent = 0;
    bool any = false;
    for (const CNoteChunk* head : notes_) {
        if (head->GetAccidental() == 0) continue;
        const std::int32_t value =
            CNoteChunk::GetAccidentalExtents(head->GetAccidental()).width - head->GetAccidentalColumn();
        extent = any ? std::max(extent, value) : value;
        any = true;
    }
    return extent;
}

// Counted in quarters of a head width, like the offset: an offset of 1 with heads on both sides
// gives 1 + 4 + 4 = 9. A flag takes the room of a right-hand head, so the two count once.
std::int32_t CStemChunk::GetWidth() const {
    return GetXOffset() + (HasHeadsLeft() ? 4 : 0) + (HasHeadsRight() || HasFlag() ? 4 : 0);
}

// An upward stem puts the top at its tip, otherwise the highest head is the top. A nonzero
// ARGUMENT takes the chord's own length in place of the one the beam set.
std::int32_t CStemChunk::GetTopY(int argument) const {
    if (durationType_ < kHalf) return StepY(highestStep_);
    const std::int32_t length = GetStemLength();
    if (length > 0) return StepY(highestStep_, argument == 0 ? length : stemLength_);
    return StepY(highestStep_);
}

// Mirrors GetTopY: a downward stem has a negative length, so adding it to the lowest head goes
// down.
std::int32_t CStemChunk::GetBottomY(int argument) const {
    if (durationType_ < kHalf) return StepY(lowestStep_);
    const std::int32_t length = GetStemLength();
    if (length <= 0) return StepY(lowestStep_, argument == 0 ? length : stemLength_);
    return StepY(lowestStep_);
}

// Every head must lie there; a chord spread over two staves is on neither. The test for an empty
// chord is needed because all_of holds for an empty range.
bool CStemChunk::IsOnStaffAbove() const {
    return !notes_.empty() && std::all_of(notes_.begin(), notes_.end(), [](const CNoteChunk* h) {
        return (h->GetStep() & ly::kStaffAboveBit) != 0;
    });
}

bool CStemChunk::IsOnStaffBelow() const {
    return !notes_.empty() && std::all_of(notes_.begin(), notes_.end(), [](const CNoteChunk* h) {
        return (h->GetStep() & ly::kStaffBelowBit) != 0;
    });
}

bool CStemChunk::IsOnOwnStaff() const {
    return !notes_.empty() && std::all_of(notes_.begin(), notes_.end(), [](const CNoteChunk* h) {
        return (h->GetStep() & ly::kOwnStaffBit) != 0;
    });
}

// AfterLoad relies on this to bring the heads into order before anything reads the extremes or
// sides.
void CStemChunk::ResortNoteHeads() {
    std::stable_sort(notes_.begin(), notes_.end(), HeadBefore);
    RefreshExtremes();
    PlaceNoteHeads();
}

// The beam goes first, because its layout sets the stem length of the chord.
void CStemChunk::RelayoutBeamAndSlice() {
    RelayoutBeam();
    if (CVerticalEventChunk* slice = GetSlice()) slice->RelayoutSlice();
}

// Must be asked before the four image edges below, which give no usable value for a chord without
// a recognised head.
bool CStemChunk::HasRecognisedRegion() const {
    return std::any_of(notes_.begin(), notes_.end(),
                       [](const CNoteChunk* head) { return head->GetImageRegion().pageIndex >= 0; });
}

// INT32_MAX when no head has a region; the right edge gives 0 in that case.
std::int32_t CStemChunk::GetImageLeft() const {
    std::int32_t value = INT32_MAX;
    for (const CNoteChunk* head : notes_)
        if (head->GetImageRegion().pageIndex >= 0) value = std::min(value, head->GetImageRegion().left);
    return value;
}

std::int32_t CStemChunk::GetImageRight() const {
    std::int32_t value = 0;
    for (const CNoteChunk* head : notes_)
        if (head->GetImageRegion().pageIndex >= 0) value = std::max(value, head->GetImageRegion().right);
    return value;
}

std::int32_t CStemChunk::GetImageTop() const {
    std::int32_t value = INT32_MAX;
    for (const CNoteChunk* head : notes_)
        if (head->GetImageRegion().pageIndex >= 0) value = std::min(value, head->GetImageRegion().top);
    return value;
}

std::int32_t CStemChunk::GetImageBottom() const {
    std::int32_t value = 0;
    for (const CNoteChunk* head : notes_)
        if (head->GetImageRegion().pageIndex >= 0) value = std::max(value, head->GetImageRegion().bottom);
    return value;
}

// ---------------------------------------------------------------- anchor passes

void CStemChunk::MoveEndAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                                bool keepLater) {
    CDurationChunk::MoveEndAnchors(transaction, position, allMeasures, keepLater);
    // Only a span that ends in this slice has its end marker moved; one that goes on to a later
    // slice is left where it is.
    auto pass = [&](ly::ISpanMembers* span, bool keepFew) {
        auto* last = dynamic_cast<CDurationChunk*>(span->GetLastMember());
        if (!last || last->GetSlice() != GetSlice()) return;
        // A span with a single member asks to keep a later marker even if the caller did not.
        // Trills are passed without this exception.
        const bool keep = keepLater || (keepFew && span->GetMemberCount() <= 1);
        MoveSpanMarker(transaction, span->GetEndMarker(), position, true, allMeasures, keep);
    };
    // The lists are copied, since moving a marker may change which spans the chord belongs to.
    for (ly::ISpanMembers* span : std::vector<ly::ISpanMembers*>(slurs_)) pass(span, true);
    for (ly::ISpanMembers* span : std::vector<ly::ISpanMembers*>(dynamicsLines_)) pass(span, true);
    for (ly::IOctaveSpan* span : std::vector<ly::IOctaveSpan*>(octaveLines_)) pass(span, true);
    for (ly::ISpanMembers* span : std::vector<ly::ISpanMembers*>(trills_)) pass(span, false);
}

// The counterpart of MoveEndAnchors for spans that begin in this slice, with the same exception
// for single members.
void CStemChunk::MoveStartAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                                  bool keepLater) {
    CDurationChunk::MoveStartAnchors(transaction, position, allMeasures, keepLater);
    auto pass = [&](ly::ISpanMembers* span, bool keepFew) {
        auto* first = dynamic_cast<CDurationChunk*>(span->GetFirstMember());
        if (!first || first->GetSlice() != GetSlice()) return;
        const bool keep = keepLater || (keepFew && span->GetMemberCount() <= 1);
        MoveSpanMarker(transaction, span->GetStartMarker(), position, false, allMeasures, keep);
    };
    for (ly::ISpanMembers* span : std::vector<ly::ISpanMembers*>(slurs_)) pass(span, true);
    for (ly::ISpanMembers* span : std::vector<ly::ISpanMembers*>(dynamicsLines_)) pass(span, true);
    for (ly::IOctaveSpan* span : std::vector<ly::IOctaveSpan*>(octaveLines_)) pass(span, true);
    for (ly::ISpanMembers* span : std::vector<ly::ISpanMembers*>(trills_)) pass(span, false);
}

// ---------------------------------------------------------------- seams of the score

std::int32_t CStemChunk::GetLastHeadPos() const {
    // The last head is the highest, as the list is sorted upwards; a step is 256 units.
    return notes_.empty() ? 0 : notes_.back()->GetStep() * 256;
}

std::int32_t CStemChunk::GetFirstHeadPos() const {
    return notes_.empty() ? 0 : notes_.front()->GetStep() * 256;
}

// Index 0 is the lowest head. Out of range gives null, so a caller can count up until null.
ly::INoteChunk* CStemChunk::GetNote(int index) const {
    return index >= 0 && index < int(notes_.size()) ? notes_[std::size_t(index)] : nullptr;
}

bool CStemChunk::IsBeamStart() const {
    ly::IChordGroup* beam = BeamGroup();
    return beam && beam->GetChordCount() > 0 && beam->GetChord(0) == this;
}

CDurationChunk* CStemChunk::GetTremoloPartner() const {
    auto* tremolo = dynamic_cast<ly::IChordGroup*>(tremolo_);
    if (!tremolo) return nullptr;
    CStemChunk* first = tremolo->GetChord(0);
    // A tremolo joins two chords, so the partner is whichever of the first two is not this one.
    return first == this ? tremolo->GetChord(1) : first;
}

bool CStemChunk::IsTremoloStart() const {
    auto* tremolo = dynamic_cast<ly::IChordGroup*>(tremolo_);
    return tremolo && tremolo->GetChordCount() > 0 && tremolo->GetChord(0) == this;
}

// The chord itself is left out, and so are empty places in the beam.
std::vector<CDurationChunk*> CStemChunk::GetBeamMates() const {
    std::vector<CDurationChunk*> mates;
    if (ly::IChordGroup* beam = BeamGroup())
        for (int i = 0; i < beam->GetChordCount(); ++i)
            if (CStemChunk* chord = beam->GetChord(i); chord && chord != this) mates.push_back(chord);
    return mates;
}

std::vector<CDurationChunk*> CStemChunk::GetTiedChords() const {
    std::vector<CDurationChunk*> tied;
    // Direction 0 follows the ties coming in, 1 those going out, so the earlier chord stands first
    // in the result.
    for (int direction = 0; direction < 2; ++direction)
        if (CStemChunk* chord = TiedStem(direction)) tied.push_back(chord);
    return tied;
}

// Answers only if all tied heads lead to one and the same chord. Untied heads do not matter: two
// heads tied to one chord and a third left free still give that chord, while ties to two chords
// give null.
CStemChunk* CStemChunk::TiedStem(int direction) const {
    CStemChunk* found = nullptr;
    for (const CNoteChunk* head : notes_) {
        ly::INoteLink* tie = direction == 0 ? head->GetTieIn() : head->GetTieOut();
        if (!tie) continue;
        const CNoteChunk* other = direction == 0 ? tie->GetStartNote() : tie->GetEndNote();
        // One tie with an open end is enough to give up, since the chord then has no single
        // partner.
        if (!other || !other->GetStem()) return nullptr;
        if (found && found != other->GetStem()) return nullptr;
        found = other->GetStem();
    }
    return found;
}

// ---------------------------------------------------------------- chunk

void CStemChunk::Select() {
    CDurationChunk::Select();
    // Heads hold their own selection state, so it has to be passed on; the same goes for
    // deselecting, marking and remembering.
    for (CNoteChunk* head : notes_) head->Select();
}

void CStemChunk::Deselect() {
    CDurationChunk::Deselect();
    for (CNoteChunk* head : notes_) head->Deselect();
}

void CStemChunk::SetMarked(bool marked) {
    CDurationChunk::SetMarked(marked);
    for (CNoteChunk* head : notes_) head->SetMarked(marked);
}

void CStemChunk::RememberSelection() {
    CDurationChunk::RememberSelection();
    for (CNoteChunk* head : notes_) head->RememberSelection();
}

void CStemChunk::AfterLoad() {
    // A beam that does not list the chord is no beam of it.
    if (auto* beam = dynamic_cast<CBeamChunkData*>(beam_)) {
        const std::vector<CStemChunk*>& stems = beam->GetStems();
        // LinkBeam cuts the chord's side only; there is nothing to undo in a beam that does not
        // list it.
        if (std::find(stems.begin(), stems.end(), this) == stems.end()) LinkBeam(nullptr);
    }
    // Nor is a tremolo that does not name it.
    if (auto* tremolo = dynamic_cast<ly::IChordGroup*>(tremolo_)) {
        bool named = false;
        for (int i = 0; i < tremolo->GetChordCount(); ++i) named = named || tremolo->GetChord(i) == this;
        if (!named) tremolo_ = nullptr;
    }
    // Head steps and beam links are settled only now, so order, extremes and sides are worked out
    // here rather than while linking.
    ResortNoteHeads();
    EnsureVisitingSlices();
}

// Heads are listed before their chord, and users of the list get them in that order.
void CStemChunk::CollectObjects(ObjectList& list) {
    for (CNoteChunk* head : notes_) head->CollectObjects(list);
    list.push_back(this);
}

CScoreObject* CStemChunk::FindChild(std::uint32_t id) {
    for (CNoteChunk* head : notes_)
        if (head->GetObjectId() == id) return head;
    return nullptr;
}

// ---------------------------------------------------------------- records

void CStemChunk::PrepareReferenceRows() { CDurationChunk::PrepareReferenceRows(); }

// The fields have to be read in exactly the order SaveBody writes them. Heads, beam and tremolo
// arrive only as ids here and become pointers later in LinkObject.
void CStemChunk::LoadBody(RecordReader& reader) {
    CDurationChunk::LoadBody(reader);
    const std::uint16_t version = reader.GetHeaderVersion();
    auto& a = articulations_.bytes;
    for (int i = 0; i <= StemArticulations::kBowing; ++i) a[std::size_t(i)] = reader.ReadU8();
    // Older records lack this byte; reading it anyway would shift every field after it.
    a[StemArticulations::kSforzato] = version > kLastVersionWithoutSforzato ? reader.ReadU8() : 0;
    a[StemArticulations::kAccentPercent] = reader.ReadU8();
    a[StemArticulations::kStaccatoPercent] = reader.ReadU8();
    a[StemArticulations::kTenutoPercent] = reader.ReadU8();
    if (version >= kFirstVersionWithOrnamentAccidentals) {
        a[StemArticulations::kOrnamentAccidental1] = reader.ReadU8();
        a[StemArticulations::kOrnamentAccidental2] = reader.ReadU8();
    } else {
        a[StemArticulations::kOrnamentAccidental1] = a[StemArticulations::kOrnamentAccidental2] = 0;
    }
    stemLength_ = reader.ReadS32();
    // Records without the side get 1, a hook to the right, as GetBeamletCounts reads it.
    beamletRight_ = version > kLastVersionWithoutBeamletSide ? reader.ReadU8() : 1;
    reader.ReadIdList(references_[kRowHeads]);
    reader.ReadIdList(references_[kRowGroups]);
}

// Writes every field, including those LoadBody expects only from newer versions, so the header has
// to carry a version that has them all.
void CStemChunk::SaveBody(RecordWriter& writer, bool selection) {
    CDurationChunk::SaveBody(writer, selection);
    const auto& a = articulations_.bytes;
    for (int i = 0; i <= StemArticulations::kBowing; ++i) writer.WriteBE(a[std::size_t(i)], 1);
    writer.WriteBE(a[StemArticulations::kSforzato], 1);
    writer.WriteBE(a[StemArticulations::kAccentPercent], 1);
    writer.WriteBE(a[StemArticulations::kStaccatoPercent], 1);
    writer.WriteBE(a[StemArticulations::kTenutoPercent], 1);
    writer.WriteBE(a[StemArticulations::kOrnamentAccidental1], 1);
    writer.WriteBE(a[StemArticulations::kOrnamentAccidental2], 1);
    writer.WriteBE(std::uint32_t(stemLength_), 4);
    writer.WriteBE(std::uint8_t(beamletRight_), 1);
    std::vector<std::uint32_t> heads;
    // Heads are written under their save ids, the beam and the tremolo below under their object
    // ids.
    for (const CNoteChunk* head : notes_) heads.push_back(head->GetSaveId());
    writer.WriteIdList(heads);
    std::vector<std::uint32_t> groups;
    if (auto* beam = dynamic_cast<CScoreObject*>(beam_)) groups.push_back(beam->GetObjectId());
    if (auto* tremolo = dynamic_cast<CScoreObject*>(tremolo_)) groups.push_back(tremolo->GetObjectId());
    writer.WriteIdList(groups);
}

void CStemChunk::SaveChildren(RecordWriter& writer, bool selection) {
    for (CNoteChunk* head : notes_) head->SaveRecord(writer, selection);
}

// Both the tag and the class have to fit, because LinkObject chooses by the tag and then uses the
// object through the class.
bool CStemChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    const TypeTag tag = object.GetTypeTag();
    if (row == kRowHeads) return tag == tags::kNote && dynamic_cast<const CNoteChunk*>(&object);
    if (row == kRowGroups)
        return (tag == tags::kBeamData || tag == tags::kTremoloData) &&
               dynamic_cast<const ly::ILongChunkData*>(&object);
    return CDurationChunk::AcceptsReference(row, object);
}

// Links an object only if its id was read into the matching row. The size tests cover a chord
// whose rows were not prepared.
void CStemChunk::LinkObject(CScoreObject* object) {
    if (!object) return;
    const TypeTag tag = object->GetTypeTag();
    if (tag == tags::kNote && references_.size() > kRowHeads &&
        FindInReferenceRow(kRowHeads, object->GetObjectId())) {
        auto* head = dynamic_cast<CNoteChunk*>(object);
        // A head belongs to one chord: if two records name it, the first to link it keeps it,
        // which prevents a double delete.
        if (!head || head->GetStem()) return;
        head->SetStemLink(this);
        InsertSorted(head);
        // Sides are not placed yet; that waits for AfterLoad, when all the heads and the beam are
        // linked.
        RefreshExtremes();
        return;
    }
    if ((tag == tags::kBeamData || tag == tags::kTremoloData) && references_.size() > kRowGroups &&
        FindInReferenceRow(kRowGroups, object->GetObjectId())) {
        auto* data = dynamic_cast<ly::ILongChunkData*>(object);
        // The first beam and the first tremolo win. The beam is not called back, and AfterLoad
        // checks that it lists the chord.
        if (tag == tags::kBeamData && !beam_) LinkBeam(data);
        if (tag == tags::kTremoloData && !tremolo_) tremolo_ = data;
        return;
    }
    CDurationChunk::LinkObject(object);
}

// Prepares the rows on demand, so ids can be added to a chord that was not read from a record.
void CStemChunk::AddHeadReference(std::uint32_t id) {
    if (references_.size() <= kRowHeads) PrepareReferenceRows();
    references_[kRowHeads].push_back(id);
}

void CStemChunk::AddLongReference(std::uint32_t id) {
    // The groups row holds beams and tremolos alike; LinkObject tells them apart by their tags.
    if (references_.size() <= kRowGroups) PrepareReferenceRows();
    references_[kRowGroups].push_back(id);
}
