#pragma once
// "Properties" of a note or a rest: its duration, dots, half-beam side and head shape, the
// accidentals of its turn or mordent, and a tab for each performance mark it carries (staccato,
// tenuto, fermata, accents) with how strongly the mark plays and the user's defaults.
#include <array>
#include <cstdint>

#include "platform/controls.h"
#include "platform/dialog.h"

class CStemPropDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 298;
    // Controls of the left side.
    static constexpr int kDuration = 2038;
    static constexpr int kDots = 2039;
    static constexpr int kHalfBeam = 2037;
    static constexpr int kHalfBeamLabel = 2080;
    static constexpr int kHeadShape = 2036;
    static constexpr int kHeadShapeLabel = 2081;
    static constexpr int kOrnamentGroup = 2095;
    static constexpr int kUp = 2040;
    static constexpr int kUpLabel = 2082;
    static constexpr int kDown = 2041;
    static constexpr int kDownLabel = 2083;
    // Controls of the tabs.
    static constexpr int kTabs = 2007;
    static constexpr int kSlider = 1156;
    static constexpr int kPercent = 1185;
    static constexpr int kPercentSign = 2018;
    static constexpr int kDontUse = 2013;
    static constexpr int kApplyToAll = 2014;
    static constexpr int kFutureFiles = 2015;
    static constexpr int kCaption = 2017;
    static constexpr int kResetDefaults = 2016;
    static constexpr int kBackToDefault = 2012;

    // The performance marks, in the order of the tabs.
    enum Kind : int { kStaccato = 0, kTenuto = 1, kFermata = 2, kAccents = 3, kKinds = 4 };
    // The byte a mark stores: the percentage (less 100 for tenuto and accents), bit 7 "Don't use".
    static constexpr int kDontUseBit = 0x80;
    struct Tab {
        bool present = false;
        int value = 0;        // the stored byte
        int userDefault = 0;  // the byte "Back to default" loads
        int applyToAll = 0;
        int futureFiles = 0;
        bool resetPressed = false;
    };
    struct KindInfo {
        int minimum, maximum, offset, factory;
        bool reversed;
    };
    static const KindInfo& Info(int kind);
    // An ornament accidental's list index (0 none, 1 sharp, 2 flat, 3 natural) and its code.
    static int TypeToFlag(int type);
    static int FlagToType(int flag);

    explicit CStemPropDlg(CWnd* parent = nullptr);

    // The check of the tab of KIND: 0 "Don't use", 1 apply to all, 2 future files; 0 without it.
    int GetGroupState(int kind, int index) const;

    int m_nTypeIndex = 3;  // duration type - 1
    int m_nDots = 0;
    int m_nHalfBeam = -1;  // -1: hidden
    bool m_bHalfBeamEnabled = true;
    int m_nHeadShape = -1;  // -1: not a note
    bool m_bUpShown = false, m_bDownShown = false;
    int m_nUp = 0, m_nDown = 0;  // accidental codes
    std::array<Tab, kKinds> m_tabs{};

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The sliders' moves (a trackbar is no scroll bar: its WM_HSCROLL is taken here).
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // The kind of tab INDEX of the tab control, -1 for none.
    int KindOfTab(int index) const;
    void SaveTab();
    void LoadTab();
    void OnTabChange();
    void OnDontUse();
    void ShowPercent(int percent);

    int m_nCurrent = -1;
    CSliderCtrl m_slider;
};
