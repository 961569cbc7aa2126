// The staff stage of a page: buffers, staff lines, staves built from the lines and recorded with
// their columns, the page's skew and the split of side-by-side systems.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cstring.h"
#include "platform/interaction.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/recognition_ui.h"

namespace {

// A zero-filled movable block of BYTES, locked. When it cannot be had the error box says so (the
// lock's own box when only the lock failed) and nothing is left allocated.
struct LockFailureBox {
    UINT text, caption, style;
};

template <class T>
bool AllocateLocked(SIZE_T bytes, HGLOBAL* handle, T** pointer, LockFailureBox lockBox) {
    *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!*handle) {
        ly::NotifyRecognitionError(kStaffTextMemory, 0, MB_OK | MB_ICONERROR);
        return false;
    }
    *pointer = static_cast<T*>(GlobalLock(*handle));
    if (*pointer) return true;
    ly::NotifyRecognitionError(lockBox.text, lockBox.caption, lockBox.style);
    GlobalFree(*handle);
    *handle = nullptr;
    return false;
}

}  // namespace

// Returns 0 when a buffer cannot be had, the run images cannot be built or FindStaffLines finds no
// long runs. A result of 1 does not promise staves: staves_->count has to be read for that.
int CPageRecognizer::RecognizeStaves(const std::uint8_t* bits) {
    // Buffers of an earlier page go first, since every handle and pointer set below overwrites the
    // old one.
    FreePageBuffers();
    // The blocks are not cleared: the builders write every word they keep.
    const SIZE_T bytes = desc_.bytes > 0 ? static_cast<SIZE_T>(desc_.bytes) : 0;
    // Rows first, then columns. When the second block fails, FreePageBuffers also takes back the
    // first, so each error exit in this loop goes through it.
    for (RunList* list : {&rle_.rows, &rle_.columns}) {
        const SIZE_T first = FirstRunListBytes(bytes, list == &rle_.rows);
        list->handle = GlobalAlloc(GMEM_MOVEABLE, first);
        if (!list->handle) {
            ly::NotifyRecognitionError(kStaffTextRleAlloc, kStaffCaptionMessage, MB_OK | MB_ICONERROR);
            FreePageBuffers();
            return 0;
        }
        list->size = first;
        list->words = static_cast<std::int16_t*>(GlobalLock(list->handle));
        if (!list->words) {
            ly::NotifyRecognitionError(kStaffTextRleLock, kStaffCaptionMessage, MB_YESNO);
            FreePageBuffers();
            return 0;
        }
    }
    // The run images have to exist before any staff work: StaveAcceptable and
    // SplitSideBySideSystems both measure ink through rle_.
    if (!BuildRunImages(&rle_, desc_, bits)) return 0;
    // The || chain stops at the first block that cannot be had, so one failure brings up one error
    // box.
    if (!AllocateLocked(sizeof(StaveList), &stavesHandle_, &staves_,
                        {kStaffTextMemory, 0, MB_OK | MB_ICONERROR}) ||
        !AllocateLocked(kPageBarlineBytes, &barlinesHandle_, &barlines_,
                        {kStaffTextBarlines, kStaffCaptionMessage, MB_OK | MB_ICONERROR}) ||
        !AllocateLocked(kPageBarlineBytes, &gapStrokesHandle_, &gapStrokes_,
                        {kStaffTextGapStrokes, kStaffCaptionMessage, MB_YESNO}))
        return 0;
    return FindStaffLines();
}

// Gathers long runs into a temporary line list, thins the list out in several passes and hands the
// rest to BuildStaves. Returns 0 when memory fails or no long run is found, otherwise 1, whatever
// number of staves BuildStaves reports.
int CPageRecognizer::FindStaffLines() {
    HLOCAL listHandle = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(StaffLineList));
    if (!listHandle) {
        ly::NotifyRecognitionError(kStaffTextLongRuns, kStaffCaptionMessage, MB_OK);
        return 0;
    }
    auto* lines = static_cast<StaffLineList*>(LocalLock(listHandle));
    if (!lines) {
        ly::NotifyRecognitionError(kStaffTextLongRuns, kStaffCaptionMessage, MB_OK);
        LocalFree(listHandle);
        return 0;
    }
    // This scratch block is a member but lives only for the length of this call; finish frees it
    // and nulls the handle.
    smallProjectionBytes_ = 2500;
    smallProjection_ = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, smallProjectionBytes_);
    // Every exit from here on goes through finish, which releases the scratch block and the line
    // list and puts the stave cursor back to 0. LINES must not be touched after it.
    auto finish = [&](int result) {
        if (staves_) staves_->current = 0;
        lines->header.countCopy = 0;
        if (smallProjection_) LocalFree(smallProjection_);
        smallProjection_ = nullptr;
        LocalUnlock(listHandle);
        LocalFree(listHandle);
        return result;
    };
    if (!smallProjection_) {
        ly::NotifyRecognitionError(kStaffTextMemory, 0, MB_OK | MB_ICONERROR);
        return finish(0);
    }
    if (FindLongRuns(lines) <= 0) return finish(0);
    ExtendLineEnds(lines, 3);
    // the mean length is taken afresh before each filter: lines may have gone since it was written
    DropShortLines(lines, lines->MeanLength() / 8);
    MergeDuplicateLines(lines);
    ExtendLineEnds(lines, 3);
    ExtendLineEnds(lines, 3);
    // The last length filter is stricter the longer the lines are in relation to the page. With a
    // width of 1800, a mean of 600 gives a limit of 120 (a fifth), 1000 gives 333 (a third) and
    // 1500 gives 750 (half).
    const int mean = lines->MeanLength(), width = Width();
    DropShortLines(lines, mean < width / 2 ? mean / 5 : mean < 2 * width / 3 ? mean / 3 : mean / 2);
    DropIsolatedLines(lines);
    BuildStaves(lines);
    return finish(1);
}

// Works the left and right ends of a candidate outwards by turns. The last argument of
// FollowLineEnds and ReachStaveEnds is the side, 0 for left and 1 for right, and so is that of
// ClusterLineEnds. Once a side's ends have been followed or reached, that side is clustered again,
// because the header's end positions, which the loops below and StaveAcceptable read, would
// otherwise be out of date.
void CPageRecognizer::ReachCandidateEnds(StaveCandidate* candidate) {
    ClusterLineEnds(candidate, 0);
    ClusterLineEnds(candidate, 1);
    TrimStaveCandidate(candidate, 1);
    FollowLineEnds(candidate, 1, 0);
    ClusterLineEnds(candidate, 0);
    FollowLineEnds(candidate, 1, 1);
    ClusterLineEnds(candidate, 1);
    TrimStaveCandidate(candidate, 0);
    int r1 = ReachStaveEnds(candidate, 0, 0);
    FollowLineEnds(candidate, 1, 0);
    ClusterLineEnds(candidate, 0);
    int r2 = ReachStaveEnds(candidate, 0, 1);
    FollowLineEnds(candidate, 1, 1);
    ClusterLineEnds(candidate, 1);
    TrimStaveCandidate(candidate, 0);
    ClusterLineEnds(candidate, 0);
    ClusterLineEnds(candidate, 1);
    // Up to five more rounds on the left while ReachStaveEnds keeps returning 0. A round that
    // leaves the clustered left end where it was ends the loop, as another would start from the
    // same place.
    for (int k = 0; r1 == 0 && k < 5; ++k) {
        const int x = candidate->header.left[0].x;
        FollowLineEnds(candidate, 1, 0);
        r1 = ReachStaveEnds(candidate, 0, 0);
        ClusterLineEnds(candidate, 0);
        if (candidate->header.left[0].x == x) break;
    }
    // The same side again with the other mode of ReachStaveEnds and without following the lines;
    // it stops on a nonzero result or an end that did not move.
    for (int k = 0; k < 5; ++k) {
        const int x = candidate->header.left[0].x;
        const int r = ReachStaveEnds(candidate, 1, 0);
        ClusterLineEnds(candidate, 0);
        if (r != 0 || candidate->header.left[0].x == x) break;
    }
    // The right side has no test for an unmoved end, so it runs until a nonzero result or for the
    // full five rounds.
    for (int k = 0; r2 == 0 && k < 5; ++k) {
        FollowLineEnds(candidate, 1, 1);
        r2 = ReachStaveEnds(candidate, 0, 1);
        ClusterLineEnds(candidate, 1);
    }
    for (int k = 0; k < 5; ++k) {
        r2 = ReachStaveEnds(candidate, 1, 1);
        ClusterLineEnds(candidate, 1);
        if (r2 != 0) break;
    }
    TrimStaveCandidate(candidate, 0);
}

// Turns the line list into stave records. Each line that is far enough below the last one tried
// seeds a candidate; those that pass are appended through AddStave, and the finished list then
// goes through column fitting, system grouping, skew and the side-by-side split. Returns the stave
// count, or 0 when GetSystems returns 0.
int CPageRecognizer::BuildStaves(StaffLineList* lines) {
    // Clearing the list also zeroes current, which AddStave uses as the next free slot.
    std::memset(staves_, 0, sizeof *staves_);
    const int n = lines->Lines();
    int previousY = 0, nextNumber = 1;
    StaveCandidate candidate;
    for (int i = 1; i < n - 1; ++i) {
        // A seed must lie at least about three quarters of sixth_ below the last line tried: with
        // sixth_ at 20 the limit is 20 - 5 = 15 pixels.
        if (lines->Line(i).y - previousY < sixth_ - (sixth_ >> 2)) continue;
        const int used = BuildStaveCandidate(1, i, &candidate, lines);
        if (used == 0) continue;
        ReachCandidateEnds(&candidate);
        // nextNumber is one more than the staves added so far, so it passes kMaxStaves once all 36
        // records are taken.
        if (nextNumber > kMaxStaves) {
            // the list is full: warn only for a candidate that would have made a stave
            StaveRecord record;
            if (StaveAcceptable(candidate, &record)) {
                CString text;
                text.Format(kStaffTextTooManyStaves, kMaxStaves);
                ly::NotifyRecognitionText(text.str(), kStaffCaptionWarning, MB_OK | MB_ICONWARNING);
                break;
            }
        } else if (AddStave(staves_, candidate)) {
            ++nextNumber;
            // Skips the lines the new stave used up; together with the loop's own step, a stave of
            // five lines at i makes i + 5 the next seed. After a refused candidate the search
            // moves on by a single line.
            i += used - 1;
        }
        previousY = lines->Line(i).y;
    }
    // The order matters from here on: MeasureSkew reads the last column of each stave, so backward
    // columns have to be gone first, and the split reads the system links and copies whole
    // records, so it comes after everything that fills them in.
    FitStaveColumns(staves_);
    const int systems = GetSystems();
    DropBackwardColumns();
    staves_->skew = MeasureSkew();
    SplitSideBySideSystems();
    // While the staves were being added the cursor stood past the last one; later stages expect it
    // on the first record.
    staves_->current = 0;
    staves_->currentStave = staves_->staves;
    return systems ? staves_->count : 0;
}

// Height of a traced line at X, by straight interpolation between its points, which must be in
// increasing x. Between (100, 50) and (200, 60), x = 150 gives 50 + 10 * 50 / 100 = 55. Left of
// the first point and right of the last the end heights are held, and a line without points gives
// 0.
int CPageRecognizer::LineYAt(int x, const CandidateLine& line) const {
    const int points = line.Points();
    if (points <= 0) return 0;
    if (x <= line.X(0)) return line.Y(0);
    for (int p = 1; p < points; ++p) {
        if (line.X(p) < x) continue;
        const int x0 = line.X(p - 1), y0 = line.Y(p - 1), x1 = line.X(p), y1 = line.Y(p);
        if (x1 == x0) return y0;
        return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    return line.Y(points - 1);
}

// Decides whether a candidate is a stave and fills RECORD on the way. The record is written even
// when the answer is false, so a caller must discard it then, as AddStave does by clearing it.
bool CPageRecognizer::StaveAcceptable(const StaveCandidate& candidate, StaveRecord* record) const {
    std::memset(record, 0, sizeof *record);
    const CandidateHeader& h = candidate.header;
    if (candidate.Lines() != 5) return false;  // fewer lines than a stave has, even with virtual ones
    // Of the two end clusters on each side the one backed by more lines gives the stave's end; on
    // a tie it is the second.
    const int start = h.left[0].lines > h.left[1].lines ? h.left[0].x : h.left[1].x;
    const int end = h.right[0].lines > h.right[1].lines ? h.right[0].x : h.right[1].x;
    record->startX = start;
    record->endX = end;
    const int length = end - start;
    if (length < Width() / 8) return false;
    int points = 0;
    for (int k = 0; k < 5; ++k) points = std::max(points, candidate.Slot(h.firstSlot + k).Points());
    // The number of columns follows the best traced line: 6 points give 3 levels and 7 columns,
    // and 8 or more give 4 levels and 9 columns, which is all a record holds.
    const int levels = std::clamp(points / 2, 1, 4);
    const int count = 2 * levels + 1;
    const int t = length >> levels;
    int xs[StaveRecord::kColumns];
    xs[0] = start;
    xs[levels] = start + length / 2;
    xs[2 * levels] = end;
    // Columns lie closer together towards both ends. With 3 levels and a length of 800, t is 100
    // and the columns fall at 0, 100, 200, 400, 600, 700 and 800 from the start.
    for (int k = 1; k < levels; ++k) {
        xs[k] = start + t * (1 << (k - 1));
        xs[2 * levels - k] = end - t * (1 << (k - 1));
    }
    for (int c = 0; c < count; ++c) {
        StaveColumn& column = record->columns[c];
        column.x = xs[c];
        for (int k = 0; k < 5; ++k) {
            const CandidateLine& line = candidate.Slot(h.firstSlot + k);
            column.y[k] = c == 0 ? line.FirstY() : c == count - 1 ? line.LastY() : LineYAt(xs[c], line);
        }
    }
    // The spacing is measured between the traced outer lines in the middle of the stave (and
    // again when the columns are fitted): the candidate's running gap can drift away from it.
    const StaveColumn& middle = record->columns[levels];
    // Four gaps between the outer lines, rounded to the nearest: a distance of 98 gives 100 / 4 =
    // 25.
    record->spacing = (middle.y[4] - middle.y[0] + 2) / 4;
    // Neighbouring lines nearer than half the candidate's gap, or than 2 * unit_ if that is less,
    // have run together or crossed. The test covers the columns from the left end to the middle.
    const int close = std::min((h.spacing + 1) / 2, 2 * static_cast<int>(unit_));
    for (int c = 0; c <= levels; ++c)
        for (int k = 0; k < 4; ++k)
            if (record->columns[c].y[k + 1] - record->columns[c].y[k] < close) return false;
    record->columnCount = count;

    // a solid block is no stave: most inner columns nearly all ink between the outer lines
    std::int16_t profile[2000];
    int solid = 0;
    for (int c = 1; c < count - 1; ++c) {
        const StaveColumn& column = record->columns[c];
        const int top = column.y[0], d = column.y[4] - top;
        // The profile holds 2000 rows, so a taller column cannot be measured and the candidate is
        // refused.
        if (d >= 2000) return false;
        Rect16 rect;
        // The window reaches one stave height to either side of the column but not past the
        // neighbouring columns.
        MakeRect16(&rect, std::max(record->columns[c - 1].x, column.x - d), top,
                   std::min(record->columns[c + 1].x, column.x + d), top + d);
        int minimum = 0, maximum = 0, mean = 0;
        if (IsRectEmpty16(rect)) continue;
        rle_.RowRunProfile(rect, &minimum, &maximum, &mean, profile);
        long ink = 0;
        for (int r = 0; r < d; ++r) ink += profile[r];
        // Solid means more than nine tenths ink: over 9000 black pixels in a window of 100 by 100.
        if (ink > static_cast<long>(rect.right - rect.left) * d * 9 / 10) ++solid;
    }
    // With 9 columns it takes 5 solid ones of the 7 inner columns to refuse the candidate, with 7
    // columns 3 of 5, with 5 columns 1 of 3, and with 3 columns the single inner one.
    return !(solid > 0 && solid >= count - 4);
}

// Tests the candidate straight in the slot at the cursor, and moves count and cursor on only when
// it passes. A refused candidate's half-filled record is wiped, so the slot is zero again for the
// next.
bool CPageRecognizer::AddStave(StaveList* list, const StaveCandidate& candidate) {
    if (list->current < 0 || list->current >= kMaxStaves) return false;
    StaveRecord& record = list->staves[list->current];
    if (!StaveAcceptable(candidate, &record)) {
        std::memset(&record, 0, sizeof record);
        return false;
    }
    ++list->count;
    ++list->current;
    return true;
}

// Leaves each stave with strictly increasing x. A column is compared with the last one kept, not
// with its neighbour: 10, 50, 40, 45, 60 becomes 10, 50, 60. The tail is zeroed and endX follows
// the last column kept.
void CPageRecognizer::DropBackwardColumns() {
    for (int s = 0; s < staves_->count; ++s) {
        StaveRecord& stave = staves_->staves[s];
        int kept = std::min(stave.columnCount, 1);
        for (int c = 1; c < stave.columnCount; ++c)
            if (stave.columns[c].x > stave.columns[kept - 1].x) stave.columns[kept++] = stave.columns[c];
        for (int c = kept; c < StaveRecord::kColumns; ++c) stave.columns[c] = StaveColumn{};
        stave.columnCount = kept;
        if (kept > 0) stave.endX = stave.Last().x;
    }
}

// Sorts the staves into level, down and up by the drift of their top line and gives the page a
// skew only when nearly all agree. The result is a run per pixel of drift, so a larger figure
// means a straighter page, and 0 means no skew.
int CPageRecognizer::MeasureSkew() {
    int level = 0, down = 0, up = 0;
    for (int s = 0; s < staves_->count; ++s) {
        StaveRecord& stave = staves_->staves[s];
        stave.topDrift = 0;
        // Shorter staves keep a drift of 0 and so count as level, which weighs against a skew.
        if (stave.columnCount > 0 && stave.endX - stave.startX > 16 * sixth_)
            stave.topDrift = stave.Last().y[0] - stave.columns[0].y[0];
        const int drift = stave.topDrift;
        if (drift >= -15 && drift <= 15)
            ++level;
        else if (drift > 15)
            ++down;
        else
            ++up;
    }
    // One drifting stave is enough when no other disagrees; against one dissenter it takes at
    // least 4, against two at least 7.
    int direction = 0;
    if ((level + down == 0 && up > 0) || (level + down <= 1 && up > 3) || (level + down <= 2 && up > 6))
        direction = -1;
    else if ((level + up == 0 && down > 0) || (level + up <= 1 && down > 3) || (level + up <= 2 && down > 6))
        direction = 1;
    int measure = 0;
    if (direction != 0) {
        int sum = 0, n = 0;
        for (int s = 0; s < staves_->count; ++s) {
            const StaveRecord& stave = staves_->staves[s];
            const int drift = stave.topDrift;
            if (direction > 0 ? drift <= 15 : drift >= -15) continue;
            // Half the drift is added to the length so that the division rounds: a length of 2000
            // with a drift of 20 gives 2010 / 20 = 100, and with a drift of -20 it gives -100.
            const int half = drift >= 0 ? drift / 2 : -((1 - drift) / 2);
            sum += (stave.endX - stave.startX + std::abs(half)) / drift;
            ++n;
        }
        // n cannot be 0, because a direction is chosen only when at least one stave drifts that
        // way. The half of n is added or taken away by sign, so that both directions round alike.
        measure = direction > 0 ? (sum + n / 2) / n : (sum - n / 2) / n;
    }
    staves_->skew = measure;
    return measure;
}

namespace {

// COLUMN taken to X with the stave's lines there.
void MoveColumn(const CPageRecognizer& page, const StaveRecord& stave, int x, StaveColumn* column) {
    // GetStaffLinesAt takes the x by pointer, so it gets a copy and the column keeps exactly the x
    // asked for.
    int at = x;
    std::int32_t ys[5];
    page.GetStaffLinesAt(&at, ys, stave);
    column->x = x;
    for (int k = 0; k < 5; ++k) column->y[k] = ys[k];
}

}  // namespace

// Looks for a system whose staves are really two systems next to each other and splits each of its
// records into a left and a right one. At most one system is split per call. Returns 0 only when
// the work buffer cannot be had, and 1 otherwise, split or not.
int CPageRecognizer::SplitSideBySideSystems() {
    constexpr SIZE_T kWorkBytes = 20000;
    HLOCAL handle = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, kWorkBytes);
    auto* profile = handle ? static_cast<std::int16_t*>(LocalLock(handle)) : nullptr;
    if (!profile) {
        if (handle) LocalFree(handle);
        return 0;
    }
    const int capacity = static_cast<int>(kWorkBytes / 2);
    const int height = Height();
    StaveRecord* staves = staves_->staves;
    for (int next = 0; next < staves_->count;) {
        const int first = next;
        const int last = LastStaveOfSystem(*staves_, first);
        next = last + 1;
        const int k = last - first + 1;
        const StaveRecord& top = staves[first];
        const StaveRecord& bottom = staves[last];
        // The search is confined to the stretch that the system's first and last staves share.
        const int a = std::max(top.startX, bottom.startX), b = std::min(top.endX, bottom.endX);
        int bandTop = height, bandBottom = 0;
        for (int c = 0; c < top.columnCount; ++c) bandTop = std::min(bandTop, top.columns[c].y[0]);
        for (int c = 0; c < bottom.columnCount; ++c)
            bandBottom = std::max(bandBottom, bottom.columns[c].y[4]);
        bandTop = std::max(0, bandTop - unit_);
        bandBottom = std::min(height, bandBottom + unit_);
        // The split adds k records, so a system that would take the list past kMaxStaves is left
        // whole.
        if (staves_->count + k > kMaxStaves || a >= b || bandTop >= bandBottom) continue;

        // a band of chunks no staff line crosses
        int gapStart = -1, gapFullest = 0, gapEnd = -1;
        for (int x = a; x < b && gapEnd < 0; x += 4 * sixth_) {
            const int right = std::min(b, x + 4 * sixth_), w = right - x;
            Rect16 chunk;
            MakeRect16(&chunk, x, bandTop, right, bandBottom);
            int minimum = 0, fullest = 0, mean = 0;
            if (bandBottom - bandTop > capacity) break;
            rle_.RowRunProfile(chunk, &minimum, &fullest, &mean, profile);
            // A staff line running through the chunk would fill a whole row; here even the fullest
            // row leaves at least unit_ pixels white.
            const bool open = fullest <= w - unit_;
            if (gapStart >= 0) {
                // Two neighbouring chunks make a gap when their fullest rows together leave 8 *
                // unit_ white. With unit_ at 5 and chunks of 80, rows of 50 and 60 leave 160 - 110
                // = 50, which is over 40. A second chunk that is not open itself stays outside the
                // gap.
                if (2 * w - gapFullest - fullest >= 8 * unit_) {
                    gapEnd = fullest > w - unit_ ? x : right;
                    break;
                }
                gapStart = -1;
            }
            if (open) {
                gapStart = x;
                gapFullest = fullest;
            }
        }
        // Without a pair of chunks gapEnd is still -1, so this also passes over systems with no
        // gap.
        if (gapEnd <= gapStart || gapEnd - gapStart > capacity) continue;

        // the white stretch between the halves
        Rect16 gap;
        MakeRect16(&gap, gapStart, bandTop, gapEnd, bandBottom);
        int minimum = 0, maximum = 0, mean = 0;
        rle_.ColumnRunProfile(gap, &minimum, &maximum, &mean, profile);
        const int n = gapEnd - gapStart;
        int whiteStart = -1, blackStart = -1;
        // Each round finds a white column ws and the next inked column bs. White that runs to the
        // edge of the gap without ink after it does not count, since the right half has to begin
        // at ink.
        for (int i = 0; i < n;) {
            int ws = i;
            while (ws < n && profile[ws] != 0) ++ws;
            int bs = ws + 1;
            while (bs < n && profile[bs] == 0) ++bs;
            if (ws >= n || bs >= n) break;
            int q = bs;
            while (q < n && profile[q] <= 3 * maximum / 4) ++q;
            // When a dense column, over three quarters of the maximum, follows within 16 * unit_,
            // the faint columns before it are counted with the white. With a maximum of 80, dense
            // is over 60 and faint is up to 40.
            if (q - bs < 16 * unit_)
                while (bs < q && profile[bs] <= maximum / 2) ++bs;
            if (bs - ws >= 2 * unit_) {
                whiteStart = gapStart + ws;
                blackStart = gapStart + bs;
                break;
            }
            i = std::max(q, ws + 1);
        }
        // Both halves need 4 * sixth_ of the shared stretch and the white between them 2 * sixth_.
        // If the stretch found fails this, no other in the same system is tried.
        if (whiteStart < 0 || whiteStart - a < 4 * sixth_ || b - blackStart < 4 * sixth_ ||
            blackStart - whiteStart < 2 * sixth_)
            continue;

        // the system's staves twice: the left half ends at the white, the right begins at the black
        std::memmove(&staves[next + k], &staves[next],
                     static_cast<std::size_t>(staves_->count - next) * sizeof(StaveRecord));
        // The left halves stay in place and the right halves fill the k slots just opened behind
        // them. For staves 2 and 3 of 6, records 4 and 5 have moved to 6 and 7, and the right
        // halves become 4 and 5.
        for (int j = 0; j < k; ++j) {
            // A copy by value, because the left half overwrites this slot before the right half
            // has taken its columns.
            const StaveRecord original = staves[first + j];
            StaveRecord& left = staves[first + j];
            StaveRecord& right = staves[next + j];
            right = original;
            int c = 0;
            while (c < left.columnCount - 1 && left.columns[c].x < whiteStart) ++c;
            // The first column at or past the white is replaced by one exactly at its edge.
            // Columns at 100, 300, 500, 700 and 900 with the white from 450 leave 100, 300 and
            // 450.
            MoveColumn(*this, original, whiteStart, &left.columns[c]);
            for (int z = c + 1; z < StaveRecord::kColumns; ++z) left.columns[z] = StaveColumn{};
            left.columnCount = c + 1;
            left.endX = whiteStart;
            // In a system of one stave the same record is both first and last, giving 7 here and
            // 0x70 for the right half.
            left.splitFlags = kSplitLeft | (j == 0 ? kSplitLeftFirst : 0) | (j == k - 1 ? kSplitLeftLast : 0);

            c = 0;
            while (c < original.columnCount - 1 && original.columns[c].x < blackStart) ++c;
            const int moved = original.columnCount - c;
            // A new first column is needed unless one already stands at blackStart. It is added
            // only when c > 0, so at least one column was dropped and the total stays within the
            // original count. With columns at 100, 300, 500, 700 and 900 and ink from 560, the
            // right half gets 560, 700 and 900.
            const int lead = c == 0 || original.columns[c].x == blackStart ? 0 : 1;
            for (int z = 0; z < StaveRecord::kColumns; ++z) right.columns[z] = StaveColumn{};
            for (int z = 0; z < moved; ++z) right.columns[lead + z] = original.columns[c + z];
            if (lead) MoveColumn(*this, original, blackStart, &right.columns[0]);
            right.columnCount = lead + moved;
            right.startX = blackStart;
            right.splitFlags =
                kSplitRight | (j == 0 ? kSplitRightFirst : 0) | (j == k - 1 ? kSplitRightLast : 0);
        }
        staves_->count += k;
        break;
    }
    LocalUnlock(handle);
    LocalFree(handle);
    return 1;
}
