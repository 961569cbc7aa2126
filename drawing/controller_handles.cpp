/*
 * Fills and clears pooled handle records, taking a record off its staff row before it is marked
 * free.
 */
#include "drawing/controller_handles.h"

#include "drawing/line_staff.h"

void ControllerHandle::Init(ControllerHandlePool* owner, std::int32_t at) {
    pool = owner;
    index = at;
    row = nullptr;
    object = nullptr;
    word1 = word2 = 0;
}

void ControllerHandle::Set(CChunk* chunk, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::int32_t v) {
    ly::SetNormalisedBox(*this, x0, y0, x1, y1);
    object = chunk;
    value = v;
}

void ControllerHandle::Release() {
    // The row is given the pool and index, so this call has to come before POOL is cleared.
    if (row) row->RemoveControllerHandle(pool, index);
    row = nullptr;
    object = nullptr;
    pool = nullptr;
}

std::int32_t ControllerHandlePool::Take() { return TakeFor(this); }

void ControllerHandlePool::Free(std::int32_t index) { ReleaseAndFree(index); }
