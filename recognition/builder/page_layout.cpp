/*
 * Keeps a page's staves grouped by system and answers which stave lies at or near a given y. Each
 * system owns its staves and widens its rectangle as they are inserted, and the page owns the
 * systems. The searches walk in page order, or backwards, and return a stave's stored number
 * rather than its index. Those numbers are whatever the inserted item carried until NumberStaves
 * rewrites them, so it has to run after an insertion that shifts staves if number and place are to
 * agree.
 */
#include "recognition/builder/page_layout.h"

#include <algorithm>
#include <cstdlib>

bool CPositionedItem::IsLast() const {
    // Compares addresses, so a copy of the last stave does not count as last. A stave outside a
    // system gives false.
    return system && system->GetCount() > 0 && system->GetStave(system->GetCount() - 1) == this;
}

CPositionedItem* CPageSystem::GetStave(int index) const {
    return index >= 0 && index < GetCount() ? staves_[std::size_t(index)].get() : nullptr;
}

CPositionedItem* CPageSystem::Insert(int index, const CPositionedItem& item) {
    // An index out of range is pulled to the nearest end instead of being refused.
    const int at = std::clamp(index, 0, GetCount());
    auto stave = std::make_unique<CPositionedItem>(item);
    // The copy may carry the source's system pointer, so it is set to the new owner. The stave
    // lives in its own allocation, and the returned pointer therefore survives later growth of the
    // vector.
    stave->system = this;
    CPositionedItem* added = stave.get();
    staves_.insert(staves_.begin() + at, std::move(stave));
    UpdateBounds();
    return added;
}

// Requires at least one stave, because the rectangle starts from the first. Insert calls it after
// the new stave is in.
void CPageSystem::UpdateBounds() {
    const CPositionedItem& first = *staves_.front();
    left = first.left;
    top = first.top;
    right = first.right;
    bottom = first.bottom;
    for (const auto& stave : staves_) {
        left = std::min(left, stave->left);
        top = std::min(top, stave->top);
        right = std::max(right, stave->right);
        bottom = std::max(bottom, stave->bottom);
    }
}

CPageSystem* CPageLayout::GetSystem(int index) const {
    return index >= 0 && index < GetSystemCount() ? systems_[std::size_t(index)].get() : nullptr;
}

CPageSystem* CPageLayout::AppendSystem() {
    systems_.push_back(std::make_unique<CPageSystem>());
    return systems_.back().get();
}

int CPageLayout::IndexOfSystem(const CPageSystem* system) const {
    for (int i = 0; i < GetSystemCount(); ++i)
        if (systems_[std::size_t(i)].get() == system) return i;
    return -1;
}

int CPageLayout::GetStaveCount() const {
    int count = 0;
    for (const auto& system : systems_) count += system->GetCount();
    return count;
}

// Counts N down system by system. With systems of 2 and 3 staves, N = 3 becomes 1 in the second
// system, giving system 1, stave 1. When N is negative or too large the two outputs are left
// untouched.
CPositionedItem* CPageLayout::GetStaveAt(int n, int* systemIndex, int* staveIndex) const {
    if (n < 0) return nullptr;
    for (int s = 0; s < GetSystemCount(); ++s) {
        const CPageSystem& system = *systems_[std::size_t(s)];
        if (n < system.GetCount()) {
            if (systemIndex) *systemIndex = s;
            if (staveIndex) *staveIndex = n;
            return system.GetStave(n);
        }
        n -= system.GetCount();
    }
    return nullptr;
}

void CPageLayout::NumberStaves() {
    int number = 0;
    for (const auto& system : systems_)
        for (int i = 0; i < system->GetCount(); ++i) system->GetStave(i)->number = number++;
}

int CPageLayout::FindNearestCentre(int y) const {
    int best = 0;
    int bestDistance = -1;
    for (const auto& system : systems_)
        for (int i = 0; i < system->GetCount(); ++i) {
            const CPositionedItem& stave = *system->GetStave(i);
            const int distance = std::abs(stave.Centre() - y);
            // The strict comparison keeps the earlier stave on a tie. Flagged staves take part
            // here, unlike in the searches below.
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = stave.number;
            }
        }
    return best;
}

int CPageLayout::FindFirstBottomBelow(int y) const {
    int visited = -1;
    for (const auto& system : systems_)
        for (int i = 0; i < system->GetCount(); ++i) {
            const CPositionedItem& stave = *system->GetStave(i);
            // Recorded before the flag is tested, so the fallback can be a flagged stave. It stays
            // -1 on a page without staves.
            visited = stave.number;
            if (!stave.flag && stave.bottom > y) return stave.number;
        }
    return visited;
}

int CPageLayout::FindLastBottomAbove(int y) const {
    for (int s = GetSystemCount() - 1; s >= 0; --s) {
        const CPageSystem& system = *systems_[std::size_t(s)];
        for (int i = system.GetCount() - 1; i >= 0; --i) {
            const CPositionedItem& stave = *system.GetStave(i);
            if (!stave.flag && stave.bottom < y) return stave.number;
        }
    }
    return -1;
}

int CPageLayout::FindSystemTopBelow(int y) const {
    for (const auto& system : systems_)
        for (int i = 0; i < system->GetCount(); ++i) {
            const CPositionedItem& stave = *system->GetStave(i);
            // The first hit settles the answer. A y between two staves of one system finds the
            // lower one, which does not open the system, and gives -1; a y between two systems
            // gives the first stave of the lower system.
            if (!stave.flag && stave.top > y) return i == 0 ? stave.number : -1;
        }
    return -1;
}
