// Text and lyric passes: a measure's free texts (styles, measuring) and lyric lines, the grid's
// and part's measuring of every measure, and the score's undoable merging of its text styles and
// voice table into another score.
#include <algorithm>
#include <memory>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The list comes back by value, so a caller loops over its own vector and not over the measure's
// chunk list while it changes styles.
std::vector<ly::ITextMark*> TextsOf(const ChunkList& list) {
    return ChunksOfTag<ly::ITextMark>(list, tags::kText);
}

// Null parts, parts without a grid, null systems and null measures are passed over, so FN gets a
// real measure on each call and needs no test of its own.
template <typename Fn>
void ForEachMeasure(const std::vector<CPart*>& parts, Fn fn) {
    for (CPart* part : parts) {
        CSystemManager* grid = part ? part->GetGrid() : nullptr;
        if (!grid) continue;
        for (int i = 0; i < grid->GetSystemCount(); ++i)
            if (CSystem* bar = grid->GetSystem(i))
                for (CMeasure* measure : bar->GetMeasures())
                    if (measure) fn(*measure);
    }
}

}  // namespace

// ---------------------------------------------------------------- measure

void CMeasure::ResetTextStyle(CEditTransaction& transaction, std::int32_t style) {
    // Texts in other styles stay as they are. The texts found fall back to index 0, the first of
    // the fixed styles.
    for (ly::ITextMark* text : TextsOf(chunks_))
        if (text->GetStyleIndex() == style) text->ChangeStyle(transaction, 0);
}

// The type tag is tested before the cast, and a text that already has the style is left out, so
// the transaction gets no change that does nothing. The loop runs over the chunk list itself,
// whose entries must not be null.
void CMeasure::SetSelectedTextStyle(CEditTransaction& transaction, std::int32_t style) {
    for (CMeasureChunk* chunk : chunks_)
        if (chunk->GetTypeTag() == tags::kText && chunk->IsSelected())
            if (auto* text = dynamic_cast<ly::ITextMark*>(chunk); text && text->GetStyleIndex() != style)
                text->ChangeStyle(transaction, style);
}

// MAP is indexed by a text's old style and gives its new one. Each text is looked up once, so a
// map of {1, 0} swaps two styles and does not send both to the same one.
void CMeasure::RemapTextStyles(CEditTransaction& transaction, const std::vector<int>& map) {
    for (ly::ITextMark* text : TextsOf(chunks_)) {
        const std::int32_t style = text->GetStyleIndex();
        // A style outside the map has no translation and stays. With the map {0, 5, -1}, a text in
        // style 7 is skipped here.
        if (style < 0 || style >= std::int32_t(map.size())) continue;
        const int mapped = map[std::size_t(style)];
        // A negative entry means "leave alone". With {0, 5, -1}, style 1 becomes 5 while 0 and 2
        // stay.
        if (mapped >= 0 && mapped != style) text->ChangeStyle(transaction, mapped);
    }
}

void CMeasure::MeasureTexts(CDC* dc) {
    CountLyricVerses();
    for (ly::ITextMark* text : TextsOf(chunks_)) text->MeasureBlock(dc);
    for (ly::ISliceLyrics* slice : ChunksOfTag<ly::ISliceLyrics>(chunks_, tags::kVertical))
        slice->MeasureLyrics(dc);
}

void CMeasure::CompactLyricLines() {
    const std::vector<ly::ISliceLyrics*> slices = ChunksOfTag<ly::ISliceLyrics>(chunks_, tags::kVertical);
    // From the last line up, so that the lines still to be looked at keep their numbers.
    for (int line = CountLyricVerses() - 1; line >= 0; --line) {
        const bool used = std::any_of(slices.begin(), slices.end(),
                                      [line](const ly::ISliceLyrics* s) { return s->HasLyricOn(line); });
        if (!used)
            for (ly::ISliceLyrics* slice : slices) slice->RemoveLyricLine(line);
    }
    // The count taken before the loop no longer holds once lines were removed.
    CountLyricVerses();
}

// ---------------------------------------------------------------- grid and part

void CSystemManager::UpdateTextMetrics(CDC* dc) {
    for (CSystem* bar : bars_)
        if (bar)
            for (CMeasure* measure : bar->GetMeasures())
                if (measure) measure->MeasureTexts(dc);
}

// The work done on each measure is the remapping of its text styles; MAP goes through unchanged.
void CSystemManager::ForEachSystemWithContext(CEditTransaction& transaction, const std::vector<int>& map) {
    for (CSystem* bar : bars_)
        if (bar)
            for (CMeasure* measure : bar->GetMeasures())
                if (measure) measure->RemapTextStyles(transaction, map);
}

void CPart::UpdateTextMetrics(CDC* dc) {
    if (grid_) grid_->UpdateTextMetrics(dc);
}

// ---------------------------------------------------------------- score tables

void CScore::ChangeTextStyles(CScore& target, CEditTransaction& transaction, std::vector<int>& map) {
    // The merge works on a copy, and the target gets the new table through the operation added
    // below. Merging only appends, so the indexes already used by the target's texts stay valid.
    CETextStyleMgr merged = target.GetTextStyles();
    merged.MergeFrom(styles_, map);
    transaction.Add(std::make_unique<COpScoreTextStylesChange>(&target, merged));
}

// This changes the texts of this score, not those of the merge target. Run it once per map: with
// {0, 6}, style 1 becomes 6, and a second pass would take 6 for an old index.
void CScore::RemapTextStyles(CEditTransaction& transaction, const std::vector<int>& map) {
    for (CPart* part : parts_)
        if (CSystemManager* grid = part ? part->GetGrid() : nullptr)
            grid->ForEachSystemWithContext(transaction, map);
}

// Begin and End are not called here, so the caller brackets the change.
void CScore::ApplyTextStyleToSelection(CEditTransaction& transaction, std::int32_t style) {
    ForEachMeasure(parts_, [&](CMeasure& measure) { measure.SetSelectedTextStyle(transaction, style); });
}

// Same steps as for text styles. MAP receives the voice translation, and applying it is left to
// the caller.
void CScore::ChangeVoiceTable(CScore& target, CEditTransaction& transaction, std::vector<int>& map) {
    auto merged = std::make_unique<VoiceTable>(target.GetVoiceTable());
    merged->MergeFrom(voices_, map);
    transaction.Add(std::make_unique<COpScoreVoicesChange>(&target, *merged));
}
