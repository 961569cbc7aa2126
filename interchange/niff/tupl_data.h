#pragma once
// The tuplets one voice pass of a NIFF import meets: the ids touched since the last chord (the
// next chord belongs to them) and, by id, how many members each has and how many were met.
#include <cstdint>
#include <map>
#include <vector>

class CTuplData {
public:
    struct data {
        std::int32_t id = -1;
        std::uint8_t nodes = 0;
        std::uint8_t seen = 0;
        std::uint8_t first = 0;  // the number of notes
        std::uint8_t third = 0;  // in the time of
    };

    // A tuplet of NODES members starts (FIRST in the time of THIRD).
    void Begin(std::uint8_t first, std::uint8_t third, std::uint8_t nodes, std::int32_t id);
    // One more member of tuplet ID; the tuplet is forgotten after its last.
    void Continue(std::int32_t id);
    // The last id touched (taken off the stack), false when none is left.
    bool Pop(std::int32_t& id);
    // The tuplet kept under ID, null when none.
    const data* Find(std::int32_t id) const;

private:
    std::vector<std::int32_t> stack_;
    std::map<std::int32_t, data> tuplets_;
};
