// The classes that wrap list views, tab controls, progress bars, trackbars and up-down
// controls: each call is the control's message.
#include <string>

#include "platform/controls.h"

// Turns method calls into window messages for five common controls, with the arguments packed into
// WPARAM, LPARAM or a structure on the stack. The methods keep no copy of text, ranges or
// positions: the control window holds that state, so each getter asks it afresh. Create makes the
// window from its system class name and has to succeed before the other methods are of use, since
// they address the control through m_hWnd. Results come back as the control gave them, cast to the
// return type, so failure shows as the message's own value, such as -1 for an index or FALSE.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

namespace {
// SendMessage returns only after the control has handled the message, which is why callers can
// pass addresses of their own locals. It takes a const CWnd so that the const getters can use it;
// w is dereferenced unchecked and must not be null.
LRESULT Send(const CWnd* w, UINT msg, WPARAM wp, LPARAM lp) { return ::SendMessage(w->m_hWnd, msg, wp, lp); }
LPARAM P(const void* p) { return reinterpret_cast<LPARAM>(p); }
}  // namespace

// ---------------------------------------------------------------- CListCtrl

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysListView32", nullptr, style, rect, parent, id);
}
// A negative width or subItem means "not given": its mask bit stays clear and the control ignores
// that field. Returns the new column's index, or -1 on failure.
int CListCtrl::InsertColumn(int column, LPCTSTR heading, int format, int width, int subItem) {
    LVCOLUMN c;
    c.mask = LVCF_TEXT | LVCF_FMT;
    // The structure also serves for reading text, so its pointer is not const; on insertion the
    // control only reads the string, which makes the cast acceptable.
    c.pszText = const_cast<LPTSTR>(heading);
    c.fmt = format;
    if (width >= 0) {
        c.mask |= LVCF_WIDTH;
        c.cx = width;
    }
    if (subItem >= 0) {
        c.mask |= LVCF_SUBITEM;
        c.iSubItem = subItem;
    }
    return static_cast<int>(Send(this, LVM_INSERTCOLUMN, static_cast<WPARAM>(column), P(&c)));
}
BOOL CListCtrl::DeleteColumn(int column) {
    return static_cast<BOOL>(Send(this, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0));
}
int CListCtrl::GetColumnWidth(int column) const {
    return static_cast<int>(Send(this, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}
// The width travels in the low 16 bits. The special value LVSCW_AUTOSIZE (-1) therefore goes out
// as 0xFFFF, the same packing as the ListView_SetColumnWidth macro.
BOOL CListCtrl::SetColumnWidth(int column, int width) {
    return static_cast<BOOL>(
        Send(this, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(static_cast<WORD>(width), 0)));
}
// Use the returned index rather than the requested one: a list with a sorting style places the
// item by its text.
int CListCtrl::InsertItem(int item, LPCTSTR text) {
    LVITEM it;
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<LPTSTR>(text);
    return InsertItem(&it);
}
int CListCtrl::InsertItem(const LVITEM* item) {
    return static_cast<int>(Send(this, LVM_INSERTITEM, 0, P(item)));
}
BOOL CListCtrl::DeleteItem(int item) {
    return static_cast<BOOL>(Send(this, LVM_DELETEITEM, static_cast<WPARAM>(item), 0));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(Send(this, LVM_DELETEALLITEMS, 0, 0)); }
int CListCtrl::GetItemCount() const { return static_cast<int>(Send(this, LVM_GETITEMCOUNT, 0, 0)); }
CString CListCtrl::GetItemText(int item, int subItem) const {
    // Room for 1023 characters and the terminator; the control cuts longer text to fit.
    std::string buf(1024, '\0');
    LVITEM it;
    it.iSubItem = subItem;
    it.pszText = buf.data();
    it.cchTextMax = static_cast<int>(buf.size());
    const auto n = Send(this, LVM_GETITEMTEXT, static_cast<WPARAM>(item), P(&it));
    // The message returns the number of characters copied, without the terminator, so this drops
    // the zero padding. For "abc" n is 3 and the string shrinks from 1024 to 3.
    buf.resize(static_cast<size_t>(n));
    return CString(buf);
}
BOOL CListCtrl::SetItemText(int item, int subItem, LPCTSTR text) {
    LVITEM it;
    it.iSubItem = subItem;
    it.pszText = const_cast<LPTSTR>(text);
    return static_cast<BOOL>(Send(this, LVM_SETITEMTEXT, static_cast<WPARAM>(item), P(&it)));
}
DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEM it;
    it.mask = LVIF_PARAM;
    it.iItem = item;
    Send(this, LVM_GETITEM, 0, P(&it));
    return static_cast<DWORD_PTR>(it.lParam);
}
BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEM it;
    // With only LVIF_PARAM set, the item's text, image and state stay as they are.
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = static_cast<LPARAM>(data);
    return static_cast<BOOL>(Send(this, LVM_SETITEM, 0, P(&it)));
}
UINT CListCtrl::GetItemState(int item, UINT mask) const {
    return static_cast<UINT>(Send(this, LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask));
}
// Only the bits in mask change; to clear a bit, name it in mask and leave it out of state. An item
// of -1 applies the change to all items.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEM it;
    it.state = state;
    it.stateMask = mask;
    return static_cast<BOOL>(Send(this, LVM_SETITEMSTATE, static_cast<WPARAM>(item), P(&it)));
}
UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(Send(this, LVM_GETSELECTEDCOUNT, 0, 0)); }
// The search starts after item, which is itself excluded, so -1 begins at the first one. To walk
// the selection, pass LVNI_SELECTED and feed each result back in until -1 is returned.
int CListCtrl::GetNextItem(int item, int flags) const {
    return static_cast<int>(Send(this, LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
}
int CListCtrl::FindItem(const LVFINDINFO* info, int start) const {
    return static_cast<int>(Send(this, LVM_FINDITEM, static_cast<WPARAM>(start), P(info)));
}
BOOL CListCtrl::EnsureVisible(int item, BOOL partialOk) {
    return static_cast<BOOL>(Send(this, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk));
}
// The callback receives the lParam values of two items, not their indexes, so SetItemData must
// have stored something comparable first. The data argument reaches it as the third parameter.
// Sorting moves items, so indexes held from before no longer apply.
BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(Send(this, LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
}
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
    // A mask of 0 in WPARAM makes exStyle replace the whole extended style. To add one bit,
    // combine it with GetExtendedStyle first. The previous style is returned.
    return static_cast<DWORD>(Send(this, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle));
}
DWORD CListCtrl::GetExtendedStyle() const {
    return static_cast<DWORD>(Send(this, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}
BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
    // The message reads the wanted part (LVIR_BOUNDS, LVIR_LABEL and so on) from rect->left before
    // overwriting the rectangle with the result.
    if (rect) rect->left = static_cast<LONG>(code);
    return static_cast<BOOL>(Send(this, LVM_GETITEMRECT, static_cast<WPARAM>(item), P(rect)));
}
int CListCtrl::GetTopIndex() const { return static_cast<int>(Send(this, LVM_GETTOPINDEX, 0, 0)); }

// ---------------------------------------------------------------- CTabCtrl

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("SysTabControl32", nullptr, style, rect, parent, id);
}
int CTabCtrl::InsertItem(int item, LPCTSTR text) {
    TCITEM it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<LPTSTR>(text);
    return InsertItem(item, &it);
}
int CTabCtrl::InsertItem(int item, TCITEM* info) {
    return static_cast<int>(Send(this, TCM_INSERTITEM, static_cast<WPARAM>(item), P(info)));
}
BOOL CTabCtrl::DeleteItem(int item) {
    return static_cast<BOOL>(Send(this, TCM_DELETEITEM, static_cast<WPARAM>(item), 0));
}
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(Send(this, TCM_DELETEALLITEMS, 0, 0)); }
int CTabCtrl::GetItemCount() const { return static_cast<int>(Send(this, TCM_GETITEMCOUNT, 0, 0)); }
// The caller fills in info->mask beforehand, and for text also pszText and cchTextMax.
BOOL CTabCtrl::GetItem(int item, TCITEM* info) const {
    return static_cast<BOOL>(Send(this, TCM_GETITEM, static_cast<WPARAM>(item), P(info)));
}
BOOL CTabCtrl::SetItem(int item, TCITEM* info) {
    return static_cast<BOOL>(Send(this, TCM_SETITEM, static_cast<WPARAM>(item), P(info)));
}
int CTabCtrl::GetCurSel() const { return static_cast<int>(Send(this, TCM_GETCURSEL, 0, 0)); }
// Returns the previously selected index, or -1. The control sends no TCN_SELCHANGE for this
// message, so the caller has to switch the visible page itself.
int CTabCtrl::SetCurSel(int item) {
    return static_cast<int>(Send(this, TCM_SETCURSEL, static_cast<WPARAM>(item), 0));
}
BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const {
    return static_cast<BOOL>(Send(this, TCM_GETITEMRECT, static_cast<WPARAM>(item), P(rect)));
}
// Converts rect in place: with larger TRUE from a display area to the window rectangle needed
// around it, with FALSE from a window rectangle to the display area inside.
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) { Send(this, TCM_ADJUSTRECT, larger, P(rect)); }

// ---------------------------------------------------------------- CProgressCtrl

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_progress32", nullptr, style, rect, parent, id);
}
void CProgressCtrl::SetRange(short lower, short upper) {
    // Lower goes in the low word and upper in the high word: 0 to 100 becomes 0x00640000. Limits
    // beyond 16 bits need SetRange32.
    Send(this, PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
}
void CProgressCtrl::SetRange32(int lower, int upper) {
    Send(this, PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
    PBRANGE r;
    Send(this, PBM_GETRANGE, 0, P(&r));
    lower = r.iLow;
    upper = r.iHigh;
}
int CProgressCtrl::GetPos() const { return static_cast<int>(Send(this, PBM_GETPOS, 0, 0)); }
int CProgressCtrl::SetPos(int pos) {
    return static_cast<int>(Send(this, PBM_SETPOS, static_cast<WPARAM>(pos), 0));
}
// Moves by pos relative to the current position and returns the position before the move.
int CProgressCtrl::OffsetPos(int pos) {
    return static_cast<int>(Send(this, PBM_DELTAPOS, static_cast<WPARAM>(pos), 0));
}
int CProgressCtrl::SetStep(int step) {
    return static_cast<int>(Send(this, PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}
// Advances by the SetStep amount. On passing the upper limit the bar starts over from the lower
// end instead of stopping there.
int CProgressCtrl::StepIt() { return static_cast<int>(Send(this, PBM_STEPIT, 0, 0)); }

// ---------------------------------------------------------------- CSliderCtrl

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_trackbar32", nullptr, style, rect, parent, id);
}
int CSliderCtrl::GetPos() const { return static_cast<int>(Send(this, TBM_GETPOS, 0, 0)); }
void CSliderCtrl::SetPos(int pos) { Send(this, TBM_SETPOS, TRUE, pos); }
void CSliderCtrl::SetRange(int min, int max, BOOL redraw) {
    // The first message suppresses redrawing, so the control repaints at most once, after both
    // ends are set.
    Send(this, TBM_SETRANGEMIN, FALSE, min);
    Send(this, TBM_SETRANGEMAX, redraw, max);
}
void CSliderCtrl::GetRange(int& min, int& max) const {
    min = GetRangeMin();
    max = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return static_cast<int>(Send(this, TBM_GETRANGEMIN, 0, 0)); }
int CSliderCtrl::GetRangeMax() const { return static_cast<int>(Send(this, TBM_GETRANGEMAX, 0, 0)); }
void CSliderCtrl::SetRangeMin(int min, BOOL redraw) { Send(this, TBM_SETRANGEMIN, redraw, min); }
void CSliderCtrl::SetRangeMax(int max, BOOL redraw) { Send(this, TBM_SETRANGEMAX, redraw, max); }
int CSliderCtrl::SetPageSize(int size) { return static_cast<int>(Send(this, TBM_SETPAGESIZE, 0, size)); }
int CSliderCtrl::GetPageSize() const { return static_cast<int>(Send(this, TBM_GETPAGESIZE, 0, 0)); }
int CSliderCtrl::SetLineSize(int size) { return static_cast<int>(Send(this, TBM_SETLINESIZE, 0, size)); }
int CSliderCtrl::GetLineSize() const { return static_cast<int>(Send(this, TBM_GETLINESIZE, 0, 0)); }
// Has an effect only if the trackbar was created with TBS_AUTOTICKS.
void CSliderCtrl::SetTicFreq(int freq) { Send(this, TBM_SETTICFREQ, static_cast<WPARAM>(freq), 0); }

// ---------------------------------------------------------------- CSpinButtonCtrl

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("msctls_updown32", nullptr, style, rect, parent, id);
}
// A null buddy is sent as a null window handle. The result stands for the previous buddy.
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        Send(this, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr), 0)));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandle(reinterpret_cast<HWND>(Send(this, UDM_GETBUDDY, 0, 0)));
}
void CSpinButtonCtrl::SetRange(short lower, short upper) {
    // The word order is the reverse of the progress bar's: upper is low, lower is high. A range of
    // -10 to 10 becomes 0xFFF6000A. Lower may exceed upper, in which case the up arrow decreases
    // the position.
    Send(this, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower)));
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    Send(this, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    Send(this, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), P(&upper));
}
// The result is the message's whole value: the position is in the low word, and a nonzero high
// word signals an error. A position of -1 thus reads as 65535 until the low word is taken as a
// short.
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(Send(this, UDM_GETPOS, 0, 0)); }
int CSpinButtonCtrl::SetPos(int pos) {
    // Only 16 bits of pos are sent; SetPos32 carries the full int.
    return static_cast<int>(Send(this, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(pos), 0)));
}
// The control sets *error to nonzero when the position could not be read, for instance from a
// buddy with invalid text. Pass null to ignore errors.
int CSpinButtonCtrl::GetPos32(BOOL* error) const {
    return static_cast<int>(Send(this, UDM_GETPOS32, 0, P(error)));
}
int CSpinButtonCtrl::SetPos32(int pos) { return static_cast<int>(Send(this, UDM_SETPOS32, 0, pos)); }
// The control accepts 10 for decimal or 16 for hexadecimal, and returns the previous base, or 0 if
// the new one is invalid.
int CSpinButtonCtrl::SetBase(int base) {
    return static_cast<int>(Send(this, UDM_SETBASE, static_cast<WPARAM>(base), 0));
}
int CSpinButtonCtrl::GetBase() const { return static_cast<int>(Send(this, UDM_GETBASE, 0, 0)); }
