#pragma once
// A stave candidate while it is built: fifteen slots of forty 16-bit words; slot 0 is the header,
// slots 1 to 14 hold lines as polylines, the candidate's lines being the slots from the first
// slot up to (not including) the end slot, top to bottom.
#include <cstdint>

// One line slot: word 0 the index of the first point's x (18 for a fresh line), word 1 one past
// the last point's y (26 for a fresh four-point line, at most 40), word 2 the staff-line record
// the slot was filled from (0 for probed and virtual lines), word 3 its slope (1/1024); words 4
// to 17 room for points put in front; the points are (x, y) pairs in increasing x.
struct CandidateLine {
    static constexpr int kFreshFirst = 18;
    static constexpr int kFreshEnd = 26;
    static constexpr int kWords = 40;

    std::int16_t w[kWords];

    int First() const { return w[0]; }
    int End() const { return w[1]; }
    int Points() const { return (w[1] - w[0]) / 2; }
    int X(int point) const { return w[w[0] + 2 * point]; }
    int Y(int point) const { return w[w[0] + 2 * point + 1]; }
    int FirstX() const { return w[w[0]]; }
    int FirstY() const { return w[w[0] + 1]; }
    int LastX() const { return w[w[1] - 2]; }
    int LastY() const { return w[w[1] - 1]; }
};

// The two clusters of line ends on one side: x, number of lines, the last slot that joined.
struct EndCluster {
    std::int16_t x = 0;
    std::int16_t lines = 0;
    std::int16_t slot = 0;
    std::int16_t unused = 0;
};

struct CandidateHeader {
    std::int16_t firstSlot;
    std::int16_t endSlot;
    std::int16_t spacing;
    std::int16_t unused3;
    EndCluster left[2];   // [0] the leftmost cluster of left ends, [1] the second
    EndCluster right[2];  // [0] the rightmost cluster of right ends, [1] the second
    std::int16_t more[20];
};

struct StaveCandidate {
    static constexpr int kSlots = 15;

    CandidateHeader header;
    CandidateLine slot[kSlots - 1];  // slot[k - 1] is slot k

    CandidateLine& Slot(int k) { return slot[k - 1]; }
    const CandidateLine& Slot(int k) const { return slot[k - 1]; }
    int Lines() const { return header.endSlot - header.firstSlot; }
    CandidateLine& FirstLine() { return Slot(header.firstSlot); }
    CandidateLine& LastLine() { return Slot(header.endSlot - 1); }
};
static_assert(sizeof(CandidateHeader) == 80);
static_assert(sizeof(StaveCandidate) == 1200);
