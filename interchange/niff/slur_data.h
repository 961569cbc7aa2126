#pragma once
// The open slurs of one staff of a NIFF import, by their NIFF id: a start chord, the chord of the
// latest later node, the direction and the hidden flag.
#include <cstdint>
#include <map>

class CNiffScoreBuilder;
class CStemChunk;

class CSlurData {
public:
    struct data {
        CStemChunk* start = nullptr;
        CStemChunk* end = nullptr;
        int direction = 0;  // -1 above, +1 below
        bool hidden = false;
    };

    void Start(std::uint16_t id, CStemChunk* chord, int direction, bool hidden);
    // A later node: the slur ends there unless a later one follows.
    void End(std::uint16_t id, CStemChunk* chord);
    // Every slur with both ends is made; all are forgotten.
    void Resolve(CNiffScoreBuilder& builder);
    std::size_t GetCount() const { return slurs_.size(); }

private:
    std::map<std::uint16_t, data> slurs_;
};
