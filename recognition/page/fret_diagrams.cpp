// Guitar fret diagrams above a stave: string candidates from the column profile of the band above
// the stave, grouped by their spacing into grids; each grid's fret lines, finger dots, marks above
// the nut and barre make a chord record for the guitar-chord manager, and its rectangle keeps the
// later passes off its strokes.
#include "recognition/page/fret_diagrams.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/driver/symbol_bands.h"
#include "recognition/locate/loc_container.h"

namespace {

// The profile of RECT, one count per column (or row); empty for an empty rectangle.
struct Profile {
    // Index 0 is the rectangle's left column or top row, so users add the rectangle's origin to
    // get page coordinates.
    std::vector<std::int16_t> values;
    int minimum = 0, maximum = 0, mean = 0;
};

Profile ColumnProfile(const CRleImage& rle, const Rect16& rect) {
    Profile p;
    if (IsRectEmpty16(rect)) return p;
    // The buffer must have one slot per column before the call, which writes through the raw
    // pointer.
    p.values.assign(std::size_t(rect.right - rect.left), 0);
    rle.ColumnRunProfile(rect, &p.minimum, &p.maximum, &p.mean, p.values.data());
    return p;
}

Profile RowProfile(const CRleImage& rle, const Rect16& rect) {
    Profile p;
    if (IsRectEmpty16(rect)) return p;
    p.values.assign(std::size_t(rect.bottom - rect.top), 0);
    rle.RowRunProfile(rect, &p.minimum, &p.maximum, &p.mean, p.values.data());
    return p;
}

Rect16 MakeRect(int left, int top, int right, int bottom) {
    Rect16 r;
    MakeRect16(&r, left, top, right, bottom);
    return r;
}

// The runs of values at or above LEVEL (strictly above when STRICT) as lines, at most LIMIT.
std::vector<CFretDiagramScan::Line> Runs(const std::vector<std::int16_t>& values, int level, bool strict,
                                         std::size_t limit) {
    std::vector<CFretDiagramScan::Line> lines;
    int start = -1;
    // The loop goes one step past the end, where in is false, so that a run touching the last
    // value is closed too.
    for (int i = 0; i <= int(values.size()); ++i) {
        const bool in = i < int(values.size()) &&
                        (strict ? values[std::size_t(i)] > level : values[std::size_t(i)] >= level);
        if (in && start < 0) start = i;
        if (!in && start >= 0) {
            // Runs past the limit are skipped, so the earliest ones are kept. Both ends of a line
            // are inclusive.
            if (lines.size() < limit) lines.push_back({start, i - 1});
            start = -1;
        }
    }
    return lines;
}

// A cluster of distances: the members and the rounded running mean.
struct Cluster {
    int sum = 0;
    int count = 0;
    int value = 0;
};

// A distance joins the first cluster within the tolerance, not the nearest, so the order of
// arrival matters. The mean follows its members: 10 and 11 give (42 + 2) / 4 = 11, and another 10
// brings it to (62 + 3) / 6 = 10.
void AddToClusters(std::vector<Cluster>& clusters, int d, int tolerance) {
    for (Cluster& c : clusters)
        if (std::abs(c.value - d) <= tolerance) {
            c.sum += d;
            ++c.count;
            c.value = (2 * c.sum + c.count) / (2 * c.count);
            return;
        }
    clusters.push_back({d, 1, d});
}

}  // namespace

CFretDiagramScan::CFretDiagramScan(CPageRecognizer& page, CScoreBuilder* builder, CLocContainer& container,
                                   int stave)
    : page_(page), builder_(builder), container_(container), stave_(stave) {
    const StaveList* list = page.Staves();
    // For an index outside the list the stave fields keep their initial values; Scan gives up when
    // record_ is null. The topmost stave has no stave above it.
    if (list && stave >= 0 && stave < list->count) {
        record_ = &list->staves[stave];
        above_ = stave > 0 ? &list->staves[stave - 1] : nullptr;
        space_ = record_->spacing;
    }
    // At least 1, because the unit serves as tolerance and margin throughout the scan.
    unit_ = std::max(1, page.Unit());
}

// Takes the height of the measure at the builder's cursor, which ScanFretDiagrams places before
// the scan. Without one it falls back on the distance between the outer stave lines at the first
// column, and without a record on 0.
int CFretDiagramScan::MeasureHeight() const {
    if (builder_)
        if (const CPositionedItem* measure = builder_->GetCursorMeasure(0))
            return measure->bottom - measure->top;
    return record_ ? record_->columns[0].y[4] - record_->columns[0].y[0] : 0;
}

void CFretDiagramScan::Scan() {
    if (!record_ || space_ <= 0 || record_->columnCount < 1) return;
    const CRleImage& rle = page_.Rle();
    const int width = page_.Width(), height = page_.Height();
    const StaveRecord& st = *record_;

    // 1. The band above the stave, below the stave above.
    std::int32_t leftLines[5], rightLines[5];
    int xl = st.startX, xr = st.endX;
    page_.GetStaffLinesAt(&xl, leftLines, st);
    page_.GetStaffLinesAt(&xr, rightLines, st);
    const int left = std::max(0, st.startX);
    const int right = std::min(width, st.endX + space_);
    // One unit above the mean height of the top line at both ends, which keeps that line itself
    // out of the column counts.
    const int bottom = std::min(height, (leftLines[0] + rightLines[0]) / 2 - unit_);
    // The band reaches at least two stave heights up, or further if the symbol window starts
    // higher. The stave above then cuts it off at the lower of its two end positions, so this
    // limit has to be applied after the minimum.
    int top = std::min<int>(page_.SymbolWindow().above.top, bottom - 2 * (leftLines[4] - leftLines[0]));
    if (above_ && above_->columnCount > 0)
        top = std::max<int>(top, std::max(above_->columns[0].y[4], above_->Last().y[4]));
    top = std::max(top, 0);
    if (bottom <= top || right <= left) return;
    const Rect16 band = MakeRect(left, top, right, bottom);

    // 2, 3. The columns tall enough for a string.
    std::vector<std::int16_t> profile(std::size_t(right - left), 0);
    std::vector<std::int16_t> list(segment_list::kProfileCapacity + 8, 0);
    segment_list::Clear(list.data());
    // The required height is two and a quarter stave spaces: with a space of 16, 4 + 32 = 36 rows.
    // The same call fills the profile that SplitStringSegments later reads.
    page_.BuildColumnSegments((space_ >> 2) + 2 * space_, band, profile.data(), list.data());
    std::vector<StringCandidate> segments;
    // The first word of the list bounds the records in use. A record's first two words are taken
    // as column and width; top and height stay 0 until the rows are fitted in step 5.
    for (int r = segment_list::kFirst; r + segment_list::kRecordWords <= list[0];
         r += segment_list::kRecordWords)
        segments.push_back({list[std::size_t(r)], list[std::size_t(r) + 1], 0, 0});
    if (segments.empty()) return;

    // 4. One string per piece.
    std::vector<StringCandidate> candidates = SplitStringSegments(space_, band, segments, profile);

    // 5. Each candidate's rows, and its columns as wide as its stroke.
    for (StringCandidate& c : candidates) {
        Point16 start, end;
        rle.FitColumnRuns(MakeRect(c.x, band.top, c.x + c.width, band.bottom), unit_, &start, &end);
        c.top = start.y;
        c.height = end.y - start.y;
        if (c.height <= 0) {
            // Zero width and height mark a candidate as dead. It stays in the vector, and
            // GroupFretFrames passes over it.
            c.width = c.height = 0;
            continue;
        }
        // Widening is confined to four units on either side, the part of the page for which the
        // local profile is taken.
        const int x0 = std::max(0, c.x - 4 * unit_), x1 = std::min(width, c.x + c.width + 4 * unit_);
        const Rect16 local =
            MakeRect(x0, std::max(0, c.top - unit_ / 2), x1, std::min(height, c.top + unit_ / 2 + c.height));
        const Profile p = ColumnProfile(rle, local);
        if (p.values.empty()) continue;
        // the mean count over the candidate's own columns: the neighbours it grows over must be
        // nearly as tall (over the whole window the fret lines would pass as string columns)
        auto at = [&](int x) { return int(p.values[std::size_t(x - x0)]); };
        int sum = 0;
        for (int x = c.x; x < c.x + c.width; ++x) sum += at(x);
        // The rounded mean less about a sixteenth. A mean of 40 gives 40 - 48 / 16 = 37, so a
        // neighbouring column with 37 counts joins the stroke and one with 36 stops the growth.
        const int m = (2 * sum + c.width) / (2 * c.width), level = m - (m + 8) / 16;
        while (c.x - 1 >= x0 && at(c.x - 1) >= level) --c.x, ++c.width;
        while (c.x + c.width < x1 && at(c.x + c.width) >= level) ++c.width;
    }

    // 6 to 8. Grids, each recognised; 9. their rectangles kept from the later passes.
    const std::vector<Rect16> frames = GroupFretFrames(candidates, space_);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        container_.AddGuitarFrame(stave_, Rect16ToRect(*it));
}

// Cuts a segment wherever the profile jumps upwards, then narrows wide pieces to the stroke around
// their peak. It works in indices relative to the band, with exclusive ends, and converts back to
// page columns on output.
std::vector<CFretDiagramScan::StringCandidate> CFretDiagramScan::SplitStringSegments(
    int spacing, const Rect16& band, const std::vector<StringCandidate>& segments,
    const std::vector<std::int16_t>& profile) const {
    std::vector<StringCandidate> out;
    const int narrow = std::max(unit_, spacing / 3), least = std::max(2, (unit_ + 1) / 2);
    auto value = [&](int i) { return int(profile[std::size_t(i)]); };
    auto trim = [&](int first, int end) {
        if (end <= first) return;
        if (end - first > narrow) {
            int peak = first;
            for (int i = first; i < end; ++i)
                if (value(i) > value(peak)) peak = i;
            // The stroke keeps the columns within about an eighth of the peak: for 40 the level is
            // 40 - 44 / 8 = 35.
            const int level = value(peak) - (value(peak) + 4) / 8;
            int l = peak, r = peak + 1;
            while (l > first && value(l - 1) >= level) --l;
            while (r < end && value(r) >= level) ++r;
            // A sharp peak can leave fewer columns than the least width, so the piece grows by
            // turns to the right and left until it has enough or fills its bounds.
            while (r - l < least && (r < end || l > first)) {
                if (r < end) ++r;
                if (r - l < least && l > first) --l;
            }
            first = l, end = r;
        }
        out.push_back({band.left + first, end - first, 0, 0});
    };
    for (const StringCandidate& s : segments) {
        const int x0 = std::max(0, s.x - band.left), x1 = std::min<int>(int(profile.size()), x0 + s.width);
        int start = x0;
        // The jump is measured over two columns and must exceed two thirds of the spacing, more
        // than 10 for a spacing of 15. The cut falls before the middle column, and the piece to
        // its left must be at least two columns wide.
        for (int i = x0 + 2; i < x1; ++i)
            if (i - 1 - start >= 2 && value(i) - value(i - 2) > 2 * spacing / 3) {
                trim(start, i - 1);
                start = i - 1;
            }
        trim(start, x1);
    }
    return out;
}

// Votes on the distance between neighbours among at most twenty candidates from start on. A
// distance over two spacings ends the search, as the next group begins there; one of one and a
// half or more is passed over without a vote. The answer 0 means no reliable estimate, and the
// caller then uses the stave's spacing.
int CFretDiagramScan::EstimateStringSpacing(const std::vector<StringCandidate>& candidates, int spacing,
                                            int start) const {
    std::vector<Cluster> clusters;
    for (int j = start; j + 1 < int(candidates.size()) && j + 1 < start + 20; ++j) {
        const int d = candidates[std::size_t(j) + 1].Centre() - candidates[std::size_t(j)].Centre();
        if (d > 2 * spacing) break;
        if (d <= 0 || 2 * d >= 3 * spacing) continue;
        AddToClusters(clusters, d, (unit_ + 1) / 2);
    }
    if (clusters.empty()) return 0;
    const Cluster* winner = &clusters[0];
    for (const Cluster& c : clusters) {
        if (&c == winner) continue;
        // More votes win if the distance exceeds two units, and equal votes favour the wider
        // distance. A narrow winner also yields to a wider cluster just one vote behind: with unit
        // 3, distance 5 with four votes loses to 14 with three.
        if ((c.count > winner->count && c.value > 2 * unit_) ||
            (c.count == winner->count && c.value > winner->value) ||
            (c.count >= winner->count - 1 && winner->value < 2 * unit_ && c.value > 2 * unit_))
            winner = &c;
    }
    // One vote proves no regularity, and distances under two units are too small for strings.
    return winner->count < 2 || winner->value < 2 * unit_ ? 0 : winner->value;
}

// Walks the candidates from left to right and collects strings at a regular distance P. A group
// with the required number of intervals goes straight to RecognizeFretFrame. Dropped candidates
// are zeroed for good, while the one that ends a group stays live and may start the next.
std::vector<Rect16> CFretDiagramScan::GroupFretFrames(std::vector<StringCandidate>& candidates, int spacing) {
    std::vector<Rect16> frames;
    const CRleImage& rle = page_.Rle();
    // the intervals between the strings of a grid (the setting's strings less one)
    const int full = CLocContainer::GetFretboardStringsOption();
    auto live = [&](int j) {
        return candidates[std::size_t(j)].width > 0 && candidates[std::size_t(j)].height > 0;
    };
    auto drop = [&](int j) { candidates[std::size_t(j)].width = candidates[std::size_t(j)].height = 0; };
    const int count = int(candidates.size());
    int i0 = 0;
    while (i0 < count) {
        if (!live(i0)) {
            ++i0;
            continue;
        }
        int P = spacing;
        const int estimate = EstimateStringSpacing(candidates, spacing, i0);
        if (estimate > 0 && estimate < spacing + spacing / 4 + spacing / 2) P = estimate;
        std::vector<int> members{i0};
        // Counts intervals, not members: a missing string adds two intervals but one member.
        int n = 0;
        for (int j = i0 + 1; j < count; ++j) {
            if (!live(j)) continue;
            const StringCandidate& c = candidates[std::size_t(j)];
            const StringCandidate& last = candidates[std::size_t(members.back())];
            const int d = c.x - last.x;
            // A full group is not closed at once. If one more string follows in step and joins, n
            // passes full and the group no longer qualifies.
            const bool emptyOrFull = n == 0 || n == full;
            // 1. too near the first string or a full group's last
            if (emptyOrFull && d < P - std::max(unit_, P / 2)) {
                // With P = 16 and unit 3, a candidate less than 16 - 8 = 8 columns from the last
                // string goes.
                drop(j);
                continue;
            }
            // 2. wholly above the strings
            if (n > 1 && c.Bottom() + unit_ < last.top) {
                drop(j);
                continue;
            }
            // 3. the candidate after it fits better
            int k = j + 1;
            while (k < count && !live(k)) ++k;
            if (k < count) {
                const StringCandidate& next = candidates[std::size_t(k)];
                const int dn = next.x - last.x;
                // The next live candidate must lie near P, and either be closer to it or match the
                // last string's height better. With P = 16 and distances 12 and 17, the nearer
                // candidate is dropped because 1 < 4. The height rule can drop a candidate even
                // when its own distance fits better.
                if (std::abs(dn - P) <= std::min(P / 2, 2 * unit_) &&
                    (std::abs(dn - P) < std::abs(d - P) ||
                     std::abs(next.height - last.height) < std::abs(c.height - last.height))) {
                    drop(j);
                    continue;
                }
            }
            // 4. a string missing in between
            const int step = n < 4 && std::abs(d - 2 * P) <= unit_ ? 2 : 1;
            // 5. the group ends before it
            if ((emptyOrFull && d - P > std::max((P + 1) / 3, unit_)) ||
                (n > 4 && std::abs(d - P) > std::max((P + 2) / 4, unit_)))
                break;
            // 6. it joins; past five intervals the gap before it must look like one between strings
            if (n + step > 5) {
                const int gapLeft = last.x + last.width, gapRight = c.x;
                const int gapTop = std::max(last.top, c.top), gapBottom = std::min(last.Bottom(), c.Bottom());
                // With P = 16 and unit 3, a clear gap of up to min(13, 10) = 10 columns is too
                // narrow, and the candidate is left for the next group.
                bool giveBack = gapRight - gapLeft <= std::min(P - unit_, 2 * P / 3);
                if (!giveBack && gapRight > gapLeft && gapBottom > gapTop) {
                    const Profile gap = ColumnProfile(rle, MakeRect(gapLeft, gapTop, gapRight, gapBottom));
                    const int empty = int(std::count(gap.values.begin(), gap.values.end(), std::int16_t(0)));
                    const int others = int(gap.values.size()) - empty;
                    // Fret lines cross the space between two strings, so its columns should hold
                    // ink. Any empty column counts against the candidate if its distance is also
                    // off; empty columns at least half as many as the inked ones do so alone.
                    giveBack = (empty > 0 && std::abs(d - P) >= (unit_ + 1) / 4) || 2 * empty >= others;
                }
                if (giveBack) break;
            }
            n += step;
            members.push_back(j);
        }
        const StringCandidate& first = candidates[std::size_t(members.front())];
        const StringCandidate& last = candidates[std::size_t(members.back())];
        // A negative setting accepts a group of any length.
        if (n == full || full < 0) {
            int top = -1, bottom = 0;
            for (int m : members) {
                const StringCandidate& c = candidates[std::size_t(m)];
                if (c.width > 0 && c.height > 0) top = top < 0 ? c.top : std::min(top, c.top);
                bottom = std::max(bottom, c.Bottom());
            }
            std::int32_t lines[5];
            int x = first.x;
            page_.GetStaffLinesAt(&x, lines, *record_);
            // The grid must end one and a half units above the top stave line at the first string,
            // or the stave's own lines would count as fret lines.
            bottom = std::min<int>(bottom, lines[0] - unit_ / 2 - unit_);
            Rect16 frame = MakeRect(first.x, top, last.x + last.width, bottom);
            // The call has to come before the rectangle is stored, since it raises the top of the
            // frame to take in the marks over the nut.
            if (top >= 0 && !IsRectEmpty16(frame) && RecognizeFretFrame(&frame, P) != 0)
                frames.push_back(frame);
        }
        // Resumes just after the last accepted string. The group holds at least its own start, so
        // the index moves forward each time.
        i0 = members.back() + 1;
    }
    return frames;
}

// Joins the first two lines when they look like one line drawn double. The usual distance is the
// one with the most votes, the larger on a tie.
void CFretDiagramScan::RegularizeLineList(std::vector<Line>& lines, int /*spacing*/) const {
    if (lines.size() < 3) return;
    std::vector<Cluster> clusters;
    for (std::size_t i = 1; i < lines.size(); ++i)
        AddToClusters(clusters, lines[i].Centre() - lines[i - 1].Centre(), unit_);
    const Cluster* winner = &clusters[0];
    for (const Cluster& c : clusters)
        if (c.count > winner->count || (c.count == winner->count && c.value > winner->value)) winner = &c;
    const int d = winner->value;
    const int g1 = lines[1].Centre() - lines[0].Centre(), g2 = lines[2].Centre() - lines[1].Centre();
    // Both opening gaps must be at most half the usual distance and together at most three
    // quarters. With 20 as usual, gaps of 6 and 8 pass (12, 16 and 56 <= 60), and the first line
    // then runs to the end of the second.
    if (2 * g1 <= d && 2 * g2 <= d && 4 * (g1 + g2) <= 3 * d) {
        lines[0].last = lines[1].last;
        lines.erase(lines.begin() + 1);
    }
}

// Boxes the piece of ink met first on a row and measures the hole at its centre. False means that
// no ink was found or that the trace failed under the limit; true with an empty inner box means
// ink without a hole at its centre.
bool CFretDiagramScan::TraceFretMark(int left, int right, int row, int limit, Rect16* box,
                                     Rect16* inner) const {
    const CRleImage& rle = page_.Rle();
    *inner = Rect16{};
    // the ink of ROW among the columns
    int x = std::max(0, left), end = 0, seed = -1, seedEnd = -1;
    while (x < right && x < page_.Width()) {
        // The search answers 0 on ink and 1 on paper, and moves x and end to the bounds of the
        // run.
        const int onInk = rle.FindRowRun(&x, &end, row) == 0;
        if (onInk) {
            seed = x, seedEnd = std::min(end, right);
            break;
        }
        // A run that does not advance would keep the loop going forever.
        if (end <= x) break;
        x = end;
    }
    if (seed < 0) return false;
    *box = MakeRect(seed, row, std::max(seed + 1, seedEnd), row + 1);
    // grown again until it stops: a ring's sides lie beyond the columns of its lowest arc
    for (;;) {
        const Rect16 before = *box;
        if (!rle.TraceBlob(box, limit)) return false;
        if (box->left == before.left && box->top == before.top && box->right == before.right &&
            box->bottom == before.bottom)
            break;
    }
    // the hole: the paper around the box's centre, bounded by ink on every side
    const int cx = (box->left + box->right) / 2, cy = (box->top + box->bottom) / 2;
    // Width is read along the centre row and height along the centre column, so inner is the
    // extent of the hole through the centre, not a traced outline. Ink at the centre leaves it
    // empty.
    int hx = cx, hxEnd = 0, hy = cy, hyEnd = 0;
    if (rle.FindRowRun(&hx, &hxEnd, cy) != 1 || rle.FindColumnRun(cx, &hy, &hyEnd) != 1) return true;
    *inner = MakeRect(hx, hy, hxEnd, hyEnd);
    return true;
}

// Looks for a long horizontal stroke from one and a half spacings plus a unit above the grid down
// to a unit above it. Rows are read from the top, and the first stroke that passes both tests
// wins.
bool CFretDiagramScan::FindBarre(const Rect16& frame, int spacing, int* left, int* right) const {
    const CRleImage& rle = page_.Rle();
    // Seven eighths of a spacing, rounded up: 16 gives 119 / 8 = 14.
    const int least = (7 * spacing + 7) / 8;
    const int top = std::max(0, frame.top - unit_ - 3 * spacing / 2), bottom = frame.top - unit_;
    for (int y = top; y < bottom; ++y) {
        int x = frame.left, end = 0;
        while (x < frame.right) {
            const int onInk = rle.FindRowRun(&x, &end, y) == 0;
            if (end <= x) break;
            // The part inside the grid must be long enough by itself, so a stroke that merely
            // touches the side does not pass. The fitted ends are then measured again, and these
            // may lie outside the grid.
            if (onInk && std::min<int>(end, frame.right) - std::max<int>(x, frame.left) >= least) {
                Point16 a, b;
                rle.FitLineRuns(MakeRect(x, y, end, y + 1), 1, &a, &b);
                if (b.x - a.x >= least) {
                    *left = a.x;
                    *right = b.x;
                    return true;
                }
            }
            x = end;
        }
    }
    return false;
}

// Turns a candidate rectangle into a chord record, or answers 0 and leaves the rectangle alone.
// The tests run before anything is stored, so a rejected grid leaves no trace in the container.
// Line positions are relative to the grid, and g.top or g.left is added wherever the page is read.
int CFretDiagramScan::RecognizeFretFrame(Rect16* frame, int spacing) {
    const CRleImage& rle = page_.Rle();
    Rect16 g = *frame;
    const int W = g.right - g.left, Hg = g.bottom - g.top;
    if (W <= 0 || Hg <= 0 || !record_) return 0;
    const int measureHeight = MeasureHeight();
    const int q = (measureHeight + 2) / 4;

    // 1. Fret lines: rows across most of the grid.
    const Profile rows = RowProfile(rle, g);
    if (rows.values.empty()) return 0;
    // A fret line covers about five eighths of the width, 80 - 10 - 20 = 50 of 80 columns, and
    // also stands a quarter of the way from the mean to the maximum.
    const int rowLevel = std::max(W - W / 8 - W / 4, rows.mean + (rows.maximum - rows.mean) / 4);
    // No limit here: thick runs have yet to be merged or discarded, and those should not use up
    // places among the lines.
    std::vector<Line> raw = Runs(rows.values, rowLevel, false, std::size_t(-1));
    // the nut may be drawn thick: the first line takes what starts within two units of it
    while (raw.size() > 1 && raw[1].first <= raw[0].first + 2 * unit_) {
        raw[0].last = raw[1].last;
        raw.erase(raw.begin() + 1);
    }
    std::vector<Line> lines;
    for (Line line : raw) {
        // A thick run is cut back to the rows within an eighth of its peak, which separates a line
        // from ink attached to it. With q = 16 and unit 3, this applies from nine rows up.
        if (line.last - line.first + 1 > std::max(q / 2, 2 * unit_)) {
            int peak = line.first;
            for (int y = line.first; y <= line.last; ++y)
                if (rows.values[std::size_t(y)] > rows.values[std::size_t(peak)]) peak = y;
            const int level = rows.values[std::size_t(peak)] - rows.values[std::size_t(peak)] / 8;
            int a = peak, b = peak;
            while (a > line.first && rows.values[std::size_t(a) - 1] >= level) --a;
            while (b < line.last && rows.values[std::size_t(b) + 1] >= level) ++b;
            line = {a, b};
        }
        // What is still thick after that is no fret line: with the same numbers the limit is
        // min(10, 9), so at most eight rows pass.
        if (line.last - line.first + 1 < std::min(q / 2 + q / 8, 3 * unit_) && lines.size() < kMaxLines)
            lines.push_back(line);
    }

    // 2. Strings: columns down most of the grid.
    const Profile columns = ColumnProfile(rle, g);
    std::vector<Line> strings = Runs(columns.values, Hg - Hg / 8 - Hg / 4, true, kMaxLines);

    // 3. What a fret diagram cannot be.
    if (lines.size() < 4) return 0;
    // Fret lines reaching below the second line of the stave belong to the stave, and likewise, in
    // the next test, those starting above the fourth line of the stave above.
    if (g.top + lines.back().last > record_->columns[0].y[1]) return 0;
    if (above_ && above_->columnCount > 0 && g.top + lines.front().first < above_->columns[0].y[3]) return 0;
    if (strings.size() < 4) return 0;
    if (strings.size() == 4) {
        const int gap12 = strings[1].Centre() - strings[0].Centre();
        const int gap23 = strings[2].Centre() - strings[1].Centre();
        // With just four strings, a second gap wider than the first by half a spacing or more
        // rules the grid out.
        if (2 * (gap23 - gap12) >= spacing) return 0;
    }
    if (strings.size() > 6 && strings.back().last - strings.front().first + 1 >= 2 * measureHeight) return 0;

    // 4. Even spacing.
    RegularizeLineList(lines, spacing);
    RegularizeLineList(strings, spacing);

    // 5. A last fret line the strings run past.
    int fretSum = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) fretSum += lines[i].Centre() - lines[i - 1].Centre();
    const int meanFret = lines.size() > 1 ? fretSum / int(lines.size() - 1) : 0;
    {
        const int middle = g.top + lines.back().Centre();
        int reaching = 0, extension = 0;
        for (const Line& s : strings) {
            int y = middle, end = 0;
            if (rle.FindColumnRun(g.left + s.Centre(), &y, &end) != 0) continue;
            const int below = end - 1 - middle;
            // Ink has to continue below the last line by at least half a mean fret space for a
            // string to count.
            if (2 * below >= meanFret) ++reaching, extension += below;
        }
        const int c = int(strings.size()) + 1;
        // Nearly all strings must agree: six give c = 7 and need 7 - 2 = 5. The added line copies
        // the last one, shifted by the rounded mean extension, so it may lie below the rectangle.
        if (reaching > 0 && reaching >= c - (c + 1) / 4 && lines.size() < kMaxLines) {
            const int shift = (2 * extension + reaching) / (2 * reaching);
            lines.push_back({lines.back().first + shift, lines.back().last + shift});
        }
    }
    // The chord record has room for fifteen of each.
    if (int(strings.size()) > kMaxRecordLines || int(lines.size()) > kMaxRecordLines) return 0;

    // 6. Finger dots: the widest ink across a string inside a fret space.
    const int ns = int(strings.size());
    int thickness = 0;
    for (const Line& s : strings) thickness += s.last - s.first + 1;
    int t = thickness / ns;
    const int g0 = (strings.back().Centre() - strings.front().Centre()) / std::max(1, ns - 1);
    struct Fit {
        int left = 0, right = 0;
        int Width() const { return right - left; }
    };
    // Entry k describes the space between lines k - 1 and k, so k is also the fret number and
    // entry 0 stays empty.
    std::vector<std::vector<std::optional<Fit>>> fits(lines.size());
    for (std::size_t k = 1; k < lines.size(); ++k) {
        fits[k].resize(std::size_t(ns));
        const int spaceTop = g.top + lines[k - 1].last + 1, spaceBottom = g.top + lines[k].first;
        const int h = spaceBottom - spaceTop;
        if (h <= 2 * unit_) continue;
        // A quarter of the height is left out at top and bottom to keep the fret lines from being
        // measured as wide ink: a space of 20 rows is read from 5 to 15.
        const int margin = std::max((unit_ + 1) / 2, (h + 2) / 4);
        if (spaceBottom - margin <= spaceTop + margin) continue;
        for (int i = 0; i < ns; ++i) {
            Point16 a, b;
            const Rect16 r = MakeRect(g.left + strings[std::size_t(i)].first, spaceTop + margin,
                                      g.left + strings[std::size_t(i)].last + 1, spaceBottom - margin);
            // The search starts from the string's own columns, but the fitted ends may lie beyond
            // them, and that excess width is what reveals a dot.
            rle.FitLineRuns(r, 1, &a, &b);
            if (b.x > a.x) fits[k][std::size_t(i)] = Fit{a.x, b.x};
        }
    }
    {
        int n = 0, w = 0;
        for (std::size_t k = 1; k < fits.size(); ++k)
            for (const auto& f : fits[k])
                if (f && f->Width() < g0 && f->Width() >= t + (t + 1) / 2) ++n, w += f->Width();
        if (n > 1) {
            // If several fits are clearly wider than a string yet narrower than a gap, a third of
            // their mean width can raise the thickness. Two fits totalling 24 give 27 / 6 = 4,
            // after which a dot must be wider than 4 + 2 + 1 = 7.
            const int m = ((2 * w + 3 * n + 1) / 2) / (3 * n);
            if (m >= t) t = m;
        }
    }
    std::vector<int> dots(std::size_t(ns), 0);
    for (int i = 0; i < ns; ++i) {
        const int sl = g.left + strings[std::size_t(i)].first, sr = g.left + strings[std::size_t(i)].last + 1;
        int widest = 0;
        for (std::size_t k = 1; k < fits.size(); ++k) {
            const auto& f = fits[k].empty() ? std::nullopt : fits[k][std::size_t(i)];
            if (!f || f->Width() <= t + (t + 1) / 2 + 1) continue;
            // Ink reaching more than three quarters of a string gap to either side is too wide for
            // a dot on this string.
            if (f->left < sl - 3 * g0 / 4 || f->right > sr + 3 * g0 / 4) continue;
            // The strict comparison keeps the upper fret when two are equally wide.
            if (f->Width() > widest) widest = f->Width(), dots[std::size_t(i)] = int(k);
        }
    }

    // 7. Marks above the nut of the strings without a dot.
    std::vector<bool> marked(std::size_t(ns), false);
    int raisedTop = g.top;
    for (int i = 0; i < ns; ++i) {
        if (dots[std::size_t(i)] != 0) continue;
        const int sl = g.left + strings[std::size_t(i)].first, sr = g.left + strings[std::size_t(i)].last + 1;
        const int boxTop = std::max(0, g.top - (unit_ + spacing));
        const Rect16 box =
            MakeRect(std::max(0, sl - unit_), boxTop, std::min(page_.Width(), sr + unit_), g.top);
        const Profile p = RowProfile(rle, box);
        if (p.values.empty()) continue;
        int continuing = 0;
        // Counts the inked rows directly above the grid without a break. More than a unit of them
        // marks the string as played, without a ring and without raising the frame.
        for (int y = int(p.values.size()) - 1; y >= 0 && p.values[std::size_t(y)] > 0; --y) ++continuing;
        if (continuing > unit_) {
            marked[std::size_t(i)] = true;
            continue;
        }
        int row = -1;
        // Searched from the grid upwards, so the nearest ink is traced; the top quarter of the box
        // is ignored.
        for (int y = int(p.values.size()) - 1; y >= int(p.values.size()) / 4; --y)
            if (p.values[std::size_t(y)] > 0) {
                row = box.top + y;
                break;
            }
        if (row < 0) continue;
        Rect16 outer, hole;
        if (!TraceFretMark(box.left, box.right, row, 2 * spacing, &outer, &hole)) continue;
        if (2 * (outer.right - outer.left) >= 3 * spacing || 2 * (outer.bottom - outer.top) >= 3 * spacing)
            continue;
        // The hole must lie strictly inside the outline on all four sides, which admits rings and
        // refuses solid ink or open shapes.
        if (IsRectEmpty16(hole) || hole.left <= outer.left || hole.right >= outer.right ||
            hole.top <= outer.top || hole.bottom >= outer.bottom)
            continue;
        if (outer.right <= sl || outer.left >= sr) continue;
        // Between the outer strings the ring must stick out on both sides of its string, so that a
        // neighbour's ring is not taken. The two outer strings need no more than the overlap
        // tested above.
        if (i == 0 || i == ns - 1 || (outer.left < sl && outer.right > sr)) {
            marked[std::size_t(i)] = true;
            raisedTop = std::min<int>(raisedTop, outer.top);
        }
    }

    // 8. A barre over the strings.
    int barre = 0;
    int barreLeft = 0, barreRight = 0;
    if (FindBarre(g, spacing, &barreLeft, &barreRight)) {
        int first = 0, last = ns - 1;
        for (int i = 0; i < ns; ++i) {
            const int r = g.left + strings[std::size_t(i)].last + 1,
                      l = g.left + strings[std::size_t(i)].first;
            // The left end is matched with the strings' right edges and the right end with their
            // left edges, so a barre stopping just inside a string still finds it.
            if (std::abs(r - barreLeft) < std::abs(g.left + strings[std::size_t(first)].last + 1 - barreLeft))
                first = i;
            if (std::abs(l - barreRight) < std::abs(g.left + strings[std::size_t(last)].first - barreRight))
                last = i;
        }
        barre = CGuitarChunkData::kBarreStart | (last << 12);
        // The last string sits in bits 12 to 15 and the first from bit 16 up: strings 1 and 5 give
        // 0x10000 and 0x5000 beside the flag. The low word is what the record stores.
        barre |= first << 16;
    }

    // 9. The chord record, filed under the measure's number.
    chord_.Clear();
    // Strings in the high four bits and lines in the low four, hence the limit of fifteen: six
    // strings and five lines give 0x65.
    chord_.size = std::uint8_t((ns << 4) + int(lines.size()));
    for (int i = 0; i < ns; ++i) {
        if (dots[std::size_t(i)] != 0)
            chord_.strings[i] = std::uint16_t(CGuitarChunkData::kMarkPlayed | dots[std::size_t(i)]);
        else if (marked[std::size_t(i)])
            chord_.strings[i] = CGuitarChunkData::kMarkPlayed;
    }
    // The barre is kept with its first string. It is added after the loop because the loop assigns
    // whole values and would erase it, whereas the OR here preserves the dot.
    if (barre != 0) chord_.strings[(barre >> 16) & 0xF] |= std::uint16_t(barre & 0xFFFF);
    g.top = std::int16_t(raisedTop);
    // Without a builder the stave index stands in for the measure number.
    const int key = builder_ ? builder_->GetCursorMeasureNumber(0) : stave_;
    container_.GuitarChords().AddChordItem(key, Rect16ToRect(g), chord_);
    *frame = g;
    // The high bit makes the answer nonzero even without a barre, which is how GroupFretFrames
    // tells success from rejection.
    return 0x10000 | (barre & 0xFFFF);
}

int CPageRecognizer::ScanFretDiagrams(int stave) {
    if (!container_ || !staves_ || stave < 0 || stave >= staves_->count) return 1;
    // The cursor must be placed first, because the scan reads both the measure's height and its
    // number from it.
    if (stageBuilder_) stageBuilder_->SeekMeasure(0, stave);
    // A fresh scan object serves one stave and is gone afterwards; its results live on in the
    // container. The answer is 1 whether or not anything was found.
    CFretDiagramScan(*this, stageBuilder_, *container_, stave).Scan();
    return 1;
}
