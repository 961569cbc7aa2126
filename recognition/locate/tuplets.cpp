// Triplet marks: brackets around a 3, slur-shaped marks with a 3, three-stem beams.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/builder/score_builder.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/loc_mgr_beam.h"
#include "recognition/locate/span_recognizer.h"
#include "recognition/stems/stem_table.h"
#include "recognition/symbols/loc_exc.h"

namespace {

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Every side of INNER within OUTER.
bool Holds(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The ink of row Y in [X0, X1); 0 off the page.
int RowInk(const CRleImage& image, int y, int x0, int x1) {
    const std::int16_t* record = image.FindRow(y);
    if (!record) return 0;
    return RunOverlap(record, std::max(0, x0), std::min<int>(image.Page().width, x1));
}

// The ink of column X in [Y0, Y1); 0 off the page.
int ColumnInk(const CRleImage& image, int x, int y0, int y1) {
    const std::int16_t* record = image.FindColumn(x);
    if (!record) return 0;
    return RunOverlap(record, std::max(0, y0), std::min<int>(image.Page().height, y1));
}

// The column run through (X, Y): how far it reaches above and below Y; false on paper.
bool ColumnReach(const CRleImage& image, int x, int y, int* up, int* down) {
    if (x < 0 || x >= image.Page().width || y < 0 || y >= image.Page().height) return false;
    int start = y, end = y;
    if (image.FindColumnRun(x, &start, &end) != 0) return false;
    *up = y - start;
    *down = end - 1 - y;
    return true;
}

// The first ink of row Y at or after X (X1 when there is none before X1).
int FirstInkFrom(const CRleImage& image, int y, int x, int x1) {
    if (y < 0 || y >= image.Page().height) return x1;
    while (x < x1) {
        int start = x, end = x;
        const int gap = image.FindRowRun(&start, &end, y);
        if (gap == 0) return std::max(start, x);
        if (end <= x) break;
        x = end;
    }
    return x1;
}

}  // namespace

// ---------------------------------------------------------------- the digit

int CSpanRecognizer::FindDigitThree(RECT* rect, int side, const CStaveParams* params, bool widen) {
    const CRleImage& image = Image();
    const int pageWidth = image.Page().width, pageHeight = image.Page().height;
    RECT r{std::max<LONG>(0, rect->left), std::max<LONG>(0, rect->top),
           std::min<LONG>(pageWidth, rect->right), std::min<LONG>(pageHeight, rect->bottom)};
    if (IsEmpty(r)) return 0;
    const StaveRecord* record = params ? params->stave : nullptr;
    const int w = params ? params->HollowWidth() : W();
    const int s = record ? record->spacing : S();
    const int l = record ? record->columnThreshold : L();

    auto rowProfile = [&](std::vector<int>& out) {
        out.assign(static_cast<std::size_t>(r.bottom - r.top), 0);
        for (int y = r.top; y < r.bottom; ++y)
            out[static_cast<std::size_t>(y - r.top)] = RowInk(image, y, r.left, r.right);
    };
    std::vector<int> rows;

    // 1. Blank rows above the ink and in the upper half go; the first blank row after ink in the
    //    lower half ends the box.
    rowProfile(rows);
    {
        const int height = static_cast<int>(rows.size());
        int top = r.top, bottom = r.bottom;
        bool inked = false;
        for (int i = 0; i < height; ++i) {
            if (rows[static_cast<std::size_t>(i)] > 0) {
                inked = true;
            } else if (!inked || i < height / 2) {
                top = r.top + i + 1;
            } else {
                bottom = r.top + i;
                break;
            }
        }
        r.top = top;
        r.bottom = bottom;
    }
    if (IsEmpty(r)) return 0;

    // 2. The box grows up and down over ink narrower than itself.
    const int width0 = r.right - r.left;
    auto partial = [&](int y) {
        if (y < 0 || y >= pageHeight) return false;
        const int ink = RowInk(image, y, r.left, r.right);
        return ink > 0 && ink < width0;
    };
    while (partial(r.top - 1)) --r.top;
    while (partial(r.bottom)) ++r.bottom;

    // 3. A staff line the box touches at its stave side is no part of the digit.
    if (params && record) {
        const int cx = (r.left + r.right) / 2;
        const int width = r.right - r.left;
        const int near = l / 5 + 2;
        // The row run at Y spans the box and is far longer than it.
        auto staffLine = [&](int y) {
            int start = cx, end = cx;
            if (image.FindRowRun(&start, &end, y) != 0) return false;
            return start <= r.left && end >= r.right && 2 * (end - start) > 3 * width;
        };
        if (side == 1) {
            const int bottomLine = params->TopLineAt(cx) + params->Height();
            if (std::abs(static_cast<int>(r.top) - bottomLine) <= near)
                while (r.top < r.bottom && staffLine(r.top)) ++r.top;
        } else if (side == 0 || side == -1) {
            const int topLine = params->TopLineAt(cx);
            if (std::abs(static_cast<int>(r.bottom) - 1 - topLine) <= near)
                while (r.top < r.bottom && staffLine(r.bottom - 1)) --r.bottom;
        }
        if (r.bottom - r.top < s) return 0;
    }

    // 4. Columns of two pixels or fewer are trimmed off both sides; a box trimmed on one side only
    //    may grow on the other over inked columns.
    {
        auto columnInk = [&](int x) { return ColumnInk(image, x, r.top, r.bottom); };
        const RECT before = r;
        while (r.left < r.right && columnInk(r.left) <= 2) ++r.left;
        while (r.right > r.left && columnInk(r.right - 1) <= 2) --r.right;
        if (IsEmpty(r)) return 0;
        const int leftTrim = r.left - before.left, rightTrim = before.right - r.right;
        if (widen && rightTrim > 0 && leftTrim == 0) {
            for (int k = 0; k < rightTrim && r.left > 0 && columnInk(r.left - 1) >= 3; ++k) --r.left;
        } else if (widen && leftTrim > 0 && rightTrim == 0) {
            for (int k = 0; k < leftTrim && r.right < pageWidth && columnInk(r.right) >= 3; ++k) ++r.right;
        }
    }

    // 5. The size of a digit.
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width > 2 * w || height > 3 * s || 2 * width <= w) return 0;

    // 6. Three strokes from the top, each a row (or a run of equal rows) with no less ink than
    //    the rows around it; rows close below a stroke belong to it, and the next such row must
    //    be long enough for its place.
    rowProfile(rows);
    auto ink = [&](int i) { return i < 0 || i >= height ? 0 : rows[static_cast<std::size_t>(i)]; };
    const double share[3] = {0.3, 0.2, 0.4};
    const int apart = static_cast<int>(0.3 * height);
    int strokes[3] = {};
    int found = 0;
    for (int i = 0; i < height;) {
        int last = i;
        while (last + 1 < height && ink(last + 1) == ink(i)) ++last;
        const bool peak = ink(i) >= ink(i - 1) && ink(i) >= ink(last + 1);
        const int row = i;
        i = last + 1;
        if (!peak || (found > 0 && row - strokes[found - 1] < apart)) continue;
        if (found == 3) {
            // a fourth stroke (specks shorter than the middle stroke's least do not count)
            if (ink(row) > share[1] * width) return 0;
            continue;
        }
        if (ink(row) <= share[found] * width) return 0;
        strokes[found++] = row;
    }
    if (found < 3) return 0;
    // the middle stroke of a 3 is not its longest
    if (ink(strokes[1]) > ink(strokes[0]) && ink(strokes[1]) > ink(strokes[2])) return 0;

    // 7. The digit is open on the left between its strokes.
    const int open = r.left + static_cast<int>(0.3 * width);
    for (int k = 0; k < 2; ++k) {
        bool opened = false;
        for (int i = strokes[k] + 1; i < strokes[k + 1] && !opened; ++i)
            opened = FirstInkFrom(image, r.top + i, r.left, r.right) >= open;
        if (!opened) return 0;
    }

    // 8. No column stands out like a stem.
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = r.left; x < r.right; ++x)
        columns[static_cast<std::size_t>(x - r.left)] = ColumnInk(image, x, r.top, r.bottom);
    for (int i = 0; i < width; ++i) {
        const int c = columns[static_cast<std::size_t>(i)];
        if (i > 0 && c - columns[static_cast<std::size_t>(i - 1)] > s) return 0;
        if (i + 1 < width && c - columns[static_cast<std::size_t>(i + 1)] > s) return 0;
    }
    *rect = r;
    return 1;
}

// ---------------------------------------------------------------- brackets

void CSpanRecognizer::TraceTupletBracket(const RECT& seed) {
    const int w = W(), s = S();
    if (seed.right - seed.left < w) return;
    // another row of a bracket already found
    if (IsInCompleteTuplet(seed)) return;
    const CRleImage& image = Image();
    const int y = seed.top;
    int x1 = seed.left, x2 = seed.right, reached = y;
    ExtendLine(&x1, y, &x2, &reached);

    // 2. The hooks: the longest column run beside each end, and which way it reaches.
    const int zone = std::max(1, (3 * w) / 10);
    auto hook = [&](int from, int to, int* length, int* direction) {
        *length = 0;
        *direction = 0;
        for (int x = from; x < to; ++x) {
            int up = 0, down = 0;
            if (!ColumnReach(image, x, y, &up, &down)) continue;
            if (up > *length && up > down) *length = up, *direction = 1;
            if (down > *length && down >= up) *length = down, *direction = -1;
        }
    };
    int g = 0, gSide = 0, u = 0, uSide = 0;
    hook(x1, std::min(x2, x1 + zone + 1), &g, &gSide);
    hook(std::max(x1, x2 - zone - 1), x2, &u, &uSide);

    // 3. A stem through the line.
    for (int x = x1 + zone + 1; x < x2 - zone - 1; ++x) {
        int up = 0, down = 0;
        if (ColumnReach(image, x, y, &up, &down) && 10 * (up + down + 1) > 6 * s) return;
    }
    // 4. Hooks of a bracket.
    const int longest = std::max(g, u);
    if (2 * longest > 3 * s || longest <= 8) return;

    // The line's own rows: from the seed row down through the column run in its middle.
    int lineBottom = y;
    {
        int up = 0, down = 0;
        if (ColumnReach(image, (x1 + x2) / 2, y, &up, &down)) lineBottom = y + down;
    }
    auto halfRows = [&](int side, int reach) {
        return side == 1 ? std::pair<int, int>{y - reach, lineBottom + 1}
                         : std::pair<int, int>{y, y + reach + 1};
    };

    auto tuplet = std::make_unique<CTriplet>(&image, this, container_);
    int side = 0;
    if (2 * u < g) {
        side = gSide;
        const auto [top, bottom] = halfRows(side, g);
        tuplet->side = side;
        tuplet->SetLeftHalf(RECT{x1, top, x2, bottom});
    } else if (2 * g < u) {
        side = uSide;
        const auto [top, bottom] = halfRows(side, u);
        tuplet->side = side;
        tuplet->SetRightHalf(RECT{x1, top, x2, bottom});
    } else if (gSide == uSide) {
        // A whole bracket: its number lies between the line and the hooks' ends.
        side = gSide;
        const int m = longest;
        const int cx = (x1 + x2) / 2, near = L() / 5 + 2;
        RECT number{cx - w / 2, 0, cx - w / 2 + w, 0};
        if (side == -1) {
            number.top = y + near;
            number.bottom = y + 2 * m;
        } else {
            number.top = y - 2 * m;
            number.bottom = y - near;
        }
        if (!FindDigitThree(&number, side, &params_, true)) return;
        const auto [top, bottom] = halfRows(side, m);
        tuplet->side = side;
        tuplet->SetLeftHalf(RECT{x1, top, number.left, bottom});
        tuplet->SetRightHalf(RECT{number.right, top, x2, bottom});
    } else {
        return;
    }

    // 6. Brackets between two staves belong to the stave they face.
    tuplet->stave = staveIndex_;
    if (side == 1 && y < TopLineAt(x1))
        tuplet->stave = std::max(0, staveIndex_ - 1);
    else if (side == -1 && y > BottomLineAt(x1))
        tuplet->stave = std::min(staveCount_ - 1, staveIndex_ + 1);

    if (tuplet->IsComplete()) {
        for (const auto& kept : triplets_)
            if (kept->IsComplete() && Holds(kept->box, tuplet->box)) return;
        triplets_.push_back(std::move(tuplet));
        return;
    }
    // 7. A half already known, or the missing half of one kept.
    for (const auto& kept : triplets_)
        if (Holds(kept->box, tuplet->box)) return;
    for (const auto& kept : triplets_)
        if (kept->MergeHalf(*tuplet, params_)) return;
    triplets_.push_back(std::move(tuplet));
}

// ---------------------------------------------------------------- arcs

bool CSpanRecognizer::TraceArcTuplet(const CArcheInfo& arc) {
    const int w = W(), s = S();
    const RECT& apex = arc.apex;
    if (apex.right - apex.left > 2 * w) return false;
    const int side = arc.bowl ? 1 : -1;
    RECT number{apex.left, 0, apex.right, 0};
    if (side == 1) {
        number.top = apex.top - 2 * s;
        number.bottom = apex.top;
    } else {
        number.top = apex.bottom;
        number.bottom = apex.bottom + 2 * s;
    }
    if (!FindDigitThree(&number, side, &params_, true)) return false;
    const int cx = (number.left + number.right) / 2, cy = (number.top + number.bottom) / 2;
    const int top = StaveTopLineAt(arc.stave, cx), bottom = StaveBottomLineAt(arc.stave, cx);
    if (side == 1 ? cy <= bottom : cy >= top) return false;
    if (arc.extent.right - arc.extent.left > 10 * w) return false;

    auto tuplet = std::make_unique<CTriplet>(&Image(), nullptr, container_);
    tuplet->side = side;
    tuplet->stave = arc.stave;
    // A short side of the arc leaves the notes it spans further out.
    const int quarter = (bottom - top) / 4;
    const int leftShift = apex.left - arc.leftEnd.x < quarter ? (5 * w) / 2 : w;
    const int rightShift = arc.rightEnd.x - apex.right < quarter ? (5 * w) / 2 : w;
    tuplet->SetLeftHalf(RECT{arc.leftEnd.x - leftShift, arc.extent.top, apex.left, arc.extent.bottom});
    tuplet->SetRightHalf(RECT{apex.right, arc.extent.top, arc.rightEnd.x + rightShift, arc.extent.bottom});
    for (const auto& kept : triplets_)
        if (kept->IsComplete() && Holds(kept->box, tuplet->box)) return true;
    triplets_.push_back(std::move(tuplet));
    return true;
}

// ---------------------------------------------------------------- completion

void CSpanRecognizer::CompleteTuplets() {
    const CRleImage& image = Image();
    const int pageWidth = image.Page().width;
    for (std::size_t i = 0; i < triplets_.size(); ++i) {
        CTriplet& t = *triplets_[i];
        if (t.IsComplete() || (IsEmpty(t.leftHalf) && IsEmpty(t.rightHalf))) continue;
        SelectStave(staves_, t.stave);
        if (!params_.IsSetUp()) continue;
        const int w = W();
        const bool toRight = IsEmpty(t.rightHalf);
        const RECT& half = toRight ? t.leftHalf : t.rightHalf;
        // a row of a bracket completed already
        if (IsInCompleteTuplet(half)) continue;
        const int h = t.box.bottom - t.box.top;
        for (int y = std::max<int>(0, half.top); y < std::min<int>(image.Page().height, half.bottom); ++y) {
            // The first run longer than W within 10 W of the half.
            int runStart = -1, runEnd = -1;
            if (toRight) {
                int x = half.right;
                const int limit = std::min(pageWidth, static_cast<int>(half.right) + 10 * w);
                while (x < limit) {
                    int start = x, end = x;
                    const int gap = image.FindRowRun(&start, &end, y);
                    if (end <= x) break;
                    if (gap == 0 && start >= half.right && end - start > w) {
                        runStart = start, runEnd = end;
                        break;
                    }
                    x = end;
                }
            } else {
                int x = half.left - 1;
                const int limit = std::max(0, static_cast<int>(half.left) - 10 * w);
                while (x >= limit) {
                    int start = x, end = x;
                    const int gap = image.FindRowRun(&start, &end, y);
                    if (gap == 0 && end <= half.left && end - start > w) {
                        runStart = start, runEnd = end;
                        break;
                    }
                    x = start - 1;
                }
            }
            if (runStart < 0) continue;
            int top = y;
            ExtendLine(&runStart, y, &runEnd, &top);
            RECT gap = toRight ? RECT{half.right, t.box.top, runStart, t.box.bottom}
                               : RECT{runEnd, t.box.top, half.left, t.box.bottom};
            if (t.side == 1)
                gap.bottom += h;
            else
                gap.top -= h;
            const RECT between = gap;
            if (!FindDigitThree(&gap, t.side, &params_, false)) continue;
            const int before = gap.left - between.left, after = between.right - gap.right;
            const bool balanced = before > 0 && after > 0
                                      ? std::abs(before - after) <= 5 * std::min(before, after)
                                      : std::max(before, after) <= 2 * w;
            if (!balanced) continue;
            if (toRight)
                t.SetRightHalf(RECT{runStart, half.top, runEnd, half.bottom});
            else
                t.SetLeftHalf(RECT{runStart, half.top, runEnd, half.bottom});
            break;
        }
    }
}

// ---------------------------------------------------------------- beams

void CSpanRecognizer::FindBeamTuplets() {
    CLocMgrBeam& beams = container_->Beams();
    const bool implied = SettingOn(kImpliedTripletsSetting);
    for (int n = 0; n < beams.GetBeamCount(); ++n) {
        if (beams.GetBeamStemCount(n) != 3) continue;
        int end = 0, stave = 0;
        POINT first{}, last{};
        try {
            stave = beams.GetBeamMainStave(n, &end);
        } catch (CLocExc* e) {
            delete e;
            continue;
        }
        if (beams.GetBeamStart(n, &first) < 0 || beams.GetBeamEnd(n, &last) < 0) continue;
        stave = std::clamp(stave, 0, std::max(0, staveCount_ - 1));
        SelectStave(staves_, stave);
        if (!params_.IsSetUp()) continue;
        const int w = W(), s = S();
        const int c = (first.x + last.x) / 2;
        RECT number{c - w / 2, 0, c - w / 2 + w, 0};
        if (end == 1) {
            number.top = std::max(first.y, last.y);
            number.bottom = number.top + 2 * s;
        } else {
            number.bottom = std::min(first.y, last.y);
            number.top = number.bottom - 2 * s;
        }
        if (!implied) {
            RECT digit = number;
            bool found = FindDigitThree(&digit, end, &params_, true) != 0;
            if (!found) {
                // Inside the stave the number is looked for just outside it.
                const bool inside = end == 1 ? number.top < BottomLineAt(c) : number.bottom > TopLineAt(c);
                if (inside) {
                    if (end == 1) {
                        number.top = BottomLineAt(c);
                        number.bottom = number.top + 2 * s;
                    } else {
                        number.bottom = TopLineAt(c);
                        number.top = number.bottom - 2 * s;
                    }
                    digit = number;
                    found = FindDigitThree(&digit, end, &params_, true) != 0;
                }
            }
            if (!found) continue;
            number = digit;
        }
        auto tuplet = std::make_unique<CTriplet>(&Image(), nullptr, container_);
        tuplet->side = end == 1 ? 1 : -1;
        tuplet->stave = stave;
        const int shift = end == 0 ? w / 2 : 0;
        tuplet->SetLeftHalf(RECT{first.x - shift, number.top, number.left, number.bottom});
        tuplet->SetRightHalf(RECT{number.right, number.top, last.x - shift, number.bottom});
        bool held = false;
        for (const auto& kept : triplets_)
            held = held || (kept->IsComplete() && Holds(kept->box, tuplet->box));
        if (!held) triplets_.push_back(std::move(tuplet));
    }
}

bool CSpanRecognizer::IsInCompleteTuplet(const RECT& rect) const {
    for (const auto& t : triplets_) {
        if (!t->IsComplete()) continue;
        const RECT wide{t->box.left - 10, t->box.top - 10, t->box.right + 10, t->box.bottom + 10};
        if (Holds(wide, rect)) return true;
    }
    return false;
}

void CSpanRecognizer::EmitTuplets(CScoreBuilder& builder, int slot) {
    for (const auto& t : triplets_) t->Emit(builder, slot);
}

// ---------------------------------------------------------------- one tuplet

bool CTriplet::IsComplete() const { return !IsEmpty(leftHalf) && !IsEmpty(rightHalf); }

namespace {

// BOX grown by a new half RECT: RECT itself when BOX is empty, else its rows taken in.
bool TakeHalfRows(RECT& box, const RECT& rect) {
    if (IsEmpty(box)) {
        box = rect;
        return false;
    }
    box.top = std::min(box.top, rect.top);
    box.bottom = std::max(box.bottom, rect.bottom);
    return true;
}

}  // namespace

void CTriplet::SetLeftHalf(const RECT& rect) {
    leftHalf = rect;
    if (TakeHalfRows(box, rect)) box.left = rect.left;
}

void CTriplet::SetRightHalf(const RECT& rect) {
    rightHalf = rect;
    if (TakeHalfRows(box, rect)) box.right = rect.right;
}

RECT CTriplet::GapBox(int width) const {
    RECT gap{};
    const bool left = !IsEmpty(leftHalf), right = !IsEmpty(rightHalf);
    if (left && right) {
        gap.left = leftHalf.right;
        gap.right = rightHalf.left;
    } else if (width <= 0) {
        return RECT{};
    } else if (left) {
        gap.left = leftHalf.right;
        gap.right = leftHalf.right + width;
    } else if (right) {
        gap.left = rightHalf.left - width;
        gap.right = rightHalf.left;
    } else {
        return RECT{};
    }
    const int h = box.bottom - box.top;
    gap.top = box.top;
    gap.bottom = box.bottom;
    if (side == 1)
        gap.bottom += h;
    else
        gap.top -= h;
    return gap;
}

bool CTriplet::MergeHalf(CTriplet& other, const CStaveParams& params) {
    if (side != other.side) return false;
    const int b = params.BeamThickness(), w = params.HollowWidth();
    // centres compared doubled, to stay in whole pixels
    if (std::abs((box.top + box.bottom) - (other.box.top + other.box.bottom)) >= 4 * b) return false;
    const int gap = std::max(other.box.left - box.right, box.left - other.box.right);
    if (gap >= 3 * w) return false;
    const int centre = box.left + box.right, otherCentre = other.box.left + other.box.right;
    const RECT before = box;
    bool tookLeft;
    if (IsEmpty(leftHalf) && IsEmpty(other.rightHalf) && !IsEmpty(other.leftHalf) && otherCentre < centre) {
        SetLeftHalf(other.leftHalf);
        tookLeft = true;
    } else if (IsEmpty(rightHalf) && IsEmpty(other.leftHalf) && !IsEmpty(other.rightHalf) &&
               otherCentre > centre) {
        SetRightHalf(other.rightHalf);
        tookLeft = false;
    } else {
        return false;
    }
    if (!spans) return false;
    RECT number = GapBox(w);
    if (spans->FindDigitThree(&number, side, &params, false)) return true;
    // No number between them: this tuplet stays as it was.
    if (tookLeft)
        leftHalf = RECT{};
    else
        rightHalf = RECT{};
    box = before;
    return false;
}

void CTriplet::Emit(CScoreBuilder& builder, int slot) const {
    if (!IsComplete()) return;
    if (!builder.SeekMeasure(slot, stave)) return;
    int h = 0, w = 0;
    if (container)
        if (CLocStemTable* table = container->StemTableAt(stave)) {
            h = table->Params().Height();
            w = table->Params().HollowWidth();
        }
    RECT where = box;
    // The mark begins over its first note's head, which the score places at the head's left
    // edge; the builder takes the first note at or after the left x.
    where.left -= (3 * w) / 4;
    if (side == 1) {
        where.top = box.bottom;
        where.bottom = box.top - h / 2;
    } else {
        where.bottom = box.bottom + h / 2;
    }
    builder.AddTuplet(slot, where);
}
