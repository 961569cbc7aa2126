/*
 * Holds the limits of a transposition: whole score, selection or a range of bars, with a part and
 * a voice. The constructor takes the starting values from the editor and the selection, and
 * OnInitDialog fills the lists from them. After that, clicks go through OnRangeOrPartChange to
 * UpdateControls, which enables what fits the range, the part and the type chosen on the other
 * page. The pages reach each other through their Current functions.
 */
#include "dialogs/transpose_range_page.h"

#include <algorithm>
#include <climits>

#include "dialogs/combo_rows.h"
#include "dialogs/transpose_type_page.h"
#include "dialogs/transposer.h"
#include "drawing/line_staff.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/ddx.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system_manager.h"

namespace {

// Holds the page constructed last, or null once that page is gone.
CTransposeRangePage*& LivePage() {
    static CTransposeRangePage* page = nullptr;
    return page;
}

}  // namespace

CTransposeRangePage::CTransposeRangePage(CScoreEditor* editor, CScoreSelection* selection, bool hasSelection)
    : CPropertyPage(kTemplate), m_pEditor(editor), m_pSelection(hasSelection ? selection : nullptr) {
    LivePage() = this;
    m_bHasSelection = hasSelection && selection;
    CPart* part = editor ? editor->GetCurrentPart() : nullptr;
    if (CSystemManager* grid = part ? part->GetGrid() : nullptr) {
        // At least 1, so that the limits 1..count stay valid for a score without bars.
        m_nMeasureCount = std::max(1, grid->GetSystemCount());
        for (CStaff* staff : grid->GetStaves())
            m_staffNames.push_back(staff ? staff->GetName() : std::string());
    }
    if (m_bHasSelection) {
        m_nRange = 1;
        // Bar indexes count from 0 and the fields from 1, so bars 4 to 7 show as 5 to 8. INT_MAX
        // as first or a negative last means that there is no such bar, and the score's own limit
        // is used.
        const int first = m_pSelection->GetFirstBar();
        const int last = m_pSelection->GetLastBar();
        m_nFrom = first != INT_MAX ? first + 1 : 1;
        m_nThrough = last >= 0 ? last + 1 : m_nMeasureCount;
    } else {
        m_nRange = 0;
        m_nFrom = 1;
        m_nThrough = m_nMeasureCount;
    }
    for (int radio : {kEntireScore, kSelectedArea, kMeasures})
        MapControl(BN_CLICKED, radio, [this] { OnRangeOrPartChange(); });
    MapControl(CBN_SELCHANGE, kPartList, [this] { OnRangeOrPartChange(); });
}

CTransposeRangePage::~CTransposeRangePage() {
    // Clears the pointer only if it is still this page, so a page created later stays reachable.
    if (LivePage() == this) LivePage() = nullptr;
}

CTransposeRangePage* CTransposeRangePage::Current() { return LivePage(); }

// Row 0 of the part list is "All Parts", hence the + 1. Without a current row, or when it is not
// on a CStaff, the first part is taken.
int CTransposeRangePage::SelectCurrentStaff() {
    m_nPart = 1;
    LineStaff* row = m_pEditor ? m_pEditor->GetCurrentRow() : nullptr;
    if (auto* staff = row ? dynamic_cast<CStaff*>(row->GetStaff()) : nullptr)
        m_nPart = staff->GetStaffIndex() + 1;
    return m_nPart;
}

void CTransposeRangePage::DoDataExchange(CDataExchange* dx) {
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kFromSpin, m_fromSpin);
    DDX_Control(dx, kThroughSpin, m_throughSpin);
    // The radio buttons from kEntireScore on give 0, 1 or 2 for whole score, selection or bars.
    DDX_Radio(dx, kEntireScore, m_nRange);
    DDX_Text(dx, kFrom, m_nFrom);
    DDV_MinMaxInt(dx, m_nFrom, 1, m_nMeasureCount);
    DDX_Text(dx, kThrough, m_nThrough);
    // The lower limit is the first bar just read, so this must follow the exchange of m_nFrom:
    // from 5 in a score of 12 bars allows 5 to 12.
    DDV_MinMaxInt(dx, m_nThrough, m_nFrom, m_nMeasureCount);
    DDX_CBIndex(dx, kPartList, m_nPart);
    DDX_CBIndex(dx, kVoiceList, m_nVoice);
}

BOOL CTransposeRangePage::OnInitDialog() {
    // The lists are filled before the base call because its exchange selects rows by index. The
    // count check keeps a list that already has rows from getting them twice.
    if (auto* parts = static_cast<CComboBox*>(GetDlgItem(kPartList)); parts && parts->GetCount() == 0) {
        parts->AddString("All Parts");
        for (const std::string& name : m_staffNames) parts->AddString(name.c_str());
    }
    ly::FillComboOnce(*this, kVoiceList, {"All Voices", "Voice 1", "Voice 2", "Voice 3", "Voice 4"});
    // Row 0 comes on top of the staves, so three names allow 0 to 3.
    m_nPart = std::clamp(m_nPart, 0, static_cast<int>(m_staffNames.size()));
    CPropertyPage::OnInitDialog();
    if (m_fromSpin.m_hWnd) m_fromSpin.SetRange32(1, m_nMeasureCount);
    if (m_throughSpin.m_hWnd) m_throughSpin.SetRange32(1, m_nMeasureCount);
    UpdateControls();
    return TRUE;
}

// Shows m_nPart and m_nVoice again after a change from outside. Before the window exists there is
// nothing to do, as OnInitDialog will show them.
void CTransposeRangePage::Refresh() {
    if (!m_hWnd) return;
    m_nPart = std::clamp(m_nPart, 0, static_cast<int>(m_staffNames.size()));
    // The measures typed stay as they are.
    if (auto* parts = static_cast<CComboBox*>(GetDlgItem(kPartList))) parts->SetCurSel(m_nPart);
    if (auto* voices = static_cast<CComboBox*>(GetDlgItem(kVoiceList))) voices->SetCurSel(m_nVoice);
    UpdateControls();
}

void CTransposeRangePage::UpdateControls() {
    if (!m_hWnd) return;
    // Read from the buttons rather than m_nRange, which may lag behind what the user sees.
    const int range = IsDlgButtonChecked(kMeasures) ? 2 : IsDlgButtonChecked(kSelectedArea) ? 1 : 0;
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
    };
    for (int id : {kFrom, kFromSpin, kThrough, kThroughSpin}) enable(id, range == 2);
    enable(kSelectedArea, m_bHasSelection);
    // A selection brings its own measures, so the part list has no effect then.
    enable(kPartList, range != 1);
    auto* parts = static_cast<CComboBox*>(GetDlgItem(kPartList));
    auto* voices = static_cast<CComboBox*>(GetDlgItem(kVoiceList));
    CTransposeTypePage* type = CTransposeTypePage::Current();
    const bool oneStaff = parts && parts->GetCurSel() > 0;
    // A single voice can be chosen only for one part and a transposition by pitch. In other cases
    // the voice goes back to "All Voices", so that a disabled choice does not limit the result.
    const bool voiceChoice = oneStaff && type && type->GetTransposeType() == ly::kTransposePitch;
    enable(kVoiceList, voiceChoice);
    if (!voiceChoice && voices && voices->GetCurSel() != 0) {
        voices->SetCurSel(0);
        m_nVoice = 0;
    }
}

void CTransposeRangePage::OnRangeOrPartChange() {
    // With no row selected GetCurSel is negative and m_nPart keeps its value. Storing it here also
    // lets Refresh show the user's latest choice.
    if (auto* parts = static_cast<CComboBox*>(GetDlgItem(kPartList)); parts && parts->GetCurSel() >= 0)
        m_nPart = parts->GetCurSel();
    m_nRange = IsDlgButtonChecked(kMeasures) ? 2 : IsDlgButtonChecked(kSelectedArea) ? 1 : 0;
    UpdateControls();
}
