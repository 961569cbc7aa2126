/*
 * Runs the About box, the paged credits dialog opened from it, and the link text control. The box
 * loads its pictures and sound as it opens; at start-up a timer ends it through the same OnOK that
 * the button uses. A double-click on the upper picture opens the credits, whose pages are string
 * resources stored scrambled and turned back for display. Scrambling and unscrambling share one
 * routine and differ in direction alone, so the key must step identically in both.
 */
#include "shell/about_dlg.h"

#include "platform/app_utils.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/stringtable.h"
#include "platform/winapp.h"

namespace {

constexpr UINT kDevelopersTitle = 246;
constexpr UINT kMusicTitle = 247;
constexpr UINT kOkCaption = 24604;
// SND_ASYNC lets the call return while the sound still plays, so closing the box has to stop it
// through StopSound.
constexpr DWORD kSoundFlags = SND_RESOURCE | SND_ASYNC | SND_NOWAIT;

bool ShiftHeld() { return ::GetKeyState(VK_SHIFT) < 0; }

void PlayAboutSound() {
    // One more try when the first call fails (the device may still be busy).
    if (!::PlaySound(MAKEINTRESOURCE(CAboutDlg::kSound), AfxGetResourceHandle(), kSoundFlags))
        ::PlaySound(MAKEINTRESOURCE(CAboutDlg::kSound), AfxGetResourceHandle(), kSoundFlags);
}

void StopSound() { ::PlaySound(nullptr, nullptr, 0); }

// The stored form keeps the text printable: a character from the space to the tilde moves
// round that range by a key that grows along the text; others stay as they are.
constexpr int kKeyStart = 7;
constexpr int kPrintable = 0x7F - 0x20;

unsigned char Turn(unsigned char c, int key) {
    if (c < 0x20 || c >= 0x7F) return c;
    // Adding kPrintable again brings a negative remainder back into range when the key is
    // subtracted. With key 7, '~' is 94, and 94 + 7 = 101 leaves 6, which is '&'; going back, 6 -
    // 7 = -1 becomes 94, '~' again.
    const int turned = ((c - 0x20 + key) % kPrintable + kPrintable) % kPrintable;
    return static_cast<unsigned char>(0x20 + turned);
}

CString Transform(const CString& text, int direction) {
    std::string out = text;
    int key = kKeyStart;
    for (char& ch : out) {
        ch = static_cast<char>(Turn(static_cast<unsigned char>(ch), direction * key));
        // The key runs 7, 10, 13 and so on, and advances past unchanged characters such as line
        // feeds too, so it depends on position alone.
        key = (key + 3) % kPrintable;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- link text

CString CLinkStatic::TargetOf(const CString& link, const CString& text) {
    CString target = link.IsEmpty() ? text : link;
    if (target.size() > 1 && target.find('@', 1) != std::string::npos) target = "mailto:" + target;
    return target;
}

void CLinkStatic::OnPaint() {
    CPaintDC dc(this);
    LOGFONT lf{};
    if (CFont* font = GetFont()) font->GetLogFont(&lf);
    lf.lfUnderline = TRUE;
    CFont underlined;
    underlined.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&underlined);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetBkMode(TRANSPARENT);
    CString text;
    GetWindowText(text);
    CRect rc;
    GetClientRect(&rc);
    dc.DrawText(text, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
    dc.SelectObject(old);
}

BOOL CLinkStatic::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(AfxGetApp()->LoadCursor(kHandCursor));
    return TRUE;
}

void CLinkStatic::OnLButtonDown(UINT, CPoint) {
    m_bPressed = true;
    // Capture brings the button-up here even after the mouse has left the text, so OnLButtonUp can
    // clear m_bPressed and ignore a release outside.
    SetCapture();
}

void CLinkStatic::OnLButtonUp(UINT, CPoint point) {
    const bool pressed = m_bPressed;
    m_bPressed = false;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    CRect rc;
    GetClientRect(&rc);
    if (pressed && rc.PtInRect(point)) {
        CString text;
        GetWindowText(text);
        ::ShellExecute(nullptr, "open", TargetOf(m_strLink, text).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

// ---------------------------------------------------------------- About box

CAboutDlg::CAboutDlg(BOOL startupMode, CWnd* parent)
    : CDialog(kTemplate, parent), m_bStartupMode(startupMode) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The picture control is given the handle, not a copy to own, so the bitmaps are members that
    // outlive this call.
    if (m_topBitmap.LoadBitmap(kTopBitmap))
        SendDlgItemMessage(kTopPicture, STM_SETIMAGE, IMAGE_BITMAP,
                           reinterpret_cast<LPARAM>(static_cast<HGDIOBJ>(m_topBitmap)));
    if (m_lowerBitmap.LoadBitmap(kLowerBitmap))
        SendDlgItemMessage(kLowerPicture, STM_SETIMAGE, IMAGE_BITMAP,
                           reinterpret_cast<LPARAM>(static_cast<HGDIOBJ>(m_lowerBitmap)));
    if (!ShiftHeld()) PlayAboutSound();
    if (m_bStartupMode) m_bTimer = SetTimer(kTimer, kTimerMs, nullptr) != 0;
    return TRUE;
}

void CAboutDlg::OnOK() {
    if (m_bStartupMode && m_bTimer) {
        KillTimer(kTimer);
        m_bTimer = false;
    }
    // With Shift down, the sound is replayed and the box stays open. Its timer is already stopped,
    // so a start-up box then waits for the user, even if the timer made this call.
    if (ShiftHeld()) {
        PlayAboutSound();
        return;
    }
    StopSound();
    CDialog::OnOK();
}

void CAboutDlg::OnCancel() {
    if (m_bTimer) {
        KillTimer(kTimer);
        m_bTimer = false;
    }
    StopSound();
    CDialog::OnCancel();
}

void CAboutDlg::OnTimer(UINT_PTR id) {
    if (id == kTimer)
        OnOK();
    else
        CDialog::OnTimer(id);
}

void CAboutDlg::OnLButtonDblClk(UINT flags, CPoint point) {
    CRect picture;
    if (CWnd* top = GetDlgItem(kTopPicture)) {
        top->GetWindowRect(&picture);
        ScreenToClient(&picture);
        if (picture.PtInRect(point)) {
            CAboutDevelopersDlg publisher(this);
            publisher.DoModal();
            return;
        }
    }
    CDialog::OnLButtonDblClk(flags, point);
}

// ---------------------------------------------------------------- Publisher

CAboutDevelopersDlg::CAboutDevelopersDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

CString CAboutDevelopersDlg::Scramble(const CString& text) { return Transform(text, 1); }
CString CAboutDevelopersDlg::Unscramble(const CString& stored) { return Transform(stored, -1); }

BOOL CAboutDevelopersDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowPage(0);
    m_nPage = 1;
    return TRUE;
}

void CAboutDevelopersDlg::ShowPage(int page) {
    CString stored;
    AfxLoadString(kFirstPage + static_cast<UINT>(page), stored);
    // The edit box shows line breaks as CR LF.
    CString text;
    // Unscramble comes first: a CR added before it would take up a key step and garble the rest.
    for (char c : Unscramble(stored)) {
        if (c == '\n') text += '\r';
        text += c;
    }
    SetDlgItemText(kText, text.c_str());
}

void CAboutDevelopersDlg::OnOK() {
    // m_nPage is the index of the next page, and so the number of pages shown. At 5 the click
    // shows the sixth page, m_nPage becomes 6 and the button gets its final caption; the next
    // click closes the dialog.
    if (m_nPage >= kPages) {
        CDialog::OnOK();
        return;
    }
    ShowPage(m_nPage);
    ++m_nPage;
    CString caption;
    if (m_nPage == 3 && AfxLoadString(kDevelopersTitle, caption)) SetWindowText(caption);
    if (m_nPage == kPages) {
        if (AfxLoadString(kMusicTitle, caption)) SetWindowText(caption);
        CString ok;
        if (AfxLoadString(kOkCaption, ok)) SetDlgItemText(IDOK, ok.c_str());
    }
}

void CAboutDevelopersDlg::OnLButtonDblClk(UINT flags, CPoint point) {
    if (!ShiftHeld()) {
        CDialog::OnLButtonDblClk(flags, point);
        return;
    }
    // How the stored texts are made: the shown text in its stored form, selected and copied.
    CString shown;
    GetDlgItemText(kText, shown);
    CString plain;
    // The CRs that ShowPage added must go before scrambling. In "A", CR, LF, "B" the B would
    // otherwise get key 16 instead of 13, and would not turn back correctly.
    for (char c : shown)
        if (c != '\r') plain += c;
    const CString stored = Scramble(plain);
    SetDlgItemText(kText, stored.c_str());
    SendDlgItemMessage(kText, EM_SETSEL, 0, -1);
    ::SetClipboardText(stored);
}
