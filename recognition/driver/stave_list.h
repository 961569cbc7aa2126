#pragma once
// The staves of a page as staff detection records them: a header and up to 36 stave records,
// top to bottom. Every later stage reads the page's staves through these records.
#include <cstdint>

inline constexpr int kMaxStaves = 36;

// A traced column: its x and the y of staff lines 1 (top) to 5 (bottom) there.
struct StaveColumn {
    std::int32_t x;
    std::int32_t y[5];
};

// System link bits (systemLinks).
inline constexpr std::int32_t kStaveLeftStroke = 2;
inline constexpr std::int32_t kStaveJoinsNext = 4;
inline constexpr std::int32_t kStaveJoinsPrevious = 8;
// Side-by-side split bits (splitFlags): the left half's staves, its first and its last; the same
// shifted by 4 for the right half.
inline constexpr std::int32_t kSplitLeft = 1;
inline constexpr std::int32_t kSplitLeftFirst = 2;
inline constexpr std::int32_t kSplitLeftLast = 4;
inline constexpr std::int32_t kSplitRight = 0x10;
inline constexpr std::int32_t kSplitRightFirst = 0x20;
inline constexpr std::int32_t kSplitRightLast = 0x40;

struct StaveRecord {
    static constexpr int kColumns = 9;

    std::int32_t systemLinks;   // kStaveLeftStroke, kStaveJoinsNext, kStaveJoinsPrevious
    std::int32_t barlineGroup;  // connector (2), linked to next (4), previous (8), group (0x10)
    std::int32_t barlinePass;
    std::int32_t braceFlags[4];
    std::int32_t columnThreshold;
    std::int32_t spacing;   // between neighbouring staff lines
    std::int32_t topDrift;  // y of the top line at the last column minus at the first
    std::int32_t startX;
    std::int32_t endX;
    std::int32_t startOffset;  // from the system's first stave's start and end (barline stage)
    std::int32_t endOffset;
    std::int32_t correctionMode;
    std::int32_t cleared16;
    std::int32_t cleared17;
    std::int32_t rightBlockX;  // the right-end check's block (or widened window) edge, 0 when none
    std::int32_t rightEdgeX;   // the end x the right-end check set, 0 when none
    std::int32_t columnCount;
    std::int32_t splitFlags;
    std::int32_t reserved[3];
    StaveColumn columns[kColumns];  // in increasing x; beyond the count all zero

    StaveColumn& Last() { return columns[columnCount - 1]; }
    const StaveColumn& Last() const { return columns[columnCount - 1]; }
};
static_assert(sizeof(StaveRecord) == 312);

struct StaveList {
    std::int32_t count;  // stave records in use
    std::int32_t reserved1;
    std::int32_t current;  // the cursor of the stages that walk the staves
    std::int32_t reserved3;
    std::int32_t skew;          // pixels along x per pixel of drift, signed; 0 for a straight page
    StaveRecord* currentStave;  // the record at the cursor
    StaveRecord staves[kMaxStaves];
};

// The last stave of the system that begins at stave FIRST: the run of staves joined both ways by
// their system links.
inline int LastStaveOfSystem(const StaveList& list, int first) {
    int last = first;
    while (last + 1 < list.count && (list.staves[last].systemLinks & kStaveJoinsNext) &&
           (list.staves[last + 1].systemLinks & kStaveJoinsPrevious))
        ++last;
    return last;
}
