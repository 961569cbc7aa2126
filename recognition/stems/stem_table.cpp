/*
 * Keeps a stave's stem records in one raw block and constructs them in index order when first
 * reached. made_ tells how many slots hold a constructed record, count how many are in use, so
 * Ensure has to run before a new slot is touched. SetStave fills the table once the parameters are
 * set up; the later passes then walk the records below count, each stem failing on its own.
 */
#include "recognition/stems/stem_table.h"

#include "recognition/symbols/loc_exc.h"

CLocStemTable::CLocStemTable(const ILocOwner* owner)
    : room_(static_cast<CLocStem*>(::operator new(sizeof(CLocStem) * kStems))), owner_(owner) {
    stems = room_.get();
    params.Reset();
}

// Only constructed records are destroyed here; room_ then frees the block without running
// destructors.
CLocStemTable::~CLocStemTable() {
    for (int i = made_; i > 0; --i) stems[i - 1].~CLocStem();
}

void CLocStemTable::Ensure(int n) {
    for (; made_ < n && made_ < kStems; ++made_) {
        CLocStem* stem = new (stems + made_) CLocStem;
        stem->SetOwner(owner_);
    }
}

// May construct records up to I, but does not raise count.
CLocStem& CLocStemTable::GetStem(int i) {
    if (i < 0 || i >= kStems) throw new CLocExc_BadNumStem(i);
    Ensure(i + 1);
    return stems[i];
}

CLocStem& CLocStemTable::NewStem() {
    if (count >= kStems - 1) throw new CLocExc_NoEmptyStem;
    Ensure(count + 1);
    return stems[count++];
}

void CLocStemTable::RemoveStem(int i) {
    if (i < 0 || i >= count) throw new CLocExc_BadNumStem(i);
    for (int k = i; k + 1 < count; ++k) stems[k] = stems[k + 1];
    --count;
    // The vacated slot is cleared because NewStem hands it out again as it is.
    stems[count].Clear();
}

// RECORD must not lie in the slots being shifted, as it is copied after the shift.
void CLocStemTable::InsertStem(int i, const CLocStem& record) {
    // a full table refuses like an exhausted one, with nothing changed
    if (count >= kStems) throw new CLocExc_NoEmptyStem;
    if (i < 0 || i > count) throw new CLocExc_BadNumStem(i);
    Ensure(count + 1);
    for (int k = count; k > i; --k) stems[k] = stems[k - 1];
    stems[i] = record;
    ++count;
}

// Keeps stem.left descending, an equal one going behind: 60 into 90, 60, 30 lands third. Without
// room it returns silently and leaves RECORD's copied flag untouched.
void CLocStemTable::InsertStemOrdered(CLocStem& record) {
    if (count < 0 || count > kStems - 2) return;
    Ensure(count + 1);
    int i = count - 1;
    for (; i >= 0 && stems[i].stem.left < record.stem.left; --i) stems[i + 1] = stems[i];
    stems[i + 1] = record;
    stems[i + 1].copied = 1;
    record.copied = 1;
    ++count;
}

bool CLocStemTable::AnyStemHits(const RECT& rect) const {
    auto inside = [](const RECT& r, LONG x, LONG y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    for (int i = 0; i < count; ++i)
        for (int bit = 2; bit <= 3; ++bit) {
            if (!(stems[i].articulationBits & (1 << bit))) continue;
            RECT r = stems[i].articulations[bit];
            // Half the size added on each side doubles the fermata's rectangle: 100..120 becomes
            // 90..130. Both corners of RECT must fall inside.
            const LONG dx = (r.right - r.left) / 2, dy = (r.bottom - r.top) / 2;
            r.left -= dx, r.right += dx, r.top -= dy, r.bottom += dy;
            if (inside(r, rect.left, rect.top) && inside(r, rect.right, rect.bottom)) return true;
        }
    return false;
}

void CLocStemTable::SetStave(std::int16_t** trackBuffers, const Rect16* candidates, int n) {
    if (!params.IsSetUp()) throw new CLocExc_BadStaveParams;
    params.SetTrackBuffers(trackBuffers);
    for (int k = 0; k < n; ++k) {
        const Rect16& r = candidates[k];
        if (IsRectEmpty16(r)) continue;
        CLocStem& stem = NewStem();
        stem.stem = stem.bounds = RECT{r.left, r.top, r.right, r.bottom};
        stem.TraceStemEnds(params);
    }
}

void CLocStemTable::TraceAllStemEnds() {
    for (int i = 0; i < count; ++i) {
        // an index error of one stem is caught like any other failure of it
        try {
            stems[i].TraceStemEnds(params);
        } catch (CLocExc* e) {
            delete e;
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
    }
}

void CLocStemTable::RecognizeAllNoteHeads() {
    for (int i = 0; i < count; ++i) {
        try {
            stems[i].RecognizeNoteHeads(params);
        } catch (CLocExc* e) {
            delete e;
        } catch (CLocExc_BadNum* e) {
            delete e;
        }
    }
}
