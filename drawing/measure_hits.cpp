/*
 * Turns one measure into hit rectangles taken from a shared pool. Each function takes the
 * measure's x in its row and the row's line distance d, and appends pool indexes to lists the
 * caller owns: barlines go to the secondary list, chunks and signatures to the main one, lyrics to
 * their own. The signature positions come from the LineBarEntry, so the line's layout passes have
 * to fill it first. Sums are formed in 64 bits and clamped, because positions and lengths may come
 * from a file.
 */
#include "drawing/measure_hits.h"

#include <algorithm>
#include <cstdint>

#include "drawing/hit_rects.h"
#include "drawing/score_line.h"
#include "score/layout_seams.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

namespace ly {

namespace {

// Sums of page positions and lengths read from a file, held to 32 bits.
std::int32_t Held(std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

void AddBarlineHitRect(CMeasure& measure, HitRectPool& pool, bool isStart, std::int32_t x, std::int32_t d,
                       std::vector<std::int32_t>& main, std::vector<std::int32_t>& secondary, bool lastRow,
                       bool lineStart, bool lineEnd, const LineBarEntry& entry, bool showHidden) {
    CChunk* chunk = measure.GetBarline(isStart);
    auto* barline = dynamic_cast<IBarlineChunk*>(chunk);
    if (!chunk || (barline && barline->IsInvisible() && !showHidden)) return;
    const std::uint32_t flags =
        (lineStart ? kHitLineOpening : 0u) | (lineEnd ? kHitLineClosing : 0u) | kHitSecondary;
    // Widened before adding, so that x + d or x + contentStart cannot overflow before Held clamps
    // it. With x 1000 and d 8 the rectangle runs from 992 to 1008; at a line opening with
    // contentStart 40 it runs from 1000 to 1040.
    const std::int64_t wide = x;
    const std::int32_t left = lineStart ? x : Held(wide - d);
    const std::int32_t right = Held(lineStart ? wide + entry.contentStart : wide + d);
    std::int32_t i = pool.Take();
    pool[i].Set(chunk, left, kBarlineRectBottom, right, kBarlineRectTop, x);
    pool[i].flags = flags;
    secondary.push_back(i);
    if (lastRow && barline) barline->AddJumpHitRects(pool, x, d, main, lineStart, lineEnd);
    // A repeat that opens a line gets this second rectangle after the signatures, d to either side
    // of afterTime. The first one, which starts at x, stays as well.
    if (lineStart && barline && IsRepeatStartKind(barline->GetKind())) {
        const std::int64_t at = wide + entry.afterTime;
        i = pool.Take();
        pool[i].Set(chunk, Held(at - d), kBarlineRectBottom, Held(at + d), kBarlineRectTop, Held(at));
        pool[i].flags = kHitRepeatAfterSignatures | kHitSecondary;
        secondary.push_back(i);
    }
}

void AddMeasureHitRects(CMeasure& measure, HitRectPool& pool, std::int32_t x, std::int32_t d,
                        std::vector<std::int32_t>& main, bool showHidden, bool lineStart) {
    // A copy: a chunk may reorder the list while it lays out.
    const ChunkList chunks = measure.GetChunks();
    for (CMeasureChunk* chunk : chunks) {
        // The opening clef gets its rectangle from AddSignatureHitRects, so taking it here too
        // would register it twice.
        if (lineStart && chunk->GetTypeTag() == tags::kClef && chunk->GetPosition() == 0) continue;
        if (showHidden || !chunk->IsFlagged()) chunk->BuildHitRects(pool, x, d, main);
    }
}

void AddSignatureHitRects(CMeasure& measure, HitRectPool& pool, std::int32_t x, std::int32_t d,
                          std::vector<std::int32_t>& main, const LineBarEntry& entry, bool lineStart,
                          bool lineEnd, bool showHidden) {
    auto shown = [&](const CChunk* chunk) { return chunk && (showHidden || !chunk->IsFlagged()); };
    CMeasureChunk* startClef = measure.GetStartClef();
    auto* clef = dynamic_cast<IClefChunk*>(startClef);
    const int clefKind = clef ? clef->GetClefKind() : 0;
    if (lineStart && clef && shown(startClef))
        clef->BuildPartHitRects(pool, Held(std::int64_t(x) + entry.opening), d, main, kSymbolPartLineStart);
    CChunk* keyChunk = measure.GetKeySignatureChunk();
    // At a row's start the key in force is registered even if an earlier measure owns it; further
    // on, only a key of the measure's own.
    if (auto* key = AsKeySignatureOf(keyChunk);
        key && shown(keyChunk) && (lineStart || measure.OwnsKeySignature()))
        key->BuildPartHitRects(pool, Held(std::int64_t(x) + entry.afterBarline), d, main,
                               lineStart ? kSymbolPartLineStart : 0, clefKind);
    CChunk* timeChunk = measure.GetBarTimeSignature();
    // A bar that reserves no width for a time signature gets no rectangle for it, even if the
    // chunk exists.
    if (auto* time = dynamic_cast<ITimeSignatureChunk*>(timeChunk);
        time && shown(timeChunk) && entry.bar && entry.bar->GetTimeSignatureWidth(d) != 0)
        time->BuildPartHitRects(pool, Held(std::int64_t(x) + entry.afterKey), d, main, 0);
    if (!lineEnd) return;

    // Courtesy signatures after the line's closing barline, in the room the closing pass kept.
    const std::int64_t end = std::int64_t(x) + measure.GetBarWidth();
    const ILayoutBar* next = entry.bar ? entry.bar->GetNextBar() : nullptr;
    if (entry.timeReserve > 0 && next)
        if (auto* time = dynamic_cast<ITimeSignatureChunk*>(next->GetTimeSignatureChunk()))
            time->BuildPartHitRects(pool, Held(end - entry.timeReserve), d, main, 0);
    const CMeasure* following = measure.GetNextInStaff();
    // keyReserve starts out equal to timeReserve and grows only when some row needs a courtesy
    // key. It is the maximum over the rows, so the check below decides again for this staff.
    if (entry.keyReserve <= entry.timeReserve || !following || !following->OwnsKeySignature()) return;
    auto* coming = following->GetKeySignature();
    const auto* own = AsKeySignatureOf(keyChunk);
    if (!coming || !coming->ShowsCourtesy() ||
        (own && own->GetKeyCount() == coming->GetKeyCount() && own->GetKeyKind() == coming->GetKeyKind()))
        return;
    const auto* endClef = dynamic_cast<const IClefChunk*>(measure.GetEndClef());
    // The key's reserve contains the time signature's, so the key lies to the left of it: with
    // reserves 36 and 16 they start at end - 36 and end - 16.
    coming->BuildPartHitRects(pool, Held(end - entry.keyReserve), d, main, 0,
                              endClef ? endClef->GetClefKind() : clefKind);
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
