#pragma once
// "Thresholding": the grey level (0 lightest .. 255 darkest) at which a grey page becomes black
// and white. Preview ends the dialog with kPreview and remembers where the dialog stood, so that
// the same dialog object shown again opens there.
#include "platform/controls.h"
#include "platform/dialog.h"

class CThresholdDlg : public CDialog {
    DECLARE_DYNAMIC(CThresholdDlg)
public:
    static constexpr UINT kTemplate = 300;
    static constexpr int kPreview = 2012;
    explicit CThresholdDlg(CWnd* parent = nullptr);

    // Hides the explanation that the page was scanned grey.
    void HideMessage() { m_bShowText = false; }

    int m_nLevel = 0;
    CSliderCtrl m_slider;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    void OnPreview();

    bool m_bShowText = true;
    // Where the dialog stood at the last Preview (screen coordinates; all 0 before).
    RECT m_lastRect{};
};

// Asks the user for the level of a grey page that is to become bilevel, the dialog showing
// PROPOSED: the level chosen with OK, otherwise (Cancel or Preview) PROPOSED.
int AskThresholdLevel(int proposed);
