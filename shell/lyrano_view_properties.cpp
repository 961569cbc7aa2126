// The property dialogs of the symbols, run for the editor's properties mode: each request fills
// its dialog, and after OK the dialog's answers go back into it.
#include "dialogs/arpeggio_prop_dialog.h"
#include "dialogs/barline_prop_dialog.h"
#include "dialogs/dyna_prop_dialog.h"
#include "dialogs/key_signature_prop_dialog.h"
#include "dialogs/staff_prop_dialog.h"
#include "dialogs/stem_prop_dialog.h"
#include "dialogs/time_signature_prop_dialog.h"
#include "dialogs/trill_prop_dialog.h"
#include "dialogs/tuplet_prop_dialog.h"
#include "shell/lyrano_view.h"

namespace {

// The note request's tabs as the dialog's kinds.
constexpr int kTabKind[CLyrano4View::NoteRequest::kTabs] = {CStemPropDlg::kFermata, CStemPropDlg::kAccents,
                                                            CStemPropDlg::kStaccato, CStemPropDlg::kTenuto};

}  // namespace

// The request is both input and output. Its values are copied into the dialog, and they are copied
// back after the DoModal test, so any answer but IDOK returns false and leaves the request as it
// was. The other Run methods here keep the same rule, and a new field must be read back below that
// test too.
bool CLyrano4View::RunTwoSliderDialog(TwoSliderRequest& request) {
    CDynaChunkPropDlg dialog(this);
    dialog.m_strTitle = request.title;
    dialog.m_strRow1 = request.label[0];
    dialog.m_strRow2 = request.label[1];
    // One minimum and one maximum serve both rows; there is no separate range for the second
    // slider.
    dialog.m_nMinimum = request.minimum;
    dialog.m_nMaximum = request.maximum;
    dialog.m_bHideRow1 = request.hidden[0];
    dialog.m_bHideRow2 = request.hidden[1];
    dialog.m_nValue1 = request.value[0];
    dialog.m_nValue2 = request.value[1];
    // The sense is turned round here: the request says whether the check box is shown, the dialog
    // whether it is left out.
    dialog.m_bNoNoneBox = !request.checkShown;
    // An empty text leaves the caption the dialog was constructed with.
    if (!request.checkText.empty()) dialog.m_strNoneText = request.checkText;
    dialog.m_bNone = request.checked ? 1 : 0;
    dialog.m_strApplyToAllText = request.applyToAllText;
    dialog.m_bApplyToAll = request.applyToAll ? 1 : 0;
    // Two sets of defaults go in: the user's own, which include the check box, and the factory
    // values, which cover the two sliders alone. Neither is read back.
    dialog.m_nDefault1 = request.userDefault[0];
    dialog.m_nDefault2 = request.userDefault[1];
    dialog.m_bNoneDefault = request.userDefaultChecked ? 1 : 0;
    dialog.m_nReset1 = request.factoryDefault[0];
    dialog.m_nReset2 = request.factoryDefault[1];
    // One linking value becomes two flags. Rising sets the first, falling the second, and any
    // other value leaves both off, so the sliders are not tied to each other.
    dialog.m_bKeepIncreasing = request.linking == TwoSliderRequest::kLinkRising;
    dialog.m_bKeepDecreasing = request.linking == TwoSliderRequest::kLinkFalling;
    dialog.m_bShowName = request.nameShown;
    dialog.m_strName = request.name;
    if (dialog.DoModal() != IDOK) return false;
    request.value[0] = dialog.m_nValue1;
    request.value[1] = dialog.m_nValue2;
    request.checked = dialog.m_bNone != 0;
    request.applyToAll = dialog.m_bApplyToAll != 0;
    // futureFiles and reset are answers only: what the request held in them before is not shown in
    // the dialog, and OK overwrites it.
    request.futureFiles = dialog.m_bFutureFiles != 0;
    request.reset = dialog.m_bResetPressed;
    request.name = dialog.m_strName;
    return true;
}

// The request keeps the style as flags, while the dialog works with a type. The current style and
// the user's default go through the same conversion, so the two can be compared as types.
bool CLyrano4View::RunArpeggioDialog(ArpeggioRequest& request) {
    CArpeggioPropDlg dialog(this);
    dialog.m_nType = CArpeggioPropDlg::SetTypeFromFlags(request.style);
    dialog.m_nDefaultType = CArpeggioPropDlg::SetTypeFromFlags(request.userDefault);
    dialog.m_bApplyToAll = request.applyToAll ? 1 : 0;
    if (dialog.DoModal() != IDOK) return false;
    // The flags are built anew from the chosen type; the old style is not merged in.
    request.style = CArpeggioPropDlg::GetTypeFlags(dialog.m_nType);
    request.applyToAll = dialog.m_bApplyToAll != 0;
    request.futureFiles = dialog.m_bFutureFiles != 0;
    request.reset = dialog.m_bResetPressed;
    return true;
}

// The level needs no conversion in either direction. userDefault goes in and is not changed by OK.
bool CLyrano4View::RunTrillDialog(TrillRequest& request) {
    CTrillPropDlg dialog(this);
    dialog.m_nLevel = request.level;
    dialog.m_nDefaultLevel = request.userDefault;
    dialog.m_bApplyToAll = request.applyToAll ? 1 : 0;
    if (dialog.DoModal() != IDOK) return false;
    request.level = dialog.m_nLevel;
    request.applyToAll = dialog.m_bApplyToAll != 0;
    request.futureFiles = dialog.m_bFutureFiles != 0;
    request.reset = dialog.m_bResetPressed;
    return true;
}

bool CLyrano4View::RunNoteDialog(NoteRequest& request) {
    CStemPropDlg dialog(this);
    dialog.m_nTypeIndex = request.typeIndex;
    dialog.m_nDots = request.dots;
    dialog.m_nHalfBeam = request.halfBeam;
    // A rest has no note head, so -1 stands in for its shape. The same test guards the way back: a
    // rest whose headShape is 2 is shown with -1 and still holds 2 after OK.
    dialog.m_nHeadShape = request.rest ? -1 : request.headShape;
    // In both ornament arrays index 0 is the one above and index 1 the one below.
    dialog.m_bUpShown = request.ornamentShown[0];
    dialog.m_bDownShown = request.ornamentShown[1];
    dialog.m_nUp = request.ornament[0];
    dialog.m_nDown = request.ornament[1];
    for (int t = 0; t < NoteRequest::kTabs; ++t) {
        // kTabKind translates the request's tab order into the dialog's: tab 0 is the fermata, tab
        // 1 the accents, tab 2 staccato and tab 3 tenuto. Both loops must use it, or one tab's
        // answer would land in another. Adding a tab means adding its kind there.
        CStemPropDlg::Tab& tab = dialog.m_tabs[std::size_t(kTabKind[t])];
        tab.present = request.tabs[t].shown;
        tab.value = request.tabs[t].value;
        tab.userDefault = request.tabs[t].userDefault;
        tab.applyToAll = request.tabs[t].applyToAll ? 1 : 0;
    }
    if (dialog.DoModal() != IDOK) return false;
    request.typeIndex = dialog.m_nTypeIndex;
    request.dots = dialog.m_nDots;
    request.halfBeam = dialog.m_nHalfBeam;
    if (!request.rest) request.headShape = dialog.m_nHeadShape;
    request.ornament[0] = dialog.m_nUp;
    request.ornament[1] = dialog.m_nDown;
    for (int t = 0; t < NoteRequest::kTabs; ++t) {
        const CStemPropDlg::Tab& tab = dialog.m_tabs[std::size_t(kTabKind[t])];
        NoteRequest::TabState& out = request.tabs[t];
        // A tab that was not shown keeps all its old state, including the changed flag.
        if (!out.shown) continue;
        // This must come before the next line overwrites out.value. Going from 3 to 4 counts as a
        // change, and so does leaving 3 with apply to all ticked, because other symbols may then
        // need the value. Ticking future files or pressing reset does not count by itself.
        out.changed = tab.value != out.value || tab.applyToAll != 0;
        out.value = tab.value;
        out.applyToAll = tab.applyToAll != 0;
        out.futureFiles = tab.futureFiles != 0;
        out.reset = tab.resetPressed;
    }
    return true;
}

// Index and courtesy setting come back together on OK, even if the user altered just one, so a
// caller that needs to know what changed has to compare with its own copy.
bool CLyrano4View::RunKeySignatureDialog(KeySignatureRequest& request) {
    CKeySignaturePropertiesDlg dialog(this);
    dialog.m_nIndex = request.index;
    dialog.m_bHideCourtesy = request.hideCourtesy ? 1 : 0;
    if (dialog.DoModal() != IDOK) return false;
    request.index = dialog.m_nIndex;
    request.hideCourtesy = dialog.m_bHideCourtesy != 0;
    return true;
}

bool CLyrano4View::RunTimeSignatureDialog(TimeSignatureRequest& request) {
    CTimeSignaturePropertiesDlg dialog(this);
    dialog.m_nNumerator = request.numerator;
    dialog.m_nDenominator = request.denominator;
    dialog.m_bHideCourtesy = request.hideCourtesy ? 1 : 0;
    if (dialog.DoModal() != IDOK) return false;
    // Numerator and denominator are taken over as a pair, so the request does not end up with one
    // new and one old number.
    request.numerator = dialog.m_nNumerator;
    request.denominator = dialog.m_nDenominator;
    request.hideCourtesy = dialog.m_bHideCourtesy != 0;
    return true;
}

bool CLyrano4View::RunBarlineDialog(BarlineRequest& request) {
    CBarlinePropertiesDlg dialog(this);
    dialog.m_nPlayback = request.playback;
    // The three enabled flags go in only. Playback, repeat and split are read back even when their
    // controls are disabled, so the request should hold the barline's present values on entry.
    dialog.m_bPlaybackEnabled = request.playbackEnabled;
    dialog.m_nLayout = request.layout;
    dialog.m_bInvisible = request.invisible ? 1 : 0;
    dialog.m_nRepeatIndex = request.repeatIndex;
    dialog.m_bRepeatEnabled = request.repeatEnabled;
    dialog.m_bSplit = request.split ? 1 : 0;
    dialog.m_bSplitEnabled = request.splitEnabled;
    if (dialog.DoModal() != IDOK) return false;
    request.playback = dialog.m_nPlayback;
    request.layout = dialog.m_nLayout;
    request.invisible = dialog.m_bInvisible != 0;
    request.repeatIndex = dialog.m_nRepeatIndex;
    request.split = dialog.m_bSplit != 0;
    return true;
}

bool CLyrano4View::RunStaffDialog(StaffRequest& request) {
    CStaffPropDlg dialog(this);
    // The name is for display: it is not read back, so OK cannot rename the staff. The same goes
    // for lineSpacingEnabled.
    dialog.m_strName = request.name;
    dialog.m_bVisibility = request.visibility ? 1 : 0;
    dialog.m_nShow = request.show;
    dialog.m_bLineSpacing = request.lineSpacing ? 1 : 0;
    dialog.m_bLineStaff = request.lineSpacingEnabled;
    dialog.m_bSetMeasures = request.setMeasures ? 1 : 0;
    dialog.m_nMeasures = request.measures;
    dialog.m_nScope = request.scope;
    if (dialog.DoModal() != IDOK) return false;
    request.visibility = dialog.m_bVisibility != 0;
    request.show = dialog.m_nShow;
    request.lineSpacing = dialog.m_bLineSpacing != 0;
    request.setMeasures = dialog.m_bSetMeasures != 0;
    // The measure count comes back whether or not setMeasures is ticked, so the two belong
    // together when the answer is applied.
    request.measures = dialog.m_nMeasures;
    request.scope = dialog.m_nScope;
    return true;
}

bool CLyrano4View::RunTupletDialog(TupletRequest& request) {
    CTupletPropertiesDlg dialog(this);
    dialog.m_nNumber = request.number;
    dialog.m_nRatio = request.ratio;
    dialog.m_bHideRatio = request.hideRatio ? 1 : 0;
    dialog.m_bHideSymbol = request.hideSymbol ? 1 : 0;
    // The text and the hiding each have a scope of their own, so one OK can apply the number to
    // one range and the hidden symbol to another.
    dialog.m_nTextScope = request.textScope;
    dialog.m_nHideScope = request.hideScope;
    if (dialog.DoModal() != IDOK) return false;
    request.number = dialog.m_nNumber;
    request.ratio = dialog.m_nRatio;
    request.hideRatio = dialog.m_bHideRatio != 0;
    request.hideSymbol = dialog.m_bHideSymbol != 0;
    request.textScope = dialog.m_nTextScope;
    request.hideScope = dialog.m_nHideScope;
    return true;
}
