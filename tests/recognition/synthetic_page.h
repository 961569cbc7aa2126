#pragma once
// Synthetic pages of printed music for the recognition tests and benchmarks: staves, barlines,
// note heads (filled and hollow), stems, beams, dots and ledger lines drawn into a bilevel page
// whose geometry is known exactly, optionally turned about the page's centre and speckled.
//
// Everything is drawn through the page's rotation, so the truth (where a staff line lies at a
// column) stays exact on a turned page. The page is a raster-library image (ink set); a test
// hands it to recognition with ToRecognitionPage.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "images/raster_image.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/page_variants.h"

namespace lytest {

class SyntheticPage {
public:
    struct Stave {
        double left, right;  // x of the lines' ends
        double top;          // y of the top line's upper edge
        double spacing;      // distance from one line to the next
        double thickness;    // of a staff line
        // The y of the middle of line LINE (0 top .. 4 bottom), before the page is turned.
        double LineY(int line) const { return top + line * spacing + thickness / 2; }
        // The y of a staff-position code (128 bottom line, 136 top line, odd in spaces).
        double StepY(int step) const { return LineY(4) - (step - 128) * spacing / 2; }
    };

    // A white page of WIDTH x HEIGHT pixels at DPI.
    SyntheticPage(int width, int height, int dpi = 300)
        : image_(ly::NewBilevelImage(height, width)), width_(width), height_(height) {
        ly::SetImageXDpi(image_.get(), dpi);
        ly::SetImageYDpi(image_.get(), dpi);
    }

    ly::RasterImage* image() const { return image_.get(); }
    // Takes the page away (the caller frees it with ly::FreeImage).
    ly::RasterImage* Release() { return image_.release(); }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Stave>& staves() const { return staves_; }

    // Everything drawn from now on is turned by DEGREES (counter-clockwise on the page) about
    // the page's centre.
    void SetRotation(double degrees) { angle_ = degrees * M_PI / 180.0; }

    // A stave of five lines; its index.
    int AddStave(double left, double top, double right, double spacing = 20, double thickness = 2) {
        Stave s{left, right, top, spacing, thickness};
        for (int line = 0; line < 5; ++line)
            FillRect(left, top + line * spacing, right, top + line * spacing + thickness);
        staves_.push_back(s);
        return static_cast<int>(staves_.size()) - 1;
    }

    // The y where line LINE of stave S crosses column X on the turned page.
    double LineYAt(int s, int line, double x) const {
        // the line is y = y0 before turning; find the turned point with that x
        const double y0 = staves_[s].LineY(line);
        const double cx = width_ / 2.0, cy = height_ / 2.0;
        const double c = std::cos(angle_), sn = std::sin(angle_);
        // turned (u, y0): x' = cx + (u - cx) c + (y0 - cy) s, y' = cy - (u - cx) s + (y0 - cy) c
        const double u = cx + (x - cx - (y0 - cy) * sn) / c;
        return cy - (u - cx) * sn + (y0 - cy) * c;
    }

    // A barline of WIDTH from the top line of stave FIRST to the bottom line of stave LAST.
    void AddBarline(int first, int last, double x, double width = 3) {
        const Stave& a = staves_[first];
        const Stave& b = staves_[last];
        FillRect(x, a.top, x + width, b.top + 4 * b.spacing + b.thickness);
    }

    // A note head centred at X on STEP of stave S, filled or hollow.
    void AddHead(int s, double x, int step, bool filled) {
        const Stave& st = staves_[s];
        const double rx = st.spacing * 0.62, ry = st.spacing * 0.5;
        FillEllipse(x, st.StepY(step), rx, ry, -0.35, filled ? 0.0 : 0.55);
        // ledger lines for heads above or below the stave
        for (int ledger = 138; ledger <= step; ledger += 2) LedgerLine(st, x, ledger);
        for (int ledger = 126; ledger >= step; ledger -= 2) LedgerLine(st, x, ledger);
    }

    // A whole note centred at X on STEP of stave S: a wide oval with a slanted hole, with its
    // ledger lines.
    void AddWholeHead(int s, double x, int step) {
        const Stave& st = staves_[s];
        const double rx = st.spacing * 0.85, ry = st.spacing * 0.56;
        const Point centre = Turn({x, st.StepY(step)});
        for (int row = std::max(0, static_cast<int>(centre.y - ry - 1));
             row <= std::min<int>(height_ - 1, centre.y + ry + 1); ++row) {
            double a0, a1, i0, i1;
            if (!EllipseSpan(centre.x, centre.y, rx, ry, angle_, row + 0.5, &a0, &a1)) continue;
            if (EllipseSpan(centre.x, centre.y, rx * 0.5, ry * 0.62, angle_ - 0.7, row + 0.5, &i0, &i1)) {
                Span(row, a0, i0);
                Span(row, i1, a1);
            } else {
                Span(row, a0, a1);
            }
        }
        for (int ledger = 138; ledger <= step; ledger += 2) LedgerLine(st, x, ledger, 1.1);
        for (int ledger = 126; ledger >= step; ledger -= 2) LedgerLine(st, x, ledger, 1.1);
    }

    // A stem at the head's right side going up (or its left side going down) LENGTH pixels.
    void AddStem(int s, double x, int step, bool up, double length, double width = 2.5) {
        const Stave& st = staves_[s];
        const double rx = st.spacing * 0.62 * 0.95, y = st.StepY(step);
        if (up)
            FillRect(x + rx - width, y - length, x + rx, y);
        else
            FillRect(x - rx, y, x - rx + width, y + length);
    }

    // A note: head and stem (3.5 spaces long).
    void AddNote(int s, double x, int step, bool filled = true, bool up = true) {
        AddHead(s, x, step, filled);
        AddStem(s, x, step, up, staves_[s].spacing * 3.5);
    }

    // A beam from (X0, Y0) to (X1, Y1) (its upper edge), THICKNESS high.
    void AddBeam(double x0, double y0, double x1, double y1, double thickness) {
        FillPolygon({{x0, y0}, {x1, y1}, {x1, y1 + thickness}, {x0, y0 + thickness}});
    }

    // A round dot of DIAMETER centred at (X, Y).
    void AddDot(double x, double y, double diameter) { FillEllipse(x, y, diameter / 2, diameter / 2, 0, 0); }

    // A filled rectangle [LEFT, RIGHT) x [TOP, BOTTOM).
    void FillRect(double left, double top, double right, double bottom) {
        FillPolygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
    }
    // A picture drawn pixel for pixel: each '#' of ROWS an ink pixel, the first row at TOP and the
    // first column at LEFT.
    void DrawRows(int left, int top, const std::vector<const char*>& rows) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; rows[r][c] != '\0'; ++c)
                if (rows[r][c] == '#')
                    FillRect(left + c, top + static_cast<int>(r), left + c + 1,
                             top + static_cast<int>(r) + 1);
    }
    // The same rectangle made paper again.
    void EraseRect(double left, double top, double right, double bottom) {
        ink_ = 0;
        FillRect(left, top, right, bottom);
        ink_ = 1;
    }

    // The staves drawn, as engraved truth (turned with the page).
    std::vector<EngravedStave> Engraved() const {
        std::vector<EngravedStave> out;
        for (const Stave& s : staves_) {
            EngravedStave e;
            e.left = s.left;
            e.right = s.right;
            for (int k = 0; k < 5; ++k) e.y[k] = s.LineY(k);
            out.push_back(e);
        }
        return Turned(out, angle_ * 180 / M_PI, width_, height_);
    }

    // Flips about FRACTION of the pixels, chosen at random (speckle on paper and ink).
    void AddSpeckle(double fraction, unsigned seed) { SpecklePage(image_.get(), fraction, seed); }

    // A page of K staves of music across the page: staves with barlines, notes on every line and
    // space with stems both ways, beamed groups, dots. About what a dense printed page holds.
    static SyntheticPage MusicPage(int width, int height, int staves, unsigned seed, double degrees = 0) {
        SyntheticPage page(width, height);
        page.SetRotation(degrees);
        std::mt19937 random(seed);
        const double margin = width / 14.0, spacing = 20;
        const double pitch = (height - 4 * margin) / staves;
        for (int k = 0; k < staves; ++k) {
            const int s = page.AddStave(margin, 2 * margin + k * pitch, width - margin, spacing, 2);
            const int bars = 4;
            const double barWidth = (width - 2 * margin) / bars;
            for (int b = 0; b <= bars; ++b)
                page.AddBarline(s, s, margin + b * barWidth - (b == bars ? 3 : 0), 3);
            for (int b = 0; b < bars; ++b) {
                for (int n = 0; n < 8; ++n) {
                    const double x = margin + b * barWidth + 40 + n * (barWidth - 60) / 8;
                    const int step = 124 + static_cast<int>(random() % 17);
                    const bool up = step < 132;
                    page.AddHead(s, x, step, n % 4 != 3);
                    page.AddStem(s, x, step, up, 3.5 * spacing);
                    if (n % 2 == 1 && up) {
                        const double px = x - (barWidth - 60) / 8;
                        const double rx = spacing * 0.62 * 0.95;
                        page.AddBeam(px + rx - 2.5, page.staves_[s].StepY(step) - 3.5 * spacing, x + rx,
                                     page.staves_[s].StepY(step) - 3.5 * spacing, spacing / 2);
                    }
                    if (n % 4 == 2)
                        page.AddDot(x + spacing * 1.1, page.staves_[s].StepY(step | 1), spacing * 0.4);
                }
            }
        }
        return page;
    }

private:
    struct Point {
        double x, y;
    };

    using Deleter = ly::ImageDeleter;

    Point Turn(Point p) const {
        if (angle_ == 0) return p;
        const double cx = width_ / 2.0, cy = height_ / 2.0, c = std::cos(angle_), s = std::sin(angle_);
        return {cx + (p.x - cx) * c + (p.y - cy) * s, cy - (p.x - cx) * s + (p.y - cy) * c};
    }

    void Span(int y, double x0, double x1) {
        if (y < 0 || y >= height_) return;
        // pixels whose centres lie inside [x0, x1)
        const int a = std::max(0, static_cast<int>(std::ceil(x0 - 0.5)));
        const int b = std::min(width_, static_cast<int>(std::ceil(x1 - 0.5)));
        if (b > a) ly::FillBilevelRect(image_.get(), a, y, b - a, 1, ink_);
    }

    // A convex polygon (page coordinates before turning).
    void FillPolygon(std::vector<Point> points) {
        for (Point& p : points) p = Turn(p);
        double top = points[0].y, bottom = points[0].y;
        for (const Point& p : points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        for (int y = std::max(0, static_cast<int>(std::floor(top))); y <= std::min<int>(height_ - 1, bottom);
             ++y) {
            const double yc = y + 0.5;
            double lo = 1e9, hi = -1e9;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const Point a = points[i], b = points[(i + 1) % points.size()];
                if ((a.y <= yc && b.y > yc) || (b.y <= yc && a.y > yc)) {
                    const double x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
            if (lo < hi) Span(y, lo, hi);
        }
    }

    // The span [x0, x1] of row centre YC inside the ellipse (centre, radii, tilt); false when none.
    static bool EllipseSpan(double cx, double cy, double rx, double ry, double tilt, double yc, double* x0,
                            double* x1) {
        const double c = std::cos(tilt), s = std::sin(tilt), dy = yc - cy;
        const double a = c * c / (rx * rx) + s * s / (ry * ry);
        const double b = 2 * dy * s * c * (1 / (rx * rx) - 1 / (ry * ry));
        const double k = dy * dy * (s * s / (rx * rx) + c * c / (ry * ry)) - 1;
        const double d = b * b - 4 * a * k;
        if (d < 0) return false;
        *x0 = cx + (-b - std::sqrt(d)) / (2 * a);
        *x1 = cx + (-b + std::sqrt(d)) / (2 * a);
        return true;
    }

    // An ellipse tilted by TILT radians; HOLLOW > 0 leaves an inner ellipse of that scale white.
    void FillEllipse(double x, double y, double rx, double ry, double tilt, double hollow) {
        const Point centre = Turn({x, y});
        const double t = tilt + angle_;
        const double r = std::max(rx, ry);
        for (int row = std::max(0, static_cast<int>(centre.y - r - 1));
             row <= std::min<int>(height_ - 1, centre.y + r + 1); ++row) {
            double a0, a1;
            if (!EllipseSpan(centre.x, centre.y, rx, ry, t, row + 0.5, &a0, &a1)) continue;
            double i0, i1;
            if (hollow > 0 &&
                EllipseSpan(centre.x, centre.y, rx * hollow * 1.25, ry * hollow, t, row + 0.5, &i0, &i1)) {
                Span(row, a0, i0);
                Span(row, i1, a1);
            } else {
                Span(row, a0, a1);
            }
        }
    }

    void LedgerLine(const Stave& st, double x, int step, double halfWidth = 0.95) {
        const double y = st.StepY(step) - st.thickness / 2;
        FillRect(x - st.spacing * halfWidth, y, x + st.spacing * halfWidth, y + st.thickness);
    }

    std::unique_ptr<ly::RasterImage, Deleter> image_;
    int width_;
    int height_;
    double angle_ = 0;
    int ink_ = 1;
    std::vector<Stave> staves_;
};

}  // namespace lytest
