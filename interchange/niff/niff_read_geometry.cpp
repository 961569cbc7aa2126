// The geometry of an opened NIFF file: page sizes from the page headers, staff rectangles from the
// staff headers or, when one of them lacks its placement, estimated from the time slices of every
// staff; system rectangles from their staves; pages turned or lengthened to hold their systems.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "interchange/niff/niff_read.h"
#include "records/typetags.h"

namespace {

constexpr std::uint32_t kPageHeader = MakeTypeTag("pghd");
constexpr std::uint32_t kStaffHeader = MakeTypeTag("sthd");
constexpr std::uint32_t kTimeSlice = MakeTypeTag("tmsl");
constexpr std::uint32_t kStem = MakeTypeTag("stem");
constexpr int kPlacement = 1;
constexpr int kEnding = 2;
constexpr int kHeight = 17;
constexpr int kLogicalPlacement = 22;
constexpr int kWidth = 48;
constexpr std::uint32_t kMeasureStart = 1;

// Saturates a 64-bit result to the 32-bit range, so that an extreme estimate ends at a limit
// instead of wrapping to the other sign.
std::int32_t Clamp32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Writes sizes and rectangles straight into the records, so it must run before they are made
// read-only. Returns 0 or a negative Error, and the first failure stops the work with the earlier
// records already filled in.
int CNiffRead::ComputeGeometry() {
    for (std::uint32_t p = 0; p < pageCount_; ++p) {
        PageRecord& page = pages_.data[p];
        const Ref header = NextListItem(page.list, kNone);
        // The first item of a page's list has to be its header; a list that starts with anything
        // else is bad data.
        if (ChunkId(header) != kPageHeader) return kBadData;
        const Ref width = FindTag(header, kWidth), height = FindTag(header, kHeight);
        if (width == kNone || height == kNone) return kNotEnoughGraphics;
        page.width = TagS16(width);
        page.height = TagS16(height);
    }
    // One staff without all three tags is enough to clear this flag, and the estimate then
    // replaces the rectangles of every page, including those read from headers here.
    bool complete = true;
    for (std::uint32_t f = 0; f < staffCount_; ++f) {
        StaffRecord& staff = staves_.data[f];
        const Ref header = NextListItem(staff.list, kNone);
        if (ChunkId(header) != kStaffHeader) return kBadData;
        const Ref place = FindTag(header, kPlacement), width = FindTag(header, kWidth),
                  height = FindTag(header, kHeight);
        if (place == kNone || width == kNone || height == kNone) {
            complete = false;
            continue;
        }
        const std::int32_t x = TagS16(place, 0), y = TagS16(place, 2);
        // Right and bottom are the last covered positions: x 100 with width 50 gives right 149.
        staff.rect = CRect(x, y, x + TagS16(width) - 1, y + TagS16(height) - 1);
    }
    if (!complete)
        for (std::uint32_t p = 0; p < pageCount_; ++p)
            if (int r = EstimatePage(p); r < 0) return r;
    // Runs after the staff rectangles are final, whichever way they were obtained. Top comes from
    // the first staff and bottom from the last, which relies on staves being stored from top to
    // bottom; left and right are the extremes over all staves.
    for (std::uint32_t s = 0; s < systemCount_; ++s) {
        SystemRecord& system = systems_.data[s];
        // A system without staves keeps the rectangle it had, as there is no first staff to start
        // from.
        if (system.staffCount == 0) continue;
        const StaffRecord* staves = staves_.data + system.firstStaff;
        CRect r(staves[0].rect.left, staves[0].rect.top, staves[0].rect.right,
                staves[system.staffCount - 1].rect.bottom);
        for (std::uint32_t f = 0; f < system.staffCount; ++f) {
            r.left = std::min(r.left, staves[f].rect.left);
            r.right = std::max(r.right, staves[f].rect.right);
        }
        system.rect = r;
        // In a compatibility file all staves of a system are stretched or kept to end at the
        // system's right edge.
        if (compatibility_)
            for (std::uint32_t f = 0; f < system.staffCount; ++f)
                staves_.data[system.firstStaff + f].rect.right = r.right;
    }
    return 0;
}

// Works in two passes: the first measures each staff from its time slices, the second spreads the
// staves evenly down the page. The estimates are stored in the order of the walk, and the second
// pass must visit the staves in the same order to match them.
int CNiffRead::EstimatePage(std::uint32_t p) {
    const PageRecord& page = pages_.data[p];
    struct Estimate {
        std::int64_t width = 0;
        std::int64_t height = 0;
    };
    std::vector<Estimate> estimates;
    std::int64_t widest = 0, heights = 0;
    for (std::uint32_t s = 0; s < page.systemCount; ++s) {
        const SystemRecord& system = systems_.data[page.firstSystem + s];
        for (std::uint32_t f = 0; f < system.staffCount; ++f) {
            const StaffRecord& staff = staves_.data[system.firstStaff + f];
            // The measure starts add up to the staff's width, for every alternate ending apart.
            std::array<std::int64_t, 256> widths{};
            std::int64_t sumY = 0, count = 0;
            for (Ref c = NextListItem(staff.list, kNone); c != kNone; c = NextListItem(staff.list, c)) {
                const std::uint32_t id = ChunkId(c);
                if (id == kTimeSlice) {
                    const Ref place = FindTag(c, kPlacement);
                    // Every time slice needs a placement, even one that is not a measure start and
                    // adds nothing to the sums.
                    if (place == kNone) return kNotEnoughGraphics;
                    if (GetFixed(c).U8(0) != kMeasureStart) continue;
                    const std::int32_t x = TagS16(place, 0);
                    // A slice with an ending counts for that ending alone, one without counts for
                    // all 256 slots. Shared starts of 300 with 100 under ending 1 and 150 under
                    // ending 2 give 400 and 450, and the staff takes the larger. The one-byte
                    // ending number cannot index past the array.
                    if (const Ref ending = FindTag(c, kEnding); ending != kNone) {
                        widths[TagU8(ending)] += x;
                    } else {
                        for (std::int64_t& w : widths) w += x;
                    }
                    sumY += TagS16(place, 2);
                    ++count;
                } else if (id == kStem) {
                    if (!HasTag(c, kHeight) || !HasTag(c, kLogicalPlacement)) return kNotEnoughGraphics;
                }
            }
            // A staff without a measure start has nothing to estimate from; leaving here also
            // keeps the mean below from dividing by zero.
            if (count == 0) return kBadData;
            Estimate e;
            e.width = std::max<std::int64_t>(0, *std::max_element(widths.begin(), widths.end()));
            // The staff's height is the mean vertical placement of its measure starts, rounded to
            // the nearest whole number with halves going up.
            e.height = std::int64_t(std::floor(double(sumY) / double(count) + 0.5));
            widest = std::max(widest, e.width);
            heights += e.height;
            estimates.push_back(e);
        }
    }
    const std::int64_t w = page.width, h = page.height;
    // The widest staff and the sum of all staff heights must fit the page, so the margin below
    // cannot be negative.
    if (estimates.empty() || w < widest || h < heights) return kBadData;
    const std::int64_t margin = (w - widest) / 2;
    const std::int64_t free = h - 2 * margin - heights;
    // There is one gap between neighbouring staves and a second one between systems. Two systems
    // of two staves give 4 + 2 - 2 = 4: one inside each system and a double one between them. A
    // page with a single staff gives 0 and is refused before the division.
    const std::int64_t gaps = std::int64_t(estimates.size()) + page.systemCount - 2;
    if (gaps == 0) return kBadData;
    // On a page of 1000 by 1400 with four staves 800 wide and 100 high, the margin is 100, the
    // free height 1400 - 200 - 400 = 800 and the gap 200. The staves then start at 100, 400, 900
    // and 1200, and the last one ends at the lower margin.
    const std::int64_t gap = std::int64_t(std::floor(double(free) / double(gaps) + 0.5));
    if (gap <= 0) return kBadData;
    std::int64_t y = margin;
    std::size_t k = 0;
    for (std::uint32_t s = 0; s < page.systemCount; ++s) {
        const SystemRecord& system = systems_.data[page.firstSystem + s];
        for (std::uint32_t f = 0; f < system.staffCount; ++f, ++k) {
            const Estimate& e = estimates[k];
            // Staves are aligned at the right margin, so a narrower one starts further to the
            // right.
            const std::int64_t left = w - margin - e.width;
            staves_.data[system.firstStaff + f].rect =
                CRect(Clamp32(left), Clamp32(y), Clamp32(left + e.width), Clamp32(y + e.height));
            y += e.height + gap;
        }
        y += gap;
    }
    return 0;
}

// Needs the system rectangles, so it has to follow ComputeGeometry. A page without systems keeps
// the size from its header.
void CNiffRead::ComputePageSizes() {
    for (std::uint32_t p = 0; p < pageCount_; ++p) {
        PageRecord& page = pages_.data[p];
        if (page.systemCount == 0) continue;
        CRect all = systems_.data[page.firstSystem].rect;
        for (std::uint32_t s = 1; s < page.systemCount; ++s) {
            const CRect& r = systems_.data[page.firstSystem + s].rect;
            all = CRect(std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                        std::max(all.bottom, r.bottom));
        }
        // Only the right and bottom edges of the systems' common rectangle decide whether the page
        // holds them.
        const bool inside =
            all.right >= 0 && all.right < page.width - 1 && all.bottom >= 0 && all.bottom < page.height - 1;
        if (inside) continue;
        // Swapping the sides of a square page would change nothing, so it is lengthened instead:
        // with the lowest system edge at 1200 and a last staff 40 high, the height becomes 1200 +
        // 80 + 1 = 1281. Other pages are turned, 850 by 1100 becoming 1100 by 850.
        if (page.width == page.height) {
            const SystemRecord& last = systems_.data[page.firstSystem + page.systemCount - 1];
            const std::int64_t staff =
                last.staffCount > 0 ? staves_.data[last.firstStaff + last.staffCount - 1].rect.Height() : 0;
            page.height = Clamp32(std::int64_t(all.bottom) + 2 * staff + 1);
        } else {
            std::swap(page.width, page.height);
        }
    }
}
