/*
 * Maps staff steps to degrees for each kind of clef and tracks which measures and slices a clef
 * governs. The links run both ways: measures and slices point at the clef, and the clef lists
 * them, so destroying it or moving it to another measure first makes them let go. After a move the
 * staff relinks its clefs, which fills the lists again. The measure lists are kept in bar order as
 * entries are added. Hit rectangles come in two forms, one for the clef at its own position and
 * one for the start of a staff row.
 */
#include "symbols/clef.h"

#include <algorithm>

#include "drawing/hit_rects.h"
#include "score/measure.h"
#include "symbols/hit_parts.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"

namespace {

// A missing measure or bar counts as bar 0, so the comparison can take any pointer in the lists.
int BarIndexOf(const CMeasure* measure) {
    return measure && measure->GetBar() ? measure->GetBar()->GetBarIndex() : 0;
}

bool ByBarIndex(const CMeasure* a, const CMeasure* b) { return BarIndexOf(a) < BarIndexOf(b); }

// Keeps LIST sorted by bar index (stable); a list left unsorted by renumbered bars is sorted again.
void SortByBarIndex(std::vector<CMeasure*>& list) {
    // The check costs one pass and spares the sort when the order already holds.
    if (!std::is_sorted(list.begin(), list.end(), ByBarIndex))
        std::stable_sort(list.begin(), list.end(), ByBarIndex);
}

// Adds MEASURE to a list kept sorted by bar index: at the end when it comes last (the usual case
// of a staff relinked from its first bar on), else sorted in.
void AddSorted(std::vector<CMeasure*>& list, CMeasure* measure) {
    if (std::find(list.begin(), list.end(), measure) != list.end()) return;
    // With bars 1, 2 and 5 in the list, a measure of bar 5 or 7 is simply appended, while bar 3 is
    // appended and then sorted into place.
    const bool last = list.empty() || !ByBarIndex(measure, list.back());
    list.push_back(measure);
    if (!last) SortByBarIndex(list);
}

}  // namespace

CClefChunk::CClefChunk(std::uint32_t id) : CMeasureChunk(tags::kClef, id) {}

CClefChunk::~CClefChunk() {
    // The loops walk copies, so a list may lose entries while its measures let go. A measure that
    // already points at another clef keeps that one.
    for (CMeasure* measure : std::vector<CMeasure*>(startMeasures_))
        if (measure->GetStartClef() == this) measure->SetStartClef(nullptr);
    for (CMeasure* measure : std::vector<CMeasure*>(endMeasures_))
        if (measure->GetEndClef() == this) measure->SetEndClef(nullptr);
    for (CVeBaseChunk* slice : std::vector<CVeBaseChunk*>(slices_)) slice->ForgetClef();
    startMeasures_.clear();
    endMeasures_.clear();
    slices_.clear();
}

std::int32_t CClefChunk::BaseOf(int kind) {
    static constexpr std::int32_t kBases[10] = {32766, 32778, 32770, 32772, 32774,
                                                32759, 32773, 32771, 32785, 0};
    // NormaliseKind gives 1 to 10, so the index stays within 0 to 9; a kind of 12 reads the entry
    // of kind 1.
    return kBases[NormaliseKind(kind) - 1];
}

int CClefChunk::GlyphOf(int kind) {
    static constexpr int kGlyphs[10] = {1, 2, 4, 4, 4, 6, 7, 8, 9, 10};
    return kGlyphs[NormaliseKind(kind) - 1];
}

std::int32_t CClefChunk::GlyphStepOf(int kind) {
    static constexpr std::int32_t kSteps[10] = {0x8002, 0x8006, 0x8002, 0x8004, 0x8006,
                                                0x8002, 0x8002, 0x8006, 0x8006, 0x8004};
    return kSteps[NormaliseKind(kind) - 1];
}

int CClefChunk::ToolOf(int kind) {
    const int k = NormaliseKind(kind);
    // The other kinds follow one another from kFirstTool: kind 4 gives 16447 + 3 = 16450.
    return k == kPercussionClef ? kPercussionTool : kFirstTool + k - 1;
}

std::int32_t CClefChunk::GetDegreeIndex(std::int32_t step) const {
    // The index is 7 x octave + degree, so a plain step equal to the base gives 35, which is
    // octave 5, degree 0.
    return ly::PlainStep(step) - GetBase() + 35;
}

std::int32_t CClefChunk::GetStep(int degree, std::int32_t octave) const {
    // The reverse of GetDegreeIndex. For kind 1, octave 6 and degree 2 give 32766 + 7 + 2 = 32775.
    // A degree of -1 becomes 6 and does not lower the octave.
    return GetBase() + 7 * (octave - 5) + ly::FloorMod(degree, 7);
}

// ---------------------------------------------------------------- governed lists

void CClefChunk::AddMeasure(CMeasure* measure, int list) {
    // List 0 is the start list; any other value means the end list.
    if (measure) AddSorted(list ? endMeasures_ : startMeasures_, measure);
}

void CClefChunk::RemoveMeasure(CMeasure* measure, int list) {
    // Taking a measure out leaves a sorted list sorted.
    std::vector<CMeasure*>& target = list ? endMeasures_ : startMeasures_;
    auto it = std::find(target.begin(), target.end(), measure);
    if (it != target.end()) target.erase(it);
}

void CClefChunk::AddSlice(CVeBaseChunk* slice) {
    // A slice is entered once, however often it is linked.
    if (slice && std::find(slices_.begin(), slices_.end(), slice) == slices_.end()) slices_.push_back(slice);
}

void CClefChunk::RemoveSlice(CVeBaseChunk* slice) {
    slices_.erase(std::remove(slices_.begin(), slices_.end(), slice), slices_.end());
}

// ---------------------------------------------------------------- chunk

bool CClefChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // Covers the nine tools 16447 to 16455 that ToolOf gives for kinds 1 to 9.
    const bool clefTool = tool >= kFirstTool && tool <= kFirstTool + 8;
    // The order of the tests matters: force or mode bit 0x100 accepts any tool, and bit 0x10 is
    // settled before 0x40 is looked at, so with 0x10 set tool 0 also needs bit 0x10000.
    if ((extra & ly::kToolForce) || (mode & 0x100)) return true;
    if ((mode & 0x10) && (mode & 0x10000) && tool == 0) return true;
    if (mode & 0x10) return clefTool;
    if (mode & 0x40) return tool == 0 || clefTool;
    return false;
}

bool CClefChunk::AttachToMeasure(CMeasure* measure) {
    // Attaching to the same measure again must not drop the links, so it ends here.
    if (measure == GetMeasure()) return false;
    // The measures and slices it governed let go of it (they are linked again below).
    for (CMeasure* m : std::vector<CMeasure*>(startMeasures_))
        if (m->GetStartClef() == this) m->SetStartClef(nullptr);
    for (CMeasure* m : std::vector<CMeasure*>(endMeasures_))
        if (m->GetEndClef() == this) m->SetEndClef(nullptr);
    for (CVeBaseChunk* slice : std::vector<CVeBaseChunk*>(slices_)) slice->ForgetClef();
    startMeasures_.clear();
    endMeasures_.clear();
    slices_.clear();
    CMeasureChunk::AttachToMeasure(measure);
    // Relinking comes after the base class has attached the clef, so that the staff finds it in
    // its new measure. With no measure or no staff the lists stay empty.
    if (measure && measure->GetStaff()) measure->GetStaff()->RelinkClefs();
    return true;
}

void CClefChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                               std::vector<std::int32_t>& list) {
    BuildHitRects(pool, x, unit, list, 0);
}

void CClefChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                               std::vector<std::int32_t>& list, std::uint32_t part) {
    std::int32_t left, width;
    if (part & kPartLineStart) {
        left = x;
        width = GetClefWidth(unit, false);
    } else {
        // Applies only to a clef drawn at its own position; the line-start form has already been
        // handled above.
        if ((part & kPartSkipAtStart) && GetPosition() == 0) return;
        left = GetX() + x;
        // Within the row the clef takes half the width: with a unit of 8 it is 14 wide, against 28
        // at the line start.
        width = GetClefWidth(unit, true);
    }
    ly::TakeHitRect(pool, this, left, 0x87FFF00, left + width, 0x8800900, left, list, part);
}

void CClefChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    // The repeated clef at the start of a row takes no layout record.
    if (ly::GetHitPart(rect) & kPartLineStart) return;
    const std::int32_t i = pool.Take();
    pool[i].Set(rect.value, 0x8800400, 1, this, 0);
    pool[i].word1 = 2;
    list.push_back(i);
}

void CClefChunk::MoveTo(CEditTransaction& transaction, std::int32_t position) {
    // Position 0 is kept for a clef that already stands there: one at 480 moved to -20 lands on 1.
    if (GetPosition() != 0 && position <= 0) position = 1;
    CMeasureChunk::MoveTo(transaction, position);
}

// ---------------------------------------------------------------- records

void CClefChunk::LoadBody(RecordReader& reader) {
    CMeasureChunk::LoadBody(reader);
    // The kind is kept as read and is normalised only where it is used, so SaveBody writes an
    // unknown kind back unchanged.
    kind_ = reader.ReadU8();
    SetFlagged(reader.ReadU8() != 0 ? 1 : 0);
}

// Must write the same fields in the same order as LoadBody reads them.
void CClefChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(std::uint8_t(kind_), 1);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
}
