#pragma once
// The lower part of the playback console: a scrolling child dialog with one row per instrument
// of each MIDI track, in bands of alternating colour per track. Its template's controls only fix
// the columns of the rows and are destroyed once read.
#include <functional>
#include <memory>
#include <vector>

#include "midi/console/console_track_row.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

class CMidi;

class CTrPlDlg : public CDialog {
    DECLARE_DYNAMIC(CTrPlDlg)
public:
    static constexpr UINT kTemplate = 181;
    static constexpr UINT kFirstRowId = 21200;

    CTrPlDlg(CMidi* midi, CWnd* parent);
    ~CTrPlDlg() override;

    void SetMidi(CMidi* midi) { m_pMidi = midi; }
    CMidi* GetMidi() const { return m_pMidi; }
    BOOL Create(CWnd* parent) { return CDialog::Create(kTemplate, parent); }
    // Every row's transposition list is disabled while on.
    void SetRecordLock(bool on);
    bool GetRecordLock() const { return m_bRecordLock; }

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    CConsoleTrackRow* GetRow(int index) const { return m_rows[static_cast<std::size_t>(index)].get(); }
    // The row and field of a control id, false outside the rows' ids.
    bool RowOfId(UINT id, int& row, int& field) const;
    UINT GetEndId() const { return m_nEndId; }
    int GetPitch() const { return m_nPitch; }
    const CRect& GetContentRect() const { return m_rcContent; }
    const CConsoleTrackRow::Layout& GetLayout(int field) const { return m_layout[field]; }
    // The band brush of each row and the brush below the last band, from the last painting.
    CBrush* GetLightBrush() { return &m_light; }
    CBrush* GetDarkBrush() { return &m_dark; }
    COLORREF GetLightColor() const { return m_crLight; }
    COLORREF GetDarkColor() const { return m_crDark; }
    void SetTextColor(COLORREF colour) { m_crText = colour; }
    void SetHandCursor(HCURSOR cursor) { m_hHand = cursor; }

    // What Escape and the space bar do (set by the console).
    std::function<void()> onEscape;
    std::function<void()> onPlayPause;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // Scrolls the rows by a scroll CODE of the panel's own bars.
    void ScrollRows(bool horizontal, UINT code, int pos);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnDestroy() override;
    void OnCancel() override {}
    void OnOK() override {}

private:
    void MakeBrushes();
    void UpdateBars();
    void Shift(int dx, int dy);
    // Paints the bands into DC and hands each row its brush.
    void PaintBands(CDC& dc);

    CMidi* m_pMidi = nullptr;
    std::vector<std::unique_ptr<CConsoleTrackRow>> m_rows;
    CConsoleTrackRow::Layout m_layout[CConsoleTrackRow::kFields];
    int m_nLayoutCount = 0;
    CRect m_rcRowTemplate;
    CRect m_rcContent;
    int m_nPitchNum = 1;
    int m_nPitchDen = 4;
    UINT m_nFirstId = kFirstRowId;
    UINT m_nEndId = kFirstRowId;
    int m_nPitch = 0;
    int m_nIdsPerRow = CConsoleTrackRow::kFields;
    bool m_bRecordLock = false;
    CBrush m_light;
    CBrush m_dark;
    COLORREF m_crLight = 0;
    COLORREF m_crDark = 0;
    COLORREF m_crText = RGB(0, 0, 0);
    HCURSOR m_hHand = nullptr;
    bool m_bDragging = false;
    CPoint m_ptAnchor;
};
