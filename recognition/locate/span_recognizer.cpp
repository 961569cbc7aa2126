// The span stage: the seed scan over each stave's region and what is tried on every seed.
#include "recognition/locate/span_recognizer.h"

#include <algorithm>

#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/rle_image.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/stem_table.h"
#include "recognition/symbols/loc_exc.h"

CSpanRecognizer::CSpanRecognizer(CLocContainer* container) : container_(container) {}

CSpanRecognizer::~CSpanRecognizer() { Clear(); }

// Recognize does not call this, so what an earlier run found stays in the lists until the caller
// clears them. The selected stave and its parameters are left alone.
void CSpanRecognizer::Clear() {
    arcs_.clear();
    triplets_.clear();
    endings_.clear();
}

bool CSpanRecognizer::SettingOn(std::int32_t id) { return ly::ProgramSettingBoolOr(id, false); }

const CRleImage& CSpanRecognizer::Image() const { return *container_->Rle(); }

int CSpanRecognizer::S() const { return stave_ ? stave_->spacing : 0; }

int CSpanRecognizer::L() const { return stave_ ? stave_->columnThreshold : 0; }

// The result points into the stave's stem table, not at a copy. Null covers both a missing table
// and one whose parameters are not set up, and callers then fall back or skip the stave.
const CStaveParams* CSpanRecognizer::StaveParamsOf(int stave) const {
    CLocStemTable* table = container_->StemTableAt(stave);
    if (!table || !table->Params().IsSetUp()) return nullptr;
    return &table->Params();
}

int CSpanRecognizer::TopLineAt(int x) const { return params_.TopLineAt(x); }

int CSpanRecognizer::BottomLineAt(int x) const { return params_.TopLineAt(x) + params_.Height(); }

// Sources are tried from best to coarsest: the selected stave's own copy, the parameters in the
// stave's stem table, then the first column of the stave record, which ignores x. An index outside
// the list gives 0.
int CSpanRecognizer::StaveTopLineAt(int stave, int x) const {
    if (stave == staveIndex_ && params_.IsSetUp()) return TopLineAt(x);
    if (const CStaveParams* p = StaveParamsOf(stave)) return p->TopLineAt(x);
    if (staves_ && stave >= 0 && stave < staves_->count) return staves_->staves[stave].columns[0].y[0];
    return 0;
}

int CSpanRecognizer::StaveBottomLineAt(int stave, int x) const {
    if (stave == staveIndex_ && params_.IsSetUp()) return BottomLineAt(x);
    if (const CStaveParams* p = StaveParamsOf(stave)) return p->TopLineAt(x) + p->Height();
    if (staves_ && stave >= 0 && stave < staves_->count) return staves_->staves[stave].columns[0].y[4];
    return 0;
}

// params_ is a copy, reset when the stave has no parameters so that the previous stave's values
// cannot linger. Recognize relies on this when it tests IsSetUp.
void CSpanRecognizer::SelectStave(StaveList* staves, int stave) {
    staves_ = staves;
    staveCount_ = staves ? staves->count : 0;
    staveIndex_ = stave;
    stave_ = staves && stave >= 0 && stave < staves->count ? &staves->staves[stave] : nullptr;
    if (const CStaveParams* p = StaveParamsOf(stave))
        params_ = *p;
    else
        params_.Reset();
}

void CSpanRecognizer::Recognize(StaveList* staves, void* data) {
    staves_ = staves;
    staveCount_ = staves ? staves->count : 0;
    data_ = data;
    if (!staves_ || !container_->Rle()) return;
    const int pageHeight = Image().Page().height;
    for (int i = 0; i < staveCount_; ++i) {
        SelectStave(staves, i);
        if (!params_.IsSetUp() || !stave_) continue;
        const int x0 = stave_->startX;
        const int x1 = stave_->endX;
        int top;
        if (i == 0) {
            top = std::max(0, TopLineAt(x0) - 2 * H());
        } else {
            // Halfway across the gap between the staves: a bottom line at 300 above a top line at
            // 400 gives 350.
            top = (StaveBottomLineAt(i - 1, x0) + TopLineAt(x0)) / 2;
        }
        int bottom;
        if (i == staveCount_ - 1) {
            // Three heights from the top line are two below the bottom line, which mirrors the
            // reach above the first stave.
            bottom = std::min(pageHeight, TopLineAt(x0) + 3 * H());
        } else {
            bottom = (BottomLineAt(x0) + StaveTopLineAt(i + 1, x0)) / 2;
        }
        try {
            ScanRegion(x0, top, x1, bottom);
        } catch (CLocExc* e) {
            // The exception is thrown by pointer, so the handler has to free it. Whatever the
            // stave had already filed is kept.
            delete e;
        } catch (CLocExc_BadNum* e) {
            // a stale stem or stave number ends this stave's scan, not the page
            delete e;
        }
    }
    RemoveArcPairs();
    if (SettingOn(kTripletsSetting)) {
        CompleteTuplets();
        FindBeamTuplets();
    }
}

void CSpanRecognizer::ScanRegion(int left, int top, int right, int bottom) {
    const CRleImage& image = Image();
    const PageImageDesc& page = image.Page();
    left = std::max(0, left);
    right = std::min<int>(page.width, right);
    top = std::max(0, top);
    bottom = std::min<int>(page.height, bottom);
    if (right <= left || bottom <= top) return;
    // The buffer belongs to params_ and is indexed from the clamped top, one entry per row. It
    // serves as a filter: a row whose entry is at most w is skipped without walking its runs.
    std::int16_t* profile = params_.GetTrackBuffer(5);
    Rect16 region;
    MakeRect16(&region, left, top, right, bottom);
    int minimum = 0, maximum = 0, mean = 0;
    image.RowRunProfile(region, &minimum, &maximum, &mean, profile);
    const int w = W();
    auto scanRow = [&](int row, bool fromTop) {
        if (profile[row - top] <= w) return;
        image.ForEachRowRun(row, left, right, [&](int start, int end) {
            // Runs are clipped to the region before they are measured. With w = 12 and left = 100,
            // a run from 90 to 110 counts as 10 and is no seed.
            const int s = std::max(start, left), e = std::min(end, right);
            if (e - s > w) {
                // Set afresh for each top-down seed; the bottom-up pass does not touch it here.
                if (fromTop) minimumOverhang_ = w / 2;
                TraceSeed(RECT{s, row, e, row}, fromTop);
            }
        });
    };
    for (int row = top; row < bottom; ++row) scanRow(row, true);
    for (int row = bottom - 1; row > top; --row) scanRow(row, false);
}

void CSpanRecognizer::TraceSeed(const RECT& seed, bool fromTop) {
    const int row = seed.top;
    int cx = (seed.left + seed.right) / 2;
    std::int32_t lines[5] = {};
    if (stave_ && container_->Recognizer()) {
        container_->Recognizer()->GetStaffLinesAt(&cx, lines, *stave_);
        // Seeds this close to a stave line are dropped, since the line itself makes long runs. L =
        // 20 gives (4 + 2) / 2 = 3 rows either way.
        const int near = (L() / 5 + 2) / 2;
        for (std::int32_t y : lines)
            if (std::abs(row - y) <= near) return;
    }
    // Keeps the further rows of an arc already filed from being traced again. Rows count
    // inclusively, but columns must really overlap: a seed that starts at box.right still passes.
    for (const auto& arc : arcs_) {
        const RECT& box = arc->apex;
        if (row >= box.top && row <= box.bottom && seed.left < box.right && seed.right > box.left) return;
    }
    if (fromTop) {
        // Neither the ending nor the tuplet trace claims the seed; it goes on to the hairpins and
        // arcs whatever they find.
        if (SettingOn(kEndingsSetting)) TraceEnding(seed);
        if (SettingOn(kTripletsSetting)) {
            const int centre = (seed.left + seed.right) / 2;
            if (row < TopLineAt(centre) || row > BottomLineAt(centre)) TraceTupletBracket(seed);
        }
    }
    // The first hairpin test that succeeds takes the seed, so an arc is tried only on what both
    // refused.
    if (TraceHairpin1(seed)) return;
    if (TraceHairpin2(seed)) return;
    TraceArc(seed, fromTop);
}

void CSpanRecognizer::EmitAll(CScoreBuilder& builder, int slot) {
    {
        // Arcs, hairpins and tuplets go in under the insert mode alone; the builder's exclusive
        // mode bits come back as they were, also when an emitter throws.
        struct InsertMode {
            CScoreBuilder& builder;
            // Initialised before the constructor body runs, so it holds the mode bits from before
            // the switch. It reads builder and must stay declared after it.
            const std::uint32_t saved = builder.GetModeFlags() & CScoreBuilder::kExclusiveModes;
            explicit InsertMode(CScoreBuilder& b) : builder(b) {
                builder.SetModeFlags(CScoreBuilder::kExclusiveModes, CScoreBuilder::kInsertMode);
            }
            ~InsertMode() { builder.SetModeFlags(CScoreBuilder::kInsertMode, saved); }
        } mode(builder);
        EmitArcs(builder, slot);
        EmitTuplets(builder, slot);
    }
    // The guard's scope has closed by now, so endings are emitted in the caller's own mode.
    EmitEndings(builder, slot);
}

void CSpanRecognizer::ExtendLine(int* x1, int y, int* x2, int* top) const {
    const CRleImage& image = Image();
    const int width = image.Page().width;
    const int height = image.Page().height;
    *top = y;
    // Separates a thin line from thicker ink: L = 20 gives 10, so a column run with e - s of 10 or
    // more stops the walk.
    const int limit = (2 * L()) / 5 + 2;
    // A column of the line: ink at (x, row) whose column run is short.
    auto lineAt = [&](int x, int row) {
        if (x < 0 || x >= width || row < 0 || row >= height) return false;
        int s = row, e = row;
        if (image.FindColumnRun(x, &s, &e) != 0) return false;
        return e - s < limit;
    };
    // A line column at either end is enough to go on. On return here *top already holds y.
    if (!lineAt(*x1, y) && !lineAt(*x2 - 1, y)) return;
    // Each direction starts again from row y and moves at most one row per column, trying the same
    // row first, then the one above, then the one below. The page bounds in lineAt guarantee that
    // the walk ends.
    for (int step : {-1, 1}) {
        int row = y;
        int x = step < 0 ? *x1 : *x2 - 1;
        for (;;) {
            const int next = x + step;
            if (lineAt(next, row)) {
                x = next;
            } else if (lineAt(next, row - 1)) {
                x = next;
                --row;
            } else if (lineAt(next, row + 1)) {
                x = next;
                ++row;
            } else {
                break;
            }
            *top = std::min(*top, row);
        }
        // The span can only grow. x is the last column reached, so the right end adds 1 to stay
        // exclusive.
        if (step < 0)
            *x1 = std::min(*x1, x);
        else
            *x2 = std::max(*x2, x + 1);
    }
}
