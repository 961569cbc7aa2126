#pragma once
// A guitar-chord diagram with its chord name, drawn from a chord record: the grid, string marks,
// finger dots and barres, the fret label and the name. Lengths come in points (unit mode 1) or
// page units (unit mode 0) as fractions of the diagram size.
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "platform/gdi.h"
#include "score/guitar_chord_data.h"

class CGuitarChordChunkDrawer : public ly::IChordDiagram {
public:
    // Display types: diagram with the name above it, diagram only, name only.
    enum { kDiagramAndName = 0, kDiagramOnly = 1, kNameOnly = 2 };
    // Draw flags that give the texts the drawer's own colour.
    static constexpr std::uint32_t kOwnTextColour = 4;

    CGuitarChordChunkDrawer() = default;
    // CHORD is not owned (a record without lines or strings is given 5 and 6 when drawn); NAME is
    // UTF-8; only the height, weight, italic flag and face of FONT are used.
    CGuitarChordChunkDrawer(CGuitarChunkData* chord, std::string name, const LOGFONT& font, COLORREF colour);

    // The chord at (X, Y) in device pixels, X the centre of the diagram and Y its lowest line, at
    // diagram size SIZE percent and view scale SCALE; TYPE 0 diagram and name, 1 diagram, 2 name.
    // The string x and line y positions go to the vectors when given.
    void Draw(CDC* dc, int x, int y, int size, double scale, std::vector<std::int32_t>* stringXs,
              std::vector<std::int32_t>* lineYs, COLORREF grid, COLORREF mark, std::uint32_t flags, int type);
    void Draw(CDC* dc, int x, int y, int size, double scale, COLORREF grid, COLORREF mark,
              std::uint32_t flags, int type) override {
        Draw(dc, x, y, size, scale, nullptr, nullptr, grid, mark, flags, type);
    }
    // Diagram and name with the diagram centred on (X, Y); the string x and line y positions go to
    // the vectors when given.
    void DrawCentered(CDC* dc, int x, int y, int size, double scale, COLORREF grid, COLORREF mark,
                      std::uint32_t flags, std::vector<std::int32_t>* stringXs = nullptr,
                      std::vector<std::int32_t>* lineYs = nullptr);
    // Diagram and name with the diagram's left edge at X, centred vertically on Y.
    void DrawFromLeft(CDC* dc, int x, int y, int size, double scale, COLORREF grid, COLORREF mark,
                      std::uint32_t flags, std::vector<std::int32_t>* stringXs = nullptr,
                      std::vector<std::int32_t>* lineYs = nullptr);

    CGuitarChunkData* chord = nullptr;
    std::string name;
    LOGFONT nameFont{};
    COLORREF ownColour = 0;
    COLORREF textColour = 0;

    // Stroke state (set by Draw, or by a caller drawing single strokes).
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
    // Gives a record without lines 5 and one without strings 6.
    void CompleteSize();
    void DrawFretLabel(std::int32_t left, std::int32_t top);
    void DrawName(std::int32_t left, std::int32_t baseline);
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
