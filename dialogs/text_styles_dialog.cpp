/*
 * Edits a copy of a style table and writes it back only on OK. List entries carry the working
 * index of their style as item data, and the current style is read back from the selected entry,
 * so list order need not match table order. The first styles of the working table, as many as
 * m_tableIndex has elements, came from the target; those after them were added here. Adding
 * appends and deleting erases from table and map alike, so that split holds until OnOK uses it to
 * choose between replacing and appending.
 */
#include "dialogs/text_styles_dialog.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "dialogs/choose_text_font.h"
#include "dialogs/text_styles_lib_dialog.h"
#include "dialogs/text_styles_new_dialog.h"
#include "platform/ddx.h"
#include "platform/interaction.h"
#include "platform/paths.h"

namespace {
constexpr UINT kStandardStyle = 34000;   // "You cannot delete standard '%s' style!"
constexpr UINT kTextsToDefault = 34001;  // "All texts associated with '%s' style will be ..."
constexpr UINT kStyleExistsCaption = 63061;
constexpr UINT kStyleExists = 63062;
constexpr UINT kStyleSaved = 63063;

// A style's name for a message.
std::string NameOf(const tagETextStyle& style) { return std::string(style.GetName()); }
}  // namespace

CTextStylesDlg::CTextStylesDlg(CETextStyleMgr& target, std::string sample, CWnd* parent)
    : CDialog(kTemplate, parent), m_target(target), m_working(target), m_sample(std::move(sample)) {
    // The map starts as the identity because the copy has the target's order: three styles give 0,
    // 1, 2.
    for (int i = 0; i < m_target.GetSize(); ++i) m_tableIndex.push_back(i);
    MapControl(LBN_SELCHANGE, kList, [this] { OnSelect(); });
    MapControl(BN_CLICKED, kAddStyle, [this] { OnAddStyle(); });
    MapControl(BN_CLICKED, kModifyStyle, [this] { OnModifyStyle(); });
    MapControl(BN_CLICKED, kDeleteStyle, [this] { OnDeleteStyle(); });
    MapControl(BN_CLICKED, kSaveStyle, [this] { OnSaveStyle(); });
    MapControl(BN_CLICKED, kLoadStyles, [this] { OnLoadStyles(); });
}

void CTextStylesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kExample, m_example);
}

// The base call comes first because its data exchange attaches m_list, which the lines after it
// fill.
BOOL CTextStylesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int w = 0; w < m_working.GetSize(); ++w) AddEntry(w);
    // A starting index outside the table falls back to the first style, or to -1 for an empty
    // table. EntryOf(-1) finds no entry and gives -1, which clears the selection.
    if (m_nCurrent < 0 || m_nCurrent >= m_working.GetSize()) m_nCurrent = m_working.IsEmpty() ? -1 : 0;
    m_list.SetCurSel(EntryOf(m_nCurrent));
    if (m_bRestricted)
        for (int id : {kList, kAddStyle, kDeleteStyle})
            if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
    Redraw();
    return TRUE;
}

// The position AddString returns says nothing about the table, so the working index is stored with
// the entry. A negative result means that nothing was inserted and there is no entry to mark.
int CTextStylesDlg::AddEntry(int working) {
    const int entry = m_list.AddString(NameOf(m_working[working]).c_str());
    if (entry >= 0) m_list.SetItemData(entry, static_cast<DWORD_PTR>(working));
    return entry;
}

int CTextStylesDlg::EntryOf(int working) const {
    for (int entry = 0; entry < m_list.GetCount(); ++entry)
        if (static_cast<int>(m_list.GetItemData(entry)) == working) return entry;
    return -1;
}

void CTextStylesDlg::TakeSelection() {
    const int entry = m_list.GetCurSel();
    m_nCurrent = entry >= 0 ? static_cast<int>(m_list.GetItemData(entry)) : -1;
}

// Index 4 is the last fixed style and disables both buttons; index 5 enables Save and, unless
// restricted, Delete. With -1 both are off and the example gets no style.
void CTextStylesDlg::Redraw() {
    const bool userStyle = m_nCurrent >= kFixedStyles;
    if (CWnd* button = GetDlgItem(kDeleteStyle)) button->EnableWindow(userStyle && !m_bRestricted);
    if (CWnd* button = GetDlgItem(kSaveStyle)) button->EnableWindow(userStyle);
    const bool shown = m_nCurrent >= 0 && m_nCurrent < m_working.GetSize();
    m_example.Show(shown ? &m_working[m_nCurrent] : nullptr, m_sample);
}

void CTextStylesDlg::OnSelect() {
    TakeSelection();
    Redraw();
}

// Compares without regard to case, so an existing "Title" also blocks "title".
bool CTextStylesDlg::NameTaken(const std::string& name) const {
    for (int entry = 0; entry < m_list.GetCount(); ++entry) {
        CString listed;
        m_list.GetText(entry, listed);
        if (ly::EqualsNoCase(listed.c_str(), name)) return true;
    }
    return false;
}

// The new style starts as a copy of the current one, so the font dialog opens on its font and
// colour. Nothing is added until both dialogs end with OK.
void CTextStylesDlg::OnAddStyle() {
    tagETextStyle style =
        m_nCurrent >= 0 && m_nCurrent < m_working.GetSize() ? m_working[m_nCurrent] : tagETextStyle{};
    if (!ChooseTextFont(this, style.font, style.color)) return;
    // The name is asked again until it is new or the user gives up.
    std::string name;
    for (;;) {
        CTextStylesNewDlg dialog(this);
        if (dialog.DoModal() != IDOK) return;
        name = dialog.m_strName.c_str();
        if (!name.empty() && !NameTaken(name)) break;
    }
    style.SetName(name);
    // The style lands beyond the part covered by m_tableIndex, which is what makes OnOK append it.
    const int working = m_working.Add(style);
    const int entry = AddEntry(working);
    if (!m_bRestricted) m_list.SetCurSel(entry);
    TakeSelection();
    Redraw();
}

void CTextStylesDlg::OnModifyStyle() {
    if (m_nCurrent < 0 || m_nCurrent >= m_working.GetSize()) return;
    // A reference, so the chosen font and colour go straight into the working copy; the target
    // still waits for OnOK.
    tagETextStyle& style = m_working[m_nCurrent];
    if (ChooseTextFont(this, style.font, style.color)) Redraw();
}

// Takes the current style out of the working table, the index map and the list, which must stay in
// step. Fixed styles only produce a message.
void CTextStylesDlg::OnDeleteStyle() {
    if (m_nCurrent < 0 || m_nCurrent >= m_working.GetSize()) return;
    CString text;
    if (m_nCurrent < kFixedStyles) {
        text.Format(kStandardStyle, NameOf(m_working[m_nCurrent]));
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    text.Format(kTextsToDefault, NameOf(m_working[m_nCurrent]));
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    const int removed = m_nCurrent;
    // A style of the score's table: its texts go to the default style on OK. Recorded by its
    // index in that table, which later deletions do not move.
    if (removed < static_cast<int>(m_tableIndex.size())) {
        // With seven table styles, deleting working style 5 records 5 and leaves 0, 1, 2, 3, 4, 6
        // in the map. Deleting working style 5 again then records 6.
        m_deleted.push_back(m_tableIndex[static_cast<std::size_t>(removed)]);
        m_tableIndex.erase(m_tableIndex.begin() + removed);
    }
    m_working.RemoveAt(removed);
    // The entry must be found and deleted before the renumbering, after which the next style would
    // carry the same index.
    const int entry = EntryOf(removed);
    if (entry >= 0) m_list.DeleteString(static_cast<UINT>(entry));
    // The styles behind the removed one moved down by one, so their entries follow: after removing
    // 5, the entry with 6 gets 5.
    for (int e = 0; e < m_list.GetCount(); ++e) {
        const int w = static_cast<int>(m_list.GetItemData(e));
        if (w > removed) m_list.SetItemData(e, static_cast<DWORD_PTR>(w - 1));
    }
    // Selects the entry that took the deleted one's place, or the new last one: deleting entry 6
    // of seven leaves six, so 5 is selected.
    if (m_list.GetCount() > 0) m_list.SetCurSel(std::min(std::max(entry, 0), m_list.GetCount() - 1));
    TakeSelection();
    Redraw();
}

void CTextStylesDlg::OnSaveStyle() {
    if (m_nCurrent < kFixedStyles || m_nCurrent >= m_working.GetSize()) return;
    const tagETextStyle& style = m_working[m_nCurrent];
    const std::string name = NameOf(style);
    // The library is written back when it goes, whatever happened here.
    CETextStyleLib library;
    // A new name is added without a question; a style already there is replaced only after Yes.
    // Any other answer leaves before the library is changed or the confirmation shown.
    const int existing = library.FindByName(name);
    if (existing < 0) {
        library.Add(style);
    } else {
        CString caption;
        caption.LoadString(kStyleExistsCaption);
        CString question;
        question.Format(kStyleExists, name);
        if (MessageBox(question, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        library.SetAt(existing, style);
    }
    CString done;
    done.Format(kStyleSaved, name);
    AfxMessageBox(done, MB_OK | MB_ICONINFORMATION);
}

void CTextStylesDlg::OnLoadStyles() {
    CETextStyleLib library;
    CTextStylesLibDialog dialog(library, this);
    if (dialog.DoModal() != IDOK) return;
    const int position = m_list.GetCurSel();
    for (int i = 0; i < dialog.m_chosen.GetSize(); ++i) {
        const tagETextStyle& style = dialog.m_chosen[i];
        // Skips a style that the working table already finds, including one added earlier in this
        // loop.
        if (m_working.Find(style) >= 0) continue;
        AddEntry(m_working.Add(style));
    }
    if (!m_bRestricted) m_list.SetCurSel(position);
    TakeSelection();
    Redraw();
}

// Rows of deleted styles are not written, so they keep their place and the other rows keep their
// indexes.
void CTextStylesDlg::OnOK() {
    const int tableStyles = static_cast<int>(m_tableIndex.size());
    for (int w = 0; w < tableStyles; ++w)
        m_target.SetAt(m_tableIndex[static_cast<std::size_t>(w)], m_working[w]);
    // The added styles go after the table's own.
    const int firstAdded = m_target.GetSize();
    for (int w = tableStyles; w < m_working.GetSize(); ++w) m_target.Add(m_working[w]);
    // With seven target rows, row 5 deleted and one style added, working style 5 gives row 6, and
    // the added working style 6 gives 7 + 6 - 6 = 7.
    if (m_nCurrent < 0 || m_nCurrent >= m_working.GetSize())
        m_nTableIndex = -1;
    else if (m_nCurrent < tableStyles)
        m_nTableIndex = m_tableIndex[static_cast<std::size_t>(m_nCurrent)];
    else
        m_nTableIndex = firstAdded + m_nCurrent - tableStyles;
    CDialog::OnOK();
}
