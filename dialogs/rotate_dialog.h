#pragma once
// "Rotate": the angle (degrees) to turn a page by and whether the turned page keeps its size
// (clip) or grows to hold it (expand). The caller reads both after OK.
#include "platform/dialog.h"

class CRotateDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 11006;
    static constexpr int kClip = 0;
    static constexpr int kExpand = 1;
    explicit CRotateDlg(CWnd* parent = nullptr);

    double m_dAngle = 45.0;
    int m_nMode = kExpand;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
