#pragma once
// "Arpeggio properties": how much of the chord's duration the arpeggio takes to roll, from not
// at all to the whole duration, with the user's default.
#include <cstdint>

#include "platform/controls.h"
#include "platform/dialog.h"

class CArpeggioPropDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 340;
    static constexpr int kSlider = 1156;
    static constexpr int kApplyToAll = 1158;
    static constexpr int kFutureFiles = 1178;
    static constexpr int kBackToDefault = 1164;
    static constexpr int kResetDefaults = 1165;
    // The factory style: half the duration.
    static constexpr int kFactoryStyle = 32;

    explicit CArpeggioPropDlg(CWnd* parent = nullptr);

    // The slider position of a style byte: 0 -> 0, 32 -> 1, 96 -> 3, 128 -> 4, others 2.
    static int SetTypeFromFlags(int style);
    // The style byte of a position 0..4: 0, 32, 64, 96, 128.
    static int GetTypeFlags(int type);

    int m_nType = 2;
    int m_nDefaultType = 1;
    int m_bApplyToAll = 0;
    int m_bFutureFiles = 0;
    // "Reset Defaults" was pressed: the factory style becomes the default on OK.
    bool m_bResetPressed = false;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CSliderCtrl m_slider;
};
