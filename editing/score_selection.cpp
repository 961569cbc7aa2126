#include "editing/score_selection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "records/typetags.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

std::int32_t PixelsToPage(std::int32_t pixels, double scale) {
    const double page = std::trunc(double(pixels) * 100.0 / scale);
    if (!std::isfinite(page)) return 0;
    return std::int32_t(std::clamp(page, double(INT32_MIN), double(INT32_MAX)));
}

std::int32_t AddClamped(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::clamp<std::int64_t>(std::int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// The bar's and the staff's place in the grid; INT_MAX when the measure is not placed.
int BarIndexOf(const CMeasure* measure) {
    const auto* bar = measure ? dynamic_cast<const CSystem*>(measure->GetBar()) : nullptr;
    return bar ? bar->GetIndex() : INT_MAX;
}

int StaffIndexOf(const CMeasure* measure) {
    const auto* staff = measure ? dynamic_cast<const CStaff*>(measure->GetStaff()) : nullptr;
    return staff ? staff->GetIndex() : INT_MAX;
}

// The measure that holds a selected object: a measure chunk's own; a chord's (and a head's,
// through its chord) that of its slice.
CMeasure* MeasureOf(CScoreObject* object) {
    auto* chunk = dynamic_cast<CChunk*>(object);
    if (!chunk) return nullptr;
    if (chunk->IsMeasureChunk()) return static_cast<CMeasureChunk*>(chunk)->GetMeasure();
    CVerticalEventChunk* slice = nullptr;
    if (chunk->GetTypeTag() == tags::kStem) {
        if (auto* stem = dynamic_cast<CStemChunk*>(chunk)) slice = stem->GetSlice();
    } else if (chunk->GetTypeTag() == tags::kNote) {
        if (auto* head = dynamic_cast<CNoteChunk*>(chunk)) slice = head->GetSlice();
    }
    return slice ? slice->GetMeasure() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- scaled point

ScaledSize ScaledSize::FromPixels(std::int32_t x, std::int32_t y, double scale) {
    return {x, y, PixelsToPage(x, scale), PixelsToPage(y, scale)};
}

void ScaledSize::Init(const CSize& size, double percent) {
    // Truncated toward zero, kept inside 32 bits.
    auto scaled = [percent](double v) {
        const double d = std::trunc(v * percent * 0.01);
        if (!(d > double(INT32_MIN))) return std::int32_t(INT32_MIN);
        if (d >= double(INT32_MAX)) return std::int32_t(INT32_MAX);
        return std::int32_t(d);
    };
    x = scaled(size.cx);
    y = scaled(size.cy);
    pageX = size.cx;
    pageY = size.cy;
}

void ScaledSize::OffsetPixels(std::int32_t dx, std::int32_t dy, double scale) {
    x = AddClamped(x, dx);
    y = AddClamped(y, dy);
    pageX = PixelsToPage(x, scale);
    pageY = PixelsToPage(y, scale);
}

// ---------------------------------------------------------------- rubber band

CSelectionRect::CSelectionRect()
    : m_anchor(),
      m_current(),
      m_previous(),
      m_scrollNow(0, 0),
      m_scrollBefore(0, 0),
      m_bFirstDraw(1),
      m_bVisible(0),
      m_bBackward(0) {}

void CSelectionRect::Init(const ScaledSize& point) {
    m_anchor = point;
    m_current = point;
    m_previous = point;
}

void CSelectionRect::MoveTo(const ScaledSize& point) {
    m_previous = m_current;
    m_current = point;
}

void CSelectionRect::UpdateDirection() { m_bBackward = m_current.y < m_anchor.y ? 1 : 0; }

bool CSelectionRect::IsDrag() const {
    return std::llabs(std::int64_t(m_current.x) - m_anchor.x) > kDragDistance ||
           std::llabs(std::int64_t(m_current.y) - m_anchor.y) > kDragDistance;
}

void CSelectionRect::GetDrawRects(CRect*& erase, CRect*& draw, const CRect& visible, int scrollX, int scrollY,
                                  CRect& moved) {
    draw = new CRect(m_anchor.x, m_anchor.y, m_current.x, m_current.y);
    erase = new CRect(m_anchor.x, m_anchor.y, m_previous.x, m_previous.y);
    m_scrollBefore = m_scrollNow;
    m_scrollNow = CPoint(scrollX, scrollY);
    moved = visible;
    moved.OffsetRect(m_scrollBefore.x - m_scrollNow.x, m_scrollBefore.y - m_scrollNow.y);
    if (m_bFirstDraw) {
        // Nothing of this band is on the screen yet.
        delete erase;
        erase = nullptr;
        m_bFirstDraw = 0;
    }
}

// ---------------------------------------------------------------- selection

void CScoreSelection::SetRect(CSelectionRect* rect) {
    m_pRect = rect;
    if (!rect) return;
    const ScaledSize anchor = rect->GetAnchor();
    const ScaledSize current = rect->GetCurrent();
    m_cachedRect = CRect(anchor.x, anchor.y, current.x, current.y);
}

void CScoreSelection::CollectObjectsForTool(const CPaletteSet& palettes) {
    m_objects.clear();
    const std::uint32_t mode = palettes.GetModeFlags() & MODE_EXCLUSIVE;
    const int tool = palettes.GetCurrentTool();
    for (HitRect* hit : m_hits) {
        // Chunks read the edit-mode word from either of the first two words; the masked word never
        // holds the force bit.
        if (hit && hit->chunk && hit->ChunkAcceptsTool(0, mode, tool)) m_objects.push_back(hit->chunk);
    }
}

void CScoreSelection::CollectMeasures() {
    m_measures.clear();
    for (CScoreObject* object : m_objects) {
        CMeasure* measure = MeasureOf(object);
        if (measure && std::find(m_measures.begin(), m_measures.end(), measure) == m_measures.end())
            m_measures.push_back(measure);
    }
}

void CScoreSelection::FillBlock(CSystemManager* manager) {
    if (!manager || m_measures.empty()) return;
    int firstBar = INT_MAX, lastBar = -1, firstStaff = INT_MAX, lastStaff = -1;
    for (const CMeasure* measure : m_measures) {
        const int bar = BarIndexOf(measure);
        const int staff = StaffIndexOf(measure);
        if (bar == INT_MAX || staff == INT_MAX) continue;
        firstBar = std::min(firstBar, bar);
        lastBar = std::max(lastBar, bar);
        firstStaff = std::min(firstStaff, staff);
        lastStaff = std::max(lastStaff, staff);
    }
    if (lastBar < 0 || lastStaff < 0) return;
    m_measures.clear();
    for (int s = firstStaff; s <= lastStaff; ++s) {
        CStaff* staff = manager->GetStaff(s);
        if (!staff) continue;
        for (int b = firstBar; b <= lastBar; ++b) {
            // A cell without a measure is left out; the rest of the block still counts.
            CMeasure* measure = staff->GetMeasureAt(b);
            if (!measure) continue;
            measure->SetWholeSelected();
            m_measures.push_back(measure);
        }
    }
}

CMeasure* CScoreSelection::FindFirstMeasure(int staffIndex) const {
    CMeasure* found = nullptr;
    int foundStaff = INT_MAX, foundBar = INT_MAX;
    for (CMeasure* measure : m_measures) {
        const int staff = StaffIndexOf(measure);
        const int bar = BarIndexOf(measure);
        if (staffIndex == -1) {
            if (staff == INT_MAX) continue;
        } else if (staff != staffIndex) {
            continue;
        }
        if (!found || staff < foundStaff || (staff == foundStaff && bar < foundBar)) {
            found = measure;
            foundStaff = staff;
            foundBar = bar;
        }
    }
    return found;
}

int CScoreSelection::GetFirstBar() const {
    int first = INT_MAX;
    for (const CMeasure* measure : m_measures) first = std::min(first, BarIndexOf(measure));
    return first;
}

int CScoreSelection::GetLastBar() const {
    int last = -1;
    for (const CMeasure* measure : m_measures)
        if (const int bar = BarIndexOf(measure); bar != INT_MAX) last = std::max(last, bar);
    return last;
}

void CScoreSelection::MarkAll() {
    for (CScoreObject* object : m_objects)
        if (object) object->Select();
    for (CMeasure* measure : m_measures)
        if (measure) measure->SetWholeSelected();
}

std::int32_t CScoreSelection::GetCommonValue() const {
    if (m_objects.empty()) return -2;
    std::int32_t common = 0;
    bool first = true;
    for (const CScoreObject* object : m_objects) {
        const auto* chunk = dynamic_cast<const CChunk*>(object);
        const std::int32_t value = chunk ? chunk->GetVoice() : -1;
        if (first)
            common = value;
        else if (value != common)
            return -1;
        first = false;
    }
    return common;
}

CScoreSelection* CScoreSelection::Difference(const CScoreSelection& other) const {
    auto* result = new CScoreSelection();
    for (HitRect* hit : m_hits)
        if (std::find(other.m_hits.begin(), other.m_hits.end(), hit) == other.m_hits.end())
            result->m_hits.push_back(hit);
    for (CMeasure* measure : m_measures)
        if (std::find(other.m_measures.begin(), other.m_measures.end(), measure) == other.m_measures.end())
            result->m_measures.push_back(measure);
    return result;
}

void CScoreSelection::Highlight(CScoreEditor& editor, bool on) const {
    for (HitRect* hit : m_hits) editor.HighlightObject(hit, on, true);
    for (CMeasure* measure : m_measures) editor.HighlightMeasure(measure, on);
}
