#pragma once
// "Score Structure": the open score documents as four columns of boxes joined by lines, edited
// with buttons, a context menu and drag and drop; "Apply to New" hands the edited structure back.
#include "platform/controls.h"
#include "platform/dialog.h"
#include "score/score_structure.h"

class CScrStrucDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 132;

    explicit CScrStrucDlg(CWnd* parent = nullptr);

    // Filled by the builder before the dialog opens; after OK it holds the edited structure.
    CScrStrucGrid& GetReferenceGrid() { return reference_; }
    CScrStrucGrid& GetEditedGrid() { return edited_; }

private:
    CScrStrucGrid reference_;
    CScrStrucGrid edited_;
};
