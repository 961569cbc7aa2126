#pragma once
// "Tuplet Properties:": the tuplet's number and the number it stands for, whether the ratio or
// the whole symbol is hidden, and whether the changes go to other tuplets.
#include "platform/controls.h"
#include "platform/dialog.h"

class CTupletPropertiesDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 353;
    static constexpr int kNumber = 1185;
    static constexpr int kNumberSpin = 1168;
    static constexpr int kRatio = 1162;
    static constexpr int kRatioSpin = 1170;
    static constexpr int kHideRatio = 1158;
    static constexpr int kHideSymbol = 1182;
    static constexpr int kTextScope = 2036;
    static constexpr int kHideScope = 2037;

    explicit CTupletPropertiesDlg(CWnd* parent = nullptr);

    int m_nNumber = 3;
    int m_nRatio = 2;
    int m_bHideRatio = 0;
    int m_bHideSymbol = 0;
    int m_nTextScope = 0;  // 1 all symbols
    int m_nHideScope = 0;  // 1 all subsequent symbols

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CSpinButtonCtrl m_numberSpin, m_ratioSpin;
};
