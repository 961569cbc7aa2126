/*
 * Carries the recognition options between the dialog's controls and the program settings. Opening
 * fills the lists, loads the settings, shows the controls and then greys out the dependent ones;
 * leaving by OK or by Cancel stores what the controls hold. No copy is kept in members, so the
 * controls must exist whenever options are loaded or stored. The steps are separate methods, which
 * lets a derived dialog with its own template show the same controls on a tab.
 */
#include "shell/recog_options_dialog.h"

#include <iterator>
#include <string>

#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/numbers.h"

namespace {

constexpr int kText = 1041;
constexpr int kChordNames = 1054;
constexpr int kOutsideLyrics = 1051;
constexpr int kTriplets = 1043;
constexpr int kImplied = 1050;
constexpr int kOssias = 1055;
constexpr int kEndings = 1044;
constexpr int kPedals = 1048;
constexpr int kBowings = 1049;
constexpr int kHeavyBeams = 1053;
constexpr int kHymnalFonts = 1046;
constexpr int kJoinVoices = 1138;
constexpr int kPartLinking = 1139;
constexpr int kFretboard = 1140;
constexpr int kJoinVoicesLabel = 1171;
constexpr int kPartLinkingLabel = 1172;
constexpr int kFretboardLabel = 1173;

constexpr std::int32_t kHeavyBeamsSetting = 521;
constexpr std::int32_t kHymnalFontsSetting = 520;
constexpr std::int32_t kJoinVoicesSetting = 525;
constexpr std::int32_t kPartLinkingSetting = 524;
constexpr std::int32_t kFretboardSetting = 513;
// "Within 1/8 of a notehead", shown every time.
constexpr int kJoinVoicesShown = 1;

// The check boxes read from their settings when shown.
struct CheckOption {
    int control;
    std::int32_t setting;
};
// Both directions of ExchangeOptions run over this table, so a new row is loaded and stored
// without further code; ShowOptions needs its control id as well.
constexpr CheckOption kKeptChecks[] = {{kText, 515},     {kChordNames, 528}, {kOutsideLyrics, 516},
                                       {kTriplets, 517}, {kImplied, 518},    {kOssias, 529},
                                       {kEndings, 514},  {kPedals, 522},     {kBowings, 523}};

// The position in the list is the stored value: 2 means within 1/4 of a notehead. Reordering the
// entries would change what stored settings mean.
const char* const kJoinVoicesItems[] = {"Never", "Within 1/8 of a notehead", "Within 1/4 of a notehead",
                                        "Within 1/2 of a notehead", "Within 3/4 of a notehead"};
// Stored by position as well.
const char* const kPartLinkingItems[] = {"Add new parts to top", "Add new parts to bottom"};
// Stored as the number in the text, not by position, so each entry has to begin with its number.
const char* const kFretboardItems[] = {"10 ", "8", "6", "5", "4"};

IPropertiesOwner* Settings() { return ly::GetWritableProgramSettings(); }

// Looks the item up before reading it; without an owner, a setting set or the item the answer is
// false.
bool SettingBool(std::int32_t id) {
    const IPropertiesOwner* settings = Settings();
    return settings && settings->GetSettingSet() && settings->GetSettingSet()->Find(id) &&
           settings->GetSettingBool(id);
}

}  // namespace

CRecogOpt::CRecogOpt(CWnd* parent) : CRecogOpt(kTemplate, parent) {}

// For derived dialogs with another template. The two boxes that others depend on refresh the
// enabling at each click.
CRecogOpt::CRecogOpt(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
    MapControl(BN_CLICKED, kText, [this] { UpdateOptionEnables(); });
    MapControl(BN_CLICKED, kTriplets, [this] { UpdateOptionEnables(); });
}

void CRecogOpt::FillCombos() {
    auto fill = [this](int id, const char* const* items, std::size_t count) {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
        // A list that already has entries is left alone, so a repeated call adds no duplicates.
        if (!combo || combo->GetCount() > 0) return;
        for (std::size_t i = 0; i < count; ++i) combo->AddString(items[i]);
    };
    fill(kJoinVoices, kJoinVoicesItems, std::size(kJoinVoicesItems));
    fill(kPartLinking, kPartLinkingItems, std::size(kPartLinkingItems));
    fill(kFretboard, kFretboardItems, std::size(kFretboardItems));
}

void CRecogOpt::ExchangeOptions(bool save) {
    IPropertiesOwner* settings = Settings();
    if (!settings || !m_hWnd) return;
    auto* joinVoices = static_cast<CComboBox*>(GetDlgItem(kJoinVoices));
    auto* partLinking = static_cast<CComboBox*>(GetDlgItem(kPartLinking));
    auto* fretboard = static_cast<CComboBox*>(GetDlgItem(kFretboard));
    // Read once for both directions: at 0 or less the fretboard list is neither shown a value nor
    // stored.
    const std::int32_t strings = ly::ProgramSettingIntOr(kFretboardSetting, 0);
    if (save) {
        for (const CheckOption& option : kKeptChecks)
            settings->SetSettingBool(option.setting, IsDlgButtonChecked(option.control) == BST_CHECKED);
        settings->SetSettingBool(kHeavyBeamsSetting, IsDlgButtonChecked(kHeavyBeams) == BST_CHECKED);
        settings->SetSettingBool(kHymnalFontsSetting, IsDlgButtonChecked(kHymnalFonts) == BST_CHECKED);
        // GetCurSel gives -1 when nothing is chosen; the test keeps that out of the settings.
        if (joinVoices && joinVoices->GetCurSel() >= 0)
            settings->SetSettingInt(kJoinVoicesSetting, joinVoices->GetCurSel());
        if (partLinking && partLinking->GetCurSel() >= 0)
            settings->SetSettingInt(kPartLinkingSetting, partLinking->GetCurSel());
        // Without a chosen number of strings the setting stays as it was.
        if (strings > 0 && fretboard && fretboard->GetCurSel() >= 0) {
            CString text;
            fretboard->GetLBText(fretboard->GetCurSel(), text);
            settings->SetSettingInt(kFretboardSetting, ly::AtoI(text.str()));
        }
        return;
    }
    for (const CheckOption& option : kKeptChecks)
        CheckDlgButton(option.control, SettingBool(option.setting) ? BST_CHECKED : BST_UNCHECKED);
    // These two boxes and the voice joining list open at fixed values whatever the settings hold.
    // Leaving the dialog then stores the values shown.
    CheckDlgButton(kHeavyBeams, BST_UNCHECKED);
    CheckDlgButton(kHymnalFonts, BST_UNCHECKED);
    if (joinVoices) joinVoices->SetCurSel(kJoinVoicesShown);
    if (partLinking) partLinking->SetCurSel(ly::ProgramSettingIntOr(kPartLinkingSetting, 0));
    if (fretboard && strings > 0) {
        // The entry whose number is the setting ("10 " holds 10 too).
        fretboard->SetCurSel(-1);
        // With 6 strings the third entry is chosen. A number that is not in the list, such as 7,
        // leaves no choice, and storing then keeps the setting.
        for (int i = 0; i < fretboard->GetCount(); ++i) {
            CString text;
            fretboard->GetLBText(i, text);
            if (ly::AtoI(text.str()) == strings) fretboard->SetCurSel(i);
        }
    }
}

// Works from the boxes as they stand, so it has to run after they are loaded. A greyed box keeps
// its check mark and is still stored.
void CRecogOpt::UpdateOptionEnables() {
    const bool text = IsDlgButtonChecked(kText) == BST_CHECKED;
    const bool triplets = IsDlgButtonChecked(kTriplets) == BST_CHECKED;
    if (CWnd* w = GetDlgItem(kImplied)) w->EnableWindow(triplets);
    if (CWnd* w = GetDlgItem(kOutsideLyrics)) w->EnableWindow(text);
    if (CWnd* w = GetDlgItem(kChordNames)) w->EnableWindow(text);
}

void CRecogOpt::ShowOptions(bool show) {
    const int ids[] = {kText,        kChordNames,      kOutsideLyrics, kTriplets,         kImplied,
                       kOssias,      kEndings,         kPedals,        kBowings,          kHeavyBeams,
                       kHymnalFonts, kJoinVoicesLabel, kJoinVoices,    kPartLinkingLabel, kPartLinking};
    for (int id : ids)
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // The fretboard has a second condition, so its label and list are kept out of the table above.
    const bool fretboard = show && ly::ProgramSettingIntOr(kFretboardSetting, 0) > 0;
    for (int id : {kFretboardLabel, kFretboard})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(fretboard ? SW_SHOW : SW_HIDE);
}

// The order matters: an entry can be selected only once the lists are filled, and the enabling
// depends on the loaded check marks.
BOOL CRecogOpt::OnInitDialog() {
    CDialog::OnInitDialog();
    FillCombos();
    ExchangeOptions(false);
    ShowOptions(true);
    UpdateOptionEnables();
    return TRUE;
}

// Stores before the base call ends the dialog, while the controls can still be read; OnCancel
// keeps the same order.
void CRecogOpt::OnOK() {
    ExchangeOptions(true);
    CDialog::OnOK();
}

void CRecogOpt::OnCancel() {
    ExchangeOptions(true);
    CDialog::OnCancel();
}
