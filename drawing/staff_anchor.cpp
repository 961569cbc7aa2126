/*
 * Hands out reset anchor slots and takes them back; freeing a slot not in use does nothing, so
 * none is queued twice.
 */
#include "drawing/staff_anchor.h"

std::int32_t StaffAnchorPool::Take() {
    const std::int32_t i = PopFree();
    (*this)[i] = StaffAnchor{};
    (*this)[i].inUse = true;
    (*this)[i].index = i;
    return i;
}

void StaffAnchorPool::Free(std::int32_t index) {
    StaffAnchor* anchor = Get(index);
    if (!anchor || !anchor->inUse) return;
    anchor->inUse = false;
    PushFree(index);
}
