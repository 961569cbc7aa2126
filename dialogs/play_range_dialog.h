#pragma once
// "Set MIDI Play Range": play all measures, or the measures from .. to (numbered from 1), and
// whether to loop. The opener gives the bounds and the range, sets the loop field, runs it and
// reads the fields back after OK.
#include <cstdint>

#include "platform/controls.h"
#include "platform/dialog.h"

class CMidiPlayRangeDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 168;

    // A range start below FIRST opens on "Play All" with FIRST..LAST, else on "Play Range" with
    // RANGESTART..RANGEEND.
    CMidiPlayRangeDialog(std::int32_t first, std::int32_t last, std::int32_t rangeStart,
                         std::int32_t rangeEnd, CWnd* parent = nullptr);

    CSpinButtonCtrl m_spinTo;
    CSpinButtonCtrl m_spinFrom;
    std::int32_t m_nFrom = 0;
    std::int32_t m_nTo = 0;
    // 0 "Play Range", 1 "Play All".
    std::int32_t m_nMode = 0;
    std::int32_t m_bLoop = 0;
    std::int32_t m_nFirst = 0;
    std::int32_t m_nLast = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    void OnMode();
    void EnableRange();
};
