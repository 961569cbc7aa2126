/*
 * Shows a style library and collects copies of the selected styles. The entries carry library
 * indexes, which tie the list selection to the library. Removal changes the library at once and
 * sets the styles aside, so Cancel can put them back while OK leaves them out.
 */
#include "dialogs/text_styles_lib_dialog.h"

#include <string>

#include "platform/ddx.h"

CTextStylesLibDialog::CTextStylesLibDialog(CETextStyleMgr& library, CWnd* parent)
    : CDialog(kTemplate, parent), m_library(library) {
    m_chosen.RemoveAll();
    m_removed.RemoveAll();
    MapControl(BN_CLICKED, kRemove, [this] { OnRemove(); });
}

void CTextStylesLibDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL CTextStylesLibDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    m_chosen.RemoveAll();
    m_removed.RemoveAll();
    FillList();
    return TRUE;
}

void CTextStylesLibDialog::FillList() {
    m_list.ResetContent();
    for (int i = 0; i < m_library.GetSize(); ++i) {
        const int entry = m_list.AddString(std::string(m_library[i].GetName()).c_str());
        if (entry >= 0) m_list.SetItemData(entry, static_cast<DWORD_PTR>(i));
    }
}

bool CTextStylesLibDialog::IsChosen(int index) const {
    // By the index each entry carries: styles whose names differ only in case stay apart.
    for (int entry = 0; entry < m_list.GetCount(); ++entry)
        if (static_cast<int>(m_list.GetItemData(entry)) == index) return m_list.GetSel(entry) > 0;
    return false;
}

// The library is split while the list still matches it; FillList then drops the selection and
// renumbers the entries.
void CTextStylesLibDialog::OnRemove() {
    CETextStyleMgr kept;
    kept.RemoveAll();
    for (int i = 0; i < m_library.GetSize(); ++i) {
        if (IsChosen(i))
            m_removed.Add(m_library[i]);
        else
            kept.Add(m_library[i]);
    }
    m_library.RemoveAll();
    for (int i = 0; i < kept.GetSize(); ++i) m_library.Add(kept[i]);
    FillList();
}

void CTextStylesLibDialog::OnOK() {
    m_chosen.RemoveAll();
    for (int i = 0; i < m_library.GetSize(); ++i)
        if (IsChosen(i)) m_chosen.Add(m_library[i]);
    CDialog::OnOK();
}

// Restored styles are added again rather than reinserted, so they may end up in a different order.
void CTextStylesLibDialog::OnCancel() {
    for (int i = 0; i < m_removed.GetSize(); ++i) m_library.Add(m_removed[i]);
    m_removed.RemoveAll();
    CDialog::OnCancel();
}
