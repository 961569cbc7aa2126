/*
 * Sorts the ink of one image into lines of components. GetFirst starts afresh on each call: it
 * labels the source image, drops specks, merges fragments and then calls ComponentStatistics until
 * the components run out or no line can be started. Each successful pass moves one line's
 * components from components_ to lines_, working from the top of what is left. The pointer
 * GetFirst returns points into lines_, so it holds only until Clear or the next GetFirst.
 */
#include "recognition/driver/component_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/driver/connected_components.h"
#include "recognition/driver/image.h"

namespace {

// Bottom as the line rules count it: the last row.
int LastRow(const CComponentRecord& c) { return c.top + c.height - 1; }
int Centre(const CComponentRecord& c) { return c.top + c.height / 2; }

bool Small(const CComponentRecord& c, int a, int b) { return 3 * c.width <= a && 3 * c.height <= b; }

// Whether P and Q are fragments of one character, with the size statistics A (widths) and B
// (heights).
bool Fragments(const CComponentRecord& p, const CComponentRecord& q, int a, int b) {
    const int c = std::max(p.Bottom(), q.Bottom()) - std::min(p.top, q.top);
    if (c >= 2 * b) return false;
    const int narrower = std::min(p.width, q.width);
    const int overlap = std::min(p.Right(), q.Right()) - 1 - std::max(p.left, q.left);
    // Shared columns must cover at least half of the narrower box: 3 of 6 pass. Boxes side by side
    // give zero or less and fail.
    if (narrower <= 0 || (overlap + 1) * 100 / narrower < 50) return false;
    const int half = b / 2;
    const bool related = c < b || std::abs(p.top - q.top) <= half ||
                         std::abs(LastRow(p) - LastRow(q)) <= half || std::abs(LastRow(p) - q.top) <= half ||
                         std::abs(p.top - LastRow(q)) <= half;
    if (!related) return false;
    const bool overlapVertically = p.top < q.Bottom() && q.top < p.Bottom();
    // A joint height up to one and a half times b is enough. Above that one box must not be small:
    // p if their rows overlap, otherwise q. With b = 20, a height of 30 joins at once and 31 to 39
    // go to this test.
    return 2 * c <= 3 * b || (overlapVertically ? !Small(p, a, b) : !Small(q, a, b));
}

}  // namespace

CComponentList::~CComponentList() { delete source_; }

void CComponentList::Clear() {
    delete source_;
    source_ = nullptr;
    components_.clear();
    lines_.clear();
}

// The list owns the image and deletes it when it is replaced, so the caller must neither delete it
// nor pass in the one already held.
void CComponentList::SetImage(CImage* image) {
    delete source_;
    source_ = image;
}

double CComponentList::SizeStatistic(std::vector<int> values) {
    const int n = static_cast<int>(values.size());
    if (n == 0) return 0;
    std::sort(values.begin(), values.end());
    // The index reaches n when there are only one or two values; the clamp keeps it on the last
    // one.
    auto at = [&](int i) { return double(values[std::min(i, n - 1)]); };
    if (n % 2) return at((n + 1) / 2);
    return (at(n / 2) + at(n / 2 + 1)) / 2;
}

const CComponentLine* CComponentList::GetFirst() {
    components_.clear();
    lines_.clear();
    if (!source_) return nullptr;
    components_ = LabelConnectedComponents(*source_);
    std::erase_if(components_, [](const CComponentRecord& c) { return c.width * c.height < 9; });
    if (components_.empty()) return nullptr;
    std::vector<int> widths, heights;
    for (const CComponentRecord& c : components_) {
        widths.push_back(c.width);
        heights.push_back(c.height);
    }
    MergeFragments(static_cast<int>(SizeStatistic(widths)), static_cast<int>(SizeStatistic(heights)));
    // Merging makes boxes taller, so the height statistic is taken again before lines are built.
    heights.clear();
    for (const CComponentRecord& c : components_) heights.push_back(c.height);
    const int h0 = static_cast<int>(SizeStatistic(heights));
    // Each pass that returns true has removed at least one component, so the loop ends.
    while (!components_.empty() && ComponentStatistics(h0)) {
    }
    return lines_.empty() ? nullptr : &lines_.front();
}

void CComponentList::MergeFragments(int a, int b) {
    std::stable_sort(components_.begin(), components_.end(),
                     [](const CComponentRecord& x, const CComponentRecord& y) { return x.top < y.top; });
    for (std::size_t i = 0; i < components_.size(); ++i) {
        bool merged = true;
        while (merged) {
            merged = false;
            // The order by top allows an early stop: a box starting more than 2 * b lower would
            // make the joint height too large. After a merge the scan restarts, because the grown
            // box may now match one refused before.
            for (std::size_t j = i + 1;
                 j < components_.size() && components_[j].top <= components_[i].top + 2 * b; ++j) {
                if (Fragments(components_[i], components_[j], a, b)) {
                    components_[i].Merge(components_[j]);
                    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
}

bool CComponentList::ComponentStatistics(int h0) {
    int t0 = components_.front().top;
    for (const CComponentRecord& c : components_) t0 = std::min(t0, c.top);
    double topSum = 0, bottomSum = 0;
    int taken = 0;
    for (const CComponentRecord& c : components_) {
        if (c.top >= t0 + 8) continue;
        topSum += c.top;
        bottomSum += LastRow(c);
        if (++taken == 100) break;
    }
    // The topmost component always passes the filter above, so taken is at least 1.
    const double T = topSum / taken, B = bottomSum / taken;
    int lh = static_cast<int>(std::lround(B - T));
    double estimatedBottom = B;
    if (taken <= 7) {
        // Few samples make a poor estimate, so the line height is averaged with h0: T = 100, B =
        // 119 and h0 = 30 give 24, and the bottom moves to 124.
        lh = (h0 + lh) / 2;
        estimatedBottom = T + lh;
    }
    const long bottomRow = std::lround(estimatedBottom);
    int first = -1;
    for (int i = 0; i < static_cast<int>(components_.size()); ++i)
        if (Centre(components_[i]) <= bottomRow &&
            (first < 0 || components_[i].left < components_[first].left))
            first = i;
    if (first < 0) return false;

    CComponentLine line;
    line.list = this;
    int x = components_[first].left;
    line.components.push_back(components_[first]);
    components_.erase(components_.begin() + first);
    int m = static_cast<int>((B + T + 1) / 2);
    for (;;) {
        int next = -1;
        for (int i = 0; i < static_cast<int>(components_.size()); ++i) {
            const CComponentRecord& c = components_[i];
            if (std::abs(Centre(c) - m) < 0.75 * lh && c.left >= x &&
                (next < 0 || c.left < components_[next].left))
                next = i;
        }
        if (next < 0) break;
        const CComponentRecord c = components_[next];
        components_.erase(components_.begin() + next);
        // The next component need only start at or right of this left edge, so overlapping boxes
        // still join. The middle moves a quarter of the way, which lets a line slope: from 100, a
        // centre of 108 makes it 102.
        x = c.left;
        // a comma or a dot does not move the line's middle
        if (c.width > 5 || c.height > lh / 2) m = (Centre(c) + 3 * m) / 4;
        line.components.push_back(c);
    }
    lines_.push_back(std::move(line));
    return true;
}
