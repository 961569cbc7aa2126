#pragma once
// The strokes of a guitar-chord diagram: grid, string marks, finger dots and barres. A chord's
// drawer sets the fields and calls them; lengths come in points (unit mode 1) or page units
// (unit mode 0) as fractions of the diagram size.
#include <cstdint>
#include <vector>

#include "platform/gdi.h"

class CGuitarChordChunkDrawer {
public:
    CDC* dc = nullptr;
    double scale = 100.0;
    int unitMode = 0;     // 0 page units, 1 points
    int size = 100;       // diagram size in percent
    std::int32_t x0 = 0;  // x of the first string
    std::int32_t y0 = 0;  // y of the nut
    COLORREF gridColour = 0;
    COLORREF markColour = 0;
    int strings = 6;
    int rows = 5;  // fret rows

    // ceil(v x scale x 0.01), in unit mode 1 of points (x 72 / 2.54); 0 in other modes.
    std::int32_t ToPixels(double v) const;
    std::int32_t StringSpacing() const;
    std::int32_t FretSpacing() const;
    // A line, or from |THICKNESS| 2 on a bar THICKNESS thick above Y.
    void FretLine(std::int32_t left, std::int32_t y, std::int32_t right, std::int32_t thickness);
    // Nut, fret lines and strings; the x of every string and the y of every fret row (the nut
    // first) go to the vectors when given.
    void DrawGrid(std::vector<std::int32_t>* stringXs, std::vector<std::int32_t>* fretYs);
    void DrawMutedMark(int string);
    void DrawOpenMark(int string);
    void DrawFingerDot(int string, int fret);
    void DrawBarre(int fromString, int toString, int fret);

private:
    std::int32_t PenWidth() const;
    std::int32_t StringX(int string) const;
};

// Restores the text alignment, text colour, background mode and font of a device when it goes,
// and deletes the font it was given.
class ScopedTextFont {
public:
    ScopedTextFont(CDC* dc, CFont* font);
    ~ScopedTextFont();
    ScopedTextFont(const ScopedTextFont&) = delete;
    ScopedTextFont& operator=(const ScopedTextFont&) = delete;

private:
    CDC* dc_;
    CFont* font_;
    CFont* oldFont_ = nullptr;
    UINT align_ = 0;
    COLORREF colour_ = 0;
    int mode_ = 0;
};
