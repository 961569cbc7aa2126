// The sign recogniser: bands, their segmentation into candidate boxes, and the recognition of the
// boxes alone and in pairs.
#include "recognition/locate/sign_recognizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/stemless_notes.h"
#include "recognition/locate/symbol_matcher.h"
#include "recognition/stems/whole_note_recognizer.h"
#include "recognition/symbols/loc_exc.h"
#include "recognition/symbols/rest_recognizer.h"

namespace {

Rect16 Union(const Rect16& a, const Rect16& b) {
    Rect16 out;
    out.left = std::min(a.left, b.left);
    out.top = std::min(a.top, b.top);
    out.right = std::max(a.right, b.right);
    out.bottom = std::max(a.bottom, b.bottom);
    return out;
}

// Whether A lies wholly inside B, edges included.
bool Inside(const Rect16& a, const Rect16& b) {
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

RECT ToRect(const Rect16& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Vectors that cannot grow end the run with the recogniser's own error.
template <class T>
void Grow(std::vector<T>* v, std::size_t count) {
    // Only ever enlarges: a vector that is long enough keeps its size and its old contents, so
    // callers clear the part they are about to fill.
    try {
        if (v->size() < count) v->resize(count);
    } catch (const std::bad_alloc&) {
        throw CLocLostLocalizerAllocateError();
    }
}

}  // namespace

CSignRecognizer::CSignRecognizer(const CRleImage& rle, CPageRecognizer& page, const StaveList* staves,
                                 CLocContainer& container, CStemlessNoteList* stemless)
    : rle_(rle),
      page_(page),
      staves_(staves),
      width_(rle.Page().width),
      height_(rle.Page().height),
      container_(container),
      stemless_(stemless) {
    Grow(&bandProfile_, std::size_t(std::max(width_, 1)));
    try {
        boxes_.reserve(std::size_t(kFirstCapacity));
    } catch (const std::bad_alloc&) {
        throw CLocLostLocalizerAllocateError();
    }
}

CSignRecognizer::~CSignRecognizer() = default;

// All bands are segmented before any box is recognised. Boxes of neighbouring bands can so merge
// first, and a rest can look for its upper hooks among the boxes of the whole page.
int CSignRecognizer::Run() {
    ScanBands();
    RecognizeAll();
    return 0;
}

// ---------------------------------------------------------------- bands

void CSignRecognizer::ScanBands() {
    // N staves give 2n + 1 bands, odd ones over a stave and even ones over a gap. With two staves:
    // 0 above the first, 1 the first, 2 between them, 3 the second, 4 below the last.
    const int n = staves_ ? std::min(staves_->count, kMaxStaves) : 0;
    if (n <= 0) return;
    auto heightAt = [](const StaveRecord& s) { return s.columns[0].y[4] - s.columns[0].y[0]; };
    // The higher of the two ends, as the lower one is taken for the bottom, so that a sloping
    // stave fits between them.
    auto topOf = [](const StaveRecord& s) { return std::min(s.columns[0].y[0], s.Last().y[0]); };
    auto bottomOf = [](const StaveRecord& s) { return std::max(s.columns[0].y[4], s.Last().y[4]); };
    for (int band = 0; band <= 2 * n; ++band) {
        const int k = band / 2;
        int left = 0, right = 0, top = 0, bottom = 0, h = 0;
        if (band % 2 == 1) {
            if (!(flags_ & kStaveBands)) continue;
            const StaveRecord& s = staves_->staves[k];
            if (s.columnCount <= 0) continue;
            left = s.startX;
            right = s.endX;
            h = heightAt(s);
            // Half a stave height is added on both sides: a level stave from 200 to 280 gives the
            // band 160 to 320. It overlaps the gap bands, so the same ink may be boxed twice;
            // AddCandidate joins such boxes.
            top = topOf(s) - (h >> 1);
            bottom = bottomOf(s) + (h >> 1);
        } else {
            if (!(flags_ & kGapBands)) continue;
            if (k == 0) {
                const StaveRecord& s = staves_->staves[0];
                if (s.columnCount <= 0) continue;
                left = s.startX;
                right = s.endX;
                top = 0;
                bottom = topOf(s);
                h = heightAt(s);
            } else if (k < n) {
                const StaveRecord& a = staves_->staves[k - 1];
                const StaveRecord& b = staves_->staves[k];
                if (a.columnCount <= 0 || b.columnCount <= 0) continue;
                left = std::min(a.startX, b.startX);
                right = std::max(a.endX, b.endX);
                top = bottomOf(a);
                bottom = topOf(b);
                h = (heightAt(a) + heightAt(b)) / 2;
            } else {
                const StaveRecord& s = staves_->staves[n - 1];
                if (s.columnCount <= 0) continue;
                left = s.startX;
                right = s.endX;
                top = bottomOf(s);
                bottom = height_;
                h = heightAt(s);
            }
        }
        // Clipped to the page. Where two staves leave no gap between them, bottom is not below top
        // and SegmentBand returns at once.
        top = std::max(top, 0);
        SegmentBand(std::max(left, 0), top, std::min(right, width_), std::min(bottom, height_), h);
    }
}

// One buffer for each cutting step: 0 for the first row cut, 1 for the column cut, 2 for the
// second row cut. The pointer holds only until the same buffer has to grow.
std::int16_t* CSignRecognizer::Segmentation(int which, int count) {
    Grow(&segmentation_[which], std::size_t(std::max(count, 1)));
    return segmentation_[which].data();
}

std::vector<std::pair<int, int>> CSignRecognizer::Runs(const std::int16_t* profile, int count,
                                                       int threshold) {
    // Half-open runs. A run needs a value above the threshold to start but goes on while values
    // are at least equal to it: 0 1 2 1 1 0 3 with threshold 1 gives (2, 5) and (6, 7).
    std::vector<std::pair<int, int>> runs;
    int i = 0;
    while (i < count) {
        if (profile[i] <= threshold) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < count && profile[end] >= threshold) ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

// Finds column spans by pairing rises and falls of the ink profile, then hands each to CutRows. H
// is the stave height of the band and bounds how wide a span may be.
void CSignRecognizer::SegmentBand(int left, int top, int right, int bottom, int h) {
    if (right <= left || bottom <= top) return;
    const int n = right - left;
    Grow(&bandProfile_, std::size_t(n));
    Rect16 band;
    MakeRect16(&band, left, top, right, bottom);
    int mn = 0, mx = 0, mean = 0;
    std::fill(bandProfile_.begin(), bandProfile_.begin() + n, std::int16_t(0));
    rle_.ColumnRunProfile(band, &mn, &mx, &mean, bandProfile_.data());

    // The change from each column to the next, rises gathered on their first column and falls on
    // their last.
    std::vector<int> d(std::size_t(n), 0);
    // An entry belongs to the column before the change. The last column has no successor and stays
    // 0, so ink running up to the right edge gets no fall there.
    for (int i = 0; i + 1 < n; ++i)
        d[std::size_t(i)] = bandProfile_[std::size_t(i) + 1] - bandProfile_[std::size_t(i)];
    for (int i = 0; i < n;) {
        if (d[std::size_t(i)] == 0) {
            ++i;
            continue;
        }
        const bool rise = d[std::size_t(i)] > 0;
        int j = i, sum = 0;
        while (j < n && d[std::size_t(j)] != 0 && (d[std::size_t(j)] > 0) == rise) {
            sum += d[std::size_t(j)];
            d[std::size_t(j)] = 0;
            ++j;
        }
        // The profile 0 0 3 8 8 2 0 has the changes 0 3 5 0 -6 -2 0, which become a rise of 8 at
        // column 1 and a fall of -8 at column 5.
        d[std::size_t(rise ? i : j - 1)] = sum;
        i = j;
    }

    // Each rise of more than 3 pixels with the fall that best balances it makes a column span;
    // the span keeps both the rise's and the fall's column.
    const int limit = h / 2;
    for (int b = 0; b < n;) {
        if (d[std::size_t(b)] <= 3) {
            ++b;
            continue;
        }
        // The running sum is the profile's height over its level before the rise, so the best fall
        // is the one that brings it closest to that level. On a tie the earliest wins, which keeps
        // the span narrow. With h = 80 the fall must come within 39 columns.
        int run = d[std::size_t(b)], best = INT_MAX, end = b;
        for (int j = b + 1; j < n && j - b <= limit - 1; ++j) {
            run += d[std::size_t(j)];
            if (d[std::size_t(j)] < 0 && std::abs(run) < best) {
                best = std::abs(run);
                end = j;
            }
        }
        // Without a fall, end is still b and nothing is cut; spans of only two columns are dropped
        // as well.
        if (end - b > 1) {
            Rect16 span;
            MakeRect16(&span, left + b, top, left + end + 1, bottom);
            CutRows(span, 1);
        }
        // The search resumes just past the span's middle, not its end, so that a symbol starting
        // inside the span is still found: a span from 10 to 20 continues at 17. The addition of 2
        // guarantees progress when no fall was found.
        b = (b + end) / 2 + 2;
    }
}

// Level 1 passes its row runs to CutColumns, which comes back here with level 2; level 2 files the
// boxes and so ends the recursion. Each pass trims the box closer to the ink.
void CSignRecognizer::CutRows(const Rect16& span, int level) {
    const int count = span.bottom - span.top;
    std::int16_t* rows = Segmentation(level == 1 ? 0 : 2, count);
    int mn = 0, mx = 0, mean = 0;
    std::fill(rows, rows + count, std::int16_t(0));
    rle_.RowRunProfile(span, &mn, &mx, &mean, rows);
    for (const auto& [start, end] : Runs(rows, count, 1)) {
        Rect16 box;
        MakeRect16(&box, span.left, span.top + start, span.right, span.top + end);
        if (level == 1)
            CutColumns(box);
        else
            AddCandidate(box);
    }
}

void CSignRecognizer::CutColumns(const Rect16& box) {
    const int count = box.right - box.left;
    std::int16_t* columns = Segmentation(1, count);
    int mn = 0, mx = 0, mean = 0;
    std::fill(columns, columns + count, std::int16_t(0));
    rle_.ColumnRunProfile(box, &mn, &mx, &mean, columns);
    const int minimum = count > 0 ? *std::min_element(columns, columns + count) : 0;
    // The lowest column serves as the base level. With a minimum of 3 a part starts at a column of
    // 6 or more and lasts while columns are at least 5. A box whose columns differ by no more than
    // 2 yields no part and is dropped.
    for (const auto& [start, end] : Runs(columns, count, minimum + 2)) {
        Rect16 part;
        MakeRect16(&part, box.left + start, box.top, box.left + end, box.bottom);
        CutRows(part, 2);
    }
}

// A corner of either box within the other is enough, edges included: a box ending at 20 and one
// starting at 20 overlap if their rows do.
bool CSignRecognizer::Overlaps(const Rect16& a, const Rect16& b) {
    auto corner = [](const Rect16& r, const Rect16& in) {
        auto inside = [&](int x, int y) {
            return x >= in.left && x <= in.right && y >= in.top && y <= in.bottom;
        };
        return inside(r.left, r.top) || inside(r.right, r.top) || inside(r.left, r.bottom) ||
               inside(r.right, r.bottom);
    };
    return corner(a, b) || corner(b, a);
}

// Keeps the stored boxes free of overlaps as judged by Overlaps. Each union may reach boxes that
// the smaller one missed, so the search starts over after every merge; it ends because each round
// takes one box out of the list.
void CSignRecognizer::AddCandidate(Rect16 box) {
    for (;;) {
        int found = -1;
        for (int i = int(boxes_.size()) - 1; i >= 0; --i)
            if (Overlaps(boxes_[std::size_t(i)].rect, box)) {
                found = i;
                break;
            }
        if (found < 0) break;
        box = Union(box, boxes_[std::size_t(found)].rect);
        // The last box fills the hole, so the order of boxes_ means nothing.
        boxes_[std::size_t(found)] = boxes_.back();
        boxes_.pop_back();
    }
    if (int(boxes_.size()) >= capacity_) {
        capacity_ += kGrowth;
        try {
            boxes_.reserve(std::size_t(capacity_));
        } catch (const std::bad_alloc&) {
            throw CLocLostLocalizerAllocateError();
        }
    }
    boxes_.push_back(Box{box, false});
}

// ---------------------------------------------------------------- recognition

int CSignRecognizer::NearestStave(const Rect16& box) const {
    // Beside a stave the distance counts to the middle of its nearer end; between the ends only
    // the height counts, against the mean of both middles. Squares are compared, and the earlier
    // stave wins a tie. The answer is -1 when no stave has columns.
    const int n = staves_ ? std::min(staves_->count, kMaxStaves) : 0;
    const long long cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int nearest = -1;
    long long best = 0;
    for (int s = 0; s < n; ++s) {
        const StaveRecord& r = staves_->staves[s];
        if (r.columnCount <= 0) continue;
        const StaveColumn &a = r.columns[0], &z = r.Last();
        const long long ya = (a.y[0] + a.y[4]) / 2, yz = (z.y[0] + z.y[4]) / 2;
        long long d;
        if (cx < a.x)
            d = (cx - a.x) * (cx - a.x) + (cy - ya) * (cy - ya);
        else if (cx > z.x)
            d = (cx - z.x) * (cx - z.x) + (cy - yz) * (cy - yz);
        else
            d = (cy - (ya + yz) / 2) * (cy - (ya + yz) / 2);
        if (nearest < 0 || d < best) {
            nearest = s;
            best = d;
        }
    }
    return nearest;
}

bool CSignRecognizer::TryRest(Rect16* box, int stave, int self) {
    Rect16 tried = *box, kept = *box;
    int code = 0, value = 0, last = 0, joined = -1;
    bool found = false;
    // Each round that succeeds is remembered before a larger box is tried. If the union with a box
    // above is refused, the rest keeps the rectangle and code of the round before, and that box
    // stays free for others.
    while (rests_->Classify(&tried, stave, &code, &value)) {
        found = true;
        kept = tried;
        last = code;
        if (joined >= 0) boxes_[std::size_t(joined)].used = true;
        if (code < kRestEighth || code > kRestThirtySecond) break;
        // A flag rest's upper hooks may have come as a box of their own just above it.
        const int w = kept.right - kept.left, h = kept.bottom - kept.top;
        int above = -1;
        for (int k = 0; k < int(boxes_.size()); ++k) {
            const Box& o = boxes_[std::size_t(k)];
            if (k == self || o.used) continue;
            const Rect16& r = o.rect;
            // The gap must be under half the rest's height, and each side may stick out by up to
            // half its width. For a rest 20 wide and 40 high that means a gap of at most 19 and an
            // overhang of at most 10.
            if (r.bottom <= kept.top && 2 * (kept.top - r.bottom) < h && 2 * r.left >= 2 * kept.left - w &&
                2 * r.right <= 2 * kept.right + w) {
                above = k;
                break;
            }
        }
        if (above < 0) break;
        tried = Union(kept, boxes_[std::size_t(above)].rect);
        joined = above;
    }
    if (!found) return false;
    *box = kept;
    container_.GetStaveStems(stave);
    container_.Rests().AddRestItem(stave, ToRect(kept), last);
    return true;
}

// The recognisers are tried in a fixed order and the first to accept takes the box. BOX is
// rewritten for a rest or an arpeggio, whose rectangle may differ from the candidate's. True means
// that the box is used up, not always that a symbol was filed.
bool CSignRecognizer::RecognizeCandidate(Rect16* box, int self) {
    const int stave = NearestStave(*box);
    if (stave < 0) return false;
    if ((flags_ & kRests) && rests_) {
        try {
            if (TryRest(box, stave, self)) return true;
        } catch (CLocExc* e) {
            // A box that raises an error counts as taken, so neither the later recognisers nor the
            // pair pass try it again.
            delete e;
            return true;
        }
    }
    if ((flags_ & kWholeNotes) && wholeNotes_) {
        CLocStemTable* table = container_.StemTableAt(stave);
        if (table && table->Params().IsSetUp()) {
            try {
                int value = 0;
                if (wholeNotes_->Recognize(ToRect(*box), stave, &value, table->Params())) {
                    if (stemless_) stemless_->AddHeads(stave, *wholeNotes_);
                    return true;
                }
            } catch (CLocExc* e) {
                delete e;
                return true;
            } catch (CLocExc_BadNum* e) {
                delete e;
                return true;
            }
        }
    }
    if (flags_ & kArpeggios) {
        CLocStemTable* table = container_.StemTableAt(stave);
        const int H = table ? table->Params().Height() : 0;
        // Tested on a copy, so that a refused line leaves the box as it was for the matcher.
        Rect16 line = *box;
        if (page_.IsWavyLine(&line, profile_.data(), int(profile_.size()), H / 4)) {
            container_.Arpeggios().AddBox(line.left, line.top, line.right, line.bottom, stave);
            *box = line;
            return true;
        }
    }
    if ((flags_ & kSymbols) && matcher_) return matcher_->Match(ToRect(*box), stave);
    return false;
}

void CSignRecognizer::RecognizeAll() {
    // Both buffers get their full size before the recognisers receive raw pointers into them;
    // growing them while a recogniser is alive could leave it with a dangling pointer.
    Grow(&profile_, std::size_t(std::max(width_, height_)) + 16);
    Grow(&wholeProfile_, std::size_t(std::max(width_, height_)) + 16);
    if (flags_ & kRests) {
        rests_ = std::make_unique<CRestRecognizer>();
        rests_->Bind(&rle_, &page_, profile_.data(), int(profile_.size()));
    }
    if (flags_ & kWholeNotes) {
        wholeNotes_ = std::make_unique<CWholeNoteRecognizer>();
        wholeNotes_->Init(&rle_, &page_, staves_, wholeProfile_.data(), &container_);
    }
    if (flags_ & kSymbols) matcher_ = std::make_unique<CSymbolMatcher>(rle_, page_, container_);
    const int n = staves_ ? std::min(staves_->count, kMaxStaves) : 0;
    double spacing = 0;
    for (int s = 0; s < n; ++s) spacing += staves_->staves[s].spacing;
    meanSpacing_ = n > 0 ? spacing / n : 0;

    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        Box& box = boxes_[i];
        // A box may be used before its turn, when an earlier rest took it as its hooks.
        if (box.used || box.rect.right == box.rect.left || box.rect.bottom == box.rect.top) continue;
        Rect16 rect = box.rect;
        if (RecognizeCandidate(&rect, int(i))) {
            boxes_[i].rect = rect;
            boxes_[i].used = true;
        }
    }
    if (flags_ & kPairs) {
        for (std::size_t i = 0; i < boxes_.size();) {
            if (boxes_[i].used) {
                // The index stays where it is, because the box moved in from the end has not been
                // looked at yet.
                boxes_[i] = boxes_.back();
                boxes_.pop_back();
            } else {
                ++i;
            }
        }
        PairPass();
    }
    matcher_.reset();
    wholeNotes_.reset();
    rests_.reset();
}

void CSignRecognizer::PairPass() {
    // Limits the pair's common box in both directions: with a mean spacing of 20, two boxes are
    // tried together only if their union is at most 80 wide and 80 high.
    const double most = 4 * meanSpacing_;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes_.size() && !boxes_[i].used; ++j) {
            if (boxes_[j].used) continue;
            const Rect16 &a = boxes_[i].rect, &b = boxes_[j].rect;
            // The union of nested boxes is just the outer one, which has already been refused on
            // its own.
            if (Inside(a, b) || Inside(b, a)) continue;
            const Rect16 both = Union(a, b);
            const int w = both.right - both.left, h = both.bottom - both.top;
            if (w > most || h > most || w == 0 || h == 0) continue;
            Rect16 taken = both;
            if (!RecognizeCandidate(&taken)) continue;
            boxes_[i].used = boxes_[j].used = true;
            // Boxes inside the pair's union or the accepted rectangle are treated as parts of the
            // same symbol and must not form pairs of their own.
            for (Box& other : boxes_)
                if (!other.used && (Inside(other.rect, both) || Inside(other.rect, taken))) other.used = true;
        }
    }
}
