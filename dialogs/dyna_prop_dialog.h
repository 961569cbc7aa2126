#pragma once
// The one- or two-slider property dialog of the performance symbols (hairpins, crescendo and
// decrescendo words, slurs, tempo lines, dynamic marks, tempo words): the caller sets the texts,
// the range, which rows show, the values and the defaults, runs it and reads the values back.
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"

class CDynaChunkPropDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 270;
    // Controls.
    static constexpr int kApplyToAll = 1158;
    static constexpr int kRow1Label = 1159;
    static constexpr int kRow2Label = 1160;
    static constexpr int kSlider1 = 1156;
    static constexpr int kSlider2 = 1157;
    static constexpr int kEdit1 = 1162;
    static constexpr int kEdit2 = 1163;
    static constexpr int kFutureFiles = 1178;
    static constexpr int kNone = 1197;
    static constexpr int kBackToDefault = 1164;
    static constexpr int kResetDefaults = 1165;
    static constexpr int kName = 1185;
    static constexpr int kNameLabel = 2075;

    explicit CDynaChunkPropDlg(CWnd* parent = nullptr);

    int m_bApplyToAll = 0;
    std::string m_strRow1, m_strRow2;
    int m_bFutureFiles = 0;
    int m_bNone = 0;
    bool m_bShowApplyToAll = true, m_bShowFutureFiles = true, m_bShowReset = true;
    std::string m_strTitle, m_strApplyToAllText, m_strNoneText;
    bool m_bKeepIncreasing = false, m_bKeepDecreasing = false;
    int m_nMaximum = 0, m_nMinimum = 0;
    int m_nDefault1 = 0, m_nDefault2 = 0;
    int m_nReset1 = 0, m_nReset2 = 0;
    bool m_bResetPressed = false;
    bool m_bHideRow1 = false, m_bHideRow2 = false;
    bool m_bNoNoneBox = true;
    int m_bNoneDefault = 0, m_bNoneReset = 0;
    bool m_bShowName = false;
    int m_nValue1 = 0, m_nValue2 = 0;
    std::string m_strName;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // The sliders' moves (a trackbar is no scroll bar: its WM_HSCROLL is taken here).
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The sliders' values into the members and edits, the other one following a constraint.
    void OnSliderMoved(int moved);
    void ShowValues();
    void OnNoneToggled();
    void OnBackToDefault();
    void OnResetDefaults();

    CSliderCtrl m_slider1, m_slider2;
};
