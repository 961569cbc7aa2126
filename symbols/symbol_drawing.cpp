// Hit rectangles, drag handles and drawing of the duration symbols, slices, clefs and signatures.
#include <algorithm>

#include "drawing/hit_rects.h"
#include "score/measure.h"
#include "symbols/clef.h"
#include "symbols/hit_parts.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

void CStemChunk::BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t x,
                               std::vector<std::int32_t>& list) {}
void CStemChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {}
void CStemChunk::DrawLedgerLines(CScoreDrawContext& context, int staffIndex) {}
void CStemChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {}
void CNoteChunk::BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t stemX,
                               std::int32_t accidentalX, std::vector<std::int32_t>& list) {}
void CNoteChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {}
void CNoteChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {}
void CRestChunk::BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t x,
                               std::vector<std::int32_t>& list) {}
void CRestChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {}
void CRestChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {}
void CVerticalEventChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                        std::vector<std::int32_t>& list) {}
void CClefChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {}
void CKeySignatureChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                              std::int32_t extra) {}
void CTimeSignatureChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                               std::int32_t extra) {}
