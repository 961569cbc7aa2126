#pragma once
// How a measure registers the hit rectangles of its barlines and chunks on its staff row.
#include <cstdint>
#include <vector>

class CMeasure;
class HitRectPool;
struct LineBarEntry;

namespace ly {

// Staff positions of a barline rectangle: one step below the bottom line to one above the top
// line of a five-line staff.
inline constexpr std::int32_t kBarlineRectBottom = 0x87FFF00;
inline constexpr std::int32_t kBarlineRectTop = 0x8800900;

// The rectangle of the bar's start (ISSTART) or end barline at X on a row of line distance D:
// from X - D to X + D, at a line opening from X to the entry's content start; listed in
// SECONDARY. On the last row the barline's jump marks go to MAIN. A line opening on a repeat
// adds a rectangle at X + the entry's after-time value. Invisible barlines get none unless
// hidden symbols are shown.
void AddBarlineHitRect(CMeasure& measure, HitRectPool& pool, bool isStart, std::int32_t x, std::int32_t d,
                       std::vector<std::int32_t>& main, std::vector<std::int32_t>& secondary, bool lastRow,
                       bool lineStart, bool lineEnd, const LineBarEntry& entry, bool showHidden);
// Every chunk of the measure at X into MAIN; flagged chunks only when hidden symbols are shown. At
// a row's start (LINESTART) a clef at position 0 is left to the row's opening.
void AddMeasureHitRects(CMeasure& measure, HitRectPool& pool, std::int32_t x, std::int32_t d,
                        std::vector<std::int32_t>& main, bool showHidden, bool lineStart = false);
// The clef and signatures a measure at X shows besides its chunks, at the places the line's passes
// gave ENTRY: at a row's start the clef and key in force; the key the measure owns; the time
// signature its bar owns; at a row's end (LINEEND) the next bar's courtesy signatures.
void AddSignatureHitRects(CMeasure& measure, HitRectPool& pool, std::int32_t x, std::int32_t d,
                          std::vector<std::int32_t>& main, const LineBarEntry& entry, bool lineStart,
                          bool lineEnd, bool showHidden);
// The lyric rectangles of the measure's slices at X into LYRIC.
void CollectVerticalHits(CMeasure& measure, HitRectPool& pool, std::int32_t x, std::int32_t d,
                         std::vector<std::int32_t>& lyric);

// Barline kinds that open a repeated section.
constexpr bool IsRepeatStartKind(int kind) { return kind == 4 || kind == 6 || kind == 7 || kind == 8; }

}  // namespace ly
