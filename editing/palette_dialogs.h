#pragma once
// The small option dialogs of three palette tools: the bar count of a multiple-measure rest,
// the custom time signature and the custom rhythmic group.
#include <array>
#include <initializer_list>

#include "platform/controls.h"
#include "platform/dialog.h"

// One or two numbers, each in an edit with a spin button, from 1 to a highest value.
class CPalNumbersDlg : public CDialog {
protected:
    // VALUES are the derived dialog's members, in the order of the edits.
    CPalNumbersDlg(UINT templateId, CWnd* parent, int highest, std::initializer_list<int*> values);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    int m_nHighest;
    std::array<int*, 2> m_values{};
    std::array<CSpinButtonCtrl, 2> m_spins;
};

class CPalCustomRestDlg : public CPalNumbersDlg {
public:
    explicit CPalCustomRestDlg(CWnd* parent = nullptr);
    int m_nCount = 2;
};

class CPalCustomTimeSignatureDlg : public CPalNumbersDlg {
public:
    explicit CPalCustomTimeSignatureDlg(CWnd* parent = nullptr);
    int m_nNumerator = 4;
    int m_nDenominator = 4;
};

class CPalCustomRhytmicGroupDlg : public CPalNumbersDlg {
public:
    explicit CPalCustomRhytmicGroupDlg(CWnd* parent = nullptr);
    int m_nDivisions = 3;
    int m_nValue = 1;
};
