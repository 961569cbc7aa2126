#pragma once
// The base of the dialogs that edit the staves of the page view's score one system (line) at a
// time: a list with a row per staff whose cells are edited in place, and six buttons that walk
// the score by system, page and part while the dialog stays open. Changes that wait to be
// applied are settled before the editor leaves its system (program preference 769: ask, apply or
// go on without them).
#include <cstdint>
#include <string>

#include "dialogs/emf_dialog.h"
#include "platform/controls.h"

class CScoreEditor;
class CSystem;

class CEMFPrevNextDialog : public CEMFDialog {
public:
    static constexpr int kPrevPart = 1029;
    static constexpr int kPrevPage = 1030;
    static constexpr int kPrevSystem = 1031;
    static constexpr int kNextSystem = 1032;
    static constexpr int kNextPage = 1033;
    static constexpr int kNextPart = 1034;
    // Program preference: what leaving a system does with pending changes: 0 ask, 1 apply them,
    // 2 go on without applying them.
    static constexpr std::int32_t kPendingChangesPreference = 769;
    static constexpr UINT kPendingChangesText = 112;
    static constexpr UINT kDontShowAgain = 30;
    static constexpr UINT kApplyCaption = 24634;
    static constexpr UINT kDiscardCaption = 24650;
    static constexpr UINT kCancelCaption = 24603;
    static constexpr UINT kApplicationTitle = 57344;

    // A cell of a list: its column and row.
    struct ListCell {
        int column = 0;
        int row = 0;
    };

    explicit CEMFPrevNextDialog(UINT templateId, CWnd* parent = nullptr);

    // Set by the opener before the dialog runs (not owned).
    CScoreEditor* m_pEditor = nullptr;
    // A change waits to be applied.
    int m_bModified = 0;

    // Lays control CONTROLID over CELL (dialog client coordinates), shows it with its text
    // selected and the focus, and disables LIST.
    virtual void BeginEdit(CListBox& list, int controlId, const CRect& cell);
    // Row ROW's text again from FormatRow, the control hidden, the row selected, LIST enabled.
    virtual void EndEdit(CListBox& list, int controlId, int column, int row);
    virtual std::string FormatRow(int row);
    // Nonzero when the dialog may leave the current system.
    virtual BOOL CommitPendingEdit();
    // Settles pending changes before the editor moves; 0 keeps the editor where it is.
    virtual BOOL QueryApplyChanges();
    // Reads the rows again after the editor moved.
    virtual void Refresh();
    // Writes the pending changes into the score; FALSE when they were refused (and stay pending).
    virtual BOOL ApplyChanges();

    // Each button enabled as the editor can move that way (ENABLE), or all disabled.
    void EnableNavigationButtons(bool enable);
    void RedrawEditorView();
    // The cell of LIST's selected row under the mouse (BYMOUSE), or in column CELL.column:
    // TABSTOPS are the column edges in dialog units, ending with 0; RECTOUT the cell in dialog
    // client coordinates, a little larger than the row. The column, or -1 (CELL and RECTOUT left
    // as they are) when no row is selected.
    int GetListCellUnderCursor(CListBox& list, const int* tabStops, ListCell& cell, CRect* rectOut,
                               bool byMouse);
    // A width in dialog units in pixels of this dialog.
    int DialogUnitsToPixels(int width) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // A navigation button: pending changes settled, the editor moved, the rows read again.
    virtual void OnNavigate(int id);
    // After a new layout, the editor onto the line that holds BAR (where it stands when none).
    void FollowLineOf(const CSystem* bar);
    // The first bar of the editor's line, or null.
    CSystem* CurrentLineBar() const;

private:
    CButton m_navigation[6];
};
