/*
 * Collects the layout and texts of a new score or a new part in m_info and m_setup. The mode flag
 * is set before the modal loop starts, because filling the type list and mapping its positions
 * depend on it. Choosing a type runs ApplyTemplate, which rebuilds the staff setup and, except for
 * Custom, the six layout numbers. For Custom the flow is reversed: the numbers come from the
 * program settings or the user, and OnOK writes them into the staff setup. Custom has to be the
 * last entry of the type table, since CustomIndex finds it by position.
 */
#include "dialogs/new_score_dialog.h"

#include <algorithm>

#include "dialogs/page_setup_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/ddx.h"
#include "platform/stringtable.h"
#include "score/score.h"

namespace {
constexpr int kClefBox = 1040;
constexpr int kPageSetupButton = 1024;
constexpr int kTempoButton = 1025;
constexpr int kShowTitle = 1050;
constexpr int kShowComposer = 1051;
constexpr int kTypeLabel = 1088;
constexpr int kTypeList = 1136;
constexpr int kStaves = 1152;
constexpr int kSystems = 1153;
constexpr int kStaffSpacing = 1154;
constexpr int kSystemSpacing = 1155;
constexpr int kLineSpacing = 1156;
constexpr int kMeasures = 1157;
constexpr int kTitle = 1162;
constexpr int kComposer = 1163;
constexpr int kPartName = 1164;
constexpr int kStavesSpin = 1168;
constexpr int kSystemsSpin = 1169;
constexpr int kStaffSpacingSpin = 1170;
constexpr int kSystemSpacingSpin = 1171;
constexpr int kLineSpacingSpin = 1172;
constexpr int kMeasuresSpin = 1173;
constexpr UINT kTypeInPartText = 42;      // "System Type in Part"
constexpr UINT kNewPartCaptionText = 43;  // "New Part Settings"

// Sign ('+' offered for a new part), staff count in two digits, shown text.
constexpr const char* kTypeEntries[] = {
    "+01Solo / Part",   "+02Piano",      "-03Vocal, Piano",      "-03Solo, Piano", "-02SA, TB",
    "-04SA, TB, Piano", "-04S, A, T, B", "-06S, A, T, B, Piano", "+02Duet",        "+03Organ",
    "-04Quartet",       "-05Quintet",    "-11Small Orchestra",   "-16Orchestra",   "-01Custom",
};

// The six settings when no template was read.
constexpr int kFallbackStaves = 1, kFallbackSystems = 3, kFallbackMeasures = 4;
constexpr int kFallbackStaffSpacing = 317, kFallbackSystemSpacing = 400, kFallbackLineSpacing = 50;

struct SpinRange {
    int spin, low, high;
};
// The edit fields' range checks use the same limits, so a spin button cannot step to a value that
// OnOK would refuse.
constexpr SpinRange kSpins[] = {
    {kStavesSpin, 1, CNewEmfDlg::kMaxStaves},
    {kSystemsSpin, CNewEmfDlg::kMinSystems, CNewEmfDlg::kMaxSystems},
    {kMeasuresSpin, CNewEmfDlg::kMinMeasures, CNewEmfDlg::kMaxMeasures},
    {kStaffSpacingSpin, CNewEmfDlg::kMinStaffSpacing, CNewEmfDlg::kMaxStaffSpacing},
    {kSystemSpacingSpin, CNewEmfDlg::kMinSystemSpacing, CNewEmfDlg::kMaxSystemSpacing},
    {kLineSpacingSpin, CNewEmfDlg::kMinLineSpacing, CNewEmfDlg::kMaxLineSpacing},
};
constexpr int kCustomControls[] = {kStaves,        kSystems,          kMeasures,          kStaffSpacing,
                                   kSystemSpacing, kLineSpacing,      kStavesSpin,        kSystemsSpin,
                                   kMeasuresSpin,  kStaffSpacingSpin, kSystemSpacingSpin, kLineSpacingSpin,
                                   kClefBox};

// The fallback serves only when there is no settings object. Otherwise the stored number is
// returned as it is, so callers have to bring it into range.
int Setting(std::int32_t id, int fallback) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetSettingInt(id) : fallback;
}

void StoreSetting(std::int32_t id, int value) {
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings()) settings->SetSettingInt(id, value);
}

std::string ControlText(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.str();
}
}  // namespace

// Each table entry is cut at fixed places: "+02Piano" becomes offered for a new part, 0 * 10 + 2 =
// 2 staves and the text "Piano". A staff count therefore needs both digits.
CNewEmfDlg::CNewEmfDlg(CWnd* parent) : CDialog(kTemplate, parent), m_templates(LoadSystemTemplates()) {
    for (const char* entry : kTypeEntries) {
        const std::string_view e(entry);
        SystemType type;
        type.forNewPart = e[0] == '+';
        type.staves = (e[1] - '0') * 10 + (e[2] - '0');
        type.text = std::string(e.substr(3));
        // An entry without staves is not offered.
        if (type.staves != 0) m_types.push_back(type);
    }
    m_pageTemplate.SetDefaults();
    m_pageTemplate.orientation = ly::kPortrait;
    m_info.ResetStaffArrays();
    MapControl(LBN_SELCHANGE, kTypeList, [this] { OnSystemTypeChange(); });
    MapControl(BN_CLICKED, kTempoButton, [this] { OnTempo(); });
    MapControl(BN_CLICKED, kPageSetupButton, [this] { OnPageSetup(); });
}

INT_PTR CNewEmfDlg::DoModal() {
    m_bNewScore = true;
    return CDialog::DoModal();
}

INT_PTR CNewEmfDlg::SetFromDocument(const CScore& score) {
    m_bNewScore = false;
    m_info.title = score.GetTitle();
    m_info.composer = score.GetComposer();
    // Calls the base class directly, because this class's own DoModal would switch back to New
    // Score mode.
    return CDialog::DoModal();
}

// In New Part mode the list shows only the flagged types, so the position is counted among those.
// Indexes 0, 1, 8 and 9 are flagged, so position 2 (Duet) gives index 8. A position past the
// flagged types comes back unchanged.
int CNewEmfDlg::MapPosition(int position) const {
    if (m_bNewScore) return position;
    int flagged = 0;
    for (std::size_t i = 0; i < m_types.size(); ++i) {
        if (!m_types[i].forNewPart) continue;
        if (flagged == position) return static_cast<int>(i);
        ++flagged;
    }
    return flagged == 0 ? 0 : position;
}

void CNewEmfDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The exchange works on CString, so the texts pass through local copies and return to m_info
    // only when the controls are being read.
    CString title(m_info.title), composer(m_info.composer), partName(m_info.partName);
    DDX_Text(dx, kTitle, title);
    DDX_Text(dx, kComposer, composer);
    DDX_Text(dx, kPartName, partName);
    DDX_Check(dx, kShowTitle, m_info.showTitle);
    DDX_Check(dx, kShowComposer, m_info.showComposer);
    DDX_Check(dx, kClefBox, m_info.insertClefs);
    DDX_Text(dx, kStaves, m_info.stavesPerSystem);
    // Each range check directly follows the exchange of its own field, as DDV refers to the
    // control exchanged last.
    DDV_MinMaxInt(dx, m_info.stavesPerSystem, 1, kMaxStaves);
    DDX_Text(dx, kSystems, m_info.systemCount);
    DDV_MinMaxInt(dx, m_info.systemCount, kMinSystems, kMaxSystems);
    DDX_Text(dx, kMeasures, m_info.measuresInSystem);
    DDV_MinMaxInt(dx, m_info.measuresInSystem, kMinMeasures, kMaxMeasures);
    DDX_Text(dx, kStaffSpacing, m_info.staffSpacing);
    DDV_MinMaxInt(dx, m_info.staffSpacing, kMinStaffSpacing, kMaxStaffSpacing);
    DDX_Text(dx, kSystemSpacing, m_info.systemSpacing);
    // Systems lie at least as far apart as staves: a smaller system spacing is raised first.
    if (dx->m_bSaveAndValidate) m_info.systemSpacing = std::max(m_info.systemSpacing, m_info.staffSpacing);
    // The raise cannot break this check: an accepted staff spacing is at most 720, below the limit
    // of 1200 here. A staff spacing of 500 with a system spacing of 400 is taken as 500 and 500.
    DDV_MinMaxInt(dx, m_info.systemSpacing, kMinSystemSpacing, kMaxSystemSpacing);
    DDX_Text(dx, kLineSpacing, m_info.lineSpacing);
    DDV_MinMaxInt(dx, m_info.lineSpacing, kMinLineSpacing, kMaxLineSpacing);
    if (dx->m_bSaveAndValidate) {
        m_info.title = title.str();
        m_info.composer = composer.str();
        m_info.partName = partName.str();
    }
}

void CNewEmfDlg::LoadCustomSettings() {
    m_info.stavesPerSystem = Setting(kCustomStavesSetting, 2);
    m_info.systemCount = Setting(kCustomSystemsSetting, kFallbackSystems);
    m_info.measuresInSystem = Setting(kCustomMeasuresSetting, kFallbackMeasures);
    m_info.staffSpacing = Setting(kCustomStaffSpacingSetting, kFallbackStaffSpacing);
    m_info.systemSpacing = Setting(kCustomSystemSpacingSetting, kFallbackSystemSpacing);
    m_info.lineSpacing = Setting(kCustomLineSpacingSetting, kFallbackLineSpacing);
    // Stored values may lie outside the limits; a staff count of 0, for example, becomes 1.
    KeepSettingsInRange();
}

void CNewEmfDlg::KeepSettingsInRange() {
    m_info.stavesPerSystem = std::clamp(m_info.stavesPerSystem, 1, kMaxStaves);
    m_info.systemCount = std::clamp(m_info.systemCount, kMinSystems, kMaxSystems);
    m_info.measuresInSystem = std::clamp(m_info.measuresInSystem, kMinMeasures, kMaxMeasures);
    m_info.staffSpacing = std::clamp(m_info.staffSpacing, kMinStaffSpacing, kMaxStaffSpacing);
    m_info.systemSpacing = std::clamp(m_info.systemSpacing, kMinSystemSpacing, kMaxSystemSpacing);
    m_info.lineSpacing = std::clamp(m_info.lineSpacing, kMinLineSpacing, kMaxLineSpacing);
}

void CNewEmfDlg::ApplyTemplate(int index) {
    m_nTemplate = index;
    const bool custom = index == CustomIndex();
    // A type whose template was not read takes the last template read.
    const int read = std::min(m_templates.count, SystemTemplateTable::kMaxTemplates);
    if (read > 0) {
        // With 5 templates read, index 14 uses template 4. Custom is built this way too, which
        // gives its staff entries a base that OnOK then partly overwrites.
        BuildStaffSetupFromTemplate(m_setup, m_templates, std::min(index, read - 1),
                                    m_pageTemplate.paperType);
    } else {
        m_setup = StaffSetup{};
    }
    if (!custom) {
        if (read > 0) {
            // Keeps entries[staves - 1] below inside the array whatever staff count the template
            // holds.
            const int staves = std::clamp<int>(m_setup.staffCount, 1, StaffSetup::kMaxEntries);
            m_info.stavesPerSystem = staves;
            m_info.systemCount = m_setup.header;
            m_info.measuresInSystem = m_setup.thirdValue;
            m_info.staffSpacing = m_setup.entries[0].setting;
            // An entry's setting is the distance after that staff, so the last staff holds the
            // system spacing. With 3 staves, entry 0 gives the staff spacing and entry 2 the
            // system spacing; with a single staff both come from entry 0.
            m_info.systemSpacing = m_setup.entries[staves - 1].setting;
            m_info.lineSpacing = m_setup.entries[0].smallThird;
        } else {
            m_info.stavesPerSystem = kFallbackStaves;
            m_info.systemCount = kFallbackSystems;
            m_info.measuresInSystem = kFallbackMeasures;
            m_info.staffSpacing = kFallbackStaffSpacing;
            m_info.systemSpacing = kFallbackSystemSpacing;
            m_info.lineSpacing = kFallbackLineSpacing;
        }
        // The settings cannot be edited here: a template's value outside its range is kept
        // within it, or the dialog could never be accepted.
        KeepSettingsInRange();
        // The clamp may have changed the number of staves, so the setup is brought back in line
        // with the number shown.
        m_setup.staffCount = static_cast<std::int16_t>(m_info.stavesPerSystem);
    }
    // Runs over the whole array, not just the staves in use, so no values of a previously chosen
    // type remain in m_info.
    for (int i = 0; i < tagScoreInfo::kStaffArray; ++i) {
        m_info.staffA[i] = m_setup.entries[i].values[0];
        m_info.staffB[i] = m_setup.entries[i].values[1];
    }
    EnableCustomControls(custom);
}

void CNewEmfDlg::EnableCustomControls(bool custom) {
    // Without a window there are no controls to switch, but the data part of ApplyTemplate still
    // holds.
    if (!m_hWnd) return;
    for (int id : kCustomControls)
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(custom ? TRUE : FALSE);
}

BOOL CNewEmfDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int type = Setting(kSystemTypeSetting, 0);
    // Loading before ApplyTemplate is possible because that leaves the six numbers alone for
    // Custom. In New Part mode the type becomes 0 below and its template replaces them.
    if (type == CustomIndex()) LoadCustomSettings();

    auto* list = static_cast<CListBox*>(GetDlgItem(kTypeList));
    if (list) {
        list->ResetContent();
        // The entries must stay in the order of m_types, since MapPosition works out the index
        // from the position alone.
        for (const SystemType& t : m_types)
            if (m_bNewScore || t.forNewPart) list->AddString(t.text.c_str());
    }
    if (m_bNewScore) {
        // A stored type beyond the table becomes the last one before Custom (index 13, Orchestra),
        // and a negative one becomes 0.
        if (type > CustomIndex()) type = CustomIndex() - 1;
        type = std::max(type, 0);
    } else {
        // A new part starts with the first type offered; the stored type is not used, as it may be
        // missing from the shorter list.
        type = 0;
    }
    if (list) list->SetCurSel(type);
    m_nTemplate = MapPosition(type);
    ApplyTemplate(m_nTemplate);

    for (const SpinRange& r : kSpins)
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(r.spin))) spin->SetRange32(r.low, r.high);
    // Title and composer come from the existing score, so they are shown but cannot be edited
    // here, and the tempo button is closed as well. If a text resource is missing, the dialog
    // keeps the wording it has.
    if (!m_bNewScore) {
        for (int id : {kTitle, kComposer, kTempoButton})
            if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
        if (auto caption = ly::LoadStringById(kNewPartCaptionText)) SetWindowText(caption->c_str());
        if (auto label = ly::LoadStringById(kTypeInPartText)) SetDlgItemText(kTypeLabel, label->c_str());
    }
    // The base class ran before the type was applied, so the fields must be shown again with the
    // new values.
    UpdateData(FALSE);
    return TRUE;
}

// Reads the controls directly instead of through UpdateData(TRUE), which would also check the
// numbers and could stop a change of type over a half-typed one.
void CNewEmfDlg::TakeTexts() {
    m_info.title = ControlText(*this, kTitle);
    m_info.composer = ControlText(*this, kComposer);
    m_info.partName = ControlText(*this, kPartName);
    m_info.showTitle = IsDlgButtonChecked(kShowTitle) ? 1 : 0;
    m_info.showComposer = IsDlgButtonChecked(kShowComposer) ? 1 : 0;
    m_info.insertClefs = IsDlgButtonChecked(kClefBox) ? 1 : 0;
}

void CNewEmfDlg::OnSystemTypeChange() {
    auto* list = static_cast<CListBox*>(GetDlgItem(kTypeList));
    if (!list || list->GetCurSel() < 0) return;
    // Must precede UpdateData(FALSE) below, which would otherwise overwrite what the user has
    // typed with the older texts in m_info.
    TakeTexts();
    const int index = MapPosition(list->GetCurSel());
    // The template's index, not the list position: a New Part list is a shorter one.
    StoreSetting(kSystemTypeSetting, index);
    ApplyTemplate(index);
    // Reads the last accepted custom numbers again, so custom values edited but not accepted are
    // lost when the user switches to another type and back.
    if (index == CustomIndex()) LoadCustomSettings();
    UpdateData(FALSE);
}

void CNewEmfDlg::OnTempo() {
    CTempoDlg tempo(this);
    tempo.m_nBeatUnit = m_info.beatUnit;
    tempo.m_nDots = m_info.dots;
    tempo.m_nTempo = m_info.tempo;
    // The tempo dialog works on copies, so cancelling leaves the three tempo fields as they were.
    if (tempo.DoModal() == IDCANCEL) return;
    m_info.beatUnit = tempo.m_nBeatUnit;
    m_info.dots = tempo.m_nDots;
    m_info.tempo = tempo.m_nTempo;
}

void CNewEmfDlg::OnPageSetup() {
    CDialogDocumentPageSetup setup(this);
    // The setup dialog edits its own copy, which replaces ours only after OK.
    setup.pageSetup = m_pageSetup;
    setup.partCount = 1;
    if (setup.DoModal() == IDOK) m_pageSetup = setup.pageSetup;
}

void CNewEmfDlg::OnOK() {
    // If a number is refused, the dialog stays open and nothing below is written or stored.
    if (!UpdateData(TRUE)) return;
    if (m_nTemplate == CustomIndex()) {
        const int staves = m_info.stavesPerSystem;
        m_setup.staffCount = static_cast<std::int16_t>(staves);
        m_setup.header = static_cast<std::int16_t>(m_info.systemCount);
        m_setup.thirdValue = static_cast<std::int16_t>(m_info.measuresInSystem);
        // The counterpart of the reading in ApplyTemplate: with 3 staves, entries 0 and 1 get the
        // staff spacing and entry 2 the system spacing. The checked ranges fit the narrow fields,
        // as spacings reach 1200 at most and line spacing 180. The entries' other values stay as
        // the template left them.
        for (int i = 0; i < staves; ++i) {
            StaffSetupEntry& e = m_setup.entries[i];
            e.setting =
                static_cast<std::int16_t>(i + 1 < staves ? m_info.staffSpacing : m_info.systemSpacing);
            e.small = static_cast<std::uint8_t>(i);
            e.smallThird = static_cast<std::uint8_t>(m_info.lineSpacing);
        }
        StoreSetting(kCustomStavesSetting, m_info.stavesPerSystem);
        StoreSetting(kCustomSystemsSetting, m_info.systemCount);
        StoreSetting(kCustomMeasuresSetting, m_info.measuresInSystem);
        StoreSetting(kCustomStaffSpacingSetting, m_info.staffSpacing);
        StoreSetting(kCustomSystemSpacingSetting, m_info.systemSpacing);
        StoreSetting(kCustomLineSpacingSetting, m_info.lineSpacing);
    }
    // Set for a new part only; in New Score mode m_info.systemType is left untouched.
    if (!m_bNewScore) m_info.systemType = m_nTemplate;
    CDialog::OnOK();
}
