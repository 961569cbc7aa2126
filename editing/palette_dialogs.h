#pragma once
// The small option dialogs of three palette tools: the bar count of a multiple-measure rest,
// the custom time signature and the custom rhythmic group.
#include "platform/controls.h"
#include "platform/dialog.h"

class CPalCustomRestDlg : public CDialog {
public:
    explicit CPalCustomRestDlg(CWnd* parent = nullptr);
    int m_nCount = 2;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CSpinButtonCtrl m_spin;
};

class CPalCustomTimeSignatureDlg : public CDialog {
public:
    explicit CPalCustomTimeSignatureDlg(CWnd* parent = nullptr);
    int m_nNumerator = 4;
    int m_nDenominator = 4;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CSpinButtonCtrl m_spinNumerator;
    CSpinButtonCtrl m_spinDenominator;
};

class CPalCustomRhytmicGroupDlg : public CDialog {
public:
    explicit CPalCustomRhytmicGroupDlg(CWnd* parent = nullptr);
    int m_nDivisions = 3;
    int m_nValue = 1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CSpinButtonCtrl m_spinDivisions;
    CSpinButtonCtrl m_spinValue;
};
