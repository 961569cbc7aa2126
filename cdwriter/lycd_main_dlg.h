#pragma once
// The CD writer's main window (layout 102): the track list, the drive, burn and disc groups,
// and the status line. It holds the host's score paths while it runs.
#include "platform/dialog.h"

class CLYCDMainDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 102;
    static constexpr UINT kIcon = 128;

    explicit CLYCDMainDlg(CWnd* parent);
    // The host's null-terminated array of score paths (or null); read while the dialog runs.
    void SetPaths(const char* const* hostPaths) { paths = hostPaths; }

    const char* const* paths = nullptr;

protected:
    BOOL OnInitDialog() override;
};
