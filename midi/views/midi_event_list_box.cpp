/*
 * Shows the events of one track as rows and edits a single selected row in place, with a child
 * editor per field. RebuildRows fills the rows from the measures, the filter and the time mode.
 * Clicks and caret keys meet in ClickRow, whose follow-up copies the selection into the model and
 * opens or closes the editors. Values go back through ApplyEventParams, which also renews the
 * notation of linked notes. Rows are borrowed event pointers, so they must be read again by index
 * after the views update. The busy flag keeps editor notifications from starting a nested edit.
 */
#include "midi/views/midi_event_list_box.h"

#include <algorithm>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/params.h"
#include "midi/views/midi_event_dialog.h"
#include "midi/views/midi_param_editor.h"
#include "midi/views/midi_view.h"
#include "midi/views/new_event_dialog.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/docview.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "score/midi_instrument.h"
#include "score/score.h"
#include "score/staff.h"

IMPLEMENT_DYNAMIC(CMidiEventListBox, CWnd)

namespace {

constexpr COLORREF kSeparator = RGB(16, 32, 16);
constexpr COLORREF kRule = RGB(16, 16, 32);
constexpr COLORREF kNormal = RGB(220, 255, 255);
constexpr COLORREF kSelected = RGB(120, 155, 155);
// Key 60 is middle C. An inserted key pressure event takes the same key as an inserted note.
constexpr std::int32_t kNewNoteKey = 60;
constexpr std::int32_t kNewNoteVelocity = 85;

// A note-off stands for the note it ends.
CMidiNote* NoteOf(CMidiTrackEvent* event) {
    if (!event) return nullptr;
    if (CMidiNote* note = NoteCast(event)) return note;
    return NoteCast(event->GetEndOwner());
}

// The event's partner row: a note's end event, or the note an end event ends.
CMidiTrackEvent* PartnerOf(CMidiTrackEvent* event) {
    if (!event) return nullptr;
    if (CMidiTrackEvent* owner = event->GetEndOwner()) return owner;
    // The end of the whole tie chain is taken, because the tied notes after the first have no rows
    // of their own.
    if (CMidiNote* note = NoteCast(event)) return note->GetChainEndEvent();
    return event->GetEndEvent();
}

}  // namespace

CMidiEventListBox::CMidiEventListBox() = default;

CMidiEventListBox::~CMidiEventListBox() {
    // The editors are child windows: they go before the grid.
    DestroyEditors();
}

// CS_DBLCLKS is needed for the event dialog: without it Windows sends no WM_LBUTTONDBLCLK. The
// child id is the one NotifyParent reports to the parent.
BOOL CMidiEventListBox::Create(const CRect& rect, CWnd* parent) {
    return CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(CS_DBLCLKS), "",
                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, rect, parent, kId);
}

// Only the low byte of STATUS counts. Both system statuses share one bit, and a status without a
// case here is filtered as kOther, so it can still be shown.
std::uint32_t CMidiEventListBox::FilterBit(std::int32_t status) {
    switch (status & 0xFF) {
        case kStatusNoteOn:
            return kNotesOn;
        case kStatusNoteOff:
            return kNotesOff;
        case kStatusController:
            return kControl;
        case kStatusMeta:
            return kMeta;
        case kStatusSysEx:
        case kStatusSysCommon:
            return kSysEx;
        case kStatusProgramChange:
            return kProgram;
        case kStatusKeyPressure:
            return kKeyPressure;
        case kStatusChannelPressure:
            return kChannelPressure;
        case kStatusPitchBend:
            return kPitchBend;
        default:
            return kOther;
    }
}

// Columns out of range are ignored here, since CellRect indexes the same array without a check.
void CMidiEventListBox::SetColumnRect(int column, const CRect& rect) {
    if (column >= 0 && column < kColumns) m_columns[static_cast<std::size_t>(column)] = rect;
}

// May be called again, as each object is deleted before it is made anew. The font is selected out
// of the DC after measuring, so that a later call can delete it. The scroll bar comes last because
// its page depends on the new row height.
void CMidiEventListBox::CreateGraphics() {
    m_font.DeleteObject();
    m_font.CreateFont(12, 0, 0, 0, FW_LIGHT, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_CHARACTER_PRECIS,
                      CLIP_CHARACTER_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "Arial");
    if (m_hWnd) SetFont(&m_font, FALSE);
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&m_font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // A text height of 12 with an internal leading of 2 and no external one gives rows of 12 + 2 +
    // 0 + 2 = 16 pixels. The lower bound of 1 keeps later divisions by the height valid.
    m_nRowHeight = std::max<int>(1, tm.tmHeight + tm.tmInternalLeading + tm.tmExternalLeading + 2);
    m_nLeftMargin = m_nRightMargin = std::max<int>(1, tm.tmAveCharWidth);
    m_separatorPen.DeleteObject();
    m_separatorPen.CreatePen(PS_SOLID, 1, kSeparator);
    m_rulePen.DeleteObject();
    m_rulePen.CreatePen(PS_SOLID, 1, kRule);
    m_normalBrush.DeleteObject();
    m_normalBrush.CreateSolidBrush(kNormal);
    m_selectedBrush.DeleteObject();
    m_selectedBrush.CreateSolidBrush(kSelected);
    // Until this is set OnPaint only fills the background, since the pens and brushes do not exist
    // yet.
    m_bCreated = true;
    UpdateScrollBar();
}

// COUNT is the number of fields the event has, COLUMN a valid index. With five fields, column 4 is
// stretched to the right edge of the row while column 3 keeps its own right side.
CRect CMidiEventListBox::CellRect(int column, int count, const CRect& row) const {
    const CRect& c = m_columns[static_cast<std::size_t>(column)];
    // The last field of the event and every field after the ninth run to the row's end.
    return CRect(c.left, row.top, column == count - 1 || column > 8 ? row.right : c.right, row.bottom);
}

CMidi* CMidiEventListBox::GetMidi() const { return m_pTrack ? m_pTrack->GetMidi() : nullptr; }

void CMidiEventListBox::UpdateAllViews() const {
    CMidi* midi = GetMidi();
    midiview::UpdateAll(midi ? midi->GetDocument() : nullptr);
}

// While this is off, RebuildRows and SetTopIndex leave out their repaint, so switching it on
// repaints the whole window to show what was held back.
void CMidiEventListBox::SetRedraw(bool on) {
    m_bRedraw = on;
    if (on && m_hWnd) Invalidate(FALSE);
}

// ---------------------------------------------------------------- rows

CMidiTrackEvent* CMidiEventListBox::GetRowEvent(int row) const {
    // An index outside the rows gives null, so a caret of -1 can be passed without a check.
    return row >= 0 && row < GetCount() ? m_rows[static_cast<std::size_t>(row)] : nullptr;
}

// Reads the rows from the model again, then fits whatever refers to them: caret, anchor, open
// editors, selection and scroll position. It has to run after events were made or removed, because
// the rows own nothing and would otherwise point to the old ones.
void CMidiEventListBox::RebuildRows() {
    const int top = m_nTop;
    const bool redraw = m_bRedraw;
    // Nothing is repainted until rows and selection agree again; the caller's setting is put back
    // near the end.
    m_bRedraw = false;
    // This pointer is only compared with the new rows and not followed, as its event may no longer
    // exist.
    CMidiTrackEvent* caret = GetRowEvent(m_nCaret);
    m_rows.clear();
    if (m_pTrack) {
        const bool written = m_nMode == 1;
        for (CMidiMeasure* m = m_pTrack->GetFirstMeasure(); m; m = m_pTrack->NextMeasure(m))
            for (CMidiTrackEvent* e : m->GetEvents()) {
                if (!e->IsIncluded(written)) continue;
                // The first note of a tie stands for the whole chain. Selecting and editing a row
                // therefore go through the tie head.
                if (const CMidiNote* note = NoteCast(e); note && note->GetTiedPrev()) continue;
                if (!(FilterBit(e->GetStatusField()) & m_nFilter)) continue;
                m_rows.push_back(e);
            }
    }
    // Rows and selection flags are indexed alike, so both arrays must keep the same length.
    m_selected.assign(m_rows.size(), 0);
    if (caret) {
        // An event made again (from the notation) keeps the caret's place.
        const int found = FindRowOfEvent(caret, std::min(m_nCaret, GetCount() - 1));
        m_nCaret = found >= 0 ? found : std::min(m_nCaret, GetCount() - 1);
    }
    if (m_nAnchor >= GetCount()) m_nAnchor = -1;
    if (m_pEdited) {
        const int row = FindRowOfEvent(m_pEdited, std::max(0, m_nCaret));
        // An edited event that is no longer among the rows loses its editors without a commit. One
        // that is still there gets new editors when the time mode has changed, for which field 2
        // serves as the test; outside mode 1 BeginEdit then opens nothing.
        if (row < 0) {
            DestroyEditors();
        } else if (m_fields[2] && m_fields[2]->GetMode() != m_nMode) {
            DestroyEditors();
            BeginEdit(row);
        }
    }
    // The model decides which rows are selected after a rebuild, so the flags cleared above are
    // filled from the events.
    TakeOverModelSelection();
    m_nTop = top < GetCount() ? top : 0;
    m_bRedraw = redraw;
    UpdateScrollBar();
    MoveEditors();
    if (m_hWnd && m_bRedraw) Invalidate(FALSE);
}

// Searches outwards from START, trying the later row first at equal distance: from 5 the order is
// 5, 6, 4, 7, 3. That is quick for the usual case of a partner or caret close by. START is clamped
// into the rows; a null event or an empty list gives -1.
int CMidiEventListBox::FindRowOfEvent(const CMidiTrackEvent* event, int start) const {
    const int n = GetCount();
    if (!event || n == 0) return -1;
    start = std::clamp(start, 0, n - 1);
    for (int d = 0; start - d >= 0 || start + d < n; ++d) {
        if (start + d < n && m_rows[static_cast<std::size_t>(start + d)] == event) return start + d;
        if (d > 0 && start - d >= 0 && m_rows[static_cast<std::size_t>(start - d)] == event) return start - d;
    }
    return -1;
}

// Counts whole rows: 100 pixels at 16 a row give 6. Painting and MoveEditors add one more for the
// row cut off at the bottom edge.
int CMidiEventListBox::GetPageRows() const {
    if (!m_hWnd) return 1;
    CRect client;
    GetClientRect(&client);
    return std::max(1, client.Height() / std::max(1, m_nRowHeight));
}

// Clamps ROW, so scrolling code may pass values before the first or after the last row. The
// editors are child windows and have to be moved along with the rows.
void CMidiEventListBox::SetTopIndex(int row) {
    const int last = std::max(0, GetCount() - 1);
    row = std::clamp(row, 0, last);
    if (row == m_nTop) return;
    m_nTop = row;
    UpdateScrollBar();
    MoveEditors();
    if (m_hWnd && m_bRedraw) Invalidate(FALSE);
}

// Puts the first row at or after TICK on top. With rows at 0, 480 and 960, tick 500 leads to the
// third row. If no row is that late, or TICK is below -1, the last row is used.
void CMidiEventListBox::ScrollToTick(std::int32_t tick) {
    if (m_rows.empty()) return;
    int row = GetCount() - 1;
    if (tick >= -1)
        for (int i = 0; i < GetCount(); ++i)
            if (m_rows[static_cast<std::size_t>(i)]->GetTickOf(m_nMode) >= tick) {
                row = i;
                break;
            }
    SetTopIndex(row);
}

// Rows above the top one get negative positions: with top row 10 and a height of 16, row 8 starts
// at -32. The row need not exist.
CRect CMidiEventListBox::RowRect(int row) const {
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    const int top = (row - m_nTop) * m_nRowHeight;
    return CRect(0, top, client.right, top + m_nRowHeight);
}

void CMidiEventListBox::UpdateScrollBar() {
    if (!m_hWnd) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The range is inclusive, so 100 rows run from 0 to 99.
    info.nMax = std::max(0, GetCount() - 1);
    info.nPage = static_cast<UINT>(GetPageRows());
    info.nPos = m_nTop;
    SetScrollInfo(SB_VERT, &info, TRUE);
}

// ---------------------------------------------------------------- selection

bool CMidiEventListBox::IsRowSelected(int row) const {
    return row >= 0 && row < GetCount() && m_selected[static_cast<std::size_t>(row)] != 0;
}

// The flags hold only 0 or 1, which is why counting the ones is enough.
int CMidiEventListBox::GetSelCount() const {
    return static_cast<int>(std::count(m_selected.begin(), m_selected.end(), 1));
}

// Shift selects from the anchor to ROW and leaves the anchor, so with the anchor at 3 a click on 7
// takes 3 to 7 and a following one on 1 takes 1 to 3. Control keeps the rows already selected.
// Shift without an anchor acts like a click without it.
void CMidiEventListBox::ClickRow(int row, bool shift, bool control) {
    if (row < 0 || row >= GetCount()) return;
    if (shift && m_nAnchor >= 0) {
        if (!control) std::fill(m_selected.begin(), m_selected.end(), 0);
        const int a = std::min(m_nAnchor, row), b = std::max(m_nAnchor, row);
        for (int i = a; i <= b; ++i) m_selected[static_cast<std::size_t>(i)] = 1;
    } else if (control) {
        m_selected[static_cast<std::size_t>(row)] ^= 1;
        m_nAnchor = row;
    } else {
        std::fill(m_selected.begin(), m_selected.end(), 0);
        m_selected[static_cast<std::size_t>(row)] = 1;
        m_nAnchor = row;
    }
    m_nCaret = row;
    const int page = GetPageRows();
    if (row < m_nTop) SetTopIndex(row);
    // Scrolls just far enough to make ROW the last whole one: with 10 rows a page, row 14 gives
    // top row 5.
    if (row >= m_nTop + page) SetTopIndex(row - page + 1);
    // Selection and editors are brought up to date before the parent hears of the change.
    OnSelectionChanged();
    NotifyParent();
}

void CMidiEventListBox::NotifyParent() {
    // Sent rather than posted, so the parent has dealt with the change before ClickRow returns. It
    // has the form of a standard control notification.
    if (CWnd* parent = m_hWnd ? GetParent() : nullptr)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(kId, kSelChange), reinterpret_cast<LPARAM>(m_hWnd));
}

// Makes a note and its end event share one selection state, passes the selection on to the model,
// and then keeps, closes or opens the row's editors.
void CMidiEventListBox::OnSelectionChanged() {
    // Counted before the partners join, so a click on one note still counts as one row and opens
    // its editors although its end event becomes selected too.
    const int n = GetSelCount();
    const bool caretSelected = IsRowSelected(m_nCaret);
    CMidiTrackEvent* caretEvent = GetRowEvent(m_nCaret);
    // Partners can be paired only if the filter shows both kinds of row.
    if (n > 0 && (m_nFilter & kNotesOn) && (m_nFilter & kNotesOff)) {
        std::vector<int> partners;
        for (int i = 0; i < GetCount(); ++i) {
            if (!m_selected[static_cast<std::size_t>(i)]) continue;
            CMidiTrackEvent* e = m_rows[static_cast<std::size_t>(i)];
            CMidiTrackEvent* partner = PartnerOf(e);
            const int row = partner ? FindRowOfEvent(partner, i) : -1;
            if (row < 0) continue;
            // The row just clicked decides for its pair. If a control click clears a note whose
            // end is still selected, the end row finds its partner at the caret and both are
            // cleared; otherwise the end would select the note again.
            if (e == caretEvent || partner == caretEvent) {
                m_selected[static_cast<std::size_t>(i)] = caretSelected ? 1 : 0;
                m_selected[static_cast<std::size_t>(row)] = caretSelected ? 1 : 0;
            } else {
                // Collected first and set after the loop, so that the loop does not meet rows it
                // has selected itself.
                partners.push_back(row);
            }
        }
        for (int row : partners) m_selected[static_cast<std::size_t>(row)] = 1;
        if (m_nAnchor >= 0) m_nCaret = m_nAnchor;
    }
    PutSelectionIntoModel();
    if (m_pEdited) {
        if (caretEvent == m_pEdited && caretSelected && n == 1) {
            if (m_hWnd) InvalidateRect(RowRect(m_nCaret), FALSE);
        } else {
            EndEdit(true);
            // Committing can update the views and rebuild the rows, so the event at the caret is
            // read again.
            caretEvent = GetRowEvent(m_nCaret);
        }
    }
    // Editors open for a single selected row only. BeginEdit itself refuses when the track cannot
    // be edited.
    if (!m_pEdited && caretSelected && n == 1 && caretEvent) BeginEdit(m_nCaret);
    if (m_hWnd && m_bRedraw) Invalidate(FALSE);
}

void CMidiEventListBox::TakeOverModelSelection() {
    for (std::size_t i = 0; i < m_rows.size(); ++i) m_selected[i] = m_rows[i]->IsSelected() ? 1 : 0;
    if (m_hWnd && m_bRedraw) Invalidate(FALSE);
}

// With no row selected the model is left as it is. Otherwise its old selection is dropped first,
// including events that have no row here.
void CMidiEventListBox::PutSelectionIntoModel() {
    if (GetSelCount() == 0) return;
    CMidi* midi = GetMidi();
    if (midi) midi->DeselectAll(true);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_selected[i]) continue;
        CMidiTrackEvent* e = m_rows[i];
        if (CMidiNote* note = NoteCast(e)) {
            // The whole tie chain is selected, because its later notes have no rows that could
            // stand for them.
            for (CMidiNote* n = note->GetTieHead(); n; n = n->GetTiedNext()) n->Select();
        } else {
            e->Select();
        }
    }
}

// Pending edits are committed first, since that can rebuild the rows and with them the flags
// filled here.
void CMidiEventListBox::SelectAllRows() {
    EndEdit(true);
    if (!m_pTrack || !m_pTrack->GetPart()) return;
    std::fill(m_selected.begin(), m_selected.end(), 1);
    PutSelectionIntoModel();
    if (m_hWnd && m_bRedraw) Invalidate(FALSE);
}

// Only written times, mode 1, can be edited; in the other mode the list is for reading.
bool CMidiEventListBox::CanEdit() const {
    return m_nMode == 1 && m_pTrack && m_pTrack->IsEditable() && m_pTrack->GetPart() && GetMidi();
}

// To be called before a command that works on the model's selection: it commits the open row first
// and then hands over the rows' selection. The main tempo event is taken out so that a cut or
// delete does not reach it. False means the command must not run.
bool CMidiEventListBox::PrepareForCommand() {
    if (!CanEdit()) return false;
    EndEdit(true);
    PutSelectionIntoModel();
    if (CMidiTempo* tempo = GetMidi()->GetTempoEvent(); tempo && tempo->IsSelected()) tempo->Deselect();
    return true;
}

// The edited event takes precedence, as the caret can stand on another row.
CMidiTrackEvent* CMidiEventListBox::GetInsertionEvent() const {
    return m_pEdited ? m_pEdited : GetRowEvent(m_nCaret);
}

// Makes tab-separated text with CR LF line ends: the header line, then one line per selected row,
// always with kColumns fields. Times are the written ones whatever mode the list shows. No
// selection gives an empty string, without the header.
std::string CMidiEventListBox::SelectionText(const std::array<std::string, 6>& header) const {
    if (GetSelCount() == 0) return {};
    std::string text;
    for (std::size_t i = 0; i < header.size(); ++i)
        text += header[i] + (i + 1 < header.size() ? "\t" : "\r\n");
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (!m_selected[r] || !m_rows[r]) continue;
        const CMidiTrackEvent* e = m_rows[r];
        const int n = std::min(e->GetColumnCount(), kColumns);
        for (int c = 0; c < kColumns; ++c) {
            // Columns the event does not have are empty fields.
            if (c < n) text += e->GetColumnText(c, kModeWritten);
            text += c + 1 < kColumns ? "\t" : "\r\n";
        }
    }
    return text;
}

// ---------------------------------------------------------------- editing

void CMidiEventListBox::DestroyEditors() {
    // The windows are destroyed while the fields they were made on still exist.
    for (auto& editor : m_editors) {
        if (editor && editor->m_hWnd) editor->DestroyWindow();
        editor.reset();
    }
    for (auto& field : m_fields) field.reset();
    m_pEdited = nullptr;
}

// Creates a field object, and with a window also an editor, for each column the event offers. Null
// fields are skipped and leave their column as drawn text. Existing editors should be gone before,
// which callers see to through EndEdit or DestroyEditors.
void CMidiEventListBox::BeginEdit(int row) {
    CMidiTrackEvent* event = GetRowEvent(row);
    if (!event || !CanEdit() || m_bBusy) return;
    // Creating and filling editors can send change notifications; while busy, OnParamChanged
    // ignores them.
    m_bBusy = true;
    m_pEdited = event;
    CPoint mouse(-1, -1);
    if (m_hWnd) {
        const DWORD pos = ::GetMessagePos();
        // The coordinates are read as signed, since on a screen left of or above the main one they
        // are negative.
        mouse = CPoint(static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
        ScreenToClient(&mouse);
    }
    CWnd* focus = nullptr;
    const CRect rowRect = RowRect(row);
    const int n = std::min(event->GetColumnCount(), kColumns);
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<CMidiParam> field(event->MakeParam(i));
        if (!field) continue;
        // The mode has to be set before Refresh, so that the field reads its value in the right
        // kind of time.
        field->SetMode(m_nMode);
        field->Refresh();
        if (m_hWnd) {
            CRect cell = CellRect(i, n, rowRect);
            m_editors[static_cast<std::size_t>(i)] =
                MakeMidiParamEditor(*field, cell, this, kEditorId + static_cast<UINT>(i), &m_font);
            if (CWnd* editor = m_editors[static_cast<std::size_t>(i)].get()) {
                editor->ShowWindow(SW_SHOW);
                // The first editor gets the focus unless the mouse is over a later cell, so a
                // click into a row starts editing the field clicked.
                if (!focus || (mouse.x >= cell.left && mouse.x < cell.right)) focus = editor;
            }
        }
        // Moving the pointer does not move the field, so the editor's reference to it stays valid.
        m_fields[static_cast<std::size_t>(i)] = std::move(field);
    }
    if (focus) focus->SetFocus();
    m_bBusy = false;
}

// Closes the open row and applies its values when COMMIT is set. Nothing is applied if the event
// no longer belongs to a MIDI document or the list is not in written time. Without an open row it
// does nothing, so callers need not test first.
void CMidiEventListBox::EndEdit(bool commit) {
    if (!m_pEdited) return;
    const bool attached = m_pEdited->GetMidi() != nullptr;
    m_bBusy = true;
    bool changed = false;
    if (attached && m_nMode == 1 && commit) {
        CMidiParam* fields[kColumns];
        CWnd* editors[kColumns];
        for (std::size_t i = 0; i < kColumns; ++i) {
            fields[i] = m_fields[i].get();
            editors[i] = m_editors[i].get();
        }
        changed = ApplyEventParams(m_pEdited, fields, editors);
    }
    // The focus leaves the editors before they go.
    if (m_hWnd && ::GetFocus() && ::GetParent(::GetFocus()) == m_hWnd) SetFocus();
    DestroyEditors();
    m_bBusy = false;
    // Comes last, when no row is open and the busy flag is clear, because the update can rebuild
    // the rows and open editors.
    if (changed) UpdateAllViews();
}

// Takes the editors' values into the fields and applies these to EVENT; EDITORS may be null when
// the fields already hold their values. True means that something changed, and the caller then has
// to update the views.
bool CMidiEventListBox::ApplyEventParams(CMidiTrackEvent* event, CMidiParam* const* fields,
                                         CWnd* const* editors) {
    CMidi* midi = event ? event->GetMidi() : nullptr;
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction) return false;
    CMidiNote* note = NoteOf(event);
    // Works on the first note of the tie, so a row for an end event or a tied note renews the
    // notation of the whole chain.
    if (note) note = note->GetTieHead();
    const bool direct = note && midi->GetScore() && note->GetTrack() && note->GetTrack()->IsLinked();
    // Notes of a score change directly; the notation made again from them is the undo step.
    CEditTransaction local(midi->GetDocument(), nullptr, midi->GetIdCounter());
    std::vector<CMidiMeasure*> measures;
    if (direct) {
        local.Begin(0);
        // Collected before and after the change: a note moved from one bar to another leaves
        // notation to renew in both.
        CollectTiedMeasures(note, measures);
    }
    // Without a step of the caller's, the change is a step of its own.
    const bool ownStep = !direct && !transaction->IsOpen();
    if (ownStep) transaction->Begin(kUndoChangeEvent);
    CEditTransaction& edits = direct ? local : *transaction;
    bool changed = false;
    for (int i = 0; i < kColumns; ++i) {
        CMidiParam* field = fields[i];
        if (!field) continue;
        if (CWnd* editor = editors ? editors[i] : nullptr) TakeMidiParamEditorValue(*field, *editor);
        // Each field is applied even when an earlier one has changed something; a short cut would
        // lose the later values.
        if (field->Apply(edits)) changed = true;
    }
    if (direct) local.End();
    if (ownStep) transaction->End();
    if (!changed) return false;
    if (direct) {
        CollectTiedMeasures(note, measures);
        // This step opens only after the notes have changed, and it takes in the renewed notation
        // rather than the note edits.
        transaction->Begin(kUndoMoveNote);
        if (!measures.empty()) {
            UpdateScoreFromMidiMeasures(measures, *transaction);
            midi->RelayoutScore();
            midi->RelayoutScore();
        }
        transaction->End();
    }
    midi->ValidateInstruments();
    return true;
}

// Reacts to a change confirmed in one editor. Columns 2 and 3 commit the whole row and open it
// again at the caret; other columns apply their own value only, leaving the rest of the row
// unconfirmed until it closes or is opened afresh.
void CMidiEventListBox::OnParamChanged(CMidiParam* field) {
    if (!m_pEdited || !field || m_bBusy) return;
    const int column = field->GetColumn();
    if (column == 2 || column == 3) {
        EndEdit(true);
        if (m_nCaret >= 0 && m_nCaret < GetCount()) BeginEdit(m_nCaret);
        return;
    }
    // One field at once, through the same path as a whole row.
    CMidiParam* fields[kColumns] = {};
    CWnd* editors[kColumns] = {};
    if (column < 0 || column >= kColumns) return;
    fields[column] = field;
    editors[column] = m_editors[static_cast<std::size_t>(column)].get();
    // Reading the editor and applying its value may notify again; the flag stops such a message
    // from coming back in here.
    m_bBusy = true;
    const bool changed = ApplyEventParams(m_pEdited, fields, editors);
    m_bBusy = false;
    if (!changed) {
        // The value was refused or equal to the old one, so the editor is set back to what the
        // event holds.
        field->Refresh();
        ShowMidiParamValue(*field, *m_editors[static_cast<std::size_t>(column)]);
        return;
    }
    // The notation made again may have replaced the event: the row's editors open afresh.
    const int caret = m_nCaret;
    // The focus goes to the list before its editors are destroyed, as in EndEdit.
    if (m_hWnd && ::GetFocus() && ::GetParent(::GetFocus()) == m_hWnd) SetFocus();
    DestroyEditors();
    UpdateAllViews();
    // The update can move the caret or shorten the list, hence the saved row and the new bounds
    // test.
    if (caret >= 0 && caret < GetCount()) {
        m_nCaret = caret;
        BeginEdit(caret);
    }
}

// ---------------------------------------------------------------- new events

void CMidiEventListBox::InsertNewEvent() {
    if (!CanEdit()) return;
    CMidi* midi = GetMidi();
    CNewEventDialog dialog(GetParent());
    dialog.m_nType = kStatusNoteOn;
    // The offer starts from the list's filter, so a new event is normally of a kind that is
    // visible.
    std::uint32_t mask = m_nFilter;
    if (midi->GetScore()) {
        mask &= 0x1ED;
        dialog.m_bScoreLinked = true;
    }
    CMidiPart* part = m_pTrack->GetPart();
    // The first track of the part is offered meta events only, unless there is no score and the
    // file format is 0, where a single track holds the channel events too.
    if (part->GetTrack(0) == m_pTrack && (midi->GetScore() || midi->GetFileFormat() != 0)) {
        mask = kMeta;
        dialog.m_bConductor = true;
    }
    dialog.m_nMask = mask;
    if (dialog.DoModal() != IDOK || dialog.m_nType == 0) return;
    InsertEvent(dialog.m_nType, dialog.m_nSubtype);
}

// Inserts an event at the caret's tick, or at 0 in an empty list, and returns whether one was
// made. Instrument, bar, event and renewed notation all belong to one undo step, which is closed
// and followed by an update of the views even if no event came about.
bool CMidiEventListBox::InsertEvent(std::int32_t status, std::int32_t subtype) {
    if (!CanEdit()) return false;
    CMidi* midi = GetMidi();
    CEditTransaction* transaction = midi->GetTransaction();
    if (!transaction) return false;
    // Has to precede reading the caret's event, because the commit may replace it.
    EndEdit(true);
    CMidiTrackEvent* at = GetRowEvent(m_nCaret);
    const std::int32_t t = at ? std::max(0, at->GetTickOf(m_nMode)) : 0;
    CMidiInstrument* instrument = at ? at->GetInstrument() : nullptr;
    // 0x80 to 0xEF are the channel messages, which need an instrument; system and meta events from
    // 0xF0 up do not.
    const bool channelEvent = status >= 0x80 && status < 0xF0;
    ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    const int port = ports ? ports->GetFirstSelectedPort() : 0;
    transaction->Begin(kUndoInsertEvent);
    // On an unlinked track a program change brings a new instrument, on the channel of the caret's
    // instrument or else on 0. On a linked track it is treated like other channel events.
    if (status == kStatusProgramChange && !m_pTrack->IsLinked()) {
        instrument = InsertInstrument(*transaction, midi, 0, port, instrument ? instrument->GetChannel() : 0,
                                      false, true);
    } else if (channelEvent && !instrument) {
        // The search goes from near to far: the instrument sounding at this tick, the staff's
        // first voice, the one on channel 0, and only then a new one.
        instrument = m_pTrack->GetInstrumentAt(t);
        if (!instrument)
            if (auto* staff = dynamic_cast<CStaff*>(m_pTrack->GetStaffObject()))
                instrument = staff->GetVoiceInstrument(0);
        if (!instrument)
            if (CMidiInstrumentList* list = midi->GetInstrumentList()) instrument = list->FindByChannel(0);
        if (!instrument) {
            instrument = InsertInstrument(*transaction, midi, 0, port, 0, false, true);
            if (instrument) SetInstrumentTransposition(*instrument, 0);
        }
    }
    // Past the end of the track there may be no bar yet, so one is asked for before the lookup.
    m_pTrack->EnsureMeasureAt(*transaction, t, true);
    // The measure that starts at or holds T (not the one that ends there).
    CMidiMeasure* measure = m_pTrack->GetMeasureAt(t, false);
    CMidiSystem* column = measure ? measure->GetSystem() : nullptr;
    CMidiTrackEvent* made = nullptr;
    if (column) {
        // Events are placed relative to their bar: tick 2000 in a bar that starts at 1920 gives
        // offset 80.
        const std::int32_t offset = t - column->GetStartTick();
        switch (status) {
            // A note-off is not inserted alone: asking for one gives the same complete note as a
            // note-on.
            case kStatusNoteOff:
            case kStatusNoteOn:
                made = InsertNoteEvent(*transaction, measure, instrument, offset, measure->GetBeatTicks(),
                                       kNewNoteKey, kNewNoteVelocity);
                break;
            case kStatusKeyPressure:
                made = InsertKeyPressureEvent(*transaction, measure, instrument, offset, 0, kNewNoteKey);
                break;
            case kStatusController:
                made = InsertControlEvent(*transaction, measure, instrument, offset, subtype, 0);
                break;
            case kStatusProgramChange:
                made = InsertProgramChangeEvent(*transaction, measure, instrument, offset, !midi->GetScore());
                if (made && !midi->GetScore()) m_pTrack->UpdateEventChannels(*transaction);
                break;
            case kStatusChannelPressure:
                made = InsertChannelPressureEvent(*transaction, measure, instrument, offset, 0);
                break;
            case kStatusPitchBend:
                made = InsertPitchBendEvent(*transaction, measure, instrument, offset, 0);
                break;
            case kStatusMeta:
                switch (subtype) {
                    case 1:
                    case 2:
                    case 3:
                    case 6:
                    case 7:
                    case 8:
                    case 9:
                        made = InsertMetaTextEvent(*transaction, measure, offset, subtype, {});
                        break;
                    case kMetaInstrumentName:
                        made = InsertInstrumentNameEvent(*transaction, measure, offset, instrument);
                        break;
                    case kMetaLyric:
                        made = InsertLyricEvent(*transaction, measure, offset, {});
                        break;
                    case 0:
                    case 0x20:
                    case 0x21:
                        made = InsertMetaNumberEvent(*transaction, measure, offset, subtype, 0);
                        break;
                    // Nothing is inserted for an end of track, so the result is false.
                    case kMetaEndOfTrack:
                        break;
                    case kMetaTempo: {
                        const CMidiTempo* main = midi->GetTempoEvent();
                        // A new tempo starts with the main one. Without that it is 500000
                        // microseconds a quarter, or 60000000 / 500000 = 120 beats a minute.
                        made = InsertTempoEvent(*transaction, measure, offset,
                                                main ? main->GetMicroseconds() : 500000);
                        break;
                    }
                    case kMetaSMPTEOffset:
                        made = InsertSMPTEOffsetEvent(*transaction, measure, offset, {0, 0, 0, 0, 0});
                        break;
                    case kMetaTimeSignature:
                        // A column holds one time signature.
                        if (!column->FindTimeSignatureEvent())
                            made = InsertTimeSignatureEvent(*transaction, measure, 0,
                                                            column->GetTimeSignature());
                        break;
                    case kMetaKeySignature:
                        made = InsertKeySignatureEvent(*transaction, measure, offset, 0, 0);
                        break;
                    default:
                        made = InsertMetaDataEvent(*transaction, measure, offset, subtype, {});
                        break;
                }
                break;
            default:
                break;
        }
    }
    // Still within the step, so one undo removes the event and its notation together. A note can
    // touch several bars through ties; other events renew their own bar only.
    if (made && midi->GetScore() && m_pTrack->IsLinked()) {
        std::vector<CMidiMeasure*> measures;
        if (CMidiNote* note = NoteCast(made))
            CollectTiedMeasures(note, measures);
        else if (made->GetMeasure())
            measures.push_back(made->GetMeasure());
        if (!measures.empty()) UpdateScoreFromMidiMeasures(measures, *transaction);
        if (CScore* score = midi->GetScore()) {
            score->Paginate(nullptr);
            score->Paginate(nullptr);
        }
    }
    midi->ValidateInstruments();
    transaction->End();
    UpdateAllViews();
    return made != nullptr;
}

// ---------------------------------------------------------------- drawing

void CMidiEventListBox::MoveEditors() {
    if (!m_pEdited || !m_hWnd) return;
    const int row = FindRowOfEvent(m_pEdited, std::max(0, m_nCaret));
    const CRect r = RowRect(row);
    const int n = std::min(m_pEdited->GetColumnCount(), kColumns);
    for (int i = 0; i < kColumns; ++i) {
        CWnd* editor = m_editors[static_cast<std::size_t>(i)].get();
        if (!editor || !editor->m_hWnd) continue;
        CRect cell = CellRect(i, n, r);
        // A combo keeps its list's height below the field.
        CRect now;
        editor->GetWindowRect(&now);
        if (dynamic_cast<CComboBox*>(editor)) cell.bottom = cell.top + std::max(now.Height(), cell.Height());
        editor->MoveWindow(cell.left, cell.top, cell.Width(), cell.Height(), TRUE);
        editor->ShowWindow(row >= m_nTop && row < m_nTop + GetPageRows() + 1 ? SW_SHOW : SW_HIDE);
    }
}

// OnPaint covers the whole client area, so erasing first would only cause flicker.
BOOL CMidiEventListBox::OnEraseBkgnd(CDC*) { return TRUE; }

void CMidiEventListBox::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // While busy, editors and events are in the middle of a change, so no event is read for
    // drawing.
    if (!m_bCreated || m_bBusy) {
        dc.FillSolidRect(&client, kNormal);
        return;
    }
    int bottom = 0;
    // One row more than a page, for the partly visible one at the bottom.
    const int last = std::min(GetCount(), m_nTop + GetPageRows() + 1);
    for (int row = m_nTop; row < last; ++row) {
        const CRect r = RowRect(row);
        DrawRow(dc, row, r);
        bottom = r.bottom;
    }
    if (bottom < client.bottom) {
        CRect rest(client.left, bottom, client.right, client.bottom);
        dc.FillRect(&rest, &m_normalBrush);
    }
}

// Draws the cells from left to right, each filling its background first, so text running over its
// cell is covered by the next one. The original DC objects are put back at the end, before the
// member pens and brushes could be deleted.
void CMidiEventListBox::DrawRow(CDC& dc, int row, const CRect& rect) {
    CMidiTrackEvent* e = GetRowEvent(row);
    if (!e) return;
    const bool selected = IsRowSelected(row);
    CBrush* brush = selected ? &m_selectedBrush : &m_normalBrush;
    CBrush* oldBrush = dc.SelectObject(brush);
    CFont* oldFont = dc.SelectObject(&m_font);
    CPen* oldPen = static_cast<CPen*>(dc.SelectStockObject(NULL_PEN));
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const bool open = selected && row == m_nCaret;
    const bool edited = e == m_pEdited;
    const int n = std::min(e->GetColumnCount(), kColumns);
    CRect fill(rect);
    dc.FillRect(&fill, brush);
    for (int i = 0; i < n; ++i) {
        const CRect cell = CellRect(i, n, rect);
        // Cells covered by an editor are left to it; a column without an editor is drawn as text
        // even in the open row.
        if (!(open && edited && m_editors[static_cast<std::size_t>(i)])) {
            dc.FillRect(&cell, brush);
            const CString text(e->GetColumnText(i, m_nMode));
            CRect inner(cell.left + m_nLeftMargin, cell.top, cell.right - m_nRightMargin, cell.bottom);
            const CSize size = dc.GetTextExtent(text);
            UINT align = DT_LEFT;
            // The middle columns are set to the right if their text fits. A longer text stays at
            // the left so that its beginning can be read, as do the first and the last column.
            if (i != 0 && i != n - 1 && size.cx < inner.Width()) align = DT_RIGHT;
            if (e->IsMeta(kMetaLyric) && i > 4) align = DT_LEFT;
            dc.DrawText(text, &inner, align | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        }
        if (i > 0) {
            dc.SelectObject(&m_separatorPen);
            dc.MoveTo(cell.left, cell.top);
            dc.LineTo(cell.left, cell.bottom);
        }
        dc.SelectObject(&m_rulePen);
        dc.MoveTo(cell.left, cell.top);
        dc.LineTo(cell.right, cell.top);
        // The bottom rule lies on the next row's top one.
        dc.MoveTo(cell.left, cell.bottom);
        dc.LineTo(cell.right, cell.bottom);
    }
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBrush);
}

// A new height changes the page size, and a new width the right edge of the last field and its
// editor.
void CMidiEventListBox::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    UpdateScrollBar();
    MoveEditors();
}

// ---------------------------------------------------------------- input

void CMidiEventListBox::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    if (m_bBusy || m_nRowHeight <= 0) return;
    // With top row 10 and rows of 16 pixels, a click at y 35 hits row 10 + 2 = 12. Clicks below
    // the last row change nothing but the focus.
    const int row = m_nTop + point.y / m_nRowHeight;
    if (row >= GetCount()) return;
    ClickRow(row, (flags & MK_SHIFT) != 0, (flags & MK_CONTROL) != 0);
}

// Uses the caret rather than POINT, because the first press of the double click has already gone
// through ClickRow. Only when the dialog is not confirmed does the row open again here.
void CMidiEventListBox::OnLButtonDblClk(UINT flags, CPoint point) {
    if (!CanEdit()) return;
    EndEdit(true);
    CMidiTrackEvent* event = GetRowEvent(m_nCaret);
    if (event) {
        CMidiEventDialog dialog(event, GetParent());
        dialog.m_nTimeMode = m_nMode;
        if (dialog.DoModal() == IDOK) return;
    }
    if (m_nCaret >= 0 && m_nCaret < GetCount()) BeginEdit(m_nCaret);
}

// Without a caret the first key goes to row 0 whatever DELTA is. Otherwise the target is clamped:
// caret 5 plus 20 in a list of 20 rows gives row 19, which lets Home and End simply pass the row
// count.
void CMidiEventListBox::MoveCaret(int delta, bool shift) {
    if (GetCount() == 0) return;
    const int row = std::clamp(m_nCaret < 0 ? 0 : m_nCaret + delta, 0, GetCount() - 1);
    ClickRow(row, shift, false);
}

void CMidiEventListBox::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    switch (ch) {
        case VK_UP:
            MoveCaret(-1, shift);
            return;
        case VK_DOWN:
            MoveCaret(1, shift);
            return;
        case VK_PRIOR:
            MoveCaret(-GetPageRows(), shift);
            return;
        case VK_NEXT:
            MoveCaret(GetPageRows(), shift);
            return;
        case VK_HOME:
            MoveCaret(-GetCount(), shift);
            return;
        case VK_END:
            MoveCaret(GetCount(), shift);
            return;
        default:
            CWnd::OnKeyDown(ch, repeat, flags);
    }
}

// Lets the other views of the document follow to the tick of the top row, if the setting asks for
// it. Only scroll bar and wheel call it; ScrollToTick and SetTopIndex do not, so a list that is
// itself following sends no hint back.
void CMidiEventListBox::AfterScroll() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    if (m_rows.empty() || !settings || !settings->GetSettingBool(CMidiView::kSynchronizeSetting)) return;
    CMidi* midi = GetMidi();
    CMidiPart* part = m_pTrack ? m_pTrack->GetPart() : nullptr;
    ly::IMidiDocument* document = midi ? midi->GetDocument() : nullptr;
    if (!document || !part || !GetRowEvent(m_nTop)) return;
    CSynchronizeHint hint(midi->GetPartIndex(part), GetRowEvent(m_nTop)->GetTickOf(m_nMode));
    document->UpdateOtherMidiViews(dynamic_cast<CView*>(GetParent()), kHintSynchronize, &hint);
}

void CMidiEventListBox::OnVScroll(UINT code, UINT pos, CScrollBar*) {
    int top = m_nTop;
    switch (code) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= GetPageRows();
            break;
        case SB_PAGEDOWN:
            top += GetPageRows();
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            // The position is fetched as SIF_TRACKPOS because the scroll message carries only 16
            // bits, too few for a very long list.
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(SB_VERT, &info, SIF_TRACKPOS);
            top = info.nTrackPos;
            break;
        }
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = GetCount();
            break;
        default:
            return;
    }
    SetTopIndex(top);
    AfterScroll();
}

BOOL CMidiEventListBox::OnMouseWheel(UINT, short delta, CPoint) {
    // One notch of 120 towards the user's front scrolls 3 rows up; a delta of -240 scrolls 6 down.
    SetTopIndex(m_nTop - delta / WHEEL_DELTA * 3);
    AfterScroll();
    return TRUE;
}

BOOL CMidiEventListBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The editors report a confirmed value with this message, whose LPARAM is the field itself.
    if (message == kParamChanged) {
        OnParamChanged(reinterpret_cast<CMidiParam*>(lParam));
        *result = 0;
        return TRUE;
    }
    // The editors pass on the keys that move the caret.
    if (message == WM_GETDLGCODE) {
        *result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
