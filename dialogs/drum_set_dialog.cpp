/*
 * Runs a picture control that edits its own copy of the drum table. OnInitDialog hands m_table to
 * the control, and OnOK copies the control's keys back, so Cancel leaves m_table as it was.
 * ArrangeControls then builds the window around the picture in pixels, whatever sizes the template
 * gave.
 */
#include "dialogs/drum_set_dialog.h"

#include <algorithm>
#include <iterator>

#include "platform/ddx.h"
#include "score/drum_set.h"

namespace {
constexpr int kMargin = 8;
constexpr int kGap = 8;
}  // namespace

CDrumSetDlg::CDrumSetDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    const ScoreDrumSet defaults;
    std::copy(std::begin(defaults.keys), std::end(defaults.keys), m_table);
    MapControl(BN_CLICKED, kDefault, [this] { OnDefault(); });
}

void CDrumSetDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPicture, m_drums);
}

BOOL CDrumSetDlg::OnInitDialog() {
    // The base class runs the data exchange that attaches m_drums to its window, which
    // ArrangeControls measures.
    CDialog::OnInitDialog();
    if (!m_drums.Init(m_table)) {
        // Without its picture the dialog has nothing to show.
        EndDialog(IDABORT);
        return FALSE;
    }
    ArrangeControls();
    return TRUE;
}

void CDrumSetDlg::ArrangeControls() {
    // The frame around the picture: whatever the control's border takes on each side.
    CRect window, client;
    m_drums.GetWindowRect(&window);
    m_drums.GetClientRect(&client);
    // A one-pixel border on each side gives 2, so the control becomes 462 by 402 around an inside
    // of 460 by 400.
    const int borderX = window.Width() - client.Width(), borderY = window.Height() - client.Height();
    const int pictureWidth = CDrumStatic::kWidth + borderX, pictureHeight = CDrumStatic::kHeight + borderY;
    m_drums.MoveWindow(kMargin, kMargin, pictureWidth, pictureHeight);

    CWnd* buttons[] = {GetDlgItem(IDOK), GetDlgItem(kDefault), GetDlgItem(IDCANCEL)};
    int buttonsWidth = 0, buttonHeight = 0;
    for (CWnd* b : buttons) {
        if (!b) continue;
        CRect r;
        b->GetWindowRect(&r);
        buttonsWidth += r.Width();
        buttonHeight = std::max(buttonHeight, int(r.Height()));
    }
    // Equal gaps around and between the three buttons.
    const int gap = std::max(kGap, (pictureWidth - buttonsWidth) / 4);
    // Three buttons have four gaps. With a 462-pixel picture and buttons of 75 the gap is (462 -
    // 225) / 4 = 59, so they start at 67, 201 and 335.
    int x = kMargin + gap;
    const int y = kMargin + pictureHeight + kGap;
    for (CWnd* b : buttons) {
        if (!b) continue;
        CRect r;
        b->GetWindowRect(&r);
        b->MoveWindow(x, y, r.Width(), r.Height());
        x += r.Width() + gap;
    }
    int bottom = y + buttonHeight;
    if (CWnd* hint = GetDlgItem(kHint)) {
        CRect r;
        hint->GetWindowRect(&r);
        hint->MoveWindow(kMargin, bottom + kGap, pictureWidth, r.Height());
        bottom += kGap + r.Height();
    }
    // The dialog's client area holds it all.
    CRect outer, inner;
    GetWindowRect(&outer);
    GetClientRect(&inner);
    // Outer less inner size is the caption and frame, added because SetWindowPos takes the size of
    // the whole window.
    const int width = kMargin * 2 + pictureWidth + outer.Width() - inner.Width();
    const int height = bottom + kMargin + outer.Height() - inner.Height();
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
}

void CDrumSetDlg::OnDefault() { m_drums.SetDefaultKeys(); }

void CDrumSetDlg::OnOK() {
    // Answering No keeps the dialog open with m_table unchanged.
    if (!m_drums.ConfirmComplete()) return;
    std::copy(m_drums.GetKeys().begin(), m_drums.GetKeys().end(), m_table);
    CDialog::OnOK();
}
