#pragma once
// The "Type" page of the Transpose sheet: a new clef, a new key or a number of half steps, the
// direction the notes move and the options, with a thumbnail of the clef and key chosen.
#include "platform/controls.h"
#include "platform/propsheet.h"

class CMeasure;
class CTransposeRangePage;

// The thumbnail: the staff, the chosen clef and the key signature of the target key, drawn from
// the type page that owns it.
class CThumbKey : public CStatic {
public:
protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;

private:
    void DrawStaffLines(CDC& dc, CRect& r) const;
    void DrawClef(CDC& dc, const CRect& r, int clef, COLORREF colour) const;
    void DrawKeySignature(CDC& dc, const CRect& r, int clef, int key, COLORREF colour) const;
};

class CTransposeTypePage : public CPropertyPage {
public:
    static constexpr UINT kTemplate = 156;
    // Controls.
    static constexpr int kClefRadio = 1056;
    static constexpr int kKeyRadio = 1057;
    static constexpr int kPitchRadio = 1058;
    static constexpr int kMajorName = 1089;
    static constexpr int kMinorName = 1090;
    static constexpr int kScrollBar = 1168;
    static constexpr int kThumbnail = 1088;
    static constexpr int kMoveNotes = 1040;
    static constexpr int kUp = 1059;
    static constexpr int kDown = 1060;
    static constexpr int kClosest = 1061;
    static constexpr int kHalfStepsEdit = 1152;
    static constexpr int kHalfStepsSpin = 1169;
    static constexpr int kEnharmonic = 1041;
    static constexpr int kOctavesEdit = 1153;
    static constexpr int kOctavesSpin = 1170;
    static constexpr int kAdjustStems = 1042;
    static constexpr int kMoveRests = 1045;
    static constexpr int kTransposeSymbols = 1043;
    static constexpr int kAskForChord = 1044;
    static constexpr int kStrategy = 1136;

    explicit CTransposeTypePage(CTransposeRangePage* range);
    ~CTransposeTypePage() override;

    // The page alive now, for the range page (null when none).
    static CTransposeTypePage* Current();

    // Each re-reads its controls while the page's window exists, else keeps the last value.
    int GetTransposeType();
    int GetDirection();
    int GetTargetKey();
    int GetClef();
    void SetTransposeType(int type);
    void SetDirection(int direction);
    // The key and clef in force where the transposition starts: at the selection's first measure,
    // else at CURSOR, else at FIRST (the score's first measure).
    void InitFromSelection(CMeasure* cursor, CMeasure* first);

    int m_nType = 0;
    int m_nDirection = 1;
    int m_nKey = 0;   // -7..7, negative for flats
    int m_nClef = 1;  // 1..9
    int m_nHalfSteps = 0;
    int m_bEnharmonic = 0;
    int m_nOctaves = 0;
    int m_bAdjustStems = 0;
    int m_bTransposeSymbols = 1;
    int m_bAskForChord = 0;
    int m_bMoveRests = 0;
    int m_nStrategy = 1;
    int m_nStartClef = 1;
    int m_nStartKey = 0;
    int m_nLastKey = 0;
    int m_nLastClef = 1;
    int m_nKeyPartIndex = 0;
    int m_nClefPartIndex = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // The radios and the scroll bar into the members before the page goes.
    void OnOK() override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void SetupScrollBar(int type);
    void UpdateKeyNames();
    void UpdateControls();
    void OnTypeChange(int radio);
    void OnDirectionChange();
    void Redraw();

    CTransposeRangePage* m_pRange;
    CThumbKey m_thumb;
    CSpinButtonCtrl m_halfStepsSpin;
    CSpinButtonCtrl m_octavesSpin;
};
