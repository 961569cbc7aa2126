#pragma once
// How barlines and the jump marks attached to them are drawn, get their hit rectangles and drag
// handles, and are dragged. The score model's barline and jump classes reach this through the
// chunk painter service, which the program installs at start.
#include <cstdint>
#include <vector>

#include "score/chunk.h"

class CBarlineChunk;
class CJumpChunk;
class ScoreLine;

namespace ly {

// Document settings of the bar numbers: "Number first measure" and "Appearance" (0 none, 1 every
// staff, 2 every measure).
inline constexpr std::int32_t kNumberFirstMeasureSetting = 8241;
inline constexpr std::int32_t kBarNumberAppearanceSetting = 8243;
// Staff position of a barline's drag handle: the top line.
inline constexpr std::int32_t kBarlineHandlePosition = 0x800800;

// The painter of barlines and jump marks.
class BarlinePainter : public IChunkPainter {
public:
    void Draw(CChunk& chunk, CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
              std::int32_t extra) override;
    void AddToLayout(CChunk& chunk, LayoutRecordPool& pool, std::vector<std::int32_t>& list,
                     HitRect& rect) override;
    void DragTo(CChunk& chunk, const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void AddAttachedHitRects(CChunk& chunk, HitRectPool& pool, std::int32_t x, std::int32_t unit,
                             std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd) override;
};

// How a barline appears for one of its rectangles on a line.
struct BarlineAppearance {
    int kind = 0;               // the kind drawn (a start repeat for the sign after the signatures)
    bool opening = false;       // drawn as the line's opening (a single line through every row)
    bool closing = false;       // drawn as the line's closing
    bool number = false;        // the bar number is drawn
    std::uint32_t endings = 0;  // numbers of the ending bracket that starts here
    bool endingEnd = false;     // an ending bracket ends here
};
BarlineAppearance AppearanceOf(const CBarlineChunk& barline, const HitRect& rect, const ScoreLine& line);

// The barline drawn once through all rows of its line (unless ALL, only for the rectangle on the
// line's last row), its bar number and ending bracket; with ALL its jumps too.
void DrawBarline(CBarlineChunk& barline, CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                 bool all);
void DrawJump(CJumpChunk& jump, CScoreDrawContext& context, HitRect& rect, std::uint32_t flags);
// The rectangles of BARLINE's jumps at X on a row of line distance D, into LIST.
void AddJumpHitRects(CBarlineChunk& barline, HitRectPool& pool, std::int32_t x, std::int32_t d,
                     std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd);

// Installs the painter as the process's chunk painter.
void InstallChunkPainter();

}  // namespace ly
