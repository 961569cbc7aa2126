#pragma once
// The tie starts of a NIFF import: each note on which a tie begins, tied to the next note of its
// step once every system is converted (so a tie may reach into the next system).
#include <vector>

class CNiffScoreBuilder;
class CNoteChunk;

class CTieBegs {
public:
    struct tie_beg {
        CNoteChunk* note = nullptr;
        int direction = 0;  // -1 above, +1 below, 0 not given
        bool hidden = false;
    };

    void Add(CNoteChunk* note, int direction, bool hidden) { starts_.push_back({note, direction, hidden}); }
    // Every start becomes a tie (below unless the direction is -1); the list is emptied.
    void Resolve(CNiffScoreBuilder& builder);
    void Clear() { starts_.clear(); }
    std::size_t GetCount() const { return starts_.size(); }

private:
    std::vector<tie_beg> starts_;
};
