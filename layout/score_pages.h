#pragma once
// The pages of a whole score through a drawing context: registered with it in part order, drawn
// where they meet a rectangle of the device, and drawn as image pages under which lie the scanned
// pages the parts were recognised from.
#include <memory>
#include <vector>

#include "platform/gdi.h"

class CPart;
class CScore;
class CScoreDrawContext;
class ScaledPageImage;

namespace ly {

class IScoreEditorState;

// One part's display copies of its scanned pages at the scale they were made for, slot i for
// page i; an empty slot is made when the page is first drawn. The caller owns it.
struct PageBitmapCache {
    std::vector<std::unique_ptr<ScaledPageImage>> pages;
};

// Registers every page of PART with CONTEXT, with its lines and staff rows.
void CollectPageRects(CPart& part, CScoreDrawContext& context);
// The same for every part of SCORE in order (the caller has reset the context).
void CollectPageRects(CScore& score, CScoreDrawContext& context);

// Every page of SCORE lays out the bars and staff rows of its lines again.
void RefreshLayoutObjects(CScore& score);

// Draws every page of PART whose rectangle (device units) meets RECT (EDITOR null when printing).
void DrawPagesInRect(CPart& part, CScoreDrawContext& context, const IScoreEditorState* editor,
                     const RECT& rect);
// The same for every part of SCORE in order.
void CollectPageRectsInRect(CScore& score, CScoreDrawContext& context, const IScoreEditorState* editor,
                            const RECT& rect);

// Draws the image layer of every page of PART that meets RECT: the paper and, when CACHE has a slot
// for the page, its scanned page (made at the context's scale when the slot is empty).
void DrawPageImages(CPart& part, CScoreDrawContext& context, const RECT& rect, PageBitmapCache& cache);
// Part i draws its page images with CACHES[i], for as many parts as both counts allow.
void DrawPageAreas(CScore& score, CScoreDrawContext& context, const RECT& rect,
                   std::vector<PageBitmapCache>& caches);
// CACHES gets one record per part, each with an empty slot for every page of a part that has page
// images (none for a part without): what DrawPageAreas fills at the next scale.
void ResetPageBitmapCaches(const CScore& score, std::vector<PageBitmapCache>& caches);

}  // namespace ly
