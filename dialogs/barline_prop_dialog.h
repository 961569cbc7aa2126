#pragma once
// "Barline Properties": how the bar after it plays, page and line breaks at it, whether it shows,
// how often its repeat plays and whether the line is split there.
#include "platform/dialog.h"

class CBarlinePropertiesDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 342;
    static constexpr int kPlayback = 2036;
    static constexpr int kPlaybackLabel = 2092;
    static constexpr int kLayout = 2037;
    static constexpr int kInvisible = 1158;
    static constexpr int kRepeat = 2047;
    static constexpr int kRepeatLabel = 2091;
    static constexpr int kSplit = 1182;

    explicit CBarlinePropertiesDlg(CWnd* parent = nullptr);

    int m_nPlayback = 0;  // 0 "Current Time Signature", 1 "As written"
    int m_nLayout = 0;    // 0 default, 1 page break here, 2 never break the system here
    int m_bInvisible = 0;
    int m_nRepeatIndex = 0;  // the repeat count - 2; outside 0..6 nothing is chosen
    int m_bSplit = 0;
    bool m_bSplitEnabled = true;
    bool m_bRepeatEnabled = false;
    bool m_bPlaybackEnabled = true;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
