#pragma once
// "Go To ...": a score part, a page or a measure chosen by its number within its range, and
// whether the target opens in a new view. The caller fills the members, runs the dialog and,
// after OK, reads the kind, its value and the new-view choice back.
#include "platform/controls.h"
#include "platform/dialog.h"

class CGotoDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 158;
    // Kinds: the radio buttons 1056 + kind.
    static constexpr int kPart = 0;
    static constexpr int kPage = 1;
    static constexpr int kMeasure = 2;

    explicit CGotoDlg(CWnd* parent = nullptr);

    int m_maximum[3] = {1, 1, 1};
    int m_minimum[3] = {1, 1, 1};
    int m_value[3] = {1, 1, 1};
    // In: 0 disables the check box; out: whether it is checked.
    int m_nNewView = 1;

    // The kind every Go To dialog opens on: the one chosen last (a page at first).
    static int GetCurrentKind() { return s_nCurrentKind; }
    static void SetCurrentKind(int kind);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    void OnKindChange();
    void RefreshRange();
    void RefreshValue();
    // The typed number into the current kind's value, kept within its range; the new-view choice.
    void SaveValue();
    // A control's rectangle in client coordinates.
    CRect ControlRect(int id) const;

private:
    static int s_nCurrentKind;
};
