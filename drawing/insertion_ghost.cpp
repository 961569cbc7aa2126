/*
 * Paints the two insertion ghosts through one shared routine, each with its own position and skip
 * counter. The caller must set the context first, since without one nothing is painted or counted,
 * and a repeated paint at an unchanged place toggles the ghost off again.
 */
#include "drawing/insertion_ghost.h"

#include <algorithm>

#include "drawing/draw_context.h"

void InsertionGhost::Reset() {
    // The first ghost sits out its next enabled paint while the second is drawn at once.
    skipFirst = 1;
    skipSecond = 0;
    enabled = false;
}

void InsertionGhost::DrawGhost(CDC* dc, std::int32_t scroll, LineStaff* row, std::int32_t x, std::int32_t y,
                               std::int32_t& skip) {
    if (!context) return;
    CScoreDrawContext& ctx = *context;
    ctx.BeginDraw(dc, false);
    if (enabled) {
        ctx.SelectStaff(row);
        ctx.UseRowOrigin();
        const std::int32_t code = ctx.YToStaffStep(y, false, 0);
        // Eleven steps below the bottom line to nineteen above it.
        if (skip > 0 || code < 0x87FF5 || code > 0x88013) {
            // A ghost outside the step range also lands here, and its counter stops at 0 instead
            // of going negative.
            skip = std::max(0, skip - 1);
        } else {
            ctx.PushRop2(R2_XORPEN);
            ctx.PushBrush(RGB(128, 128, 128));
            ctx.PushPen(RGB(128, 128, 128), 0, PS_SOLID);
            ctx.DrawLedgerLines(x - scroll, code, code, 0x8000, 0x8000, 0);
            ctx.PushPen(RGB(0, 0, 0), 0, PS_SOLID);
            ctx.DrawGhostHead(x - scroll, code);
            ctx.PopPens(2);
            ctx.PopBrushes(1);
            ctx.PopRop2(1);
        }
    }
    ctx.DetachDC();
}

void InsertionGhost::DrawFirst(CDC* dc, std::int32_t scroll, LineStaff* row) {
    DrawGhost(dc, scroll, row, firstX, firstY, skipFirst);
}

void InsertionGhost::DrawSecond(CDC* dc, std::int32_t scroll, LineStaff* row) {
    DrawGhost(dc, scroll, row, secondX, secondY, skipSecond);
}

void InsertionGhost::DrawBoth(CDC* dc, std::int32_t scroll, LineStaff* row) {
    DrawFirst(dc, scroll, row);
    DrawSecond(dc, scroll, row);
}
