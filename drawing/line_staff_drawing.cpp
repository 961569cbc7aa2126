// Drawing of a staff row: the frames of its measures, then every symbol through the row's hit
// rectangles, the lyric links and the drag handles.
#include <cstdint>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/line_staff.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

using ly::DocumentSetting;
using ly::Held;

namespace {

constexpr std::int32_t kRhythmErrorsSetting = 8252;  // "Display Rhythmic Errors"
// Colour flags a row adds for its symbols in Nudge mode and while hidden symbols can be used.
constexpr std::uint32_t kNudgeColourFlag = 4096;
// Both flags are added in DrawHitRects, and only when the output is not plain.
constexpr std::uint32_t kHiddenUsableColourFlag = 8192;

// No editor counts as plain output. Callers rely on this: once PLAIN is false, the editor pointer
// can be used without another test.
bool PlainOutput(const ly::IScoreEditorState* editor) {
    return !editor || editor->IsPrinting() || editor->IsPrintLike();
}

}  // namespace

// Draws the measure frames, multi-rests and ledger lines; the symbols follow in DrawHitRects. It
// also builds the hit rectangles when needed and refreshes the row's edge positions. The origin
// pushed here is popped on both ways out.
void LineStaff::Draw(CScoreDrawContext& context, const ly::IScoreEditorState* editor, const RECT* clip,
                     std::int32_t extra) {
    context.PushOrigin();
    context.SelectStaff(this);
    const auto [origin, record] = context.UseRowOrigin();
    if (!record) {
        context.PopOrigin();
        return;
    }
    if (!hitsBuilt_) {
        BuildHitRects(line_ ? line_->GetBarEntries() : std::vector<LineBarEntry>{}, false);
        std::vector<ly::RowRange> ranges;
        // The ossia ranges are handed to the context only when the hit rectangles have just been
        // built.
        for (const OssiaRange& o : ossiaRanges_) ranges.push_back({o.left, o.right});
        context.SetRowRanges(ranges);
    }
    const double scale = context.GetScale();
    // Converts the staff's edges back to 100 percent. With top 300, scale 150, five lines and
    // spacing 12, the top becomes 200 and the bottom (300 + 48) * 100 / 150 = 232. A scale of 0
    // keeps the previous values.
    if (scale != 0.0) {
        topY_ = Held(record->top * 100.0 / scale);
        bottomY_ = Held((record->top + (double(record->lines) - 1) * record->spacing) * 100.0 / scale);
    }
    // rightX_ starts at the left edge and grows by each measure's width in the loop below.
    leftX_ = rightX_ = origin;
    const bool ossia = IsOssia();
    if (ossia) context.ClipToRowRanges(record->visibleRanges);

    // Links are drawn for the current row in Nudge mode, and only for records that have a partner.
    if (editor && (editor->GetEditMode() & ly::kEditModeNudge) && editor->GetCurrentRow() == this) {
        if (!layoutBuilt_) BuildLayoutRecords();
        for (std::int32_t i : layoutRecords_)
            if (LayoutRecord* record = pools_->layoutRecords.Get(i);
                record && record->pool && record->GetPartner())
                context.DrawLayoutLink(*record);
    }

    const bool plain = PlainOutput(editor);
    // The test of PLAIN comes first because the editor may be null.
    const std::uint32_t flags = ly::RowColourFlags(plain, !plain && editor->IsActiveRow(this));
    context.BeginChunk(flags, -1, 0);
    const bool errors = DocumentSetting(line_ ? line_->GetPage() : nullptr, kRhythmErrorsSetting, 1) != 0;
    for (CMeasure* m : measures_) {
        const std::int32_t width = m->GetBarWidth();
        // Selection and rhythm error marks are kept out of plain output.
        context.DrawMeasureFrame(width, m->IsRepeatLast(), !plain && m->IsWholeSelected(),
                                 !plain && errors && m->HasRhythmError(), !plain);
        if (const ly::IMeasureBar* bar = m->GetBar(); bar && bar->GetMultiRestCount() > 0)
            context.DrawMultiRest(width / 2, bar->GetMultiRestCount());
        // The ledger lines of the heads in this row, under the symbols drawn after the frames.
        for (CMeasureChunk* chunk : m->GetChunks())
            if (ly::ISliceBase* slice = chunk->AsSliceBase();
                slice && (pools_->showHiddenSymbols || !slice->IsDrawnSliceHidden()))
                slice->DrawInStaff(context, 0);
        // Each measure draws from its own left edge, so the origin moves on by the width.
        // PopOrigin after the loop undoes the sum of these moves.
        context.SetOriginX(Held(std::int64_t(context.GetOriginX()) + width));
        rightX_ = Held(std::int64_t(rightX_) + width);
    }
    context.PopOrigin();
    context.EndChunk(1);
    // Lifts the clip set for an ossia above, so that it does not affect what is drawn next.
    if (ossia) context.ResetClip();
}

// Selects the staff in any case, but moves the origin only if the row's page is found in the
// context. A page can only come from a line, so line_ is valid in the last statement.
void LineStaff::SelectForHitRects(CScoreDrawContext& context) {
    context.SelectStaff(this);
    const ScorePage* page = line_ ? line_->GetPage() : nullptr;
    if (!page || context.FindPage(page) < 0) return;
    context.SetOriginX(Held(std::int64_t(page->ContentLeft(context)) + line_->GetLeftIndent()));
}

void LineStaff::DrawHitRects(CScoreDrawContext& context, const ly::IScoreEditorState* editor,
                             const RECT* clip) {
    context.SelectStaff(this);
    const bool plain = PlainOutput(editor);
    std::uint32_t flags = ly::RowColourFlags(plain, !plain && editor->IsActiveRow(this));
    if (!plain) {
        const std::uint32_t mode = editor->GetEditMode();
        if (mode & ly::kEditModeNudge) flags |= kNudgeColourFlag;
        if (mode & ly::kEditModeHiddenUsable) flags |= kHiddenUsableColourFlag;
    }
    // The loop runs over a copy and looks each index up again, so changes to the list or the pool
    // during drawing do not upset it.
    const std::vector<std::int32_t> indexes = mainHits_;
    for (std::int32_t i : indexes)
        if (HitRect* rect = pools_->hitRects.Get(i); rect && rect->pool) rect->Draw(context, flags, clip, 0);
}

void LineStaff::DrawSecondaryRects(CScoreDrawContext& context, const RECT* clip) {
    context.SelectStaff(this);
    // Whether a clip rectangle is given decides the colour: full strength with one, plain black
    // without.
    const std::uint32_t flags = clip ? ly::kColourFullStrength : ly::kColourPlainBlack;
    const std::vector<std::int32_t> indexes = secondaryHits_;
    for (std::int32_t i : indexes)
        if (HitRect* rect = pools_->hitRects.Get(i); rect && rect->pool) rect->Draw(context, flags, clip, 0);
}

// Each lyric rectangle is drawn with its neighbours in lyricHits_, so the order of that list
// decides what gets linked. The first has no previous and the last no next, and a null pointer
// says so.
void LineStaff::DrawLyricLinks(CScoreDrawContext& context) {
    context.SelectStaff(this);
    HitRectPool& pool = pools_->hitRects;
    for (std::size_t i = 0; i < lyricHits_.size(); ++i) {
        HitRect* previous = i > 0 ? pool.Get(lyricHits_[i - 1]) : nullptr;
        HitRect* next = i + 1 < lyricHits_.size() ? pool.Get(lyricHits_[i + 1]) : nullptr;
        if (HitRect* own = pool.Get(lyricHits_[i])) own->DrawLyricLink(context, previous, next);
    }
}

// Draws a handle for each layout record in use, with or without a partner, unlike the links in
// Draw. The records are built here if Draw has not done so, since it builds them only for the
// current row in Nudge mode.
void LineStaff::DrawHandles(CScoreDrawContext& context) {
    context.SelectStaff(this);
    context.PushOrigin();
    context.UseRowOrigin();
    if (!layoutBuilt_) BuildLayoutRecords();
    for (std::int32_t i : layoutRecords_)
        if (LayoutRecord* record = pools_->layoutRecords.Get(i); record && record->pool)
            context.DrawLayoutHandle(*record);
    context.PopOrigin();
}
