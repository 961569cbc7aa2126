/*
 * Edits m_list, a list of drum entries over measure ranges, through a list box and two number
 * fields with spin buttons. A handler changes m_list, most then call RefreshEntries, which
 * rebuilds the list box, restores the selection in both places and ends in UpdateControls, which
 * fills the number fields. Filling them raises change notifications, so m_bShowing makes
 * OnBeginChange and OnEndChange ignore those. Measures are stored from 0 and shown from 1, hence
 * the + 1 and - 1 throughout. The style list is filled once and sorted through a callback into the
 * dialog.
 */
#include "dialogs/select_auto_drum_pattern.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ddx.h"
#include "platform/stringtable.h"
#include "score/part.h"
#include "score/score.h"

namespace {

// Highest start measure, as shown to the user, that an entry can be inserted at.
constexpr int kLastMeasure = 999;
// Tab stop of the entry list, in dialog units: the range, then the style.
int g_entryTabStop = 40;

std::string UpperCase(std::string text) {
    // The cast matters: toupper is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The list view's order, as the sort asks it of the dialog.
struct SortRequest {
    // Requests live on the caller's stack; that is enough because SortItems returns only when the
    // sort is done.
    const CSelectAutoDrumPtrn* dialog;
    int column;
};

int CompareRows(LPARAM first, LPARAM second, LPARAM request) {
    const auto* r = reinterpret_cast<const SortRequest*>(request);
    return r->dialog->CompareStyleItems(first, second, r->column);
}

}  // namespace

CSelectAutoDrumPtrn::CSelectAutoDrumPtrn(CScore* score, CWnd* parent)
    : CDialog(kTemplate, parent), m_pScore(score) {
    // The score's current part is preferred, then its first; the pointer stays null without a
    // score or parts.
    m_pPart = score ? score->GetCurrentPart() : nullptr;
    if (!m_pPart && score && score->GetPartCount() > 0) m_pPart = score->GetPart(0);
    MapControl(LBN_SETFOCUS, kEntries, [this] { SelectCurrentRow(); });
    MapControl(LBN_SELCHANGE, kEntries, [this] {
        SelectCurrentRow();
        UpdateControls();
    });
    MapControl(EN_CHANGE, kBegin, [this] { OnBeginChange(); });
    MapControl(EN_CHANGE, kEnd, [this] { OnEndChange(); });
    MapControl(BN_CLICKED, kInsert, [this] { OnInsert(); });
    MapControl(BN_CLICKED, kInsertSilents, [this] { OnInsertSilents(); });
    MapControl(BN_CLICKED, kSilence, [this] {
        m_list.SilenceSelected();
        RefreshEntries(0);
    });
    MapControl(BN_CLICKED, kDeleteAll, [this] {
        m_list.Reset();
        RefreshEntries(0);
    });
    MapControl(BN_CLICKED, kSwapPrevious, [this] {
        // The step makes the selection follow the moved entry to its new row. A swap that did not
        // happen leaves the list box alone.
        if (m_list.SwapWithPrevious()) RefreshEntries(-1);
    });
    MapControl(BN_CLICKED, kSwapNext, [this] {
        if (m_list.SwapWithNext()) RefreshEntries(+1);
    });
    MapControl(CBN_SELCHANGE, kParts, [this] { OnPartChange(); });
    MapNotify(LVN_COLUMNCLICK, kStyles,
              [this](NMHDR* header, LRESULT* result) { OnColumnClick(header, result); });
}

BOOL CSelectAutoDrumPtrn::OnInitDialog() {
    CDialog::OnInitDialog();
    m_styles.SubclassDlgItem(kStyles, this);
    m_entries.SubclassDlgItem(kEntries, this);
    m_parts.SubclassDlgItem(kParts, this);
    m_fromSpin.SubclassDlgItem(kFromSpin, this);
    m_beginSpin.SubclassDlgItem(kBeginSpin, this);
    m_endSpin.SubclassDlgItem(kEndSpin, this);
    FillStyles();
    // The stop has to be set before RefreshEntries adds rows that are laid out with it.
    m_entries.SetTabStops(1, &g_entryTabStop);
    m_fromSpin.SetRange32(1, kLastMeasure);
    m_fromSpin.SetPos32(1);
    SetDlgItemInt(kFrom, UINT(m_nFrom));
    m_list.Normalize(true);
    RefreshEntries(0);
    FillParts();
    // Set last, so that change notifications raised while the fields are being filled do not edit
    // the list.
    m_bInitialised = true;
    return TRUE;
}

void CSelectAutoDrumPtrn::FillStyles() {
    struct Column {
        UINT caption;
        int width;
        int format;
    };
    const Column columns[] = {{kPatternColumn, 130, LVCFMT_LEFT},
                              {kStyleColumn, 100, LVCFMT_CENTER},
                              {kBeatsColumn, 50, LVCFMT_CENTER},
                              {kMeasuresColumn, 58, LVCFMT_CENTER}};
    for (int i = 0; i < 4; ++i)
        m_styles.InsertColumn(i, ly::LoadStringById(columns[i].caption).value_or("").c_str(),
                              columns[i].format, columns[i].width, i);
    int number = 0;
    for (const std::string& file : CDrumData::ListStyleFiles()) {
        CDrumData style;
        style.SetNameFromFileName(file);
        // A style that cannot be read is listed without its values.
        const bool read = style.Load(false);
        // The returned row is used from here on, as the control decides where the item really
        // lands.
        const int row = m_styles.InsertItem(0, style.GetName().c_str());
        if (row < 0) continue;
        // The running number gives each row a unique value, by which CompareStyleItems finds it
        // again; sorting moves rows but leaves this value with them.
        m_styles.SetItemData(row, DWORD_PTR(number++));
        m_styles.SetItemText(row, 1, read ? GetStyleCategoryName(style.GetCategory()).c_str() : "?");
        m_styles.SetItemText(row, 2, read ? std::to_string(style.GetBeats()).c_str() : "?");
        m_styles.SetItemText(row, 3, read ? std::to_string(style.GetMeasures()).c_str() : "?");
    }
    SortRequest request{this, 0};
    m_styles.SortItems(&CompareRows, DWORD_PTR(&request));
}

void CSelectAutoDrumPtrn::FillParts() {
    const int parts = m_pScore ? m_pScore->GetPartCount() : 0;
    for (int i = 0; i < parts; ++i) {
        CPart* part = m_pScore->GetPart(i);
        CString text;
        if (part->GetName().empty())
            text.Format("%u", unsigned(i + 1));
        else
            text.Format("%u: %s", unsigned(i + 1), part->GetName().c_str());
        // The combo box may place the text elsewhere than at the end, so the part is attached to
        // the returned row. The box holds a plain pointer; the part still belongs to the score.
        const int row = m_parts.AddString(text.c_str());
        if (row < 0) continue;
        m_parts.SetItemDataPtr(row, part);
        if (part == m_pPart) m_parts.SetCurSel(row);
    }
    // With fewer than two parts there is nothing to choose, and m_pPart keeps the constructor's
    // choice.
    if (m_parts.GetCount() < 2) {
        m_parts.ShowWindow(SW_HIDE);
        if (CWnd* label = GetDlgItem(kPartsLabel)) label->ShowWindow(SW_HIDE);
    }
}

// The sort hands over item data, not row numbers, so both rows are looked up by that value first.
// If either is not found, the two count as equal.
int CSelectAutoDrumPtrn::CompareStyleItems(LPARAM first, LPARAM second, int column) const {
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = first;
    const int a = m_styles.FindItem(&find);
    find.lParam = second;
    const int b = m_styles.FindItem(&find);
    if (a < 0 || b < 0) return 0;
    const std::string ta = UpperCase(m_styles.GetItemText(a, column).Left(260).c_str());
    const std::string tb = UpperCase(m_styles.GetItemText(b, column).Left(260).c_str());
    // Numbers are compared by value, since as text "12" would come before "4". The "?" of an
    // unreadable style converts to 0 and so sorts ahead of positive values.
    if (column >= 2) {
        const long va = std::atol(ta.c_str()), vb = std::atol(tb.c_str());
        return va < vb ? -1 : (va > vb ? 1 : 0);
    }
    const int c = std::string_view(ta).compare(tb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void CSelectAutoDrumPtrn::OnColumnClick(NMHDR* header, LRESULT* result) {
    const auto* list = reinterpret_cast<const NMLISTVIEW*>(header);
    // The column is limited to the four that exist. The order is always ascending, so a second
    // click on the same column does not reverse it.
    SortRequest request{this, std::clamp(list->iSubItem, 0, 3)};
    m_styles.SortItems(&CompareRows, DWORD_PTR(&request));
    *result = 1;
}

// ---------------------------------------------------------------- the entries

void CSelectAutoDrumPtrn::RefreshEntries(int step) {
    m_bShowing = true;
    // Read before ResetContent, which drops the selection; no selection counts as row 0.
    int row = std::max(m_entries.GetCurSel(), 0);
    m_entries.ResetContent();
    for (int i = 0; i < m_list.GetCount(); ++i) m_entries.AddString(m_list.GetEntry(i).FormatRange().c_str());
    // Limits the old row to the new list before the step is applied. From row 2 with step -1 the
    // choice is row 1; if one entry is left, the row becomes 0 and the clamp holds the result at
    // 0. An empty list also gives 0.
    row = std::min(row, m_entries.GetCount() - 1);
    const int chosen = std::clamp(row + step, 0, std::max(m_entries.GetCount() - 1, 0));
    m_entries.SetCurSel(chosen);
    m_list.Select(chosen);
    m_bShowing = false;
    UpdateControls();
}

void CSelectAutoDrumPtrn::SelectCurrentRow() { m_list.Select(m_entries.GetCurSel()); }

void CSelectAutoDrumPtrn::SelectEntryStartingAt(std::int32_t first) {
    // After Normalize the entry may sit in another row, so it is found by its first measure,
    // counted from 0. Without a match the selection stays where RefreshEntries put it.
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetEntry(i).GetFirst() == first) {
            m_entries.SetCurSel(i);
            m_list.Select(i);
            break;
        }
    UpdateControls();
}

void CSelectAutoDrumPtrn::UpdateControls() {
    // The flag is cleared at the end whatever it was before, so a caller that still needs it set
    // must not call this in between; RefreshEntries calls it last.
    m_bShowing = true;
    const CDrumData* selected = m_list.GetSelected();
    auto show = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on);
    };
    // A silent entry, like no entry at all, has no range to edit, so both fields are hidden and
    // their spin buttons disabled.
    if (!selected || selected->IsSilent()) {
        enable(kBeginSpin, false);
        enable(kEndSpin, false);
        show(kBegin, false);
        show(kEnd, false);
    } else {
        enable(kBeginSpin, true);
        show(kBegin, true);
        const std::int32_t lo = m_list.GetBeginLowerLimit(), hi = m_list.GetBeginUpperLimit();
        // The up arrow moves towards the earlier measure.
        m_beginSpin.SetRange32(hi + 1, lo + 1);
        if (selected->IsOpenEnded()) {
            enable(kEndSpin, false);
            show(kEnd, false);
        } else {
            enable(kEndSpin, true);
            show(kEnd, true);
            // The end may run from the entry's own first measure up to the upper limit, with the
            // bounds reversed as for the begin. The range is set before the position, which has to
            // lie within it.
            m_endSpin.SetRange32(hi + 1, selected->GetFirst() + 1);
            m_nEnd = selected->GetLast() + 1;
            SetDlgItemInt(kEnd, UINT(m_nEnd));
            m_endSpin.SetPos32(m_nEnd);
        }
        m_nBegin = selected->GetFirst() + 1;
        SetDlgItemInt(kBegin, UINT(m_nBegin));
        m_beginSpin.SetPos32(m_nBegin);
    }
    enable(kSwapPrevious, selected && !m_list.IsFirstSelected());
    enable(kSwapNext, !m_list.IsLastSelected());
    m_bShowing = false;
}

bool CSelectAutoDrumPtrn::ReadNumber(int id, std::int32_t low, std::int32_t high, std::int32_t& value) const {
    BOOL typed = FALSE;
    const auto number = std::int32_t(GetDlgItemInt(id, &typed, TRUE));
    // The limits may come in either order. On failure value is left untouched, so callers must
    // test the result.
    if (!typed || number < std::min(low, high) || number > std::max(low, high)) return false;
    value = number;
    return true;
}

void CSelectAutoDrumPtrn::OnBeginChange() {
    CDrumData* selected = m_list.GetSelected();
    if (!m_bInitialised || m_bShowing || !selected || selected->IsSilent()) return;
    // Only a measure the limits allow moves the entry.
    std::int32_t begin = 0;
    // This runs at each keystroke: while 12 is being typed, the 1 is ignored if it lies below the
    // limit.
    if (!ReadNumber(kBegin, m_list.GetBeginLowerLimit() + 1, m_list.GetBeginUpperLimit() + 1, begin)) return;
    // An unchanged number stops here, which avoids rebuilding the list box for nothing.
    if (begin == selected->GetFirst() + 1) return;
    m_nBegin = begin;
    const bool last = m_list.IsLastSelected();
    selected->SetFirst(begin - 1);
    // Keeps the entry at least one measure long and moves the next one out of its way. Take an
    // entry on measures 5-8 (stored 4-7) whose neighbour starts at 9 (stored 8): typing 9, if
    // allowed, sets first to 8, raises last from 7 to 8 and moves the neighbour's start to stored
    // 9, measure 10.
    if (selected->GetLast() < begin - 1) selected->SetLast(begin - 1);
    if (!last && m_list.GetSelectedNext()->GetFirst() == begin - 1) m_list.GetSelectedNext()->SetFirst(begin);
    m_list.Normalize(true);
    RefreshEntries(0);
    SelectEntryStartingAt(begin - 1);
}

void CSelectAutoDrumPtrn::OnEndChange() {
    CDrumData* selected = m_list.GetSelected();
    if (!m_bInitialised || m_bShowing || !selected || selected->IsSilent() || selected->IsOpenEnded()) return;
    std::int32_t end = 0;
    if (!ReadNumber(kEnd, selected->GetFirst() + 1, m_list.GetBeginUpperLimit() + 1, end)) return;
    if (end == selected->GetLast() + 1) return;
    m_nEnd = end;
    // Must be worked out before SetLast overwrites the old end.
    const bool extends = selected->GetLast() < end - 1;
    selected->SetLast(end - 1);
    // The shown end equals the stored index of the measure after it. Lengthening stored 4-7 by
    // typing 10 gives last 9 and starts the next entry at stored 10. Shortening does not touch the
    // next entry's start here.
    if (extends && !m_list.IsLastSelected()) m_list.GetSelectedNext()->SetFirst(end);
    m_list.Normalize(true);
    RefreshEntries(0);
}

void CSelectAutoDrumPtrn::OnInsert() {
    BOOL typed = FALSE;
    // Text that is not a number reads as 0 and becomes 1; 1000 becomes 999. The field itself is
    // not rewritten.
    m_nFrom = std::clamp(std::int32_t(GetDlgItemInt(kFrom, &typed, TRUE)), 1, kLastMeasure);
    const int row = m_styles.GetNextItem(-1, LVNI_SELECTED);
    // Without a selected style nothing is appended. The name is taken from column 0, and the start
    // is passed counted from 0.
    if (row >= 0) m_list.Append(m_styles.GetItemText(row, 0).c_str(), m_nFrom - 1);
    RefreshEntries(0);
}

void CSelectAutoDrumPtrn::OnInsertSilents() {
    BOOL typed = FALSE;
    m_nFrom = std::clamp(std::int32_t(GetDlgItemInt(kFrom, &typed, TRUE)), 1, kLastMeasure);
    // Needs no selected style, unlike OnInsert; a typed 5 is passed on as 4.
    m_list.Append("", m_nFrom - 1);
    RefreshEntries(0);
}

void CSelectAutoDrumPtrn::OnPartChange() {
    const int row = m_parts.GetCurSel();
    m_pPart = row >= 0 ? static_cast<CPart*>(m_parts.GetItemDataPtr(row)) : nullptr;
    // With no row chosen the first part is used again, so m_pPart is null only when the score is
    // missing or has no parts.
    if (!m_pPart && m_pScore && m_pScore->GetPartCount() > 0) m_pPart = m_pScore->GetPart(0);
}
