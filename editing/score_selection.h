#pragma once
// What the user has selected in the score view (hit rectangles, score objects, measures) and the
// rubber band a drag draws to select.
#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "score/selection_seams.h"

class CMeasure;
class CPaletteSet;
class CScoreEditor;
class CScoreObject;
class CSystemManager;
class HitRect;

// A point of the score view in window pixels and in page units of the drawing plane.
struct ScaledSize {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t pageX = 0;
    std::int32_t pageY = 0;

    // Page units = pixels x 100 / SCALE, truncated toward zero.
    static ScaledSize FromPixels(std::int32_t x, std::int32_t y, double scale);
    // SIZE at PERCENT zoom (truncated), followed by SIZE itself.
    void Init(const CSize& size, double percent);
    // Moves the pixel point and recomputes the page units.
    void OffsetPixels(std::int32_t dx, std::int32_t dy, double scale);
};

class CSelectionRect {
public:
    // A band moved this many pixels or less in both directions is a click.
    static constexpr int kDragDistance = 40;

    CSelectionRect();
    virtual ~CSelectionRect() = default;

    void Init(const ScaledSize& point);
    void MoveTo(const ScaledSize& point);
    ScaledSize GetAnchor() const { return m_anchor; }
    ScaledSize GetCurrent() const { return m_current; }
    ScaledSize GetPrevious() const { return m_previous; }
    void UpdateDirection();
    bool IsBackward() const { return m_bBackward != 0; }
    bool IsDrag() const;
    // New rectangles to erase (null on the first draw) and to draw, in client pixels; MOVED is
    // VISIBLE offset by how far the view scrolled since the last request.
    void GetDrawRects(CRect*& erase, CRect*& draw, const CRect& visible, int scrollX, int scrollY,
                      CRect& moved);

    void SetFirstDraw(bool on) { m_bFirstDraw = on ? 1 : 0; }
    bool IsFirstDraw() const { return m_bFirstDraw != 0; }
    void SetVisible(bool on) { m_bVisible = on ? 1 : 0; }
    bool IsVisible() const { return m_bVisible != 0; }

private:
    ScaledSize m_anchor;
    ScaledSize m_current;
    ScaledSize m_previous;
    CPoint m_scrollNow{0, 0};
    CPoint m_scrollBefore{0, 0};
    std::uint8_t m_bFirstDraw = 1;
    std::uint8_t m_bVisible = 0;
    std::uint8_t m_bBackward = 0;
};

class CScoreSelection : public ly::IScoreSelection {
public:
    CScoreSelection() = default;
    CScoreSelection(const CScoreSelection&) = default;
    CScoreSelection& operator=(const CScoreSelection&) = default;

    void AddHitRect(HitRect* hit) { m_hits.push_back(hit); }
    void AddObject(CScoreObject* object) override { m_objects.push_back(object); }
    void AddMeasure(CMeasure* measure) override { m_measures.push_back(measure); }
    void ClearObjects() { m_hits.clear(); }
    void ClearChunks() { m_objects.clear(); }
    bool IsEmpty() const { return m_hits.empty() && m_objects.empty() && m_measures.empty(); }
    void SetRect(CSelectionRect* rect);
    CSelectionRect* GetRect() const { return m_pRect; }
    const CRect& GetCachedRect() const { return m_cachedRect; }
    void SetCachedRect(const CRect& rect) { m_cachedRect = rect; }

    // The chunks of the hit rectangles that accept the palette's current tool and mode.
    void CollectObjectsForTool(const CPaletteSet& palettes);
    // The measures that hold the selected measure chunks, chords and note heads, each once.
    void CollectMeasures();
    // The measure list becomes the whole block of staves x bars it spans, staff by staff, each
    // measure marked whole selected; a cell without a measure is left out.
    void FillBlock(CSystemManager* manager);
    // With -1 the first measure of the lowest staff; else that staff's first measure.
    CMeasure* FindFirstMeasure(int staffIndex) const;
    // Smallest bar index (INT_MAX when none) and largest (-1 when none) of the measures.
    int GetFirstBar() const;
    int GetLastBar() const;
    // Selects every object and marks every measure whole selected.
    void MarkAll();
    // The objects' voice: -2 for no objects, the shared answer, or -1 when two differ.
    std::int32_t GetCommonValue() const;
    // What this selection holds that OTHER does not (hit rectangles and measures); the caller
    // owns it.
    CScoreSelection* Difference(const CScoreSelection& other) const;
    void Highlight(CScoreEditor& editor, bool on) const;

    const std::vector<HitRect*>& GetHits() const { return m_hits; }
    const std::vector<CScoreObject*>& GetObjects() const { return m_objects; }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }

private:
    std::int32_t m_reserved = 0;
    std::vector<HitRect*> m_hits;
    std::vector<CScoreObject*> m_objects;
    std::vector<CMeasure*> m_measures;
    CSelectionRect* m_pRect = nullptr;
    CRect m_cachedRect{0, 0, 0, 0};
};
