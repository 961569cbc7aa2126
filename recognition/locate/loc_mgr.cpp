// The localisation manager's items: creation, order, emission and marking.
#include "recognition/locate/loc_mgr.h"

#include <algorithm>
#include <stdexcept>

#include "recognition/builder/score_builder.h"
#include "recognition/symbols/loc_exc.h"
#include "recognition/symbols/recognized_mask.h"

namespace {

RECT ToRect(const Rect16& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Grows BOUNDS in place to the union of itself and R. It never shrinks, so BOUNDS must already
// hold a real rectangle; starting from zeros would pull the origin into the union.
void Widen(RECT* bounds, const RECT& r) {
    bounds->left = std::min(bounds->left, r.left);
    bounds->top = std::min(bounds->top, r.top);
    bounds->right = std::max(bounds->right, r.right);
    bounds->bottom = std::max(bounds->bottom, r.bottom);
}

}  // namespace

void CLocMgr::CheckIndex(int i) const {
    if (i < 0 || i >= static_cast<int>(items_.size())) throw std::invalid_argument("localisation item index");
}

// Compares with <=, so rectangles that only touch count: one ending at x = 10 meets one starting
// at x = 10. AddItemUnlessOverlapping uses strict comparisons and treats that same pair as
// separate.
bool CLocMgr::Meets(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

int CLocMgr::CompareItems(int i, int j) const {
    CheckIndex(i);
    CheckIndex(j);
    const TLocMgrData& a = *items_[static_cast<std::size_t>(i)];
    const TLocMgrData& b = *items_[static_cast<std::size_t>(j)];
    if (a.key < b.key || (a.key == b.key && a.rect.left > b.rect.left)) return -1;
    return a.key == b.key && a.rect.left == b.rect.left ? 0 : 1;
}

void CLocMgr::SwapItems(int i, int j) {
    CheckIndex(i);
    CheckIndex(j);
    std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
}

void CLocMgr::EmitItem(int i, CScoreBuilder& /*builder*/, int /*slot*/) { CheckIndex(i); }

// Works only through GetCount, CompareItems and SwapItems, which are virtual, so a subclass that
// overrides them changes the order without replacing the sort.
void CLocMgr::SelectionSort() {
    const int count = GetCount();
    for (int p = 0; p + 1 < count; ++p) {
        int best = p;
        for (int q = p + 1; q < count; ++q)
            if (CompareItems(q, best) == -1) best = q;
        if (best != p) SwapItems(p, best);
    }
}

void CLocMgr::EmitAll(CScoreBuilder& builder, int slot) {
    // Sorting first puts the items of one key next to each other, so the loop below seeks once per
    // key. With keys 0, 0, 2 it seeks at i = 0 and i = 2.
    SelectionSort();
    bool placed = false;
    for (int i = 0; i < GetCount(); ++i) {
        const std::int32_t key = items_[static_cast<std::size_t>(i)]->key;
        // A stave the builder cannot find gets none of its items.
        if (i == 0 || key != items_[static_cast<std::size_t>(i) - 1]->key)
            placed = builder.SeekMeasure(slot, key);
        if (placed) EmitItem(i, builder, slot);
    }
}

void CLocMgr::MarkItems(CRecognizedMask& mask) {
    for (const auto& item : items_)
        mask.MarkRect(item->rect.left, item->rect.top, item->rect.right, item->rect.bottom);
}

void CLocMgr::AddItem(std::int32_t key, const RECT& rect, std::int32_t value) {
    Append(std::make_unique<TLocMgrValueData>(key, rect, value));
}

void CLocMgr::AddCharItem(std::int32_t key, const RECT& rect, char character) {
    Append(std::make_unique<TLocMgrCharData>(key, rect, character));
}

void CLocMgr::AddSymbolItem(std::int32_t key, const RECT& rect) {
    Append(std::make_unique<TLocMgrData>(key, rect));
}

bool CLocMgr::AddItemUnlessOverlapping(std::int32_t key, const RECT& rect, std::int32_t value) {
    // Items of every key are tested, so an item on another stave also blocks the new one.
    for (const auto& item : items_) {
        const RECT& r = item->rect;
        if (std::max(r.left, rect.left) < std::min(r.right, rect.right) &&
            std::max(r.top, rect.top) < std::min(r.bottom, rect.bottom))
            return true;
    }
    AddItem(key, rect, value);
    return false;
}

void CLocMgr::AddChordItem(std::int32_t key, const RECT& rect, const CGuitarChunkData& chord) {
    Append(std::make_unique<TLocMgrChordData>(key, rect, chord));
}

void CLocMgr::AddItemWithParts(std::int32_t key, std::int32_t value, int count, const Rect16* parts) {
    // PARTS[0] is read before COUNT is looked at, so PARTS must point to at least one rectangle
    // even when COUNT is 0.
    auto item = std::make_unique<TLocMgrPartsData>(key, ToRect(parts[0]), value);
    for (int i = 0; i < std::min(count, TLocMgrPartsData::kMaxParts); ++i) {
        item->parts[i] = ToRect(parts[i]);
        Widen(&item->rect, item->parts[i]);
        item->partCount = i + 1;
    }
    Append(std::move(item));
}

void CLocMgr::AddTimeSignatureItem(bool newItem, std::int32_t key, const RECT& rect, std::int32_t first,
                                   std::int32_t second) {
    if (!newItem && !items_.empty()) {
        // The cast gives null when the last item is of another record type, and the rectangle is
        // then dropped as it is for differing values.
        auto* last = dynamic_cast<TLocMgrTimeData*>(items_.back().get());
        if (!last || last->first != first || last->second != second) return;
        if (last->partCount >= TLocMgrTimeData::kMaxParts) return;
        // The joined item keeps the key of its first rectangle; KEY is not used on this path.
        last->parts[last->partCount++] = rect;
        Widen(&last->rect, rect);
        return;
    }
    auto item = std::make_unique<TLocMgrTimeData>(key, rect, first, second);
    item->parts[0] = rect;
    item->partCount = 1;
    Append(std::move(item));
}

// Walks back from the end, so the items must already be in this order. With lefts 10 and 30 under
// one key, a new 30 passes the old 30, stops at 10 and lands at index 1. SelectionSort would turn
// each key's run round to right-to-left.
void CLocMgr::InsertSorted(std::int32_t key, const RECT& rect) {
    std::size_t at = items_.size();
    while (at > 0) {
        const TLocMgrData& before = *items_[at - 1];
        if (before.key < key || (before.key == key && before.rect.left < rect.left)) break;
        --at;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<TLocMgrData>(key, rect));
}

TLocMgrData* CLocMgr::GetItem(int index) const {
    // The exception is thrown as a heap pointer, so whoever catches it must catch a pointer and
    // delete it. The pointer returned on success stays owned by the manager.
    if (index < 0 || index >= static_cast<int>(items_.size())) throw new CLocExc_BadNum(index);
    return items_[static_cast<std::size_t>(index)].get();
}

std::unique_ptr<TLocMgrData> CLocMgr::RemoveItem(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) throw new CLocExc_BadNum(index);
    // Ownership is moved out before the erase; erasing first would destroy the item.
    std::unique_ptr<TLocMgrData> item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
}

bool CLocMgr::FindOverlapping(RECT* rect) const {
    for (const auto& item : items_)
        if (Meets(item->rect, *rect)) {
            *rect = item->rect;
            return true;
        }
    return false;
}

bool CLocMgr::HasItemContaining(const RECT& rect, std::int32_t key) const {
    // The key must match here, unlike in FindOverlapping, which looks at the items of every stave.
    for (const auto& item : items_) {
        const RECT& r = item->rect;
        if (item->key == key && r.left <= rect.left && r.top <= rect.top && rect.right <= r.right &&
            rect.bottom <= r.bottom)
            return true;
    }
    return false;
}
