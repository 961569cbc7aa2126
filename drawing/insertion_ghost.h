#pragma once
// The ghost note the editor shows where a click would insert: drawn by exclusive-or, so that
// drawing it a second time at the same place removes it.
#include <cstdint>

class CDC;
class CScoreDrawContext;
class LineStaff;

class InsertionGhost {
public:
    // Device y and page-unit x (from the row's origin) of the two ghosts.
    std::int32_t firstY = 0, firstX = 0;
    std::int32_t secondY = 0, secondX = 0;
    CScoreDrawContext* context = nullptr;
    // Number of coming paints in which each ghost is not drawn.
    std::int32_t skipFirst = 0, skipSecond = 0;
    bool enabled = false;
    // The editor's button state: 1 after a button went down, 3 after it went up.
    std::int32_t buttonState = 1;
    // Cleared at every mouse move.
    bool moveFlag = false;

    void Reset();
    void DrawFirst(CDC* dc, std::int32_t scroll, LineStaff* row);
    void DrawSecond(CDC* dc, std::int32_t scroll, LineStaff* row);
    void DrawBoth(CDC* dc, std::int32_t scroll, LineStaff* row);

private:
    void DrawGhost(CDC* dc, std::int32_t scroll, LineStaff* row, std::int32_t x, std::int32_t y,
                   std::int32_t& skip);
};
