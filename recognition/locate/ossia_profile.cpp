// Ossia staves: a small five-line stave in the band above a stave, found by the ink of its rows,
// goes into the page's stave list marked as an ossia.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/driver/symbol_bands.h"
#include "recognition/locate/loc_container.h"

int CLocContainer::OssiaProfile(int stave, Rect16* rect, int* right, bool insert, int index) {
    StaveList* list = Staves();
    if (!list || !rle_ || stave < 0 || stave >= list->count || stave >= kMaxStaves) return -1;
    const int S = list->staves[stave].spacing;
    // 1. The band less one space above the stave's top line, row by row.
    Rect16 band = *rect;
    band.bottom = static_cast<std::int16_t>(band.bottom - S);
    if (IsRectEmpty16(band)) return -1;
    const int w = band.right - band.left;
    const int f = w * 7 / 10;
    if (f < 5 * S) return -1;
    std::vector<std::int16_t> profile(static_cast<std::size_t>(band.bottom - band.top), 0);
    int minimum = 0, maximum = 0, mean = 0;
    rle_->RowRunProfile(band, &minimum, &maximum, &mean, profile.data());
    if (maximum < f) return -1;

    // 2. Five long lines, each more than a quarter space below the one before.
    int rows[5];
    int kept = 0;
    for (int y = 0; y < int(profile.size()) && kept < 5; ++y)
        if (profile[std::size_t(y)] >= f && (kept == 0 || y - rows[kept - 1] > S / 4)) rows[kept++] = y;
    if (kept < 5) return -1;
    // 3. Evenly spaced.
    for (int k = 1; k <= 3; ++k) {
        const int previous = rows[k] - rows[k - 1], d = rows[k + 1] - rows[k];
        if (5 * std::abs(d - previous) > previous) return -1;
    }

    // 4. Its rectangle from the first line to the fifth, as wide as its ink reaches.
    Rect16 found{band.left, static_cast<std::int16_t>(band.top + rows[0]), band.right,
                 static_cast<std::int16_t>(band.top + rows[4] + 1)};
    // from the first column its lines' ink reaches, not from where the band began
    std::vector<std::int16_t> columns(static_cast<std::size_t>(w), 0);
    rle_->ColumnRunProfile(found, &minimum, &maximum, &mean, columns.data());
    int first = 0, last = w;
    while (first < last && columns[std::size_t(first)] == 0) ++first;
    while (last > first && columns[std::size_t(last) - 1] == 0) --last;
    found.left = static_cast<std::int16_t>(band.left + first);
    found.right = static_cast<std::int16_t>(band.left + last);
    rle_->GrowSideways(&found);
    if (found.right - found.left < 5 * S) return -1;
    *rect = found;
    if (right) *right = found.right;

    // 5. Its record: the listed words on a cleared record (it inherits nothing from the record
    //    that moves down), two columns at its ends with the same five lines.
    StaveRecord record;
    std::memset(static_cast<void*>(&record), 0, sizeof(record));
    record.startX = found.left;
    record.endX = found.right;
    record.spacing = rows[4] - rows[3];
    record.columnThreshold = 2;
    record.columnCount = 2;
    for (int c = 0; c < 2; ++c) {
        record.columns[c].x = c == 0 ? found.left : found.right;
        for (int k = 0; k < 5; ++k) record.columns[c].y[k] = found.top + rows[k] - rows[0];
    }
    record.reserved[2] = 1;  // the ossia mark
    const int count = list->count;
    const int at = recognizer_ ? recognizer_->InsertStave(record, insert, index) : -1;
    if (at < 0) return -1;
    StaveRecord& inserted = list->staves[at];
    if (at < count) {
        // one system with the stave it stands over
        StaveRecord& next = list->staves[at + 1];
        inserted.systemLinks |= kStaveJoinsNext;
        if (next.systemLinks & kStaveJoinsPrevious)
            inserted.systemLinks |= kStaveJoinsPrevious;
        else
            next.systemLinks |= kStaveJoinsPrevious;
    } else {
        inserted.systemLinks |= kStaveJoinsPrevious;
    }
    // The barlines filed for the staves that moved down go with them.
    for (int i = 0; i < barlines_.GetCount(); ++i)
        if (TLocMgrData* item = barlines_.GetItem(i); item->key >= at) ++item->key;
    std::vector<int>& ossias = recognizer_->OssiaStaves();
    for (int& o : ossias)
        if (o >= at) ++o;
    ossias.push_back(at);
    return at;
}

void CLocContainer::RemoveOssia(int at) {
    StaveList* list = Staves();
    if (!list || !recognizer_ || at < 0 || at >= list->count || !IsOssiaStave(list->staves[at])) return;
    // the stave below was given its link to the stave above by the ossia
    const StaveRecord& ossia = list->staves[at];
    if (at + 1 < list->count && (ossia.systemLinks & kStaveJoinsNext) &&
        !(ossia.systemLinks & kStaveJoinsPrevious))
        list->staves[at + 1].systemLinks &= ~kStaveJoinsPrevious;
    if (!recognizer_->RemoveStave(at)) return;
    for (int i = 0; i < barlines_.GetCount(); ++i)
        if (TLocMgrData* item = barlines_.GetItem(i); item->key > at) --item->key;
    std::vector<int>& ossias = recognizer_->OssiaStaves();
    std::vector<int> kept;
    for (int o : ossias)
        if (o != at) kept.push_back(o > at ? o - 1 : o);
    ossias = kept;
}
