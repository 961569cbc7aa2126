/*
 * Lets the user pick a span of measures by typing, with spin buttons or with buttons that jump to
 * the first or last one. The constructor turns the opener's range into fields, DoDataExchange
 * moves them to and from the controls and checks them, and EnableRange greys the range controls
 * while m_nMode is 1.
 */
#include "dialogs/play_range_dialog.h"

#include "platform/ddx.h"

namespace {
constexpr int kFirstButton = 1024;
constexpr int kLastButton = 1025;
constexpr int kLoopBox = 1040;
constexpr int kRangeRadio = 1056;
constexpr int kAllRadio = 1057;
constexpr int kFromEdit = 1152;
constexpr int kToEdit = 1153;
constexpr int kFromSpin = 1168;
constexpr int kToSpin = 1169;
}  // namespace

CMidiPlayRangeDialog::CMidiPlayRangeDialog(std::int32_t first, std::int32_t last, std::int32_t rangeStart,
                                           std::int32_t rangeEnd, CWnd* parent)
    : CDialog(kTemplate, parent), m_nFirst(first), m_nLast(last) {
    // With bounds 1..40, a start of 0 selects 1..40 and mode 1, while 5..12 is kept with mode 0.
    if (rangeStart < first) {
        m_nMode = 1;
        m_nFrom = first;
        m_nTo = last;
    } else {
        m_nMode = 0;
        m_nFrom = rangeStart;
        m_nTo = rangeEnd;
    }
    MapControl(BN_CLICKED, kRangeRadio, [this] { OnMode(); });
    MapControl(BN_CLICKED, kAllRadio, [this] { OnMode(); });
    MapControl(BN_CLICKED, kFirstButton, [this] {
        m_nFrom = m_nFirst;
        SetDlgItemInt(kFromEdit, static_cast<UINT>(m_nFrom), TRUE);
    });
    MapControl(BN_CLICKED, kLastButton, [this] {
        m_nTo = m_nLast;
        SetDlgItemInt(kToEdit, static_cast<UINT>(m_nTo), TRUE);
    });
}

void CMidiPlayRangeDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kToSpin, m_spinTo);
    DDX_Control(dx, kFromSpin, m_spinFrom);
    DDX_Text(dx, kFromEdit, m_nFrom);
    DDV_MinMaxInt(dx, m_nFrom, m_nFirst, m_nLast);
    DDX_Text(dx, kToEdit, m_nTo);
    // The start just read is the lower bound: with bounds 1..40 and a start of 12, an end of 8 is
    // refused. Exchanging the end first would check it against the old start.
    DDV_MinMaxInt(dx, m_nTo, m_nFrom, m_nLast);
    DDX_Radio(dx, kRangeRadio, m_nMode);
    DDX_Check(dx, kLoopBox, m_bLoop);
}

BOOL CMidiPlayRangeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_spinFrom.m_hWnd) m_spinFrom.SetRange32(m_nFirst, m_nLast);
    if (m_spinTo.m_hWnd) m_spinTo.SetRange32(m_nFirst, m_nLast);
    EnableRange();
    return TRUE;
}

void CMidiPlayRangeDialog::OnMode() {
    UpdateData(TRUE);
    // A refused number stops the exchange before the buttons: the mode is the one shown.
    m_nMode = IsDlgButtonChecked(kAllRadio) == BST_CHECKED ? 1 : 0;
    EnableRange();
}

void CMidiPlayRangeDialog::EnableRange() {
    for (int id : {kFromEdit, kToEdit, kFromSpin, kToSpin, kFirstButton, kLastButton})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(m_nMode == 0);
}
