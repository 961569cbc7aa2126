#pragma once
// The "Limits" page of the Transpose sheet: the whole score, the selection or a run of measures,
// one staff of the part or all of them, and one voice or all.
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/propsheet.h"

class CScoreEditor;
class CScoreSelection;

class CTransposeRangePage : public CPropertyPage {
public:
    static constexpr UINT kTemplate = 155;
    // Controls.
    static constexpr int kEntireScore = 1056;
    static constexpr int kSelectedArea = 1057;
    static constexpr int kMeasures = 1058;
    static constexpr int kFrom = 1152;
    static constexpr int kFromSpin = 1168;
    static constexpr int kThrough = 1153;
    static constexpr int kThroughSpin = 1169;
    static constexpr int kPartList = 1136;
    static constexpr int kVoiceList = 1137;

    // With a selection the range is the selected area, its first through last measure; without,
    // the whole score.
    CTransposeRangePage(CScoreEditor* editor, CScoreSelection* selection, bool hasSelection);
    ~CTransposeRangePage() override;

    // The page alive now, for the type page (null when none).
    static CTransposeRangePage* Current();

    // The index of the editor's current staff + 1 (1 without one) becomes the Part index.
    int SelectCurrentStaff();
    // The controls from the members, enabled as the choices allow.
    void Refresh();
    void UpdateControls();

    CScoreSelection* GetSelection() const { return m_pSelection; }

    int m_nRange = 0;  // 0 entire score, 1 selected area, 2 measures
    int m_nFrom = 1;
    int m_nThrough = 1;
    int m_nMeasureCount = 1;
    int m_nPart = 0;   // 0 all parts, else staff index + 1
    int m_nVoice = 0;  // 0 all voices, else voice + 1
    bool m_bHasSelection = false;
    // The staves of the current part by name.
    std::vector<std::string> m_staffNames;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    void OnRangeOrPartChange();

    CScoreEditor* m_pEditor;
    CScoreSelection* m_pSelection;
    CSpinButtonCtrl m_fromSpin;
    CSpinButtonCtrl m_throughSpin;
};
