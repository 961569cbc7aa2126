#pragma once
// The drop-down under the Undo and Redo buttons: the document's undo (or redo) steps by name;
// picking one undoes (redoes) it and every step above it.
#include "platform/dialog.h"
#include "platform/menu_list_box.h"

class CLyrano4Doc;

// What the Undo and Redo commands do after their steps: the staves measure their texts again,
// the score is laid out twice, its times are recomputed and every view is updated.
void UpdateScoreAfterUndo(CLyrano4Doc* document);

class CDialogUndoRedo : public CDialog {
public:
    static constexpr UINT kTemplate = 25003;
    static constexpr int kList = 35018;
    static constexpr int kText = 35019;
    static constexpr int kMaxRows = 15;
    static constexpr int kWidth = 150;
    static constexpr int kUndo = 57643;
    static constexpr int kRedo = 57644;

    explicit CDialogUndoRedo(CWnd* parent = nullptr);
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    void SetCommand(int command) { m_nCommand = command; }
    int GetCommand() const { return m_nCommand; }
    // Fills the list with DOCUMENT's undo (redo) steps, nearest first.
    void FillList(CLyrano4Doc* document);
    // Sizes the drop-down for COUNT steps (at most 15) under ANCHOR (screen).
    void PlaceList(const CRect& anchor, int count);
    // The text line for the item under the mouse (-1: none).
    CString TextForItem(int item) const;
    // Undoes (redoes) ITEM + 1 steps of DOCUMENT, then brings the score and views up to date.
    static void PerformSteps(CLyrano4Doc* document, int command, int item);
    // Picking ITEM: its steps on the owner's active document, then the drop-down closes (OK).
    void Pick(int item);
    CMenuListBox& List() { return m_list; }

    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    // The score document of the owner's active window, or null.
    CLyrano4Doc* ActiveDocument() const;
    // Ends the drop-down with RESULT when it is still showing.
    void Close(int result);

    CMenuListBox m_list;
    CWnd* m_pOwner = nullptr;
    int m_nCommand = kUndo;
};
