#include "midi/model/notegroup.h"

#include <algorithm>

#include "midi/model/midimeasure.h"

CMidiNoteGroup::~CMidiNoteGroup() {
    while (!measures_.empty()) RemoveMeasure(measures_.front());
}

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

void CMidiNoteGroup::RemarkMeasures() {
    for (CMidiMeasure* m : measures_) m->MarkChanged(false);
}

void CMidiNoteGroup::Assign(CMidiNoteGroup*& slot, CMidiNoteGroup* group) {
    CMidiNoteGroup* former = slot;
    slot = group;
    if (group) group->AddRef();
    if (former) former->Release();
}

void CMidiNoteGroup::Release() {
    if (--references_ <= 0) delete this;
}
