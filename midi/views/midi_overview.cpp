/*
 * Lays out a MIDI part as rows of note bars, each row scaled to the octaves its track uses.
 * BuildMeasureRects refreshes the tracks' key ranges and resets m_rowKeys before the base builds
 * the bars; OnRectBuilt then fills in a row's scale and adds its notes. KeyAt and KeyY convert
 * between pixels and keys with that same scale, so they agree with the drawn bars. Row numbers are
 * track indexes throughout, while m_rows and m_rowKeys start at GetFirstRow().
 */
#include "midi/views/midi_overview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "midi/model/instruments.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/view_helpers.h"

IMPLEMENT_DYNCREATE(CMidiOverView, CMidiViewBase)

CMidiOverView::CMidiOverView() {
    m_dScaleX = 0.25;
    m_dScaleY = 0.25;
    m_crBackground = RGB(255, 255, 255);
    m_nMaxRowFontSize = 100;
    MapCommands();
}

// Only ever turns track 0 on: moving on to another part leaves the user's choice as it is.
void CMidiOverView::SetPart(CMidiPart* part) {
    CMidiViewBase::SetPart(part);
    const CMidi* midi = GetMidi();
    if (midi && midi->GetFileFormat() == 0 && !m_bShowTrack0) {
        m_bShowTrack0 = true;
        Update(nullptr, 0, nullptr);
    }
}

int CMidiOverView::GetRowCount() const { return m_pPart ? m_pPart->GetTrackCount() : 0; }

CMidiMeasure* CMidiOverView::GetRowMeasure(CMidiSystem* column, int row) const {
    if (!column || row < 0 || row >= column->GetMeasureSlotCount()) return nullptr;
    return column->GetMeasureAtIndex(row);
}

CString CMidiOverView::GetRectTip(CMidiRect* rect) {
    const CMidiTrackEvent* event = rect ? rect->GetEvent() : nullptr;
    return event ? CString(event->GetCaption()) : CString();
}

// The cast truncates: at 16 units per key and low 58, a point 40 units above the row's bottom
// gives 2.5, so key 60. A row before the first shown one wraps to a huge index and fails the size
// test.
int CMidiOverView::KeyAt(int row, int y) const {
    const RowKeys* keys = GetRowKeys(row);
    const std::size_t index = static_cast<std::size_t>(row - GetFirstRow());
    if (!keys || index >= m_rows.size() || m_rows[index].empty() || keys->scale <= 0) return -1;
    const int unit = PixelToPoint(0, y).y;
    return static_cast<int>((m_rows[index].front().bottom - unit) / keys->scale) + keys->low;
}

int CMidiOverView::KeyY(int row, int key) const {
    const RowKeys* keys = GetRowKeys(row);
    const std::size_t index = static_cast<std::size_t>(row - GetFirstRow());
    if (!keys || index >= m_rows.size() || m_rows[index].empty()) return 0;
    return PointToPixel(0, m_rows[index].front().bottom - midiview::Trunc((key - keys->low) * keys->scale)).y;
}

// The pointer goes into m_rowKeys and is good only until the next BuildMeasureRects.
const CMidiOverView::RowKeys* CMidiOverView::GetRowKeys(int row) const {
    const int index = row - GetFirstRow();
    if (index < 0 || index >= static_cast<int>(m_rowKeys.size())) return nullptr;
    return &m_rowKeys[static_cast<std::size_t>(index)];
}

void CMidiOverView::BuildMeasureRects() {
    if (m_pPart)
        for (int row = GetFirstRow(); row < GetRowCount(); ++row) m_pPart->GetTrack(row)->UpdateKeyRange();
    // Without a part and with track 0 hidden the difference is -1, which the cast would turn into
    // a huge size. Rows without measures keep the default keys.
    m_rowKeys.assign(static_cast<std::size_t>(std::max(0, GetRowCount() - GetFirstRow())), RowKeys());
    CMidiViewBase::BuildMeasureRects();
}

void CMidiOverView::OnRectBuilt(CMidiMeasureRect& rect, CMidiMeasure* measure, int row) {
    const CMidiTrack* track = measure->GetTrack();
    const int index = row - GetFirstRow();
    if (!track || index < 0 || index >= static_cast<int>(m_rowKeys.size())) return;
    RowKeys& keys = m_rowKeys[static_cast<std::size_t>(index)];
    // Whole octaves plus two keys below and two above: keys 60 to 71 give low 58 and high 74, a
    // span of 16 and 256 / 16 = 16 units per key.
    keys.low = (track->GetLowestKey() / 12) * 12 - 2;
    keys.high = (track->GetHighestKey() / 12) * 12 + 14;
    int span = keys.high - keys.low;
    if (span < 1) span = 12;
    keys.scale = static_cast<double>(kRowUnits) / span;

    const CMidiSystem* column = measure->GetSystem();
    if (!column) return;
    const std::int32_t barStart = rect.left - column->GetStartTick();
    const std::int32_t barLength = column->GetBarLength();
    const bool written = ShowsWrittenTimes();
    const int mode = GetTimeMode();
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note || !ShowsEvent(note)) continue;
        const std::int32_t u = note->GetOffset(mode) - barStart;
        const std::int32_t v = note->GetDuration(mode);
        // Notes of earlier bars of the column and notes without length get no bar here; the
        // first note past this bar ends it.
        if (u < 0 || v <= 0) continue;
        if (u >= barLength) break;
        auto item = std::make_unique<CMidiRect>(note);
        LinkTiePieces(item.get(), note, this, written);
        const int k = note->GetKey() - keys.low;
        // A bar reaches one key to either side of its line: key 60 with low 58 and scale 16 has k
        // = 2 and runs from 208 to 240, around KeyY's line at 224.
        int top = kRowUnits - static_cast<int>(std::floor((k + 1) * keys.scale));
        int bottom = kRowUnits - static_cast<int>(std::floor((k - 1) * keys.scale));
        // Keeps bars visible in wide ranges. With keys 0 and 127 in one row the scale is 256 /
        // 136, so key 0 gets 251 to 255, is widened to 248 to 258 and then shifted up to 246 to
        // 256 to stay in the row.
        if (bottom - top < 2 * kBarMargin) {
            top -= kBarMargin;
            if (top < 0) {
                bottom -= top;
                top = 0;
            }
            bottom += kBarMargin;
            if (bottom > kRowUnits) {
                top -= bottom - kRowUnits;
                bottom = kRowUnits;
            }
        }
        item->SetRect(u, top, u + v, bottom);
        if (const CMidiInstrument* instrument = note->GetInstrument())
            item->m_crColor = static_cast<COLORREF>(GetInstrumentStaffColor(*instrument));
        rect.AddChild(std::move(item));
    }
}

void CMidiOverView::DrawRowHeader(CDC* dc, int top, int bottom, int row) {
    if (!m_pPart || row < 0 || row >= m_pPart->GetTrackCount()) return;
    dc->MoveTo(0, bottom);
    dc->LineTo(m_nLeftBand - 1, bottom);
    const CString name(m_pPart->GetTrack(row)->GetDisplayName(true));
    CRect cell(0, top, m_nLeftBand, bottom);
    cell.DeflateRect(3, 3);
    dc->DrawText(name, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}
