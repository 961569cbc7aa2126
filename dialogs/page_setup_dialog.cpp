/*
 * Lets the user choose layout kind, paper, orientation and page layouts, and maintains the library
 * those layouts come from. The combos hold the working state: a kind is read back by comparing the
 * selected text with the string table, so positions in the lists carry no meaning of their own. A
 * change of layout kind refills paper and orientation, then the list of matching library layouts,
 * then the button states, each step reading what the one before it left. Library changes stay in
 * memory, and pageSetup is written only by StoreChoices, which OK and Apply call before saving the
 * library.
 */
#include "dialogs/page_setup_dialog.h"

#include <vector>

#include "dialogs/page_template_dialog.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/ddx.h"
#include "platform/interaction.h"
#include "platform/stringtable.h"

namespace {

constexpr int kMinimizeBox = 1159;
constexpr int kAllPartsBox = 1158;
constexpr int kUnifyButton = 2012;
constexpr int kLayoutCombo = 2038;
constexpr int kPaperCombo = 2036;
constexpr int kOrientationCombo = 2055;
constexpr int kPaperGroup = 2064;
constexpr int kOrientationGroup = 2074;
constexpr int kLayoutsGroup = 2066;
constexpr int kAvailableGroup = 2065;
constexpr int kAvailableList = 2056;
constexpr int kAddButton = 2060;
constexpr int kEditButton = 2061;
constexpr int kRemoveButton = 2062;
constexpr int kApplyButton = 3;
constexpr int kLayoutKindCount = 6;

// The page-layout pairs (label, combo) in the order of the fixed templates' preselection: front,
// centred, left, right; with the fixed template each combo stores.
struct LayoutPair {
    int label, combo, fixedTemplate;
};
constexpr LayoutPair kFront{2067, 2069, ly::kTemplateHeader};
constexpr LayoutPair kCentred{2068, 2049, ly::kTemplateCentred};
constexpr LayoutPair kLeftPage{2071, 2070, ly::kTemplateLeft};
constexpr LayoutPair kRightPage{2072, 2073, ly::kTemplateRight};
constexpr LayoutPair kPairs[] = {kFront, kCentred, kLeftPage, kRightPage};

// Indexed by layout kind: FillDocumentLayouts looks strings up by kind and CodeOf returns the
// position as the kind, so the order here has to follow the kind codes, not the string numbers
// (46032 stands at 5).
constexpr UINT kLayoutKindStrings[kLayoutKindCount] = {46000, 46001, 46002, 46003, 46004, 46032};
constexpr UINT kPaperStrings[4] = {46008, 46007, 46009, 46021};  // Letter, A4, Legal, Custom
constexpr UINT kOrientationStrings[2] = {46005, 46006};
// Headings of the list of available layouts, indexed by paper kind in step with kPaperStrings.
constexpr UINT kAvailableStrings[4] = {46023, 46022, 46024, 46025};
constexpr UINT kSeparatorString = 46036;
constexpr UINT kCaptionString = 46027;
constexpr UINT kRemoveQuestion = 46026;
constexpr UINT kNewLayoutString = 46034;
// Receives the position in the paper combo, not the paper kind: A4 is added to the combo first
// although its kind is 1.
constexpr std::int32_t kPaperIndexSetting = 1536;

// An id without a string gives empty text rather than an error.
std::string Text(UINT id) { return ly::LoadStringById(id).value_or(""); }

// The code whose string is TEXT, or -1.
template <std::size_t N>
int CodeOf(const UINT (&strings)[N], const std::string& text) {
    // A combo with no selection also reads as empty text; without this test it would match a
    // string that failed to load and pass for a real code.
    if (text.empty()) return -1;
    for (std::size_t i = 0; i < N; ++i)
        if (Text(strings[i]) == text) return static_cast<int>(i);
    return -1;
}

// Whether the layout kind shows the pair's label and combo.
bool Shown(const LayoutPair& pair, int layout) {
    // Loose leaf shows only the centred pair, facing the left and right ones; the header variants
    // add the front pair to these. Kinds not named here, and -1 for no choice, show none.
    if (pair.combo == kFront.combo)
        return layout == ly::kLayoutLooseLeafHeader || layout == ly::kLayoutFacingHeader;
    if (pair.combo == kCentred.combo)
        return layout == ly::kLayoutLooseLeaf || layout == ly::kLayoutLooseLeafHeader;
    return layout == ly::kLayoutFacing || layout == ly::kLayoutFacingHeader;
}

// Without program settings the result is 0, which FillPaperAndOrientation takes as the first paper
// and the first orientation of the string tables.
std::int32_t ProgramSetting(std::int32_t id) {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetPreferenceInt(id) : 0;
}

}  // namespace

CDialogDocumentPageSetup::CDialogDocumentPageSetup(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(CBN_SELCHANGE, kLayoutCombo, [this] { OnLayoutChange(); });
    MapControl(CBN_SELCHANGE, kPaperCombo, [this] { OnPaperOrOrientationChange(); });
    MapControl(CBN_SELCHANGE, kOrientationCombo, [this] { OnPaperOrOrientationChange(); });
    MapControl(LBN_SELCHANGE, kAvailableList, [this] { UpdateButtons(); });
    MapCommand(kAddButton, [this] { OnAdd(); });
    MapCommand(kEditButton, [this] { OnEdit(); });
    MapCommand(kRemoveButton, [this] { OnRemove(); });
    MapCommand(kApplyButton, [this] { OnApply(); });
}

void CDialogDocumentPageSetup::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The check boxes live in the public members only after an exchange, so the members are
    // current for the caller once the dialog has read them back.
    DDX_Check(dx, kAllPartsBox, allParts);
    DDX_Check(dx, kMinimizeBox, minimizeReformatting);
}

// ---------------------------------------------------------------- combo and list helpers

namespace {

int Count(HWND dialog, int id, bool list = false) {
    return static_cast<int>(::SendDlgItemMessage(dialog, id, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
}

// With nothing selected, both control types answer -1, which ItemText turns into empty text.
int Selection(HWND dialog, int id, bool list = false) {
    return static_cast<int>(::SendDlgItemMessage(dialog, id, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

// Selecting by message raises no CBN_SELCHANGE or LBN_SELCHANGE, so the handlers do not run and
// callers refresh dependent controls themselves. Index -1 clears the selection.
void Select(HWND dialog, int id, int index, bool list = false) {
    ::SendDlgItemMessage(dialog, id, list ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string ItemText(HWND dialog, int id, int index, bool list = false) {
    if (index < 0) return {};
    // The length excludes the terminator, hence the extra byte below: "A4" reports 2 and gets a
    // buffer of 3. An error (-1) and an empty item both end as empty text.
    const auto length = ::SendDlgItemMessage(dialog, id, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, index, 0);
    if (length <= 0) return {};
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    ::SendDlgItemMessage(dialog, id, list ? LB_GETTEXT : CB_GETLBTEXT, index,
                         reinterpret_cast<LPARAM>(text.data()));
    // Copies up to the first terminator, so a reported length greater than the real one adds
    // nothing to the result.
    return text.data();
}

std::string SelectedText(HWND dialog, int id, bool list = false) {
    return ItemText(dialog, id, Selection(dialog, id, list), list);
}

// Compares whole strings exactly, where the controls' own find messages accept a prefix and ignore
// case. The -1 for no match can go straight to Select, which then clears the selection.
int Find(HWND dialog, int id, const std::string& text, bool list = false) {
    const int n = Count(dialog, id, list);
    for (int i = 0; i < n; ++i)
        if (ItemText(dialog, id, i, list) == text) return i;
    return -1;
}

void Add(HWND dialog, int id, const std::string& text, bool list = false) {
    ::SendDlgItemMessage(dialog, id, list ? LB_ADDSTRING : CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(text.c_str()));
}

void Empty(HWND dialog, int id, bool list = false) {
    ::SendDlgItemMessage(dialog, id, list ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
}

}  // namespace

// The separator line is in none of the kind strings, so it gives -1 like an empty selection.
int CDialogDocumentPageSetup::ChosenLayoutKind() const {
    return CodeOf(kLayoutKindStrings, SelectedText(m_hWnd, kLayoutCombo));
}

int CDialogDocumentPageSetup::ChosenPaperKind() const {
    return CodeOf(kPaperStrings, SelectedText(m_hWnd, kPaperCombo));
}

int CDialogDocumentPageSetup::ChosenOrientation() const {
    return CodeOf(kOrientationStrings, SelectedText(m_hWnd, kOrientationCombo));
}

// ---------------------------------------------------------------- opening

BOOL CDialogDocumentPageSetup::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(Text(kCaptionString).c_str());
    if (CWnd* box = GetDlgItem(kAllPartsBox)) box->ShowWindow(partCount > 1 ? SW_SHOW : SW_HIDE);
    static constexpr struct {
        int id;
        UINT text;
    } kCaptions[] = {
        {2063, 46017},         {kPaperGroup, 46018},    {kLayoutsGroup, 46020},   {kAvailableGroup, 46019},
        {kFront.label, 46013}, {kCentred.label, 46014}, {kLeftPage.label, 46015}, {kRightPage.label, 46016}};
    for (const auto& caption : kCaptions) SetDlgItemText(caption.id, Text(caption.text).c_str());
    // The layout combo and the library must both be filled before OnLayoutChange, which reads the
    // chosen kind from the one and the matching layouts from the other.
    FillDocumentLayouts();
    library_.LoadPageLibrary();
    OnLayoutChange();
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetPreferenceInt(kPaperIndexSetting, Selection(m_hWnd, kPaperCombo));
    // Replaces the default choices made by FillAvailableLayouts with the templates stored in
    // pageSetup, so it has to follow OnLayoutChange. A stored template whose description is not
    // among the layouts for the current paper and orientation leaves its combo without a
    // selection.
    for (const LayoutPair& pair : kPairs) {
        const int index =
            Find(m_hWnd, pair.combo, pageSetup.GetTemplate(pair.fixedTemplate).GetDescription());
        Select(m_hWnd, pair.combo, index);
    }
    UpdateButtons();
    return TRUE;
}

void CDialogDocumentPageSetup::FillDocumentLayouts() {
    Empty(m_hWnd, kLayoutCombo);
    // The first two kinds are offered only where there are recognised pages. They shift the rest:
    // loose leaf is added at position 3 with them and at 0 without, which is why the selection
    // below goes by text.
    if (!pageSetup.GetPages().empty()) {
        Add(m_hWnd, kLayoutCombo, Text(kLayoutKindStrings[ly::kLayoutFromRecognition]));
        Add(m_hWnd, kLayoutCombo, Text(kLayoutKindStrings[ly::kLayoutCentredOnPaper]));
        Add(m_hWnd, kLayoutCombo, Text(kSeparatorString));
    }
    for (int kind = ly::kLayoutLooseLeaf; kind <= ly::kLayoutFacingHeader; ++kind)
        Add(m_hWnd, kLayoutCombo, Text(kLayoutKindStrings[kind]));
    const int kind = pageSetup.GetLayoutMode();
    // The mode is range-checked before it indexes the strings. A mode that is valid but not
    // offered, such as the recognised layout without pages, is not found and leaves the combo
    // blank.
    if (kind >= 0 && kind < kLayoutKindCount)
        Select(m_hWnd, kLayoutCombo, Find(m_hWnd, kLayoutCombo, Text(kLayoutKindStrings[kind])));
}

// ---------------------------------------------------------------- layout, paper, orientation

void CDialogDocumentPageSetup::OnLayoutChange() {
    // The separator is no choice of its own. It is present only together with the recognised
    // layout, so position 0 is that kind; the move comes first because the steps below read the
    // chosen kind.
    if (SelectedText(m_hWnd, kLayoutCombo) == Text(kSeparatorString)) Select(m_hWnd, kLayoutCombo, 0);
    FillPaperAndOrientation();
    ShowLayoutControls();
    FillAvailableLayouts();
    // Comes last: ShowLayoutControls enables Add, Edit and Remove by layout kind alone, and
    // FillAvailableLayouts drops the list selection, so only now can the final button states be
    // worked out.
    UpdateButtons();
}

void CDialogDocumentPageSetup::FillPaperAndOrientation() {
    const int layout = ChosenLayoutKind();
    // The user's current choice survives a change of layout where the new lists offer it.
    int paper = ChosenPaperKind();
    int orientation = ChosenOrientation();
    // Falls back from the combo to pageSetup and then to the program setting. At opening the combo
    // is still empty, so the stored paper decides; orientation below goes the same way.
    if (paper < 0) {
        paper = pageSetup.GetPaperType();
        if (paper == ly::kPaperUnset) paper = ProgramSetting(ly::kDefaultPageTypeSetting);
    }
    if (orientation < 0) {
        orientation = pageSetup.GetOrientation();
        if (orientation == ly::kOrientationUnset)
            orientation = ProgramSetting(ly::kDefaultOrientationSetting);
    }
    // Only after both choices have been read above, since emptying the combos loses them.
    Empty(m_hWnd, kPaperCombo);
    Empty(m_hWnd, kOrientationCombo);
    // Both combos stay empty for the recognised layout, so the chosen paper and orientation read
    // as -1 and StoreChoices keeps the stored ones.
    if (layout == ly::kLayoutFromRecognition) return;
    for (int kind : {ly::kPaperA4, ly::kPaperLetter, ly::kPaperLegal})
        Add(m_hWnd, kPaperCombo, Text(kPaperStrings[kind]));
    // Custom is not offered when centring on paper. Switching there with Custom selected finds no
    // such entry and leaves the paper combo blank.
    if (layout != ly::kLayoutCentredOnPaper) Add(m_hWnd, kPaperCombo, Text(kPaperStrings[ly::kPaperCustom]));
    for (UINT text : kOrientationStrings) Add(m_hWnd, kOrientationCombo, Text(text));
    SelectPaperAndOrientation(paper, orientation);
}

// The values may come from a setting or a stored page setup, so they are checked before indexing
// the strings. One that is out of range or not in the list clears its combo.
void CDialogDocumentPageSetup::SelectPaperAndOrientation(int paper, int orientation) {
    Select(
        m_hWnd, kPaperCombo,
        paper >= 0 && paper <= ly::kPaperCustom ? Find(m_hWnd, kPaperCombo, Text(kPaperStrings[paper])) : -1);
    Select(m_hWnd, kOrientationCombo,
           orientation == 0 || orientation == 1
               ? Find(m_hWnd, kOrientationCombo, Text(kOrientationStrings[orientation]))
               : -1);
}

void CDialogDocumentPageSetup::ShowLayoutControls() {
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
    };
    auto show = [this](const LayoutPair& pair, bool on) {
        for (int id : {pair.label, pair.combo})
            if (CWnd* control = GetDlgItem(id)) control->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    if (CWnd* unify = GetDlgItem(kUnifyButton)) unify->ShowWindow(SW_HIDE);
    const int layout = ChosenLayoutKind();
    const bool recognised = layout == ly::kLayoutFromRecognition;
    const bool centred = layout == ly::kLayoutCentredOnPaper;
    for (int id : {kPaperCombo, kOrientationCombo, kPaperGroup, kOrientationGroup}) enable(id, !recognised);
    enable(kLayoutsGroup, !recognised && !centred);
    // Only a first pass for the three buttons; UpdateButtons narrows it by selection and library
    // size.
    for (int id : {kAvailableGroup, kAvailableList, kAddButton, kEditButton, kRemoveButton})
        enable(id, !recognised && !centred);
    for (const LayoutPair& pair : kPairs) show(pair, Shown(pair, layout));
}

void CDialogDocumentPageSetup::OnPaperOrOrientationChange() {
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetPreferenceInt(kPaperIndexSetting, Selection(m_hWnd, kPaperCombo));
    FillAvailableLayouts();
    UpdateButtons();
}

void CDialogDocumentPageSetup::FillAvailableLayouts() {
    // Emptied before the tests below, so a layout kind that takes no library layouts leaves
    // nothing from the previous one behind.
    Empty(m_hWnd, kAvailableList, true);
    for (const LayoutPair& pair : kPairs) Empty(m_hWnd, pair.combo);
    const int layout = ChosenLayoutKind();
    const int paper = ChosenPaperKind();
    const int orientation = ChosenOrientation();
    if (layout < 0 || layout == ly::kLayoutFromRecognition || layout == ly::kLayoutCentredOnPaper ||
        paper < 0 || orientation < 0)
        return;
    SetDlgItemText(kAvailableGroup, Text(kAvailableStrings[paper]).c_str());
    for (const PageTemplate& t : library_.GetLayouts()) {
        // Only layouts for exactly this paper and orientation are offered. The list and the four
        // combos receive the same names in the same order.
        if (t.paperType != paper || t.orientation != orientation) continue;
        const std::string name = t.GetDescription();
        Add(m_hWnd, kAvailableList, name, true);
        for (const LayoutPair& pair : kPairs) Add(m_hWnd, pair.combo, name);
    }
    // Front the first, centred the second, left the third, right the fourth (else the first).
    int preferred = 0;
    for (const LayoutPair& pair : kPairs) {
        const int count = Count(m_hWnd, pair.combo);
        // With three matches, front, centred and left take 0, 1 and 2, while the right page's 3 is
        // past the end and becomes 0. Hidden combos are preselected too; StoreChoices passes over
        // them.
        if (count > 0) Select(m_hWnd, pair.combo, preferred < count ? preferred : 0);
        ++preferred;
    }
}

void CDialogDocumentPageSetup::UpdateButtons() {
    const int layout = ChosenLayoutKind();
    const bool listUsed =
        layout >= 0 && layout != ly::kLayoutFromRecognition && layout != ly::kLayoutCentredOnPaper;
    const int selected = Selection(m_hWnd, kAvailableList, true);
    // The first four list positions can be edited or removed only for Custom paper. With Letter
    // chosen, position 3 leaves both buttons off and position 4 turns them on; with Custom,
    // position 0 is enough.
    const bool editable =
        listUsed && selected >= 0 && (selected > 3 || ChosenPaperKind() == ly::kPaperCustom);
    if (CWnd* button = GetDlgItem(kEditButton)) button->EnableWindow(editable);
    if (CWnd* button = GetDlgItem(kRemoveButton)) button->EnableWindow(editable);
    // The file counts its layouts in one byte: a full library takes no more.
    if (CWnd* button = GetDlgItem(kAddButton)) button->EnableWindow(listUsed && !library_.IsFull());
}

// ---------------------------------------------------------------- the library

std::string CDialogDocumentPageSetup::SelectedLayoutName() const {
    return SelectedText(m_hWnd, kAvailableList, true);
}

void CDialogDocumentPageSetup::OnAdd() {
    if (library_.IsFull()) return;
    const int paper = ChosenPaperKind();
    const int orientation = ChosenOrientation();
    CPageTemplateSettings settings(this);
    settings.pageTemplate.SetDefaults();
    // A blank combo's -1 is replaced before the narrowing, which would otherwise turn it into 255.
    settings.pageTemplate.SetPaper(std::uint8_t(paper >= 0 ? paper : ly::kPaperLetter),
                                   std::uint8_t(orientation >= 0 ? orientation : ly::kPortrait));
    settings.pageTemplate.name = Text(kNewLayoutString);
    // The combos follow the new layout's paper, or the refill would filter it out: a Legal layout
    // added while Letter is chosen switches the list to Legal. If the library refuses the layout,
    // they stay as they are.
    if (settings.DoModal() == IDOK && library_.Add(settings.pageTemplate))
        SelectPaperAndOrientation(settings.pageTemplate.paperType, settings.pageTemplate.orientation);
    FillAvailableLayouts();
    UpdateButtons();
}

void CDialogDocumentPageSetup::OnEdit() {
    PageTemplate* layout = library_.FindByDisplayName(SelectedLayoutName());
    if (!layout) return;
    CPageTemplateSettings settings(this);
    // The dialog works on a copy, so the library entry changes only on OK. The pointer is kept
    // across the modal dialog, so nothing may alter the library's storage meanwhile.
    settings.pageTemplate = *layout;
    if (settings.DoModal() == IDOK) {
        *layout = settings.pageTemplate;
        SelectPaperAndOrientation(layout->paperType, layout->orientation);
    }
    FillAvailableLayouts();
    UpdateButtons();
}

void CDialogDocumentPageSetup::OnRemove() {
    const std::string name = SelectedLayoutName();
    const PageTemplate* layout = library_.FindByDisplayName(name);
    if (!layout) return;
    CString question;
    // The loaded question is itself the format string, with the layout's name as its one argument.
    question.Format(Text(kRemoveQuestion).c_str(), name.c_str());
    if (::MessageBox(m_hWnd, question.c_str(), Text(kCaptionString).c_str(), MB_OKCANCEL | MB_ICONQUESTION) ==
        IDOK) {
        // Copied because layout points into the library: the value to compare with must not lie in
        // the storage that is being changed.
        const PageTemplate removed = *layout;
        library_.RemoveEqual(removed);
    }
    FillAvailableLayouts();
    UpdateButtons();
}

// ---------------------------------------------------------------- ending

void CDialogDocumentPageSetup::StoreChoices() {
    const int layout = ChosenLayoutKind();
    for (const LayoutPair& pair : kPairs) {
        // Templates of hidden pairs keep their stored value, even though their combos have a
        // selection.
        if (!Shown(pair, layout)) continue;
        if (const PageTemplate* chosen = library_.FindByDisplayName(SelectedText(m_hWnd, pair.combo)))
            pageSetup.SetTemplate(pair.fixedTemplate, *chosen);
    }
    if (layout >= 0) pageSetup.SetLayoutMode(layout);
    const int paper = ChosenPaperKind();
    const int orientation = ChosenOrientation();
    // A blank combo does not overwrite the stored paper or orientation.
    pageSetup.SetPaper(paper >= 0 ? paper : pageSetup.GetPaperType(),
                       orientation >= 0 ? orientation : pageSetup.GetOrientation());
}

void CDialogDocumentPageSetup::OnOK() {
    // The choices are read from the controls, so this precedes the base call that ends the dialog.
    StoreChoices();
    library_.SavePageLibrary();
    CDialog::OnOK();
}

void CDialogDocumentPageSetup::OnApply() {
    // Apply ends the dialog itself instead of going through CDialog::OnOK, so it fetches the check
    // boxes here; if that fails the dialog stays open and nothing is stored.
    if (!UpdateData(TRUE)) return;
    StoreChoices();
    library_.SavePageLibrary();
    EndDialog(kApplyResult);
}
