#pragma once
// "System Manager": the staves of the current part as the current system (line) shows them. A row
// per non-ossia staff of every part (the other parts' rows grey); for the current part the check
// box beside a row tells whether the system (or, controlling "Super", the part) shows the staff,
// the cells hold its name, abbreviation and the program of each voice in use, edited in place.
// The changes are collected and written by Apply, OK or moving on, in one undo step, for the
// scope of "Apply To" and the "Apply" options chosen; "Apply to New" leaves the score as it is and
// has a new document built from the current part with them. Staves are inserted and removed at
// once, each its own undo step.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/emf_prev_next_dialog.h"
#include "dialogs/scroll_list_box.h"
#include "dialogs/staff_list.h"

class CEditTransaction;
class CPart;
class VoiceTable;

class CEMFSystemDlg : public CEMFPrevNextDialog {
public:
    static constexpr UINT kTemplate = 141;
    static constexpr int kList = 1120;
    static constexpr int kFirstRowCheck = 1040;
    static constexpr int kRowChecks = 8;
    static constexpr int kFirstVoiceCheck = 1048;
    static constexpr int kVisibility = 1052;
    static constexpr int kPartNames = 1053;
    static constexpr int kVoices = 1054;
    static constexpr int kControlling = 1136;
    static constexpr int kApplyTo = 1138;
    static constexpr int kNameEditor = 1139;
    static constexpr int kAbbreviationEditor = 1153;
    static constexpr int kProgramEditor = 1140;
    static constexpr int kInsertAbove = 1024;
    static constexpr int kInsertBelow = 1025;
    static constexpr int kRemove = 1026;
    static constexpr int kApply = 1028;
    static constexpr int kApplyToNew = 1027;
    static constexpr int kInstrumentTemplates = 2012;
    static constexpr int kDivider = 1088;
    // "Controlling System".
    static constexpr int kActive = 0;
    static constexpr int kSuper = 1;
    // "Apply To".
    static constexpr int kSystem = 0;
    static constexpr int kSystemPlus = 1;
    static constexpr int kScorePart = 2;
    static constexpr int kSuperSystem = 3;
    static constexpr int kAll = 4;
    // The dialog's answer that asks for a new document.
    static constexpr int kNewDocumentAnswer = 6;
    // Program preference: ask before an OK that switches staves or voices off.
    static constexpr std::int32_t kWarnLossPreference = 770;
    static constexpr UINT kNoActiveStaff = 167;
    static constexpr UINT kLossWarning = 47;
    static constexpr UINT kOkNewCaption = 24608;
    static constexpr UINT kOkCaption = 24604;
    static constexpr UINT kAddNewPart = 24607;
    static constexpr std::int32_t kChangesName = 44113;      // "System manager changes"
    static constexpr std::int32_t kDeleteStaffName = 44004;  // "Delete staff"
    static constexpr std::int32_t kScoreVoicesName = 44091;  // "Change score voices"
    static constexpr int kMaxName = 127;
    static constexpr int kMaxAbbreviation = 15;

    // The next dialog opens with controlling "Super" (set by the recognition report; cleared
    // when read).
    static bool s_openInSuperMode;

    explicit CEMFSystemDlg(CWnd* parent = nullptr);

    // The instrument templates dialog on a copy of the score's voice table; CHOSEN (when not
    // null) gets the name chosen in it. True on OK. Empty: the dialog is not there.
    std::function<bool(VoiceTable& voices, std::string* chosen)> m_instrumentTemplates;

    // The abbreviation a typed name gets: the name, or its first 14 characters and "." when it
    // is longer than 15.
    static std::string AbbreviationOf(const std::string& name);

    // The rows of the current part as the dialog holds them.
    const StaffList& GetEntries() const { return m_entries; }
    int GetFirstRow() const { return m_nFirstRow; }

    // On the new document's part (a copy of the current part): the collected changes, in one
    // undo step of TRANSACTION.
    void BuildNewDocument(CEditTransaction& transaction, CPart& part);

    void BeginEdit(CListBox& list, int controlId, const CRect& cell) override;
    std::string FormatRow(int row) override;
    BOOL CommitPendingEdit() override;
    void Refresh() override;
    BOOL ApplyChanges() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    // R0 .. R12 for the controlling system and "Apply To".
    std::array<bool, 13> Rules() const;
    int Controlling() const;
    int ApplyToIndex() const;
    CPart* Part() const;

    // ---- rows (system_manager_dialog.cpp)
    // The entries of the current part and their flags from the score.
    void LoadEntries();
    // First row of the current part, row count, row flags; the list filled.
    void CountAndFill();
    void RefreshRows();
    std::string FormatEntry(int entry) const;
    // Whether entry I's check box is on (the system, or with "Super" the part, shows it).
    bool Shown(int entry) const;
    bool IsCurrentRow(int row) const;
    void ApplyMode();
    void BindCheckBoxes();
    void UpdateCommandButtons();
    void UpdateStaffButtons();
    void UpdateOptions();
    void UpdateVoiceBoxes();
    bool AnyCurrentRowActive() const;

    // ---- editing in place
    void StartCellEdit();
    void FillNameCombo();
    // Stores what the open editor holds; the row shows it.
    void CommitCellEdit();
    // The editor goes (its text dropped when the edit was not committed).
    void EndCellEdit();
    // The typed name NAME committed to entry I; true when the entry changed.
    bool CommitName(int entry, const std::string& name);
    void OnNameChosen();

    // ---- check boxes and commands
    void OnRowCheck(int box);
    void OnVoiceCheck(int voice);
    void OnOption(int id);
    void OnControllingChanged();
    void OnApplyToChanged();
    void InsertStaff(bool below);
    void RemoveStaff();
    void OnApplyToNew();
    void OnInstrumentTemplates();
    // The entries, flags and voice choices read again after a staff was inserted or removed,
    // the changes not yet applied kept for the staves that stay.
    void ReloadKeepingChanges();

    // ---- applying (system_manager_apply.cpp)
    // OK (ASKOK, ANSWER the answer to give) and Apply: commits an open cell edit, or writes the
    // collected changes; 0 when the dialog stays as it is.
    BOOL CommitEditOrApply(bool askOk, int* answer);
    // Names and voices of the entries into PART's non-ossia staves, by the options.
    void WriteNamesAndVoices(CEditTransaction& transaction, CPart& part) const;
    // PART's staves whose entry is flagged in SHOWN show all their measures; the others go.
    void KeepOnlyShownStaves(CEditTransaction& transaction, CPart& part,
                             const std::vector<std::uint8_t>& shown) const;
    // The voices switched off are taken out of STAFF (whole).
    void HideVoicesOfStaff(CEditTransaction& transaction, CStaff& staff) const;
    const std::array<std::uint8_t, 4>& VoicesOf(const CStaff* staff) const;
    void ReadOptions();

    CScrollListBox m_list;
    std::uint32_t m_partId = 0;
    StaffList m_entries;
    std::vector<std::uint8_t> m_inSystem;
    std::vector<std::uint8_t> m_inPart;
    std::vector<std::uint8_t> m_rowExists;
    std::vector<std::array<std::uint8_t, 4>> m_systemVoiceUse;
    std::vector<std::array<std::uint8_t, 4>> m_partVoiceUse;
    // Which voices stay shown, per staff, for as long as the dialog is open.
    std::map<const CStaff*, std::array<std::uint8_t, 4>> m_voiceVisible;
    // Per list row: 1 active, 0x10 another part's row, 0x20 check box locked.
    std::vector<std::uint8_t> m_rowFlags;
    std::vector<std::string> m_otherRows;
    int m_nFirstRow = 0;
    int m_nTotalRows = 0;
    int m_nEditColumn = -1;
    int m_nEditRow = -1;
    int m_nEditControl = 0;
    int m_nControlling = kActive;
    int m_nApplyTo = kAll;
    int m_bApplyVisibility = 0;
    int m_bApplyNames = 0;
    int m_bApplyVoices = 0;
    bool m_bVisibilityReduced = false;
    std::array<std::string, 128> m_programNames;
};
