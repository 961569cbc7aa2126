#pragma once
// "Text Style Library": the styles of the user's style library, of which the user chooses those
// to add to the score; "Remove" takes the selected ones out of the library, which Cancel undoes.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/textstyle.h"

class CTextStylesLibDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 341;
    static constexpr int kList = 2034;
    static constexpr int kRemove = 2012;

    explicit CTextStylesLibDialog(CETextStyleMgr& library, CWnd* parent = nullptr);

    // After OK: the chosen styles, in library order.
    CETextStyleMgr m_chosen;
    // The styles "Remove" took out of the library.
    CETextStyleMgr m_removed;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // One entry per library style, carrying the style's index in the library.
    void FillList();
    // Whether the entry of library style INDEX is selected.
    bool IsChosen(int index) const;
    void OnRemove();

    CETextStyleMgr& m_library;
    CListBox m_list;
};
