/*
 * Builds one editor per field of an event in the template's slots, and on OK applies them through
 * the event list's ApplyEventParams. Fields and editors share the index of their column; either
 * may be empty. FreeEditors runs on every way out and does nothing the second time.
 */
#include "midi/views/midi_event_dialog.h"

#include <algorithm>

#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/params.h"
#include "midi/model/trackevent.h"
#include "midi/views/midi_event_list_box.h"
#include "midi/views/midi_param_editor.h"
#include "midi/views/view_helpers.h"
#include "operations/edit_transaction.h"

namespace {

// Caption label and frame of each slot (parameter 1 to 9).
constexpr int kCaptions[] = {0, 20883, 20962, 20881, 20886, 20965, 20967, 20969, 20971, 20973};
constexpr int kFrames[] = {0, 20960, 20961, 20963, 20964, 20966, 20968, 20970, 20972, 20974};
constexpr int kLowestFrame = 20964;

// A control missing from the template gives an empty rectangle at the origin.
CRect ClientRectOf(const CWnd& dialog, int id) {
    CRect r(0, 0, 0, 0);
    if (CWnd* w = dialog.GetDlgItem(id)) {
        w->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
    }
    return r;
}

}  // namespace

CMidiEventDialog::CMidiEventDialog(CMidiTrackEvent* event, CWnd* parent)
    : CDialog(kTemplate, parent), m_pEvent(event) {}

CMidiEventDialog::~CMidiEventDialog() { FreeEditors(); }

// The editors were made on the fields, so the windows go while the fields still exist.
void CMidiEventDialog::FreeEditors() {
    for (auto& editor : m_editors) {
        if (editor && editor->m_hWnd) editor->DestroyWindow();
        editor.reset();
    }
    for (auto& field : m_fields) field.reset();
}

BOOL CMidiEventDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_pEvent) return TRUE;
    SetWindowText(m_pEvent->GetCaption().c_str());
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    const CRect lowest = ClientRectOf(*this, kLowestFrame);
    // The frame's height plus one slot as space below. With a window of 400, a client area of 370
    // and a slot of 20, the margin is 50; a lowest editor ending at 200 makes the dialog 250 high.
    const int margin = window.Height() - client.Height() + lowest.Height();
    int bottom = lowest.bottom;
    const int count = std::min(m_pEvent->GetColumnCount(), kSlots);
    CWnd* first = nullptr;
    // Column 0 gets no editor; its slot stays empty.
    for (int i = 1; i < count; ++i) {
        const CRect slot = ClientRectOf(*this, kFrames[i]);
        std::unique_ptr<CMidiParam> field(m_pEvent->MakeParam(i));
        if (!field) continue;
        field->SetMode(m_nTimeMode);
        field->Refresh();
        m_editors[static_cast<std::size_t>(i)] =
            MakeMidiParamEditor(*field, slot, this, static_cast<UINT>(i + 3), GetFont());
        if (CWnd* editor = m_editors[static_cast<std::size_t>(i)].get()) {
            bottom = std::max<int>(bottom, slot.bottom);
            SetDlgItemText(kCaptions[i], m_pEvent->GetColumnTitle(i).c_str());
            editor->ShowWindow(SW_SHOW);
            if (!first) first = editor;
        }
        m_fields[static_cast<std::size_t>(i)] = std::move(field);
    }
    MoveWindow(window.left, window.top, window.Width(), bottom + margin, FALSE);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus to the first control.
    if (first) {
        first->SetFocus();
        return FALSE;
    }
    return TRUE;
}

void CMidiEventDialog::OnOK() {
    CMidi* midi = m_pEvent ? m_pEvent->GetMidi() : nullptr;
    CEditTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (!transaction) return;
    CMidiParam* fields[kSlots] = {};
    CWnd* editors[kSlots] = {};
    for (std::size_t i = 0; i < kSlots; ++i) {
        fields[i] = m_fields[i].get();
        editors[i] = m_editors[i].get();
    }
    // With the step already open, ApplyEventParams does not open one of its own for a direct
    // change to the event.
    transaction->Begin(CMidiEventListBox::kUndoChangeEvent);
    const bool changed = CMidiEventListBox::ApplyEventParams(m_pEvent, fields, editors);
    // The editors go before the views update, since notation made again may have replaced the
    // event they were made for.
    FreeEditors();
    transaction->End();
    if (changed) midiview::UpdateAll(midi->GetDocument());
    CDialog::OnOK();
}

void CMidiEventDialog::OnCancel() {
    FreeEditors();
    CDialog::OnCancel();
}
