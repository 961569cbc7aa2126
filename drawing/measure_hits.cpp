#include "drawing/measure_hits.h"

#include "drawing/hit_rects.h"
#include "drawing/page_model.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

namespace ly {

void AddBarlineHitRect(CMeasure& measure, HitRectPool& pool, bool isStart, std::int32_t x, std::int32_t d,
                       std::vector<std::int32_t>& main, std::vector<std::int32_t>& secondary, bool lastRow,
                       bool lineStart, bool lineEnd, const LineBarEntry& entry, bool showHidden) {
    CChunk* chunk = measure.GetBarline(isStart);
    auto* barline = dynamic_cast<IBarlineChunk*>(chunk);
    if (!chunk || (barline && barline->IsInvisible() && !showHidden)) return;
    const std::uint32_t flags =
        (lineStart ? kHitLineOpening : 0u) | (lineEnd ? kHitLineClosing : 0u) | kHitSecondary;
    const std::int32_t left = lineStart ? x : x - d;
    const std::int32_t right = lineStart ? x + entry.contentStart : x + d;
    std::int32_t i = pool.Take();
    pool[i].Set(chunk, left, kBarlineRectBottom, right, kBarlineRectTop, x);
    pool[i].flags = flags;
    secondary.push_back(i);
    if (lastRow && barline) barline->AddJumpHitRects(pool, x, d, main, lineStart, lineEnd);
    if (lineStart && barline && IsRepeatStartKind(barline->GetKind())) {
        const std::int32_t at = x + entry.afterTime;
        i = pool.Take();
        pool[i].Set(chunk, at - d, kBarlineRectBottom, at + d, kBarlineRectTop, at);
        pool[i].flags = kHitRepeatAfterSignatures | kHitSecondary;
        secondary.push_back(i);
    }
}

void AddMeasureHitRects(CMeasure& measure, HitRectPool& pool, std::int32_t x, std::int32_t d,
                        std::vector<std::int32_t>& main, bool showHidden) {
    // A copy: a chunk may reorder the list while it lays out.
    const ChunkList chunks = measure.GetChunks();
    for (CMeasureChunk* chunk : chunks)
        if (showHidden || !chunk->IsFlagged()) chunk->BuildHitRects(pool, x, d, main);
}

void CollectVerticalHits(CMeasure& measure, HitRectPool& pool, std::int32_t x, std::int32_t d,
                         std::vector<std::int32_t>& lyric) {
    const ChunkList chunks = measure.GetChunks();
    for (CMeasureChunk* chunk : chunks)
        if (chunk->GetTypeTag() == tags::kVertical)
            if (auto* slice = dynamic_cast<IVerticalEventChunk*>(chunk))
                slice->BuildLyricHitRects(pool, x, d, lyric);
}

}  // namespace ly
