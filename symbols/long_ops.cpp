/*
 * Makes, deletes and changes spanning symbols through operations that can each produce their own
 * inverse for undo. An operation keeps object ids along a score path and looks the objects up when
 * it executes, so it still finds a symbol that was destroyed and made again under the same id.
 * Creation goes through one factory keyed by type tag, and anchors go through two gate functions
 * that admit certain kinds. Deletions and staff changes note the symbol's place in its list while
 * executing, and their inverses carry that place, so an inverse should be made after Execute.
 * Value changes hold the old and new value and swap them to undo.
 */
#include "symbols/long_ops.h"

#include <algorithm>
#include <vector>

#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/duration.h"
#include "symbols/dynamics_lines.h"
#include "symbols/glissando.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/octave_line.h"
#include "symbols/ossia.h"
#include "symbols/pedal_line.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"

// ---------------------------------------------------------------- factory

bool CreateLongChunkDataByType(CStaff* staff, TypeTag type, std::uint32_t id, std::int32_t kind) {
    // The type tag picks the class. Octave lines, pedal lines, accelerandos, crescendos and
    // hairpins also take the kind; for the other types it is ignored. An unknown tag returns
    // before anything is allocated or attached to the staff.
    CLongChunkData* data = nullptr;
    switch (type) {
        case tags::kOssiaData:
            data = new COssiaChunkData(id);
            break;
        case tags::kBeamData:
            data = new CBeamChunkData(id);
            break;
        case tags::kSlurData:
            data = new CSlurChunkData(id);
            break;
        case tags::kTieData:
            data = new CTieChunkData(id);
            break;
        case tags::kOctaveData:
            data = new CAll8ChunkData(id, kind);
            break;
        case tags::kPedalLineData:
            data = new CLongPedalChunkData(id, kind);
            break;
        case tags::kTupletData:
            data = new CTupletChunkData(id);
            break;
        case tags::kAccelerandoData:
            data = new CAccelerandoChunkData(id, kind);
            break;
        case tags::kCrescendoData:
            data = new CCrescendoChunkData(id, kind);
            break;
        case tags::kHairpinData:
            data = new CHairpinChunkData(id, kind);
            break;
        case tags::kTrillData:
            data = new CTrillChunkData(id);
            break;
        case tags::kGlissData:
            data = new CGlissChunkData(id);
            break;
        case tags::kTremoloData:
            data = new CLongTremoloChunkData(id);
            break;
        default:
            return false;
    }
    // No pointer is handed back: callers get the new object by asking the staff for its id, which
    // works because this call enters it in the staff.
    data->SetStaff(staff);
    return true;
}

// Null counts as done, so the result is true either way.
bool DestroyLongChunkData(CLongChunkData* data) {
    if (data) data->Destroy(nullptr);
    return true;
}

namespace {

// The kinds anchored to stems, note heads or pedal steps.
bool TakesAnchors(const CLongChunkData* data) {
    // Slurs, hairpins, octave lines, tuplets and the rest answer false, so an attempt to give them
    // an anchor fails here and never reaches the symbol's own method.
    if (!data) return false;
    switch (data->GetTypeTag()) {
        case tags::kBeamData:
        case tags::kTremoloData:
        case tags::kGlissData:
        case tags::kTieData:
        case tags::kPedalLineData:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The gate runs first and also rejects null data, which keeps the call after it from dereferencing
// null. This function and its counterpart share one signature so that LinkAnchor can take either
// as a pointer.
bool AssociateLongChunkAnchor(CLongChunkData* data, CScoreObject* anchor) {
    return TakesAnchors(data) && data->AssociateAnchor(anchor);
}

bool DeassociateLongChunkAnchor(CLongChunkData* data, CScoreObject* anchor) {
    return TakesAnchors(data) && data->DeassociateAnchor(anchor);
}

// ---------------------------------------------------------------- addressing

void COpLongChunkBase::SetDataPath(CLongChunkData* data) {
    // The symbol's id sits in the chunk slot below its staff. Null data leaves id 0 there and
    // passes a null staff on to the path.
    CStaff* staff = data ? data->GetStaff() : nullptr;
    SetFromStaff(staff);
    m_ids[ly::kScoreLevelChunk] = data ? data->GetObjectId() : 0;
}

CStaff* COpLongChunkBase::FindStaff() {
    if (!EnsureResolved()) return nullptr;
    return dynamic_cast<CStaff*>(Object(ly::kScoreLevelStaff));
}

// Looked up by id at each call instead of keeping a pointer: undo and redo destroy the symbol and
// build a new object with the same id, and a kept pointer would then dangle.
CLongChunkData* COpLongChunkBase::FindData() {
    CStaff* staff = FindStaff();
    if (!staff) return nullptr;
    return dynamic_cast<CLongChunkData*>(staff->FindLongChunkById(m_ids[ly::kScoreLevelChunk]));
}

// ---------------------------------------------------------------- create and delete

COpLongChunkCreate::COpLongChunkCreate(CStaff* staff, TypeTag type, std::uint32_t id, std::int32_t kind)
    : type_(type), kind_(kind) {
    // The symbol does not exist yet, so the path is put together from the staff and the id
    // reserved for it.
    SetFromStaff(staff);
    m_ids[ly::kScoreLevelChunk] = id;
}

// Type and kind travel along so that undoing the deletion in turn can build the same class again.
std::unique_ptr<COperation> COpLongChunkCreate::CreateInverse() {
    std::unique_ptr<COpLongChunkDel> inverse(new COpLongChunkDel());
    inverse->CopyPathFrom(*this);
    inverse->type_ = type_;
    inverse->kind_ = kind_;
    return inverse;
}

// An id already in use in the staff makes this fail, since two symbols with one id could not be
// told apart by the lookups.
bool COpLongChunkCreate::Execute() {
    CStaff* staff = FindStaff();
    if (!staff || staff->FindLongChunkById(m_ids[ly::kScoreLevelChunk])) return false;
    if (!CreateLongChunkDataByType(staff, type_, m_ids[ly::kScoreLevelChunk], kind_)) return false;
    // Set when a deletion is undone: the factory knows nothing of hiding, so the flag is put back
    // on the fresh object.
    if (hidden_)
        if (CLongChunkData* data =
                dynamic_cast<CLongChunkData*>(staff->FindLongChunkById(m_ids[ly::kScoreLevelChunk])))
            data->SetFlagged(1);
    // Back in its place: the symbols that stood after it go to the end again, behind it.
    if (index_ >= 0) {
        // A copy, because the loop changes the staff's own list. Say B stood at index 1 of A B C D
        // and was made again at the end: A C D B. The loop moves C, then D, behind it, giving A B
        // C D. It stops before the last entry of the copy, which is the new symbol itself.
        const std::vector<CScoreObject*> list = staff->GetLongChunks();
        for (std::size_t i = std::size_t(index_); i + 1 < list.size(); ++i) {
            staff->RemoveLongChunk(list[i]);
            staff->AddLongChunk(list[i]);
        }
    }
    return true;
}

// Read now because the inverse needs them when the symbol no longer exists.
COpLongChunkDel::COpLongChunkDel(CLongChunkData* data) {
    SetDataPath(data);
    if (data) {
        type_ = data->GetTypeTag();
        kind_ = data->GetKind();
    }
}

// Place and hidden state are the ones Execute recorded; the constructor does not fill them, so an
// inverse made before Execute would not restore them.
std::unique_ptr<COperation> COpLongChunkDel::CreateInverse() {
    std::unique_ptr<COpLongChunkCreate> inverse(new COpLongChunkCreate());
    inverse->CopyPathFrom(*this);
    inverse->type_ = type_;
    inverse->kind_ = kind_;
    inverse->index_ = index_;
    inverse->hidden_ = hidden_;
    return inverse;
}

// A symbol that is already gone is no failure: the result is still true and nothing is recorded.
// Only an unresolvable path returns false.
bool COpLongChunkDel::Execute() {
    if (!EnsureResolved()) return false;
    if (CLongChunkData* data = FindData()) {
        // Place and flag must be read before Destroy, which ends the object. The flag is read from
        // the base class, so a kind that also reports hidden because of its anchors does not come
        // back hidden by its own flag.
        const std::vector<CScoreObject*>& list = FindStaff()->GetLongChunks();
        index_ = std::int32_t(std::find(list.begin(), list.end(), data) - list.begin());
        hidden_ = data->CLongChunkData::IsFlagged();
        data->Destroy(nullptr);
    }
    return true;
}

// ---------------------------------------------------------------- markers

COpLongChunkEndCreate::COpLongChunkEndCreate(CLongChunkData* data, CMeasure* measure, TypeTag type,
                                             std::uint32_t id, std::int32_t position)
    : CScoreAtomOperation(0), type_(type), position_(position) {
    // The path leads to the measure, with the marker's own id in the chunk slot. The child slot is
    // borrowed for the id of the symbol the marker belongs to, though that symbol is not a child
    // of the marker.
    SetFromMeasure(measure);
    m_ids[ly::kScoreLevelChunk] = id;
    m_ids[ly::kScoreLevelChild] = data ? data->GetObjectId() : 0;
}

// No place is passed on, since the deletion reads it again when it executes.
std::unique_ptr<COperation> COpLongChunkEndCreate::CreateInverse() {
    std::unique_ptr<COpLongChunkEndDel> inverse(new COpLongChunkEndDel());
    inverse->CopyPathFrom(*this);
    inverse->type_ = type_;
    inverse->position_ = position_;
    return inverse;
}

// The symbol is looked for in the measure's staff first and then in the whole part, because a
// marker may lie in another staff than its symbol. The marker is allocated only after both lookups
// succeed, so a failure leaves nothing behind.
bool COpLongChunkEndCreate::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = dynamic_cast<CMeasure*>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    const std::uint32_t dataId = m_ids[ly::kScoreLevelChild];
    CLongChunkData* data = nullptr;
    if (auto* staff = dynamic_cast<CStaff*>(Object(ly::kScoreLevelStaff)))
        data = dynamic_cast<CLongChunkData*>(staff->FindLongChunkById(dataId));
    if (!data)
        if (auto* part = dynamic_cast<CPart*>(Object(ly::kScoreLevelPart)))
            data = dynamic_cast<CLongChunkData*>(part->FindLongChunkById(dataId));
    if (!data) return false;
    auto* marker = new CLongChunkEnd(type_, m_ids[ly::kScoreLevelChunk]);
    marker->SetPosition(position_);
    marker->AttachToMeasure(measure);
    // The marker has to be in the measure before it can be moved to its old place there. The index
    // is carried over from an undone marker deletion.
    if (index_ >= 0) RestoreChunkPlace(measure, marker->GetObjectId(), index_);
    data->AttachEnd(marker);
    return true;
}

// Remembers the owning symbol's id as well as type and position, since the inverse has to build a
// new marker and attach it to the same symbol. A marker without a symbol stores 0, and one without
// a measure gets place -1.
COpLongChunkEndDel::COpLongChunkEndDel(CLongChunkEnd* marker) : CScoreAtomOperation(1) {
    CMeasure* measure = marker ? marker->GetMeasure() : nullptr;
    SetFromMeasure(measure);
    SetLevel(ly::kScoreLevelChunk, marker);
    if (!marker) return;
    m_ids[ly::kScoreLevelChild] = marker->GetData() ? marker->GetData()->GetObjectId() : 0;
    type_ = marker->GetTypeTag();
    position_ = marker->GetPosition();
    index_ = measure ? measure->PlaceOf(marker) : -1;
}

std::unique_ptr<COperation> COpLongChunkEndDel::CreateInverse() {
    std::unique_ptr<COpLongChunkEndCreate> inverse(new COpLongChunkEndCreate());
    inverse->CopyPathFrom(*this);
    inverse->type_ = type_;
    inverse->position_ = position_;
    inverse->index_ = index_;
    return inverse;
}

// Unlike the deletion of a whole symbol, a missing marker is a failure here. The place is read
// again because the measure's contents may have changed since construction.
bool COpLongChunkEndDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = dynamic_cast<CMeasure*>(Object(ly::kScoreLevelMeasure));
    auto* marker = dynamic_cast<CLongChunkEnd*>(Object(ly::kScoreLevelChunk));
    if (!measure || !marker) return false;
    index_ = measure->PlaceOf(marker);
    marker->DetachFromMeasure(measure, true, nullptr);  // the symbol forgets it
    return true;
}

// ---------------------------------------------------------------- associations

COpLongChunkAssociate::COpLongChunkAssociate(CLongChunkData* data, CScoreObject* anchor)
    : CScoreAtomOperation(0) {
    // The path describes the anchor, not the symbol, so the symbol's id is kept apart from it.
    dataId_ = data ? data->GetObjectId() : 0;
    SetAnchorPath(anchor);
}

// Climbs from the anchor to its measure, filling one level per step. A note fills grandchild, then
// its stem fills child and the slice fills chunk, with depth 3. Starting from a stem gives depth
// 2, from a pedal step depth 1. The first match fixes the depth, so the later steps must not
// overwrite it. A null link on the way ends the climb and leaves the levels above it unset.
void COpLongChunkAssociate::SetAnchorPath(CScoreObject* anchor) {
    bool depthSet = false;
    if (auto* note = dynamic_cast<CNoteChunk*>(anchor); note && anchor->GetTypeTag() == tags::kNote) {
        SetLevel(ly::kScoreLevelGrandchild, note);
        m_depth = 3;
        depthSet = true;
        anchor = note->GetStem();
    }
    if (auto* stem = dynamic_cast<CDurationChunk*>(anchor); stem && anchor->GetTypeTag() == tags::kStem) {
        SetLevel(ly::kScoreLevelChild, stem);
        if (!depthSet) m_depth = 2;
        depthSet = true;
        anchor = stem->GetSlice();
    }
    auto* chunk = dynamic_cast<CMeasureChunk*>(anchor);
    if (chunk && (anchor->GetTypeTag() == tags::kVertical || anchor->GetTypeTag() == tags::kPedalStep)) {
        SetLevel(ly::kScoreLevelChunk, chunk);
        if (!depthSet) m_depth = 1;
        SetFromMeasure(chunk->GetMeasure());
    }
}

// Reads levels that are already resolved, so callers run EnsureResolved first. The search widens
// from the anchor's staff to its part and then to the score's other parts.
CLongChunkData* COpLongChunkAssociate::FindDataInStaff() const {
    auto* staff = dynamic_cast<CStaff*>(Object(ly::kScoreLevelStaff));
    if (auto* data = staff ? dynamic_cast<CLongChunkData*>(staff->FindLongChunkById(dataId_)) : nullptr)
        return data;
    // A beam whose chords lie in another staff (they moved there) is found in the part, or in
    // another part when a chord moved that far.
    auto* part = dynamic_cast<CPart*>(Object(ly::kScoreLevelPart));
    if (!part) return nullptr;
    if (auto* data = dynamic_cast<CLongChunkData*>(part->FindLongChunkById(dataId_))) return data;
    const CScore* score = part->GetScore();
    for (int p = 0; score && p < score->GetPartCount(); ++p)
        if (CPart* other = score->GetPart(p); other && other != part)
            if (auto* data = dynamic_cast<CLongChunkData*>(other->FindLongChunkById(dataId_))) return data;
    return nullptr;
}

// The symbol's type decides which level counts, not the depth of the path. A tie asked to take a
// stem therefore finds an empty grandchild level, gets null, and the link fails.
CScoreObject* COpLongChunkAssociate::PickAnchor(TypeTag type) const {
    switch (type) {
        case tags::kBeamData:
        case tags::kTremoloData:
            return dynamic_cast<CScoreObject*>(Object(ly::kScoreLevelChild));
        case tags::kGlissData:
        case tags::kTieData:
            return dynamic_cast<CScoreObject*>(Object(ly::kScoreLevelGrandchild));
        case tags::kPedalLineData:
            return dynamic_cast<CScoreObject*>(Object(ly::kScoreLevelChunk));
        default:
            return nullptr;
    }
}

// Shared by association and its inverse, which differ only in the function passed in. That
// function is not called unless both symbol and anchor were found.
bool COpLongChunkAssociate::LinkAnchor(bool (*link)(CLongChunkData*, CScoreObject*)) {
    if (!EnsureResolved()) return false;
    CLongChunkData* data = FindDataInStaff();
    if (!data) return false;
    CScoreObject* anchor = PickAnchor(data->GetTypeTag());
    return anchor && link(data, anchor);
}

std::unique_ptr<COperation> COpLongChunkAssociate::CreateInverse() {
    return MakeCounterpart<COpLongChunkDeassociate>();
}

// A negative end means an ordinary association, where the symbol itself decides how to take the
// anchor. Ends 0 and 1 are a tie's first and second note.
bool COpLongChunkAssociate::Execute() {
    if (end_ < 0) return LinkAnchor(&AssociateLongChunkAnchor);
    // An undone deassociation gives the tie its note back at the end it left.
    if (!EnsureResolved()) return false;
    auto* tie = dynamic_cast<CTieChunkData*>(FindDataInStaff());
    auto* note = tie ? dynamic_cast<CNoteChunk*>(PickAnchor(tie->GetTypeTag())) : nullptr;
    if (!note) return false;
    CNoteChunk* old = end_ == 1 ? tie->GetSecondNote() : tie->GetFirstNote();
    // Another note holding that end is released first; when the right note is already there it is
    // not detached, only set again.
    if (old && old != note) tie->DetachNote(old);
    tie->SetNote(end_, note);
    return true;
}

COpLongChunkDeassociate::COpLongChunkDeassociate(CLongChunkData* data, CScoreObject* anchor)
    : COpLongChunkAssociate(0) {
    // Which end the note holds must be noted now, while the tie still refers to it; after the
    // deassociation it could not be told. The second note is tested first, so a note found at both
    // ends counts as end 1. An anchor at neither end leaves the value untouched.
    dataId_ = data ? data->GetObjectId() : 0;
    SetAnchorPath(anchor);
    if (auto* tie = dynamic_cast<CTieChunkData*>(data)) {
        if (anchor && anchor == tie->GetSecondNote())
            end_ = 1;
        else if (anchor && anchor == tie->GetFirstNote())
            end_ = 0;
    }
}

std::unique_ptr<COperation> COpLongChunkDeassociate::CreateInverse() {
    return MakeCounterpart<COpLongChunkAssociate>();
}

bool COpLongChunkDeassociate::Execute() { return LinkAnchor(&DeassociateLongChunkAnchor); }

// ---------------------------------------------------------------- staff change

COpLongChunkChangeStaff::COpLongChunkChangeStaff(CLongChunkData* data, CStaff* staff) {
    // Two paths are kept: the inherited one leads to the symbol in its present staff, the second
    // to the destination staff.
    SetDataPath(data);
    SetFromStaff(destIds_, destObjects_, staff);
}

std::unique_ptr<COperation> COpLongChunkChangeStaff::CreateInverse() {
    std::unique_ptr<COpLongChunkChangeStaff> inverse(new COpLongChunkChangeStaff());
    inverse->CopyPathFrom(*this);
    // The two staves exchanged; the object keeps its id.
    const ly::ObjectId id = m_ids[ly::kScoreLevelChunk];
    // With the symbol 40 going from staff 5 to staff 9, the inverse looks for 40 in staff 9 and
    // has staff 5 as destination. The destination path names no symbol, so its chunk slot is
    // cleared. These assignments follow CopyPathFrom because that call would put the source
    // staff's ids back.
    inverse->m_ids = destIds_;
    inverse->m_ids[ly::kScoreLevelChunk] = id;
    inverse->destIds_ = m_ids;
    inverse->destIds_[ly::kScoreLevelChunk] = 0;
    // The place the symbol had in the staff it left, known once Execute has run.
    inverse->place_ = index_;
    return inverse;
}

// The destination's object pointers are dropped together with the inherited ones, so that neither
// path keeps pointers to objects that may since have been replaced.
void COpLongChunkChangeStaff::ClearResolved() {
    CScoreAtomOperation::ClearResolved();
    destObjects_.fill(nullptr);
}

// Both staves and the symbol are found before anything is touched, so a failure leaves the symbol
// where it was.
bool COpLongChunkChangeStaff::Execute() {
    if (!EnsureResolved()) return false;
    PathObjects objects{};
    if (!ResolvePath(m_score, destIds_, objects)) return false;
    auto* destination = dynamic_cast<CStaff*>(objects[ly::kScoreLevelStaff]);
    CStaff* staff = FindStaff();
    CLongChunkData* data = FindData();
    if (!destination || !staff || !data) return false;
    const std::vector<CScoreObject*>& from = staff->GetLongChunks();
    // Must be taken before the removal, as the list no longer holds the symbol afterwards.
    index_ = std::int32_t(std::find(from.begin(), from.end(), data) - from.begin());
    staff->RemoveLongChunk(data);
    data->SetStaff(destination);
    // Back in its place: the symbols that stood after it go to the end again, behind it.
    if (place_ >= 0) {
        // The loop works as in COpLongChunkCreate: the symbol has just joined the end of the
        // destination's list, and those from its old index onward are moved behind it in order.
        const std::vector<CScoreObject*> list = destination->GetLongChunks();
        for (std::size_t i = std::size_t(place_); i + 1 < list.size(); ++i) {
            destination->RemoveLongChunk(list[i]);
            destination->AddLongChunk(list[i]);
        }
    }
    return true;
}

// ---------------------------------------------------------------- values

COpLongChunkBasePitchEx::COpLongChunkBasePitchEx(CLongChunkData* data, std::int32_t basePitch)
    : new_(basePitch) {
    m_mergeKey = kMergeKey;
    SetDataPath(data);
    // The old value is read at construction, so the operation has to be made before the pitch
    // changes.
    old_ = data ? data->GetBasePitch() : 0;
}

std::unique_ptr<COperation> COpLongChunkBasePitchEx::CreateInverse() {
    std::unique_ptr<COpLongChunkBasePitchEx> inverse(new COpLongChunkBasePitchEx());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpLongChunkBasePitchEx::Execute() {
    CLongChunkData* data = FindData();
    if (!data) return false;
    data->SetBasePitch(new_);
    return true;
}

// Two changes join only when the second starts where the first stopped, on the same symbol: 60 to
// 62 followed by 62 to 65 fits, while a second change starting from 61 does not.
bool COpLongChunkBasePitchEx::CanMerge(const COperation& other) const {
    auto* change = dynamic_cast<const COpLongChunkBasePitchEx*>(&other);
    return change && IsSameTarget(other) && new_ == change->old_;
}

bool COpLongChunkBasePitchEx::Merge(std::unique_ptr<COperation> other) {
    auto* change = dynamic_cast<COpLongChunkBasePitchEx*>(other.get());
    if (!change) return false;
    // Only the new value is taken over; the old one stays. After 60 to 62 and 62 to 65 the joined
    // change runs from 60 to 65, and one undo returns to 60.
    new_ = change->new_;
    return true;
}

COpLongChunkProperty::COpLongChunkProperty(CLongChunkData* data, int index, std::int32_t value)
    : index_(index), new_(value) {
    m_mergeKey = kMergeKey;
    SetDataPath(data);
    // As with the base pitch, the value to restore is captured here, before the change is
    // executed.
    old_ = data ? data->GetProperty(index) : 0;
}

std::unique_ptr<COperation> COpLongChunkProperty::CreateInverse() {
    std::unique_ptr<COpLongChunkProperty> inverse(new COpLongChunkProperty());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->index_ = index_;
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpLongChunkProperty::Execute() {
    CLongChunkData* data = FindData();
    if (!data) return false;
    data->SetProperty(index_, new_);
    return true;
}

// The property index must agree as well, since one operation can restore only a single property.
bool COpLongChunkProperty::CanMerge(const COperation& other) const {
    auto* change = dynamic_cast<const COpLongChunkProperty*>(&other);
    return change && IsSameTarget(other) && index_ == change->index_ && new_ == change->old_;
}

bool COpLongChunkProperty::Merge(std::unique_ptr<COperation> other) {
    auto* change = dynamic_cast<COpLongChunkProperty*>(other.get());
    if (!change) return false;
    new_ = change->new_;
    return true;
}

COpLongChunkVoice::COpLongChunkVoice(CLongChunkData* data, int voice) : new_(voice) {
    SetDataPath(data);
    // Without data the old voice is -1.
    old_ = data ? data->GetVoice() : -1;
}

std::unique_ptr<COperation> COpLongChunkVoice::CreateInverse() {
    std::unique_ptr<COpLongChunkVoice> inverse(new COpLongChunkVoice());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpLongChunkVoice::Execute() {
    CLongChunkData* data = FindData();
    if (!data) return false;
    data->SetVoice(new_);
    // Has to follow SetVoice, so that the members are gathered with the new voice in force; the
    // inverse gathers them again for the old one.
    data->CollectMembers();
    return true;
}

COpHideLongChunk::COpHideLongChunk(CLongChunkData* data, bool hide) : new_(hide ? 1 : 0) {
    SetDataPath(data);
    // The symbol's own flag: a kind's IsFlagged may also answer for its anchors (a tie whose note
    // is gone), which undo must not store as the hidden state.
    old_ = data && data->CLongChunkData::IsFlagged() ? 1 : 0;
}

// Hiding a symbol that is already hidden gives 1 for both values, so undoing it leaves the symbol
// hidden instead of showing it.
std::unique_ptr<COperation> COpHideLongChunk::CreateInverse() {
    std::unique_ptr<COpHideLongChunk> inverse(new COpHideLongChunk());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

// Sets the flag to a stored state and does not toggle it, so running the operation twice gives the
// same result as once.
bool COpHideLongChunk::Execute() {
    CLongChunkData* data = FindData();
    if (!data) return false;
    data->SetFlagged(new_);
    return true;
}
