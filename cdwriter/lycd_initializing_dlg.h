#pragma once
// The small window without a caption that the CD writer shows, centred on the screen's work
// area, while it asks for the drives (layout 141).
#include "platform/dialog.h"

class CLYCDInitializingDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 141;
    CLYCDInitializingDlg() : CDialog(kTemplate, nullptr) {}
    // Creates and shows it.
    void Open();
};
