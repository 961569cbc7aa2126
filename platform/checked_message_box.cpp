/*
 * Runs a modal message box with up to three buttons and an optional check box, sized from its
 * texts. A setup operation stores texts, style and captions in the object, marks it prepared and
 * calls DoModal; OnInitDialog then gathers content and measurements, passes them to the layout
 * functions, which work on nothing else, and moves the controls to the result. Buttons go by
 * position: index 0 is control IDOK, 1 is IDCANCEL, 2 the third button, and the button set turns
 * the position into the returned id. The prepared mark lasts for one run, but the check state
 * outlives it so that the caller can read it.
 */
#include "platform/checked_message_box.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/encoding.h"
#include "platform/gdi.h"
#include "platform/stringtable.h"

namespace ly {

namespace {

// String-table ids. None may be 0, because the layout and GetContent take a caption id of 0 to
// mean that the set lacks that button.
constexpr UINT kOk = 24604, kCancel = 24603, kAbort = 24598, kRetry = 24599, kIgnore = 24600, kYes = 24601,
               kNo = 24602;

// A caption loaded into a 16-character buffer.
std::string LoadCaption(UINT id) {
    // 15 leaves the buffer's last place for the terminator. An id without a string gives an empty
    // caption.
    return std::string(Utf8Prefix(LoadStringById(id).value_or(std::string()), 15));
}

}  // namespace

// The entries follow the controls' order, so in an Abort/Retry/Ignore box control IDOK returns
// IDABORT. Code 0 and codes above 5 fall to the single OK button.
CheckedBoxButtonSet CheckedBoxButtons(UINT style) {
    switch (style & 0xF) {
        case 1:
            return {2, {IDOK, IDCANCEL, 0}, {kOk, kCancel, 0}};
        case 2:
            return {3, {IDABORT, IDRETRY, IDIGNORE}, {kAbort, kRetry, kIgnore}};
        case 3:
            return {3, {IDYES, IDNO, IDCANCEL}, {kYes, kNo, kCancel}};
        case 4:
            return {2, {IDYES, IDNO, 0}, {kYes, kNo, 0}};
        case 5:
            return {2, {IDRETRY, IDCANCEL, 0}, {kRetry, kCancel, 0}};
        default:
            return {1, {IDOK, 0, 0}, {kOk, 0, 0}};
    }
}

// The four bits are compared as a whole, so a value that mixes icon bits, such as 0x50, gets the
// exclamation icon.
UINT CheckedBoxIcon(UINT style) {
    switch (style & 0xF0) {
        case MB_ICONHAND:
        case MB_ICONQUESTION:
        case MB_ICONASTERISK:
            return style & 0xF0;
        default:
            return MB_ICONEXCLAMATION;
    }
}

// Empty text counts as one line, so the message area keeps the height of a line.
int CountCheckedBoxLines(std::string_view text) {
    int lines = 1;
    for (char c : text)
        if (c == '\n' || c == '\r') ++lines;
    return lines;
}

namespace {

// The layout proper. minContentW is 0 on the first pass; a positive value comes from the widening
// step below, which lays the box out again, and keeps that step from asking for yet another pass.
CheckedBoxLayout LayoutCheckedMessageBox(const CheckedBoxContent& content, const CheckedBoxMetrics& m,
                                         int minContentW) {
    const bool growForButtons = minContentW > 0;
    CheckedBoxLayout out;
    const int T = m.fontHeight;
    const int code = static_cast<int>(content.style & 0xF);
    // Without a measuring function every text counts as 0 wide, and the fixed sizes alone shape
    // the box.
    auto width = [&](std::string_view s) { return m.textWidth ? m.textWidth(s) : 0; };

    // Message lines.
    out.lineCount = CountCheckedBoxLines(content.text);
    int textW = 0;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the final line, which has no break
    // after it, is measured too. For "ab\ncde" it measures "ab" at i = 2 and "cde" at i = 6.
    for (std::size_t i = 0; i <= content.text.size(); ++i) {
        if (i == content.text.size() || content.text[i] == '\n' || content.text[i] == '\r') {
            textW = std::max(textW, width(std::string_view(content.text).substr(start, i - start)));
            start = i + 1;
        }
    }
    const int textH = T * out.lineCount;

    // Check box.
    const int checkW = width(content.checkText) + 2 * (m.cxMenuCheck + m.cxEdge) + 2;
    const int checkBoxH = 2 * (m.cyMenuCheck + m.cyEdge) + 2;
    const int checkH = !content.showCheck ? 0 : (T > checkBoxH ? T : checkBoxH);

    const int iconW = m.cxIcon, iconH = m.cyIcon;

    // Buttons: the template's third button, taller by three quarters per line feed of the
    // custom captions.
    const int bw = m.templateButtons[2].Width();
    int bh = m.templateButtons[2].Height();
    int lineFeeds = 0;
    for (const std::string& c : content.customCaption)
        lineFeeds = std::max(lineFeeds, static_cast<int>(std::count(c.begin(), c.end(), '\n')));
    // Adding 2 before dividing by 4 rounds to the nearest pixel: a height of 23 with one line feed
    // grows by (69 + 2) / 4 = 17 to 40. The caption with the most line feeds sets the height for
    // the whole row.
    if (lineFeeds > 0) bh += (bh * lineFeeds * 3 + 2) / 4;

    int rowW = bw;
    if (code == 2 || code == 3)
        rowW = 3 * bw + 2 * T;
    else if (code == 1 || code == 4 || code == 5)
        rowW = 2 * bw + T;

    // The check box's width counts here even when it is hidden; hiding it saves height only.
    const int contentW = std::max({rowW, checkW, textW + iconW + 2 * T, minContentW});
    const int W = contentW + 2 * T + 2 * m.cxDlgFrame;
    // The four T of height are the margin above the message, the gaps before and after the check
    // box, and the margin under the buttons. With a hidden check box both middle gaps stay, so 2T
    // separate message and buttons. checkY and top below rely on this sum.
    const int H = m.cyCaption + std::max(textH, iconH) + 2 * (m.cyDlgFrame + 2 * T) + bh + checkH;

    // Centred on the desktop, halves by arithmetic shift.
    const int x = (m.desktop.right - W - m.desktop.left) >> 1;
    // The shift rounds down where a division would round towards zero: a difference of -3 gives
    // -2, not -1.
    const int y = (m.desktop.bottom - m.desktop.top - H) >> 1;
    out.window = CRect(x, y, x + W, y + H);

    const int iconX = (W - 2 * T - iconW - textW) / 2;
    // The lower of icon and text is centred on the taller one. With T = 16, an icon 32 high and
    // text 16 high, the icon starts at 16 and the text at 24.
    const int iconY = textH > iconH ? T + (textH - iconH) / 2 : T;
    out.icon = CRect(iconX, iconY, iconX + iconW, iconY + iconH);
    const int textX = iconX + iconW + T;
    const int textY = iconH > textH ? T + (iconH - textH) / 2 : T;
    out.text = CRect(textX, textY, textX + textW, textY + textH);

    out.checkVisible = content.showCheck;
    // The control gets two spare pixels on either side of the measured width, hence the - 2 here
    // and the + 4 below.
    const int checkX = (W - checkW) / 2 - 2;
    const int checkY = std::max(iconH, textH) + 2 * T;
    out.check = CRect(checkX, checkY, checkX + checkW + 4, checkY + checkH);

    // The row of buttons at the bottom of the client area.
    out.buttons = m.templateButtons;
    const int clientH = H - m.cyCaption - 2 * m.cyDlgFrame;
    const int top = clientH - bh - T;
    const int x0 = (W - rowW) / 2;
    // Buttons that are not placed here keep the template's rectangle.
    auto place = [&](int i, int left) { out.buttons[i] = CRect(left, top, left + bw, top + bh); };
    place(0, x0);
    if (code >= 1 && code <= 5) place(1, x0 + bw + T);
    if (code == 2 || code == 3) place(2, x0 + 2 * (bw + T));

    // Captions and visibility.
    out.captions = content.templateCaption;
    out.buttonVisible = {true, true, true};
    if (content.customCaptions) {
        if (code == 2 || code == 3) {
            out.captions = content.customCaption;
        } else if (code == 1 || code == 4 || code == 5) {
            out.captions[0] = content.customCaption[0];
            out.captions[1] = content.customCaption[1];
            out.buttonVisible[2] = false;
        } else {
            out.captions[0] = content.customCaption[0];
            out.buttonVisible[1] = out.buttonVisible[2] = false;
        }
    } else {
        // A button outside the set is hidden but keeps its template caption.
        const CheckedBoxButtonSet set = CheckedBoxButtons(content.style);
        for (int i = 0; i < 3; ++i) {
            if (set.captionIds[i])
                out.captions[i] = content.tableCaption[i];
            else
                out.buttonVisible[i] = false;
        }
    }

    // Widening: a button narrower than its caption plus the button height grows; then the row
    // is spaced again in sixths of the window's width.
    if (code & 7) {
        const bool third = (code & 3) != 0;
        bool widened = false;
        for (int i = 0; i < (third ? 3 : 2); ++i) {
            CRect& b = out.buttons[i];
            // The button height serves as the margin around the caption: a caption 60 wide on a
            // button 23 high needs 83. Only the right edge moves, so a grown button can run into
            // its neighbour until the row is spaced again.
            const int need = width(out.captions[i]) + bh;
            if (b.Width() < need) {
                b.right = b.left + need;
                widened = true;
            }
        }
        if (widened) {
            const int sum =
                out.buttons[0].Width() + out.buttons[1].Width() + (third ? out.buttons[2].Width() : 0);
            // Two sixths go left of the first button and one between neighbours. With W = 400 and
            // sum = 280, s is 20 and the first button starts at 40. A remainder under six pixels
            // gives 0 and counts as not fitting.
            int s = (W - sum) / 6;
            // The minimum passed on is chosen so that s becomes T on the second pass. With sum =
            // 300, T = 16 and a frame of 3 it is 358; W is then 358 + 32 + 6 = 396, and (396 -
            // 300) / 6 = 16. If other content is wider still, s only grows.
            if (s <= 0 && !growForButtons) {
                // The widened row does not fit: lay the box out again wide enough for it.
                return LayoutCheckedMessageBox(content, m, sum + 6 * T - 2 * T - 2 * m.cxDlgFrame);
            }
            auto moveTo = [](CRect& r, int left) { r.OffsetRect(left - r.left, 0); };
            // The moves must go from left to right, since each position is taken from the right
            // edge of the button already moved.
            moveTo(out.buttons[0], 2 * s);
            moveTo(out.buttons[1], out.buttons[0].right + s);
            if (third) moveTo(out.buttons[2], out.buttons[1].right + s);
        }
    }
    return out;
}

}  // namespace

// A minimum of 0 lets the content decide the width and leaves the second pass open.
CheckedBoxLayout LayoutCheckedMessageBox(const CheckedBoxContent& content, const CheckedBoxMetrics& m) {
    return LayoutCheckedMessageBox(content, m, 0);
}

}  // namespace ly

// ---------------------------------------------------------------------------- the box

CCheckedMessageBox::CCheckedMessageBox(CWnd* parent) : CDialog(ly::kCheckedBoxTemplate, parent) {
    MapCommand(ly::kCheckedBoxThirdButton, [this] { OnThirdButton(); });
}

// When the id has no string, text keeps its old value. Callers that must not show a caption from
// an earlier run have to clear it first, as ShowButtons does.
void CCheckedMessageBox::SetTextById(UINT id, std::string& text) {
    if (auto s = ly::LoadStringById(id)) text = *s;
}

// Default button, enabled buttons and check box visibility are not reset, so values set before the
// call apply. The custom captions are cleared because the layout counts their line feeds even when
// it shows table captions.
int CCheckedMessageBox::Show(const std::string& caption, const std::string& text,
                             const std::string& checkText, UINT style, int checkState) {
    caption_ = caption;
    text_ = text;
    checkText_ = checkText;
    style_ = style;
    check_ = checkState;
    customCaptions_ = false;
    buttonCaptions_ = {};
    prepared_ = true;
    return static_cast<int>(DoModal());
}

namespace {

// The button set given by which custom captions exist.
UINT ChosenButtonSet(bool second, bool third) {
    // Without a second caption the third is ignored. With two or three captions the first button
    // returns IDYES, not IDOK.
    if (!second) return MB_OK;
    return third ? MB_YESNOCANCEL : MB_YESNO;
}

}  // namespace

int CCheckedMessageBox::ShowText(UINT captionId, UINT textId, UINT checkTextId, const char* first,
                                 const char* second, const char* third, int checkState) {
    SetTextById(captionId, caption_);
    SetTextById(textId, text_);
    SetTextById(checkTextId, checkText_);
    // A null pointer means no button, while an empty string still gives a button, only without a
    // caption.
    buttonCaptions_ = {first ? first : "", second ? second : "", third ? third : ""};
    style_ = ChosenButtonSet(second != nullptr, third != nullptr);
    customCaptions_ = true;
    check_ = checkState;
    prepared_ = true;
    return static_cast<int>(DoModal());
}

int CCheckedMessageBox::ShowButtons(UINT captionId, UINT textId, UINT checkTextId, UINT firstId,
                                    UINT secondId, UINT thirdId, UINT style, int checkState,
                                    int defaultButton) {
    SetTextById(captionId, caption_);
    SetTextById(textId, text_);
    SetTextById(checkTextId, checkText_);
    const UINT ids[] = {firstId, secondId, thirdId};
    for (int i = 0; i < 3; ++i) {
        buttonCaptions_[i].clear();
        if (ids[i]) SetTextById(ids[i], buttonCaptions_[i]);
    }
    // style should carry icon bits only. 0x20 or-ed onto Yes/No (4) gives 0x24, still Yes/No with
    // the question icon, but a low bit changes the set: 4 | 1 = 5 is Retry/Cancel.
    style_ = ChosenButtonSet(secondId != 0, thirdId != 0) | style;
    customCaptions_ = true;
    check_ = checkState;
    defaultButton_ = defaultButton;
    prepared_ = true;
    return static_cast<int>(DoModal());
}

int CCheckedMessageBox::AskTwoButtons(UINT captionId, const std::string& text, UINT firstId, UINT secondId) {
    SetTextById(captionId, caption_);
    text_ = text;
    // The check box stays hidden for later runs of this object until SetShowCheckBox turns it on
    // again.
    showCheck_ = false;
    buttonCaptions_ = {};
    SetTextById(firstId, buttonCaptions_[0]);
    SetTextById(secondId, buttonCaptions_[1]);
    style_ = MB_YESNO;
    customCaptions_ = true;
    prepared_ = true;
    return static_cast<int>(DoModal());
}

// templateCaption is left empty here; OnInitDialog fills it from the live controls. Custom
// captions are present only between setup and the end of the run, which clears them.
ly::CheckedBoxContent CCheckedMessageBox::GetContent() const {
    ly::CheckedBoxContent c;
    c.style = style_;
    c.text = text_;
    c.checkText = checkText_;
    c.showCheck = showCheck_;
    c.customCaptions = customCaptions_;
    c.customCaption = buttonCaptions_;
    const ly::CheckedBoxButtonSet set = ly::CheckedBoxButtons(style_);
    for (int i = 0; i < 3; ++i)
        if (set.captionIds[i]) c.tableCaption[i] = ly::LoadCaption(set.captionIds[i]);
    return c;
}

// Anything but an enabled second or third button falls back to 1, including the initial -1. With
// defaultButton_ = 2 and mask 5 the second button is disabled, so the result is 1.
int CCheckedMessageBox::EffectiveDefaultButton() const {
    if ((defaultButton_ == 2 && (enabledButtons_ & 2)) || (defaultButton_ == 3 && (enabledButtons_ & 1)))
        return defaultButton_;
    return 1;
}

INT_PTR CCheckedMessageBox::DoModal() {
    if (!prepared_) return -1;
    return Run();
}

int CCheckedMessageBox::Run() {
    const std::string text = text_, caption = caption_;
    const UINT style = style_;
    // The base class is named explicitly; a plain DoModal() would come back to this class's
    // override and recurse.
    const int result = static_cast<int>(CDialog::DoModal());
    // A box whose window could not be made is unprepared all the same.
    prepared_ = false;
    customCaptions_ = false;
    buttonCaptions_ = {};
    if (ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current()) {
        ly::Interaction rec;
        rec.kind = "CheckedMessageBox";
        rec.text = text;
        rec.caption = caption;
        rec.type = style;
        rec.result = result;
        // check_ is read after the dialog has ended, so it holds what the button handlers saved.
        rec.reply = std::to_string(check_);
        script->Record(std::move(rec));
    }
    return result;
}

// Must run before any control is moved, because the template's button rectangles are read from
// their current positions, and with the dialog font selected into dc.
ly::CheckedBoxMetrics CCheckedMessageBox::MeasureMetrics(CDC& dc) const {
    ly::CheckedBoxMetrics m;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // The texts are drawn by the controls: lines and widths as they draw them, where larger.
    HWND text = ::GetDlgItem(m_hWnd, ly::kCheckedBoxText);
    m.fontHeight = std::max<int>(tm.tmHeight, ly::ControlLineHeight(text));
    m.cxMenuCheck = GetSystemMetrics(SM_CXMENUCHECK);
    m.cyMenuCheck = GetSystemMetrics(SM_CYMENUCHECK);
    m.cxEdge = GetSystemMetrics(SM_CXEDGE);
    m.cyEdge = GetSystemMetrics(SM_CYEDGE);
    m.cxIcon = GetSystemMetrics(SM_CXICON);
    m.cyIcon = GetSystemMetrics(SM_CYICON);
    m.cxDlgFrame = GetSystemMetrics(SM_CXDLGFRAME);
    m.cyDlgFrame = GetSystemMetrics(SM_CYDLGFRAME);
    m.cyCaption = GetSystemMetrics(SM_CYCAPTION);
    const int ids[] = {IDOK, IDCANCEL, ly::kCheckedBoxThirdButton};
    for (int i = 0; i < 3; ++i) {
        CRect r;
        if (CWnd* b = GetDlgItem(ids[i])) {
            b->GetWindowRect(&r);
            // Window rectangles come in screen coordinates, while the layout places buttons in
            // client coordinates.
            ScreenToClient(&r);
        }
        m.templateButtons[i] = r;
    }
    ::GetWindowRect(::GetDesktopWindow(), &m.desktop);
    // The function keeps a reference to dc, so the metrics can measure text only while dc is held
    // and its font is selected.
    m.textWidth = [&dc, text](std::string_view s) {
        return std::max(dc.GetTextExtent(s.data(), static_cast<int>(s.size())).cx,
                        ly::ControlTextWidth(text, s));
    };
    return m;
}

BOOL CCheckedMessageBox::OnInitDialog() {
    // Ends a dialog that was started without a setup, before any field is used.
    if (!prepared_) {
        EndDialog(-1);
        return TRUE;
    }
    CDialog::OnInitDialog();
    SetWindowText(caption_.c_str());
    LPCTSTR icon = IDI_EXCLAMATION;
    switch (ly::CheckedBoxIcon(style_)) {
        case MB_ICONHAND:
            icon = IDI_HAND;
            break;
        case MB_ICONQUESTION:
            icon = IDI_QUESTION;
            break;
        case MB_ICONASTERISK:
            icon = IDI_ASTERISK;
            break;
        default:
            break;
    }
    SendDlgItemMessage(ly::kCheckedBoxIcon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIcon(nullptr, icon)),
                       0);

    CDC* dc = GetDC();
    CFont* old = dc->SelectObject(GetFont());
    ly::CheckedBoxContent content = GetContent();
    const int ids[] = {IDOK, IDCANCEL, ly::kCheckedBoxThirdButton};
    // The template's captions have to be read before the loop at the end overwrites them.
    for (int i = 0; i < 3; ++i) {
        CString t;
        GetDlgItemText(ids[i], t);
        content.templateCaption[i] = t;
    }
    const ly::CheckedBoxLayout l = ly::LayoutCheckedMessageBox(content, MeasureMetrics(*dc));
    // The font goes back only after the layout, which measures through dc, and before dc is
    // released.
    dc->SelectObject(old);
    ReleaseDC(dc);

    MoveWindow(l.window.left, l.window.top, l.window.Width(), l.window.Height(), FALSE);
    auto place = [this](int id, const CRect& r) {
        if (CWnd* c = GetDlgItem(id)) c->MoveWindow(r.left, r.top, r.Width(), r.Height(), FALSE);
    };
    place(ly::kCheckedBoxIcon, l.icon);
    place(ly::kCheckedBoxText, l.text);
    place(ly::kCheckedBoxCheck, l.check);
    if (!l.checkVisible) GetDlgItem(ly::kCheckedBoxCheck)->ShowWindow(SW_HIDE);
    SetDlgItemText(ly::kCheckedBoxText, text_.c_str());
    SetDlgItemText(ly::kCheckedBoxCheck, checkText_.c_str());
    CheckDlgButton(ly::kCheckedBoxCheck, check_ ? BST_CHECKED : BST_UNCHECKED);
    // The mask runs from high to low: 4 for the first button, 1 for the third. A disabled button
    // stays visible.
    const BYTE bits[] = {4, 2, 1};
    for (int i = 0; i < 3; ++i) {
        CWnd* b = GetDlgItem(ids[i]);
        if (!b) continue;
        place(ids[i], l.buttons[i]);
        b->SetWindowText(l.captions[i].c_str());
        if (!l.buttonVisible[i]) b->ShowWindow(SW_HIDE);
        if (!(enabledButtons_ & bits[i])) b->EnableWindow(FALSE);
    }
    return TRUE;
}

// UpdateData(TRUE) in the button handlers comes through here to copy the control's state into
// check_.
void CCheckedMessageBox::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, ly::kCheckedBoxCheck, check_); }

void CCheckedMessageBox::OnOK() {
    UpdateData(TRUE);
    EndDialog(ly::CheckedBoxButtons(style_).results[0]);
}

// Escape returns the second button's result, whatever that is: IDCANCEL in an OK/Cancel box, but
// IDNO in Yes/No/Cancel, where IDCANCEL belongs to the third button.
void CCheckedMessageBox::OnCancel() {
    UpdateData(TRUE);
    const int result = ly::CheckedBoxButtons(style_).results[1];
    if (result) EndDialog(result);
}

// The ids match results[2] of the two sets that have a third button; with another set the box
// stays open.
void CCheckedMessageBox::OnThirdButton() {
    UpdateData(TRUE);
    const UINT code = style_ & 0xF;
    if (code == 2) EndDialog(IDIGNORE);
    if (code == 3) EndDialog(IDCANCEL);
}

// With button 1 as default nothing is changed here. Otherwise both the default id and the focus
// move, so that Enter and the focus agree on the same button.
void CCheckedMessageBox::OnShowWindow(BOOL show, UINT status) {
    CDialog::OnShowWindow(show, status);
    const int def = EffectiveDefaultButton();
    if (!show || def == 1) return;
    const int id = def == 2 ? IDCANCEL : ly::kCheckedBoxThirdButton;
    SetDefID(id);
    if (CWnd* b = GetDlgItem(id)) GotoDlgCtrl(b);
}

// Texts, style and check_ are kept, so GetCheckState still answers after the window is gone.
void CCheckedMessageBox::OnDestroy() {
    prepared_ = false;
    customCaptions_ = false;
    buttonCaptions_ = {};
    CDialog::OnDestroy();
}

// ---------------------------------------------------------------------------- free functions

int ShowCheckedMessageBox(UINT captionId, UINT textId, UINT checkTextId, UINT style, int* checkState) {
    CCheckedMessageBox box;
    std::string caption, text, checkText;
    if (auto s = ly::LoadStringById(captionId)) caption = *s;
    if (auto s = ly::LoadStringById(textId)) text = *s;
    if (auto s = ly::LoadStringById(checkTextId)) checkText = *s;
    int result = box.Show(caption, text, checkText, style, checkState ? *checkState : 1);
    // The state is written back whichever button ended the box, also after a cancel.
    if (checkState) *checkState = box.GetCheckState();
    return result;
}

int ShowCheckedMessageBoxText(UINT captionId, UINT textId, UINT checkTextId, const char* first,
                              const char* second, const char* third, int* checkState) {
    // The box is new for this call, so an id without a string shows as empty text.
    CCheckedMessageBox box;
    int result =
        box.ShowText(captionId, textId, checkTextId, first, second, third, checkState ? *checkState : 1);
    if (checkState) *checkState = box.GetCheckState();
    return result;
}

int ShowCheckedMessageBoxButtons(UINT captionId, UINT textId, UINT checkTextId, UINT firstId, UINT secondId,
                                 UINT thirdId, UINT style, int* checkState, int defaultButton) {
    CCheckedMessageBox box;
    int result = box.ShowButtons(captionId, textId, checkTextId, firstId, secondId, thirdId, style,
                                 checkState ? *checkState : 1, defaultButton);
    // If the dialog never opened, this writes back the state the caller passed in.
    if (checkState) *checkState = box.GetCheckState();
    return result;
}
