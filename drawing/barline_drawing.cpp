/*
 * Draws barlines and the jump marks attached to them, makes hit rectangles for the jumps, and
 * turns drags of either into edit operations. BarlinePainter gets a general chunk, finds by
 * dynamic_cast which of the two it is and hands it on; a chunk of another type is passed over. The
 * hit rectangle ties the steps together: its value is the x position, its row the staff row, and
 * its flags tell which appearance of a barline is meant. DragTo finds that rectangle again through
 * the row of the dragged handle. InstallChunkPainter has to run before the service can supply the
 * painter.
 */
#include "drawing/barline_drawing.h"

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/measure_hits.h"
#include "drawing/score_line.h"
#include "operations/edit_transaction.h"
#include "platform/services.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"

namespace ly {

namespace {

// A barline without a part, or whose part has no score, gets FALLBACK.
std::int32_t DocumentSetting(const CBarlineChunk& barline, std::int32_t id, std::int32_t fallback) {
    const CScore* score = barline.GetPart() ? barline.GetPart()->GetScore() : nullptr;
    return score ? score->GetPreferenceInt(id, fallback) : fallback;
}

// The rectangle of CHUNK on ROW, or null.
HitRect* RectOnRow(const CChunk& chunk, const LineStaff* row) {
    auto* pool = row ? row->GetHitPool() : nullptr;
    if (!pool) return nullptr;
    // The pool may give null or a rectangle of another row, so both are tested; the first match
    // wins.
    for (std::int32_t i : chunk.GetHitRects())
        if (HitRect* rect = pool->Get(i); rect && rect->row == row) return rect;
    return nullptr;
}

}  // namespace

// The result depends on the rectangle and the line as well as on the barline, because one barline
// can close a line and open the next.
BarlineAppearance AppearanceOf(const CBarlineChunk& barline, const HitRect& rect, const ScoreLine& line) {
    BarlineAppearance a;
    const bool repeatSign = (rect.flags & kHitRepeatAfterSignatures) != 0;
    a.kind = repeatSign ? CBarlineChunk::kRepeatStart : barline.GetKind();
    // The bar is tested for null first, so that a missing bar does not equal the missing first bar
    // of an empty line.
    a.opening = !repeatSign && barline.GetBarAfter() && barline.GetBarAfter() == line.GetFirstBar();
    a.closing = barline.GetBarBefore() && barline.GetBarBefore() == line.GetLastBar();
    const int appearance = DocumentSetting(barline, kBarNumberAppearanceSetting, 2);
    const bool numberFirst = DocumentSetting(barline, kNumberFirstMeasureSetting, 1) != 0;
    a.number = IsBarNumberShown(barline, appearance, numberFirst, a.opening, a.closing, repeatSign);
    // At a line's opening a repeat's ending starts with the sign after the signatures.
    a.endings = a.opening && IsRepeatStartKind(barline.GetKind()) ? 0u : barline.GetEndingNumbers();
    a.endingEnd = !repeatSign && barline.HasEndingEnd();
    return a;
}

void DrawBarline(CBarlineChunk& barline, CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                 bool all) {
    LineStaff* row = rect.row;
    ScoreLine* line = row ? row->GetLine() : nullptr;
    if (!line) return;
    // Drawn once through all rows of the line, from the rectangle on the last row.
    if (!all && line->GetLastStaff() != row) return;
    const BarlineAppearance a = AppearanceOf(barline, rect, *line);
    // Remembered because the drawing below selects other staves; it is selected again before the
    // chunk ends.
    LineStaff* previous = context.GetCurrentRow();
    context.BeginChunk(flags | kColourFullStrength, -1, 0);
    context.SelectStaff(line->GetFirstStaff());
    context.PushOrigin();
    // The x position goes into the origin, which is why the drawing calls up to PopOrigin take
    // none.
    context.SetOriginX(context.GetOriginX() + rect.value);
    context.DrawBarline(a.kind, a.opening, a.closing);
    // The barline itself starts at the line's first staff, but the number and the ending belong to
    // the first visible one. If no staff is visible, the first staff stays selected.
    if (LineStaff* shown = line->GetFirstVisibleStaff()) context.SelectStaff(shown);
    if (a.number) context.DrawMeasureNumber(barline.GetBarNumber());
    context.DrawEnding(a.opening, a.closing, a.endings, a.endingEnd);
    context.PopOrigin();
    if (previous) context.SelectStaff(previous);
    context.EndChunk(1);
    // The loop walks a copy of the jump list, so a change to the barline's list during drawing
    // cannot invalidate it. Jumps without a rectangle on this row are skipped.
    if (all)
        for (CJumpChunk* jump : std::vector<CJumpChunk*>(barline.GetJumps()))
            if (HitRect* own = RectOnRow(*jump, row)) own->DrawChunkRects(context, row, flags, 0);
}

void DrawJump(CJumpChunk& jump, CScoreDrawContext& context, HitRect& rect, std::uint32_t flags) {
    context.BeginChunk(jump.IsFlagged() ? flags | kColourHidden : flags, -1, 0);
    context.DrawJumpAt(rect.value, jump.GetPlacement(), jump.GetKind());
    context.EndChunk(1);
}

void AddJumpHitRects(CBarlineChunk& barline, HitRectPool& pool, std::int32_t x, std::int32_t d,
                     std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd) {
    for (CJumpChunk* jump : barline.GetJumps()) {
        const int kind = jump->GetKind();
        // Texts that end a passage have no place at a line's start, signs that begin one none at
        // its end (a segno of either kind).
        if (atLineStart && ((kind >= 1 && kind <= 5) || kind == 7 || kind == 9 || kind == 11 || kind == 12))
            continue;
        if (atLineEnd &&
            (kind == CJumpChunk::kSegno || kind == CJumpChunk::kSegnoSign || kind == CJumpChunk::kCoda))
            continue;
        const std::int32_t c = x + jump->GetXOffset();
        std::int32_t left = c - d, right = c + d;
        // The width depends on the kind. With c = 500 and d = 10, kinds 1 to 4 and 7 span 410 to
        // 510, kinds 5, 11 and 12 span 480 to 520, a to-coda 430 to 530, and the rest 490 to 510.
        if ((kind >= 1 && kind <= 4) || kind == 7) {
            left = c - 9 * d;
        } else if (kind == 5 || kind == 11 || kind == 12) {
            left = c - 2 * d;
            right = c + 2 * d;
        } else if (kind == CJumpChunk::kToCoda) {
            left = c - 7 * d;
            right = c + 3 * d;
        }
        const std::int32_t i = pool.Take();
        // The vertical extent is fixed around the placement and does not grow with d: placement
        // 2000 gives 3024 and 1744.
        pool[i].Set(jump, left, jump->GetPlacement() + 1024, right, jump->GetPlacement() - 256, c);
        list.push_back(i);
    }
}

void BarlinePainter::Draw(CChunk& chunk, CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                          std::int32_t extra) {
    if (auto* barline = dynamic_cast<CBarlineChunk*>(&chunk))
        DrawBarline(*barline, context, rect, flags, extra != 0);
    else if (auto* jump = dynamic_cast<CJumpChunk*>(&chunk))
        DrawJump(*jump, context, rect, flags);
}

void BarlinePainter::AddToLayout(CChunk& chunk, LayoutRecordPool& pool, std::vector<std::int32_t>& list,
                                 HitRect& rect) {
    std::int32_t x = rect.value, y = 0, kind = 0, side = 0;
    if (dynamic_cast<CBarlineChunk*>(&chunk)) {
        // The opening and the sign after the signatures get no handle, so a barline shown on two
        // lines is not dragged from its repeated appearance.
        if (rect.flags & (kHitLineOpening | kHitRepeatAfterSignatures)) return;
        y = kBarlineHandlePosition;
        kind = kHandleBarline;
        side = (rect.flags & kHitLineClosing) ? 2 : 4;
    } else if (auto* jump = dynamic_cast<CJumpChunk*>(&chunk)) {
        y = jump->GetPlacement();
        kind = kHandleJumpOrSlur;
    } else {
        return;
    }
    const std::int32_t i = pool.Take();
    pool[i].Set(x, y, kind, &chunk, side);
    pool[i].flags |= kHandleRowRelative;
    list.push_back(i);
}

void BarlinePainter::DragTo(CChunk& chunk, const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                            CEditTransaction& transaction) {
    const LayoutRecord* handle = drag.record;
    if (auto* jump = dynamic_cast<CJumpChunk*>(&chunk)) {
        const std::int32_t handleX = handle ? handle->x : 0;
        // The offset changes by the distance from the handle: offset 20, handle at 300 and x = 340
        // give 60. VALUE becomes the new placement; a barline drag ignores it.
        transaction.Add(std::make_unique<COpJumpSymbolPos>(jump, value, jump->GetXOffset() + x - handleX));
        return;
    }
    auto* barline = dynamic_cast<CBarlineChunk*>(&chunk);
    LineStaff* row = handle ? handle->row : nullptr;
    const HitRect* rect = barline ? RectOnRow(*barline, row) : nullptr;
    // A rectangle found also proves that row is not null, which the calls below rely on.
    if (!rect) return;
    std::int32_t delta = x - rect->value;
    ScoreLine* line = row->GetLine();
    line->AlignWithNextLine(transaction);
    CSystem* left = barline->GetBarBefore();
    CSystem* right = barline->GetBarAfter();
    // Between two bars the move is limited so that each keeps a width of at least 1. With widths
    // 100 and 80, a delta of 90 becomes 79 and one of -120 becomes -99.
    if (left && right) {
        if (right->GetActualWidth() - delta <= 0)
            delta = right->GetActualWidth() - 1;
        else if (left->GetActualWidth() + delta <= 0)
            delta = 1 - left->GetActualWidth();
    }
    // Flag 2 stretches the whole line. Flag 4 gives the left bar what the right one loses, so
    // their sum stays; flag 3 changes the right bar alone.
    if (drag.flags == 2) {
        line->StretchBars(transaction, delta);
    } else {
        if (drag.flags == 4 && left) left->Resize(transaction, left->GetActualWidth() + delta);
        if ((drag.flags == 3 || drag.flags == 4) && right)
            right->Resize(transaction, right->GetActualWidth() - delta);
    }
    CScore* score = barline->GetPart() ? barline->GetPart()->GetScore() : nullptr;
    // Cleared through the same transaction, so that it belongs to the same edit as the new widths.
    if (score && score->GetParamFlag(0)) score->SetParam(transaction, 0, false);
}

void BarlinePainter::AddAttachedHitRects(CChunk& chunk, HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                         std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd) {
    if (auto* barline = dynamic_cast<CBarlineChunk*>(&chunk))
        AddJumpHitRects(*barline, pool, x, unit, list, atLineStart, atLineEnd);
}

void InstallChunkPainter() {
    // Static because the service is given its address, which must stay valid after this function
    // returns.
    static BarlinePainter painter;
    SetService<ChunkPainterService>(&painter);
}

}  // namespace ly
