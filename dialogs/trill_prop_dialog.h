#pragma once
// "Trill Properties": the trill's speed as a permutation level, with the number of notes it
// plays on each note value, and the user's default.
#include "platform/controls.h"
#include "platform/dialog.h"

class CTrillPropDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 277;
    static constexpr int kSlider = 1156;
    static constexpr int kLevelEdit = 1185;
    static constexpr int kApplyToAll = 1182;
    static constexpr int kFutureFiles = 1178;
    static constexpr int kBackToDefault = 1164;
    static constexpr int kResetDefaults = 1165;
    // The examples: whole, half, quarter, eighth and sixteenth notes.
    static constexpr int kFirstExample = 2101;
    static constexpr int kFactoryLevel = 5;
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 32;

    explicit CTrillPropDlg(CWnd* parent = nullptr);

    // The notes a trill of LEVEL plays on note value INDEX (0 whole .. 4 sixteenth).
    static int ExampleNotes(int level, int index);

    int m_nLevel = 4;
    int m_nDefaultLevel = 4;
    int m_bApplyToAll = 0;
    int m_bFutureFiles = 0;
    bool m_bResetPressed = false;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // The sliders' moves (a trackbar is no scroll bar: its WM_HSCROLL is taken here).
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void ShowLevel();

    CSliderCtrl m_slider;
};
