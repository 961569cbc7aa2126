// Hairpins: two straight edges meeting at a point, between staves. The first tracer finds the
// wedges that open to the right (crescendo), the second their mirror images (decrescendo); both
// share one procedure with the direction as a parameter.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"

namespace {

// The run of ROW holding X into [*START, *END); false on paper or outside the page.
bool RowRunAt(const CRleImage& image, int x, int row, int* start, int* end) {
    const PageImageDesc& page = image.Page();
    if (x < 0 || x >= page.width || row < 0 || row >= page.height) return false;
    *start = x;
    return image.FindRowRun(start, end, row) == 0 && *end > *start;
}

// The tracked end of the run [START, END) of ROW: its left pixel when DIR < 0, its right pixel
// otherwise, carried on across the gaps narrower than NEAR that way.
int BridgedEnd(const CRleImage& image, int row, int start, int end, int dir, double near) {
    const int width = image.Page().width;
    if (dir < 0) {
        while (start > 0) {
            int gs = start - 1, ge = 0;
            if (image.FindRowRun(&gs, &ge, row) == 0 || gs <= 0 || start - gs >= near) break;
            int rs = 0, re = 0;
            if (!RowRunAt(image, gs - 1, row, &rs, &re)) break;
            start = rs;
        }
        return start;
    }
    while (end < width) {
        int gs = end, ge = 0;
        if (image.FindRowRun(&gs, &ge, row) == 0 || ge >= width || ge - end >= near) break;
        int rs = 0, re = 0;
        if (!RowRunAt(image, ge, row, &rs, &re)) break;
        end = re;
    }
    return end - 1;
}

// Where an edge follower got to: the last point of the edge, and false when it failed.
struct EdgeEnd {
    POINT point{};
    bool ok = false;
};

// Follows a straight edge downward row by row from the tracked end X of the run holding (X,
// ROW), that end moving the DIR way (-1 left, 1 right). The next row's run must lie within NEAR
// of the end; an end moving by less than NEAR for more than STALLS rows fails the follower
// (FAILONSTALL) or ends it where the stalling began.
EdgeEnd FollowEdge(const CRleImage& image, int x, int row, int dir, double near, double stalls,
                   bool failOnStall) {
    EdgeEnd out;
    int start = 0, end = 0;
    if (!RowRunAt(image, x, row, &start, &end)) return out;
    const int width = image.Page().width, height = image.Page().height;
    POINT current{BridgedEnd(image, row, start, end, dir, near), row};
    POINT stallStart = current;
    int stalled = 0;
    for (int r = row + 1; r < height; ++r) {
        int s = current.x, e = 0;
        if (image.FindRowRun(&s, &e, r) != 0 || e <= s) {
            // on paper: the neighbouring run the edge's way first, then the other
            const int gapStart = s, gapEnd = e;
            const bool hasLeft = gapStart > 0, hasRight = gapEnd < width;
            const int toLeft = current.x - (gapStart - 1), toRight = gapEnd - current.x;
            const bool leftNear = hasLeft && toLeft < near, rightNear = hasRight && toRight < near;
            int probe;
            if (dir < 0 ? leftNear : rightNear)
                probe = dir < 0 ? gapStart - 1 : gapEnd;
            else if (dir < 0 ? rightNear : leftNear)
                probe = dir < 0 ? gapEnd : gapStart - 1;
            else
                break;
            if (!RowRunAt(image, probe, r, &s, &e)) break;
        }
        const POINT next{BridgedEnd(image, r, s, e, dir, near), r};
        if (std::abs(next.x - current.x) < near) {
            if (stalled == 0) stallStart = current;
            if (++stalled > stalls) {
                if (failOnStall) return out;
                out.point = stallStart;
                out.ok = true;
                return out;
            }
        } else {
            stalled = 0;
        }
        current = next;
    }
    out.point = current;
    out.ok = true;
    return out;
}

double Distance(POINT a, POINT b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

// The top (BOTTOM false) or bottom line y at X of page stave STAVE, as the span stage sees it.
int StaveLineAt(CLocContainer* container, const CStaveParams& params, int scanned, int stave, int x,
                bool bottom) {
    if (stave == scanned) return params.TopLineAt(x) + (bottom ? params.Height() : 0);
    CSpanRecognizer& spans = container->Spans();
    return bottom ? spans.StaveBottomLineAt(stave, x) : spans.StaveTopLineAt(stave, x);
}

// One hairpin tracer: OPENS 1 for a wedge with its point at the left opening to the right, -1
// for the mirror image. The seed row is the upper edge near the open end.
bool TraceWedge(CSpanRecognizer& spans, const RECT& seed, int opens) {
    const CRleImage& image = spans.Image();
    const int w = spans.W(), b = spans.B();
    if (w <= 0 || seed.right <= seed.left) return false;
    const int row = seed.top;
    const int centre = (seed.left + seed.right) / 2;
    if (row >= spans.TopLineAt(centre) && row <= spans.BottomLineAt(centre)) return false;
    const double near = 0.2 * w;
    // the seed is the upper edge near the open end; the point lies the other way
    const int back = -opens;
    const int openX = opens > 0 ? seed.right - 1 : seed.left;
    const int pointSide = opens > 0 ? seed.left : seed.right - 1;

    // the upper edge, down to the point P
    const EdgeEnd upper = FollowEdge(image, pointSide, row, back, near, 0.6 * b, true);
    if (!upper.ok) return false;
    const POINT p = upper.point;
    if (p.y < row + 1 || (openX - p.x) * opens < 2 * w) return false;

    // the lower edge, from a start in P's column run toward the open end
    int top = p.y, bottom = p.y;
    const bool inkAtP = image.FindColumnRun(p.x, &top, &bottom) == 0 && bottom > top;
    POINT start{}, far{};
    bool found = false;
    if (inkAtP) {
        for (int r = std::max(top, p.y - (b * 4) / 5 - 1); r < bottom; ++r) {
            if (std::abs(r - p.y) > 0.8 * b) continue;
            const EdgeEnd lower = FollowEdge(image, p.x, r, opens, near, b / 2, false);
            if (!lower.ok || lower.point.y <= r || (lower.point.x - p.x) * opens <= 0) continue;
            if (!found || (lower.point.x - far.x) * opens > 0) {
                start = POINT{p.x, r};
                far = lower.point;
                found = true;
            }
        }
    }
    if (!found && bottom - 1 < p.y + 2 && (openX - p.x) * opens > 3 * w && p.y + 2 < image.Page().height) {
        // the lower edge may start just under the point without touching it: the run there, or
        // the first one beyond P's column toward the open end
        const int r = p.y + 2;
        int s = p.x, e = 0;
        bool there = image.FindRowRun(&s, &e, r) == 0 && e > s;
        if (!there) there = RowRunAt(image, opens > 0 ? e : s - 1, r, &s, &e);
        if (there && (opens > 0 ? e - 1 - p.x : p.x - s) <= w) {
            const EdgeEnd lower = FollowEdge(image, opens > 0 ? e - 1 : s, r, opens, near, b / 2, false);
            if (lower.ok && lower.point.y > r && (lower.point.x - p.x) * opens > 0) {
                start = POINT{p.x, r};
                far = lower.point;
                found = true;
            }
        }
    }
    if (!found) return false;

    CArcheInfo hairpin(&image, spans.Container());
    hairpin.kind = opens > 0 ? kHairpinCrescendo : kHairpinDecrescendo;
    hairpin.stave = spans.StaveIndex();
    hairpin.edgeA = ArcEdge{p, POINT{openX, row}, Distance(p, POINT{openX, row})};
    hairpin.edgeB = ArcEdge{start, far, Distance(start, far)};
    const int endX =
        opens > 0 ? std::min(openX, static_cast<int>(far.x)) : std::max(openX, static_cast<int>(far.x));
    hairpin.apex = opens > 0 ? RECT{p.x, hairpin.EdgeAYAt(endX), endX, hairpin.EdgeBYAt(endX)}
                             : RECT{endX, hairpin.EdgeAYAt(endX), p.x, hairpin.EdgeBYAt(endX)};

    // long enough, open enough, even edges, hollow, and clear of the staves
    if ((endX - p.x) * opens < 2 * w) return false;
    if (hairpin.EdgeBYAt(endX) - hairpin.EdgeAYAt(endX) < 0.6 * spans.L()) return false;
    const double shorter = std::min(hairpin.edgeA.length, hairpin.edgeB.length);
    if (std::abs(hairpin.edgeA.length - hairpin.edgeB.length) > std::max<double>(w, 0.4 * shorter))
        return false;
    if (!hairpin.IsWedgeEmpty(spans.Params())) return false;
    if (!hairpin.AssignHairpinStave(spans.Params(), spans.StaveIndex(), spans.StaveCount())) return false;
    spans.Arcs().push_back(std::make_unique<CArcheInfo>(hairpin));
    return true;
}

}  // namespace

bool CSpanRecognizer::TraceHairpin1(const RECT& seed) { return TraceWedge(*this, seed, 1); }

bool CSpanRecognizer::TraceHairpin2(const RECT& seed) { return TraceWedge(*this, seed, -1); }

bool CArcheInfo::IsWedgeEmpty(const CStaveParams& params) const {
    if (!page) return false;
    const int w = params.HollowWidth(), b = params.BeamThickness();
    const PageImageDesc& desc = page->Page();
    // scanned from the open end toward the point P (edge A's first point)
    const int pointX = edgeA.first.x;
    const int step = kind == kHairpinDecrescendo ? 1 : -1;
    const int openX = step < 0 ? apex.right : apex.left;
    const int width = std::abs(openX - pointX);
    const bool longer = width > 3 * w;
    bool seenClean = false;
    int inkColumns = 0, partialColumns = 0, inkRun = 0, partialRun = 0, scanned = 0;
    int stop = pointX;
    if ((pointX - openX) * step < 0) return false;
    for (int x = openX;; x += step) {
        const int ya = EdgeAYAt(x), yb = EdgeBYAt(x), mid = (ya + yb) / 2;
        int top = mid, bottom = mid;
        const bool black = x >= 0 && x < desc.width && mid >= 0 && mid < desc.height &&
                           page->FindColumnRun(x, &top, &bottom) == 0 && bottom > top;
        if (black && seenClean && longer && 3 * (yb - ya) <= 2 * b) {
            stop = x;  // the point is reached
            break;
        }
        ++scanned;
        if (black) {
            ++inkColumns;
            ++inkRun;
            partialRun = 0;
        } else if (std::abs(top - ya) <= b / 2 && std::abs(yb - bottom) <= b / 2) {
            seenClean = true;
            inkRun = partialRun = 0;
        } else {
            ++partialColumns;
            ++partialRun;
            inkRun = 0;
        }
        if (inkRun > w || partialRun > w) return false;
        if (x == pointX) break;
    }
    if (inkColumns + partialColumns > 0.45 * scanned) return false;
    // the edges meet in the quarter of the hairpin nearest P
    int x = stop;
    while (x != pointX && EdgeBYAt(x) - EdgeAYAt(x) >= 1) x += step;
    return 4 * std::abs(x - pointX) <= width;
}

bool CArcheInfo::AssignHairpinStave(const CStaveParams& params, int scanned, int count) {
    if (!params.IsSetUp() || !params.stave || !container) return false;
    const double margin = 0.1 * params.stave->spacing;
    const int xs[2] = {apex.left, apex.right};
    const int centre = (apex.left + apex.right) / 2;
    auto line = [&](int s, int x, bool bottom) {
        return StaveLineAt(container, params, scanned, s, x, bottom);
    };
    bool below = true, above = true;
    for (int x : xs) {
        below = below && apex.top - line(scanned, x, true) > margin;
        above = above && line(scanned, x, false) - apex.bottom > margin;
    }
    if (below) {
        if (scanned >= count - 1) {
            stave = scanned;
            return true;
        }
        for (int x : xs)
            if (line(scanned + 1, x, false) - apex.bottom <= margin) return false;
        const int own = apex.top - line(scanned, centre, true);
        const int next = line(scanned + 1, centre, false) - apex.bottom;
        stave = next < own ? scanned + 1 : scanned;
        return true;
    }
    if (above) {
        if (scanned <= 0) {
            stave = scanned;
            return true;
        }
        for (int x : xs)
            if (apex.top - line(scanned - 1, x, true) <= margin) return false;
        const int own = line(scanned, centre, false) - apex.bottom;
        const int previous = apex.top - line(scanned - 1, centre, true);
        stave = previous < own ? scanned - 1 : scanned;
        return true;
    }
    return false;
}
