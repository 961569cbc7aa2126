/*
 * Keeps the pointer pair between a score object and its MIDI peer consistent, and handles the
 * object lists of a load or copy. Neither end of the link owns the other, so an end that goes away
 * clears the pointer leading to it. BuildIdMap turns a list into the lookup that ResolveReferences
 * runs the reference table against. AssignFreshIds changes neither that map nor the tables, so a
 * map built before it still has the former ids.
 */
#include "score/scoreobject.h"

#include <algorithm>

// ---------------------------------------------------------------- MIDI link

CScoreSyncObject::~CScoreSyncObject() {
    // The link can be one-sided, since SetPeer(nullptr) clears just the caller's pointer; the test
    // keeps a peer that has since been linked elsewhere from losing its new partner.
    if (peer_ && peer_->peer_ == this) peer_->peer_ = nullptr;
    peer_ = nullptr;
}

CMidiSyncObject* CScoreSyncObject::UnlinkMidiPeer() {
    CMidiSyncObject* former = peer_;
    if (former && former->peer_) former->peer_ = nullptr;
    peer_ = nullptr;
    return former;
}

void CScoreSyncObject::SetPeer(CMidiSyncObject* p) {
    if (peer_ == p) return;
    // The former peer must let go first, or its pointer would still lead here after peer_ moves
    // on.
    if (peer_ && p) peer_->UnlinkScorePeer();
    peer_ = p;
    if (!p) return;
    if (p->peer_ != this) p->peer_ = this;
}

CMidiSyncObject::~CMidiSyncObject() {
    if (peer_ && peer_->peer_ == this) peer_->peer_ = nullptr;
    peer_ = nullptr;
}

CScoreSyncObject* CMidiSyncObject::UnlinkScorePeer() {
    CScoreSyncObject* former = peer_;
    if (former && former->peer_) former->peer_ = nullptr;
    peer_ = nullptr;
    return former;
}

void CMidiSyncObject::SetPeer(CScoreSyncObject* s) {
    if (peer_ == s) return;
    peer_ = s;
    // The score side drops its own former peer and finds this end already set, so the two SetPeer
    // calls go no deeper.
    if (s) s->SetPeer(this);
}

// ---------------------------------------------------------------- score object

CScoreObject::CScoreObject(TypeTag tag, std::uint32_t id) : tag_(tag), id_(id) {}

CScoreObject::~CScoreObject() = default;

bool CScoreObject::FindInReferenceRow(std::size_t row, std::uint32_t id) const {
    if (row >= references_.size()) return false;
    const auto& r = references_[row];
    return std::find(r.begin(), r.end(), id) != r.end();
}

void CScoreObject::ResolveReferences(const IdMap& map) {
    // LinkObject may change the table; walk it by index.
    for (std::size_t row = 0; row < references_.size(); ++row) {
        for (std::size_t i = 0; i < references_[row].size(); ++i) {
            auto found = map.find(references_[row][i]);
            // Ids absent from the map are passed over, id 0 among them when BuildIdMap made it.
            if (found != map.end()) LinkObject(found->second);
        }
    }
}

// ---------------------------------------------------------------- lists

namespace {

// Top-down merge sort by rank; equal ranks keep their order (the left run wins ties).
void MergeSortByRank(std::vector<std::pair<int, CScoreObject*>>& items,
                     std::vector<std::pair<int, CScoreObject*>>& scratch, std::size_t lo, std::size_t hi) {
    if (hi - lo < 2) return;
    std::size_t mid = lo + (hi - lo) / 2;
    MergeSortByRank(items, scratch, lo, mid);
    MergeSortByRank(items, scratch, mid, hi);
    std::size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) scratch[k++] = items[j].first < items[i].first ? items[j++] : items[i++];
    while (i < mid) scratch[k++] = items[i++];
    while (j < hi) scratch[k++] = items[j++];
    std::copy(scratch.begin() + std::ptrdiff_t(lo), scratch.begin() + std::ptrdiff_t(hi),
              items.begin() + std::ptrdiff_t(lo));
}

}  // namespace

void SortObjectsByTypeOrder(ObjectList& list) {
    std::vector<std::pair<int, CScoreObject*>> items;
    items.reserve(list.size());
    for (CScoreObject* o : list) items.emplace_back(TypeRank(o->GetTypeTag()), o);
    std::vector<std::pair<int, CScoreObject*>> scratch(items.size());
    MergeSortByRank(items, scratch, 0, items.size());
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = items[i].second;
}

void BuildIdMap(const ObjectList& list, IdMap& map) {
    map.reserve(map.size() + list.size());
    for (CScoreObject* o : list)
        if (o->GetObjectId() != 0) map[o->GetObjectId()] = o;
}

void AssignFreshIds(const ObjectList& list, std::uint32_t& counter) {
    // The counter holds the last id given: from 7, three objects get 8, 9 and 10, and it ends at
    // 10.
    for (CScoreObject* o : list) o->SetObjectId(++counter);
}
