#include "drawing/chord_diagram.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPointsPerInchOverCm = 28.346456692913385;  // 72 / 2.54

// Selects a pen and a brush for one stroke and puts the former ones back.
class StrokeTools {
public:
    StrokeTools(CDC* dc, int penWidth, COLORREF pen, COLORREF brush)
        : dc_(dc), pen_(PS_SOLID, penWidth, pen) {
        brush_.CreateSolidBrush(brush);
        oldPen_ = dc_->SelectObject(&pen_);
        oldBrush_ = dc_->SelectObject(&brush_);
    }
    ~StrokeTools() {
        if (oldPen_) dc_->SelectObject(oldPen_);
        if (oldBrush_) dc_->SelectObject(oldBrush_);
    }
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

std::int32_t CGuitarChordChunkDrawer::ToPixels(double v) const {
    if (unitMode == 0) return static_cast<std::int32_t>(std::ceil(v * scale * 0.01));
    if (unitMode == 1) return static_cast<std::int32_t>(std::ceil(v * scale * kPointsPerInchOverCm * 0.01));
    return 0;
}

std::int32_t CGuitarChordChunkDrawer::StringSpacing() const {
    const double f = scale * 0.01 * (unitMode == 1 ? kPointsPerInchOverCm : 1.0);
    return static_cast<std::int32_t>(0.18 * size * f);
}

std::int32_t CGuitarChordChunkDrawer::FretSpacing() const {
    const double f = scale * 0.01 * (unitMode == 1 ? kPointsPerInchOverCm : 1.0);
    return static_cast<std::int32_t>(0.20 * size * f);
}

std::int32_t CGuitarChordChunkDrawer::PenWidth() const { return std::max(1, ToPixels(0.005 * size)); }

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
        dc->Rectangle(left, y - thickness, right, y);
    }
}

void CGuitarChordChunkDrawer::DrawGrid(std::vector<std::int32_t>* stringXs,
                                       std::vector<std::int32_t>* fretYs) {
    if (!dc) return;
    StrokeTools tools(dc, 1, gridColour, gridColour);
    const std::int32_t H = StringSpacing(), F = FretSpacing();
    const std::int32_t line = ToPixels(0.005 * size);
    const std::int32_t right = x0 + line + (strings - 1) * H;
    FretLine(x0, y0, right, ToPixels(0.03 * size));
    if (fretYs) fretYs->assign(1, y0);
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
    const std::int32_t cx = StringX(string), cy = y0 - ToPixels(0.12 * size);
    const std::int32_t half = ToPixels(0.05 * size);
    const std::int32_t longer = p == 1 ? 1 : 0;  // a one-pixel pen leaves out the end pixel
    dc->MoveTo(cx - half, cy - half);
    dc->LineTo(cx + half + longer, cy + half + longer);
    dc->MoveTo(cx - half, cy + half);
    dc->LineTo(cx + half + longer, cy - half - longer);
    if (old) dc->SelectObject(old);
}

void CGuitarChordChunkDrawer::DrawOpenMark(int string) {
    if (!dc) return;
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
    const std::int32_t cy = y0 + static_cast<std::int32_t>((fret - 0.5) * FretSpacing() - PenWidth() * 0.5) +
                            ToPixels(0.01 * size);
    dc->Ellipse(cx - r, cy - r, cx + r, cy + r);
}

void CGuitarChordChunkDrawer::DrawBarre(int fromString, int toString, int fret) {
    if (!dc || fromString >= toString) return;
    toString = std::min(toString, strings - 1);
    if (fromString >= toString) return;
    const std::int32_t H = StringSpacing(), F = FretSpacing();
    const std::int32_t v = (toString - fromString) * H;
    const std::int32_t y = y0 + fret * F - F / 2;
    std::int32_t o = F / 2;
    if (v / 4 > o && (fret != 0 || v > 96)) o = v / 4;
    StrokeTools tools(dc, 1, markColour, markColour);
    const std::int32_t a = x0 + fromString * H, b = x0 + toString * H;
    const int curves = o < 4 ? 3 : 5;
    // Stacked curves make one thick arc.
    for (int j = 0; j < curves; ++j) {
        const POINT arc[4] = {{a, y}, {a + v / 3 + j, y - o - j}, {b - v / 3 - j, y - o - j}, {b, y}};
        dc->PolyBezier(arc, 4);
    }
}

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
    if (font_) font_->DeleteObject();
}
