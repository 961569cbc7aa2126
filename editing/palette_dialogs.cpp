/*
 * Runs three small number dialogs through one base class, which reads, writes and range-checks the
 * derived dialog's members through pointers passed to its constructor.
 */
#include "editing/palette_dialogs.h"

#include "platform/ddx.h"

namespace {
constexpr UINT kRestTemplate = 146;
constexpr UINT kTimeTemplate = 147;
constexpr UINT kGroupTemplate = 148;
constexpr int kFirstEdit = 1152;
constexpr int kFirstSpin = 1168;
}  // namespace

// The derived members are not initialized yet when this runs, so it may only store their
// addresses. Unused slots stay null and end the loops below.
CPalNumbersDlg::CPalNumbersDlg(UINT templateId, CWnd* parent, int highest, std::initializer_list<int*> values)
    : CDialog(templateId, parent), m_nHighest(highest) {
    std::size_t i = 0;
    for (int* value : values)
        if (i < m_values.size()) m_values[i++] = value;
}

BOOL CPalNumbersDlg::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches the spins, so it must come first.
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < m_values.size() && m_values[i]; ++i) {
        m_spins[i].SetRange32(1, m_nHighest);
        m_spins[i].SetPos32(*m_values[i]);
    }
    return TRUE;
}

void CPalNumbersDlg::DoDataExchange(CDataExchange* dx) {
    for (std::size_t i = 0; i < m_values.size() && m_values[i]; ++i)
        DDX_Control(dx, kFirstSpin + static_cast<int>(i), m_spins[i]);
    // Every number is checked on OK, so none outside its spin's range is kept.
    for (std::size_t i = 0; i < m_values.size() && m_values[i]; ++i) {
        // The second number pairs edit 1153 with spin 1169.
        DDX_Text(dx, kFirstEdit + static_cast<int>(i), *m_values[i]);
        DDV_MinMaxInt(dx, *m_values[i], 1, m_nHighest);
    }
}

CPalCustomRestDlg::CPalCustomRestDlg(CWnd* parent)
    : CPalNumbersDlg(kRestTemplate, parent, 127, {&m_nCount}) {}

CPalCustomTimeSignatureDlg::CPalCustomTimeSignatureDlg(CWnd* parent)
    : CPalNumbersDlg(kTimeTemplate, parent, 64, {&m_nNumerator, &m_nDenominator}) {}

CPalCustomRhytmicGroupDlg::CPalCustomRhytmicGroupDlg(CWnd* parent)
    : CPalNumbersDlg(kGroupTemplate, parent, 64, {&m_nDivisions, &m_nValue}) {}
