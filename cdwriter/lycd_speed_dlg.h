#pragma once
// Burning Speed (layout 137): a write speed from 1x to 50x, or from those the drive takes
// ("Optimals", found by setting each speed on the burner and reading it back).
#include "platform/cdkit/nct_audio_burner.h"
#include "platform/dialog.h"

class CLYCDSpeedDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 137;
    enum : int { kOptimals = 1048, kProgress = 1051, kList = 1052, kAll = 1053 };

    CLYCDSpeedDlg(CWnd* parent, CNCTAudioBurner& burner, short speed);

    CNCTAudioBurner& burner;
    // The choice, starting with the main window's speed.
    short speed = 0;
    int speedIndex = -1;

    // Appends "%dx" of S with S as its data: the entry's index, or -1.
    int AddSpeed(short s);
    // 1x to 50x with SPEED's entry (or the first) selected.
    void FillAllSpeeds();
    void OnOptimals();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
