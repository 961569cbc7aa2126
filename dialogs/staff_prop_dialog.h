#pragma once
// "Staff properties": show or hide the staff, take the line's spacing, and set the measures per
// line, for this line, this line on, the whole part or every staff.
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"

class CStaffPropDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 314;
    static constexpr int kName = 2054;
    static constexpr int kVisibility = 1158;
    static constexpr int kHide = 1179;
    static constexpr int kShow = 1180;
    static constexpr int kLineSpacing = 1182;
    static constexpr int kSetMeasures = 2008;
    static constexpr int kMeasures = 1185;
    static constexpr int kMeasuresSpin = 1168;
    static constexpr int kScope = 2053;
    // Program preference: warn before a staff is hidden; the warning and its check box.
    static constexpr std::int32_t kWarnHidingPreference = 1063;
    static constexpr UINT kWarning = 52037;
    static constexpr UINT kDontShowAgain = 124;
    static constexpr UINT kApplicationTitle = 57344;

    explicit CStaffPropDlg(CWnd* parent = nullptr);

    std::string m_strName;
    int m_bVisibility = 0;
    int m_nShow = 0;  // 0 hide, 1 show
    int m_bLineSpacing = 0;
    bool m_bLineStaff = false;  // the click was on a staff of a line
    int m_bSetMeasures = 0;
    int m_nMeasures = 4;
    int m_nScope = 3;  // 0 all parts in all systems, 1 entire part, 2 system+, 3 this staff line

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Hiding asks first (while the preference wants it); No keeps the dialog open.
    void OnOK() override;

private:
    void UpdateControls();
    void OnScopeChange();

    CSpinButtonCtrl m_spin;
};
