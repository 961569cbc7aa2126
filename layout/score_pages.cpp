/*
 * Walks the pages of a part or a whole score in index order and hands them the drawing context.
 * Geometry has to be collected first, because the drawing passes look a page up in the context and
 * skip it silently when it isn't there. The score functions loop over the parts and call the part
 * functions. Image drawing also uses one bitmap cache per part, matched by part index and then
 * page index; it fills as pages come into view and is emptied by a reset.
 */
#include "layout/score_pages.h"

#include "drawing/draw_context.h"
#include "drawing/score_page.h"
#include "score/part.h"
#include "score/part_images.h"
#include "score/score.h"

namespace ly {

namespace {

// Whether page INDEX of PART is registered with CONTEXT and meets RECT.
ScorePage* PageMeeting(const CPart& part, int index, const CScoreDrawContext& context, const RECT& rect) {
    // A null page takes place -1, so GetPageRect is asked only for a place that exists.
    // IntersectRect gives zero for an empty overlap, so a page that merely touches the edge of
    // RECT is left out.
    ScorePage* page = part.GetPage(index);
    const int place = page ? context.FindPage(page) : -1;
    if (place < 0) return nullptr;
    const CRect area = context.GetPageRect(place);
    CRect common;
    return common.IntersectRect(&area, &rect) ? page : nullptr;
}

}  // namespace

void CollectPageRects(CPart& part, CScoreDrawContext& context) {
    for (int i = 0; i < part.GetPageCount(); ++i) part.GetPage(i)->UpdateGeometry(context);
    // Starts only when all pages of the part have been through the first loop; merging the loops
    // would break that order.
    for (int i = 0; i < part.GetPageCount(); ++i) part.GetPage(i)->UpdateRowGeometry(context);
}

void CollectPageRects(CScore& score, CScoreDrawContext& context) {
    for (int p = 0; p < score.GetPartCount(); ++p) CollectPageRects(*score.GetPart(p), context);
}

void RefreshLayoutObjects(CScore& score) {
    for (ScorePage* page : score.GetPages()) page->UpdateLines();
}

void DrawPagesInRect(CPart& part, CScoreDrawContext& context, const IScoreEditorState* editor,
                     const RECT& rect) {
    for (int i = 0; i < part.GetPageCount(); ++i)
        if (ScorePage* page = PageMeeting(part, i, context, rect)) page->Draw(context, editor, &rect);
}

void CollectPageRectsInRect(CScore& score, CScoreDrawContext& context, const IScoreEditorState* editor,
                            const RECT& rect) {
    for (int p = 0; p < score.GetPartCount(); ++p) DrawPagesInRect(*score.GetPart(p), context, editor, rect);
}

void DrawPageImages(CPart& part, CScoreDrawContext& context, const RECT& rect, PageBitmapCache& cache) {
    for (int i = 0; i < part.GetPageCount(); ++i) {
        ScorePage* page = PageMeeting(part, i, context, rect);
        if (!page) continue;
        const ScaledPageImage* image = nullptr;
        // A cache with fewer slots than pages leaves IMAGE null, and the page is still drawn.
        if (std::size_t(i) < cache.pages.size()) {
            std::unique_ptr<ScaledPageImage>& slot = cache.pages[std::size_t(i)];
            // A filled slot is reused without comparing scales, so a change of scale needs
            // ResetPageBitmapCaches first.
            if (!slot) {
                const SIZE paper = page->GetPaperSize();
                slot = part.GetPageImages().GetScaledBitmap(i, context.GetScale(), paper.cx, paper.cy);
            }
            image = slot.get();
        }
        page->DrawImage(context, image, rect);
    }
}

void DrawPageAreas(CScore& score, CScoreDrawContext& context, const RECT& rect,
                   std::vector<PageBitmapCache>& caches) {
    for (int p = 0; p < score.GetPartCount() && std::size_t(p) < caches.size(); ++p)
        DrawPageImages(*score.GetPart(p), context, rect, caches[std::size_t(p)]);
}

void ResetPageBitmapCaches(const CScore& score, std::vector<PageBitmapCache>& caches) {
    // Clearing first destroys the old images; resize alone would keep them.
    caches.clear();
    caches.resize(std::size_t(score.GetPartCount()));
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const CPart* part = score.GetPart(p);
        if (part && part->HasPageImages())
            caches[std::size_t(p)].pages.resize(std::size_t(part->GetPageCount()));
    }
}

}  // namespace ly
