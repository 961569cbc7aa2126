// Arpeggio boxes joined into entries across staves and attached to the chords they precede.
#include "recognition/locate/arpeggio_collector.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "symbols/slice.h"

// Gathers arpeggio boxes stave by stave, then hands them to the score builder. Each added box
// either lengthens an entry it touches vertically or opens a new one, and the staves the entry
// reaches are worked out again. Once the boxes are in, the emit pass walks the score and looks up
// an entry for each chord. The stave numbers given with the boxes must follow the order of that
// walk, since it counts staves from 0 through all systems.
Rect16 MakeShortRect(int left, int top, int right, int bottom) {
    Rect16 r;
    r.left = static_cast<std::int16_t>(left);
    r.top = static_cast<std::int16_t>(top);
    r.right = static_cast<std::int16_t>(right);
    r.bottom = static_cast<std::int16_t>(bottom);
    return r;
}

int CArpeggioCollector::Clear() {
    count_ = 0;
    boxes_ = 0;
    meanA_ = meanB_ = 0.0;
    for (int i = 0; i < kMaxEntries; ++i) {
        used_[i] = 0;
        chunks_[i] = nullptr;
    }
    return 1;
}

int CArpeggioCollector::AddBox(int left, int top, int right, int bottom, int stave) {
    // The means weigh every box added since the collector was cleared alike.
    const double n = boxes_;
    // Updated before the comparisons below, so a box's own width already counts in its tolerance.
    // Widths 6 and then 10 give 12, then (20 + 1 * 12) / 2 = 16.
    meanA_ = (2.0 * (right - left) + n * meanA_) / (n + 1.0);
    meanB_ = (2.0 * (right - left) + n * meanB_) / (n + 1.0);
    ++boxes_;
    const double h = meanA_, v = meanB_;
    for (int i = 0; i < count_; ++i) {
        Rect16& e = entries_[i];
        if (std::abs(e.left - left) >= h) continue;
        // The new box ends near the entry's top, so it continues it upwards. Only the top moves;
        // left and right stay those of the entry's first box.
        if (std::abs(e.top - bottom) < v) {
            e.top = static_cast<std::int16_t>(top);
        } else if (std::abs(e.bottom - top) < v) {
            e.bottom = static_cast<std::int16_t>(bottom);
        } else {
            continue;
        }
        SetEntryStaves(stave, i);
        return 1;
    }
    if (count_ >= kMaxEntries) return 0;
    entries_[count_] = MakeShortRect(left, top, right, bottom);
    chunks_[count_] = nullptr;
    used_[count_] = 0;
    SetEntryStaves(stave, count_);
    ++count_;
    return 1;
}

int CArpeggioCollector::SetEntryStaves(int stave, int i) {
    const Rect16& e = entries_[i];
    const StaveList* staves = container_ ? container_->Staves() : nullptr;
    const CPageRecognizer* recognizer = container_ ? container_->Recognizer() : nullptr;
    const int count = container_ ? container_->GetStaveCount() : 0;
    int first = stave, last = stave;
    std::int32_t ys[5];
    if (staves && recognizer) {
        if (stave >= 1 && stave - 1 < staves->count) {
            int x = e.left;
            recognizer->GetStaffLinesAt(&x, ys, staves->staves[stave - 1]);
            // Reaching above the bottom line of the stave above is enough to span that stave;
            // below, the entry must pass the next stave's top line.
            if (e.top < ys[4]) first = stave - 1;
        }
        if (stave + 1 < count && stave + 1 < staves->count) {
            int x = e.left;
            recognizer->GetStaffLinesAt(&x, ys, staves->staves[stave + 1]);
            if (ys[0] < e.bottom) last = stave + 1;
        }
    }
    firstStave_[i] = static_cast<std::int16_t>(first);
    lastStave_[i] = static_cast<std::int16_t>(last);
    return 1;
}

int CArpeggioCollector::FindEntry(int stave, int left, int top, int right, int bottom, Rect16* entry,
                                  int* index) const {
    for (int i = 0; i < count_; ++i) {
        const Rect16& e = entries_[i];
        // An entry is found on every stave it spans, its middle one too.
        if (used_[i] || stave < firstStave_[i] || stave > lastStave_[i]) continue;
        // The chord may start slightly left of the entry's right edge, but must end beyond it and
        // overlap it vertically. With meanA_ at 16 the two edges must lie less than 24 apart.
        if (std::abs(left - e.right) < 1.5 * meanA_ && right > e.right && e.bottom >= top &&
            bottom >= e.top) {
            *entry = e;
            *index = i;
            return 1;
        }
    }
    return 0;
}

int CArpeggioCollector::EmitAll(CScoreBuilder& builder, int slot) {
    int stave = 0;
    builder.ResetCursor(slot);
    while (builder.NextSystem(slot, CScoreBuilder::kNext)) {
        if (!builder.NextMeasure(slot, CScoreBuilder::kNext)) return 0;
        do {
            std::vector<CMeasureChunk*> gathered;
            builder.GatherMeasureObjects(gathered, slot);
            for (CMeasureChunk* chunk : gathered) {
                auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk);
                if (!slice) continue;
                Rect16 box;
                int i = 0;
                if (!FindEntry(stave, slice->GetImageLeft(), slice->GetImageTop(), slice->GetImageRight(),
                               slice->GetImageBottom(), &box, &i))
                    continue;
                const RECT rect{box.left, box.top, box.right, box.bottom};
                // The chunk made on an earlier stave goes back in, null the first time, which lets
                // the builder continue one arpeggio across staves.
                chunks_[i] = builder.AddArpeggio(slot, slice, rect, chunks_[i]);
                // Keeps later chords on this stave from taking the same entry.
                used_[i] = 1;
            }
            // Frees the entries for the next stave, while chunks_ keeps its links.
            for (int i = 0; i < count_; ++i) used_[i] = 0;
            ++stave;
        } while (builder.NextMeasure(slot, CScoreBuilder::kNext));
    }
    // The means and the box count survive until Clear.
    count_ = 0;
    return 1;
}
