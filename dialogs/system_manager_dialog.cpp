// The System Manager's rows, check boxes, modes and in-place editing.
#include "dialogs/system_manager_dialog.h"

#include <algorithm>
#include <cctype>

#include "dialogs/combo_rows.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/stringtable.h"
#include "score/instrument_names.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/voicetable.h"

// A request for the next opening: OnInitDialog reads it to choose the mode and then clears it, so
// it holds for one opening.
bool CEMFSystemDlg::s_openInSuperMode = false;

namespace {

// Column edges: the check boxes' column, name, abbreviation, voices 1 to 4 and an empty one.
int g_tabStops[] = {12, 66, 91, 149, 208, 266, 325, 0};
// Columns are counted from the check boxes' column 0, so voice v, counted from 0, sits in column 3
// + v, which gives 3 to 6.
constexpr int kNameColumn = 1;
constexpr int kAbbreviationColumn = 2;
constexpr int kFirstVoiceColumn = 3;
constexpr int kVoiceCount = 4;
// Bits of m_rowFlags. The active bit is the tick of a current-part row; either of the other two
// disables the row's check box.
constexpr std::uint8_t kRowActive = 0x01;
constexpr std::uint8_t kRowOtherPart = 0x10;
constexpr std::uint8_t kRowLocked = 0x20;
// The name editor reaches over the abbreviation column too.
constexpr int kNameWidening = 25;
// Room for the open list of an in-place drop-down (rows of the dialog font).
constexpr int kDropRows = 10;

// Strips spaces and tabs at both ends; a text made of nothing else gives an empty string, which
// CommitName refuses.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string StringOf(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The number of UTF-8 characters of TEXT, and the bytes of its first COUNT characters.
std::size_t CharacterCount(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the two bytes C3 A9
    // add one.
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}
// Stops at the first byte of the character after the last one wanted, so a character is not cut in
// half. For "aéb" and 2 it stops at byte 3, keeping "a" and both bytes of "é". A shorter text
// comes back whole.
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == count) break;
    return text.substr(0, i);
}

CButton* Button(CWnd& dialog, int id) { return static_cast<CButton*>(dialog.GetDlgItem(id)); }

// A control that the dialog does not have is passed over silently.
void Enable(CWnd& dialog, int id, bool on) {
    if (CWnd* control = dialog.GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace

// The row handlers receive the number of the check box, not of a row, since the same boxes serve
// different rows as the list scrolls.
CEMFSystemDlg::CEMFSystemDlg(CWnd* parent) : CEMFPrevNextDialog(kTemplate, parent) {
    for (int k = 0; k < kRowChecks; ++k)
        MapControl(BN_CLICKED, UINT(kFirstRowCheck + k), [this, k] { OnRowCheck(k); });
    for (int v = 0; v < kVoiceCount; ++v)
        MapControl(BN_CLICKED, UINT(kFirstVoiceCheck + v), [this, v] { OnVoiceCheck(v); });
    for (int id : {kVisibility, kPartNames, kVoices})
        MapControl(BN_CLICKED, UINT(id), [this, id] { OnOption(id); });
    MapControl(CBN_SELCHANGE, kControlling, [this] { OnControllingChanged(); });
    MapControl(CBN_SELCHANGE, kApplyTo, [this] { OnApplyToChanged(); });
    // Going to either combo box commits the cell being edited.
    for (int id : {kControlling, kApplyTo})
        MapControl(CBN_SETFOCUS, UINT(id), [this] {
            if (m_nEditControl) CommitCellEdit();
        });
    MapControl(CBN_SELCHANGE, kNameEditor, [this] { OnNameChosen(); });
    MapControl(BN_CLICKED, kInsertAbove, [this] { InsertStaff(false); });
    MapControl(BN_CLICKED, kInsertBelow, [this] { InsertStaff(true); });
    MapControl(BN_CLICKED, kRemove, [this] { RemoveStaff(); });
    MapControl(BN_CLICKED, kApply, [this] { ApplyChanges(); });
    MapControl(BN_CLICKED, kApplyToNew, [this] { OnApplyToNew(); });
    MapControl(BN_CLICKED, kInstrumentTemplates, [this] { OnInstrumentTemplates(); });
}

// The full stop counts towards the limit, so a shortened name is exactly kMaxAbbreviation
// characters long. If the limit were 5, "Trumpet" would give "Trum.".
std::string CEMFSystemDlg::AbbreviationOf(const std::string& name) {
    if (CharacterCount(name) <= std::size_t(kMaxAbbreviation)) return name;
    return FirstCharacters(name, kMaxAbbreviation - 1) + ".";
}

CPart* CEMFSystemDlg::Part() const { return m_pEditor ? m_pEditor->GetCurrentPart() : nullptr; }

int CEMFSystemDlg::Controlling() const { return m_nControlling; }

int CEMFSystemDlg::ApplyToIndex() const { return m_nApplyTo; }

// The switches for the present mode and scope. R0 unlocks the row check boxes and, with R9, the
// visibility option; R1 the voice boxes; R2 names and abbreviations; R3 the program cells; R5 to
// R7 inserting above, inserting below and removing; R11 the voices option. Active mode thus
// changes what is shown, and Super mode the staves themselves.
std::array<bool, 13> CEMFSystemDlg::Rules() const {
    const bool super = Controlling() == kSuper;
    //                          R0      R1      R2     R3    R4    R5     R6     R7     R8      R9      R10    R11   R12
    std::array<bool, 13> r = {!super, !super, super,  true,  true, super, super,
                              super,  !super, !super, super, true, true};
    const int applyTo = ApplyToIndex();
    // Names are written to whole staves, so in Active mode they can be edited just for the scopes
    // wider than a line range.
    if (!super && (applyTo == kSuperSystem || applyTo == kAll || applyTo == kScorePart)) r[2] = true;
    // CommitEditOrApply leaves before the visibility step for this scope, so the row boxes are
    // locked to match.
    if (applyTo == kSuperSystem) r[0] = false;
    return r;
}

// ---------------------------------------------------------------- opening

BOOL CEMFSystemDlg::OnInitDialog() {
    // The selected index is used directly as the mode and the scope, so the order of these texts
    // must match the constants such as kActive and kSystem.
    ly::FillComboOnce(*this, kControlling, {"Active", "Super"});
    ly::FillComboOnce(*this, kApplyTo, {"System", "System +", "Score \\ Part", "Super System", "All"});
    CEMFPrevNextDialog::OnInitDialog();
    const CScore* score = m_pEditor ? m_pEditor->GetScore() : nullptr;
    const int list = score ? score->GetVoiceTable().instrumentList : 0;
    // FormatEntry indexes these names with a program masked to 0 to 127, so the array has to cover
    // that range.
    for (unsigned n = 0; n < m_programNames.size(); ++n) m_programNames[n] = FormatInstrumentName(n, list);
    if (CWnd* programs = GetDlgItem(kProgramEditor)) programs->ShowWindow(SW_HIDE);
    m_list.SubclassDlgItem(kList, this);
    m_list.ResetContent();
    // The closing 0 of the array is left out of the count: eight elements, seven tab stops.
    m_list.SetTabStops(static_cast<int>(std::size(g_tabStops)) - 1, g_tabStops);
    m_list.SetStyleFlags(0x10015);
    m_list.SetBackgroundColourIndex(COLOR_BTNFACE);
    m_list.SetCellMargin(6);
    if (CPart* part = Part()) m_partId = part->GetObjectId();
    LoadEntries();
    m_nApplyTo = kAll;
    m_nControlling = s_openInSuperMode ? kSuper : kActive;
    s_openInSuperMode = false;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kControlling))) combo->SetCurSel(m_nControlling);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kApplyTo))) combo->SetCurSel(m_nApplyTo);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kNameEditor))) combo->LimitText(kMaxName);
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(kAbbreviationEditor))) edit->LimitText(kMaxAbbreviation);
    Enable(*this, kInstrumentTemplates, bool(m_instrumentTemplates));
    // Comes after the entries are loaded and the mode is set, because the row texts depend on
    // both.
    CountAndFill();
    if (m_nFirstRow < m_list.GetCount()) m_list.SetTopIndex(m_nFirstRow);
    RefreshRows();
    // The dialog opens with nothing to apply; editing a cell or clicking an option ticks them.
    m_bApplyVisibility = m_bApplyNames = m_bApplyVoices = 0;
    for (int id : {kVisibility, kPartNames, kVoices}) CheckDlgButton(id, BST_UNCHECKED);
    ApplyMode();
    UpdateOptions();
    return TRUE;
}

// ---------------------------------------------------------------- entries and rows

void CEMFSystemDlg::LoadEntries() {
    // Rebuilds the per-staff state from the score and drops pending edits of names, programs and
    // check boxes. The list and m_rowFlags are not touched, so callers follow with CountAndFill
    // and RefreshRows.
    CPart* part = Part();
    m_entries = part ? StaffList::FromPart(*part) : StaffList{};
    const ScoreLine* line =
        m_pEditor && m_pEditor->CheckLayoutStamp() ? m_pEditor->GetCurrentLine() : nullptr;
    m_entries.MarkLine(line);
    const std::size_t count = m_entries.entries.size();
    // These vectors run parallel to m_entries.entries and must be resized together with it.
    m_inSystem.assign(count, 0);
    m_inPart.assign(count, 0);
    m_rowExists.assign(count, 1);
    m_systemVoiceUse.assign(count, {0, 0, 0, 0});
    m_partVoiceUse.assign(count, {0, 0, 0, 0});
    for (std::size_t i = 0; i < count; ++i) {
        const StaffListEntry& entry = m_entries.entries[i];
        m_inPart[i] = entry.staff->HasVisibleMeasure() ? 1 : 0;
        // A staff shown in the current line counts as shown in the part too, so a set m_inSystem
        // implies a set m_inPart.
        if (entry.inLine) m_inSystem[i] = m_inPart[i] = 1;
        const LineStaff* row = line ? line->FindRowOfStaff(entry.staff) : nullptr;
        for (int v = 0; v < kVoiceCount; ++v) {
            // Two views of voice use: the whole staff for Super mode, and the current line's row
            // for Active mode. Without a line the second stays 0.
            m_partVoiceUse[i][std::size_t(v)] = entry.staff->UsesVoice(v) ? 1 : 0;
            m_systemVoiceUse[i][std::size_t(v)] = row && row->HasVoice(v) ? 1 : 0;
        }
    }
    // The choices for staves that are gone are dropped (a new staff may come at their address).
    const CScore* score = m_pEditor ? m_pEditor->GetScore() : nullptr;
    // Searches the grids of all the score's parts, as a choice may belong to a part that was
    // current earlier. Without a score nothing is found and the choices are dropped.
    auto exists = [score](const CStaff* staff) {
        for (int p = 0; score && p < score->GetPartCount(); ++p)
            if (const CPart* other = score->GetPart(p);
                other && other->GetGrid() &&
                other->GetGrid()->IndexOfStaff(staff) != CSystemManager::kNotFound)
                return true;
        return false;
    };
    // erase returns the next element, so the iterator stays valid whether or not an entry goes.
    for (auto it = m_voiceVisible.begin(); it != m_voiceVisible.end();)
        it = exists(it->first) ? std::next(it) : m_voiceVisible.erase(it);
    m_bModified = 0;
    m_bVisibilityReduced = false;
}

// Super mode asks whether the staff shows anywhere in the part, Active mode whether it shows in
// the current line. An index out of range counts as not shown.
bool CEMFSystemDlg::Shown(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(m_inSystem.size())) return false;
    return (Controlling() == kSuper ? m_inPart : m_inSystem)[std::size_t(entry)] != 0;
}

// The list holds the staves of all parts, the current part's in one run. With m_nFirstRow 3 and
// four entries, rows 3 to 6 are current; this test must come before a row is turned into an entry
// index.
bool CEMFSystemDlg::IsCurrentRow(int row) const {
    return row >= m_nFirstRow && row < m_nFirstRow + static_cast<int>(m_entries.entries.size());
}

// Refills the list in part order and finds where the current part begins. It resets m_rowFlags
// without the active and locked bits, so RefreshRows must follow to set them.
void CEMFSystemDlg::CountAndFill() {
    const CScore* score = m_pEditor ? m_pEditor->GetScore() : nullptr;
    const CPart* current = Part();
    m_nFirstRow = 0;
    m_nTotalRows = 0;
    m_otherRows.clear();
    if (m_list.m_hWnd) m_list.ResetContent();
    for (int p = 0; score && p < score->GetPartCount(); ++p) {
        CPart* part = score->GetPart(p);
        if (!part) continue;
        if (part == current) {
            m_nFirstRow = m_nTotalRows;
            for (int i = 0; i < static_cast<int>(m_entries.entries.size()); ++i) {
                // An empty placeholder keeps m_otherRows aligned with the list's rows, as
                // FormatRow indexes it by row.
                m_otherRows.emplace_back();
                const int row = m_list.AddString(FormatEntry(i).c_str());
                m_list.SetRowEnabled(row, 1);
                ++m_nTotalRows;
            }
            continue;
        }
        for (const StaffListEntry& entry : StaffList::FromPart(*part).entries) {
            // The four trailing tabs stand for the voice columns, left blank for other parts.
            m_otherRows.push_back("\t" + entry.name + "\t" + entry.abbreviation + "\t\t\t\t");
            const int row = m_list.AddString(m_otherRows.back().c_str());
            m_list.SetRowEnabled(row, 0);
            ++m_nTotalRows;
        }
    }
    m_rowFlags.assign(std::size_t(m_nTotalRows), 0);
    for (int row = 0; row < m_nTotalRows; ++row)
        if (!IsCurrentRow(row)) m_rowFlags[std::size_t(row)] |= kRowOtherPart;
}

std::string CEMFSystemDlg::FormatEntry(int i) const {
    if (i < 0 || i >= static_cast<int>(m_entries.entries.size())) return {};
    const StaffListEntry& entry = m_entries.entries[std::size_t(i)];
    const auto& use = Controlling() == kSuper ? m_partVoiceUse : m_systemVoiceUse;
    std::string text = "\t" + entry.name + "\t" + entry.abbreviation;
    for (int v = 0; v < kVoiceCount; ++v) {
        text += "\t";
        // A voice not in use gets an empty cell, and StartCellEdit refuses to edit that cell for
        // the same reason.
        if (use[std::size_t(i)][std::size_t(v)])
            text += m_programNames[std::size_t(entry.programs[std::size_t(v)] & 0x7F)];
    }
    return text;
}

std::string CEMFSystemDlg::FormatRow(int row) {
    if (IsCurrentRow(row)) return FormatEntry(row - m_nFirstRow);
    return row >= 0 && row < static_cast<int>(m_otherRows.size()) ? m_otherRows[std::size_t(row)]
                                                                  : std::string();
}

// Brings the flags, the row texts and the controls into line with the entries and the mode. The
// flags come first, since the check boxes and voice boxes are set from them.
void CEMFSystemDlg::RefreshRows() {
    for (int row = 0; row < m_nTotalRows; ++row) {
        std::uint8_t& flags = m_rowFlags[std::size_t(row)];
        flags = static_cast<std::uint8_t>(flags & ~kRowActive);
        if (!IsCurrentRow(row) || Shown(row - m_nFirstRow)) flags |= kRowActive;
    }
    // Position and selection are saved here and put back after the rows have been replaced.
    const int top = m_list.m_hWnd ? m_list.GetTopIndex() : 0;
    const int selected = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    for (int i = 0; i < static_cast<int>(m_entries.entries.size()); ++i)
        m_list.ReplaceRowText(m_nFirstRow + i, FormatEntry(i));
    if (m_list.m_hWnd) {
        if (top >= 0 && top < m_list.GetCount()) m_list.SetTopIndex(top);
        m_list.SetCurSel(selected);
    }
    ApplyMode();
    UpdateOptions();
    UpdateCommandButtons();
}

// Reads the row flags, so it judges by what the mode shows: the line in Active mode, the part in
// Super mode.
bool CEMFSystemDlg::AnyCurrentRowActive() const {
    // Only the current part's rows count: the other parts' rows are always active.
    for (int row = m_nFirstRow; row < m_nFirstRow + static_cast<int>(m_entries.entries.size()); ++row)
        if (row < m_nTotalRows && (m_rowFlags[std::size_t(row)] & kRowActive)) return true;
    return false;
}

// ---------------------------------------------------------------- modes and enabling

void CEMFSystemDlg::ApplyMode() {
    const std::array<bool, 13> r = Rules();
    for (int row = m_nFirstRow; row < m_nFirstRow + static_cast<int>(m_entries.entries.size()); ++row) {
        if (row >= m_nTotalRows) break;
        std::uint8_t& flags = m_rowFlags[std::size_t(row)];
        flags = r[0] ? static_cast<std::uint8_t>(flags & ~kRowLocked)
                     : static_cast<std::uint8_t>(flags | kRowLocked);
    }
    // Must follow the loop above, because the boxes are enabled by the locked bit.
    BindCheckBoxes();
    UpdateStaffButtons();
    m_list.SetColumnEnabled(0, r[2]);
    m_list.SetColumnEnabled(1, r[2]);
    for (int c = 2; c <= 5; ++c) m_list.SetColumnEnabled(c, r[3]);
    for (int c = 6; c <= 7; ++c) m_list.SetColumnEnabled(c, r[4]);
    // Voice choices belong to Active mode; in Super mode the four boxes are cleared and disabled.
    if (Controlling() == kActive) {
        UpdateVoiceBoxes();
    } else {
        for (int v = 0; v < kVoiceCount; ++v) {
            CheckDlgButton(kFirstVoiceCheck + v, BST_UNCHECKED);
            Enable(*this, kFirstVoiceCheck + v, false);
        }
    }
}

// A fixed set of check boxes is laid beside the visible rows, box k serving row top + k. Call this
// after scrolling, after a change of flags and when an edit starts or ends, or the boxes show
// another row's state.
void CEMFSystemDlg::BindCheckBoxes() {
    const int top = m_list.m_hWnd && m_list.GetCount() > 0 ? m_list.GetTopIndex() : 0;
    CRect client;
    if (m_list.m_hWnd) m_list.GetClientRect(&client);
    int lastBottom = -1;
    int left = 0;
    for (int k = 0; k < kRowChecks; ++k) {
        CButton* box = Button(*this, kFirstRowCheck + k);
        if (!box) continue;
        const int row = top + k;
        CRect rect;
        // A row cut off by the list's lower edge gets no box.
        const bool shown = row < m_nTotalRows && m_list.m_hWnd && m_list.GetItemRect(row, &rect) != LB_ERR &&
                           rect.bottom <= client.bottom;
        if (shown) {
            // The rectangle goes from the list's coordinates through the screen's to the dialog's,
            // where the box is placed.
            m_list.ClientToScreen(&rect);
            ScreenToClient(&rect);
            CRect boxRect;
            box->GetWindowRect(&boxRect);
            ScreenToClient(&boxRect);
            // Centres the box in its row: a row from 40 to 60 and a box 14 high give 40 + (20 -
            // 14) / 2 = 43.
            const int y = rect.top + (rect.Height() - boxRect.Height()) / 2;
            box->MoveWindow(boxRect.left, y, boxRect.Width(), boxRect.Height(), TRUE);
            const std::uint8_t flags = m_rowFlags[std::size_t(row)];
            // Rows of other parts carry the active bit too, so it alone must not tick the box.
            const bool current = !(flags & kRowOtherPart);
            box->SetCheck(current && (flags & kRowActive) ? BST_CHECKED : BST_UNCHECKED);
            box->EnableWindow(!(flags & (kRowOtherPart | kRowLocked)) && !m_nEditControl ? TRUE : FALSE);
            lastBottom = y + boxRect.Height();
            left = boxRect.left;
        }
        box->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
    // The divider goes 4 pixels under the last box placed and stays where it was when no box is
    // shown.
    if (CWnd* divider = GetDlgItem(kDivider); divider && lastBottom >= 0) {
        CRect r;
        divider->GetWindowRect(&r);
        ScreenToClient(&r);
        divider->MoveWindow(left, lastBottom + 4, r.Width(), r.Height(), TRUE);
    }
}

void CEMFSystemDlg::UpdateCommandButtons() {
    // OK stays enabled during an edit because it is what commits the cell.
    if (m_nEditControl) {
        Enable(*this, kApply, false);
        Enable(*this, kApplyToNew, false);
        Enable(*this, IDOK, true);
        return;
    }
    const bool pending = IsDlgButtonChecked(kVisibility) || IsDlgButtonChecked(kPartNames) ||
                         IsDlgButtonChecked(kVoices) || m_bModified;
    const int applyTo = ApplyToIndex();
    Enable(*this, kApply, pending);
    Enable(*this, IDOK, pending);
    // A new document is built from whole staves, so it is offered for the scopes without a line
    // range, and in Active mode.
    Enable(*this, kApplyToNew,
           pending && (applyTo == kScorePart || applyTo == kAll) && Controlling() != kSuper);
}

void CEMFSystemDlg::UpdateStaffButtons() {
    const int row = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    const bool usable = !m_nEditControl && row >= 0 && IsCurrentRow(row);
    const std::array<bool, 13> r = Rules();
    Enable(*this, kInsertAbove, usable && r[5]);
    Enable(*this, kInsertBelow, usable && r[6]);
    bool removable = false;
    if (usable && r[7]) {
        const CPart* part = Part();
        const CSystemManager* grid = part ? part->GetGrid() : nullptr;
        // Another staff of the part must stay shown.
        bool other = false;
        // For instance, with m_inPart {1, 0} and the first staff selected no other is shown, so it
        // cannot be removed.
        for (int i = 0; i < static_cast<int>(m_inPart.size()); ++i)
            if (i != row - m_nFirstRow && m_inPart[std::size_t(i)]) other = true;
        removable = grid && grid->GetStaffCount() > 1 && other;
    }
    Enable(*this, kRemove, removable);
}

// An option that is no longer allowed is also unticked; otherwise ReadOptions would pick up a
// disabled but ticked box and Apply would act on it.
void CEMFSystemDlg::UpdateOptions() {
    const std::array<bool, 13> r = Rules();
    const struct {
        int id;
        bool allowed;
    } options[] = {{kVisibility, r[0] && r[9]}, {kPartNames, r[2]}, {kVoices, r[11]}};
    for (const auto& option : options) {
        Enable(*this, option.id, option.allowed);
        if (!option.allowed) CheckDlgButton(option.id, BST_UNCHECKED);
    }
    ReadOptions();
    UpdateCommandButtons();
}

// Copies the boxes into the flags that the apply methods read, so it must run again after a box
// has been changed by code.
void CEMFSystemDlg::ReadOptions() {
    m_bApplyVisibility = IsDlgButtonChecked(kVisibility) ? 1 : 0;
    m_bApplyNames = IsDlgButtonChecked(kPartNames) ? 1 : 0;
    m_bApplyVoices = IsDlgButtonChecked(kVoices) ? 1 : 0;
}

void CEMFSystemDlg::UpdateVoiceBoxes() {
    const int row = m_list.m_hWnd ? m_list.GetCurSel() : -1;
    const std::array<bool, 13> r = Rules();
    // The boxes serve the selected row if it is of the current part, is active and is not locked.
    // The row is tested first, so a selection of -1 does not index m_rowFlags.
    const bool on = row >= 0 && IsCurrentRow(row) && (m_rowFlags[std::size_t(row)] & kRowActive) && r[0] &&
                    r[1] && ApplyToIndex() != kSuperSystem;
    const CStaff* staff = on ? m_entries.entries[std::size_t(row - m_nFirstRow)].staff : nullptr;
    // With a null staff this gives four shown voices, and testing ON as well keeps the boxes
    // unticked.
    const std::array<std::uint8_t, 4>& visible = VoicesOf(staff);
    for (int v = 0; v < kVoiceCount; ++v) {
        CheckDlgButton(kFirstVoiceCheck + v, on && visible[std::size_t(v)] ? BST_CHECKED : BST_UNCHECKED);
        Enable(*this, kFirstVoiceCheck + v, on);
    }
}

void CEMFSystemDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    // For a scroll message from a control, lParam holds that control's handle. It tells the list's
    // messages from those that the base class handles.
    const MSG* message = GetCurrentMessage();
    if (message && m_list.m_hWnd && reinterpret_cast<HWND>(message->lParam) == m_list.m_hWnd) {
        // Scrolling, keys and a new selection in the list.
        BindCheckBoxes();
        UpdateStaffButtons();
        if (Controlling() == kActive) UpdateVoiceBoxes();
        return;
    }
    CEMFPrevNextDialog::OnVScroll(code, pos, bar);
}

// ---------------------------------------------------------------- editing in place

void CEMFSystemDlg::OnLButtonDown(UINT flags, CPoint point) {
    CEMFPrevNextDialog::OnLButtonDown(flags, point);
    // Committing enables the list again before the test below, so one click can finish a cell and
    // open another.
    if (m_nEditControl) CommitCellEdit();
    if (!m_list.m_hWnd || !m_list.IsWindowEnabled()) return;
    CRect listRect;
    m_list.GetWindowRect(&listRect);
    ScreenToClient(&listRect);
    if (!listRect.PtInRect(point)) return;
    CPoint inList = point;
    // ItemFromPoint expects the list's own client coordinates, while the click came in the
    // dialog's.
    MapWindowPoints(&m_list, &inList, 1);
    BOOL outside = FALSE;
    const int row = static_cast<int>(m_list.ItemFromPoint(inList, outside));
    if (outside || row < 0 || row >= m_list.GetCount()) return;
    if (m_list.GetCurSel() != row) m_list.SetCurSel(row);
    StartCellEdit();
}

// Opens the editor that suits the cell under the cursor, after checking the row, the mode and the
// rules. If a check fails, the edit fields stay untouched.
void CEMFSystemDlg::StartCellEdit() {
    ListCell cell;
    CRect rect;
    if (GetListCellUnderCursor(m_list, g_tabStops, cell, &rect, true) < 0) return;
    const int row = cell.row;
    if (row < 0 || !IsCurrentRow(row) || m_list.IsRowEnabled(row) != 1) return;
    // In Active mode an unticked staff cannot be edited; Super mode has no such limit.
    if (Controlling() == kActive && !(m_rowFlags[std::size_t(row)] & kRowActive)) return;
    const int i = row - m_nFirstRow;
    const StaffListEntry& entry = m_entries.entries[std::size_t(i)];
    const std::array<bool, 13> r = Rules();
    int control = 0;
    if (cell.column == kNameColumn && r[2]) {
        FillNameCombo();
        SetDlgItemText(kNameEditor, entry.name.c_str());
        rect.right += DialogUnitsToPixels(kNameWidening);
        control = kNameEditor;
    } else if (cell.column == kAbbreviationColumn && r[2]) {
        SetDlgItemText(kAbbreviationEditor, entry.abbreviation.c_str());
        control = kAbbreviationEditor;
    } else if (cell.column >= kFirstVoiceColumn && cell.column < kFirstVoiceColumn + kVoiceCount && r[3]) {
        const int v = cell.column - kFirstVoiceColumn;
        const auto& use = Controlling() == kSuper ? m_partVoiceUse : m_systemVoiceUse;
        auto* programs = static_cast<CComboBox*>(GetDlgItem(kProgramEditor));
        if (!programs || !use[std::size_t(i)][std::size_t(v)]) return;
        programs->ResetContent();
        for (const std::string& name : m_programNames) programs->AddString(name.c_str());
        // The row of the combo box is the program number, here and when CommitCellEdit reads it
        // back, so the names must stay in program order.
        programs->SetCurSel(entry.programs[std::size_t(v)] & 0x7F);
        control = kProgramEditor;
    }
    if (!control) return;
    // Stored before BeginEdit, as CommitCellEdit finds the entry and the voice through them.
    m_nEditColumn = cell.column;
    m_nEditRow = row;
    // A drop-down's window reaches over its open list.
    if (control != kAbbreviationEditor) rect.bottom += kDropRows * rect.Height();
    // For the two drop-downs the rectangle is now higher: a row of 16 pixels becomes 16 + 10 * 16
    // = 176.
    BeginEdit(m_list, control, rect);
}

void CEMFSystemDlg::BeginEdit(CListBox& list, int controlId, const CRect& cell) {
    // Set first, because the updates below look at it to disable the command buttons, the staff
    // buttons and the row boxes.
    m_nEditControl = controlId;
    CEMFPrevNextDialog::BeginEdit(list, controlId, cell);
    UpdateCommandButtons();
    UpdateStaffButtons();
    BindCheckBoxes();
}

void CEMFSystemDlg::FillNameCombo() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kNameEditor));
    if (!combo) return;
    combo->ResetContent();
    std::vector<std::string> names;
    // Skips empty names and those already listed in another case, so the spelling met first stays:
    // the part's own before the templates'.
    auto add = [&](const std::string& name) {
        if (name.empty()) return;
        for (const std::string& n : names)
            if (ly::EqualsNoCase(n, name)) return;
        names.push_back(name);
        combo->AddString(name.c_str());
    };
    // Row 0 is the command and not a name. OnNameChosen tests for it, and CommitName starts its
    // search at row 1.
    combo->AddString(StringOf(kAddNewPart).c_str());
    for (const StaffListEntry& entry : m_entries.entries) add(entry.name);
    if (const CScore* score = m_pEditor ? m_pEditor->GetScore() : nullptr) {
        const VoiceTable& voices = score->GetVoiceTable();
        for (int j = 0; j < voices.count; ++j) add(voices.GetName(j));
    }
}

// Puts the typed name into entry I, with the abbreviation, template and programs that belong to
// it, and returns whether anything changed. The score is not touched until the changes are
// applied.
bool CEMFSystemDlg::CommitName(int i, const std::string& typed) {
    if (i < 0 || i >= static_cast<int>(m_entries.entries.size())) return false;
    StaffListEntry& entry = m_entries.entries[std::size_t(i)];
    const std::string name = Trimmed(typed);
    // A blank name leaves the entry alone. The comparison is exact, so a change from "Violin" to
    // "violin" goes on.
    if (name.empty() || name == entry.name) return false;
    const StaffListEntry before = entry;
    bool listed = false;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kNameEditor)))
        for (int k = 1; k < combo->GetCount(); ++k) {
            CString item;
            combo->GetLBText(k, item);
            if (ly::EqualsNoCase(item, name)) listed = true;
        }
    const CScore* score = m_pEditor ? m_pEditor->GetScore() : nullptr;
    bool taken = false;
    if (listed) {
        // Another staff of the part with this name comes before the template table, so its edited
        // abbreviation and programs are taken over as well.
        for (std::size_t j = 0; j < m_entries.entries.size() && !taken; ++j) {
            const StaffListEntry& other = m_entries.entries[j];
            // The entry's own row is skipped, or a change of case alone would match the old name
            // and copy it back.
            if (int(j) == i || !ly::EqualsNoCase(other.name, name)) continue;
            entry.name = other.name;
            entry.abbreviation = other.abbreviation;
            entry.templateIndex = other.templateIndex;
            entry.programs = other.programs;
            taken = true;
        }
        if (!taken && score) {
            const VoiceTable& voices = score->GetVoiceTable();
            for (int j = 0; j < voices.count && !taken; ++j) {
                if (!ly::EqualsNoCase(voices.GetName(j), name)) continue;
                entry.name = voices.GetName(j);
                entry.abbreviation = voices.GetAbbreviation(j);
                entry.templateIndex = j;
                // A template gives one program, which all four voices receive.
                entry.programs.fill(voices.entries[std::size_t(j)].program & 0x7F);
                taken = true;
            }
        }
    }
    // An unknown name gets a derived abbreviation and keeps the template and programs the entry
    // had.
    if (!taken) {
        entry.name = name;
        entry.abbreviation = AbbreviationOf(name);
    }
    return entry.name != before.name || entry.abbreviation != before.abbreviation ||
           entry.templateIndex != before.templateIndex || entry.programs != before.programs;
}

// Moves the editor's content into the entry, ticks the options that would write it and closes the
// editor. With no edit open it just resets the edit fields.
void CEMFSystemDlg::CommitCellEdit() {
    if (!m_nEditControl || !IsCurrentRow(m_nEditRow)) {
        EndCellEdit();
        return;
    }
    const int i = m_nEditRow - m_nFirstRow;
    StaffListEntry& entry = m_entries.entries[std::size_t(i)];
    bool changed = false;
    if (m_nEditControl == kProgramEditor) {
        const auto* programs = static_cast<CComboBox*>(GetDlgItem(kProgramEditor));
        const int v = m_nEditColumn - kFirstVoiceColumn;
        const int chosen = programs ? programs->GetCurSel() : -1;
        if (chosen >= 0 && v >= 0 && v < kVoiceCount && chosen != entry.programs[std::size_t(v)]) {
            entry.programs[std::size_t(v)] = chosen;
            // Ticked by code so that the change is written by the next Apply; UpdateOptions below
            // reads the box into its flag.
            CheckDlgButton(kVoices, BST_CHECKED);
            changed = true;
        }
    } else if (m_nEditControl == kAbbreviationEditor) {
        CString text;
        GetDlgItemText(kAbbreviationEditor, text);
        const std::string abbreviation = Trimmed(text);
        // Unlike a name, an abbreviation may be left empty.
        if (abbreviation != entry.abbreviation) {
            entry.abbreviation = abbreviation;
            CheckDlgButton(kPartNames, BST_CHECKED);
            changed = true;
        }
    } else if (m_nEditControl == kNameEditor) {
        CString text;
        GetDlgItemText(kNameEditor, text);
        if (CommitName(i, text)) {
            CheckDlgButton(kPartNames, BST_CHECKED);
            // A name can bring new programs with it, so the voices have to be written too.
            CheckDlgButton(kVoices, BST_CHECKED);
            changed = true;
        }
    }
    if (changed) m_bModified = 1;
    EndCellEdit();
    UpdateOptions();
}

void CEMFSystemDlg::EndCellEdit() {
    // The fields are copied and cleared first, so the updates below, and anything set off by
    // hiding the editor, find no edit in progress.
    const int control = m_nEditControl;
    const int row = m_nEditRow;
    m_nEditControl = 0;
    m_nEditRow = -1;
    m_nEditColumn = -1;
    if (!control) return;
    const int top = m_list.GetTopIndex();
    // The text is rebuilt from the entry, which shows the new value after a commit and the old one
    // after Esc.
    m_list.ReplaceRowText(row, FormatRow(row));
    if (CWnd* editor = GetDlgItem(control)) editor->ShowWindow(SW_HIDE);
    // OnLButtonDown ignores clicks over a disabled list, so no other cell could be opened without
    // this.
    m_list.EnableWindow(TRUE);
    m_list.SetCurSel(row);
    if (top >= 0 && top < m_list.GetCount()) m_list.SetTopIndex(top);
    UpdateCommandButtons();
    UpdateStaffButtons();
    BindCheckBoxes();
    if (Controlling() == kActive) UpdateVoiceBoxes();
}

void CEMFSystemDlg::OnNameChosen() {
    auto* combo = static_cast<CComboBox*>(GetDlgItem(kNameEditor));
    // Choosing another row changes nothing yet; its text is taken when the cell is committed.
    if (!combo || m_nEditControl != kNameEditor || combo->GetCurSel() != 0) return;
    // "Add New Part...": the name comes from the instrument templates.
    CScore* score = m_pEditor ? m_pEditor->GetScore() : nullptr;
    CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    const int i = m_nEditRow - m_nFirstRow;
    std::string chosen;
    if (score && transaction && m_instrumentTemplates) {
        VoiceTable voices = score->GetVoiceTable();
        if (m_instrumentTemplates(voices, &chosen) && !chosen.empty()) {
            {
                // The block completes the edit of the voice table before the cell is committed,
                // and CommitName then reads the new table from the score.
                ly::EditScope step(*transaction, kScoreVoicesName);
                transaction->Add(std::make_unique<COpScoreVoicesChange>(score, voices));
            }
            combo->DeleteString(0);
            combo->InsertString(0, chosen.c_str());
            // CommitCellEdit takes the name from the editor's text, so that is set first.
            SetDlgItemText(kNameEditor, chosen.c_str());
            CommitCellEdit();
            return;
        }
    }
    // Nothing chosen: the name stays as it was.
    if (i >= 0 && i < static_cast<int>(m_entries.entries.size()))
        SetDlgItemText(kNameEditor, m_entries.entries[std::size_t(i)].name.c_str());
}

// ---------------------------------------------------------------- check boxes

void CEMFSystemDlg::OnRowCheck(int box) {
    if (m_nEditControl) CommitCellEdit();
    // The box number counts from the first visible row: box 2 with the list scrolled to row 5
    // means row 7.
    const int row = m_list.GetTopIndex() + box;
    if (!IsCurrentRow(row)) return;
    const int i = row - m_nFirstRow;
    const bool on = IsDlgButtonChecked(kFirstRowCheck + box) == BST_CHECKED;
    std::uint8_t& flags = m_rowFlags[std::size_t(row)];
    flags =
        on ? static_cast<std::uint8_t>(flags | kRowActive) : static_cast<std::uint8_t>(flags & ~kRowActive);
    // The state is flipped and not read from the box. The two agree because the boxes are locked
    // in Super mode, and in Active mode the tick comes from m_inSystem.
    if (m_inSystem[std::size_t(i)]) {
        m_entries.entries[std::size_t(i)].inLine = false;
        m_inSystem[std::size_t(i)] = 0;
        // Stays set even when the staff is ticked again, until the entries are reloaded or the
        // changes applied.
        m_bVisibilityReduced = true;
    } else {
        m_entries.entries[std::size_t(i)].inLine = true;
        m_inSystem[std::size_t(i)] = 1;
        // Switching a staff on sets this as well, but switching it off does not clear it, since
        // the staff may still show in other systems.
        m_inPart[std::size_t(i)] = 1;
    }
    // Selected before ApplyMode, which fills the voice boxes from the selected row.
    m_list.SetCurSel(row);
    m_list.ReplaceRowText(row, FormatRow(row));
    ApplyMode();
    UpdateCommandButtons();
}

void CEMFSystemDlg::OnVoiceCheck(int voice) {
    if (m_nEditControl) CommitCellEdit();
    const bool on = IsDlgButtonChecked(kFirstVoiceCheck + voice) == BST_CHECKED;
    if (!on) m_bVisibilityReduced = true;
    const int row = m_list.GetCurSel();
    if (!IsCurrentRow(row)) return;
    const CStaff* staff = m_entries.entries[std::size_t(row - m_nFirstRow)].staff;
    // The first click for a staff starts from four shown voices and later ones keep the earlier
    // choices: switching off the second voice gives {1, 0, 1, 1}.
    auto found = m_voiceVisible.try_emplace(staff, std::array<std::uint8_t, 4>{1, 1, 1, 1}).first;
    found->second[std::size_t(voice)] = on ? 1 : 0;
}

void CEMFSystemDlg::OnOption(int id) {
    if (m_nEditControl) CommitCellEdit();
    // The names go with their templates' voices.
    if (id == kPartNames)
        CheckDlgButton(kVoices, IsDlgButtonChecked(kPartNames) ? BST_CHECKED : BST_UNCHECKED);
    ReadOptions();
    UpdateCommandButtons();
}

void CEMFSystemDlg::OnControllingChanged() {
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kControlling)); combo && combo->GetCurSel() >= 0)
        m_nControlling = combo->GetCurSel();
    // The mode decides which staves count as shown and which voice cells are filled, so flags and
    // texts are both rebuilt.
    RefreshRows();
}

void CEMFSystemDlg::OnApplyToChanged() {
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kApplyTo)); combo && combo->GetCurSel() >= 0)
        m_nApplyTo = combo->GetCurSel();
    // The scope affects what is enabled but not the rows' texts or ticks, so the rows need no
    // refresh.
    ApplyMode();
    UpdateOptions();
}

// ---------------------------------------------------------------- Refresh

void CEMFSystemDlg::Refresh() {
    // Starts afresh from the current part and loses pending changes; ReloadKeepingChanges is the
    // way to keep them.
    if (CPart* part = Part()) m_partId = part->GetObjectId();
    LoadEntries();
    CountAndFill();
    if (m_nFirstRow < m_list.GetCount()) m_list.SetTopIndex(m_nFirstRow);
    RefreshRows();
}

void CEMFSystemDlg::ReloadKeepingChanges() {
    struct Kept {
        StaffListEntry entry;
        std::uint8_t inSystem, inPart;
    };
    // Keyed by staff because indices shift. If X is inserted between A and B, B moves from 1 to 2
    // and still finds its own values, while X keeps what LoadEntries gave it. The values of a
    // removed staff find no taker.
    std::map<const CStaff*, Kept> kept;
    for (std::size_t i = 0; i < m_entries.entries.size(); ++i)
        kept[m_entries.entries[i].staff] = {m_entries.entries[i], m_inSystem[i], m_inPart[i]};
    // Saved because LoadEntries clears both, and the command buttons would then forget the pending
    // changes.
    const int modified = m_bModified;
    const bool reduced = m_bVisibilityReduced;
    LoadEntries();
    for (std::size_t i = 0; i < m_entries.entries.size(); ++i) {
        const auto found = kept.find(m_entries.entries[i].staff);
        if (found == kept.end()) continue;
        m_entries.entries[i] = found->second.entry;
        m_inSystem[i] = found->second.inSystem;
        m_inPart[i] = found->second.inPart;
    }
    m_bModified = modified;
    m_bVisibilityReduced = reduced;
    // Read before CountAndFill empties the list, which loses the scroll position.
    const int top = m_list.GetTopIndex();
    CountAndFill();
    if (top >= 0 && top < m_list.GetCount()) m_list.SetTopIndex(top);
    RefreshRows();
}
