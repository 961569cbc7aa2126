/*
 * Tracks open tuplets by id and stacks the ids met before a chord. A popped id may already be
 * forgotten, in which case Find returns null.
 */
#include "interchange/niff/tupl_data.h"

void CTuplData::Begin(std::uint8_t first, std::uint8_t third, std::uint8_t nodes, std::int32_t id) {
    tuplets_[id] = data{id, nodes, 0, first, third};
    stack_.push_back(id);
}

void CTuplData::Continue(std::int32_t id) {
    auto it = tuplets_.find(id);
    if (it == tuplets_.end()) return;
    const int seen = it->second.seen + 1;
    // With 3 nodes, the third Continue after Begin erases the tuplet and stacks no id.
    if (seen >= it->second.nodes) {
        tuplets_.erase(it);
        return;
    }
    it->second.seen = std::uint8_t(seen);
    stack_.push_back(id);
}

bool CTuplData::Pop(std::int32_t& id) {
    if (stack_.empty()) return false;
    id = stack_.back();
    stack_.pop_back();
    return true;
}

const CTuplData::data* CTuplData::Find(std::int32_t id) const {
    const auto it = tuplets_.find(id);
    return it != tuplets_.end() ? &it->second : nullptr;
}
