#pragma once
// The bands around a stave where the symbol stages look for symbols (above the stave, over it,
// below it), for a whole stave or one bar of it, and the segment lists those stages share.
#include <cstdint>

#include "recognition/driver/rect16.h"
#include "recognition/driver/stave_list.h"

struct SymbolSearchWindow {
    Rect16 firstBarline;  // the barline the bars start after (set by the caller)
    Rect16 above;
    Rect16 stave;
    Rect16 below;
};

// The stave being scanned and its nearest neighbours (null when there is none), with two scratch
// columns (an x and the five line ys there) that the band operations overwrite.
struct StaveContext {
    const StaveList* list = nullptr;  // the page's staves, walked back over ossia staves
    const StaveRecord* above = nullptr;
    const StaveRecord* stave = nullptr;
    const StaveRecord* below = nullptr;
    std::int32_t scratch[2][6] = {};
};

// A stave of the ossia pass: the bands of the stave below look past it.
inline bool IsOssiaStave(const StaveRecord& record) { return record.reserved[2] == 1; }

// A segment list: word 0 the index one past the last used word, word 1 the index of the current
// record, then records of four words from index 4 (x of the first column, width, and two words
// whose meaning is the producer's).
namespace segment_list {
inline constexpr int kFirst = 4;
inline constexpr int kRecordWords = 4;
inline constexpr int kProfileCapacity = 1000;  // lists filled from profiles
inline constexpr int kSortedCapacity = 3000;   // the sorted list of the clef helpers
inline void Clear(std::int16_t* list) { list[0] = list[1] = kFirst; }
inline int Records(const std::int16_t* list) { return (list[0] - kFirst) / kRecordWords; }
}  // namespace segment_list

// The smallest rectangle holding A and B (empty ones included).
void UnionRect16ByValue(Rect16* out, Rect16 a, Rect16 b);
