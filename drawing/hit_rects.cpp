/*
 * Ties score chunks to the places where they are drawn, hit and dragged, through pooled rectangles
 * and pooled handles. A slot gets its pool and index from Init, and then Set gives it a position
 * and registers its index with the chunk, so Init has to come first. Drawing and tool tests pass
 * from the rectangle to its chunk, which can also add handles for itself. Handle moves end either
 * in the chunk's DragTo or, for a selected chunk with a row, in the row's own drag routine.
 * Release undoes the links to chunk and row and clears the pool pointer last.
 */
#include "drawing/hit_rects.h"

#include <algorithm>

#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

namespace {

// Caps only the upper end: 70000 becomes 65535, while a negative value passes unchanged.
std::int32_t Clamp16(std::int64_t v) { return std::int32_t(std::min<std::int64_t>(v, 0xFFFF)); }

}  // namespace

// ---------------------------------------------------------------- hit rectangle

void HitRect::Init(HitRectPool* p, std::int32_t i) {
    pool = p;
    index = i;
    chunk = nullptr;
    row = nullptr;
    flags = 0;
    word1 = 0;
}

void HitRect::Set(CChunk* c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::int32_t v) {
    // The box is stored before SetChunk, so the chunk is told of a rectangle that already has its
    // coordinates.
    ly::SetNormalisedBox(*this, x0, y0, x1, y1);
    value = v;
    SetChunk(c);
}

void HitRect::SetChunk(CChunk* c) {
    chunk = c;
    if (c) c->AddHitRect(pool, index);
}

void HitRect::Release() {
    if (chunk) chunk->RemoveHitRect(index, false);  // the pool clears the owner
    chunk = nullptr;
    if (row) row->RemoveHitRect(index);
    row = nullptr;
    pool = nullptr;
}

// A null clip skips the visibility test, which otherwise looks only at the horizontal extent. The
// chunk's state is added to the caller's colour bits, never taken away from them.
void HitRect::Draw(CScoreDrawContext& context, std::uint32_t f, const RECT* clip, std::int32_t extra) {
    if (clip) {
        const ly::RowRange range{left, right};
        if (!context.IsRangeVisible(&range, clip)) return;
    }
    if (!chunk) return;
    if (chunk->GetTypeTag() == tags::kTempoMark)
        if (auto* mark = dynamic_cast<ly::ITempoMarkChunk*>(chunk); mark && !mark->IsShown()) return;
    if (chunk->IsSelected()) f |= ly::kColourSelected;
    // The names cross here: IsHidden selects kColourHighlighted, and kColourHidden comes from
    // IsFlagged.
    if (chunk->IsHidden()) f |= ly::kColourHighlighted;
    if (chunk->IsFlagged()) f |= ly::kColourHidden;
    chunk->Draw(context, *this, f, extra);
}

void HitRect::DrawLyricLink(CScoreDrawContext& context, HitRect* previous, HitRect* next) {
    if (!chunk || chunk->GetTypeTag() != tags::kVertical) return;
    if (auto* slice = dynamic_cast<ly::IVerticalEventChunk*>(chunk))
        slice->DrawLyricLinks(context, previous, *this, next);
}

// A null row draws the chunk's rectangles in every row; otherwise those of other rows are skipped.
void HitRect::DrawChunkRects(CScoreDrawContext& context, LineStaff* r, std::uint32_t f, std::int32_t extra) {
    if (!chunk || !pool) return;
    // The list is copied: a chunk may change its rectangles while it draws.
    const std::vector<std::int32_t> indexes = chunk->GetHitRects();
    for (std::int32_t i : indexes)
        if (HitRect* rect = pool->Get(i); rect && (!r || rect->row == r))
            rect->Draw(context, f, nullptr, extra);
}

void HitRect::HideChunk() {
    if (chunk) chunk->Hide();
}

void HitRect::ShowChunk() {
    if (chunk) chunk->Show();
}

bool HitRect::ChunkAcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    return chunk && chunk->AcceptsTool(extra, mode, tool);
}

// Tests the box's centre against this rectangle grown by half the box's size. With left at 100, a
// box from 80 to 100 has half width 10 and centre 90, which just reaches 100 - 10. The sums are
// 64-bit so that large coordinates cannot overflow.
bool HitRect::Overlaps(const RECT& box) const {
    const std::int64_t halfW = (std::int64_t(box.right) - box.left) / 2;
    const std::int64_t halfH = (std::int64_t(box.bottom) - box.top) / 2;
    const std::int64_t cx = (std::int64_t(box.left) + box.right) / 2;
    const std::int64_t cy = (std::int64_t(box.top) + box.bottom) / 2;
    return cx >= left - halfW && cx <= right + halfW && cy >= top - halfH && cy <= bottom + halfH;
}

void HitRect::AddLayoutRecords(LayoutRecordPool& layoutPool, std::vector<std::int32_t>& list) {
    if (!chunk) return;
    if (chunk->GetTypeTag() == tags::kBarline && row && row->IsHidden()) return;
    chunk->AddToLayout(layoutPool, list, *this);
}

std::int32_t HitRect::GetLineStaffExtent() const { return row ? row->GetLineDistance() : 0; }

std::int64_t HitRect::GetArea() const {
    return std::int64_t(Clamp16(std::int64_t(right) - left)) * Clamp16(std::int64_t(bottom) - top);
}

// ---------------------------------------------------------------- hit-rectangle pool

std::int32_t HitRectPool::Take() { return TakeFor(this); }

void HitRectPool::Free(std::int32_t index) { ReleaseAndFree(index); }

// Clears only the pointer and does not call back into the chunk; the slot keeps its row and box.
void HitRectPool::ClearOwner(std::int32_t index) {
    if (HitRect* rect = Get(index)) rect->chunk = nullptr;
}

// ---------------------------------------------------------------- layout record

void LayoutRecord::Init(LayoutRecordPool* p, std::int32_t i) {
    pool = p;
    index = i;
    row = nullptr;
    chunk = nullptr;
    word1 = word2 = 0;
    flags = 0;
    // Minus one means no partner, since GetPartner treats any negative index as none.
    partner = -1;
}

void LayoutRecord::Set(std::int32_t hx, std::int32_t hy, std::int32_t k, CChunk* c, std::int32_t s) {
    x = hx;
    y = hy;
    kind = k;
    chunk = c;
    side = s;
    if (c) c->AddLayoutRecord(pool, index);
}

LayoutRecord::Key LayoutRecord::GetKey() const { return {chunk ? chunk->GetSaveId() : 0u, kind, side}; }

bool LayoutRecord::IsChunkSelected() const { return chunk && chunk->IsSelectedDeep(); }

// A released slot has a null pool, so a link to one also reads as no partner.
LayoutRecord* LayoutRecord::GetPartner() const {
    if (partner < 0 || !pool) return nullptr;
    LayoutRecord* p = pool->Get(partner);
    return p && p->pool ? p : nullptr;
}

// Linking is mutual and exclusive. With 1-2 and 3-4 paired, linking 1 to 3 first sets the partners
// of 2 and 4 to -1, then joins 1 and 3.
void LayoutRecord::LinkPartner(std::int32_t other) {
    if (!pool || other == index) return;
    LayoutRecord* o = pool->Get(other);
    if (!o || !o->pool) return;
    // Each side's earlier partner lets go first, so that both links agree.
    if (partner != other)
        if (LayoutRecord* old = GetPartner()) old->partner = -1;
    if (o->partner != index)
        if (LayoutRecord* old = o->GetPartner()) old->partner = -1;
    partner = other;
    o->partner = index;
}

void LayoutRecord::Release() {
    if (chunk) chunk->RemoveLayoutRecord(index, false);
    chunk = nullptr;
    if (row) row->RemoveLayoutRecord(index);
    row = nullptr;
    // This must run while pool is still set, because GetPartner looks the partner up through it.
    if (LayoutRecord* p = GetPartner(); p && p->partner == index) p->partner = -1;
    partner = -1;
    pool = nullptr;
}

ly::ILongChunkData* LayoutRecord::SpanningData() const {
    auto* piece = dynamic_cast<CLongChunk*>(chunk);
    return piece ? piece->GetData() : nullptr;
}

void LayoutRecord::BeginDrag() {
    if (ly::ILongChunkData* data = SpanningData()) data->HideMembers(true);
}

// Members hidden by BeginDrag are shown while the chunk moves and hidden again afterwards, even
// when no measure was found and nothing moved.
void LayoutRecord::Drag(std::int32_t lx, std::int32_t ly, CEditTransaction& transaction) {
    if (!chunk) return;
    // The parameter ly does not get in the way of the namespace, because a name before :: is
    // looked up only among namespaces and types.
    ly::ILongChunkData* data = SpanningData();
    if (data) data->HideMembers(false);
    ChunkDrag drag{kind, side, word1, nullptr, this};
    if (flags == ly::kHandleRowRelative) {
        chunk->DragTo(drag, lx - (row ? row->GetLeftX() : 0), ly, transaction);
    } else if (row) {
        std::int32_t offset = 0;
        CMeasure* measure = nullptr;
        bool found = false;
        // A measure chunk keeps its own measure and gets an offset within it; any other chunk
        // takes the measure found at lx.
        if (chunk->IsMeasureChunk()) {
            measure = static_cast<CMeasureChunk*>(chunk)->GetMeasure();
            found = measure && row->OffsetOfMeasure(measure, lx, offset);
        } else {
            found = row->MeasureAtX(lx, measure, offset, false);
        }
        if (found) {
            drag.measure = measure;
            chunk->DragTo(drag, offset, ly, transaction);
        }
    }
    if (data) data->HideMembers(true);
}

void LayoutRecord::DragBy(std::int32_t dx, std::int32_t dy, CEditTransaction& transaction) {
    // The handle's x is row-relative; Drag takes line coordinates.
    const std::int32_t rowLeft = row ? row->GetLeftX() : 0;
    // With x 40, a row starting at 100 and dx 5, Drag receives 145; a row-relative handle then
    // subtracts 100 again and gets 45.
    Drag(x + rowLeft + dx, y + dy, transaction);
}

// For a selected chunk the target becomes a distance that the row applies to its selected handles:
// with the row at 100 and x 40, a target of 150 moves them by 10.
void LayoutRecord::MoveTo(std::int32_t lx, std::int32_t ly, CEditTransaction& transaction) {
    if (IsChunkSelected() && row) {
        const std::int32_t rowLeft = row->GetLeftX();
        row->DragSelectedHandles(transaction, lx - (x + rowLeft), ly - y, side);
        return;
    }
    Drag(lx, ly, transaction);
}

// ---------------------------------------------------------------- layout-record pool

std::int32_t LayoutRecordPool::Take() { return TakeFor(this); }

void LayoutRecordPool::Free(std::int32_t index) { ReleaseAndFree(index); }
