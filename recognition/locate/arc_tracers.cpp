// Slurs and ties traced from a seed run: the two ends followed row by row, the shape tests and
// the joining with arcs already kept.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"

namespace {

// The row run of ROW holding X: true on ink, with its [*START, *END).
bool RowRunAt(const CRleImage& image, int x, int row, int* start, int* end) {
    const PageImageDesc& page = image.Page();
    if (x < 0 || x >= page.width || row < 0 || row >= page.height) return false;
    int s = x, e = x;
    if (image.FindRowRun(&s, &e, row) != 0 || e <= s) return false;
    *start = s;
    *end = e;
    return true;
}

// The column run of X holding ROW: its length (0 on paper), with its [*TOP, *BOTTOM).
int ColumnRunAt(const CRleImage& image, int x, int row, int* top = nullptr, int* bottom = nullptr) {
    const PageImageDesc& page = image.Page();
    if (x < 0 || x >= page.width || row < 0 || row >= page.height) return 0;
    int s = row, e = row;
    if (image.FindColumnRun(x, &s, &e) != 0 || e <= s) return 0;
    if (top) *top = s;
    if (bottom) *bottom = e;
    return e - s;
}

bool IsInk(const CRleImage& image, int x, int row) {
    int s = 0, e = 0;
    return RowRunAt(image, x, row, &s, &e);
}

bool IsArc(const CArcheInfo& arc) { return arc.kind == kArcTie || arc.kind == kArcSlur; }

// Boxes whose right and bottom sides are pixels of them (extent boxes run from end to end).
bool BoxesMeet(const RECT& a, const RECT& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

double BoxArea(const RECT& r) { return double(r.right - r.left + 1) * double(r.bottom - r.top + 1); }

double OverlapArea(const RECT& a, const RECT& b) {
    if (!BoxesMeet(a, b)) return 0;
    const RECT i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return BoxArea(i);
}

// The apex box's last column; an end is beyond its side when it lies more than 1 pixel out.
int ApexLast(const CArcheInfo& arc) { return arc.apex.right - 1; }
bool LeftStuck(const CArcheInfo& arc) { return arc.leftEnd.x >= arc.apex.left - 1; }
bool RightStuck(const CArcheInfo& arc) { return arc.rightEnd.x <= ApexLast(arc) + 1; }

// One end of an arc followed row by row away from its seed (upward for a bowl, downward for a
// cap), along the left or the right edge of the runs.
class EndTracer {
public:
    EndTracer(const CSpanRecognizer& spans, int dir, bool right)
        : spans_(spans), image_(spans.Image()), dir_(dir), right_(right) {}

    // The outer tracers' free band, rows TOP..BOTTOM.
    void SetBand(int top, int bottom) {
        outer_ = true;
        bandTop_ = top;
        bandBottom_ = bottom;
    }

    // Follows the end from START; false when the start is paper or the end runs off the page.
    bool Trace(POINT start) {
        int s = 0, e = 0;
        if (!RowRunAt(image_, start.x, start.y, &s, &e)) return false;
        const int w = spans_.W();
        const int b = spans_.B();
        const int l = spans_.L();
        end_ = start;
        int prevWidth = e - s;
        int prevEdge = right_ ? e - 1 : s;
        ends_.assign(1, start);
        bool stalling = false;
        POINT stallPoint{};
        int stallRows = 0;
        const int height = image_.Page().height;
        for (int guard = 0; guard < height; ++guard) {
            const int row = end_.y + dir_;
            if (row < 0 || row >= height) return false;
            if (!RowRunAt(image_, end_.x, row, &s, &e)) return true;
            const int width = e - s;
            const int edge = right_ ? e - 1 : s;
            bool branch;
            if (!outer_) {
                branch = right_ ? width >= 2 * prevWidth : width > 2 * prevWidth;
            } else {
                // rows left before the band's edge the end travels toward (negative beyond it)
                const int toEdge = dir_ < 0 ? row - bandTop_ : bandBottom_ - row;
                branch = (width > 2 * prevWidth && (prevWidth < w || toEdge <= 2)) ||
                         (prevWidth <= 3 * w && width > 3 * w && toEdge <= l / 5);
            }
            if (branch) {
                POINT found{};
                if (!Resolve(prevWidth, &found)) return true;
                end_ = found;
                if (!outer_) return true;
                // the outer ends go on from the point past the symbol they ran into
                RowRunAt(image_, found.x, found.y, &s, &e);
                prevWidth = e - s;
                prevEdge = found.x;
                ends_.push_back(found);
                stalling = false;
                continue;
            }
            if (std::abs(edge - prevEdge) < 2) {
                if (!stalling) {
                    stalling = true;
                    stallPoint = end_;
                    stallRows = 0;
                }
                if (std::abs(edge - stallPoint.x) <= 2) {
                    if (++stallRows > b / 2) {
                        end_ = stallPoint;
                        return true;
                    }
                } else {
                    stalling = false;
                }
            } else {
                stalling = false;
            }
            end_ = POINT{edge, row};
            prevWidth = width;
            prevEdge = edge;
            ends_.push_back(end_);
        }
        return false;
    }

    POINT End() const { return end_; }

private:
    // The run met another symbol (a staff line, a stem, a head). Its rows are crossed straight
    // on from the end, at most B of them; on the first row past it the curve goes on in the
    // nearest ink outward, within the reach the edge's pace over the last rows gives. That run's
    // edge is the point found when it lies more than one row and one column out and the run is
    // narrower than a head; otherwise the end stays where it was.
    bool Resolve(int prevWidth, POINT* found) const {
        const int w = spans_.W();
        const int limit = std::max(2, spans_.B());
        int row = end_.y + dir_;
        int t = 1, s = 0, e = 0;
        for (; t <= limit; ++t, row += dir_) {
            if (!RowRunAt(image_, end_.x, row, &s, &e)) break;
            if (t > 1 && e - s < w && e - s <= 2 * prevWidth) break;
        }
        if (t > limit) return false;
        const std::size_t n = ends_.size();
        const std::size_t back = std::min<std::size_t>(n - 1, std::max(2, spans_.B()));
        const int rows = std::abs(ends_[n - 1].y - ends_[n - 1 - back].y);
        const double pace = rows > 0 ? std::abs(ends_[n - 1].x - ends_[n - 1 - back].x) / double(rows) : 0.0;
        const int reach = std::min(3 * w, static_cast<int>(pace * t) + 2);
        bool hit = false;
        for (int d = 0; d <= reach && !hit; ++d)
            hit = RowRunAt(image_, end_.x + (right_ ? d : -d), row, &s, &e);
        if (!hit || e - s >= w) return false;
        const POINT p{right_ ? e - 1 : s, row};
        if (std::abs(p.y - end_.y) <= 1 || (right_ ? p.x - end_.x : end_.x - p.x) <= 1) return false;
        *found = p;
        return true;
    }

    const CSpanRecognizer& spans_;
    const CRleImage& image_;
    int dir_;
    bool right_;
    bool outer_ = false;
    int bandTop_ = 0;
    int bandBottom_ = 0;
    POINT end_{};
    std::vector<POINT> ends_;
};

// The black fraction of a side part (its column-run profile over its area); 1 when empty.
double SideFraction(const CRleImage& image, int x1, int x2, int y1, int y2, std::int16_t* buffer) {
    const PageImageDesc& page = image.Page();
    x1 = std::max(0, x1);
    x2 = std::min<int>(page.width, x2);
    y1 = std::max(0, y1);
    y2 = std::min<int>(page.height, y2);
    if (x2 <= x1 || y2 <= y1) return 1.0;
    Rect16 rect;
    MakeRect16(&rect, x1, y1, x2, y2);
    int minimum = 0, maximum = 0, mean = 0;
    image.ColumnRunProfile(rect, &minimum, &maximum, &mean, buffer);
    long sum = 0;
    for (int i = 0; i < x2 - x1; ++i) sum += buffer[i];
    return double(sum) / (double(x2 - x1) * (y2 - y1));
}

}  // namespace

void CSpanRecognizer::TraceArc(const RECT& seed, bool fromTop) {
    if (IsInCompleteTuplet(seed)) return;
    const int row = seed.top;
    const int centre = (seed.left + seed.right) / 2;
    if (TopLineAt(centre) <= row && row <= BottomLineAt(centre)) {
        RECT clef = seed;
        if (container_->FindClefAt(&clef)) return;
        if (fromTop)
            TraceStaveCap(seed);
        else
            TraceStaveBowl(seed);
    } else if (IsThinSeed(seed)) {
        if (fromTop)
            TraceOuterCap(seed);
        else
            TraceOuterBowl(seed);
    }
}

bool CSpanRecognizer::IsThinSeed(const RECT& seed) const {
    const int n = seed.right - seed.left;
    if (n <= 0) return false;
    const int limit = static_cast<int>(0.8 * B());
    int thick = 0;
    for (int x = seed.left; x < seed.right; ++x)
        if (ColumnRunAt(Image(), x, seed.top) > limit) ++thick;
    return double(thick) / n <= 0.4;
}

namespace {

enum class ArcPlace { kStave, kOuter };

// What the four arc tracers share: the ends traced from the seed, the rise, the overhang, the
// apex and the candidate. DIR -1 traces a bowl's ends upward, +1 a cap's downward.
class ArcCandidate {
public:
    ArcCandidate(const CSpanRecognizer& spans, const RECT& seed, int dir, ArcPlace place, int minimumOverhang)
        : spans_(spans),
          seed_(seed),
          dir_(dir),
          place_(place),
          minimumOverhang_(minimumOverhang),
          arc_(&spans.Image(), spans.Container()) {}

    bool Build() {
        const int x1 = seed_.left, x2 = seed_.right, y = seed_.top;
        const int b = spans_.B();
        if (!spans_.IsThinSeed(seed_)) return false;
        EndTracer left(spans_, dir_, false), right(spans_, dir_, true);
        if (place_ == ArcPlace::kOuter) {
            int top = 0, bottom = 0;
            Band(&top, &bottom);
            left.SetBand(top, bottom);
            right.SetBand(top, bottom);
        }
        if (!left.Trace(POINT{x1, y}) || !right.Trace(POINT{x2 - 1, y})) return false;
        POINT l = left.End(), r = right.End();
        l.x = std::min<int>(l.x, x1);
        r.x = std::max<int>(r.x, x2 - 1);
        if (dir_ > 0 && place_ == ArcPlace::kStave) {
            // a cap's end that did not get beyond its seed sits on the seed's end
            if (l.x >= x1) l = POINT{x1, y};
            if (r.x <= x2 - 1) r = POINT{x2 - 1, y};
        }
        const int dl = (l.y - y) * dir_, dr = (r.y - y) * dir_;
        rise_ = std::max(dl, dr);
        if (rise_ < 0.6 * b) return false;
        if (2 * (r.x - l.x) > spans_.Image().Page().width && std::min(dl, dr) < b) return false;
        if ((x1 - l.x) + (r.x - (x2 - 1)) < minimumOverhang_) return false;
        // the apex: the seed's first column from either side whose run is a line, not a blob
        int apexEdge = y;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < x2 - x1; ++i) {
                const int x = pass == 0 ? x1 + i : x2 - 1 - i;
                int top = 0, bottom = 0;
                const int length = ColumnRunAt(spans_.Image(), x, y, &top, &bottom);
                if (length > 0 && length < b) {
                    apexEdge = dir_ < 0 ? std::min(apexEdge, top) : std::max(apexEdge, bottom - 1);
                    break;
                }
            }
        }
        arc_.apex = dir_ < 0 ? RECT{x1, apexEdge, x2, y} : RECT{x1, y, x2, apexEdge};
        arc_.bowl = dir_ < 0 ? 1 : 0;
        arc_.leftEnd = l;
        arc_.rightEnd = r;
        arc_.kind = std::abs(l.y - r.y) < b ? kArcTie : kArcSlur;
        arc_.UpdateExtent();
        arc_.stave = spans_.StaveIndex();
        if (place_ == ArcPlace::kOuter) {
            if (dir_ < 0 && arc_.apex.top < spans_.TopLineAt(x1))
                arc_.stave = std::max(0, spans_.StaveIndex() - 1);
            else if (dir_ > 0 && arc_.apex.bottom > spans_.BottomLineAt(x1))
                arc_.stave = std::min(spans_.StaveCount() - 1, spans_.StaveIndex() + 1);
        }
        return true;
    }

    CArcheInfo& Arc() { return arc_; }
    int Rise() const { return rise_; }

private:
    // The free band between two staves that holds the seed, 0.1 S off either stave.
    void Band(int* top, int* bottom) const {
        const int x = (seed_.left + seed_.right) / 2;
        const int margin = static_cast<int>(0.1 * spans_.S());
        const int i = spans_.StaveIndex();
        const int height = spans_.Image().Page().height;
        if (seed_.top < spans_.TopLineAt(x)) {
            *top = i == 0 ? 0 : spans_.StaveBottomLineAt(i - 1, x) + margin;
            *bottom = spans_.TopLineAt(x) - margin;
        } else {
            *top = spans_.BottomLineAt(x) + margin;
            *bottom = i + 1 >= spans_.StaveCount() ? height : spans_.StaveTopLineAt(i + 1, x) - margin;
        }
    }

    const CSpanRecognizer& spans_;
    RECT seed_;
    int dir_;
    ArcPlace place_;
    int minimumOverhang_;
    CArcheInfo arc_;
    int rise_ = 0;
};

}  // namespace

namespace {

// Solid side parts: the mean black fraction of the areas between each end and the apex box,
// unless the arc reaches beyond its seed by the seed's length in total.
bool HasSolidSides(const CSpanRecognizer& spans, const CArcheInfo& arc) {
    const RECT& a = arc.apex;
    const int apexWidth = a.right - a.left;
    if ((a.left - arc.leftEnd.x) + (arc.rightEnd.x - ApexLast(arc)) >= apexWidth) return false;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(spans.Image().Page().width) + 1, 0);
    auto side = [&](const POINT& end, int x1, int x2) {
        return SideFraction(spans.Image(), x1, x2, std::min<int>(end.y, a.top),
                            std::max<int>(end.y, a.bottom) + 1, buffer.data());
    };
    const double left = side(arc.leftEnd, arc.leftEnd.x, a.left);
    const double right = side(arc.rightEnd, a.right, arc.rightEnd.x + 1);
    return (left + right) / 2 > 0.9;
}

// The two rules on long arcs: a straight line, and a line whose rise is not twice its apex.
bool IsStraightLine(const CSpanRecognizer& spans, const CArcheInfo& arc, int rise) {
    const int w = spans.W();
    const int width = arc.extent.right - arc.extent.left;
    if (width <= 10 * w) return false;
    if (arc.extent.bottom - arc.extent.top <= 1.2 * spans.B()) return true;
    return rise < 2 * (arc.apex.bottom - arc.apex.top);
}

bool PassesStaveShape(const CSpanRecognizer& spans, const CArcheInfo& arc, int rise) {
    return !IsStraightLine(spans, arc, rise) && !HasSolidSides(spans, arc);
}

bool PassesOuterShape(const CSpanRecognizer& spans, const CArcheInfo& arc, int rise) {
    if (IsStraightLine(spans, arc, rise)) return false;
    const int w = spans.W(), b = spans.B();
    const RECT& a = arc.apex;
    const int leftLength = a.left - arc.leftEnd.x;
    const int rightLength = arc.rightEnd.x - ApexLast(arc);
    const bool leftOut = leftLength > 0, rightOut = rightLength > 0;
    // the rise of one side: from its end to the nearer of the apex box's top and bottom
    auto sideRise = [&](const POINT& end) {
        return std::min(std::abs(end.y - a.top), std::abs(end.y - a.bottom));
    };
    if (leftOut != rightOut) {
        const int length = leftOut ? leftLength : rightLength;
        const int rise1 = sideRise(leftOut ? arc.leftEnd : arc.rightEnd);
        if (rise1 < (length < w ? 0.75 : 0.4) * length) return false;
    }
    auto flatSide = [&](const POINT& end, int length) {
        return length > 2 * w && std::abs(end.y - a.top) <= b && std::abs(end.y - a.bottom) <= b;
    };
    if (flatSide(arc.leftEnd, leftLength) || flatSide(arc.rightEnd, rightLength)) return false;
    if (a.right - a.left > 3 * w && leftLength + rightLength < w) return false;
    RECT frame = a;
    if (spans.Container()->FindGuitarFrame(&frame)) return false;
    return !HasSolidSides(spans, arc);
}

// The thick-column test of the outer arcs: their apex must be a line, not the top or bottom of
// a blob, unless the ends reach well out.
bool PassesThickColumns(const CSpanRecognizer& spans, const CArcheInfo& arc, int seedRow) {
    const RECT& a = arc.apex;
    const int w = spans.W(), b = spans.B();
    if (ApexLast(arc) - arc.leftEnd.x >= 2 * w && arc.rightEnd.x - a.left >= 2 * w) return true;
    if (a.left - arc.leftEnd.x > 2 && arc.rightEnd.x - ApexLast(arc) > 2) return true;
    const int n = a.right - a.left;
    if (n <= 0) return false;
    const int thick = static_cast<int>(0.8 * b);
    double sum = 0;
    for (int x = a.left; x < a.right; ++x) {
        const int length = ColumnRunAt(spans.Image(), x, seedRow);
        if (length > 2 * b)
            sum += 5.0 / n;
        else if (length > thick)
            sum += 1.0 / n;
        if (sum > 0.4) return false;
    }
    return true;
}

// Extends the kept arc K with the candidate that continues it across a gap of its apex row.
void TakeEnd(CArcheInfo& k, const CArcheInfo& c, bool rightSide) {
    if (rightSide) {
        k.apex.right = c.apex.right;
        k.rightEnd = c.rightEnd;
    } else {
        k.apex.left = c.apex.left;
        k.leftEnd = c.leftEnd;
    }
    k.UpdateExtent();
}

// The joining and duplicate rules: true when the candidate went into a kept arc or was dropped
// as a duplicate (nothing is to be appended).
bool JoinsKeptArc(CSpanRecognizer& spans, const CArcheInfo& c) {
    auto& arcs = spans.Arcs();
    const int b = spans.B(), w = spans.W();
    for (auto& kept : arcs) {
        CArcheInfo& k = *kept;
        if (!IsArc(k) || !BoxesMeet(c.extent, k.extent)) continue;
        const bool sameEnd = (c.leftEnd.x == k.leftEnd.x && c.leftEnd.y == k.leftEnd.y) ||
                             (c.rightEnd.x == k.rightEnd.x && c.rightEnd.y == k.rightEnd.y);
        if (sameEnd || LeftStuck(c) || RightStuck(c)) return true;
        if (LeftStuck(k) || RightStuck(k)) {
            k = c;
            return true;
        }
        const double overlap = OverlapArea(c.extent, k.extent);
        const double cArea = BoxArea(c.extent), kArea = BoxArea(k.extent);
        if (c.bowl == k.bowl || (overlap <= 0.5 * cArea && overlap <= 0.5 * kArea)) {
            const int height = k.apex.bottom - k.apex.top;
            const double cMiddle = (c.apex.top + c.apex.bottom) / 2.0;
            const double kMiddle = (k.apex.top + k.apex.bottom) / 2.0;
            if (std::abs(cMiddle - kMiddle) < 0.2 * height) {
                if (c.apex.left >= k.apex.right && c.apex.left - k.apex.right < 0.3 * height) {
                    TakeEnd(k, c, true);
                    return true;
                }
                if (c.apex.right <= k.apex.left && k.apex.left - c.apex.right < 0.3 * height) {
                    TakeEnd(k, c, false);
                    return true;
                }
            }
            continue;
        }
        // opposite bows, one box mostly inside the other: the one covered more goes
        if (overlap / cArea >= overlap / kArea) return true;
        k = c;
        return true;
    }
    if (!LeftStuck(c) && !RightStuck(c)) return false;
    // an end that stayed on its seed: the piece may continue a kept arc across a gap
    const CRleImage& image = spans.Image();
    const int middle = (c.apex.top + c.apex.bottom) / 2;
    POINT probe{0, middle};
    if (RightStuck(c)) {
        int x = c.rightEnd.x, end = x;
        image.FindRowRun(&x, &end, middle);
        probe.x = end;
    } else {
        int x = c.leftEnd.x - 1, end = x;
        image.FindRowRun(&x, &end, middle);
        probe.x = x - 1;
    }
    for (auto& kept : arcs) {
        CArcheInfo& k = *kept;
        if (!IsArc(k)) continue;
        auto near = [&](const POINT& p, const POINT& q) {
            return std::abs(p.y - q.y) <= b && std::abs(p.x - q.x) <= 1.5 * w;
        };
        if (near(c.rightEnd, k.leftEnd)) {
            k.leftEnd = c.leftEnd;
        } else if (near(c.leftEnd, k.rightEnd)) {
            k.rightEnd = c.rightEnd;
        } else if (probe.x >= k.apex.left && probe.x < k.apex.right && probe.y >= k.apex.top &&
                   probe.y <= k.apex.bottom) {
            UnionRect(&k.apex, &k.apex, &c.apex);
            if (c.leftEnd.x < k.leftEnd.x)
                k.leftEnd = c.leftEnd;
            else
                k.rightEnd = c.rightEnd;
        } else {
            continue;
        }
        k.UpdateExtent();
        return true;
    }
    return false;
}

}  // namespace

bool CSpanRecognizer::KeepArc(const CArcheInfo& candidate) {
    if (JoinsKeptArc(*this, candidate)) return false;
    arcs_.push_back(std::make_unique<CArcheInfo>(candidate));
    return true;
}

void CSpanRecognizer::TraceStaveBowl(const RECT& seed) {
    ArcCandidate c(*this, seed, -1, ArcPlace::kStave, minimumOverhang_);
    if (!c.Build() || JoinsKeptArc(*this, c.Arc()) || !PassesStaveShape(*this, c.Arc(), c.Rise())) return;
    arcs_.push_back(std::make_unique<CArcheInfo>(c.Arc()));
}

void CSpanRecognizer::TraceStaveCap(const RECT& seed) {
    ArcCandidate c(*this, seed, 1, ArcPlace::kStave, minimumOverhang_);
    if (!c.Build() || JoinsKeptArc(*this, c.Arc()) || !PassesStaveShape(*this, c.Arc(), c.Rise())) return;
    arcs_.push_back(std::make_unique<CArcheInfo>(c.Arc()));
}

namespace {

// The outer arcs' last word: their shape, their apex columns and, with triplets on, a 3 they may
// carry (a tuplet then stands in for the arc).
bool KeepOuter(CSpanRecognizer& spans, ArcCandidate& c, const RECT& seed) {
    if (!c.Build() || JoinsKeptArc(spans, c.Arc())) return false;
    if (!PassesOuterShape(spans, c.Arc(), c.Rise()) || !PassesThickColumns(spans, c.Arc(), seed.top))
        return false;
    if (CSpanRecognizer::SettingOn(CSpanRecognizer::kTripletsSetting) && spans.TraceArcTuplet(c.Arc()))
        return false;
    spans.Arcs().push_back(std::make_unique<CArcheInfo>(c.Arc()));
    return true;
}

}  // namespace

void CSpanRecognizer::TraceOuterBowl(const RECT& seed) {
    ArcCandidate c(*this, seed, -1, ArcPlace::kOuter, minimumOverhang_);
    KeepOuter(*this, c, seed);
}

void CSpanRecognizer::TraceOuterCap(const RECT& seed) {
    ArcCandidate c(*this, seed, 1, ArcPlace::kOuter, minimumOverhang_);
    KeepOuter(*this, c, seed);
}
