#pragma once
// "Text style": the text styles of a score, edited on a working copy. The user chooses the
// current style, adds a style from a font, changes a style's font and colour, deletes a style of
// his own, saves one into the style library and loads styles from it. OK writes the styles back
// into the table it was given: the table's styles are replaced and the added ones appended, so
// a deleted style keeps its place (the caller gives its texts the default style).
#include <string>
#include <vector>

#include "dialogs/text_style_example.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/textstyle.h"

class CTextStylesDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 208;
    static constexpr int kList = 1120;
    static constexpr int kAddStyle = 1024;
    static constexpr int kModifyStyle = 1025;
    static constexpr int kDeleteStyle = 1026;
    static constexpr int kSaveStyle = 2012;
    static constexpr int kLoadStyles = 2016;
    static constexpr int kExample = 1076;
    // The fixed styles come first and cannot be deleted.
    static constexpr int kFixedStyles = 5;

    CTextStylesDlg(CETextStyleMgr& target, std::string sample, CWnd* parent = nullptr);

    // Working index of the current style; the caller sets it before the dialog opens.
    int m_nCurrent = 0;
    // The list, "Add style..." and "Delete style" are disabled.
    bool m_bRestricted = false;

    // After OK: the current style's index in the target table (-1 when there is none).
    int GetTableIndex() const { return m_nTableIndex; }
    // The target-table indexes of the styles deleted, in order.
    const std::vector<int>& GetDeleted() const { return m_deleted; }
    const CETextStyleMgr& GetWorkingTable() const { return m_working; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int AddEntry(int working);
    // The list entry carrying working index WORKING, -1 when none does.
    int EntryOf(int working) const;
    // Current := the working index of the selected entry (-1 without one).
    void TakeSelection();
    // The buttons that need a user style and the example follow the current style.
    void Redraw();
    void OnSelect();
    void OnAddStyle();
    void OnModifyStyle();
    void OnDeleteStyle();
    void OnSaveStyle();
    void OnLoadStyles();
    bool NameTaken(const std::string& name) const;

    CETextStyleMgr& m_target;
    CETextStyleMgr m_working;
    // For each working style that came from the target (the first ones), its target index.
    std::vector<int> m_tableIndex;
    std::vector<int> m_deleted;
    std::string m_sample;
    int m_nTableIndex = -1;
    CListBox m_list;
    CTextStyleExample m_example;
};
