/*
 * Edits a metronome mark's beat unit, dots and tempo, with the edit field as the hub. Moving the
 * slider or choosing another beat unit writes a number into the field; its change notification
 * then runs OnTempoEdit, which stores the tempo within range, moves the slider and hands the
 * members to the preview. The preview keeps its own copies and draws them off screen. Until
 * OnInitDialog has found the controls, the edit and list handlers return at once.
 */
#include "dialogs/tempo_dialog.h"

#include <algorithm>

#include "drawing/draw_context.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "score/tempochange.h"

namespace {
constexpr int kVisibilityBox = 1040;
constexpr int kPreview = 1088;
constexpr int kBaseNoteList = 1136;
constexpr int kEdit = 1152;
constexpr int kSpin = 1168;
constexpr int kSlider = 1169;

// The rows of the base-note list: beat unit | dots << 8.
struct BaseNoteRow {
    const char* text;
    DWORD_PTR data;
};
// The dotted quarter packs to 4 | 1 << 8 = 260; SyncBaseNote unpacks it as 260 & 15 = 4 and 260 >>
// 8 = 1.
constexpr BaseNoteRow kRows[] = {{"eighth", 5}, {"quarter", 4}, {"dotted quarter", 4 | 1 << 8}, {"half", 3}};
// An index into kRows, so it has to follow the order of that table.
constexpr int kQuarterRow = 1;

int ClampTempo(int tempo) { return std::clamp(tempo, CTempoDlg::kMinTempo, CTempoDlg::kMaxTempo); }
}  // namespace

// ---------------------------------------------------------------- CTempoCtrl

BOOL CTempoCtrl::OnEraseBkgnd(CDC*) { return FALSE; }

void CTempoCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    r.DeflateRect(1, 1);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    CDC mem;
    CBitmap canvas;
    if (!mem.CreateCompatibleDC(&dc) || !canvas.CreateCompatibleBitmap(&dc, r.Width(), r.Height())) return;
    CBitmap* oldBitmap = mem.SelectObject(&canvas);
    // Drawing in client coordinates now lands at the bitmap's corner. The origin goes back to 0
    // before BitBlt, whose source position is also counted from it.
    mem.SetViewportOrg(-r.left, -r.top);
    // A new bitmap holds no picture yet: it is filled on every paint, erasing asked or not.
    mem.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
    {
        CScoreDrawContext context(nullptr);
        context.SetDevice(&mem, 12);
        context.DrawMetronomeMark(10, r.bottom - 20, m_nBeatUnit, m_nDots, m_nTempo);
        context.SetDevice(nullptr, 12);
    }
    mem.SetViewportOrg(0, 0);
    dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap is destroyed before mem, and GDI does not delete a bitmap that is still selected.
    mem.SelectObject(oldBitmap);
}

// ---------------------------------------------------------------- CTempoDlg

CTempoDlg::CTempoDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(EN_CHANGE, kEdit, [this] { OnTempoEdit(); });
    MapControl(CBN_SELCHANGE, kBaseNoteList, [this] { OnBaseNoteChange(); });
    // The visibility box stays hidden and does nothing.
    MapControl(BN_CLICKED, kVisibilityBox, [] {});
}

void CTempoDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPreview, m_mark);
    DDX_Control(dx, kSlider, m_slider);
    DDX_Control(dx, kSpin, m_spin);
}

BOOL CTempoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kBaseNoteList))) {
        if (list->GetCount() == 0)
            for (const BaseNoteRow& row : kRows) list->AddString(row.text);
        // The data is given by position, so rows the list already holds must stand in the order of
        // kRows.
        if (list->GetCount() == static_cast<int>(std::size(kRows)))
            for (int i = 0; i < list->GetCount(); ++i) list->SetItemData(i, kRows[i].data);
    }
    if (m_spin.m_hWnd) m_spin.SetRange(static_cast<short>(kMinTempo), static_cast<short>(kMaxTempo));
    if (m_slider.m_hWnd) m_slider.SetRange(kMinTempo / 10, kMaxTempo / 10, FALSE);
    m_bInitialised = GetDlgItem(kVisibilityBox) && GetDlgItem(kEdit) && GetDlgItem(kBaseNoteList);
    SyncBaseNote(false);
    if (!m_bInitialised) return TRUE;
    if (static_cast<int>(GetDlgItemInt(kEdit, nullptr, TRUE)) != m_nTempo)
        SetDlgItemInt(kEdit, static_cast<UINT>(m_nTempo), TRUE);
    // Needed when the field already shows the tempo, as no change notification then updates the
    // preview.
    UpdateMark();
    return TRUE;
}

bool CTempoDlg::SyncBaseNote(bool read) {
    if (!m_bInitialised) return false;
    auto* list = static_cast<CComboBox*>(GetDlgItem(kBaseNoteList));
    if (!list) return false;
    if (read) {
        const int row = list->GetCurSel();
        if (row < 0) return false;
        const auto data = static_cast<unsigned>(list->GetItemData(row));
        m_nBeatUnit = static_cast<int>(data & 15);
        m_nDots = static_cast<int>(data >> 8);
        return true;
    }
    const auto wanted = static_cast<DWORD_PTR>(static_cast<unsigned>(m_nBeatUnit | m_nDots << 8));
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->GetItemData(i) != wanted) continue;
        if (list->GetCurSel() != i) list->SetCurSel(i);
        return true;
    }
    list->SetCurSel(kQuarterRow);
    return true;
}

void CTempoDlg::OnBaseNoteChange() {
    const int oldUnit = m_nBeatUnit;
    const int oldDots = m_nDots;
    if (!SyncBaseNote(true)) return;
    // The same speed in the new beat unit.
    const int newTicks = ly::BeatUnitTicks(m_nBeatUnit, m_nDots);
    // A quarter at 120 becomes a half at 60 or a dotted quarter at 80; as an eighth it gives 240,
    // which ClampTempo cuts to 200 for the field.
    if (newTicks > 0) m_nTempo = ::MulDiv(m_nTempo, ly::BeatUnitTicks(oldUnit, oldDots), newTicks);
    SetDlgItemInt(kEdit, static_cast<UINT>(ClampTempo(m_nTempo)), TRUE);
}

void CTempoDlg::OnTempoEdit() {
    if (!m_bInitialised) return;
    // Only the member is clamped and the typed text stays, so "5" on the way to "50" counts as 30
    // meanwhile; an empty field reads as 0 and also gives 30.
    m_nTempo = ClampTempo(static_cast<int>(GetDlgItemInt(kEdit, nullptr, TRUE)));
    if (m_slider.m_hWnd) {
        // Rounds to the nearest ten: 124 gives 12, 125 gives 13. TBM_SETPOS sends no WM_HSCROLL
        // back, so a typed 124 is not overwritten with 120.
        const int position = (m_nTempo + 5) / 10;
        if (m_slider.GetPos() != position) m_slider.SendMessage(TBM_SETPOS, TRUE, position);
    }
    UpdateMark();
}

BOOL CTempoDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_HSCROLL && m_slider.m_hWnd && reinterpret_cast<HWND>(lParam) == m_slider.m_hWnd)
        SetDlgItemInt(kEdit, static_cast<UINT>(m_slider.GetPos() * 10), TRUE);
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

bool CTempoDlg::UpdateMark() {
    if (!m_bInitialised) return false;
    m_mark.m_nBeatUnit = m_nBeatUnit;
    m_mark.m_nDots = m_nDots;
    m_mark.m_nTempo = m_nTempo;
    if (m_mark.m_hWnd) m_mark.Invalidate(TRUE);
    return true;
}

void CTempoDlg::OnOK() {
    if (!m_bInitialised || !SyncBaseNote(true)) return;
    m_nTempo = ClampTempo(static_cast<int>(GetDlgItemInt(kEdit, nullptr, TRUE)));
    CDialog::OnOK();
}
