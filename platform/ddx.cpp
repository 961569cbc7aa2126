/*
 * Moves values between a dialog's controls and the variables behind them, and checks them on the
 * way in. UpdateData builds a CDataExchange and runs DoDataExchange, whose overrides make the DDX_
 * and DDV_ calls; m_bSaveAndValidate tells these whether to read the controls or fill them.
 * Looking up a control records its id, which Fail and DDV_MaxChars use later, so a check belongs
 * straight after the DDX_ call for its control. A bad value shows a message and then calls Fail,
 * whose exception UpdateData turns into FALSE.
 */
#include "platform/ddx.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/interaction.h"
#include "platform/stringtable.h"

namespace {

// The text of window H.
CString TextOf(HWND h) {
    CString t;
    // Without a window object the text stays empty.
    if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(t);
    return t;
}

void Message(UINT id) { AfxMessageBox(id, MB_ICONEXCLAMATION); }

void Message2(UINT id, const std::string& a, const std::string& b) {
    CString text;
    AfxFormatString2(text, id, a.c_str(), b.c_str());
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// An integer with an optional sign (none for UNSIGNED) between spaces; false when the text
// is not one or does not fit.
bool ParseInteger(const CString& text, bool isUnsigned, long long lo, long long hi, long long& out) {
    std::string_view s = Trim(text);
    bool neg = false;
    // For an unsigned value the minus is left in place, so the digit test below refuses it.
    if (!s.empty() && (s[0] == '+' || (s[0] == '-' && !isUnsigned))) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    // Refuses an empty text, a lone sign and a second sign, as in "+-5".
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so the end is checked too: "12abc"
    // reads as 12 but leaves p short of the end.
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    // Keeps the conversion to signed in range before the sign is applied.
    if (v > 0x7FFFFFFFFFFFFFFFull) return false;
    const long long r = neg ? -static_cast<long long>(v) : static_cast<long long>(v);
    // For a short, "-32769" gives r = -32769, below LO, and OUT keeps its old value.
    if (r < lo || r > hi) return false;
    out = r;
    return true;
}

bool ParseReal(const CString& text, double& out) {
    std::string_view s = Trim(text);
    // from_chars takes a leading minus but not a plus.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = v;
    return true;
}

// Shared body of the integer DDX_Text overloads other than BYTE's. LO and HI must lie within T's
// range, since they are what keeps the cast from changing the number. Text outside them gets the
// same message as text that is no number. VALUE is set only after a successful parse, because Fail
// throws.
template <class T>
void TextInteger(CDataExchange* dx, int id, T& value, bool isUnsigned, long long lo, long long hi,
                 UINT failId) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        long long v = 0;
        if (!ParseInteger(TextOf(h), isUnsigned, lo, hi, v)) {
            Message(failId);
            dx->Fail();
        }
        value = static_cast<T>(v);
    } else {
        const std::string t = isUnsigned ? std::to_string(static_cast<unsigned long long>(value))
                                         : std::to_string(static_cast<long long>(value));
        ::SetWindowText(h, t.c_str());
    }
}

// %g drops trailing zeros and turns to an exponent for large numbers: with 6 digits, 2.5 gives
// "2.5" and 1234567 gives "1.23457e+06".
std::string FormatReal(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

// Same course as TextInteger, but without limits; ranges are left to the DDV_ checks.
template <class T>
void TextReal(CDataExchange* dx, int id, T& value, int digits) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        double v = 0;
        if (!ParseReal(TextOf(h), v)) {
            Message(AFX_IDP_PARSE_REAL);
            dx->Fail();
        }
        value = static_cast<T>(v);
    } else {
        ::SetWindowText(h, FormatReal(static_cast<double>(value), digits).c_str());
    }
}

// The radio buttons of the group that starts at FIRST.
std::vector<HWND> RadioGroup(HWND first) {
    std::vector<HWND> out;
    for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so it is exempt; the next window with
        // that style starts another group.
        if (h != first && (::GetWindowLong(h, GWL_STYLE) & WS_GROUP)) break;
        const UINT code = static_cast<UINT>(::SendMessage(h, WM_GETDLGCODE, 0, 0));
        // Other windows inside the group are passed over, so an index counts radio buttons only.
        if (code & DLGC_RADIOBUTTON) out.push_back(h);
    }
    return out;
}

// The message comes first because Fail throws and nothing after it would run.
void RangeFail(CDataExchange* dx, UINT id, const std::string& lo, const std::string& hi) {
    Message2(id, lo, hi);
    dx->Fail();
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

// Remembers ID even when there is no such control; the DDX_ functions then return with their value
// untouched.
HWND CDataExchange::PrepareCtrl(int id) {
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!h) std::fprintf(stderr, "lyrano: data exchange: no control %d\n", id);
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    // Has to follow PrepareCtrl, which clears this flag.
    m_bEditLastControl = TRUE;
    return h;
}

// Does not return in either direction: it throws for UpdateData to catch. When saving, it first
// puts the focus back on the control looked up last.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl && m_pDlgWnd) {
        if (HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl)) {
            ::SetFocus(h);
            // Selects the whole text, so that typing replaces the bad entry.
            if (m_bEditLastControl) ::SendMessage(h, EM_SETSEL, 0, -1);
        }
    }
    throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
    // Any integer reads; one outside 0..255 gets the byte's own message.
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (!dx->m_bSaveAndValidate) {
        ::SetWindowText(h, std::to_string(value).c_str());
        return;
    }
    long long v = 0;
    if (!ParseInteger(TextOf(h), false, INT32_MIN, INT32_MAX, v)) {
        Message(AFX_IDP_PARSE_INT);
        dx->Fail();
    }
    if (v < 0 || v > 255) {
        Message(AFX_IDP_PARSE_BYTE);
        dx->Fail();
    }
    value = static_cast<BYTE>(v);
}
void DDX_Text(CDataExchange* dx, int id, short& value) {
    TextInteger(dx, id, value, false, INT16_MIN, INT16_MAX, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* dx, int id, int& value) {
    TextInteger(dx, id, value, false, INT32_MIN, INT32_MAX, AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    TextInteger(dx, id, value, true, 0, UINT32_MAX, AFX_IDP_PARSE_UINT);
}
// Held to 32 bits even where long is wider.
void DDX_Text(CDataExchange* dx, int id, long& value) {
    TextInteger(dx, id, value, false, INT32_MIN, INT32_MAX, AFX_IDP_PARSE_INT);
}
// FLT_DIG digits show a float's 0.1 as "0.1", without the digits that widening to double would
// bring out.
void DDX_Text(CDataExchange* dx, int id, float& value) { TextReal(dx, id, value, FLT_DIG); }
void DDX_Text(CDataExchange* dx, int id, double& value) { TextReal(dx, id, value, DBL_DIG); }
void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = TextOf(h);
    else
        ::SetWindowText(h, value.c_str());
}

// The check state passes through as a number, so a three-state box can give BST_INDETERMINATE (2)
// as well as 0 and 1.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// VALUE is a position in the group, so ID must be the group's first button. With three buttons and
// the second checked, saving gives 1; with none checked it gives -1.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    const std::vector<HWND> group = RadioGroup(h);
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (::SendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) {
                value = static_cast<int>(i);
                break;
            }
    } else {
        // Writes each button of the group, so a VALUE of -1 leaves them all unchecked.
        for (size_t i = 0; i < group.size(); ++i)
            ::SendMessage(group[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED,
                          0);
    }
}

// An index of -1 stands for no selection in both directions.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// CB_SELECTSTRING matches the start of an item, so "Do" can select "Dorian". When nothing matches,
// the text itself is put in the control.
void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        value = TextOf(h);
    } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(value.c_str())) == CB_ERR) {
        ::SetWindowText(h, value.c_str());
    }
}

// Unlike DDX_CBString, selects an item only when its whole text matches; otherwise it sets the
// window text.
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        value = TextOf(h);
        return;
    }
    const auto i = ::SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(value.c_str()));
    if (i == CB_ERR)
        ::SetWindowText(h, value.c_str());
    else
        ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {
// Shared body of the two list box string exchanges; FIND is the search message and decides between
// a prefix and a whole match.
void ListString(CDataExchange* dx, int id, CString& value, UINT find) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        const int i = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
        // Cleared first, so that no selection saves as an empty string.
        value.clear();
        if (i >= 0) {
            const int n = static_cast<int>(::SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
            // The extra character holds the terminator LB_GETTEXT writes, and the resize below
            // drops it. A length of LB_ERR (-1) counts as 0, which leaves an empty string.
            std::string buf(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
            ::SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
            buf.resize(static_cast<size_t>(std::max(n, 0)));
            value = CString(buf);
        }
        return;
    }
    // The search starts at -1 to cover the list from its top; when nothing is found, the selection
    // is cleared.
    const auto i = ::SendMessage(h, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.c_str()));
    ::SendMessage(h, LB_SETCURSEL, i == LB_ERR ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(i), 0);
}
}  // namespace

void DDX_LBString(CDataExchange* dx, int id, CString& value) { ListString(dx, id, value, LB_FINDSTRING); }
void DDX_LBStringExact(CDataExchange* dx, int id, CString& value) {
    ListString(dx, id, value, LB_FINDSTRINGEXACT);
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(h, TBM_GETPOS, 0, 0));
    else
        ::SendMessage(h, TBM_SETPOS, TRUE, value);
}

// SB_CTL because the control is itself the scroll bar, not a window that has one.
void DDX_Scroll(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate)
        value = ::GetScrollPos(h, SB_CTL);
    else
        ::SetScrollPos(h, SB_CTL, value, TRUE);
}

// Attaches CONTROL on the first exchange, whichever its direction. Later exchanges return before
// PrepareCtrl and so leave the last control's id as it was.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    if (h) control.SubclassWindow(h);
}

// The DDV_MinMax checks act only when saving, and both limits are allowed values. They run after
// the DDX_ call has stored the value, so a refused one stays in the variable although UpdateData
// returns FALSE.
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, std::to_string(min), std::to_string(max));
}
void DDV_MinMaxShort(CDataExchange* dx, short value, short min, short max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, std::to_string(min), std::to_string(max));
}
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, std::to_string(min), std::to_string(max));
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, std::to_string(min), std::to_string(max));
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, std::to_string(min), std::to_string(max));
}
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD min, DWORD max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_INT_RANGE, std::to_string(min), std::to_string(max));
}
// The limits are written with as many digits as DDX_Text shows for a float, so message and control
// agree.
void DDV_MinMaxFloat(CDataExchange* dx, float value, float min, float max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_REAL_RANGE, FormatReal(min, FLT_DIG), FormatReal(max, FLT_DIG));
}
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double min, double max) {
    if (dx->m_bSaveAndValidate && (value < min || value > max))
        RangeFail(dx, AFX_IDP_PARSE_REAL_RANGE, FormatReal(min, DBL_DIG), FormatReal(max, DBL_DIG));
}

// Works in both directions: saving checks the length, while filling sets the limit in the edit
// control so that longer text cannot be typed.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int max) {
    if (dx->m_bSaveAndValidate) {
        if (static_cast<int>(value.size()) > max) {
            CString text;
            AfxFormatString1(text, AFX_IDP_PARSE_STRING_SIZE, std::to_string(max).c_str());
            AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
            dx->Fail();
        }
    } else if (dx->m_idLastControl && dx->m_bEditLastControl) {
        if (HWND h = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl))
            ::SendMessage(h, EM_LIMITTEXT, static_cast<WPARAM>(max), 0);
    }
}

// ---------------------------------------------------------------- CWnd's data exchange

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        // Exchanges made before a failure keep their results and those after it do not run, so
        // FALSE can leave the variables partly updated.
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

// With nothing to exchange, UpdateData returns TRUE.
void CWnd::DoDataExchange(CDataExchange*) {}
