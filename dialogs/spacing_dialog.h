#pragma once
// "Spacing": the vertical spacing of the current system, shown in the score as it is changed.
// Each staff row has a top, bottom and line distance (edited in place in the list), the system
// its system spacing and top offset. The dialog keeps one undo step open for the system: each
// change takes back what the step holds and writes the changed values again; OK or moving to
// another system keeps it as one undo step, Cancel takes it back. Only the values the user
// changed are written, so the others keep their exact values.
#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "dialogs/emf_prev_next_dialog.h"
#include "dialogs/scroll_list_box.h"

class CEditTransaction;
class CSystem;
class ScoreLine;

class CENFSpacingDlg : public CEMFPrevNextDialog {
public:
    static constexpr UINT kTemplate = 312;
    static constexpr int kList = 1120;
    static constexpr int kTopEdit = 1152;
    static constexpr int kBottomEdit = 1153;
    static constexpr int kLineEdit = 1154;
    static constexpr int kSystemSpacingEdit = 1155;
    static constexpr int kTopOffsetEdit = 1156;
    static constexpr int kTopSpin = 2061;
    static constexpr int kBottomSpin = 2062;
    static constexpr int kLineSpin = 2063;
    static constexpr int kSystemSpacingSpin = 2064;
    static constexpr int kTopOffsetSpin = 2065;
    static constexpr int kCopyTarget = 1138;
    static constexpr int kCopy = 1028;
    static constexpr std::int32_t kChangeSpacingName = 44114;  // "Change spacing"
    // Program preference: the page unit (0 inches, 1 centimetres).
    static constexpr std::int32_t kPageUnitPreference = 48;
    // Copy targets.
    static constexpr int kNextSystems = 0;
    static constexpr int kAllSystems = 1;

    explicit CENFSpacingDlg(CWnd* parent = nullptr);

    // Layout units as the dialog shows them: millimetres, or tenths of an inch; and back,
    // rounded to the nearest unit.
    static double ToDialogUnit(std::int32_t units, bool millimetres);
    static std::int32_t ToLayoutUnits(double value, bool millimetres);

    double m_dTopOffset = 0.0;
    double m_dTopDistance = 10.0;
    double m_dBottomDistance = 10.0;
    double m_dLineDistance = 10.0;
    double m_dSystemSpacing = 0.0;
    // The row being edited in place, -1 for none.
    int m_nEditedRow = -1;
    int m_nCopyTarget = kAllSystems;

    BOOL CommitPendingEdit() override;
    BOOL QueryApplyChanges() override;
    void Refresh() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnLButtonDown(UINT flags, CPoint point) override;

private:
    // The values the user changed in the open step: per staff row the top, bottom and line
    // distance, and the system spacing and top offset (layout units).
    struct Changes {
        std::map<int, std::array<std::optional<std::int32_t>, 3>> rows;
        std::optional<std::int32_t> systemSpacing;
        std::optional<std::int32_t> topOffset;
    };

    bool Millimetres() const;
    ScoreLine* Line() const;
    // The control of edit ID changed its text (by the user): the value is noted and applied.
    void OnValueChanged(int id);
    // The open step taken back and the changed values written again.
    void ApplySpacing();
    void StartEdit(int column, int row, const CRect& cell);
    void EndInPlaceEdit();
    void FillRows();
    void PutValues();
    void SetSpinPositions();
    void OnSpin(int spin, NMHDR* header, LRESULT* result);
    void OnCopy();
    // Texts the dialog writes itself do not count as the user's changes.
    void SetText(int id, const char* text);

    CScrollListBox m_list;
    CEditTransaction* m_pTransaction = nullptr;
    bool m_bReady = false;
    int m_nSetting = 0;
    Changes m_changes;
    CSystem* m_pLineBar = nullptr;
};
