// The note column of a bar: the vertical strokes of its three bands (above the stave, over it,
// below it) as segment lists, merged and refined into boxes of strokes. The stave's boxes, bar
// after bar from left to right, stay in the first chord buffer for the stages that look for
// strokes along the stave (the naturals of a key change).
#include <algorithm>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"

namespace {

using namespace segment_list;

std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

// Appends (x, width, largest value, CENTRE) for every run of RECT's columns whose PROFILE value
// reaches THRESHOLD; stops at the list's capacity.
void AppendProfileSegments(int threshold, const Rect16& rect, const std::int16_t* profile, int centre,
                           std::int16_t* list) {
    const int width = rect.right - rect.left;
    for (int i = 0; i < width;) {
        if (profile[i] < threshold) {
            ++i;
            continue;
        }
        int j = i, largest = 0;
        while (j < width && profile[j] >= threshold) largest = std::max<int>(largest, profile[j++]);
        if (list[0] + kRecordWords > kProfileCapacity) return;
        std::int16_t* r = list + list[0];
        r[0] = S16(rect.left + i);
        r[1] = S16(j - i);
        r[2] = S16(largest);
        r[3] = S16(centre);
        list[0] = S16(list[0] + kRecordWords);
        i = j;
    }
}

bool Meets(const Rect16& a, const Rect16& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

int CPageRecognizer::TraceNoteColumn(int stave) {
    SignStageBuffers& buffers = signBuffers_;
    for (int k = 0; k < 8; ++k)
        if (!buffers.chord[k]) return 0;
    auto list = [&](int k) { return reinterpret_cast<std::int16_t*>(buffers.chord[k]); };
    // a new stave starts its strokes afresh
    if (stave != noteColumnStave_) {
        Clear(list(0));
        noteColumnStave_ = stave;
    }
    const SymbolSearchWindow& window = symbolWindow_;
    if (IsRectEmpty16(window.above) || !symbolContext_.stave) return 0;
    const StaveRecord& record = *symbolContext_.stave;
    const int space = record.spacing;
    std::int16_t* profile = list(4);
    std::int16_t* explainedProfile = list(5);
    const Rect16 bands[3] = {window.above, window.stave, window.below};
    for (int b = 0; b < 3; ++b) {
        std::int16_t* segments = list(1 + b);
        Clear(segments);
        const Rect16& band = bands[b];
        if (IsRectEmpty16(band)) continue;
        const int width = band.right - band.left;
        int minimum, maximum, mean;
        std::fill(profile, profile + width, std::int16_t(0));
        rle_.ColumnRunProfile(band, &minimum, &maximum, &mean, profile);
        int lastMean = mean;
        // what other symbols explain already is taken out of the band's profile
        const std::int16_t* explained = list(b < 2 ? 6 : 7);
        for (int at = kFirst; at + kRecordWords <= explained[0]; at += kRecordWords) {
            Rect16 r{explained[at], explained[at + 1], explained[at + 2], explained[at + 3]};
            if (!Meets(r, band)) continue;
            rle_.GrowSideways(&r);
            if (!Meets(r, band)) continue;
            std::fill(explainedProfile, explainedProfile + (r.right - r.left), std::int16_t(0));
            int lo, hi, m;
            rle_.ColumnRunProfile(r, &lo, &hi, &m, explainedProfile);
            lastMean = m;
            SubtractProfile(band, profile, r, explainedProfile);
        }
        const int threshold = b == 1 ? 3 * space / 2 + record.columnThreshold : lastMean + 3 * space / 2;
        AppendProfileSegments(threshold, band, profile, (band.top + band.bottom) / 2, segments);
    }
    std::vector<std::int16_t> merged(kProfileCapacity + kRecordWords, 0);
    MergeSegmentLists(merged.data(), list(1), list(2), list(3));
    RefineNoteColumnSegments(merged.data(), window.stave, list(6), list(0));
    return 1;
}

int CPageRecognizer::RefineNoteColumnSegments(const std::int16_t* merged, const Rect16& band,
                                              const std::int16_t* explained, std::int16_t* boxes) const {
    if (!symbolContext_.stave || IsRectEmpty16(band)) return 0;
    const StaveRecord& record = *symbolContext_.stave;
    const int space = record.spacing;
    const int height = band.bottom - band.top;
    std::vector<std::int16_t> columns, rows(static_cast<std::size_t>(height), 0), other;
    // the strokes of this bar, in x order, before they join the stave's list
    std::vector<Rect16> found;
    for (int at = kFirst; at + kRecordWords <= merged[0]; at += kRecordWords) {
        // the segment over the stave band
        const int left = std::max<int>(merged[at], band.left);
        const int right = std::min<int>(merged[at] + merged[at + 1], band.right);
        if (left >= right) continue;
        Rect16 r{S16(left), band.top, S16(right), band.bottom};
        columns.assign(static_cast<std::size_t>(right - left), 0);
        int minimum, maximum, mean;
        rle_.ColumnRunProfile(r, &minimum, &maximum, &mean, columns.data());
        for (int e = kFirst; e + kRecordWords <= explained[0]; e += kRecordWords) {
            const Rect16 x{explained[e], explained[e + 1], explained[e + 2], explained[e + 3]};
            if (!Meets(x, r)) continue;
            other.assign(static_cast<std::size_t>(x.right - x.left), 0);
            int lo, hi, m;
            rle_.ColumnRunProfile(x, &lo, &hi, &m, other.data());
            SubtractProfile(r, columns.data(), x, other.data());
        }
        minimum = *std::min_element(columns.begin(), columns.end());
        maximum = *std::max_element(columns.begin(), columns.end());
        // fitted to the columns tall enough for a stroke: each run of them a stroke of its own
        const int threshold = std::max(record.columnThreshold + space, minimum + (maximum - minimum) / 4);
        for (int i = 0; i < right - left;) {
            if (columns[static_cast<std::size_t>(i)] < threshold) {
                ++i;
                continue;
            }
            int j = i;
            while (j < right - left && columns[static_cast<std::size_t>(j)] >= threshold) ++j;
            r.left = S16(left + i);
            r.right = S16(left + j);
            i = j;
            // its rows: pieces apart by more than half a space are strokes of their own
            std::fill(rows.begin(), rows.end(), std::int16_t(0));
            rle_.RowRunProfile(r, &minimum, &maximum, &mean, rows.data());
            for (int y = 0; y < height;) {
                if (rows[static_cast<std::size_t>(y)] == 0) {
                    ++y;
                    continue;
                }
                int end = y + 1, gap = 0;
                for (int k = y + 1; k < height; ++k) {
                    if (rows[static_cast<std::size_t>(k)] != 0) {
                        end = k + 1;
                        gap = 0;
                    } else if (2 * ++gap > space) {
                        break;
                    }
                }
                // a piece no taller than half a space is a staff line crossing the columns
                if (2 * (end - y) > space)
                    found.push_back(Rect16{r.left, S16(band.top + y), r.right, S16(band.top + end)});
                y = end;
            }
        }
    }
    // neighbours that overlap become one stroke
    std::vector<Rect16> strokes;
    for (const Rect16& r : found) {
        if (!strokes.empty() && Meets(strokes.back(), r)) {
            Rect16& p = strokes.back();
            p = Rect16{std::min(p.left, r.left), std::min(p.top, r.top), std::max(p.right, r.right),
                       std::max(p.bottom, r.bottom)};
            continue;
        }
        strokes.push_back(r);
    }
    int added = 0;
    for (const Rect16& r : strokes) {
        if (boxes[0] + kRecordWords > kProfileCapacity) break;
        std::int16_t* out = boxes + boxes[0];
        out[0] = r.left;
        out[1] = r.top;
        out[2] = r.right;
        out[3] = r.bottom;
        boxes[0] = S16(boxes[0] + kRecordWords);
        ++added;
    }
    return added;
}
