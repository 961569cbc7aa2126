#pragma once
// The drop-down under the Undo and Redo buttons: the document's undo (or redo) steps by name;
// picking one undoes (redoes) it and every step above it.
#include "platform/dialog.h"
#include "platform/menu_list_box.h"

class CLyrano4Doc;

class CDialogUndoRedo : public CDialog {
public:
    static constexpr UINT kTemplate = 25003;
    static constexpr int kList = 35018;
    static constexpr int kText = 35019;
    static constexpr int kMaxRows = 15;

    explicit CDialogUndoRedo(CWnd* parent = nullptr);
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    void SetCommand(int command) { m_nCommand = command; }
    int GetCommand() const { return m_nCommand; }
    // Sizes the drop-down for COUNT steps (at most 15) under ANCHOR (screen).
    void PlaceList(const CRect& anchor, int count);
    // The text line for the item under the mouse (-1: none).
    CString TextForItem(int item) const;
    // Undoes (redoes) ITEM + 1 steps of DOCUMENT, then brings the score and views up to date.
    static void PerformSteps(CLyrano4Doc* document, int command, int item);
    CMenuListBox& List() { return m_list; }

    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

    CMenuListBox m_list;
    CWnd* m_pOwner = nullptr;
    int m_nCommand = 57643;
};
