// Lines, curves and measure marks: staff lines, ledger lines, barlines, endings, beams,
// Bezier curves for slurs and tuplets, hairpins and the dashed, wavy and pedal lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/draw_context.h"
#include "platform/cstring.h"

namespace {

// Draws the lines and curves of a score through the device context in m_dc, mostly for the staff
// that is current on the current page. Horizontal score units become pixels through Px or through
// m_scale and m_originX, and vertical positions through StepToY or StepCodeToY, so the staff must
// be selected before any of this is called. Barlines and repeat dots visit each row of the line,
// while beams, slurs, tuplets and line symbols are drawn whole and cut to a horizontal range. The
// clip, colours, pens and current staff are shared state, so a method that changes one puts it
// back before returning.
std::int32_t Trunc(double v) { return static_cast<std::int32_t>(v); }

// The low 16 bits of a step code (the step without its staff selector).
std::int32_t StepOf(std::int32_t code) { return code & 0xFFFF; }

}  // namespace

// ---------------------------------------------------------------- helpers

std::int32_t CScoreDrawContext::ThinLine() const { return std::max(1, Trunc(m_scale * 0.91)); }
// Has no lower bound, unlike ThinLine: with m_scale 0.5 the product is 0.91 and the result 0. Code
// that needs a visible gap has to clamp it, as DrawBarline does with its own copy of the factor.
std::int32_t CScoreDrawContext::GapLine() const { return Trunc(m_scale * 1.82); }
std::int32_t CScoreDrawContext::ThickLine() const { return Trunc(m_scale * 2.74); }

// Corners may come in either order, since they are sorted first. FillRect leaves out the right and
// bottom edges, so a box of equal left and right paints nothing. The colour is that of the brush
// in force, so a PushColour must come before the call.
void CScoreDrawContext::FillBox(std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom) {
    if (!m_dc) return;
    CRect r(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    m_dc->FillRect(&r, m_dc->GetCurrentBrush());
}

// Replaces the clip region in force and does not intersect with it, so calls do not nest. The
// corners are sorted as in FillBox.
void CScoreDrawContext::ClipToRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                   std::int32_t bottom) {
    if (!m_dc) return;
    const CPoint vp = m_dc->GetViewportOrg();
    CRgn rgn;
    // SelectClipRgn takes device coordinates and ignores the viewport origin, so the origin is
    // added here: a left of 10 with an origin of 50 clips at 60. GDI copies the region, which lets
    // the local CRgn go at the end of the method.
    rgn.CreateRectRgn(std::min(left, right) + vp.x, std::min(top, bottom) + vp.y,
                      std::max(left, right) + vp.x, std::max(top, bottom) + vp.y);
    m_dc->SelectClipRgn(&rgn);
}

// ---------------------------------------------------------------- measures

void CScoreDrawContext::DrawMeasureFrame(std::int32_t width, bool repeatLast, bool selected, bool error,
                                         bool fillBackground) {
    const ly::StaffRecord* rec = GetCurrentStaffRecord();
    if (!m_dc || !rec) return;
    const std::int32_t left = Trunc(m_scale * m_originX * 0.01);
    // Widths and origins are in hundredths of the scaled unit: with m_scale 4 a width of 1000
    // gives 40 pixels.
    const std::int32_t w = Trunc(m_scale * width * 0.01);
    const std::int32_t t = ThinLine();
    const std::int32_t height = (rec->lines - 1) * rec->spacing;
    bool fill = true;
    // Selection wins over error, and an error is not coloured when printing. Both fill the measure
    // regardless of fillBackground, which counts only for the plain page colour. Each branch
    // pushes exactly one colour.
    if (selected) {
        PushColour(m_colours[ly::kColourSelectedMeasure]);
    } else if (error && !m_printing) {
        PushColour(m_colours[ly::kColourError]);
    } else {
        PushColour(m_colours[ly::kColourPage]);
        fill = fillBackground;
    }
    if (fill) FillBox(left, rec->top, left + w, rec->top + height);
    // Takes back the one colour pushed above, whichever branch ran and even if nothing was filled,
    // so that the staff lines come out in the caller's colour.
    EndChunk(1);
    for (int i = 0; i < rec->lines; ++i) {
        const std::int32_t y = rec->top + i * rec->spacing - t / 2;
        // The extra pixel covers a rounding gap between measures, as left and w are cut off
        // separately. With m_scale 1, origin 50 and width 150, left is 0 and w is 1, but a measure
        // starting at 200 begins at pixel 2.
        FillBox(left, y, left + w + 1, y + t);
    }
    if (repeatLast && PrepareFonts()) DrawRepeatLastMeasureSign(Px(width / 2), StepCodeToY(0x8004));
}

void CScoreDrawContext::DrawMultiRest(std::int32_t x, int count) {
    if (!PrepareFonts()) return;
    const std::int32_t X = Px(x);
    DrawMultiRestSign(X, StepCodeToY(0x8004));
    DrawTextCentred(X, StepCodeToY(0x8009), ly::kFontMultiRest, std::to_string(count));
}

// Left and right have separate limits, so one line can reach far out on one side and stay short on
// the other. The part above the staff and the part below it are handled by separate loops, and a
// loop whose limits lie within the staff draws nothing.
void CScoreDrawContext::DrawLedgerLines(std::int32_t x, std::int32_t lowLeft, std::int32_t highLeft,
                                        std::int32_t lowRight, std::int32_t highRight, int kind) {
    if (!m_dc || !GetCurrentStaffRecord()) return;
    const std::int32_t t = ThinLine();
    const std::int32_t X = Px(x);
    const std::int32_t sp = StaffSpacing();
    const std::int32_t wide = kind == 1 ? sp * 3 / 4 : kind == 2 ? sp * 7 / 4 : sp * 6 / 4;
    const std::int32_t narrow = sp / 2;
    // A ledger line is a rectangle (or a line when it is one pixel thick) drawn with the pen and
    // brush in force, so that exclusive-or drawing puts each pixel down once.
    auto line = [&](std::int32_t code, std::int32_t left, std::int32_t right) {
        const std::int32_t y = StepCodeToY(code) - t / 2;
        if (t > 1) {
            m_dc->Rectangle(X - left, y, X + right, y + t);
        } else {
            // LineTo leaves out its end pixel and Rectangle its right edge, so both forms cover X
            // - left up to X + right - 1.
            m_dc->MoveTo(X - left, y);
            m_dc->LineTo(X + right, y);
        }
    };
    // The staff selector has to be masked off first, because the loops compare with bare step
    // codes such as 0x7FFE.
    const std::int32_t ll = StepOf(lowLeft), lr = StepOf(lowRight), hl = StepOf(highLeft),
                       hr = StepOf(highRight);
    // Lines are two codes apart. With ll 0x7FFA and lr 0x7FFE, three lines are drawn, at 0x7FFE,
    // 0x7FFC and 0x7FFA. The first is wide on both sides; the other two are wide on the left and
    // narrow on the right. An odd limit such as 0x7FFB stops at the last line before it, 0x7FFC.
    for (std::int32_t code = 0x7FFE; code >= std::min(ll, lr); code -= 2)
        line(code, code >= ll ? wide : narrow, code >= lr ? wide : narrow);
    for (std::int32_t code = 0x800A; code <= std::max(hl, hr); code += 2)
        line(code, code <= hl ? sp * 6 / 4 : narrow, code <= hr ? sp * 6 / 4 : narrow);
}

// ---------------------------------------------------------------- barlines

void CScoreDrawContext::DrawBarline(int kind, bool plain, bool atLineEnd) {
    if (!m_dc || !GetCurrentStaffRecord()) return;
    const std::int32_t X = Trunc(m_originX * m_scale * 0.01);
    // With m_scale 4 these are 7, 3 and 10, so gap G is 7, thin width w is 3 and thick width W is
    // 10, with rounded halves hG 4, hw 2 and hW 5. The lower bounds below keep gaps and strokes
    // visible at small scales, and a thick stroke at 3 pixels or more.
    const std::int32_t g = Trunc(m_scale * 1.82), n = Trunc(m_scale * 0.91), k = Trunc(m_scale * 2.74);
    const std::int32_t G = std::max(1, g), G2 = std::max(2, g), hG = std::max(1, (1 + g) / 2);
    const std::int32_t w = std::max(1, n), hw = std::max(1, (1 + n) / 2);
    const std::int32_t W = std::max(3, k), hW = std::max(2, (1 + k) / 2);
    // Must come before the line end rules, so that a plain barline of kinds 2 to 8 ends up as one
    // thin stroke wherever it stands.
    if (plain && kind >= 2 && kind <= 8) kind = 1;
    // At the end of a line the part that belongs to the following measure is dropped: 4 becomes a
    // thin line, and 6 keeps only its left half as 5. Kinds 7 and 8 combine two signs: at the line
    // end they are drawn as 2 or 3, elsewhere both as 4.
    if (atLineEnd) {
        if (kind == 4)
            kind = 1;
        else if (kind == 7)
            kind = 2;
        else if (kind == 6)
            kind = 5;
        else if (kind == 8)
            kind = 3;
    } else if (kind == 7 || kind == 8) {
        kind = 4;
    }
    auto stroke = [&](std::int32_t left, std::int32_t width) { DrawBarlineStroke(left, width, plain); };
    switch (kind) {
        case 1:
            stroke(X, w);
            return;
        case 2:
            // The pair straddles X: with m_scale 4 the strokes start at X - 6 and X + 3, each 3
            // pixels wide.
            stroke(X - hw - hG, w);
            stroke(X - hG + G, w);
            return;
        case 3:
        case 4:
        case 5:
        case 6:
            // The thick stroke is centred on X and shared by kinds 3 to 6; the thin strokes and
            // dots are then added on the right, the left or both. Kinds outside 1 to 6 draw
            // nothing.
            stroke(X - hW, W);
            break;
        default:
            return;
    }
    if (kind == 4 || kind == 6) {
        // With m_scale 4 the thick stroke ends before X + 5, the thin one starts at X + 12 and the
        // dots are at X + 29. The left side below mirrors this, with its thin stroke from X - 15
        // and its dots at X - 29.
        stroke(X + hW + G, w);
        DrawRepeatDots(X + hW + 2 * G + G2 + w);
    }
    if (kind == 3 || kind == 5 || kind == 6) stroke(X - hW - w - G, w);
    if (kind == 5 || kind == 6) DrawRepeatDots(X - 2 * G - G2 - hW - w);
}

// Draws one stroke of a barline down all rows of the line. The current staff must be the first
// row, since its rowCount sets how many records are visited from there. Each visible row draws its
// own piece, which starts higher up when it is joined to a row above.
void CScoreDrawContext::DrawBarlineStroke(std::int32_t left, std::int32_t width, bool connectAll) {
    const ly::StaffRecord* first = GetCurrentStaffRecord();
    if (!m_dc || !first) return;
    const auto& staves = m_pages[std::size_t(m_currentPage)].staves;
    const int start = m_currentStaff;
    const std::int32_t h = ThinLine() / 2;
    for (int i = 0; i < first->rowCount && start + i < int(staves.size()); ++i) {
        const ly::StaffRecord& rec = staves[std::size_t(start + i)];
        // The barline's place measured from the row's own start, which is what decides whether the
        // row is hidden at this point.
        const std::int32_t d = m_originX - rec.x;
        if (IsHiddenAt(rec, d)) continue;
        int e = 0;
        // e is how many rows up the piece begins. It stays 0 for the first row and for the first
        // row of a group, unless connectAll joins all rows.
        if (i > 0 && (connectAll || (rec.flags & ly::kRowNotGroupStart))) {
            if (!IsHiddenAt(staves[std::size_t(start + i - 1)], d)) {
                e = 1;
            } else {
                // Through hidden rows up to the next visible row of the group.
                for (int j = i - 2; j >= 0; --j) {
                    const ly::StaffRecord& up = staves[std::size_t(start + j)];
                    if (!connectAll && !(up.flags & ly::kRowNotGroupEnd)) break;
                    if (!IsHiddenAt(up, d)) {
                        // With rows 0 to 2 in one group and row 1 hidden, row 2 gets e = 2 and its
                        // piece starts at the top of row 0, so the barline runs through the hidden
                        // row's space. If row 0 ended another group, the search would stop and e
                        // stay 0.
                        e = i - j;
                        break;
                    }
                }
            }
        }
        const std::int32_t top = staves[std::size_t(start + i - e)].top - h;
        // Half a thin line is added below, and taken off above, so that the stroke reaches the
        // outer edges of the top and bottom staff lines.
        const std::int32_t bottom = rec.top + (rec.lines - 1) * rec.spacing + h;
        FillBox(left, top, left + width, bottom);
    }
}

void CScoreDrawContext::DrawRepeatDots(std::int32_t x) {
    const ly::StaffRecord* first = GetCurrentStaffRecord();
    if (!PrepareFonts() || !first) return;
    const auto& staves = m_pages[std::size_t(m_currentPage)].staves;
    const int start = m_currentStaff;
    for (int i = 0; i < first->rowCount && start + i < int(staves.size()); ++i) {
        const ly::StaffRecord& rec = staves[std::size_t(start + i)];
        if (IsHiddenAt(rec, m_originX - rec.x)) continue;
        // The dots go into the second and third spaces from the top: with a spacing of 8 they are
        // 12 and 20 pixels below the top line, on either side of the line at 16.
        for (int j = 1; j <= 2; ++j) DrawDot(x, rec.top + j * rec.spacing + rec.spacing / 2);
    }
}

// Draws only the corners of the ending bracket, each a vertical stroke and a horizontal one about
// two spaces long. One call can close an ending to the left of the barline and open the next to
// its right.
void CScoreDrawContext::DrawEnding(bool noEnd, bool noStart, std::uint32_t endings, bool hasEnd) {
    const ly::StaffRecord* rec = GetCurrentStaffRecord();
    if (!PrepareFonts() || !rec) return;
    const std::int32_t t = ThinLine();
    const std::int32_t d = std::max(1, Trunc(m_scale * 1.82));
    const std::int32_t X = Trunc(m_scale * m_originX * 0.01);
    const std::int32_t top = rec->top, sp = rec->spacing;
    // An eighth of a space above the top line. With top 100 and spacing 8, lower is 99 and upper
    // is 82.
    const std::int32_t lower = (8 * top - sp) / 8;
    const std::int32_t upper = (4 * top - 9 * sp) / 4;  // 2.25 spaces above the top line
    if (endings != 0 && !noStart) {
        CString text;
        // Bit n - 1 stands for ending n, so a mask of 5 gives the text " 1. 3.".
        for (int n = 1; n <= 32; ++n)
            if (endings & (1u << (n - 1))) text.AppendFormat(" %i.", n);
        DrawTextLeft(X, top - sp / 2, ly::kFontEnding, text.str());
        FillBox(X, upper, X + t, lower);
        FillBox(X, upper, X + 2 * sp, upper + t);
    }
    if (hasEnd && !noEnd) {
        // The closing corner is set back by d from the barline, which keeps it apart from an
        // opening corner at the same X.
        FillBox(X - d, upper, X - d + t, lower);
        FillBox(X - d - 2 * sp, upper, X - d + t, upper + t);
    }
}

// Returns the barline's pixel position even when no number is drawn, which is the case for zero,
// negative numbers or when no staff is current.
std::int32_t CScoreDrawContext::DrawMeasureNumber(int number) {
    const std::int32_t X = Trunc(m_originX * m_scale * 0.01);
    const ly::StaffRecord* rec = GetCurrentStaffRecord();
    if (number > 0 && rec && PrepareFonts())
        DrawTextCentred(X, rec->top - rec->spacing / 2, ly::kFontMeasureNumber, std::to_string(number));
    return X;
}

// ---------------------------------------------------------------- beams

void CScoreDrawContext::DrawBeams(int count, std::int32_t length, std::int32_t rise, std::int32_t x,
                                  std::int32_t clipFrom, std::int32_t clipTo, std::int32_t position,
                                  bool upward, bool thin) {
    const std::int32_t distance = thin ? 187 : 375;
    for (int k = 0; k < count; ++k) {
        // A segment extends downward from its position by its thickness, so an upward stack starts
        // half a distance higher to rest on position. Two full-size beams then fill position to
        // +187 and +375 to +562. A downward stack has its first upper edge at position.
        const std::int32_t at = upward ? position + distance / 2 + k * distance : position - k * distance;
        DrawBeamSegment(length, rise, x, clipFrom, clipTo, at, thin, false);
    }
}

void CScoreDrawContext::DrawTremoloBeams(int count, std::int32_t length, std::int32_t rise, std::int32_t x,
                                         std::int32_t clipFrom, std::int32_t clipTo, std::int32_t position,
                                         bool upward) {
    for (int k = 0; k < count; ++k) {
        const std::int32_t at = upward ? position + k * 375 + 187 : position - k * 375;
        // The first beam is full size; the ones after it are passed as shortened, which halves
        // their thickness and pulls in both ends.
        DrawBeamSegment(length, rise, x, clipFrom, clipTo, at, false, k > 0);
    }
}

// Draws one slanted beam as a four-sided polygon. clipFrom and clipTo hide parts of it but do not
// change its geometry, so the slope is the same for each visible range. An empty range or length
// draws nothing.
void CScoreDrawContext::DrawBeamSegment(std::int32_t length, std::int32_t rise, std::int32_t x,
                                        std::int32_t clipFrom, std::int32_t clipTo, std::int32_t position,
                                        bool thin, bool shortened) {
    if (!m_dc || clipFrom >= clipTo || length <= 0) return;
    const std::int32_t x0 = Px(x), x1 = Px(x + length);
    std::int32_t T = thin ? 93 : 187;
    if (shortened) T /= 2;
    const std::int32_t r = StepToY(position), t = StepToY(position + rise);
    const std::int32_t v = StepToY(position + rise - T), w = StepToY(position - T);
    std::int32_t c0 = Px(clipFrom), c1 = Px(clipTo);
    if (shortened) {
        c0 += StaffSpacing() / 2;
        c1 -= StaffSpacing() / 2;
    }
    ClipToRect(c0, std::min({r, t, v, w}) - 1, c1, std::max({r, t, v, w}) + 1);
    // The thinner end gets one pixel more.
    const std::int32_t a = (r - w < t - v) ? 1 : 0;
    const std::int32_t b = (t - v < r - w) ? 1 : 0;
    const POINT quad[4] = {{x0, r}, {x1, t}, {x1, v + a}, {x0, w + b}};
    m_dc->Polygon(quad, 4);
    ResetClip();
}

// ---------------------------------------------------------------- curves

void CScoreDrawContext::DrawCurve(CDC* dc, const POINT points[4], int thickness) {
    if (!dc) return;
    if (points[0].x == points[3].x && points[0].y == points[3].y) return;
    if (thickness <= 1) {
        dc->PolyBezier(points, 4);
        return;
    }
    // B(t) = A t^3 + B t^2 + C t + D, evaluated by forward differences.
    const double px[4] = {double(points[0].x), double(points[1].x), double(points[2].x), double(points[3].x)};
    const double py[4] = {double(points[0].y), double(points[1].y), double(points[2].y), double(points[3].y)};
    auto coefficients = [](const double p[4], double c[4]) {
        c[0] = -p[0] + 3 * p[1] - 3 * p[2] + p[3];
        c[1] = 3 * p[0] - 6 * p[1] + 3 * p[2];
        c[2] = -3 * p[0] + 3 * p[1];
        c[3] = p[0];
    };
    double cx[4], cy[4];
    coefficients(px, cx);
    coefficients(py, cy);
    // At least 100 samples, more for thick curves: thickness 10 gives 200.
    const int n = std::max(100, 20 * thickness);
    const double h = 1.0 / n;
    // Starting differences for a step of h: the first is B(h) - B(0), the third is constant for a
    // cubic. Each sample then needs only three additions per axis.
    double fx = cx[3], dfx = cx[0] * h * h * h + cx[1] * h * h + cx[2] * h;
    double ddfx = 6 * cx[0] * h * h * h + 2 * cx[1] * h * h, dddfx = 6 * cx[0] * h * h * h;
    double fy = cy[3], dfy = cy[0] * h * h * h + cy[1] * h * h + cy[2] * h;
    double ddfy = 6 * cy[0] * h * h * h + 2 * cy[1] * h * h, dddfy = 6 * cy[0] * h * h * h;

    bool started = false;
    double lastTx = 0, lastTy = 0, lastW = 0;
    POINT lastL{}, lastR{}, lastC{};
    double carryX = 0, carryY = 0;  // rounding carried while the stroke is thinner than 0.3
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double dx = 3 * cx[0] * t * t + 2 * cx[1] * t + cx[2];
        const double dy = 3 * cy[0] * t * t + 2 * cy[1] * t + cy[2];
        const double len = std::hypot(dx, dy);
        // Taken before the differences move on, so that the point matches the tangent at the same
        // t.
        const double x = fx, y = fy;
        fx += dfx;
        dfx += ddfx;
        ddfx += dddfx;
        fy += dfy;
        dfy += ddfy;
        ddfy += dddfy;
        // No direction exists where the derivative vanishes, as at an end whose control point
        // coincides with it. This check must stay after the additions, or later samples would lag
        // behind t.
        if (len < 0.0001) continue;
        const double tx = dx / len, ty = dy / len;
        // The width is constant over the first and last eighth and over the middle fifth. With
        // thickness 4 it goes from 1.25 at the ends to 4 in the middle.
        const double W = 1.25 * thickness * std::min(0.8, std::max(0.25, 1.0 - std::fabs(1.0 - 2.0 * i / n)));
        POINT L, R;
        const POINT C{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
        // The last sample takes the exact end point, which avoids summed rounding errors and
        // brings the stroke to a point.
        if (i == n) {
            L = R = points[3];
        } else if (W <= 0.3) {
            const double ex = x + carryX, ey = y + carryY;
            L = R = POINT{static_cast<LONG>(std::lround(ex)), static_cast<LONG>(std::lround(ey))};
            carryX = ex - L.x;
            carryY = ey - L.y;
        } else {
            // The unit tangent turned by a quarter and scaled to half the width, so L and R lie on
            // either side of the centre.
            const double nx = -ty * W / 2, ny = tx * W / 2;
            L = POINT{static_cast<LONG>(std::lround(x + nx)), static_cast<LONG>(std::lround(y + ny))};
            R = POINT{static_cast<LONG>(std::lround(x - nx)), static_cast<LONG>(std::lround(y - ny))};
        }
        auto remember = [&] {
            lastL = L;
            lastR = R;
            lastC = C;
            lastTx = tx;
            lastTy = ty;
            lastW = W;
        };
        if (!started) {
            started = true;
            remember();
            continue;
        }
        const bool lastTwo = i >= n - 1;
        // The cross product of two unit tangents is the sine of the angle between them; 0.03 is
        // about 1.7 degrees.
        const bool turned = std::fabs(tx * lastTy - ty * lastTx) >= 0.03;
        const bool thicker = std::fabs(W - lastW) >= 1.0;
        const bool moved = std::abs(C.x - lastC.x) > 1 || std::abs(C.y - lastC.y) > 1;
        // Samples are skipped until the direction or width has changed enough and the centre has
        // moved more than a pixel, so a nearly straight stretch becomes one polygon. The last two
        // samples skip these tests so that the stroke gets to its end.
        if ((turned || thicker || lastTwo) && (moved || lastTwo)) {
            const POINT quad[4] = {lastL, lastR, R, L};
            dc->Polygon(quad, 4);
            // Only drawn samples are remembered: the next polygon starts on this one's edge,
            // leaving no gap, and small changes add up until they count.
            remember();
        }
    }
}

void CScoreDrawContext::DrawSlur(const POINT points[4], std::int32_t clipFrom, std::int32_t clipTo) {
    if (!m_dc) return;
    POINT p[4];
    std::int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int i = 0; i < 4; ++i) {
        p[i] = POINT{Px(points[i].x), StepToY(points[i].y)};
        lo = std::min<std::int32_t>(lo, p[i].y);
        hi = std::max<std::int32_t>(hi, p[i].y);
    }
    // A Bezier curve stays within the hull of its control points, so their lowest and highest y
    // bound it; 5 pixels more leave room for the stroke.
    ClipToRect(Px(clipFrom), lo - 5, Px(clipTo), hi + 5);
    DrawCurve(m_dc, p, std::max(1, StaffSpacing() / 6));
    ResetClip();
}

void CScoreDrawContext::DrawTuplet(std::int32_t x0, std::int32_t position0, std::int32_t clipFrom,
                                   std::int32_t clipTo, std::int32_t x1, std::int32_t position1,
                                   const std::string& text, int kind) {
    if (!PrepareFonts()) return;
    const std::int32_t X0 = Px(x0), X1 = Px(x1);
    const std::int32_t h = StepToY(position0), e = StepToY(position1);
    const bool below = position0 < 0x08800400;
    const std::int32_t up = StepToY(position0 + 512);
    // The hooks point toward the staff: up for a bracket below it, otherwise mirrored about h.
    // With h 100 and up 92, a bracket above gets its hook at 108.
    const std::int32_t hook = below ? up : 2 * h - up;
    const std::int32_t sp = StaffSpacing();
    // Only the horizontal range matters here, so the vertical limits are set far outside the page.
    ClipToRect(Px(clipFrom), -0x3FFFFFFF, Px(clipTo) + 1, 0x3FFFFFFF);
    if (kind == 0 || kind == 1) {
        const std::int32_t c = Trunc(m_scale * 0.45);
        // Gives the right hook the same length as the left one, even when the bracket slants.
        const std::int32_t D = e + (hook - h);
        const POINT bracket[8] = {{X0, hook},  {X0, h},         {X1, e},         {X1, D},
                                  {X1 - c, D}, {X1 - c, e + c}, {X0 + c, h + c}, {X0 + c, hook}};
        m_dc->Polygon(bracket, 8);
    } else if (kind == 2) {
        const std::int32_t q = (X1 - X0) / 4;
        const std::int32_t bend = below ? sp : -sp;
        const POINT curve[4] = {{X0, h}, {X0 + q, h + bend}, {X1 - q, e + bend}, {X1, e}};
        DrawCurve(m_dc, curve, std::max(1, sp / 5));
    }
    ResetClip();
    // The text is placed after the clip is lifted, so it is not cut at the range. A curve bends
    // away from the staff, so kind 2 moves the text further out: with sp 8 by 24 instead of 16
    // below, and by 8 instead of 4 above.
    const std::int32_t offset = below ? (kind == 2 ? 3 * sp : 2 * sp) : (kind == 2 ? -sp : -sp / 2);
    DrawTextCentred((X0 + X1) / 2, (h + e) / 2 + offset, ly::kFontTuplet, text);
}

// ---------------------------------------------------------------- line symbols

void CScoreDrawContext::DrawHairpin(std::int32_t x0, std::int32_t clipFrom, std::int32_t clipTo,
                                    std::int32_t x1, bool crescendo, std::int32_t positionA,
                                    std::int32_t positionB) {
    if (!m_dc) return;
    const std::int32_t A = StepToY(positionA), B = StepToY(positionB);
    const std::int32_t m = (A + B) / 2, t = ThinLine();
    ClipToRect(Px(clipFrom), std::min(A, B) - t - 1, Px(clipTo), std::max(A, B) + t + 1);
    PushPen(m_dc->GetTextColor(), t, PS_SOLID);
    const std::int32_t open = crescendo ? Px(x1) : Px(x0);
    const std::int32_t point = crescendo ? Px(x0) : Px(x1);
    // The second arm is mirrored from A instead of using B, so that both open equally after
    // rounding: A 100 and B 107 give m 103 and an arm at 106, each 3 pixels from the middle.
    m_dc->MoveTo(open, 2 * m - A);
    m_dc->LineTo(point, m);
    m_dc->LineTo(open, A);
    PopPens(1);
    ResetClip();
}

void CScoreDrawContext::DrawDashedHookLine(std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo,
                                           std::int32_t xEnd, std::int32_t position,
                                           std::int32_t hookPosition, std::int32_t gap) {
    if (!m_dc) return;
    const std::int32_t y = StepToY(position), yh = StepToY(hookPosition);
    const std::int32_t r = std::abs(yh - y) + 1;
    ClipToRect(Px(clipFrom), std::min(y - r, yh + r), Px(clipTo) + 1, std::max(y - r, yh + r));
    // GDI draws dashed pens only at a width of one pixel, which width 0 gives at any scale.
    PushPen(m_dc->GetTextColor(), 0, PS_DASH);
    // gap is in pixels and leaves room for the text at the start. If it uses up the whole length,
    // the hook is left out too.
    if (Px(x) + gap < Px(xEnd)) {
        m_dc->MoveTo(Px(x) + gap, y);
        m_dc->LineTo(Px(xEnd), y);
        m_dc->LineTo(Px(xEnd), yh);
    }
    PopPens(1);
    ResetClip();
}

void CScoreDrawContext::DrawOctaveLine(bool withText, std::int32_t x, std::int32_t clipFrom,
                                       std::int32_t clipTo, std::int32_t xEnd, bool alta,
                                       std::int32_t position) {
    if (!PrepareFonts()) return;
    if (withText) DrawOctaveText(Px(x), StepToY(position), alta);
    // The hook points toward the staff.
    const std::int32_t hook = position < 0x08800401 ? position + 256 : position - 256;
    // The gap counts from x, not from clipFrom, so a piece further along shows an unbroken line up
    // to its clip edge.
    DrawDashedHookLine(x, clipFrom, clipTo, xEnd, position, hook, 4 * StaffSpacing());
}

void CScoreDrawContext::DrawWordWithLine(bool crescendo, int kind, std::int32_t x, std::int32_t position,
                                         std::uint32_t flags, bool withLine, std::int32_t lineX,
                                         std::int32_t clipFrom, std::int32_t clipTo, std::int32_t xEnd) {
    if (!PrepareFonts()) return;
    if (withLine) {
        PushColour(ColourFor(-1, flags | ly::kColourHidden, 0));
        const std::int32_t hook = position > 0x08800400 ? position - 256 : position + 256;
        const std::int32_t gap = (kind < 0 ? 10 : 5) * StaffSpacing();
        DrawDashedHookLine(lineX, clipFrom, clipTo, xEnd, position, hook, gap);
        // Ends the line's colour before the word is drawn, so the word keeps the colour set by the
        // caller.
        EndChunk(1);
    }
    // The word only on the piece where the line begins.
    if (lineX != clipFrom) return;
    if (kind < 0)
        DrawHairpinWord(Px(x), StepToY(position), crescendo);
    else
        DrawTempoChangeWord(Px(x), StepToY(position), kind);
}

void CScoreDrawContext::DrawCrescendoLine(std::int32_t x, std::int32_t position, bool crescendo,
                                          std::uint32_t flags, bool withLine, std::int32_t lineX,
                                          std::int32_t clipFrom, std::int32_t clipTo, std::int32_t xEnd) {
    DrawWordWithLine(crescendo, -1, x, position, flags, withLine, lineX, clipFrom, clipTo, xEnd);
}

void CScoreDrawContext::DrawTempoChangeLine(std::int32_t x, std::int32_t position, int kind,
                                            std::uint32_t flags, bool withLine, std::int32_t lineX,
                                            std::int32_t clipFrom, std::int32_t clipTo, std::int32_t xEnd) {
    // A negative kind selects the crescendo words in DrawWordWithLine, so it is raised to 0 here.
    DrawWordWithLine(false, std::max(kind, 0), x, position, flags, withLine, lineX, clipFrom, clipTo, xEnd);
}

void CScoreDrawContext::DrawTrillLine(bool withSign, std::int32_t x, std::int32_t clipFrom,
                                      std::int32_t clipTo, std::int32_t xEnd, std::int32_t position,
                                      int accidental) {
    if (!PrepareFonts()) return;
    const std::int32_t y = StepToY(position), X = Px(x), sp = StaffSpacing();
    if (withSign) DrawTrillSign(X, y, accidental);
    // Two spaces are kept free for the sign even when it is not drawn, so the wave starts at the
    // same place either way. If nothing remains after them, only the sign appears.
    const std::int32_t start = X + 2 * sp;
    const std::int32_t length = Px(xEnd) - start;
    if (length <= 0) return;
    ClipToRect(Px(clipFrom), y - sp, Px(clipTo), y + sp);
    DrawTrillWave(start, y, length);
    ResetClip();
}

void CScoreDrawContext::DrawPedalLine(std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo,
                                      std::int32_t xEnd, std::int32_t levelPosition,
                                      std::int32_t hookPosition, const std::vector<std::int32_t>& steps) {
    if (!m_dc) return;
    const std::int32_t e = StepToY(levelPosition), f = StepToY(hookPosition), sp = StaffSpacing();
    ClipToRect(Px(clipFrom) - 1, std::min(e, f) - 1, Px(clipTo) + 1, std::max(e, f) + 1);
    std::int32_t o = Px(x);
    m_dc->MoveTo(o, f);
    m_dc->LineTo(o, e);
    for (std::int32_t s : steps) {
        // A notch at each pedal change: up to half the hook and back down.
        o = Px(clipFrom + s);
        m_dc->LineTo(o - sp, e);
        m_dc->LineTo(o, (e + f) / 2);
        m_dc->LineTo(o + sp, e);
    }
    m_dc->LineTo(Px(xEnd), e);
    m_dc->LineTo(Px(xEnd), f);
    ResetClip();
}

void CScoreDrawContext::DrawPedalLineKind7(std::int32_t x, std::int32_t clipFrom, std::int32_t clipTo,
                                           std::int32_t xEnd, std::int32_t positionA,
                                           std::int32_t positionB) {
    if (!m_dc) return;
    const std::int32_t a = StepToY(positionA), b = StepToY(positionB);
    ClipToRect(Px(clipFrom) - 1, std::min(a, b) - 1, Px(clipTo) + 1, std::max(a, b) + 1);
    // One stroke in three parts: upright at x from b to a, slanting to b at xEnd, then upright to
    // a.
    m_dc->MoveTo(Px(x), b);
    m_dc->LineTo(Px(x), a);
    m_dc->LineTo(Px(xEnd), b);
    m_dc->LineTo(Px(xEnd), a);
    ResetClip();
}

void CScoreDrawContext::DrawGlissando(std::int32_t x0, std::int32_t position0, std::int32_t x1,
                                      std::int32_t position1, std::int32_t clipFrom, std::int32_t clipTo) {
    if (!m_dc) return;
    const std::int32_t y0 = StepToY(position0), y1 = StepToY(position1);
    ClipToRect(Px(clipFrom), std::min(y0, y1) - 10, Px(clipTo), std::max(y0, y1) + 10);
    // The width comes out as 0 for any m_scale below 50, which GDI draws as a line one pixel wide.
    PushPen(m_dc->GetTextColor(), Trunc(m_scale * 0.02), PS_SOLID);
    m_dc->MoveTo(Px(x0), y0);
    m_dc->LineTo(Px(x1), y1);
    PopPens(1);
    ResetClip();
}

void CScoreDrawContext::DrawArpeggio(std::int32_t x, LineStaff* topRow, std::int32_t topPosition,
                                     LineStaff* bottomRow, std::int32_t bottomPosition, bool arrow) {
    if (!m_dc) return;
    // SelectStaff changes the current staff, and each end of the wave must be measured on its own
    // row. The three fields are kept here and put back at the end; an early return added in
    // between would have to restore them as well.
    const int page = m_currentPage, staff = m_currentStaff;
    LineStaff* row = m_currentRow;
    const std::int32_t X = Px(x);
    SelectStaff(topRow);
    SetDevice(m_dc, StaffSpacing());
    const std::int32_t top = StepToY(topPosition);
    SelectStaff(bottomRow);
    const std::int32_t bottom = StepToY(bottomPosition);
    DrawArpeggioWave(X, top, bottom, arrow);
    m_currentPage = page;
    m_currentStaff = staff;
    m_currentRow = row;
}

void CScoreDrawContext::DrawVoiceLink(std::int32_t x0, std::int32_t position0, std::int32_t x1,
                                      std::int32_t position1, bool dashed, int voiceIndex,
                                      std::uint32_t flags) {
    if (!m_dc) return;
    const std::int32_t sp = StaffSpacing();
    PushPen(ColourFor(voiceIndex, flags, 0), m_lineWidth, PS_SOLID);
    const std::int32_t ax = Px(x0) + sp / 2, ay = StepToY(position0);
    const std::int32_t bx = Px(x1) - sp / 2, by = StepToY(position1);
    if (dashed) {
        DrawDashes(ax, ay, bx, by, sp / 2);
    } else {
        m_dc->MoveTo(ax, ay);
        m_dc->LineTo(bx, by);
    }
    PopPens(1);
}

void CScoreDrawContext::DrawDashes(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                   std::int32_t dash) {
    if (!m_dc) return;
    // 64-bit values keep the products of length and offset below from overflowing.
    const std::int64_t dx = std::int64_t(x1) - x0, dy = std::int64_t(y1) - y0;
    const std::int64_t span = std::max(std::llabs(dx), std::llabs(dy));
    // A dash of 0 would never advance the loop and a span of 0 would divide by zero, so both
    // become a plain line.
    if (dash <= 0 || span == 0) {
        m_dc->MoveTo(x0, y0);
        m_dc->LineTo(x1, y1);
        return;
    }
    // Along the longer axis: a dash, a gap of the same length, and so on.
    for (std::int64_t a = 0; a <= span; a += 2 * std::int64_t(dash)) {
        // The last dash is cut at the end point. From (0, 0) to (20, 10) with dash 4, the dashes
        // cover 0 to 4, 8 to 12 and 16 to 20 along x, and the first ends at (4, 2).
        const std::int64_t b = std::min(span, a + dash);
        m_dc->MoveTo(static_cast<int>(x0 + dx * a / span), static_cast<int>(y0 + dy * a / span));
        m_dc->LineTo(static_cast<int>(x0 + dx * b / span), static_cast<int>(y0 + dy * b / span));
    }
}
