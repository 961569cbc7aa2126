// The flags of an unbeamed stem: the widths of the ink right of the stem along its length, each
// flag a hump of that profile whose outline can be followed in the page; and the variant for
// hymnal fonts, whose flags are short solid wedges right of the stem.
#include <algorithm>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/wavy_line.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"

namespace {

constexpr int kMostFlags = 6;

// The run of ROW at or after X starting no farther than REACH beyond it: its extent right of X
// (0 when there is none).
int InkRightOf(const CRleImage& image, int x, int row, int reach, int* end) {
    int s = x, e = x;
    const int gap = image.FindRowRun(&s, &e, row);
    if (e <= x) return 0;
    if (gap) {
        if (e - x > reach) return 0;
        s = e;
        if (image.FindRowRun(&s, &e, row) != 0 || e <= s) return 0;
    }
    *end = e;
    return e - std::max(x, s);
}

// From FROM on, the next hump of VALUES: true with its highest row in *PEAK and in *END the row
// where the profile, having fallen below a third of the peak plus 1, rises again (or the last).
// A dip below an exact third plus 1 of the higher of the peaks beside it ends the hump too when
// that peak is WIDE or wider.
bool FindProfileRise(const std::int16_t* values, int count, int from, int wide, int* peak, int* end) {
    int i = from + 1;
    while (i < count && values[i] <= values[i - 1]) ++i;
    if (i >= count) return false;
    int best = i, high = values[i], low = high;
    bool fell = false;
    int j = i + 1;
    for (; j < count; ++j) {
        // a flag whose body starts at once beside the stem leaves a dip of a single row, which the
        // cleaning raises above a third of a smaller first peak
        if (values[j] > values[j - 1] && low < high) {
            int next = j;
            while (next + 1 < count && values[next + 1] >= values[next]) ++next;
            const int higher = std::max<int>(high, values[next]);
            if (higher >= wide && 3 * low < higher + 3) break;
        }
        if (values[j] > high) {
            high = values[j];
            best = j;
            low = high;
        } else {
            low = std::min<int>(low, values[j]);
            if (values[j] < high / 3 + 1) fell = true;
        }
        if (fell && values[j] > values[j - 1]) break;
    }
    *peak = best;
    *end = std::min(j, count - 1);
    return true;
}

// From PEAK along DIRECTION the profile falls back to half the peak, no step falling by more
// than half of the value it falls from.
bool CheckProfileDrop(const std::int16_t* values, int count, int peak, int direction) {
    const int half = values[peak] / 2;
    for (int i = peak;;) {
        const int next = i + direction;
        if (next < 0 || next >= count) return false;
        if (values[i] - values[next] > values[i] / 2) return false;
        if (values[next] <= half) return true;
        i = next;
    }
}

}  // namespace

int CLocStem::FindFlags(const RECT& stemRect, bool stemUp, RECT* flags, CStaveParams& params) {
    const CRleImage& image = owner->Image();
    const int h = params.Height();
    // the stem's free part: the heads beside its other end are no flags. Beside filled heads a
    // hollow one is the loop between two flags (a chord of both kinds keeps its filled heads), so
    // only the filled heads bound it then.
    bool anyFilled = false;
    for (int i = 0; i < noteCount; ++i) anyFilled = anyFilled || notes[i].filled;
    RECT heads{};
    for (int i = 0; i < noteCount; ++i)
        if (notes[i].filled || !anyFilled) UniteLocRect(&heads, notes[i].head);
    int from = stemRect.top, to = stemRect.bottom;
    if (!IsEmptyLocRect(heads)) {
        if (stemUp)
            to = std::min<int>(to, heads.top);
        else
            from = std::max<int>(from, heads.bottom);
    }
    const int top = std::max(0, from);
    const int count = std::min<int>(to, image.Page().height) - top;
    if (count < 3 || h <= 0) return 0;
    const int x = stemRect.right - 1;
    const int reach = h / 4;
    std::int16_t* widths = params.GetTrackBuffer(4);
    // a run through the stem that starts left of it (a column of jog allowed) is a line crossing
    // it, such as the row a turned page's staff line steps by beside the stem: like the line's own
    // rows it is no flag's width
    const int clip = h / 5;
    for (int i = 0; i < count; ++i) {
        int end = 0;
        widths[i] = static_cast<std::int16_t>(InkRightOf(image, x, top + i, reach, &end));
        int s = x, e = x;
        if (image.FindRowRun(&s, &e, top + i) == 0 && s < stemRect.left - 1)
            widths[i] = static_cast<std::int16_t>(std::max<int>(widths[i], clip + 1));
    }
    CleanProfile(widths, count, clip, true);

    // the flags hang from the stem's free end: down along a stem up, up along a stem down
    const int direction = stemUp ? 1 : -1;
    int found = 0;
    for (int row = 0; found < kMostFlags && row < count - 1;) {
        int peak = 0, end = 0;
        if (!FindProfileRise(widths, count, row, h / 8, &peak, &end)) break;
        int next = std::max(end, row + 1);
        // the next flag may touch this one's tail: the walk goes on after this hump
        // the valley towards the flag before (at the free end's side) bounds this one's start:
        // the ink beyond it, joined to this flag across a staff line, is that flag's
        const int valley = stemUp ? (row > 0 ? top + row : -1) : (end < count - 1 ? top + end : -1);
        RECT area{};
        if (peak != row && peak != 0 && CheckProfileDrop(widths, count, peak, direction) &&
            MeasureFlag(x, top + peak, direction, params, &area, valley)) {
            ++found;
            UniteLocRect(flags, area);
        }
        row = next;
    }
    return found;
}

bool CLocStem::MeasureFlag(int x, int peakRow, int direction, CStaveParams& params, RECT* area,
                           int limit) const {
    const CRleImage& image = owner->Image();
    const int h = params.Height();
    const int reach = h / 4;
    const int pageHeight = image.Page().height;
    // back from the peak: the rows where the flag still leaves the stem. On a turned page the
    // stem jogs a column right of X or widens by one: a run through X at most a column wider
    // than the stem is the stem alone.
    const int stemWidth = stem.right - stem.left;
    int start = peakRow;
    for (int y = peakRow - direction; y >= 0 && y < pageHeight && std::abs(y - peakRow) <= h;
         y -= direction) {
        if (limit >= 0 && (y - limit) * direction < 0) break;
        int end = 0;
        if (InkRightOf(image, x, y, 1, &end) <= 1) break;
        int runStart = end - 1, runEnd = end;
        image.FindRowRun(&runStart, &runEnd, y);
        if (runStart <= x && end - runStart <= stemWidth + 1) break;
        start = y;
    }
    // on along the flag: its ink right of the stem, touching the previous row's
    int left = x + 1, right = x + 1;
    int lastRow = peakRow, rows = 0, lost = 0, missing = 0;
    int extentRight = x + 1;
    {
        int end = 0;
        const int w = InkRightOf(image, x, peakRow, reach, &end);
        if (w <= 0) return false;
        left = end - w;
        // a staff line through the peak row: the walk starts beside the stem, not along the line
        right = w > reach ? std::min(end, left + reach) : end;
    }
    for (int y = peakRow; y >= 0 && y < pageHeight && std::abs(y - peakRow) <= h; y += direction) {
        int best = -1, bestEnd = -1;
        bool crossed = false;
        for (int s = std::max(x + 1, left - 1); s < right + 1;) {
            int rs = s, re = s;
            const int gap = image.FindRowRun(&rs, &re, y);
            if (re <= s) break;
            if (!gap && re > x + 1) {
                // a staff or ledger line crossing the flag
                if (re - rs > reach) {
                    crossed = true;
                    break;
                }
                if (best < 0) best = std::max(rs, x + 1);
                bestEnd = re;
            }
            s = re;
        }
        if (crossed && best < 0) continue;
        ++rows;
        if (best < 0) {
            ++lost;
            if (++missing > 2) break;
            continue;
        }
        missing = 0;
        left = best;
        right = bestEnd;
        lastRow = y;
        extentRight = std::max(extentRight, bestEnd);
    }
    rows -= missing;
    lost -= missing;
    const int length = std::abs(lastRow - start) + 1;
    if (length <= h / 5) return false;
    if (std::abs(peakRow - start) > h / 4) return false;
    if (2 * lost > rows) return false;
    if (extentRight - x < h / 8) return false;
    *area = RECT{x, std::min(start, lastRow), extentRight, std::max(start, lastRow) + 1};
    return true;
}

int CLocStem::FindFlagsHymnal(const RECT& stemRect, bool stemUp, RECT* flags, CStaveParams& params) {
    const CRleImage& image = owner->Image();
    const int s = params.Height();
    const int w = params.FilledWidth();
    if (s <= 0 || w <= 0) return 0;
    const int top = stemUp ? stemRect.top : stemRect.top + s / 4;
    const int bottom = stemUp ? stemRect.bottom - s / 4 : stemRect.bottom;
    Rect16 band, clipped;
    MakeRect16(&band, stemRect.right, top, stemRect.right + w, bottom);
    if (!ClipRect16ToPage(&clipped, band, image.Page().width, image.Page().height)) return 0;
    std::int16_t* widths = params.GetTrackBuffer(4);
    int low = 0, high = 0, mean = 0;
    image.RowRunProfile(clipped, &low, &high, &mean, widths);
    const int count = clipped.bottom - clipped.top;
    int found = 0;
    for (int i = 0; i < count && found < kMostFlags;) {
        if (3 * widths[i] <= w) {
            ++i;
            continue;
        }
        const int first = i;
        long ink = 0;
        while (i < count && 3 * widths[i] > w) ink += widths[i++];
        const int length = i - first;
        // a stretch of wide rows that is not a solid block
        if (length <= s / 8 || 4 * ink > 3L * length * w) continue;
        UniteLocRect(flags, RECT{clipped.left, clipped.top + first, clipped.right, clipped.top + i});
        found += std::max(1, (length + s / 8) / std::max(1, s / 4));
    }
    return std::min(found, kMostFlags);
}
