/*
 * Keeps a styled block of text at a position in a measure, together with its measured size. The
 * size is not worked out when the text changes: MeasureText needs a device context and must run
 * again before BuildHitRects can give a rect that fits. Changes go through SetText, as an undoable
 * operation with a transaction and as a plain copy without one. Pasting inserts an empty text
 * first and then fills it, translating the style index between scores.
 */
#include "symbols/text_chunk.h"

#include <algorithm>
#include <climits>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/hit_rects.h"
#include "drawing/text_block_renderer.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/system.h"
#include "score/textstyle.h"
#include "symbols/mark_ops.h"

namespace {

// Texts are measured at scale 100: one device unit is one page unit.
constexpr double kMeasureScale = 100.0;

// Null when the chunk is in no measure, the measure in no CSystem, or the system in no score.
const CETextStyleMgr* StylesOf(const CMeasureChunk& chunk) {
    const CMeasure* measure = chunk.GetMeasure();
    auto* bar = measure ? dynamic_cast<const CSystem*>(measure->GetBar()) : nullptr;
    const CScore* score = bar ? bar->GetScore() : nullptr;
    return score ? &score->GetTextStyles() : nullptr;
}

using ly::ClampToInt32;

}  // namespace

CTextChunk::CTextChunk(std::uint32_t id) : CMeasureSimplePosChunk(id, tags::kText, ly::kPlacementText) {}

void CTextChunk::LoadBody(RecordReader& reader) {
    CMeasureSimplePosChunk::LoadBody(reader);
    block_.Load(reader);
}

void CTextChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureSimplePosChunk::SaveBody(writer, selection);
    block_.Save(writer);
}

void CTextChunk::SetText(CEditTransaction* transaction, const TextBlock& block) {
    if (!transaction) {
        block_ = block;
        return;
    }
    transaction->Begin(kChangeName);
    transaction->Add(std::make_unique<COpTextChangeData>(this, block));
    transaction->End();
}

void CTextChunk::SetStyle(CEditTransaction* transaction, std::int32_t style) {
    // Choosing the style already in use leaves no empty undo step.
    if (style == block_.styleIndex) return;
    // The operation replaces the whole block, so the lines are copied along with the new style.
    TextBlock copy = block_;
    copy.styleIndex = style;
    SetText(transaction, copy);
}

void CTextChunk::ResetStyle(CEditTransaction* transaction, std::int32_t style) {
    // With STYLE 3, a text in style 3 goes to 0 and a text in another style is left alone.
    if (block_.styleIndex != style) return;
    TextBlock copy = block_;
    copy.styleIndex = 0;
    SetText(transaction, copy);
}

void CTextChunk::MeasureText(CDC* dc) {
    // Without a device context the last measured size stays; it is -1 by -1 until the first
    // measurement.
    if (!dc) return;
    TextBlockRenderer renderer(dc, block_, StylesOf(*this), kMeasureScale, false);
    width_ = renderer.MaxLineWidth();
    height_ = renderer.GetHeight();
}

void CTextChunk::BuildHitRects(HitRectPool& pool, std::int32_t xOffset, std::int32_t unit,
                               std::vector<std::int32_t>& list) {
    const std::int64_t x = AnchorX(xOffset);
    const std::int64_t placement = GetPlacement();
    // Turns the height from page units into placement units: height 60 at unit 30 gives 60 * 512 /
    // 30 = 1024. A unit of 0 or less gives depth 0 and avoids the division.
    const std::int64_t depth = unit > 0 ? std::int64_t(height_) * 512 / unit : 0;
    const std::int32_t i = pool.Take();
    pool[i].Set(this, std::int32_t(x), std::int32_t(placement), ClampToInt32(x + width_),
                ClampToInt32(placement - depth), std::int32_t(x));
    list.push_back(i);
}

void CTextChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    if (editing_) return;
    COLORREF colour = 0;
    if (const CETextStyleMgr* styles = context.GetTextStyles(); styles && styles->GetSize() > 0) {
        // An index outside the table falls back to style 0: with 4 styles, index 7 takes the
        // colour of style 0. With no styles at all the colour stays 0, which is black.
        const int index =
            block_.styleIndex >= 0 && block_.styleIndex < styles->GetSize() ? block_.styleIndex : 0;
        colour = styles->GetAt(index).color;
    }
    context.BeginChunk(flags | ly::kColourCallers, -1, colour);
    context.DrawTextBlockAt(rect.left, std::int32_t(GetPlacement()), block_);
    context.EndChunk(1);
}

bool CTextChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(kDeleteName);
    // Records the block unchanged, so that undo has the text to put back; this must precede the
    // deletion.
    if (transaction.HasUndoList()) SetText(&transaction, block_);
    CMeasureSimplePosChunk::Delete(transaction);
    transaction.End();
    return true;
}

// Selecting works with whatever tool is active, inserting needs the text tool, and the delete
// group takes the text tool or none.
bool CTextChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    if ((mode & ly::kEditModeInsert) && tool == kTool) return true;
    if (mode & ly::kEditModeSelect) return true;
    return (mode & ly::kEditModeDeleteGroup) && (tool == kTool || tool == 0);
}

CMeasureChunk* CTextChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                     CPasteAssociationsMap& map, PasteOptions* options, std::int32_t offset) {
    CTextChunk* copy = nullptr;
    // The id is drawn before the insertion, as it is the only means of finding the new text
    // afterwards.
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpMeasureChunkIns>(
        &target, tags::kText, ClampToInt32(std::int64_t(GetPosition()) + offset), id, 0));
    copy = dynamic_cast<CTextChunk*>(target.FindChunkById(id));
    if (!copy) return nullptr;
    map.MapToPastedObject(GetObjectId(), copy);
    TextBlock text = block_;
    std::int32_t style = text.styleIndex;
    bool mapped = true;
    if (options) {
        // With a map of 3 to 5, a text in style 3 is pasted in style 5. A style missing from the
        // map leaves the copy empty, in the style it was created with.
        auto it = options->styleMap.find(text.styleIndex);
        mapped = it != options->styleMap.end();
        style = mapped ? it->second : copy->GetTextBlock().styleIndex;
        text.styleIndex = style;
    }
    if (mapped) transaction.Add(std::make_unique<COpTextChangeData>(copy, text));
    // Notes the index in the target score, not the source's, and does so for an unmapped text too.
    if (options) options->usedStyles.insert(style);
    copy->SetPitch(transaction, GetPlacement());
    return copy;
}

CTextChunk* InsertTextChunk(CEditTransaction& transaction, CMeasure& measure, std::int32_t position) {
    const std::uint32_t id = transaction.NextObjectId();
    // The new text has an empty block; the caller fills it through SetText.
    transaction.Add(std::make_unique<COpMeasureChunkIns>(&measure, tags::kText, position, id, 0));
    return dynamic_cast<CTextChunk*>(measure.FindChunkById(id));
}
