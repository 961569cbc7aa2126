/*
 * Draws a guitar chord diagram with GDI: the grid, finger dots, open and muted marks, barres, the
 * base fret label and the chord name. Draw stores the device, size, zoom and colours in members,
 * completes the chord record and works out the grid's top left corner x0, y0; the smaller drawing
 * methods read these members, so they depend on Draw having set them. DrawCentered and
 * DrawFromLeft turn a different anchor point into the one Draw expects and then call it. Lengths
 * are fractions of size converted by scale and unitMode, which keeps the proportions at each zoom
 * apart from rounding.
 */
#include "drawing/chord_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPointsPerInchOverCm = 28.346456692913385;  // 72 / 2.54

// Selects a pen and a brush for one stroke and puts the former ones back.
class StrokeTools {
public:
    // The same object serves outline and filling, so equal pen and brush colours give solid
    // shapes.
    StrokeTools(CDC* dc, int penWidth, COLORREF pen, COLORREF brush)
        : dc_(dc), pen_(PS_SOLID, penWidth, pen) {
        brush_.CreateSolidBrush(brush);
        oldPen_ = dc_->SelectObject(&pen_);
        oldBrush_ = dc_->SelectObject(&brush_);
    }
    // The former tools go back before the members pen_ and brush_ are destroyed, because GDI must
    // not delete an object that is still selected.
    ~StrokeTools() {
        if (oldPen_) dc_->SelectObject(oldPen_);
        if (oldBrush_) dc_->SelectObject(oldBrush_);
    }
    // A copy would put the former tools back a second time, so copying is ruled out.
    StrokeTools(const StrokeTools&) = delete;
    StrokeTools& operator=(const StrokeTools&) = delete;

private:
    CDC* dc_;
    CPen pen_;
    CBrush brush_;
    CPen* oldPen_ = nullptr;
    CBrush* oldBrush_ = nullptr;
};

}  // namespace

// Rounds up, so a small positive length still gives one pixel: 0.25 at scale 100 in mode 0 becomes
// 1. Mode 1 takes centimetres and converts them to points, so 1 at scale 100 gives 29. Other modes
// give 0.
std::int32_t CGuitarChordChunkDrawer::ToPixels(double v) const {
    if (unitMode == 0) return static_cast<std::int32_t>(std::ceil(v * scale * 0.01));
    if (unitMode == 1) return static_cast<std::int32_t>(std::ceil(v * scale * kPointsPerInchOverCm * 0.01));
    return 0;
}

// Unlike ToPixels this cuts the fraction off: size 105 at scale 100 in mode 0 gives 18.9, hence
// 18. Positions are multiples of this whole number, so the strings stay evenly spaced.
std::int32_t CGuitarChordChunkDrawer::StringSpacing() const {
    const double f = scale * 0.01 * (unitMode == 1 ? kPointsPerInchOverCm : 1.0);
    return static_cast<std::int32_t>(0.18 * size * f);
}

std::int32_t CGuitarChordChunkDrawer::FretSpacing() const {
    const double f = scale * 0.01 * (unitMode == 1 ? kPointsPerInchOverCm : 1.0);
    return static_cast<std::int32_t>(0.20 * size * f);
}

// At least 1, also where ToPixels gives 0.
std::int32_t CGuitarChordChunkDrawer::PenWidth() const { return std::max(1, ToPixels(0.005 * size)); }

// The middle of a string's line, not its left edge: the grid draws a thick string from its x to
// the right, so marks move by half a pen width to sit centred on it.
std::int32_t CGuitarChordChunkDrawer::StringX(int string) const {
    return x0 + PenWidth() / 2 + string * StringSpacing();
}

void CGuitarChordChunkDrawer::FretLine(std::int32_t left, std::int32_t y, std::int32_t right,
                                       std::int32_t thickness) {
    if (!dc) return;
    if (std::abs(thickness) < 2) {
        dc->MoveTo(left, y);
        dc->LineTo(right, y);
    } else {
        // A thick line grows upward from y, so the spaces below it keep their height.
        dc->Rectangle(left, y - thickness, right, y);
    }
}

void CGuitarChordChunkDrawer::DrawGrid(std::vector<std::int32_t>* stringXs,
                                       std::vector<std::int32_t>* fretYs) {
    if (!dc) return;
    StrokeTools tools(dc, 1, gridColour, gridColour);
    const std::int32_t H = StringSpacing(), F = FretSpacing();
    const std::int32_t line = ToPixels(0.005 * size);
    // Includes the width of the last string's line, so that the fret lines reach its right edge.
    const std::int32_t right = x0 + line + (strings - 1) * H;
    // The top line is drawn six times as thick as the others, before rounding.
    FretLine(x0, y0, right, ToPixels(0.03 * size));
    if (fretYs) fretYs->assign(1, y0);
    // The top line counts as one of the rows: rows = 5 draws four more lines and so makes four
    // fret spaces.
    for (int k = 1; k < rows; ++k) {
        FretLine(x0, y0 + k * F, right, line);
        if (fretYs) fretYs->push_back(y0 + k * F);
    }
    if (stringXs) stringXs->clear();
    const std::int32_t bottom = y0 + (rows - 1) * F;
    for (int i = 0; i < strings; ++i) {
        const std::int32_t x = x0 + i * H;
        if (line >= 2) {
            dc->Rectangle(x, y0, x + line, bottom);
        } else {
            dc->MoveTo(x, y0);
            dc->LineTo(x, bottom);
        }
        if (stringXs) stringXs->push_back(x);
    }
}

void CGuitarChordChunkDrawer::DrawMutedMark(int string) {
    if (!dc) return;
    const std::int32_t p = PenWidth();
    CPen pen(PS_SOLID, p, markColour);
    CPen* old = dc->SelectObject(&pen);
    // The mark's centre stands 0.12 of the size above the top line.
    const std::int32_t cx = StringX(string), cy = y0 - ToPixels(0.12 * size);
    const std::int32_t half = ToPixels(0.05 * size);
    const std::int32_t longer = p == 1 ? 1 : 0;  // a one-pixel pen leaves out the end pixel
    dc->MoveTo(cx - half, cy - half);
    dc->LineTo(cx + half + longer, cy + half + longer);
    dc->MoveTo(cx - half, cy + half);
    dc->LineTo(cx + half + longer, cy - half - longer);
    // The local pen must be deselected before it is destroyed at the end of the method.
    if (old) dc->SelectObject(old);
}

void CGuitarChordChunkDrawer::DrawOpenMark(int string) {
    if (!dc) return;
    // The white brush fills the circle, so whatever lies behind it does not show through.
    StrokeTools tools(dc, PenWidth(), markColour, RGB(255, 255, 255));
    const std::int32_t r = ToPixels(0.05 * size);
    const std::int32_t cx = StringX(string);
    const std::int32_t cy = y0 - ToPixels(0.12 * size) + ToPixels(0.01 * size);
    dc->Ellipse(cx - r, cy - r, cx + r, cy + r);
}

void CGuitarChordChunkDrawer::DrawFingerDot(int string, int fret) {
    if (!dc) return;
    StrokeTools tools(dc, 1, markColour, markColour);
    const std::int32_t r = ToPixels(0.05 * size);
    const std::int32_t cx = StringX(string);
    // Half a fret back from the fret's line puts the dot in the middle of its space. With size and
    // scale 100 in mode 0, fret 3 gives 2.5 * 20 - 0.5, cut to 49, plus 1, so 50 below y0. FRET
    // must be at least 1; Draw sends fret 0 to DrawOpenMark.
    const std::int32_t cy = y0 + static_cast<std::int32_t>((fret - 0.5) * FretSpacing() - PenWidth() * 0.5) +
                            ToPixels(0.01 * size);
    dc->Ellipse(cx - r, cy - r, cx + r, cy + r);
}

void CGuitarChordChunkDrawer::DrawBarre(int fromString, int toString, int fret) {
    if (!dc || fromString >= toString) return;
    toString = std::min(toString, strings - 1);
    // Tested again because the limit above can leave a single string: on six strings a barre from
    // 5 to 6 becomes 5 to 5 and is not drawn.
    if (fromString >= toString) return;
    const std::int32_t H = StringSpacing(), F = FretSpacing();
    const std::int32_t v = (toString - fromString) * H;
    const std::int32_t y = y0 + fret * F - F / 2;
    // The arc's height is half a fret space, or a quarter of its width if that is more. Six
    // strings 18 apart give a width of 90, so 22 replaces 10; at fret 0 the width must also exceed
    // 96, so there 10 stays.
    std::int32_t o = F / 2;
    if (v / 4 > o && (fret != 0 || v > 96)) o = v / 4;
    StrokeTools tools(dc, 1, markColour, markColour);
    const std::int32_t a = x0 + fromString * H, b = x0 + toString * H;
    const int curves = o < 4 ? 3 : 5;
    // Stacked curves make one thick arc.
    for (int j = 0; j < curves; ++j) {
        // Each further curve lifts its two control points by a pixel and draws them inward while
        // the ends stay put, so the arc is thick in the middle and tapers to its ends.
        const POINT arc[4] = {{a, y}, {a + v / 3 + j, y - o - j}, {b - v / 3 - j, y - o - j}, {b, y}};
        dc->PolyBezier(arc, 4);
    }
}

// Only the pointer to the record is kept, so the record must live as long as the drawer uses it.
CGuitarChordChunkDrawer::CGuitarChordChunkDrawer(CGuitarChunkData* c, std::string n, const LOGFONT& font,
                                                 COLORREF colour)
    : chord(c), name(std::move(n)), nameFont(font), ownColour(colour) {}

// Fills in whichever half of the size byte is zero: 0x00 becomes 0x65 and 0x40 becomes 0x45. This
// writes to the caller's record, so the change outlasts the drawing.
void CGuitarChordChunkDrawer::CompleteSize() {
    if (!chord) return;
    if ((chord->size & 0x0F) == 0) chord->size = std::uint8_t(chord->size | 5);
    if ((chord->size & 0xF0) == 0) chord->size = std::uint8_t(chord->size | 0x60);
}

void CGuitarChordChunkDrawer::Draw(CDC* d, int x, int y, int diagramSize, double zoom,
                                   std::vector<std::int32_t>* stringXs, std::vector<std::int32_t>* lineYs,
                                   COLORREF grid, COLORREF mark, std::uint32_t flags, int type) {
    dc = d;
    size = diagramSize;
    scale = zoom;
    gridColour = grid;
    markColour = mark;
    textColour = flags == kOwnTextColour ? ownColour : grid;
    if (!dc || !chord) return;
    // The record is completed first, so that the diagram is placed for what is drawn.
    CompleteSize();
    strings = chord->GetStringCount();
    rows = chord->GetLineCount();
    const std::int32_t S = StringSpacing(), F = FretSpacing();
    const std::int32_t left = x - static_cast<std::int32_t>((strings - 1) * 0.5 * S);
    const std::int32_t top = y - F * (rows - 1);
    x0 = left;
    y0 = top;
    if (type == kDiagramAndName || type == kDiagramOnly) {
        DrawGrid(stringXs, lineYs);
        for (int i = 0; i < strings; ++i) {
            // One word per string packs its fret, its mark, and the fret and end string of a barre
            // starting there.
            const std::uint16_t e = chord->strings[i];
            const int fret = e & CGuitarChunkData::kFretMask;
            const int markKind = (e & CGuitarChunkData::kMarkMask) >> 4;
            // Marks on frets below the last line are left out. Kind 1 is a dot, or an open circle
            // at fret 0; kind 2 is a cross whatever its fret.
            if (markKind != 0 && fret < rows) {
                if (markKind == 1 && fret > 0)
                    DrawFingerDot(i, fret);
                else if (markKind == 1)
                    DrawOpenMark(i);
                else if (markKind == 2)
                    DrawMutedMark(i);
            }
            const int barreFret = (e & CGuitarChunkData::kBarreFretMask) >> 8;
            const int barreEnd = (e & CGuitarChunkData::kBarreEndMask) >> 12;
            if ((e & CGuitarChunkData::kBarreStart) && barreFret < rows && i < barreEnd)
                DrawBarre(i, barreEnd, barreFret);
        }
        DrawFretLabel(left, top);
    }
    if (type == kDiagramAndName)
        DrawName(left, top - static_cast<std::int32_t>(1.5 * F));
    else if (type == kNameOnly)
        DrawName(left, top + 4 * F);
}

void CGuitarChordChunkDrawer::DrawCentered(CDC* d, int x, int y, int diagramSize, double zoom, COLORREF grid,
                                           COLORREF mark, std::uint32_t flags,
                                           std::vector<std::int32_t>* stringXs,
                                           std::vector<std::int32_t>* lineYs) {
    // Set here although Draw sets them again, because FretSpacing below already needs them. The
    // record is completed first too, since the line count is read before Draw runs.
    scale = zoom;
    size = diagramSize;
    CompleteSize();
    const int lines = chord ? chord->GetLineCount() : rows;
    Draw(d, x, y + (lines - 1) * FretSpacing() / 2, diagramSize, zoom, stringXs, lineYs, grid, mark, flags,
         kDiagramAndName);
}

void CGuitarChordChunkDrawer::DrawFromLeft(CDC* d, int x, int y, int diagramSize, double zoom, COLORREF grid,
                                           COLORREF mark, std::uint32_t flags,
                                           std::vector<std::int32_t>* stringXs,
                                           std::vector<std::int32_t>* lineYs) {
    scale = zoom;
    size = diagramSize;
    CompleteSize();
    const int lines = chord ? chord->GetLineCount() : rows;
    const int count = chord ? chord->GetStringCount() : strings;
    // Adds the half width that Draw takes off again, so the first string stands at x.
    Draw(d, x + static_cast<int>((count - 1) * 0.5 * StringSpacing()), y + (lines - 1) * FretSpacing() / 2,
         diagramSize, zoom, stringXs, lineYs, grid, mark, flags, kDiagramAndName);
}

void CGuitarChordChunkDrawer::DrawFretLabel(std::int32_t left, std::int32_t top) {
    const int base = chord->baseFret & 0x0F;
    // No label for a diagram that starts at the first fret or has no base fret set.
    if (base <= 1) return;
    const std::int32_t S = StringSpacing();
    LOGFONT lf{};
    lf.lfHeight = static_cast<LONG>(2.128 * S);
    lf.lfWeight = nameFont.lfWeight;
    lf.lfItalic = nameFont.lfItalic;
    std::memcpy(lf.lfFaceName, nameFont.lfFaceName, sizeof lf.lfFaceName);
    // The copied face name may fill the whole array, so the end is forced.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    CFont font;
    font.CreateFontIndirect(&lf);
    // Declared after the font, so it is destroyed first and deselects the font in time.
    ScopedTextFont scope(dc, &font);
    char text[16];
    std::snprintf(text, sizeof text, "%dfr.", base);
    std::int32_t baseline = top;
    GLYPHMETRICS gm{};
    if (dc->GetGlyphOutline(static_cast<UINT>(static_cast<unsigned char>(text[0])), GGO_METRICS, &gm, 0,
                            nullptr, nullptr) != GDI_ERROR)
        baseline = top + gm.gmptGlyphOrigin.y / 2;
    dc->SetTextAlign(TA_BASELINE | TA_LEFT);
    dc->SetTextColor(textColour);
    dc->SetBkMode(TRANSPARENT);
    // Half a spacing to the right of the last string: 99 from the left for six strings 18 apart.
    dc->TextOut(left + static_cast<std::int32_t>((strings - 0.5) * S), baseline, text,
                static_cast<int>(std::strlen(text)));
}

void CGuitarChordChunkDrawer::DrawName(std::int32_t left, std::int32_t baseline) {
    if (name.empty()) return;
    const std::int32_t S = StringSpacing();
    LOGFONT lf{};
    // The name grows with the diagram and with the chosen font, 13 being the height that counts as
    // plain size: a height of -13 with strings 18 apart gives 47.
    lf.lfHeight = static_cast<LONG>(std::abs(static_cast<double>(nameFont.lfHeight)) / 13.0 * S * 2.66);
    lf.lfWeight = nameFont.lfWeight;
    lf.lfItalic = nameFont.lfItalic;
    std::memcpy(lf.lfFaceName, nameFont.lfFaceName, sizeof lf.lfFaceName);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    CFont font;
    font.CreateFontIndirect(&lf);
    ScopedTextFont scope(dc, &font);
    dc->SetTextAlign(TA_BASELINE | TA_CENTER);
    dc->SetTextColor(textColour);
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(left + static_cast<std::int32_t>((strings * 0.5 - 0.5) * S) + 1, baseline, name.c_str(),
                static_cast<int>(name.size()));
}

// Saves the text settings before the caller changes them; the caller is free to set alignment,
// colour and mode afterwards.
ScopedTextFont::ScopedTextFont(CDC* dc, CFont* font) : dc_(dc), font_(font) {
    if (!dc_) return;
    align_ = dc_->GetTextAlign();
    colour_ = dc_->GetTextColor();
    mode_ = dc_->GetBkMode();
    if (font_) oldFont_ = dc_->SelectObject(font_);
}

ScopedTextFont::~ScopedTextFont() {
    if (dc_) {
        dc_->SetTextAlign(align_);
        dc_->SetTextColor(colour_);
        dc_->SetBkMode(mode_);
        if (oldFont_) dc_->SelectObject(oldFont_);
    }
    // Deletes the caller's font once it is deselected, even without a device context, so the font
    // cannot be used after the scope ends.
    if (font_) font_->DeleteObject();
}
