/*
 * Edits to arpeggio marks become operations that can be run and reversed. Each constructor stores
 * the path of ids down to the slice or mark, plus the values needed to go back, so it has to run
 * before the change it describes. Execute resolves that path, checks the object's type and changes
 * the mark through its own methods, returning false when the edit does not apply. CreateInverse
 * copies the path and swaps the old and new values, flips the link direction, or pairs an insert
 * with a delete.
 */
#include "symbols/arpeggio_ops.h"

#include "score/measure.h"
#include "symbols/arpeggio.h"
#include "symbols/slice.h"

namespace {

// Bounds the walk up a chain, so links that form a loop cannot keep it running forever.
constexpr int kChainLimit = 4096;

// Levels 0 to 5 from a mark, its slice and the slice's measure.
template <class Ids, class Objects>
void FillArpeggioPath(Ids& ids, Objects& objects, CArpeggioChunk* arpeggio) {
    // A null mark gives a null slice and measure, so the levels are still filled, with nothing in
    // them.
    CVerticalEventChunk* slice = arpeggio ? arpeggio->GetSlice() : nullptr;
    CScoreAtomOperation::SetFromMeasure(ids, objects, slice ? slice->GetMeasure() : nullptr);
    CScoreAtomOperation::SetLevel(ids, objects, ly::kScoreLevelChunk, slice);
    CScoreAtomOperation::SetLevel(ids, objects, ly::kScoreLevelChild, arpeggio);
}

// Whether MARK stands in the chain above FROM (FROM included).
bool IsAbove(const CArpeggioChunk* mark, const CArpeggioChunk* from) {
    int n = 0;
    for (const CArpeggioChunk* a = from; a && n < kChainLimit; a = a->GetPrevious(), ++n)
        if (a == mark) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- range

COpArpeggioChangePitches::COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t top,
                                                   std::int32_t bottom)
    : CScoreAtomOperation(2), newTop_(top), newBottom_(bottom) {
    FillArpeggioPath(m_ids, m_objects, arpeggio);
    m_resolved = arpeggio != nullptr;
    if (arpeggio) {
        oldTop_ = arpeggio->GetTopStep();
        oldBottom_ = arpeggio->GetBottomStep();
    }
}

std::unique_ptr<COperation> COpArpeggioChangePitches::CreateInverse() {
    std::unique_ptr<COpArpeggioChangePitches> inverse(new COpArpeggioChangePitches());
    inverse->CopyPathFrom(*this);
    // Changing 90..10 to 70..20 stores new 70..20 and old 90..10; the inverse holds them the other
    // way round, and its own inverse matches the first again.
    inverse->newTop_ = oldTop_;
    inverse->oldTop_ = newTop_;
    inverse->newBottom_ = oldBottom_;
    inverse->oldBottom_ = newBottom_;
    return inverse;
}

bool COpArpeggioChangePitches::Execute() {
    if (!EnsureResolved()) return false;
    auto* arpeggio = dynamic_cast<CArpeggioChunk*>(Object(ly::kScoreLevelChild));
    if (!arpeggio) return false;
    arpeggio->SetRange(newTop_, newBottom_);
    return true;
}

// ---------------------------------------------------------------- links

COpArpeggioConnect::COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect)
    : CScoreAtomOperation(2), connect_(connect) {
    FillArpeggioPath(m_ids, m_objects, upper);
    FillArpeggioPath(otherIds_, otherObjects_, lower);
    // Speaks for the upper path only; Execute judges the lower one by its mark pointer.
    m_resolved = upper != nullptr;
}

void COpArpeggioConnect::ClearResolved() {
    CScoreAtomOperation::ClearResolved();
    otherObjects_.fill(nullptr);
}

std::unique_ptr<COperation> COpArpeggioConnect::CreateInverse() {
    std::unique_ptr<COpArpeggioConnect> inverse(new COpArpeggioConnect());
    inverse->CopyPathFrom(*this);
    // Only the ids are copied. The inverse starts with null objects for the lower path and looks
    // them up when it runs.
    inverse->otherIds_ = otherIds_;
    inverse->connect_ = !connect_;
    return inverse;
}

bool COpArpeggioConnect::Execute() {
    if (!EnsureResolved()) return false;
    if (!otherObjects_[ly::kScoreLevelChild] && !ResolvePath(GetScore(), otherIds_, otherObjects_))
        return false;
    auto* upper = dynamic_cast<CArpeggioChunk*>(Object(ly::kScoreLevelChild));
    auto* lower = dynamic_cast<CArpeggioChunk*>(otherObjects_[ly::kScoreLevelChild]);
    // The pointers serve one run; the next run finds the lower mark by its ids again, since it may
    // have been deleted and remade in between.
    otherObjects_.fill(nullptr);
    if (!upper || !lower || upper == lower) return false;
    // One part, one bar.
    if (m_ids[ly::kScoreLevelPart] != otherIds_[ly::kScoreLevelPart] ||
        m_ids[ly::kScoreLevelBar] != otherIds_[ly::kScoreLevelBar])
        return false;
    if (!connect_) {
        if (upper->GetNext() != lower) return false;
        upper->LinkNext(nullptr, true);
        return true;
    }
    // Nothing to do, a link to a third mark, or a chain that would close on itself.
    if (upper->GetNext() == lower) return false;
    // LinkNext would replace such links, but the inverse only unlinks this pair and could not
    // bring them back.
    if (upper->GetNext() || lower->GetPrevious()) return false;
    // With A above B above C, linking A below C passes the checks so far, as C has no next and A
    // no previous. Walking up from C reaches A, so the link is refused.
    if (IsAbove(lower, upper)) return false;
    upper->LinkNext(lower, true);
    return true;
}

// ---------------------------------------------------------------- insert and delete

COpArpeggioDel::COpArpeggioDel(CArpeggioChunk* arpeggio) : CScoreAtomOperation(2) {
    FillArpeggioPath(m_ids, m_objects, arpeggio);
    m_resolved = arpeggio != nullptr;
    // Read now because Execute deletes the mark, and the inverse needs the kind to make it again.
    kind_ = arpeggio ? arpeggio->GetKind() : 0;
}

std::unique_ptr<COperation> COpArpeggioDel::CreateInverse() {
    std::unique_ptr<COpArpeggioIns> inverse(new COpArpeggioIns());
    inverse->CopyPathFrom(*this);
    inverse->kind_ = kind_;
    return inverse;
}

bool COpArpeggioDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* arpeggio = dynamic_cast<CArpeggioChunk*>(Object(ly::kScoreLevelChild));
    if (!arpeggio) return false;
    // The mark is gone after this call, so the pointer must not be used again.
    arpeggio->Detach(true);
    return true;
}

COpArpeggioIns::COpArpeggioIns(CVerticalEventChunk* slice, std::uint32_t id, int kind)
    : CScoreAtomOperation(1), kind_(kind) {
    SetFromMeasure(slice ? slice->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, slice);
    // The mark does not exist yet, so its level gets an id without an object. The inverse delete
    // finds the mark by this id.
    m_ids[ly::kScoreLevelChild] = id;
}

std::unique_ptr<COperation> COpArpeggioIns::CreateInverse() {
    std::unique_ptr<COpArpeggioDel> inverse(new COpArpeggioDel());
    inverse->CopyPathFrom(*this);
    inverse->kind_ = kind_;
    return inverse;
}

bool COpArpeggioIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* slice = dynamic_cast<CVerticalEventChunk*>(Object(ly::kScoreLevelChunk));
    const std::uint32_t id = m_ids[ly::kScoreLevelChild];
    // A slice holds at most one mark, and 0 is not accepted as an id.
    if (!slice || slice->GetArpeggio() || id == 0) return false;
    auto* arpeggio = new CArpeggioChunk(id, kind_);
    arpeggio->AttachToVe(slice);
    return true;
}

// ---------------------------------------------------------------- style

COpArpeggioProperty::COpArpeggioProperty(CArpeggioChunk* arpeggio, std::int32_t style)
    : CScoreAtomOperation(2), newStyle_(style) {
    FillArpeggioPath(m_ids, m_objects, arpeggio);
    m_resolved = arpeggio != nullptr;
    oldStyle_ = arpeggio ? arpeggio->GetStyle() : 0;
}

std::unique_ptr<COperation> COpArpeggioProperty::CreateInverse() {
    std::unique_ptr<COpArpeggioProperty> inverse(new COpArpeggioProperty());
    inverse->CopyPathFrom(*this);
    inverse->newStyle_ = oldStyle_;
    inverse->oldStyle_ = newStyle_;
    return inverse;
}

bool COpArpeggioProperty::Execute() {
    if (!EnsureResolved()) return false;
    auto* arpeggio = dynamic_cast<CArpeggioChunk*>(Object(ly::kScoreLevelChild));
    if (!arpeggio) return false;
    // Only the low byte counts: 300 becomes 44. The mark passes the style along its chain, so one
    // operation serves all linked marks.
    arpeggio->SetStyle(newStyle_ & 0xFF);
    return true;
}
