#pragma once
// Data exchange between a window's controls and its members: UpdateData(FALSE) fills the
// controls (DoDataExchange with saving off), UpdateData(TRUE) reads them back and validates.
//
// A text that does not read as the member's type, or a value outside a DDV_ range, shows the
// message ("Please enter an integer.", "Please enter an integer between %1 and %2." ...) in a
// message box, gives the control the focus (selecting an edit's text) and stops the exchange:
// UpdateData returns FALSE. Numbers are written as "%d", "%u", "%ld", "%lu" and, for floating
// point, "%.15g" ("%.6g" for float); reading allows spaces around them and '.' as the decimal
// point. Integers keep to the Windows sizes: long is 32 bits here too.
#include <exception>

#include "platform/cstring.h"
#include "platform/wnd.h"

// Strings of the messages (in resources/strings/platform.tsv).
constexpr UINT AFX_IDP_PARSE_INT = 61720;
constexpr UINT AFX_IDP_PARSE_REAL = 61721;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 61722;
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 61723;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 61724;
constexpr UINT AFX_IDP_PARSE_RADIO_BUTTON = 61725;
constexpr UINT AFX_IDP_PARSE_BYTE = 61726;
constexpr UINT AFX_IDP_PARSE_UINT = 61727;

// Thrown by CDataExchange::Fail; UpdateData catches it.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "data exchange failed"; }
};

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control ID of the dialog (null when it has none); it becomes the one a failure
    // returns to.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Gives the last control the focus (an edit's text selected) and ends the exchange.
    [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The group of radio buttons starting at ID (which has WS_GROUP): the index of the checked one,
// -1 for none.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
// Reading: the combo box's text. Filling: the first entry that begins with VALUE is selected,
// else VALUE becomes the edit's text.
void DDX_CBString(CDataExchange* dx, int id, CString& value);
// As DDX_CBString, filling with the entry that equals VALUE (case ignored).
void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_LBStringExact(CDataExchange* dx, int id, CString& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);
void DDX_Scroll(CDataExchange* dx, int id, int& value);
// Attaches control ID to CONTROL (once), so that its messages go through the object.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Validation, when reading only.
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max);
void DDV_MinMaxShort(CDataExchange* dx, short value, short min, short max);
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD min, DWORD max);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float min, float max);
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double min, double max);
// A text longer than MAX bytes fails; when filling, the edit's limit becomes MAX.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int max);
