/*
 * Implements edits that address their objects by ids, so that an operation can run again after
 * those objects were deleted and rebuilt under the same ids. An atom takes its root from the
 * document, walks the ids down level by level and keeps what it finds for its Execute. Score atoms
 * reuse a finished lookup until ClearResolved, whereas MIDI atoms have no such flag. Groups own
 * their members in the order they ran, merge newer changes into older ones where they can, and
 * build their inverse from the last member back to the first.
 */
#include "operations/operation.h"

#include <algorithm>

using ly::IPathObject;
using ly::ObjectId;

// ---------------------------------------------------------------------------- COperation

COperation::~COperation() = default;

bool COperation::CanMerge(const COperation&) const { return false; }

// A subclass that lets CanMerge answer true must override this as well: the group ignores the
// result, and an operation passed in here is destroyed on return.
bool COperation::Merge(std::unique_ptr<COperation>) { return false; }

void COperation::ClearResolved() {}

bool CAtomOperation::IsSameTarget(const COperation& other) const {
    // Key 0 means "never merges", so two operations that both have 0 do not match.
    return m_mergeKey != 0 && m_mergeKey == other.GetMergeKey();
}

// ---------------------------------------------------------------------------- score atoms

void CScoreAtomOperation::ClearResolved() {
    m_resolved = false;
    // The pointers go together with the flag because ResolvePath leaves the slots of unused levels
    // as they are, and a stale pointer would survive there.
    m_objects.fill(nullptr);
}

void CScoreAtomOperation::SetContext(ly::IEditDocument* document) {
    if (document) m_score = document->GetEditScore();
}

void CScoreAtomOperation::CopyPathFrom(const CScoreAtomOperation& other) {
    m_score = other.m_score;
    CopyIdsFrom(other);
    // CopyIdsFrom has emptied the objects, so the new operation must look its path up before its
    // first use.
    m_resolved = false;
}

bool CScoreAtomOperation::EnsureResolved() {
    if (!m_resolved) {
        // A failed lookup leaves the flag false, so the next Execute tries again from the score
        // down.
        m_resolved = ResolvePath(m_score, m_ids, m_objects);
        if (!m_resolved) return false;
    }
    return true;
}

bool CScoreAtomOperation::ResolvePath(IPathObject* score, const PathIds& ids, PathObjects& objects) const {
    using namespace ly;
    if (!score) return false;
    // A part id of 0 ends the lookup as a success with no object stored, whatever the other ids
    // hold.
    if (ids[kScoreLevelPart] == 0) return true;
    IPathObject* part = score->FindPathChild(kScoreLevelPart, ids[kScoreLevelPart]);
    if (!part) return false;
    objects[kScoreLevelPart] = part;
    if (ids[kScoreLevelStaff] != 0) {
        objects[kScoreLevelStaff] = part->FindPathChild(kScoreLevelStaff, ids[kScoreLevelStaff]);
        if (!objects[kScoreLevelStaff]) return false;
    }
    if (ids[kScoreLevelBar] != 0) {
        objects[kScoreLevelBar] = part->FindPathChild(kScoreLevelBar, ids[kScoreLevelBar]);
        if (!objects[kScoreLevelBar]) return false;
    }
    if (ids[kScoreLevelMeasure] == 0) return true;
    IPathObject* measure = nullptr;
    // The bar is preferred when both ids are set. With part 3, bar 0, staff 7 and measure 12,
    // measure 12 is looked up in staff 7; with neither bar nor staff the path fails.
    if (ids[kScoreLevelBar] != 0)
        measure = objects[kScoreLevelBar]->FindPathChild(kScoreLevelMeasure, ids[kScoreLevelMeasure]);
    else if (ids[kScoreLevelStaff] != 0)
        measure = objects[kScoreLevelStaff]->FindPathChild(kScoreLevelMeasure, ids[kScoreLevelMeasure]);
    else
        return false;
    if (!measure) return false;
    objects[kScoreLevelMeasure] = measure;
    // Depth 0 stops at the measure even if a chunk id is set.
    if (ids[kScoreLevelChunk] == 0 || m_depth == 0) return true;
    objects[kScoreLevelChunk] = measure->FindPathChild(kScoreLevelChunk, ids[kScoreLevelChunk]);
    if (!objects[kScoreLevelChunk]) return false;
    // Level k needs a depth of at least k - 3: depth 1 skips the loop, depth 2 finds the child
    // (level 5), and depth 3 also the grandchild (level 6). An id of 0 ends the path early and
    // still counts as found.
    for (int k = kScoreLevelChild; k <= kScoreLevelGrandchild && m_depth >= k - 3; ++k) {
        if (ids[k] == 0) return true;
        objects[k] = objects[k - 1]->FindPathChild(k, ids[k]);
        if (!objects[k]) return false;
    }
    return true;
}

void CScoreAtomOperation::SetFromPart(PathIds& ids, PathObjects& objects, IPathObject* part) {
    SetLevel(ids, objects, ly::kScoreLevelPart, part);
}

void CScoreAtomOperation::SetFromStaff(PathIds& ids, PathObjects& objects, IPathObject* staff) {
    SetLevel(ids, objects, ly::kScoreLevelStaff, staff);
    SetLevel(ids, objects, ly::kScoreLevelPart, staff ? staff->GetPathOwner(ly::kScoreLevelPart) : nullptr);
}

// Without WITHPART the part slot keeps what it held before.
void CScoreAtomOperation::SetFromBar(PathIds& ids, PathObjects& objects, IPathObject* bar, bool withPart) {
    SetLevel(ids, objects, ly::kScoreLevelBar, bar);
    if (withPart)
        SetLevel(ids, objects, ly::kScoreLevelPart, bar ? bar->GetPathOwner(ly::kScoreLevelPart) : nullptr);
}

// Stores both holders of the measure and takes the part through the staff, so a measure without a
// staff gets part id 0. Chunk and deeper levels are not touched.
void CScoreAtomOperation::SetFromMeasure(PathIds& ids, PathObjects& objects, IPathObject* measure) {
    SetLevel(ids, objects, ly::kScoreLevelMeasure, measure);
    IPathObject* staff = measure ? measure->GetPathOwner(ly::kScoreLevelStaff) : nullptr;
    SetLevel(ids, objects, ly::kScoreLevelStaff, staff);
    SetLevel(ids, objects, ly::kScoreLevelPart, staff ? staff->GetPathOwner(ly::kScoreLevelPart) : nullptr);
    SetLevel(ids, objects, ly::kScoreLevelBar, measure ? measure->GetPathOwner(ly::kScoreLevelBar) : nullptr);
}

// Leaves the resolved flag alone, unlike the SetFrom forms below.
void CScoreAtomOperation::SetLevel(int level, IPathObject* object) {
    SetLevel(m_ids, m_objects, level, object);
}

void CScoreAtomOperation::SetFromPart(IPathObject* part) {
    SetFromPart(m_ids, m_objects, part);
    // The objects are live, so the first Execute can use them without a lookup.
    m_resolved = true;
}

void CScoreAtomOperation::SetFromStaff(IPathObject* staff) {
    SetFromStaff(m_ids, m_objects, staff);
    m_resolved = true;
}

void CScoreAtomOperation::SetFromBar(IPathObject* bar, bool withPart) {
    SetFromBar(m_ids, m_objects, bar, withPart);
    m_resolved = true;
}

void CScoreAtomOperation::SetFromMeasure(IPathObject* measure) {
    SetFromMeasure(m_ids, m_objects, measure);
    m_resolved = true;
}

// ---------------------------------------------------------------------------- MIDI atoms

void CMidiAtomOperation::SetContext(ly::IEditDocument* document) {
    if (document) m_midi = document->GetEditMidi();
}

void CMidiAtomOperation::CopyPathFrom(const CMidiAtomOperation& other) {
    m_midi = other.m_midi;
    CopyIdsFrom(other);
}

// Depth is compared with the level numbers themselves here, not counted from the measure as for
// score atoms: 1 reaches the column, 2 the track, 3 the measure and 4 the event. A negative depth
// needs only the MIDI data.
bool CMidiAtomOperation::ResolvePath(IPathObject* midi, const PathIds& ids, PathObjects& objects) const {
    using namespace ly;
    if (!midi) return false;
    if (ids[kMidiLevelPart] == 0 || m_depth < 0) return true;
    IPathObject* part = midi->FindPathChild(kMidiLevelPart, ids[kMidiLevelPart]);
    if (!part) return false;
    objects[kMidiLevelPart] = part;
    if (ids[kMidiLevelTrack] != 0 && m_depth >= 2) {
        objects[kMidiLevelTrack] = part->FindPathChild(kMidiLevelTrack, ids[kMidiLevelTrack]);
        if (!objects[kMidiLevelTrack]) return false;
    }
    if (ids[kMidiLevelColumn] != 0 && m_depth >= 1) {
        objects[kMidiLevelColumn] = part->FindPathChild(kMidiLevelColumn, ids[kMidiLevelColumn]);
        if (!objects[kMidiLevelColumn]) return false;
    }
    if (ids[kMidiLevelMeasure] == 0 || m_depth < 3) return true;
    IPathObject* measure = nullptr;
    // The depth is at least 3 here, so a column or track with a nonzero id was already found above
    // and its pointer is not null.
    if (ids[kMidiLevelColumn] != 0)
        measure = objects[kMidiLevelColumn]->FindPathChild(kMidiLevelMeasure, ids[kMidiLevelMeasure]);
    else if (ids[kMidiLevelTrack] != 0)
        measure = objects[kMidiLevelTrack]->FindPathChild(kMidiLevelMeasure, ids[kMidiLevelMeasure]);
    else
        return false;
    if (!measure) return false;
    objects[kMidiLevelMeasure] = measure;
    if (m_depth < 4 || ids[kMidiLevelEvent] == 0) return true;
    objects[kMidiLevelEvent] = measure->FindPathChild(kMidiLevelEvent, ids[kMidiLevelEvent]);
    return objects[kMidiLevelEvent] != nullptr;
}

void CMidiAtomOperation::SetFromPart(PathIds& ids, PathObjects& objects, IPathObject* part) {
    SetLevel(ids, objects, ly::kMidiLevelPart, part);
}

void CMidiAtomOperation::SetFromTrack(PathIds& ids, PathObjects& objects, IPathObject* track) {
    SetLevel(ids, objects, ly::kMidiLevelTrack, track);
    SetLevel(ids, objects, ly::kMidiLevelPart, track ? track->GetPathOwner(ly::kMidiLevelPart) : nullptr);
}

void CMidiAtomOperation::SetFromColumn(PathIds& ids, PathObjects& objects, IPathObject* column,
                                       bool withPart) {
    SetLevel(ids, objects, ly::kMidiLevelColumn, column);
    if (withPart)
        SetLevel(ids, objects, ly::kMidiLevelPart,
                 column ? column->GetPathOwner(ly::kMidiLevelPart) : nullptr);
}

void CMidiAtomOperation::SetFromMeasure(PathIds& ids, PathObjects& objects, IPathObject* measure) {
    SetLevel(ids, objects, ly::kMidiLevelMeasure, measure);
    IPathObject* track = measure ? measure->GetPathOwner(ly::kMidiLevelTrack) : nullptr;
    SetLevel(ids, objects, ly::kMidiLevelTrack, track);
    SetLevel(ids, objects, ly::kMidiLevelPart, track ? track->GetPathOwner(ly::kMidiLevelPart) : nullptr);
    SetLevel(ids, objects, ly::kMidiLevelColumn,
             measure ? measure->GetPathOwner(ly::kMidiLevelColumn) : nullptr);
}

// ---------------------------------------------------------------------------- groups

CMultiOperation::CMultiOperation(std::int32_t nameId) {
    m_nameId = nameId;
    // OperationAs casts by this bit alone, so both constructors must set it.
    m_kinds |= kGroupKind;
}

CMultiOperation::CMultiOperation(std::string name) {
    m_name = std::move(name);
    m_kinds |= kGroupKind;
}

CMultiOperation::~CMultiOperation() = default;

void CMultiOperation::Add(std::unique_ptr<COperation> operation) {
    if (!operation) return;
    // The objects found when it ran may be gone by the time the group is undone or redone.
    operation->ClearResolved();
    if (operation->GetMergeKey() != 0) {
        // Searches from the newest member back, so the latest one that accepts takes the change.
        // Members with other keys are stepped over: with keys 4, 7 and a new 4, the first member
        // is asked.
        for (auto it = m_members.rbegin(); it != m_members.rend(); ++it) {
            // (only an operation of the same merge kind can take it)
            if ((*it)->GetMergeKey() == operation->GetMergeKey() && (*it)->CanMerge(*operation)) {
                (*it)->Merge(std::move(operation));
                (*it)->ClearResolved();
                return;
            }
        }
    }
    m_members.push_back(std::move(operation));
}

void CMultiOperation::ReverseList() {
    if (m_members.size() < 2) return;
    // Relinks the list nodes in place; the operations neither move nor change owner.
    m_members.reverse();
}

// Tells no recorder; ly::ApplyOperation walks the members itself for that reason.
bool CMultiOperation::Execute() {
    for (auto& member : m_members) {
        member->Execute();  // a member whose objects are gone is passed over
        member->ClearResolved();
    }
    return true;
}

// Edits must be taken back newest first: members A, B give an inverse that runs B's inverse, then
// A's. The group's own list is reversed for the walk and put back afterwards, so the group can
// still be run forward.
std::unique_ptr<COperation> CMultiOperation::CreateInverse() {
    auto inverse = std::make_unique<CMultiOperation>(m_name + " - inverted");
    ReverseList();
    try {
        // Add drops a null inverse and may merge inverses, so the result can have fewer members
        // than this group.
        for (auto& member : m_members) inverse->Add(member->CreateInverse());
    } catch (...) {
        // Without this, an exception would leave the group in reverse order.
        ReverseList();
        throw;
    }
    ReverseList();
    return inverse;
}
