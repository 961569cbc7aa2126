#pragma once
// The small dialogs of the score formatting commands: "Format Score", "Header", "Add empty pages"
// and "Unify Score". Each only exchanges values: the caller fills the members, runs DoModal and,
// after OK, reads them back.
#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/dialog.h"
#include "platform/gdi.h"

// "Format Score": measures per system, punctuation, the first system's indent and the spacing,
// each applied only when its box is checked. Lengths are in the unit named by m_strUnitName.
class CFormatScoreDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 346;
    static constexpr int kMinMeasures = 1;
    static constexpr int kMaxMeasures = 10;

    explicit CFormatScoreDlg(CWnd* parent = nullptr);

    int m_nMeasures = 0;
    int m_bSetMeasures = 0;
    int m_bPunctuation = 0;
    int m_bSetIndents = 0;
    int m_bSetSpacing = 0;
    CString m_strUnitName = "mm";
    double m_dBetweenSystems = 0.0;
    double m_dBelowStaff = 0.0;
    double m_dOverStaff = 0.0;
    double m_dFirstIndent = 0.0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    // A click on one of the four boxes: the values are taken, then the sections follow them.
    void OnBoxClicked();
    void EnableSections();

    CSpinButtonCtrl m_spin;
};

// "Header": the score's title and composer and the part's name, whether title and composer are
// shown, and the fonts and colours they are drawn with.
class CFirstPageDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 170;

    explicit CFirstPageDlg(CWnd* parent = nullptr);

    CString m_strTitle;
    CString m_strComposer;
    CString m_strPartName;
    int m_bShowTitle = 0;
    int m_bShowComposer = 0;
    // Kept for the layout; the box stays hidden.
    int m_bShowPartName = 1;
    LOGFONT m_titleFont{};
    COLORREF m_titleColour = 0;
    LOGFONT m_composerFont{};
    COLORREF m_composerColour = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    // Typing the first character into EDIT checks BOX.
    void OnTextChange(int edit, int box);

    // Text set while the controls are filled checks nothing.
    bool m_bInitialised = false;
};

// "Add empty pages": how many systems to add and how many measures each holds.
class CAddEmptyPagesDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 345;
    static constexpr int kMinSystems = 1;
    static constexpr int kMaxSystems = 100;
    static constexpr int kMinMeasures = 1;
    static constexpr int kMaxMeasures = 10;

    explicit CAddEmptyPagesDlg(CWnd* parent = nullptr);

    int m_nSystems = 3;
    int m_nMeasures = 3;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CSpinButtonCtrl m_systemsSpin;
    CSpinButtonCtrl m_measuresSpin;
};

// "Unify Score": which signatures are unified and how, and whether the dialog comes up by itself
// after recognition.
class CUnifyScoreDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 157;
    // Values of m_nKeyBasis.
    static constexpr int kTopmostStaff = 0;
    static constexpr int kFirstMeasure = 1;

    explicit CUnifyScoreDlg(CWnd* parent = nullptr);

    int m_bUnifyKeys = 1;
    int m_nKeyBasis = kTopmostStaff;
    int m_bUnifyTimes = 0;
    int m_bUnifyClefs = 0;
    int m_bParseChanges = 0;
    int m_bNoLaunch = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Cancel keeps the other values but takes "Do not launch Unify Score after Recognition".
    void OnCancel() override;

private:
    void OnBoxClicked();
    void EnableOptions();
};
