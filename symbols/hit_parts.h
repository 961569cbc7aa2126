#pragma once
// The words a symbol keeps in its hit rectangles: which part of the symbol a rectangle is (the
// accidental of a note head, the fermata zone above or below a chord or rest, a signature or clef
// at the start of a staff row) and, for a key signature, the clef kind in force.
#include <cstdint>

#include "drawing/hit_rects.h"

namespace ly {

inline std::uint32_t GetHitPart(const HitRect& rect) { return std::uint32_t(rect.word1); }
inline void SetHitPart(HitRect& rect, std::uint32_t part) { rect.word1 = std::int32_t(part); }
inline int GetHitClefKind(const HitRect& rect) { return rect.word2; }
inline void SetHitClefKind(HitRect& rect, int kind) { rect.word2 = kind; }

// Parts of a duration's rectangles.
inline constexpr std::uint32_t kPartAccidental = 0x100;
inline constexpr std::uint32_t kPartZoneAbove = 0x200;
inline constexpr std::uint32_t kPartZoneBelow = 0x400;

// Takes a rectangle from POOL for CHUNK and appends its index to LIST.
inline HitRect& TakeHitRect(HitRectPool& pool, CChunk* chunk, std::int32_t x0, std::int32_t y0,
                            std::int32_t x1, std::int32_t y1, std::int32_t value,
                            std::vector<std::int32_t>& list, std::uint32_t part = 0) {
    const std::int32_t i = pool.Take();
    HitRect& rect = pool[i];
    rect.Set(chunk, x0, y0, x1, y1, value);
    rect.word1 = std::int32_t(part);
    rect.word2 = 0;
    list.push_back(i);
    return rect;
}

}  // namespace ly
