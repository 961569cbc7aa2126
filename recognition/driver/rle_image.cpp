// Looking lines and runs up in the run lists, and the profiles of rectangles.
#include "recognition/driver/rle_image.h"

#include <algorithm>
#include <cstring>

namespace {

// Read as unsigned because a record longer than 32767 words would otherwise come out negative and
// send the walk backwards.
int RecordLength(const std::int16_t* record) { return static_cast<std::uint16_t>(record[0]); }
// The closing (length, length) pair counts too: a blank line's record has 10 words, hence one
// pair.
int PairCount(const std::int16_t* record) { return (RecordLength(record) - kRunRecordHeader) / 2; }
const std::int16_t* Pairs(const std::int16_t* record) { return record + kRunRecordHeader; }

const std::int16_t* FindLine(const std::int16_t* list, int line, int lines) {
    if (!list || line < 0 || line >= lines) return nullptr;
    std::int32_t offset = 0;
    std::memcpy(&offset, list + 2 * (line / 16), sizeof offset);
    const std::int16_t* record = list + offset;
    for (int skip = line % 16; skip > 0; --skip) record += RecordLength(record);
    return record;
}

}  // namespace

// Binary search on the run ends, which increase along the record. Runs before lo end at or before
// POS and those from hi on end beyond it. With runs (2, 5) and (9, 12), POS 5 gives 1, since ends
// are exclusive.
int FirstRunEndingAfter(const std::int16_t* record, int pos) {
    // (a search that branches: its next probe is loaded ahead, which outruns a search without
    // branches on records out of the cache)
    const std::int16_t* pairs = Pairs(record);
    int lo = 0, hi = PairCount(record);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (pairs[2 * mid + 1] > pos)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

namespace {

// The run or gap of RECORD holding POS (the page's LIMIT positions long).
int FindRun(const std::int16_t* record, int* pos, int* end, int limit) {
    // A line outside the page arrives here as a null record and is answered as an empty gap at 0.
    if (!record || *pos < 0) {
        *pos = *end = 0;
        return 1;
    }
    if (*pos >= limit) {
        *pos = *end = limit;
        return 1;
    }
    const std::int16_t* pairs = Pairs(record);
    const int count = PairCount(record);
    const int i = FirstRunEndingAfter(record, *pos);
    int start, stop, result;
    if (i == count) {
        start = stop = count > 0 ? pairs[2 * count - 1] : 0;
        result = 0;
    } else if (*pos < pairs[2 * i]) {
        // A gap begins where the run before it ends, or at 0: with runs (2, 5) and (9, 12),
        // position 6 gives the gap 5 to 9.
        start = i > 0 ? pairs[2 * i - 1] : 0;
        stop = pairs[2 * i];
        result = 1;
    } else {
        start = pairs[2 * i];
        stop = pairs[2 * i + 1];
        result = 0;
    }
    *pos = std::min(start, limit);
    *end = std::min(stop, limit);
    // The cut to LIMIT matters for rows, whose last pair ends at stride x 8: a row 100 pixels wide
    // has its closing pair at 128.
    return result;
}

// Profile of the COUNT lines from RECORD on over [FROM, TO).
int Profile(const std::int16_t* record, int count, int from, int to, int* minimum, int* maximum, int* mean,
            std::int16_t* values) {
    if (!record || count <= 0) {
        *minimum = *maximum = *mean = 0;
        return 0;
    }
    // Starts at the span's full length, the most ink a line can have in it, so the first line can
    // only lower it.
    int low = to - from, high = 0;
    long sum = 0;
    // Relies on the records of consecutive lines lying back to back; the caller must make sure
    // that COUNT lines exist from RECORD on.
    for (int i = 0; i < count; ++i, record += RecordLength(record)) {
        const int v = RunOverlap(record, from, to);
        values[i] = static_cast<std::int16_t>(v);
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
    }
    *minimum = low;
    *maximum = high;
    *mean = static_cast<int>((sum + count / 2) / count);
    // The mean was rounded by adding half the count first: values 3 and 4 give (7 + 1) / 2 = 4.
    return high - low;
}

}  // namespace

// Only the pointers are kept, so the description and both resolution values must outlive the
// image, and later changes to them show through.
CRleImage::CRleImage(const PageImageDesc* page, const std::int16_t* sixth, const std::int16_t* unit)
    : page_(page), sixth_(sixth), unit_(unit) {}

CRleImage::~CRleImage() {
    FreeRunList(&rows);
    FreeRunList(&columns);
}

namespace {

// LIST's record of LINE through its line index when it has one for this many lines.
const std::int16_t* FindIndexedLine(const RunList& own, const std::int16_t* list, int line, int lines) {
    // The line index holds offsets into the image's own block, so another list cannot use it. It
    // must also have one entry per line; it is empty when its memory could not be had, and
    // FindLine then walks the records.
    if ((!list || list == own.words) && own.words && own.lines.size() == static_cast<std::size_t>(lines)) {
        if (line < 0 || line >= lines) return nullptr;
        return own.words + own.lines[static_cast<std::size_t>(line)];
    }
    return FindLine(list ? list : own.words, line, lines);
}

}  // namespace

const std::int16_t* CRleImage::FindRow(int row, const std::int16_t* list) const {
    return FindIndexedLine(rows, list, row, page_->height);
}

const std::int16_t* CRleImage::FindColumn(int column, const std::int16_t* list) const {
    return FindIndexedLine(columns, list, column, page_->width);
}

int CRleImage::FindRowRun(int* x, int* end, int row) const {
    return FindRun(FindRow(row), x, end, page_->width);
}

int CRleImage::FindColumnRun(int column, int* y, int* end) const {
    return FindRun(FindColumn(column), y, end, page_->height);
}

// Adds up the part of each run inside the span: runs (2, 5) and (9, 12) over [4, 10) give 1 + 1 =
// 2. The closing pair is empty and adds nothing.
int RunOverlap(const std::int16_t* record, int x0, int x1) {
    const int count = PairCount(record);
    if (x0 >= x1 || count == 0) return 0;
    const std::int16_t* pairs = Pairs(record);
    // Spans wholly before the first run or after the last pair are settled without the search.
    if (x1 <= pairs[0] || x0 >= pairs[2 * count - 1]) return 0;
    int total = 0;
    for (int i = FirstRunEndingAfter(record, x0); i < count && pairs[2 * i] < x1; ++i)
        total += std::min<int>(pairs[2 * i + 1], x1) - std::max<int>(pairs[2 * i], x0);
    return total;
}

int CRleImage::RowRunProfile(const Rect16& rect, int* minimum, int* maximum, int* mean, std::int16_t* perRow,
                             const std::int16_t* list) const {
    *minimum = *maximum = *mean = 0;
    // Checked up front because Profile steps from record to record without testing for the page's
    // end. A return of 0 is also what a rectangle with equal ink in every row gives.
    if (IsRectEmpty16(rect) || rect.left < 0 || rect.top < 0 || rect.right > page_->width ||
        rect.bottom > page_->height)
        return 0;
    return Profile(FindRow(rect.top, list), rect.bottom - rect.top, rect.left, rect.right, minimum, maximum,
                   mean, perRow);
}

int CRleImage::ColumnRunProfile(const Rect16& rect, int* minimum, int* maximum, int* mean,
                                std::int16_t* perColumn, const std::int16_t* list) const {
    *minimum = *maximum = *mean = 0;
    if (IsRectEmpty16(rect) || rect.left < 0 || rect.top < 0 || rect.right > page_->width ||
        rect.bottom > page_->height)
        return 0;
    // PERCOLUMN needs room for one value per column of RECT.
    return Profile(FindColumn(rect.left, list), rect.right - rect.left, rect.top, rect.bottom, minimum,
                   maximum, mean, perColumn);
}

int CRleImage::VerticalProjection(const Rect16& rect, const std::int16_t* values,
                                  std::int16_t* histogram) const {
    const int height = rect.bottom - rect.top;
    // The bound keeps the 8 header words plus one count per row within 32767 words; HISTOGRAM must
    // have room for height + 8.
    if (height < 1 || height > 32759) return 0;
    histogram[0] = rect.left;
    histogram[1] = rect.top;
    histogram[2] = rect.right;
    histogram[3] = rect.bottom;
    std::fill(histogram + 4, histogram + 8 + height, std::int16_t(0));
    std::int16_t* counts = histogram + 8;
    for (int i = 0; i < rect.right - rect.left; ++i)
        if (values[i] >= 0 && values[i] < height) ++counts[values[i]];
    // For 1 or 2 rows the counts are filled in, but words 6 and 7 stay 0.
    if (height < 3) return 0;
    // Bins 0 and 1 never become the peak, and the strict comparison keeps the lower bin on a tie.
    // With height 5 and values 2, 4, 4, 5, the 5 is not counted, the peak is bin 4 and the answer
    // is 2.
    int peak = 2;
    for (int k = 3; k < height; ++k)
        if (counts[k] > counts[peak]) peak = k;
    histogram[6] = static_cast<std::int16_t>(peak);
    histogram[7] = counts[peak];
    return counts[peak];
}
