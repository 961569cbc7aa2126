// A chord's note heads moved up or down and to a neighbouring staff, with their ties.
#include <algorithm>
#include <set>
#include <vector>

#include "operations/edit_transaction.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/stem.h"

namespace {

// The staff a step lies on: -1 above, 0 own, +1 below.
int StaffOfStep(std::int32_t step) {
    switch (step & ly::kStaffBitsMask) {
        case ly::kStaffAboveBit:
            return -1;
        case ly::kStaffBelowBit:
            return 1;
        default:
            return 0;
    }
}

std::int32_t StaffBits(int staff) {
    return staff < 0 ? ly::kStaffAboveBit : staff > 0 ? ly::kStaffBelowBit : ly::kOwnStaffBit;
}

bool HasSelectedTiePredecessor(const CNoteChunk* head) {
    std::set<const CNoteChunk*> seen{head};
    for (const CNoteChunk* p = head->GetTiedFromNote(); p && seen.insert(p).second; p = p->GetTiedFromNote())
        if (p->IsSelected()) return true;
    return false;
}

}  // namespace

void CStemChunk::MoveVertically(CEditTransaction& transaction, std::int32_t steps, int staffShift) {
    auto moved = [&](std::int32_t step) {
        const int staff = std::clamp(StaffOfStep(step) + staffShift, -1, 1);
        return (ly::PlainStep(step) + steps) | StaffBits(staff);
    };
    // A head moves its tie chain along (CNoteChunk::SetStep).
    const std::vector<CNoteChunk*> heads(notes_);
    for (CNoteChunk* head : heads)
        if (!HasSelectedTiePredecessor(head) && moved(head->GetStep()) != head->GetStep())
            head->ChangeStep(transaction, moved(head->GetStep()));
}
