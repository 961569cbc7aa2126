// The barline stage of a page: each stave's column threshold, the strokes in the gaps between
// the staves of a system, the barlines traced through whole systems or verified stave by stave,
// their width classes, and repeat dots beside close pairs.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/interaction.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/profile_scans.h"
#include "recognition/recognition_ui.h"

// GetBarlines runs the stage in a fixed order: ink thresholds, strokes between joined staves,
// their alignment and grouping, then each stave's own verification, with merging, alignment and
// width voting at a system's last stave. Candidates are runs of columns whose profile reaches a
// threshold; FindProfilePeaks puts them in the shared peaks_ buffer, so one scan's peaks must be
// used up before the next. Lists start at record 1, Count() is one past the last, and a record of
// kind 0 is a rejected candidate that still takes a slot. CompactAndPairBarlines drops those only
// after the voting, which compares staves by record index.
Rect16 CPageRecognizer::StaveRectangle(const StaveRecord& stave) const {
    const StaveColumn& a = stave.columns[0];
    const StaveColumn& b = stave.columns[std::max(0, stave.columnCount - 1)];
    Rect16 rect;
    // Both end columns are compared because a tilted stave has its highest and lowest line ends on
    // opposite sides. The extra four spacings on the left bring in marks that stand before the
    // stave's start, and the clamps keep the box on the page.
    MakeRect16(&rect, std::max(0, a.x - 4 * stave.spacing), std::max(0, std::min(a.y[0], b.y[0]) - unit_),
               std::min(Width(), stave.endX + 2 * stave.spacing),
               std::min(Height(), std::max(a.y[4], b.y[4]) + unit_));
    return rect;
}

// The result is at least 2 whatever the scan finds. The default stands when the rectangle is
// empty, is 2000 rows or taller, or yields no projection.
int CPageRecognizer::StaveColumnThreshold(const StaveRecord& stave, std::int16_t* work,
                                          std::int16_t* histogram) const {
    const int fallback = (unit_ & ~1) < 4 ? 2 : unit_ / 2;
    const Rect16 rect = StaveRectangle(stave);
    if (IsRectEmpty16(rect) || rect.bottom - rect.top >= 2000) return fallback;
    int minimum = 0, maximum = 0, mean = 0;
    rle_.ColumnRunProfile(rect, &minimum, &maximum, &mean, work);
    if (rle_.VerticalProjection(rect, work, histogram) <= 0) return fallback;
    // The threshold is the level just above the ink of most columns: the bin after the first
    // strong bin of the histogram, taken with the tallest bin as reference. Most columns of a
    // stave cross only its five lines, so that is the ink of the lines; a level the histogram
    // cannot give, or one beyond two spacings (no stave has lines that heavy), keeps the default.
    const int level = HistogramLevel(histogram);
    if (level < 2 || level >= rect.bottom - rect.top || level > 2 * stave.spacing) return fallback;
    return std::max(fallback, level);
}

// Each run of columns at or above the threshold becomes a pair from peaks[2] on: its page x and
// its width. With rect.left at 100 and columns 5 to 7 strong, the pair is 105 and 3. The return
// value, like peaks[0], counts values and not runs, so callers halve it. At most 99 runs are kept,
// so peaks needs room for 200 values.
int CPageRecognizer::FindProfilePeaks(int threshold, const Rect16& rect, const std::int16_t* profile,
                                      std::int16_t* peaks) const {
    const int n = rect.right - rect.left;
    int count = 0;
    for (int c = 0; c < n && count < 99; ++c) {
        if (profile[c] < threshold) continue;
        const int start = c;
        while (c < n && profile[c] >= threshold) ++c;
        peaks[2 + 2 * count] = static_cast<std::int16_t>(rect.left + start);
        peaks[3 + 2 * count] = static_cast<std::int16_t>(c - start);
        ++count;
    }
    peaks[0] = static_cast<std::int16_t>(2 * count);
    peaks[1] = 0;
    return 2 * count;
}

// Returns 0 when a table is missing or the work memory cannot be had or released, otherwise 1. In
// the release case the barline lists are already filled.
int CPageRecognizer::GetBarlines() {
    if (!staves_ || !barlines_ || !gapStrokes_) return 0;
    // 16 bytes a byte of a row: a 16-bit value for every column of the page
    const SIZE_T bytes = static_cast<SIZE_T>(std::max<int>(desc_.stride, 1)) * 16;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* work = handle ? static_cast<std::int16_t*>(GlobalLock(handle)) : nullptr;
    if (!work) {
        if (handle) GlobalFree(handle);
        ly::NotifyRecognitionError(kBarlinesTextMemory, kSystemsCaptionError, MB_OK | MB_ICONERROR);
        return 0;
    }
    const int n = staves_->count, unit = unit_;
    StaveRecord* staves = staves_->staves;
    std::vector<std::int16_t> histogram(static_cast<std::size_t>(Height()) + 16);
    for (int s = 0; s < kMaxStaves; ++s) {
        BarlinesOf(s)->Reset();
        GapStrokesOf(s)->Reset();
    }
    alignTolerance_ = 5 * unit;

    // column thresholds
    for (int s = 0; s < n; ++s)
        staves[s].columnThreshold = StaveColumnThreshold(staves[s], work, histogram.data());

    // strokes crossing the gap above each stave joined to the one above
    for (int k = 1; k < n; ++k) {
        StaveRecord& lo = staves[k];
        const StaveRecord& up = staves[k - 1];
        // A gap's strokes are filed under its lower stave. A stave not joined to the one above
        // keeps the empty list it was reset to.
        if (!(lo.barlineGroup & kGroupPrevious) || lo.columnCount <= 0 || up.columnCount <= 0) continue;
        SetCurrentStave(k);
        const Rect16 stave = StaveRectangle(lo);
        const int sp = lo.spacing;
        const int upperLow = std::max(up.columns[0].y[4], up.Last().y[4]);
        const int lowerHigh = std::min(lo.columns[0].y[0], lo.Last().y[0]);
        int top = std::max(0, std::min(up.columns[0].y[4], up.Last().y[4]) - unit);
        int bottom = std::min(Height(), std::max(lo.columns[0].y[0], lo.Last().y[0]) + unit);
        // On finer scans a tall gap is trimmed at both ends but stays taller than four spacings.
        // The second cut uses the top already moved, so the two differ: with sp 10, top 100 and
        // bottom 180, top becomes 110 and bottom 173.
        if (resolution_ > 192 && lowerHigh - upperLow > 2 * sp && bottom - top > 4 * sp) {
            top += (bottom - 4 * sp - top) >> 2;
            bottom -= (bottom - 4 * sp - top) >> 2;
        }
        Rect16 gap;
        MakeRect16(&gap, stave.left, top, stave.right, bottom);
        if (IsRectEmpty16(gap)) continue;
        int minimum = 0, maximum = 0, mean = 0;
        rle_.ColumnRunProfile(gap, &minimum, &maximum, &mean, work);
        const int h = gap.bottom - gap.top;
        // Finer scans need a profile of half the gap's height, coarser ones the average of that
        // half and the profile's mean: height 60 and mean 10 give 30 and 20.
        const int peaks =
            FindProfilePeaks(resolution_ > 192 ? h / 2 : (h / 2 + mean) / 2, gap, work, peaks_) / 2;
        BarlineList& list = *GapStrokesOf(k);
        int index = 1, p = 0;
        auto classify = [&](BarlineRecord* record) {
            record->top = gap.top;
            record->bottom = gap.bottom;
            return ClassifyGapStroke(p, index, sp, record);
        };
        const int start = lo.startX;
        // Peaks that end at least half a unit before the stave's start each take a slot, but only
        // codes 2 and 4 give them a kind.
        for (; p < peaks && index < BarlineList::kRecords &&
               peaks_[2 + 2 * p] + peaks_[3 + 2 * p] <= start - unit / 2;
             ++p, ++index) {
            const int code = classify(&list[index]);
            list[index].kind = code == 4 || code == 2 ? kGapBraceStroke : 0;
        }
        // The peak at the stave's start is kept whatever its code, as 0 is turned into 1. One that
        // is too wide is first cut to a window around the start: unit 4 and start 200 make it x
        // 196, width 8.
        if (p < peaks && index < BarlineList::kRecords && peaks_[2 + 2 * p] <= start + unit) {
            const int w0 = std::max(6, 2 * unit);
            if (peaks_[3 + 2 * p] > w0) {
                peaks_[2 + 2 * p] = static_cast<std::int16_t>(start - (w0 + 1) / 2);
                peaks_[3 + 2 * p] = static_cast<std::int16_t>(w0);
            }
            const int code = classify(&list[index]);
            list[index].kind = static_cast<std::uint16_t>(code ? code : 1);
            ++index;
            ++p;
        }
        // Beyond the start only an accepted stroke moves index on, so the next peak reuses a
        // rejected one's slot, and the last such slot is cleared after the loop.
        for (; p < peaks && index < BarlineList::kRecords; ++p) {
            if (peaks_[3 + 2 * p] >= sp) continue;
            const int code = classify(&list[index]);
            list[index].kind = static_cast<std::uint16_t>(code);
            if (code != 0 && list[index].left > start + unit) ++index;
        }
        if (index < BarlineList::kRecords) list[index] = BarlineRecord{};
        list.SetCount(index);
        // Above 2 means at least two records, since slot 0 is not used; a single stroke does not
        // mark the staves as continuing.
        if (index > 2) {
            staves[k - 1].barlinePass |= kPassContinuesBelow;
            lo.barlinePass |= kPassContinuesAbove;
        }
    }

    AlignGapStrokes();
    GroupSystemBarlines();

    // barlines stave by stave
    int first = 0;
    for (int s = 0; s < n; ++s) {
        StaveRecord& st = staves[s];
        if (!(st.systemLinks & kStaveJoinsPrevious)) first = s;
        SetCurrentStave(s);
        if (st.columnCount > 0 && !(st.barlinePass & kPassSystemDone))
            VerifyStaveBarlines(s, work, BarlinesOf(s));
        if (st.systemLinks & kStaveJoinsNext) continue;
        // The barlines the system pass traced through the gaps are the stave's; its own
        // verification adds those that do not cross a gap (an engraver may join only some bars of
        // a system) where a neighbouring stave of the system found one at the same place too.
        std::vector<BarlineList> own(static_cast<std::size_t>(s - first + 1), BarlineList{});
        auto traced = [&](int z) {
            return staves[z].columnCount > 0 && (staves[z].barlinePass & kPassSystemDone);
        };
        // All the fresh lists are filled before any is confirmed, because holds looks at the stave
        // below as well as the one above. They are kept apart so that the traced records stay
        // untouched until the merge.
        for (int z = first; z <= s; ++z) {
            BarlineList& list = own[static_cast<std::size_t>(z - first)];
            list.Reset();
            if (!traced(z)) continue;
            SetCurrentStave(z);
            VerifyStaveBarlines(z, work, &list);
        }
        auto holds = [&](int z, int x) {
            if (z < first || z > s || !traced(z)) return false;
            const BarlineList& list = own[static_cast<std::size_t>(z - first)];
            for (int i = 1; i < list.Count(); ++i)
                if (list[i].kind != 0 && std::abs(list[i].left - x) < 2 * unit) return true;
            return false;
        };
        for (int z = first; z <= s; ++z) {
            if (!traced(z)) continue;
            BarlineList confirmed{};
            confirmed.Reset();
            const BarlineList& list = own[static_cast<std::size_t>(z - first)];
            for (int i = 1; i < list.Count(); ++i)
                if (list[i].kind != 0 && (holds(z - 1, list[i].left) || holds(z + 1, list[i].left))) {
                    confirmed[confirmed.Count()] = list[i];
                    confirmed.SetCount(confirmed.Count() + 1);
                }
            MergeBarlines(BarlinesOf(z), confirmed);
        }
        AlignSystemBarlines(first, s + 1);
        ClassifyBarlineWidths(first, s + 1);
    }

    CompactAndPairBarlines();
    FindStaveGroupMarks();
    SetCurrentStave(0);
    // GlobalUnlock returns zero once the single lock is gone and GlobalFree returns null on
    // success, so a nonzero result from either is a failure.
    const BOOL stillLocked = GlobalUnlock(handle);
    if (GlobalFree(handle) != nullptr || stillLocked) {
        ly::NotifyRecognitionError(kStaffTextMemory, 0, MB_OK | MB_ICONERROR);
        return 0;
    }
    return 1;
}

// Peaks are taken from left to right in three zones: before the stave's start, at it, and beyond
// it. The loops share p and index, so each goes on where the one before stopped.
void CPageRecognizer::VerifyStaveBarlines(int s, std::int16_t* work, BarlineList* target) {
    const StaveRecord& st = staves_->staves[s];
    const int unit = unit_;
    const Rect16 rect = StaveRectangle(st);
    const int t = st.columnThreshold, sp = st.spacing;
    int minimum = 0, maximum = 0, mean = 0;
    rle_.ColumnRunProfile(rect, &minimum, &maximum, &mean, work);
    // A barline column must hold nearly twice the ink level of the stave's own lines: t = 16 gives
    // 30. Finer scans also ask for at least two spacings.
    int threshold = 2 * t - (t >> 3);
    if (resolution_ > 192) threshold = std::max(threshold, 2 * sp);
    const int peaks = FindProfilePeaks(threshold, rect, work, peaks_) / 2;
    if (peaks == 0) return;  // the list stays as it was
    const int tolerance = t / 8 + sp;
    const int start = st.startX;
    const bool multi = (st.systemLinks & (kStaveJoinsNext | kStaveJoinsPrevious)) != 0;
    BarlineList& list = *target;
    int index = 1, p = 0;
    for (;
         p < peaks && index < BarlineList::kRecords && peaks_[2 + 2 * p] <= start - (unit + 2) / 4 - 2 * unit;
         ++p, ++index) {
        list[index] = BarlineRecord{};  // a rejected candidate's record holds what was measured, or nothing
        if (peaks_[3 + 2 * p] < 1000) VerifyBarline(p, index, tolerance, &list[index]);
        list[index].kind = 0;
    }
    // A peak four units wide or more ends this loop too; the next loop then skips it and carries
    // on.
    for (; p < peaks && index < BarlineList::kRecords && peaks_[2 + 2 * p] < start + unit + unit / 2 &&
           peaks_[3 + 2 * p] < 4 * unit;
         ++p) {
        const int code = VerifyBarline(p, index, tolerance, &list[index]);
        if (code == 0) continue;
        if (code == 1) {
            list[index].kind = kBarStartMark;
        } else {
            list[index].kind = kBarOpening;
            // Too wide for a single line, so the measured record is replaced by one written from
            // the stave's start and the unit.
            if (peaks_[3 + 2 * p] > 2 * unit) WriteBarlineRecord(&list[index], start, unit);
        }
        ++index;
    }
    for (; p < peaks && index < BarlineList::kRecords; ++p) {
        if (peaks_[3 + 2 * p] >= 4 * unit) continue;
        const int kind = multi ? VerifyBarline(p, index, tolerance, &list[index])
                               : VerifyLoneStaveBarline(p, index, tolerance, &list[index]);
        list[index].kind = static_cast<std::uint16_t>(kind);
        if (kind != 0) ++index;
    }
    if (index < BarlineList::kRecords) list[index] = BarlineRecord{};
    list.SetCount(index);
}

// The list must be ordered by left edge, as a new record goes right after the last one that starts
// before it. A record less than two units from one already present, including those just added,
// counts as the same barline and is dropped: with unit 4 and a barline at 100, one at 107 is
// dropped and one at 108 goes in.
void CPageRecognizer::MergeBarlines(BarlineList* list, const BarlineList& more) const {
    for (int i = 1; i < more.Count() && list->Count() < BarlineList::kRecords; ++i) {
        const BarlineRecord& r = more[i];
        if (r.kind == 0) continue;
        int at = 1;
        bool near = false;
        for (int j = 1; j < list->Count(); ++j) {
            near |= std::abs((*list)[j].left - r.left) < 2 * unit_;
            if ((*list)[j].left < r.left) at = j + 1;
        }
        if (!near) list->Insert(at, r);
    }
}

// Widths from all staves of the system are gathered into classes, close classes are fused, and the
// two most numerous decide whether thick and thin can be told apart. Each record index is then put
// to a vote, so one badly measured stave does not set the kind. Returns the number of classes
// left.
int CPageRecognizer::ClassifyBarlineWidths(int first, int end) {
    struct WidthClass {
        int mean, count;
    };
    std::vector<WidthClass> classes;
    // From unit 3 up a width may differ from the class mean by one pixel; below that it must match
    // exactly.
    const int t0 = std::clamp((unit_ + 1) / 2, 1, 2);
    int longest = 1;
    for (int s = first; s < end; ++s) {
        const BarlineList& list = *BarlinesOf(s);
        longest = std::max(longest, list.Count());
        for (int i = 1; i < list.Count(); ++i) {
            if (list[i].kind == 0) continue;
            const int width = list[i].right - list[i].left;
            auto it = std::find_if(classes.begin(), classes.end(),
                                   [&](const WidthClass& c) { return std::abs(c.mean - width) < t0; });
            if (it != classes.end()) {
                // The running mean is rounded to the nearest pixel: width 5 joining a class of
                // mean 4 and count 1 gives (5 + 4 + 1) / 2 = 5.
                it->mean = (width + it->count * it->mean + (it->count + 1) / 2) / (it->count + 1);
                ++it->count;
                continue;
            }
            // With ten classes the least numerous makes room, the latest one on a tie, and its
            // widths lose their say in the split.
            if (classes.size() == 10) {
                std::size_t smallest = 0;
                for (std::size_t c = 1; c < classes.size(); ++c)
                    if (classes[c].count <= classes[smallest].count) smallest = c;
                classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(smallest));
            }
            classes.push_back({width, 1});
        }
    }
    const int t1 = std::clamp(unit_ - (unit_ + 2) / 4, 2, 3);
    // the most and second most numerous classes (the earlier one on a tie)
    auto leaders = [&](std::size_t* a, std::size_t* b) {
        *a = *b = classes.size();
        for (std::size_t c = 0; c < classes.size(); ++c) {
            if (*a == classes.size() || classes[c].count > classes[*a].count) {
                *b = *a;
                *a = c;
            } else if (*b == classes.size() || classes[c].count > classes[*b].count) {
                *b = c;
            }
        }
    };
    // Each merge removes a class, so the loop ends. The leaders are looked up again every time
    // because erasing shifts indexes and counts change. The runner-up absorbs a class only when
    // the leader has none within reach, and the absorbing class keeps its mean.
    for (bool merged = true; merged && classes.size() > 1;) {
        merged = false;
        for (int round = 0; round < 2; ++round) {
            std::size_t a, b;
            leaders(&a, &b);
            const std::size_t into = round == 0 ? a : b;
            if (into >= classes.size()) break;
            for (std::size_t c = 0; c < classes.size(); ++c) {
                if (c == into || std::abs(classes[c].mean - classes[into].mean) >= t1) continue;
                classes[into].count += classes[c].count;
                classes.erase(classes.begin() + static_cast<std::ptrdiff_t>(c));
                merged = true;
                break;
            }
            if (merged) break;
        }
    }
    const int staves = end - first;
    std::size_t a, b;
    leaders(&a, &b);
    int split = 0;
    if (b < classes.size()) {
        const int m1 = classes[a].mean, m2 = classes[b].mean;
        // The means must differ by at least 3 pixels and by three quarters of the smaller one.
        // Means 3 and 8 split at 6; 8 and 12 differ by 4, less than the 6 needed, so split stays 0
        // and no line is voted thick.
        if (std::abs(m1 - m2) >= std::max(3, 3 * std::min(m1, m2) / 4)) split = (m1 + m2 + 1) / 2;
    }
    // Records are compared index by index only where they hold a barline: a stave's rejected
    // candidate never becomes one through its neighbours.
    for (int i = 1; i < longest; ++i) {
        int empty = 0, wide = 0;
        for (int s = first; s < end; ++s) {
            const BarlineList& list = *BarlinesOf(s);
            if (i >= list.Count() || list[i].kind == 0) {
                ++empty;
                continue;
            }
            wide += list[i].right - list[i].left > split;
        }
        if (empty >= staves) continue;
        // Only staves with a barline at this index vote, and a tie means thin: of four, three must
        // be wide.
        const bool thick = split > 0 && 2 * wide > staves - empty;
        for (int s = first; s < end; ++s) {
            BarlineList& list = *BarlinesOf(s);
            if (i >= list.Count() || list[i].kind == 0) continue;
            // With a split, a record with kBarKept set becomes thick whatever the vote; without
            // one, that bit is carried along with the thin mark.
            BarlineRecord& r = list[i];
            if (split > 0)
                r.kind = (r.kind & kBarKept) || thick ? kBarThick : kBarThin;
            else
                r.kind = static_cast<std::uint16_t>((r.kind & kBarKept) | kBarThin);
        }
    }
    return static_cast<int>(classes.size());
}

void CPageRecognizer::CompactAndPairBarlines() {
    const int n = staves_->count;
    for (int s = 0; s < n; ++s) {
        SetCurrentStave(s);
        BarlineList& list = *BarlinesOf(s);
        // kept never runs ahead of i, so records slide down in place and none is overwritten
        // before it is read.
        int kept = 1;
        for (int i = 1; i < list.Count(); ++i)
            if (list[i].kind != 0) list[kept++] = list[i];
        for (int i = kept; i < list.Count(); ++i) list[i] = BarlineRecord{};
        list.SetCount(kept);
        for (int i = 2; i < kept; ++i) {
            BarlineRecord& previous = list[i - 1];
            BarlineRecord& current = list[i];
            const int apart = current.left - previous.left;
            if (apart >= 8 * unit_) continue;
            const int p = previous.kind & (kBarThin | kBarThick), c = current.kind & (kBarThin | kBarThick);
            // The right-hand line is searched with +1 and the left-hand one with -1. A mixed pair
            // has only its thin line searched, a pair of equals both lines.
            if (p == kBarThick && c == kBarThin) {
                FindRepeatDots(&current, +1, 6);
            } else if (p == kBarThin && c == kBarThick) {
                FindRepeatDots(&previous, -1, 6);
            } else if (p == kBarThick && c == kBarThick) {
                FindRepeatDots(&current, +1, 4);
                FindRepeatDots(&previous, -1, 4);
            } else if (p == kBarThin && c == kBarThin && apart < unit_ / 2 + 4 * unit_) {
                // Two thin lines must stand closer than other pairs: with unit 4, less than 18
                // pixels apart instead of 32.
                FindRepeatDots(&current, +1, 2);
                FindRepeatDots(&previous, -1, 2);
            }
            // A pair normally uses up both its lines. In thin, thick, thin the thick line stays
            // available, so the first pair is searched on the left and the second on the right.
            const bool thickThen = c == kBarThick && i + 1 < kept && (list[i + 1].kind & kBarThin);
            if (!thickThen) ++i;
        }
    }
}
