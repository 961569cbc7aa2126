/*
 * Edits a table of voice templates in an owner-drawn list of four columns, with a strip beside it
 * that shows the colours. BuildRows fills the list from the table and keeps each row's colour as
 * its item data, from which the strip paints. A click on a cell leads through OnListClick to
 * BeginEdit, which lays a hidden edit field or combo box over the cell; EndEdit takes the value
 * over or drops it and restores the row. An edit is open while column_ is 0 or more, and the list
 * is then disabled and has no selection. Code that rebuilds rows therefore calls CommitEdit first.
 * RunInstrumentTemplates works on a copy of the caller's table, which is handed back on OK.
 */
#include "dialogs/instrument_templates_dialog.h"

#include <algorithm>
#include <memory>
#include <string>

#include "midi/performance/ports.h"
#include "platform/colour_chooser.h"
#include "platform/cstring.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "score/instrument_names.h"

namespace {

// Clicks are turned into rows by dividing by this height, so it has to be the height the list
// really uses.
constexpr int kRowHeight = 16;
constexpr int kTranspositions = 49;  // "24" down to "-24"
// The position of a name is the list's number in the table; for the drum lists below it is the
// number less 6.
const char* const kInstrumentListNames[] = {"GM", "MT32", "RolandGS", "YamahaXG", "Numeric", "Custom"};
const char* const kDrumListNames[] = {"None", "GM", "RolandGS", "YamahaXG", "Numeric", "Custom"};

}  // namespace

// ---------------------------------------------------------------- the rows

void CVoiceColorsListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (mis) mis->itemHeight = kRowHeight;
}

void CVoiceColorsListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (onDraw) onDraw(dis);
}

void CVoiceColorsListBox::OnLButtonDown(UINT flags, CPoint point) {
    // The base class handles the click first, because onClick can start an edit that disables the
    // list and clears its selection.
    CListBox::OnLButtonDown(flags, point);
    CPoint screen = point;
    // The point is passed on in screen coordinates, and OnListClick turns it back into the list's
    // own.
    ClientToScreen(&screen);
    if (onClick) onClick(screen);
}

void CVoiceColorsListBox::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // The list scrolls first, so that the strip, which asks for the top row when it paints, draws
    // the new position.
    CListBox::OnVScroll(code, pos, bar);
    // The strip follows the rows.
    if (code != SB_ENDSCROLL)
        if (CWnd* parent = GetParent())
            if (CWnd* strip = parent->GetDlgItem(CInstrumentTemplatesDialog::kStrip)) strip->Invalidate(TRUE);
}

// ---------------------------------------------------------------- the strip

BOOL CVoiceColorsStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CVoiceColorsStatic::OnPaint() {
    // The picture covers the whole client area and is painted through a buffer, which is why the
    // background is not erased beforehand.
    PaintBuffered(this, [this](CDC& dc, const CRect& client) {
        dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
        if (list && list->m_hWnd) {
            const int top = list->GetTopIndex();
            const int count = list->GetCount();
            CRect listBox, mine;
            list->GetWindowRect(&listBox);
            GetWindowRect(&mine);
            for (int row = top; row < count; ++row) {
                CRect item;
                list->GetItemRect(row, &item);
                // The row's place is relative to the list, so the difference of the two windows'
                // tops is added. With the list at 120, the strip at 118 and the row at 32, y is
                // 34, and a row 16 high gets a swatch from 37 to 50.
                const int y = item.top + listBox.top - mine.top;
                if (y >= client.bottom) break;
                const CRect swatch(client.left + 4, y + 3, client.right - 4, y + item.Height());
                dc.FillSolidRect(&swatch, static_cast<COLORREF>(list->GetItemData(row)));
            }
        }
        // A sunken edge.
        CPen dark(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)), light(PS_SOLID, 1, RGB(255, 255, 255));
        // The old pen is kept and selected again at the end, because the two local pens are
        // destroyed here and must not still be in use by the device context.
        CPen* old = dc.SelectObject(&dark);
        // Each LineTo goes on from the last point: up the left side and along the top in the dark
        // pen, then down the right side and back along the bottom in white.
        dc.MoveTo(client.left, client.bottom - 1);
        dc.LineTo(client.left, client.top);
        dc.LineTo(client.right - 1, client.top);
        dc.SelectObject(&light);
        dc.LineTo(client.right - 1, client.bottom - 1);
        dc.LineTo(client.left, client.bottom - 1);
        dc.SelectObject(old);
    });
}

void CVoiceColorsStatic::OnLButtonDown(UINT flags, CPoint point) {
    if (onClick) onClick(point, false);
    CStatic::OnLButtonDown(flags, point);
}

void CVoiceColorsStatic::OnLButtonDblClk(UINT flags, CPoint point) {
    // Windows sends a plain button-down before the double click, so the row has been selected once
    // already when this asks for the colour.
    if (onClick) onClick(point, true);
    CStatic::OnLButtonDblClk(flags, point);
}

// ---------------------------------------------------------------- the dialog

CInstrumentTemplatesDialog::CInstrumentTemplatesDialog(CWnd* parent) : CDialog(kTemplate, parent) {
    list_.onClick = [this](CPoint screen) { OnListClick(screen); };
    list_.onDraw = [this](LPDRAWITEMSTRUCT dis) { DrawRow(dis); };
    // The strip only points at the list. Both are members of the dialog, as the callbacks'
    // captured pointer requires.
    strip_.list = &list_;
    strip_.onClick = [this](CPoint point, bool twice) { OnStripClick(point, twice); };
    MapControl(CBN_SELCHANGE, kInstrumentLists, [this] { OnInstrumentListChanged(); });
    MapControl(CBN_SELCHANGE, kDrumLists, [this] { OnDrumListChanged(); });
    MapControl(BN_CLICKED, kAdd, [this] { OnAddTemplate(); });
    MapControl(BN_CLICKED, kDefault, [this] { OnDefault(false); });
    MapControl(BN_CLICKED, kResetDefault, [this] { OnDefault(true); });
    MapControl(BN_CLICKED, kInstrumentSettings, [this] { OnInstrumentSettings(); });
}

BOOL CInstrumentTemplatesDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    list_.SubclassDlgItem(kList, this);
    strip_.SubclassDlgItem(kStrip, this);
    // The list exists before it is subclassed, so the request for its row height has already gone
    // past MeasureItem, and the height is set directly.
    list_.SetItemHeight(0, kRowHeight);
    column_ = -1;
    SendDlgItemMessage(kTextEditor, EM_LIMITTEXT, 11);
    for (const char* name : kInstrumentListNames)
        SendDlgItemMessage(kInstrumentLists, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    for (const char* name : kDrumListNames)
        SendDlgItemMessage(kDrumLists, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    for (int i = 0; i < kTranspositions; ++i) {
        // Item i stands for the transposition 24 - i: item 0 is 24, item 24 is 0 and item 48 is
        // -24.
        const std::string text = std::to_string(24 - i);
        SendDlgItemMessage(kTransposeEditor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The boxes get the table's lists before the two change handlers run, because those read the
    // boxes back into the table.
    SendDlgItemMessage(kInstrumentLists, CB_SETCURSEL, static_cast<WPARAM>(table.instrumentList));
    SendDlgItemMessage(kDrumLists, CB_SETCURSEL, static_cast<WPARAM>(table.drumList - 6));
    if (CWnd* add = GetDlgItem(kAdd)) add->EnableWindow(table.count < VoiceTable::kMaxEntries);
    OnInstrumentListChanged();
    OnDrumListChanged();
    list_.SetCurSel(initialRow);
    // The command is posted, not called, so that the new row's editor opens after OnInitDialog has
    // returned; returning TRUE sets the focus to the first control and would take it from the
    // editor.
    if (addOnOpen) PostMessage(WM_COMMAND, MAKEWPARAM(kAdd, BN_CLICKED), 0);
    return TRUE;
}

// Gives -1 before the list has its window, and also during an edit, when BeginEdit has cleared the
// selection; editRow_ holds the row then.
int CInstrumentTemplatesDialog::Selected() const { return list_.m_hWnd ? list_.GetCurSel() : -1; }

void CInstrumentTemplatesDialog::BuildRows() {
    // Emptying the list loses the selection and the scroll position, so both are noted first and
    // put back after the rows are in.
    const int selected = Selected();
    const int top = list_.GetTopIndex();
    list_.ResetContent();
    for (int i = 0; i < table.count; ++i) {
        const int at = list_.AddString(table.GetName(i).c_str());
        list_.SetItemData(at, table.entries[i].colour);
    }
    if (selected >= 0 && selected < table.count) list_.SetCurSel(selected);
    list_.SetTopIndex(top);
    strip_.Invalidate(TRUE);
}

void CInstrumentTemplatesDialog::OnInstrumentListChanged() {
    // An open edit is finished first, since both its row and the items of the program box are
    // replaced below.
    CommitEdit();
    const int list = static_cast<int>(SendDlgItemMessage(kInstrumentLists, CB_GETCURSEL));
    if (list >= 0) table.instrumentList = static_cast<std::int16_t>(list);
    BuildRows();
    SendDlgItemMessage(kProgramEditor, CB_RESETCONTENT);
    // The names are added in number order, so the item's index is the program number that
    // BeginEdit selects and EndEdit stores.
    for (unsigned n = 0; n < 128; ++n) {
        const std::string name = FormatInstrumentName(n, table.instrumentList);
        SendDlgItemMessage(kProgramEditor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

void CInstrumentTemplatesDialog::OnDrumListChanged() {
    CommitEdit();
    const int list = static_cast<int>(SendDlgItemMessage(kDrumLists, CB_GETCURSEL));
    // The box counts from 0 and the drum lists from 6: the third entry, index 2, is list 8.
    // Without a selection the table keeps its list.
    if (list >= 0) table.drumList = static_cast<std::int16_t>(list + 6);
    BuildRows();
    SendDlgItemMessage(kDrumEditor, CB_RESETCONTENT);
    for (unsigned n = 0; n < 128; ++n) {
        const std::string name = GetInstrumentListName(n, table.drumList);
        SendDlgItemMessage(kDrumEditor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

void CInstrumentTemplatesDialog::DrawRow(LPDRAWITEMSTRUCT dis) {
    // An empty list can ask for item -1 to be drawn, and a row outside the table has no template
    // to show.
    if (!dis || static_cast<int>(dis->itemID) < 0 || static_cast<int>(dis->itemID) >= table.count) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!dc) return;
    const VoiceTemplate& entry = table.entries[dis->itemID];
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const CRect row(dis->rcItem);
    dc->FillSolidRect(&row, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
    dc->SetBkMode(TRANSPARENT);
    if (CFont* font = list_.GetFont()) dc->SelectObject(font);
    // Columns start where their captions do.
    int lefts[4];
    CRect listBox;
    list_.GetWindowRect(&listBox);
    // Both rectangles are in screen coordinates, so their difference is the column's place within
    // the list.
    for (int c = 0; c < 4; ++c) {
        CRect caption;
        if (CWnd* w = GetDlgItem(kCaptions[c])) w->GetWindowRect(&caption);
        lefts[c] = caption.left - listBox.left;
    }
    // A drum template takes its third text from the drum list instead of the program names, and
    // its transposition stays blank.
    const std::string texts[4] = {
        std::string(entry.GetName()), std::string(entry.GetAbbreviation()),
        entry.isDrum ? GetInstrumentListName(static_cast<unsigned>(entry.program), table.drumList)
                     : table.GetProgramName(static_cast<int>(dis->itemID)),
        entry.isDrum ? std::string() : std::to_string(entry.transpose)};
    for (int c = 0; c < 4; ++c) {
        // A cell runs to 2 pixels before the next column, and the last one to 2 pixels before the
        // end of the row.
        CRect cell(lefts[c] + 2, row.top, c < 3 ? lefts[c + 1] - 2 : row.right - 2, row.bottom);
        // Drum names are red to tell them from programs, except in the selected row, where the
        // highlight colour goes first.
        const bool drumName = c == 2 && entry.isDrum;
        dc->SetTextColor(selected   ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                         : drumName ? RGB(255, 0, 0)
                                    : RGB(0, 0, 0));
        dc->DrawText(texts[c].c_str(), static_cast<int>(texts[c].size()), &cell,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

// Counts the edges at or left of X. The edges are in dialog units, so MapDialogRect turns them
// into pixels for the dialog's font.
int CInstrumentTemplatesDialog::ColumnAt(int x) const {
    int column = 0;
    for (int edge : kColumnEdges) {
        CRect r(0, 0, edge, 0);
        MapDialogRect(&r);
        if (x >= r.right) ++column;
    }
    return column;
}

void CInstrumentTemplatesDialog::OnListClick(CPoint screen) {
    // Finishing the edit restores the list's top row, which the row number below is worked out
    // from.
    CommitEdit();
    CPoint point = screen;
    list_.ScreenToClient(&point);
    CRect client;
    list_.GetClientRect(&client);
    if (!client.PtInRect(point)) return;
    // With row 3 on top, a click at y = 40 is 40 / 16 = 2 rows further down: row 5. The space
    // below the last row is ignored.
    const int row = list_.GetTopIndex() + point.y / kRowHeight;
    if (row < 0 || row >= table.count) return;
    list_.SetCurSel(row);
    BeginEdit(ColumnAt(point.x));
}

void CInstrumentTemplatesDialog::OnStripClick(CPoint point, bool doubleClick) {
    const int row = list_.GetTopIndex() + point.y / kRowHeight;
    if (row < 0 || row >= table.count) return;
    list_.SetFocus();
    list_.SetCurSel(row);
    // A single click only selects; the colour chooser needs the double click.
    if (!doubleClick) return;
    CLYColorDlg chooser(static_cast<COLORREF>(list_.GetItemData(row)), 0, this);
    if (chooser.DoModal() != IDOK) return;
    const COLORREF colour = chooser.GetColor();
    list_.SetItemData(row, colour);
    // The template keeps the colour at once, so that a rebuild of the rows shows it too.
    table.entries[row].colour = colour;
    strip_.Invalidate(TRUE);
}

void CInstrumentTemplatesDialog::BeginEdit(int column) {
    const int row = Selected();
    if (row < 0 || row >= table.count) return;
    const VoiceTemplate& entry = table.entries[row];
    int editor = kTextEditor;
    if (column == 0 || column == 1) {
        // One edit field serves two columns, so its limit is set anew each time: 25 characters for
        // the name and 11 for the abbreviation.
        SendDlgItemMessage(kTextEditor, EM_LIMITTEXT, column == 0 ? 25 : 11);
        SetDlgItemText(kTextEditor,
                       std::string(column == 0 ? entry.GetName() : entry.GetAbbreviation()).c_str());
    } else if (column == 2) {
        editor = entry.isDrum ? kDrumEditor : kProgramEditor;
        SendDlgItemMessage(editor, CB_SETCURSEL, static_cast<WPARAM>(entry.program));
    } else {
        // Drum templates have no transposition to edit. Returning before column_ is set leaves no
        // edit open.
        if (entry.isDrum) return;
        editor = kTransposeEditor;
        // The reverse of the item order set up in OnInitDialog: a transposition of -3 is item 27.
        SendDlgItemMessage(editor, CB_SETCURSEL, static_cast<WPARAM>(24 - entry.transpose));
    }
    // These three values tell EndEdit what to store, in which row, and where to scroll back to.
    column_ = column;
    editRow_ = row;
    editTop_ = list_.GetTopIndex();
    // No template can be added during an edit; EndEdit enables the button again if the table has
    // room.
    if (CWnd* add = GetDlgItem(kAdd)) add->EnableWindow(FALSE);
    // Over the cell.
    CRect item, listBox, caption, box;
    list_.GetItemRect(row, &item);
    list_.GetWindowRect(&listBox);
    ScreenToClient(&listBox);
    CWnd* control = GetDlgItem(editor);
    if (!control) return;
    if (CWnd* w = GetDlgItem(kCaptions[column])) {
        w->GetWindowRect(&caption);
        ScreenToClient(&caption);
    }
    control->GetWindowRect(&box);
    ScreenToClient(&box);
    // The left edge comes from the column's caption and the top from the row, both in the dialog's
    // coordinates. The editor keeps its own size.
    control->MoveWindow(caption.left, listBox.top + item.top, box.Width(), box.Height());
    control->ShowWindow(SW_SHOW);
    if (editor == kTextEditor) control->SendMessage(EM_SETSEL, 0, -1);
    // The focus moves to the editor before the list is disabled, because a disabled window that
    // kept it would leave the keyboard dead.
    control->SetFocus();
    list_.EnableWindow(FALSE);
    list_.SetCurSel(-1);
}

void CInstrumentTemplatesDialog::EndEdit(bool commit) {
    // With no edit open nothing happens, so CommitEdit can be called at the start of any handler.
    if (column_ < 0) return;
    VoiceTemplate& entry = table.entries[editRow_];
    if (commit) {
        if (column_ == 0 || column_ == 1) {
            CString text;
            GetDlgItemText(kTextEditor, text);
            if (column_ == 0)
                entry.SetName(std::string(text));
            else
                entry.SetAbbreviation(std::string(text));
        } else if (column_ == 2) {
            const int item = static_cast<int>(
                SendDlgItemMessage(entry.isDrum ? kDrumEditor : kProgramEditor, CB_GETCURSEL));
            // A combo box without a selection gives -1, and the template then keeps its value.
            if (item >= 0) entry.program = static_cast<std::int16_t>(item);
        } else {
            const int item = static_cast<int>(SendDlgItemMessage(kTransposeEditor, CB_GETCURSEL));
            if (item >= 0) entry.transpose = static_cast<std::int16_t>(24 - item);
        }
    }
    // The row again with its colour.
    const DWORD_PTR colour = list_.GetItemData(editRow_);
    list_.DeleteString(static_cast<UINT>(editRow_));
    list_.InsertString(editRow_, table.GetName(editRow_).c_str());
    list_.SetItemData(editRow_, colour);
    for (int id : {kTextEditor, kProgramEditor, kDrumEditor, kTransposeEditor})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    // Replacing the row can scroll the list, so the top row noted by BeginEdit is set again before
    // the row is selected.
    list_.SetTopIndex(editTop_);
    list_.EnableWindow(TRUE);
    list_.SetCurSel(editRow_);
    if (CWnd* add = GetDlgItem(kAdd)) add->EnableWindow(table.count < VoiceTable::kMaxEntries);
    strip_.Invalidate(TRUE);
    // The marks are cleared last, because the steps above still need editRow_.
    column_ = -1;
    editRow_ = -1;
}

bool CInstrumentTemplatesDialog::CommitEdit() {
    EndEdit(true);
    return true;
}

void CInstrumentTemplatesDialog::OnAddTemplate() {
    if (table.count >= VoiceTable::kMaxEntries) return;
    const int index = table.AddNew();
    if (index < 0) return;
    VoiceTemplate& entry = table.entries[index];
    // The abbreviation starts as the first three characters of the name: "Flute" would give "Flu".
    entry.SetAbbreviation(std::string(entry.GetName()).substr(0, 3));
    entry.isDrum = 0;
    const int at = list_.AddString(table.GetName(index).c_str());
    // A new row starts black, colour 0; OnOK copies it to the template unless another colour is
    // chosen.
    list_.SetItemData(at, 0);
    // BeginEdit works on the selected row, so the new one is selected before its name is opened
    // for editing.
    list_.SetCurSel(at);
    strip_.Invalidate(TRUE);
    BeginEdit(0);
}

void CInstrumentTemplatesDialog::ClearDrumFlags() {
    for (int i = 0; i < table.count; ++i) table.entries[i].isDrum = 0;
}

void CInstrumentTemplatesDialog::OnDefault(bool reset) {
    CommitEdit();
    bool read = false;
    // Without RESET the user's own file is tried first and the factory file is used only when that
    // fails. With it the factory file is read at once, and the table is then saved as the user's
    // file.
    if (!reset) read = LoadUserTemplates();
    if (!read) {
        read = table.LoadFactoryFile();
        if (read) ClearDrumFlags();
        SaveUserTemplates();
    } else {
        ClearDrumFlags();
    }
    const int selected = Selected();
    BuildRows();
    // Falls back to the first row when nothing was selected or the new table is shorter: row 7 of
    // a table that now has 5 becomes row 0.
    list_.SetCurSel(selected > 0 && selected < table.count ? selected : 0);
}

void CInstrumentTemplatesDialog::OnInstrumentSettings() {
    if (CMidiPortManager* ports = CMidiPortManager::Instance()) ports->ShowInstrumentSettings(this);
    // The rows and the program box are built again, so that instrument names changed meanwhile are
    // shown.
    OnInstrumentListChanged();
}

bool CInstrumentTemplatesDialog::LoadUserTemplates() { return table.LoadUserFile(); }

bool CInstrumentTemplatesDialog::SaveUserTemplates() const { return table.SaveUserFile(); }

bool CInstrumentTemplatesDialog::GetChosenName(std::string& name) const {
    // NAME is left as it was when no row was chosen; only OnOK sets the choice.
    if (chosen_) name = chosenName_;
    return chosen_;
}

void CInstrumentTemplatesDialog::OnOK() {
    // OK during an edit, as from the Enter key, only takes over the cell; the dialog closes on the
    // next one.
    if (column_ >= 0) {
        EndEdit(true);
        return;
    }
    // The colours in the list go back to the table before it is saved or handed over. The loop
    // stops at the shorter of the two, so neither is read past its end.
    for (int i = 0; i < table.count && i < list_.GetCount(); ++i)
        table.entries[i].colour = static_cast<COLORREF>(list_.GetItemData(i));
    const int row = Selected();
    chosen_ = row >= 0;
    if (chosen_) chosenName_ = table.GetName(row);
    if (IsDlgButtonChecked(kSaveAsDefault) == BST_CHECKED) SaveUserTemplates();
    CDialog::OnOK();
}

void CInstrumentTemplatesDialog::OnCancel() {
    // Cancel during an edit drops only that edit and keeps the dialog open.
    if (column_ >= 0) {
        EndEdit(false);
        return;
    }
    CDialog::OnCancel();
}

bool RunInstrumentTemplates(VoiceTable& voices, CWnd* parent, std::string* chosen) {
    auto dialog = std::make_unique<CInstrumentTemplatesDialog>(parent);
    dialog->table = voices;
    // Passing CHOSEN also asks for a new template: the dialog then opens with a row added and its
    // name being edited.
    dialog->addOnOpen = chosen != nullptr;
    // After Cancel neither VOICES nor CHOSEN is touched, but a user file written by OnDefault
    // stays written.
    if (dialog->DoModal() != IDOK) return false;
    voices = dialog->table;
    // Closing with OK and no row selected gives an empty name.
    if (chosen && !dialog->GetChosenName(*chosen)) chosen->clear();
    return true;
}
