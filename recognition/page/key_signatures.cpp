// Key signatures: the sharps or flats after a stave's opening clef, and the key changes at
// measure starts with the naturals that may cancel the key in force before them.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/accidental_shapes.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"

namespace {

// Staff positions (128 + the step up from the bottom line) in the order the accidentals are
// written, per clef kind; each ends with 0.
struct KeyTables {
    std::uint8_t sharps[8];
    std::uint8_t flats[8];
};
constexpr KeyTables kTreble{{136, 133, 137, 134, 131, 135, 132, 0}, {132, 135, 131, 134, 130, 133, 136, 0}};
constexpr KeyTables kBass{{134, 131, 135, 132, 129, 133, 130, 0}, {130, 133, 129, 132, 128, 131, 134, 0}};
constexpr KeyTables kMezzo{{133, 130, 134, 131, 135, 132, 136, 0}, {129, 132, 128, 131, 134, 137, 133, 0}};
constexpr KeyTables kAlto{{135, 132, 136, 133, 137, 134, 131, 0}, {131, 134, 130, 133, 129, 132, 128, 0}};
constexpr KeyTables kTenor{{130, 134, 131, 135, 132, 136, 133, 0}, {133, 136, 132, 135, 131, 134, 130, 0}};

const KeyTables* TablesFor(int clefKind) {
    switch (clefKind) {
        case 1:
        case 6:
        case 7:
            return &kTreble;
        case 2:
        case 8:
        case 9:
            return &kBass;
        case 3:
            return &kMezzo;
        case 4:
            return &kAlto;
        case 5:
            return &kTenor;
        default:
            return nullptr;
    }
}

int KeyCount(int code) { return code & 0xFF; }
int KeyKind(int code) { return code & 0x300; }

// The y of staff position P from the five line ys (top first) and the stave height H.
int PositionY(int p, const std::int32_t* ys, int H) {
    if (p > 136) return PositionY(p - 8, ys, H) - H;
    if (p < 128) return PositionY(p + 8, ys, H) + H;
    return (ys[(137 - p) / 2] + ys[(136 - p) / 2]) / 2;
}

// From FROM in the N values of P: the first run above THRESHOLD, the threshold raised to three
// quarters of every larger value passed. *START, *END (exclusive) and the final threshold; false
// when no value is above it.
bool RunAbove(const std::int16_t* p, int n, int from, int threshold, int* start, int* end, int* final) {
    int i = std::max(0, from);
    while (i < n && p[i] <= threshold) ++i;
    if (i >= n) return false;
    *start = i;
    while (i < n && p[i] > threshold) {
        threshold = std::max(threshold, 3 * p[i] / 4);
        ++i;
    }
    *end = i;
    *final = threshold;
    return true;
}

Rect16 Box(int left, int top, int right, int bottom) {
    Rect16 r;
    MakeRect16(&r, left, top, right, bottom);
    return r;
}

// Column profiles of the page measured one after another into one buffer, with the last one's
// minimum, maximum and mean.
struct ColumnMeasure {
    ColumnMeasure(const CRleImage& image, int width, int height)
        : rle(image), pageHeight(height), values(static_cast<std::size_t>(std::max(width, height)) + 8) {}
    // The profile of (LEFT, TOP, RIGHT, BOTTOM), its rows held to the page; its length (0 when empty).
    int operator()(int left, int top, int right, int bottom) {
        top = std::max(0, top), bottom = std::min(pageHeight, bottom);
        if (right <= left || bottom <= top) {
            minimum = maximum = mean = 0;
            return 0;
        }
        std::fill(values.begin(), values.begin() + (right - left), std::int16_t(0));
        rle.ColumnRunProfile(Box(left, top, right, bottom), &minimum, &maximum, &mean, values.data());
        return right - left;
    }
    const CRleImage& rle;
    int pageHeight;
    std::vector<std::int16_t> values;
    int minimum = 0, maximum = 0, mean = 0;
};

}  // namespace

int CPageRecognizer::RecognizeKeySignature(int stave, int clef, KeySignatureParts* parts) {
    SignStageBuffers& buffers = signBuffers_;
    if (!buffers.slots || !staves_ || stave < 0 || stave >= std::min(staves_->count, SignatureSlot::kStaves))
        return 0;
    SignatureSlot& slot = buffers.slots[0];
    SignatureSlot::KeyRecord& record = slot.keyRecords[stave];
    Rect16 list[8] = {record.entries[0]};
    const int code = slot.clefs[stave] == clef ? ReadKeySignature(1, clef, list, stave) : 0;
    slot.keys[stave] = static_cast<std::int16_t>(code);
    if (code == 0) {
        for (int i = 1; i < 9; ++i) record.entries[i] = record.entries[0];
        return 0;
    }
    std::copy(list, list + 8, record.entries + 1);
    parts->value = code & 0x200;
    parts->count = KeyCount(code);
    std::copy(list, list + 8, parts->parts);
    return code;
}

int CPageRecognizer::ReadKeySignature(int start, int clefKind, Rect16* list, int stave) {
    const KeyTables* tables = TablesFor(clefKind);
    if (!tables || !staves_ || stave < 0 || stave >= staves_->count) return 0;
    const int x = list[0].right;
    const int unit = std::max<int>(1, unit_);
    Rect16 sharps[8] = {}, flats[8] = {};
    int sharpX = x, flatX = x;
    if (start) {
        if (clefKind == 1) sharpX -= unit;
        if (clefKind == 1 || clefKind == 6 || clefKind == 7 || clefKind == 4 || clefKind == 5) flatX += unit;
    }
    sharps[0] = Box(sharpX, list[0].top, sharpX, list[0].bottom);
    flats[0] = Box(flatX, list[0].top, flatX, list[0].bottom);
    int sharpCount = MatchKeyAccidentals(sharps, tables->sharps, kKeySharps, start, clefKind, stave);
    int flatCount = MatchKeyAccidentals(flats, tables->flats, kKeyFlats, start, clefKind, stave);
    // Both found: the one starting further left; within a unit the sharps.
    if (sharpCount > 0 && flatCount > 0) {
        if (flats[0].left + unit > sharps[0].left)
            flatCount = 0;
        else
            sharpCount = 0;
    }
    if (sharpCount == flatCount) return 0;
    if (sharpCount > flatCount) {
        std::copy(sharps, sharps + 8, list);
        return sharpCount | 0x100;
    }
    std::copy(flats, flats + 8, list);
    return flatCount | 0x200;
}

int CPageRecognizer::MatchKeyAccidentals(Rect16* list, const std::uint8_t* table, int kind, int start,
                                         int clefKind, int stave) {
    const StaveRecord& record = staves_->staves[stave];
    const int H = static_cast<std::int16_t>(record.columns[0].y[4] - record.columns[0].y[0]);
    const int unit = std::max<int>(1, unit_);
    if (H <= 0) return 0;
    const int startX = list[0].right;
    const int pageEnd = Width() - unit;
    const int windowEnd = std::min(pageEnd, start ? startX + H : startX + (H + 2) / 4 + (H + 1) / 2);
    if (windowEnd <= startX) return 0;
    const bool octaves = clefKind == 3 || clefKind == 4 || clefKind == 5;
    // The accidental at POSITION in ENTRY, an octave away for the C clefs when not there.
    // The seventh flat after a treble or bass clef is usually engraved an octave below where
    // the table looks first (the first space; the space under the stave).
    const bool lowSeventh = kind == kKeyFlats && !octaves && table[0] != 0 && table[6] != 0;
    auto find = [&](Rect16* entry, int position) {
        const Rect16 window = *entry;
        if (FindKeyAccidental(kind, entry, position, stave) > 0) return true;
        if (lowSeventh && position == table[6]) {
            *entry = window;
            return FindKeyAccidental(kind, entry, position - 7, stave) > 0;
        }
        if (!octaves || (position > 130 && position < 134)) return false;
        *entry = window;
        return FindKeyAccidental(kind, entry, position <= 130 ? position + 7 : position - 7, stave) > 0;
    };
    // A box that reads as a time signature rejects the whole key.
    auto timeSignature = [&](const Rect16& box) { return start && ProbeTimeSignature(box, stave) != 0; };

    Rect16 entry = Box(startX, list[0].top, windowEnd, list[0].bottom);
    if (table[0] == 0 || !find(&entry, table[0])) return 0;
    if (timeSignature(entry)) return 0;
    const int step = (H + 4) / 8 + (H + 2) / 4;
    list[0] = entry;
    list[0].left = static_cast<std::int16_t>(list[0].left - unit);
    list[0].right = list[0].left;
    int count = 0;
    for (int i = 0; i < 7 && table[i] != 0; ++i) {
        Rect16 window = list[i];
        window.right = static_cast<std::int16_t>(std::min(pageEnd, window.right + step));
        if (window.right <= window.left || !find(&window, table[i])) break;
        const int previous = i == 0 ? startX : list[i - 1].left;
        if (window.left - previous > H / 4 && timeSignature(window)) return 0;
        list[i] = window;
        ++count;
        list[i + 1] = Box(window.right, window.top, window.right, window.bottom);
    }
    return count;
}

int CPageRecognizer::FindKeyAccidental(int kind, Rect16* entry, int position, int stave) {
    if (kind == kKeySharps) return FindKeySharp(entry, position, stave);
    if (kind == kKeyFlats) return FindKeyFlat(entry, position, stave);
    return 0;
}

int CPageRecognizer::FindKeySharp(Rect16* entry, int p, int stave) {
    const StaveRecord& record = staves_->staves[stave];
    int windowLeft = std::max<int>(0, entry->left), cut = std::min<int>(Width(), entry->right);
    if (cut - windowLeft < 3) return 0;
    std::int32_t ys[5];
    int middle = (windowLeft + cut) / 2;
    GetStaffLinesAt(&middle, ys, record);
    const int H = ys[4] - ys[0];
    if (H <= 4) return 0;
    const int y = PositionY(p, ys, H), v = 2 * H / 5;
    if (y - v < 0 || y + v >= Height()) return 0;
    ColumnMeasure measure(rle_, Width(), Height());
    std::int16_t* q = measure.values.data();
    const int &minimum = measure.minimum, &maximum = measure.maximum, &mean = measure.mean;
    // A gap in the staff lines or a full-height stroke ends the search window.
    int n = measure(windowLeft, ys[0], cut, ys[4] + 1);
    {
        const int empty = static_cast<int>(std::find(q, q + n, std::int16_t(0)) - q);
        if (empty < n) {
            if (empty - 2 > 0) cut = windowLeft + empty - 2;
        } else if (maximum > H - 3) {
            const int k = FindFirstPeak(q, n, maximum, 4);
            if (k <= 2) return 0;
            cut = windowLeft + k - 2;
        }
    }
    n = measure(windowLeft, y - v, cut, y + v);
    if (!n || minimum >= mean - 2 || maximum <= mean + 2) return 0;
    const int first = FindFirstPeak(q, n, maximum, 7);
    if (first < 0) return 0;
    const int C = windowLeft + first;
    const int left = std::max(0, C - v), right = std::min(cut, C + v);
    if (right - left < 2) return 0;
    const int c = C - left;
    // The run around the first stroke in a band: its left edge and its right end above a
    // threshold (at or above it with ORAT).
    auto edges = [&](int top, int bottom, bool orAt, int* leftEdge, int* rightEdge) {
        const int w = measure(left, top, right, bottom);
        if (!w || (minimum >= mean - 1 && maximum <= mean + 1)) return false;
        const int m = ProfileMin(q, 0, std::min(w, v));
        const int leftLevel = (mean + m) / 2;
        int a = c;
        while (a - 1 >= 0 && q[a - 1] > leftLevel) --a;
        const int nMin = ProfileMin(q, c, std::min(w, c + v));
        const int t = std::max(1, p % 2 == 0 ? (mean + nMin) / 2 : (mean + 3 * nMin) / 4);
        int b = c;
        while (b < w && (orAt ? q[b] >= t : q[b] > t)) ++b;
        *leftEdge = left + a;
        *rightEdge = left + b;
        return true;
    };
    int upperLeft, upperRight, lowerLeft, lowerRight;
    if (!edges(y - H / 4, y, false, &upperLeft, &upperRight)) return 0;
    if (!edges(y, y + H / 4, true, &lowerLeft, &lowerRight)) return 0;
    const int boxLeft = std::max(upperLeft, lowerLeft);
    const int boxRight = std::abs(upperRight - lowerRight) <= 2 ? std::max(upperRight, lowerRight)
                                                                : std::min(upperRight, lowerRight);
    const int width = boxRight - boxLeft;
    if (width < v / 16 + v / 8 + v / 4 || width > 2 * v) return 0;
    if ((boxLeft + boxRight) / 2 < windowLeft) return 0;
    // A long stroke above or below is a stem or a barline.
    auto stroke = [&](int top, int bottom) {
        const int rows = bottom - top;
        if (rows < H / 8 || rows <= 0) return false;
        measure(boxLeft, top, boxRight, bottom);
        return maximum >= rows / 2 + rows / 4;
    };
    if (stroke(y + v, ys[4]) || stroke(ys[0], y - v)) return 0;
    n = measure(boxLeft, y - v, boxRight, y + v);
    if (HasAtMostOneDescent(q, n)) return 0;
    if (4 * width < 2 * v) return 0;
    return ScoreSharp(Box(boxLeft, y - v, boxRight, y + v), y, H, width / 2, v, q, entry);
}

int CPageRecognizer::FindKeyFlat(Rect16* entry, int p, int stave) {
    const StaveRecord& record = staves_->staves[stave];
    const int unit = std::max<int>(1, unit_);
    int windowLeft = std::max(0, entry->left - unit), cut = std::min<int>(Width(), entry->right);
    if (cut - windowLeft < 3) return 0;
    std::int32_t ys[5];
    int middle = (windowLeft + cut) / 2;
    GetStaffLinesAt(&middle, ys, record);
    const int H = ys[4] - ys[0];
    if (H <= 8) return 0;
    const int y = PositionY(p, ys, H);
    if (y - H / 4 < 0 || y + H / 4 >= Height()) return 0;
    ColumnMeasure measure(rle_, Width(), Height());
    std::int16_t* q = measure.values.data();
    const int &minimum = measure.minimum, &maximum = measure.maximum, &mean = measure.mean;
    int n = measure(windowLeft, ys[0], cut, ys[4] + 1);
    if (maximum > H - 3) {
        const int k = FindFirstPeak(q, n, maximum, 4);
        if (k >= 0) cut = windowLeft + k - 2;
    }
    // The stem: the first stroke near the tallest over the flat's height.
    n = measure(windowLeft, y - H / 4, cut, y + H / 4);
    if (!n) return 0;
    const int stem = FindFirstPeak(q, n, maximum, H / 8);
    if (stem < 0) return 0;
    int a = stem;
    while (a - 1 >= 0 && q[a - 1] >= mean) --a;
    // A lone column beside it reaching less than halfway from the mean to its peak is a ragged side
    // (a page turned back in place): the bowl is measured from the stem itself.
    if (a == stem - 1 && q[a] < (mean + q[stem] + 1) / 2) ++a;
    const int left = windowLeft + a, right = std::min(cut, left + H / 8 + H / 2);
    // The bowl ends where the band round the flat's middle falls off.
    n = measure(left, y - H / 8, right, y + H / 8);
    if (!n || !(minimum + 1 < mean && mean < maximum - 1)) return 0;
    const int level = (minimum + 2 * mean) / 3;
    int end = H / 8;
    while (end < n && q[end] > level) ++end;
    if (end >= n || end == H / 8) return 0;
    const int width = end;
    if (width < H / 16 || width > H / 4 + H / 8) return 0;
    const int boxRight = left + width;
    measure(left, y - H / 4, boxRight, y + H / 4);
    if (maximum <= H / 4) return 0;
    // A stem running on far below or above belongs to a note.
    auto stroke = [&](int top, int bottom) {
        const int rows = bottom - top;
        if (rows < H / 4 || rows <= 0) return false;
        measure(left, top, std::max(left + 1, left + width / 2), bottom);
        return maximum >= rows / 2 + rows / 4;
    };
    if (stroke(y + H / 4, ys[4]) || stroke(ys[0], y - H / 2)) return 0;
    return ScoreFlat(Box(left, y - H / 4, boxRight, y + H / 4), y, H, q, entry);
}

int CPageRecognizer::FindCancelNaturals(int clefKind, int key, Rect16* entry, const std::int16_t* strokes,
                                        int stave) {
    const KeyTables* tables = TablesFor(clefKind);
    const int c = KeyCount(key);
    if (!tables || c <= 0 || c > 7 || !strokes) return 0;
    const std::uint8_t* table = (key & 0x100) ? tables->sharps : tables->flats;
    const StaveRecord& record = staves_->staves[stave];
    const int unit = std::max<int>(1, unit_);
    int x = entry->right;
    std::int32_t ys[5];
    GetStaffLinesAt(&x, ys, record);
    x = entry->right;
    const int H = ys[4] - ys[0];
    if (H <= 8) return 0;
    // The first natural: the first two strokes right of x.
    const int used = std::min<int>(strokes[0], 2000);
    int at = 4;
    while (at + 4 <= used && strokes[at] <= x) at += 4;
    if (at + 8 > used) return 0;
    const Rect16 a{strokes[at], strokes[at + 1], strokes[at + 2], strokes[at + 3]};
    const Rect16 b{strokes[at + 4], strokes[at + 5], strokes[at + 6], strokes[at + 7]};
    const int thin = 2 * (unit + (unit + 1) / 2);
    const int overlap = a.bottom - b.top;
    auto within = [](int v, const Rect16& r) { return v >= r.top && v <= r.bottom; };
    if (a.left - x >= 2 * (ys[4] - ys[1]) || a.left - x >= H / 2) return 0;
    if (b.left - a.right >= H / 4) return 0;
    if (a.right - a.left > thin || b.right - b.left > thin) return 0;
    if (!within(a.top, b) && !within(a.bottom, b)) return 0;
    if (overlap <= H / 4 || overlap >= H / 2 + H / 16) return 0;
    if (std::abs(a.top - b.top) < unit || std::abs(a.bottom - b.bottom) < unit) return 0;
    const int centre = (a.bottom + b.top) / 2;
    if (centre < ys[0] - (H + (H + 4) / 8)) return 0;
    int snapped = 0, distance = 1 << 30;
    for (int p = 126; p <= 138; ++p) {
        const int d = std::abs(PositionY(p, ys, H) - centre);
        if (d < distance) distance = d, snapped = p;
    }
    if (distance >= H / 8) return 0;
    int d = 0;
    while (d < c && table[d] != snapped) ++d;
    if (d >= c) return 0;
    Rect16 naturals = Box(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                          std::max(a.bottom, b.bottom));
    int found = 1;
    // The naturals of the later accidentals, each where its accidental was.
    std::vector<std::int16_t> profile(static_cast<std::size_t>(std::max(Width(), Height())) + 8);
    std::int16_t* q = profile.data();
    const int reach = H / 2 - (H + 8) / 16;
    for (int j = d + 1; j < c; ++j) {
        const int y = PositionY(table[j], ys, H);
        const int left = naturals.right + 1, right = std::min(Width(), left + H / 2);
        const int top = std::max(0, y - reach), bottom = std::min(Height(), y + reach);
        if (right - left < 2 || bottom <= top) continue;
        std::fill(q, q + (right - left), std::int16_t(0));
        int minimum, maximum, mean;
        rle_.ColumnRunProfile(Box(left, top, right, bottom), &minimum, &maximum, &mean, q);
        const int n = right - left;
        int s1, e1, z1, s2, e2, z2;
        if (!RunAbove(q, n, 0, H / 4, &s1, &e1, &z1)) continue;
        const int second = std::max(H / 4, z1 - (z1 + 4) / 8);
        if (!RunAbove(q, n, e1 + unit / 2, second, &s2, &e2, &z2)) continue;
        // the vertical extent of a stroke: its longest run in the window's rows
        auto extent = [&](int from, int to, int* runTop, int* runBottom) {
            int best = 0;
            for (int col = left + from; col < left + to; ++col) {
                int row = top;
                while (row < bottom) {
                    int end = row;
                    const int gap = rle_.FindColumnRun(col, &row, &end);
                    if (end <= row) break;
                    if (gap == 0 && std::min(end, bottom) - row > best)
                        best = std::min(end, bottom) - row, *runTop = row, *runBottom = std::min(end, bottom);
                    row = end;
                }
            }
            return best > 0;
        };
        int t1 = 0, b1 = 0, t2 = 0, b2 = 0;
        if (!extent(s1, e1, &t1, &b1) || !extent(s2, e2, &t2, &b2)) continue;
        if (s1 >= H / 2) continue;
        if (s2 - e1 >= H / 4 || e1 - s1 >= second || e2 - s2 >= second) continue;
        const int cross = b1 - t2;
        if (cross <= H / 4 || cross >= H / 2 + record.columnThreshold / 2) continue;
        if ((t2 - t1) + (b2 - b1) <= 2 * unit) continue;
        if (std::abs(t2 - t1) < unit || std::abs(b2 - b1) < unit) continue;
        naturals.right = static_cast<std::int16_t>(left + e2);
        naturals.bottom = static_cast<std::int16_t>(std::max<int>(naturals.bottom, b2));
        ++found;
    }
    *entry = naturals;
    return c - d < 2 * found ? c - d : 0;
}

int CPageRecognizer::RecognizeKeyChange(int stave) {
    SignStageBuffers& buffers = signBuffers_;
    if (!buffers.slots || !staves_ || stave < 0 || stave >= std::min(staves_->count, SignatureSlot::kStaves))
        return 0;
    const BarlineList& list = *BarlinesOf(stave);
    const int count = std::min<int>(list.Count(), BarlineList::kRecords);
    int found = 0;
    for (int k = 1; k < buffers.slotCount; ++k) {
        // a measure starts at every barline but the stave's last
        const int r = list[0].right + k;
        if (r < 0 || r + 1 >= count) break;
        // the measure starts right of its barline
        found += RecognizeKeyChangeAt(stave, k, list[r].right);
    }
    return found > 0 ? 1 : 0;
}

int CPageRecognizer::RecognizeKeyChangeAt(int stave, int slotIndex, int x) {
    SignStageBuffers& buffers = signBuffers_;
    SignatureSlot& slot = buffers.slots[slotIndex];
    const SignatureSlot& previous = buffers.slots[slotIndex - 1];
    slot.clefs[stave] = previous.clefs[stave];
    slot.times[stave] = previous.times[stave];
    slot.keys[stave] = 0;
    slot.keyRecords[stave] = previous.keyRecords[stave];
    // The key in force: the latest change before, naturals alone counting as none.
    int u = 0;
    for (int k = slotIndex - 1; k >= 0; --k)
        if (buffers.slots[k].keys[stave] != 0) {
            u = std::max<int>(0, buffers.slots[k].keys[stave]);
            break;
        }
    const StaveRecord& record = staves_->staves[stave];
    const int unit = std::max<int>(1, unit_);
    const int clef = slot.clefs[stave];
    std::int32_t ys[5];
    int at = x;
    GetStaffLinesAt(&at, ys, record);
    // The measure's signs are recorded from x; its accidentals are sought from a unit further
    // right, clear of the barline (a flat's window reaches a unit back).
    const Rect16 start = Box(x, ys[0], x, ys[4]);
    const Rect16 search = Box(x + unit, ys[0], x + unit, ys[4]);
    Rect16 keyList[8] = {search};
    const std::int16_t* strokes =
        buffers.chord[0] ? reinterpret_cast<const std::int16_t*>(buffers.chord[0]) : nullptr;

    Rect16 naturalsBox = search;
    int naturals = FindCancelNaturals(clef, u, &naturalsBox, strokes, stave);
    if (naturals > 0) keyList[0] = Box(naturalsBox.right + unit, ys[0], naturalsBox.right + unit, ys[4]);
    const int h = ReadKeySignature(0, clef, keyList, stave);
    const int o = KeyCount(h);
    // Naturals written after the new signs.
    if (naturals == 0 && o > 0 && (KeyKind(h) == KeyKind(u) || u < 256) && o < KeyCount(u)) {
        naturalsBox = Box(keyList[o - 1].right, ys[0], keyList[o - 1].right, ys[4]);
        naturals = FindCancelNaturals(clef, u, &naturalsBox, strokes, stave);
    }
    bool accepted = false;
    if (naturals > 0) {
        const bool differ = KeyKind(h) != KeyKind(u);
        accepted = differ ? naturals == KeyCount(u) : naturals <= KeyCount(u);
    } else if (o > 0) {
        // A change to the other kind may leave the old key uncancelled; a lone sign could be a
        // note's own, so it takes two or more.
        accepted = KeyKind(h) == KeyKind(u) || u < 256 ? o > KeyCount(u) : o >= 2;
    }
    Rect16 after = start;
    int code = 0;
    if (accepted) {
        code = o > 0 ? h : -naturals;
        after = o > 0 ? keyList[o - 1] : keyList[0];
        container_->KeySignatures().AddItemWithParts(stave, h & 0x200, o, keyList);
        if (naturals > 0) container_->Trash().AddBox(stave, Rect16ToRect(naturalsBox));
    }
    slot.keys[stave] = static_cast<std::int16_t>(code);
    SignatureSlot::KeyRecord& keyRecord = slot.keyRecords[stave];
    keyRecord.entries[0] = start;
    if (accepted && o > 0)
        std::copy(keyList, keyList + 8, keyRecord.entries + 1);
    else
        std::fill(keyRecord.entries + 1, keyRecord.entries + 9, start);
    const int time = RecognizeStaveTimeSignature(&after, stave);
    slot.times[stave] = static_cast<std::int16_t>(time);
    if (time == 0) after = code > 0 && code <= 7 + 0x300 ? keyRecord.entries[KeyCount(code)] : start;
    keyRecord.entries[8] = after;
    return accepted || time != 0 ? 1 : 0;
}
