/*
 * Keeps a group's member notes and its registered measures in step. Joining or leaving updates
 * both the group's list and the note's or measure's own, so the two sides must change together. A
 * measure stays registered while members lie in it, and a full resynchronisation serves when a
 * note's measure is unknown. Shared groups are additionally reference counted.
 */
#include "midi/model/notegroup.h"

#include <algorithm>

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"

// Measures can be registered without members, so they are emptied separately. Virtual calls made
// from here reach this class's versions, not a derived override.
CMidiNoteGroup::~CMidiNoteGroup() {
    RemoveAllMembers();
    while (!measures_.empty()) RemoveMeasure(measures_.front());
}

std::int32_t CMidiNoteGroup::GetStartTick() const {
    return members_.empty() ? 0 : members_.front()->GetTick();
}

bool CMidiNoteGroup::IsMember(const CMidiNote* note) const {
    return std::find(members_.begin(), members_.end(), note) != members_.end();
}

bool CMidiNoteGroup::AddMember(CMidiNote* note) {
    if (!note || !note->GetMeasure() || IsMember(note)) return false;
    note->JoinGroupList(this);
    if (KeepsMembersSorted()) {
        // Members that compare equal keep their joining order, since the new note goes after them.
        auto at = std::upper_bound(
            members_.begin(), members_.end(), note,
            [](const CMidiNote* a, const CMidiNote* b) { return MidiEventColumnLess(a, b); });
        members_.insert(at, note);
    } else {
        members_.push_back(note);
    }
    if (!HasOtherMemberIn(note->GetMeasure(), note)) AddMeasure(note->GetMeasure());
    return true;
}

bool CMidiNoteGroup::RemoveMember(CMidiNote* note) {
    auto it = std::find(members_.begin(), members_.end(), note);
    if (it == members_.end()) return false;
    members_.erase(it);
    note->DropFromGroupList(this);
    if (CMidiMeasure* m = note->GetMeasure()) {
        if (!HasOtherMemberIn(m, note)) RemoveMeasure(m);
    } else {
        // Without a measure pointer there is no telling which registration the note held, so all
        // are recomputed from the remaining members.
        UpdateMeasures();
    }
    return true;
}

void CMidiNoteGroup::RemoveAllMembers() {
    while (!members_.empty()) RemoveMember(members_.front());
}

bool CMidiNoteGroup::HasOtherMemberIn(const CMidiMeasure* measure, const CMidiNote* note) const {
    return std::any_of(members_.begin(), members_.end(),
                       [&](const CMidiNote* n) { return n != note && n->GetMeasure() == measure; });
}

void CMidiNoteGroup::CollectMeasures(std::vector<CMidiMeasure*>& out) const {
    out.clear();
    for (const CMidiNote* n : members_) {
        CMidiMeasure* m = n->GetMeasure();
        if (m && (out.empty() || out.back() != m)) out.push_back(m);
    }
}

void CMidiNoteGroup::UnregisterOthers(const std::vector<CMidiMeasure*>& keep) {
    // Iterates over a copy because RemoveMeasure erases from measures_ and would invalidate the
    // loop's iterators.
    for (CMidiMeasure* m : std::vector<CMidiMeasure*>(measures_))
        if (std::find(keep.begin(), keep.end(), m) == keep.end()) RemoveMeasure(m);
}

// Registered in M1 and M2 with members now in M2 and M3, the group leaves M1, keeps M2 untouched
// and joins M3.
void CMidiNoteGroup::UpdateMeasures() {
    std::vector<CMidiMeasure*> current;
    CollectMeasures(current);
    UnregisterOthers(current);
    for (CMidiMeasure* m : current) AddMeasure(m);
}

void CMidiNoteGroup::MarkMeasuresChanged() {
    std::vector<CMidiMeasure*> current;
    CollectMeasures(current);
    for (CMidiMeasure* m : current) m->MarkChanged(false);
}

void CMidiNoteGroup::ReapplyToMeasure(CMidiMeasure& measure) { measure.MarkChanged(false); }

bool CMidiNoteGroup::AddMeasure(CMidiMeasure* measure) {
    if (!measure || std::find(measures_.begin(), measures_.end(), measure) != measures_.end()) return false;
    // Kept in measure order: placed after every measure that is not after it (stable).
    auto at = std::upper_bound(measures_.begin(), measures_.end(), measure,
                               [](CMidiMeasure* a, CMidiMeasure* b) { return MidiMeasureLess(a, b); });
    measures_.insert(at, measure);
    measure->AddGroup(this);
    return true;
}

bool CMidiNoteGroup::RemoveMeasure(CMidiMeasure* measure) {
    auto it = std::find(measures_.begin(), measures_.end(), measure);
    if (it == measures_.end()) return false;
    measures_.erase(it);
    measure->DetachGroup(this);
    return true;
}

void CMidiNoteGroup::Assign(CMidiNoteGroup*& slot, CMidiNoteGroup* group) {
    CMidiNoteGroup* former = slot;
    slot = group;
    // The new reference is taken before the old one is dropped: reassigning the same group at
    // count 1 goes to 2 and back, instead of reaching 0 and destroying it.
    if (group) group->AddRef();
    if (former) former->Release();
}

void CMidiNoteGroup::Release() {
    // The count starts at 0, so a Release without an earlier AddRef also destroys the group. It
    // must come from new, and callers must not touch it afterwards unless they hold another
    // reference.
    if (--references_ <= 0) delete this;
}
