#pragma once
// "Re-link parts": which staff of the current part each staff shown in the current system
// continues. The list holds a row per non-ossia staff of the part with a check box beside the
// rows in view; the rows of the staves the system shows start checked. Apply moves the system's
// measures (and, with "System +", those of every following system) so that each shown staff
// lands on a checked row. "Merge with" turns the system buttons into merging the system with the
// previous or next one.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/emf_prev_next_dialog.h"
#include "dialogs/scroll_list_box.h"

class CStaff;

class CRelinkDlg : public CEMFPrevNextDialog {
public:
    static constexpr UINT kTemplate = 183;
    static constexpr int kList = 1120;
    static constexpr int kFirstCheck = 1040;
    static constexpr int kChecks = 10;
    static constexpr int kApplyTo = 1136;
    static constexpr int kNameCombo = 1137;
    static constexpr int kNameEdit = 1152;
    static constexpr int kMergeWith = 1165;
    static constexpr int kApply = 1028;
    // "Apply To" codes: this system, or this system and every following one.
    static constexpr int kApplySystem = 128;
    static constexpr int kApplyFollowing = 8;
    static constexpr UINT kCheckMore = 78;
    static constexpr UINT kUncheckMore = 79;
    static constexpr std::int32_t kMergeName = 44101;   // "Merge systems"
    static constexpr std::int32_t kRelinkName = 44102;  // "Relink parts"

    explicit CRelinkDlg(CWnd* parent = nullptr);

    // Index in "Apply To" (-1 before the dialog opens).
    int m_nApplyTo = -1;
    int m_bMergeWith = 0;

    int GetShownCount() const { return m_nShownCount; }
    int GetCheckedCount() const { return m_nCheckedCount; }

    std::string FormatRow(int row) override;
    BOOL CommitPendingEdit() override;
    BOOL ApplyChanges() override;
    void Refresh() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnNavigate(int id) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    // The rows from the part and the checks from the system.
    void LoadRows();
    // The check boxes beside the rows from the list's top row.
    void BindCheckBoxes();
    void OnRowCheck(int box);
    // Moves the system's measures onto the checked rows; FALSE (nothing changed) when the
    // checked rows are not as many as the shown staves.
    BOOL ApplyRelink();
    // The current system merged into the previous (next) one.
    void Merge(bool previous);

    CScrollListBox m_list;
    std::vector<CStaff*> m_staves;
    std::vector<std::uint8_t> m_rowChecked;
    std::vector<std::uint8_t> m_rowInSystem;
    int m_nShownCount = 0;
    int m_nRowCount = 0;
    int m_nCheckedCount = 0;
};
