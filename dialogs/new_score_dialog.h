#pragma once
// "New Lyrano Document": title, composer and part name of a new score, its system type (one of
// the system templates of "SysTempl.dat") with six layout settings, automatic clefs, the tempo
// and the page setup. DoModal asks for a new score; SetFromDocument for a new part of a score.
// After IDOK the caller takes the score information, the staff setup, the page template and
// the page setup.
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "score/page_template.h"
#include "score/score_setup.h"

class CScore;

class CNewEmfDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 153;
    // Program settings: the system type and the last custom values.
    static constexpr std::int32_t kSystemTypeSetting = 224;
    static constexpr std::int32_t kCustomStavesSetting = 225;
    static constexpr std::int32_t kCustomSystemsSetting = 226;
    static constexpr std::int32_t kCustomStaffSpacingSetting = 227;
    static constexpr std::int32_t kCustomSystemSpacingSetting = 228;
    static constexpr std::int32_t kCustomLineSpacingSetting = 229;
    static constexpr std::int32_t kCustomMeasuresSetting = 230;
    // Ranges of the six settings.
    static constexpr int kMaxStaves = 16;
    static constexpr int kMinSystems = 1, kMaxSystems = 32;
    static constexpr int kMinMeasures = 1, kMaxMeasures = 16;
    static constexpr int kMinStaffSpacing = 72, kMaxStaffSpacing = 720;
    static constexpr int kMinSystemSpacing = 120, kMaxSystemSpacing = 1200;
    static constexpr int kMinLineSpacing = 18, kMaxLineSpacing = 180;

    explicit CNewEmfDlg(CWnd* parent = nullptr);

    // New Score mode.
    INT_PTR DoModal() override;
    // New Part mode: the score's title and composer are shown; the result as for DoModal.
    INT_PTR SetFromDocument(const CScore& score);

    tagScoreInfo m_info;
    StaffSetup m_setup;
    PageTemplate m_pageTemplate;
    PageTemplateList m_pageSetup;

    // The list's entries: shown text, offered for a new part, staff count.
    struct SystemType {
        std::string text;
        bool forNewPart = false;
        int staves = 0;
    };
    const std::vector<SystemType>& GetSystemTypes() const { return m_types; }
    // The template index of list position POSITION in the current mode.
    int MapPosition(int position) const;
    bool IsNewScoreMode() const { return m_bNewScore; }
    const SystemTemplateTable& GetTemplates() const { return m_templates; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    int CustomIndex() const { return static_cast<int>(m_types.size()) - 1; }
    // Fills the staff setup and the six settings from template INDEX (Custom: only the setup).
    void ApplyTemplate(int index);
    void LoadCustomSettings();
    // The six settings clamped into their ranges.
    void KeepSettingsInRange();
    // Enables the six settings and the clef box for Custom only.
    void EnableCustomControls(bool custom);
    // Title, composer, part name and the check boxes, read without checking the numbers.
    void TakeTexts();
    void OnSystemTypeChange();
    void OnTempo();
    void OnPageSetup();

    SystemTemplateTable m_templates;
    std::vector<SystemType> m_types;
    bool m_bNewScore = true;
    int m_nTemplate = 0;
};
