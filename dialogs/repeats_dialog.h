#pragma once
// "Repeats": which of the ending numbers 1 to 8 an alternate ending carries. The caller sets
// the mask (bit i for ending i + 1), runs the dialog and, after OK, reads it back; the bits
// above the eighth ending are kept as they came.
#include <cstdint>

#include "platform/dialog.h"

class CAltEndRepDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 215;
    // Check box 1040 + i shows bit i.
    static constexpr int kFirstBox = 1040;
    static constexpr int kEndings = 8;

    explicit CAltEndRepDlg(CWnd* parent = nullptr);

    std::uint32_t m_nMask = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
