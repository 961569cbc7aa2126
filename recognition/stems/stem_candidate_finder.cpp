// The search for thin vertical strokes (stem candidates) in the bands of a bar.
#include "recognition/stems/stem_candidate_finder.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"

// The image, page and obstacles are kept as plain pointers and must outlive the searches.
// Obstacles may be null, which turns clipping off; image and page are dereferenced without a test.
void CStemCandidateFinder::Init(const CRleImage* image, const CPageRecognizer* page,
                                const IStemObstacles* obstacles) {
    image_ = image;
    page_ = page;
    obstacles_ = obstacles;
    stave_ = 0;
    probeColumns_ = 2;
    edgeWidth_ = 1;
    count_ = 0;
}

void CStemCandidateFinder::SetStave(int stave) {
    // Setting the same stave again keeps the list, so the candidates of successive bars gather in
    // it; a different index empties it.
    if (stave == stave_) return;
    count_ = 0;
    stave_ = stave;
}

// Loads the staves, bands and thresholds that the later steps read from members, then scans the
// three bands. The stave itself must be present, while the ones above and below may be null.
// Candidates are added to those already in the list. With a spacing of 21, edgeRise_ is 8 and
// minimumRun_ is 6.
int CStemCandidateFinder::Search(const StaveContext& context, const SymbolSearchWindow& window) {
    staves_[0] = context.above;
    staves_[1] = context.stave;
    staves_[2] = context.below;
    bands_[0] = window.above;
    bands_[1] = window.stave;
    bands_[2] = window.below;
    space_ = context.stave->spacing;
    edgeRise_ = static_cast<int>(0.4 * space_);
    minimumRun_ = static_cast<int>(0.3 * space_);
    probeColumns_ = 4;
    // A columnThreshold of 20 gives (4 + 2) * 1.3, cut to 7; a threshold of 10 would give 5 and is
    // raised to 6.
    maxWidth_ = std::max(6, static_cast<int>((context.stave->columnThreshold / 5 + 2) * 1.3));
    const std::size_t width = std::max<int>(1, image_->Page().width) + 2;
    // The profile only grows and is reused by the bands, so a band must not be wider than the page
    // plus two columns.
    if (profile_.size() < width) profile_.resize(width);
    for (const Rect16& band : bands_) ScanBand(band);
    return 1;
}

// An edge lies at F when the profile rises by more than edgeRise_ from F to F + 1, so the stroke
// begins one column to the right. The second test catches ink already present in the band's first
// column, which has no lower neighbour on its left to rise from.
bool CStemCandidateFinder::FindEdge(int f, int bandWidth) const {
    const int here = profile_[f];
    const int next = f + 1 < bandWidth ? profile_[f + 1] : 0;
    if (next - here > edgeRise_) return true;
    return f < edgeWidth_ && here > edgeRise_;
}

// Walks the column profile from right to left, and at each edge follows the column downwards,
// taking its ink runs one by one through extent, width, stave and obstacle tests. A stroke that
// fails one test is dropped and the walk goes on below it.
void CStemCandidateFinder::ScanBand(const Rect16& band) {
    const int width = band.right - band.left;
    if (width <= 0 || band.bottom <= band.top) return;
    int minimum, maximum, mean;
    std::fill(profile_.begin(), profile_.begin() + width, std::int16_t(0));
    image_->ColumnRunProfile(band, &minimum, &maximum, &mean, profile_.data());
    if (maximum < edgeRise_) return;
    for (int f = width - edgeWidth_; f >= 0; --f) {
        if (!FindEdge(f, width)) continue;
        const int x = band.left + f + 1;
        if (x >= band.right) continue;
        int y = band.top, top, bottom;
        while (y < band.bottom && ColumnSegment(x, y, band.bottom, &top, &bottom)) {
            // Moving on before the tests lets each continue below go to the next run instead of
            // meeting the same one again.
            y = bottom + 2;
            Rect16 stroke;
            StrokeExtent(x, top, bottom, &stroke);
            if (stroke.bottom - stroke.top <= space_) continue;
            if (!StrokeWidth(&stroke)) {
                // once more with any gap bridged
                const int keep = minimumRun_;
                // Zero lets StrokeExtent join pieces of whatever length; gaps of more than two
                // rows still end the join. The old value must be back before the loop goes on,
                // because ColumnSegment uses it too.
                minimumRun_ = 0;
                StrokeExtent(x, top, bottom, &stroke);
                const bool wide = stroke.bottom - stroke.top > space_ && StrokeWidth(&stroke);
                minimumRun_ = keep;
                if (!wide) continue;
            }
            if (!BelongsToStave(stroke)) continue;
            if (!ClipByGuitar(&stroke) || !ClipByClef(&stroke)) continue;
            AddCandidate(stroke);
        }
    }
}

bool CStemCandidateFinder::ColumnSegment(int x, int y, int limit, int* top, int* bottom) const {
    const int height = image_->Page().height;
    while (y < limit && y < height) {
        int s = y, e = y;
        const int gap = image_->FindColumnRun(x, &s, &e);
        // A run that does not reach past Y would leave the loop standing still, so it ends the
        // search.
        if (e <= y) return false;
        // FindColumnRun gives 0 for ink. The limit bounds the row where a run is picked up, not
        // its end, so a segment may reach below the band.
        if (gap == 0 && e - s > minimumRun_) {
            *top = s;
            *bottom = e;
            return true;
        }
        y = e;
    }
    return false;
}

// Starts at the segment's middle row in column X and the probeColumns_ columns to its right, skips
// those not inked there, and climbs and descends over short gaps. The highest top and lowest
// bottom win, so a slightly slanting stroke keeps its full height. The result is one column wide
// until StrokeWidth sets its sides.
void CStemCandidateFinder::StrokeExtent(int x, int top, int bottom, Rect16* stroke) const {
    const int middle = (top + bottom) / 2;
    const int height = image_->Page().height;
    int lo = top, hi = bottom;
    // pieces joined over gaps of a pixel or two, each piece longer than the minimum run
    const int bridge = 2;
    for (int c = x; c <= x + probeColumns_ && c < image_->Page().width; ++c) {
        int s = middle, e = middle;
        if (image_->FindColumnRun(c, &s, &e) != 0) continue;
        for (;;) {
            if (s - 1 < 0) break;
            int gs = s - 1, ge = s - 1;
            image_->FindColumnRun(c, &gs, &ge);  // the gap above
            // With a minimum run of 6, ink at [40, 70), a gap at [38, 40) and ink at [25, 38)
            // join, and the top becomes 25; a gap of three rows would stop at 40.
            if (ge - gs > bridge || gs - 1 < 0) break;
            int rs = gs - 1, re = gs - 1;
            if (image_->FindColumnRun(c, &rs, &re) != 0 || re - rs <= minimumRun_) break;
            s = rs;
        }
        for (;;) {
            if (e >= height) break;
            int gs = e, ge = e;
            image_->FindColumnRun(c, &gs, &ge);  // the gap below
            if (ge - gs > bridge || ge >= height) break;
            int rs = ge, re = ge;
            if (image_->FindColumnRun(c, &rs, &re) != 0 || re - rs <= minimumRun_) break;
            e = re;
        }
        lo = std::min(lo, s);
        hi = std::max(hi, e);
    }
    MakeRect16(stroke, x, lo, x + 1, hi);
}

// Finds the right side where the column profile first falls by at least edgeRise_, then the left
// side by testing full columns. STROKE is changed only on success. It depends on bands_ and
// maxWidth_ as set by Search.
bool CStemCandidateFinder::StrokeWidth(Rect16* stroke) const {
    const int x = stroke->left;
    const int limit = std::min<int>(bands_[1].right, x + maxWidth_ + 2);
    if (limit <= x) return false;
    Rect16 rows;
    MakeRect16(&rows, x, stroke->top, limit, stroke->bottom);
    const int width = limit - x;
    if (static_cast<int>(widthProfile_.size()) < width + 1) widthProfile_.resize(width + 1);
    std::fill(widthProfile_.begin(), widthProfile_.begin() + width + 1, std::int16_t(0));
    int minimum, maximum, mean;
    image_->ColumnRunProfile(rows, &minimum, &maximum, &mean, widthProfile_.data());
    int right = -1;
    for (int c = 0; c < width; ++c) {
        const int next = c + 1 < width ? widthProfile_[c + 1] : 0;
        // The column past the last one counts as 0. With edgeRise_ 8, a profile of 30, 30, 28, 3
        // falls by 25 at c = 2, so the exclusive right side is x + 3.
        if (widthProfile_[c] - next >= edgeRise_) {
            right = x + c + 1;
            break;
        }
    }
    if (right < 0) return false;
    // the left edge moves left over columns inked across all the stroke's rows
    int left = x;
    while (left > 0 && left > x - maxWidth_) {
        int s = stroke->top, e = stroke->top;
        if (image_->FindColumnRun(left - 1, &s, &e) != 0 || s > stroke->top || e < stroke->bottom) break;
        --left;
    }
    const int w = right - left;
    if (w <= 0 || w >= maxWidth_) return false;
    stroke->left = static_cast<std::int16_t>(left);
    stroke->right = static_cast<std::int16_t>(right);
    return true;
}

// Compares the stroke's vertical distance to this stave with that to its neighbours, taking the
// staff lines at the stroke's middle column; a stroke reaching between the outer lines has
// distance 0. An equal distance loses to the stave above but wins against the one below, so a
// stroke midway between two staves is kept for the upper one alone.
bool CStemCandidateFinder::BelongsToStave(const Rect16& stroke) const {
    const int x = (stroke.left + stroke.right) / 2;
    auto distance = [&](const StaveRecord* stave) {
        std::int32_t ys[5];
        int at = x;
        page_->GetStaffLinesAt(&at, ys, *stave);
        if (stroke.bottom <= ys[0]) return ys[0] - stroke.bottom;
        if (stroke.top > ys[4]) return stroke.top - ys[4];
        return 0;
    };
    const int here = distance(staves_[1]);
    // a stroke as far from the stave above as from this one is the stave above's
    if (staves_[0] && here >= distance(staves_[0])) return false;
    if (staves_[2] && here > distance(staves_[2])) return false;
    return true;
}

bool CStemCandidateFinder::ClipBy(const RECT& r, Rect16* stroke) const {
    if (r.left >= stroke->right || stroke->left >= r.right || r.top >= stroke->bottom ||
        stroke->top >= r.bottom)
        return true;
    if (r.left <= stroke->left && r.right >= stroke->right && r.top <= stroke->top &&
        r.bottom >= stroke->bottom)
        return false;
    // Only the longer part sticking out of R survives, the upper one on a tie: a stroke at 100 to
    // 200 cut by R at 150 to 170 has 50 above and 30 below and becomes 100 to 150. When R spans
    // all the rows but not the full width, both parts are 0 and the cut leaves nothing, so the
    // stroke is rejected.
    const int above = std::max<int>(0, r.top - stroke->top);
    const int below = std::max<int>(0, stroke->bottom - r.bottom);
    if (above >= below)
        stroke->bottom = static_cast<std::int16_t>(std::min<int>(stroke->bottom, r.top));
    else
        stroke->top = static_cast<std::int16_t>(std::max<int>(stroke->top, r.bottom));
    return stroke->bottom - stroke->top > space_;
}

bool CStemCandidateFinder::ClipByManager(int manager, Rect16* stroke) const {
    if (!obstacles_) return true;
    const int n = obstacles_->ItemCount(manager);
    for (int i = 0; i < n; ++i)
        if (!ClipBy(obstacles_->Item(manager, i), stroke)) return false;
    // The claim is tested on what the items have left of the stroke, and IsClaimed replaces the
    // rectangle with the symbol's own before the cut.
    RECT claimed{stroke->left, stroke->top, stroke->right, stroke->bottom};
    if (obstacles_->IsClaimed(&claimed) && !ClipBy(claimed, stroke)) return false;
    return stroke->bottom - stroke->top > space_;
}

bool CStemCandidateFinder::ClipByGuitar(Rect16* stroke) const {
    return ClipByManager(IStemObstacles::kGuitar, stroke);
}
bool CStemCandidateFinder::ClipByClef(Rect16* stroke) const {
    return ClipByManager(IStemObstacles::kClef, stroke);
}

void CStemCandidateFinder::AddCandidate(const Rect16& stroke) {
    // Insert does not check the size of the list, so this test keeps it within kCapacity. A full
    // list also takes no merges.
    if (count_ >= kCapacity) return;
    for (int i = count_ - 1; i >= 0; --i)
        if (MergeInto(i, stroke)) return;
    Insert(stroke);
}

namespace {

bool Before(const Rect16& a, const Rect16& b) {
    return a.left < b.left || (a.left == b.left && a.top < b.top);
}

}  // namespace

// Shifts later entries up by one to keep the order by left, then top; an equal stroke goes after
// those already there.
void CStemCandidateFinder::Insert(const Rect16& stroke) {
    int i = count_;
    while (i > 0 && Before(stroke, list_[i - 1])) {
        list_[i] = list_[i - 1];
        --i;
    }
    list_[i] = stroke;
    ++count_;
}

void CStemCandidateFinder::Reorder(int i) {
    // The copy is needed because closing the gap overwrites the slot; Insert then restores the
    // count.
    const Rect16 r = list_[i];
    std::copy(list_.begin() + i + 1, list_.begin() + count_, list_.begin() + i);
    --count_;
    Insert(r);
}

bool CStemCandidateFinder::MergeInto(int existing, const Rect16& stroke) {
    Rect16& e = list_[existing];
    if (e.left >= stroke.right || stroke.left >= e.right || e.top >= stroke.bottom || stroke.top >= e.bottom)
        return false;
    const int larger = std::max(e.bottom - e.top, stroke.bottom - stroke.top);
    // Both ends must agree to within a fifth of the greater height: 100 to 200 and 110 to 195 give
    // 50 and 25 against 100, so the union is taken. Otherwise strokes with nearly the same sides
    // are joined in height alone, as pieces of one line.
    if (5 * std::abs(e.top - stroke.top) < larger && 5 * std::abs(e.bottom - stroke.bottom) < larger) {
        UnionRect16ByValue(&e, e, stroke);
    } else if (std::abs(e.left - stroke.left) <= 1 && std::abs(e.right - stroke.right) <= 1) {
        e.top = std::min(e.top, stroke.top);
        e.bottom = std::max(e.bottom, stroke.bottom);
    } else {
        return false;
    }
    // Growing the entry can change its place in the order, and the move makes the reference e
    // stale, so nothing may use it afterwards.
    Reorder(existing);
    return true;
}

// Compares neighbours in the ordered list and removes the contained one, so a container further
// away in the list does not count. Of two equal rectangles the earlier goes.
void CStemCandidateFinder::DropContained() {
    auto contains = [](const Rect16& outer, const Rect16& inner) {
        return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
               outer.bottom >= inner.bottom;
    };
    auto remove = [&](int i) {
        std::copy(list_.begin() + i + 1, list_.begin() + count_, list_.begin() + i);
        --count_;
    };
    int i = 0;
    while (i + 1 < count_) {
        if (contains(list_[i + 1], list_[i]))
            remove(i);
        else if (contains(list_[i], list_[i + 1]))
            // the same rectangle meets its new successor next
            remove(i + 1);
        else
            ++i;
    }
}
