/*
 * Ties two percentage edits to their scroll bars, with one Percent record per pair so the same
 * handlers serve velocity and duration. While the user types, OnChange only accepts or refuses the
 * text. Leaving an edit or moving a bar goes through Show, which sets the member, the bar and the
 * edit together.
 */
#include "midi/views/midi_velocity_duration_dialog.h"

#include <algorithm>
#include <string>

#include "midi/views/midi_edit_field.h"
#include "platform/controls.h"
#include "platform/ddx.h"

namespace {
constexpr int kDurationEdit = 20903;
constexpr int kVelocityEdit = 21017;
constexpr int kVelocityScroll = 21018;
constexpr int kDurationScroll = 21020;
constexpr int kAlignmentRadio = 21021;
// Where the bars end at first, not a limit on the value: Show widens the range for larger ones.
constexpr int kRangeMax = 200;

}  // namespace

CMidiVelocityDurationDialog::CMidiVelocityDurationDialog(CWnd* parent)
    : CDialog(kTemplate, parent),
      m_percents{{kVelocityEdit, kVelocityScroll, &CMidiVelocityDurationDialog::m_nVelocityPercent, {}},
                 {kDurationEdit, kDurationScroll, &CMidiVelocityDurationDialog::m_nDurationPercent, {}}} {
    // The handlers keep references to the array's elements, so the records must stay at their
    // addresses as long as the dialog lives.
    for (Percent& percent : m_percents) {
        MapControl(EN_SETFOCUS, percent.edit, [this, &percent] {
            if (CEdit* edit = Edit(percent)) edit->SetSel(0, -1);
        });
        MapControl(EN_CHANGE, percent.edit, [this, &percent] { OnChange(percent); });
        MapControl(EN_KILLFOCUS, percent.edit, [this, &percent] { OnKillFocus(percent); });
    }
}

CEdit* CMidiVelocityDurationDialog::Edit(const Percent& percent) const {
    return static_cast<CEdit*>(GetDlgItem(percent.edit));
}

CScrollBar* CMidiVelocityDurationDialog::Bar(const Percent& percent) const {
    return static_cast<CScrollBar*>(GetDlgItem(percent.scroll));
}

void CMidiVelocityDurationDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kDurationEdit, m_nDurationPercent);
    DDX_Text(dx, kVelocityEdit, m_nVelocityPercent);
    // -1 leaves every button of the radio group unchecked.
    DDX_Radio(dx, kAlignmentRadio, m_nFixedAlignment);
}

BOOL CMidiVelocityDurationDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    for (Percent& percent : m_percents) {
        if (CScrollBar* bar = Bar(percent)) {
            bar->SetScrollRange(0, kRangeMax);
            bar->SetScrollPos(this->*percent.value);
        }
        percent.field.Accept(Edit(percent));
    }
    return TRUE;
}

void CMidiVelocityDurationDialog::OnChange(Percent& percent) {
    CEdit* edit = Edit(percent);
    const std::string text = MidiEditField::Text(edit);
    // An empty field waits for the next key.
    if (text.empty()) return;
    if (IsPositiveDigits(text))
        percent.field.Accept(edit);
    else
        percent.field.Refuse(edit);
}

void CMidiVelocityDurationDialog::OnKillFocus(Percent& percent) {
    CEdit* edit = Edit(percent);
    const std::string text = MidiEditField::Text(edit);
    // An empty field, which OnChange lets stand during typing, is refused here. Only the first
    // character has to be a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        percent.field.Refuse(edit);
        return;
    }
    Show(percent, LeadingNumber(text));
}

void CMidiVelocityDurationDialog::Show(Percent& percent, int value) {
    if (value == 0) value = 1;
    this->*percent.value = value;
    if (CScrollBar* bar = Bar(percent)) {
        int low = 0, high = 0;
        bar->GetScrollRange(&low, &high);
        // The range grows before the position is set, because a scroll bar clamps positions to its
        // range. A value of 350 turns 0-200 into 0-350, and a smaller value later doesn't shrink
        // it again.
        if (value < low || value > high) bar->SetScrollRange(std::min(low, value), std::max(high, value));
        bar->SetScrollPos(value);
    }
    percent.field.Show(Edit(percent), std::to_string(value));
}

void CMidiVelocityDurationDialog::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    // No control in m_percents has the id 0, so a message without a bar goes to the base class.
    const int id = bar ? bar->GetDlgCtrlID() : 0;
    Percent* percent = nullptr;
    for (Percent& p : m_percents)
        if (p.scroll == id) percent = &p;
    if (!percent) {
        CDialog::OnHScroll(code, pos, bar);
        return;
    }
    int value = 0;
    // Without a target the percentage stays as it is.
    if (!bar->TargetOf(code, pos, 1, 10, &value)) return;
    Show(*percent, value);
}
