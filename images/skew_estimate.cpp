#include "images/skew_estimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ly {

namespace {

constexpr int kStripWidth = 16;
constexpr int kStripStep = 17;
constexpr int kMaxStripsWithStaves = 20;
constexpr int kMaxLinesPerStrip = 32;
constexpr int kMaxStavesPerStrip = 20;
constexpr int kMaxWindowRows = 1024;
constexpr int kHistogramSize = 150;
// Ink pixels out of a strip's 16 that make a row part of a line.
constexpr int kLineInk = 9;
// Largest difference of a staff's gaps from its first gap.
constexpr int kGapTolerance = 3;
// Rows within which a staff of a neighbouring strip is the same staff.
constexpr int kMatchRows = 16;
constexpr int kStripsNeeded = 5;
constexpr int kMinMatches = 5;
constexpr double kDegreesPerRadian = 57.29577950560105;
// Rows a followed staff's point may lie off the fitted line (the line's own thickness and the
// rounding of its row).
constexpr double kMaxRowsOffTheLine = 3.0;

struct StripStaves {
    int left = 0;
    std::vector<StaffPoint> staves;
};

// The rows of the lines in COUNTS (rows of the window from TOP): runs of rows with enough ink
// that end inside the window and are at most MAXTHICKNESS rows thick.
std::vector<int> FindLines(const std::vector<int>& counts, int top, int maxThickness) {
    std::vector<int> lines;
    const int n = static_cast<int>(counts.size());
    int first = -1;
    for (int r = 0; r < n && static_cast<int>(lines.size()) < kMaxLinesPerStrip; ++r) {
        if (counts[r] >= kLineInk) {
            if (first < 0) first = r;
            continue;
        }
        if (first >= 0 && r - first <= maxThickness) lines.push_back(top + (first + r - 1) / 2);
        first = -1;
    }
    return lines;
}

// Every five consecutive lines whose gaps each differ by at most 3 pixels from the first gap.
std::vector<StaffPoint> FindStaves(const std::vector<int>& lines, int left) {
    std::vector<StaffPoint> staves;
    for (std::size_t i = 0; i + 4 < lines.size() && staves.size() < kMaxStavesPerStrip; ++i) {
        const int gap = lines[i + 1] - lines[i];
        bool staff = true;
        for (std::size_t k = 2; k <= 4 && staff; ++k)
            staff = std::abs(lines[i + k] - lines[i + k - 1] - gap) <= kGapTolerance;
        if (staff) staves.push_back({left, lines[i + 1]});
    }
    return staves;
}

// The points of the strips' staves matched from START, walking the strips left of REFERENCE
// (nearest first) and then those right of it, each walk starting from START.
std::vector<StaffPoint> FollowStaff(const std::vector<StripStaves>& strips, std::size_t reference,
                                    StaffPoint start) {
    std::vector<StaffPoint> matched;
    auto step = [&](std::size_t i, StaffPoint& current) {
        StaffPoint candidate = current;
        if (FindNearestStaff(strips[i].staves, candidate) < kMatchRows) {
            current = candidate;
            matched.push_back(candidate);
        }
    };
    StaffPoint current = start;
    for (std::size_t i = reference; i-- > 0;) step(i, current);
    current = start;
    for (std::size_t i = reference + 1; i < strips.size(); ++i) step(i, current);
    return matched;
}

// The least-squares line y = intercept + slope x through POINTS; false when the points do not
// fix one.
bool FitLine(const std::vector<StaffPoint>& points, double& slope, double& intercept) {
    const double n = static_cast<double>(points.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const StaffPoint& p : points) {
        sx += p.x;
        sy += p.y;
        sxx += double(p.x) * p.x;
        sxy += double(p.x) * p.y;
    }
    const double denominator = n * sxx - sx * sx;
    if (n < 2 || denominator == 0) return false;
    slope = (n * sxy - sy * sx) / denominator;
    intercept = (sy - slope * sx) / n;
    return true;
}

int MostFrequentDistance(const std::array<int, kHistogramSize>& histogram) {
    auto h = [&](int i) { return i >= 1 && i < kHistogramSize ? histogram[i] : 0; };
    int best = 0;
    std::int64_t bestValue = -1;
    for (int i = 0; i < kHistogramSize; ++i) {
        const std::int64_t s = 2LL * h(i) + h(i - 2) + h(i - 1) + h(i + 1) + h(i + 2);
        if (s > bestValue) {
            bestValue = s;
            best = i;
        }
    }
    return best;
}

}  // namespace

void CountClearBitsPerRow(const PageStrip& strip, std::vector<int>& counts, const std::uint8_t* pixels,
                          std::ptrdiff_t rowStep) {
    counts.assign(static_cast<std::size_t>(std::max(0, strip.bottom - strip.top)), 0);
    const int byte = strip.left / 8;
    for (int r = strip.top; r < strip.bottom; ++r) {
        const std::uint8_t* row = pixels + r * rowStep;
        const unsigned bits = (unsigned(row[byte]) << 8) | row[byte + 1];
        counts[static_cast<std::size_t>(r - strip.top)] = kStripWidth - std::popcount(bits);
    }
}

int FindNearestStaff(const std::vector<StaffPoint>& staves, StaffPoint& point) {
    int best = INT_MAX;
    StaffPoint nearest = point;
    for (const StaffPoint& staff : staves) {
        const int d = std::abs(staff.y - point.y);
        if (d < best) {
            best = d;
            nearest = staff;
        }
    }
    point = nearest;
    return best;
}

double EstimateSkewAndStaffSpace(ImageHandle handle, bool wantSpacing, int* spacing, int resolution) {
    if (spacing) *spacing = 0;
    if (!IsImageHandleValid(handle) || GetImageBitCount(*handle) != 1) return 0.0;
    const RasterImage* page = *handle;
    const int w = GetImageWidth(page), h = GetImageHeight(page);
    const int maxThickness = resolution / 5 + 1;
    const int firstLeft = (w / 4) & ~7;
    const int stripsEnd = w - w / 4;
    const int windowRows = std::min(h / 2, kMaxWindowRows);
    const std::uint8_t* pixels = GetImageRow(page, 0);
    const std::ptrdiff_t rowStep = GetImageRowStep(page);

    std::array<int, kHistogramSize> histogram{};
    std::vector<StripStaves> strips;
    std::vector<int> counts;
    int top = h / 8;
    int bottom = top + windowRows;
    while (true) {
        strips.clear();
        // Strips must lie inside the rows read: two bytes from the left column's byte.
        for (PageStrip strip{firstLeft, firstLeft + kStripWidth, top, std::min(bottom, h)};
             strip.right < stripsEnd && static_cast<int>(strips.size()) < kMaxStripsWithStaves &&
             strip.left / 8 + 1 < static_cast<int>(GetImageStride(page));
             strip.left = strip.right + 1, strip.right += kStripStep) {
            CountClearBitsPerRow(strip, counts, pixels, rowStep);
            const std::vector<int> lines = FindLines(counts, top, maxThickness);
            for (std::size_t i = 1; i < lines.size(); ++i) {
                const int d = lines[i] - lines[i - 1];
                if (d > 0 && d < kHistogramSize) ++histogram[static_cast<std::size_t>(d)];
            }
            std::vector<StaffPoint> staves = FindStaves(lines, strip.left);
            if (!staves.empty()) strips.push_back({strip.left, std::move(staves)});
        }
        if (static_cast<int>(strips.size()) >= kStripsNeeded) break;
        // A window of one row would not move on: the page is too short to hold a staff.
        const int next = (top + bottom) / 2;
        if (next <= top) return 0.0;
        top = next;
        bottom = top + windowRows;
        if (bottom >= h - h / 8) return 0.0;
    }

    // The staff followed is the one matched in the most strips. Every strip's staves are tried
    // (the strip with the most staves first): a strip may hold a false group of lines where
    // another has the staff.
    std::size_t reference = 0;
    for (std::size_t i = 1; i < strips.size(); ++i)
        if (strips[i].staves.size() > strips[reference].staves.size()) reference = i;
    std::vector<std::size_t> order{reference};
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (i != reference) order.push_back(i);
    StaffPoint chosen{};
    std::size_t chosenStrip = reference;
    std::size_t chosenMatches = 0;
    for (std::size_t strip : order)
        for (const StaffPoint& staff : strips[strip].staves) {
            const std::size_t matches = FollowStaff(strips, strip, staff).size() + 1;
            if (matches > chosenMatches) {
                chosenMatches = matches;
                chosen = staff;
                chosenStrip = strip;
            }
        }
    if (wantSpacing && spacing) *spacing = MostFrequentDistance(histogram);
    if (chosenMatches < kMinMatches) return 0.0;

    std::vector<StaffPoint> points = FollowStaff(strips, chosenStrip, chosen);
    points.push_back(chosen);
    double slope = 0.0;
    while (true) {
        if (points.size() < kMinMatches) return 0.0;
        double intercept = 0.0;
        if (!FitLine(points, slope, intercept)) return 0.0;
        // A group of lines taken for the staff in one strip (a ledger line, a beam or a note
        // head beside four staff lines) lies rows away from the others: it is left out and the
        // line fitted again.
        auto worst = points.begin();
        double worstOff = 0.0;
        for (auto p = points.begin(); p != points.end(); ++p) {
            const double off = std::fabs(p->y - (intercept + slope * p->x));
            if (off > worstOff) {
                worstOff = off;
                worst = p;
            }
        }
        if (worstOff <= kMaxRowsOffTheLine) break;
        points.erase(worst);
    }
    return -std::atan(slope) * kDegreesPerRadian;
}

}  // namespace ly
