#pragma once
// The long horizontal lines of a page, the raw material of staves: a block of 200 records of
// ten 16-bit words. Record 0 is the header; the lines are records 1, 2, ... from the top.
#include <cstdint>

struct StaffLineHeader {
    std::int16_t count = 0;  // number of lines + 1 (an exclusive end index); 0 when none
    std::int16_t meanLength = 0;
    std::int16_t unused2 = 0;
    std::int16_t unused3 = 0;
    std::int16_t countCopy = 0;
    std::int16_t spacing = 0;  // the dominant distance between neighbouring lines, 0 when none
    std::int16_t unused6 = 0;
    std::int16_t unused7 = 0;
    std::int16_t secondSpacing = 0;  // a second well-supported distance (not above spacing), or 0
    std::int16_t mergeDistance = 0;
};

struct StaffLineRecord {
    std::int16_t leftX = 0;
    std::int16_t leftY = 0;
    std::int16_t rightX = 0;  // exclusive
    std::int16_t rightY = 0;
    std::int16_t centralLeft = 0;  // the line's extent inside the central window
    std::int16_t centralRight = 0;
    std::int16_t y = 0;
    std::int16_t topY = 0;
    std::int16_t slope = 0;  // 1/1024, written when a stave candidate uses the line
    std::int16_t unused = 0;

    int Length() const { return rightX - leftX; }
};

struct StaffLineList {
    static constexpr int kRecords = 200;
    static constexpr int kMaxLines = 198;

    StaffLineHeader header;
    StaffLineRecord lines[kRecords - 1];

    // Line I, counted from 1.
    StaffLineRecord& Line(int i) { return lines[i - 1]; }
    const StaffLineRecord& Line(int i) const { return lines[i - 1]; }
    // The number of lines.
    int Lines() const { return header.count > 0 ? header.count - 1 : 0; }
    // The sum of the lines' lengths over the count word (the number of lines + 1).
    int MeanLength() const {
        if (header.count <= 0) return 0;
        long sum = 0;
        for (int i = 1; i <= Lines(); ++i) sum += Line(i).Length();
        return static_cast<int>(sum / header.count);
    }
};
static_assert(sizeof(StaffLineList) == 4000);
