#pragma once
// "Bracketing Options": the staves of a part in a list, grouped by brace ([ ]), grand-staff ({ })
// and barline (| |) groups that the buttons set and clear over the selected rows. "Groups
// &Correction" mends groups left open or overlapping after each change; "Brea&k Barline by
// Brackets" lets the barline groups follow the brackets. OK checks the groups first and names the
// first faulty staff. The dialog edits the list it is given; the caller applies it after OK.
#include <vector>

#include "dialogs/bracket_list_box.h"
#include "platform/dialog.h"

class StaffBracketList;

class CBracketDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 190;
    static constexpr int kList = 1120;
    static constexpr int kSetBrace = 1024;
    static constexpr int kSetGrand = 1025;
    static constexpr int kClearParts = 1026;
    static constexpr int kSetBarlines = 1027;
    static constexpr int kClearBarlines = 1028;
    static constexpr int kClearBrace = 1029;
    static constexpr int kClearGrand = 1030;
    static constexpr int kCorrectionBox = 1040;
    static constexpr int kBreakBarlinesBox = 1041;
    static constexpr UINT kErrorAtPart = 118;  // "Error at part %1 (\"%2\")"

    CBracketDlg(StaffBracketList& groups, CWnd* parent = nullptr);

    int m_bCorrection = 1;
    int m_bBreakBarlines = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    // Every selected row, in order.
    std::vector<int> SelectedRows() const;
    // A group set or cleared over the selected rows, then what the boxes ask and a repaint.
    void OnSetGroup(std::uint32_t member, std::uint32_t start, std::uint32_t end);
    void OnClearGroup(std::uint32_t mask);
    void OnSetBarlines();
    void OnClearBarlines();
    void OnCorrectionBox();
    void OnBreakBarlinesBox();
    // The correction when it is checked, then the barlines from the brackets when that is.
    void AfterBracketChange();
    void EnableButtons();
    void Repaint();

    StaffBracketList& m_groups;
    CBracketListBox m_list;
};
