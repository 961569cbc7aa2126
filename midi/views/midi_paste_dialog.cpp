/*
 * Runs the dialog that asks where, how often and in which way the clipboard is pasted.
 * OnInitDialog turns the opener's start tick and track into control contents, the change and
 * scroll handlers keep the fields valid while the user works, and OnOK settles the track. The
 * start position lives in m_nStartTick, which the handlers keep up to date; the text in m_strStart
 * is only its display. The opener has to set its members before DoModal, since they are read while
 * the dialog opens.
 */
#include "midi/views/midi_paste_dialog.h"

#include <algorithm>
#include <string>

#include "midi/model/clipboard.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_view.h"
#include "platform/controls.h"
#include "platform/ddx.h"
#include "platform/interaction.h"

namespace {
constexpr int kStartEdit = 20993;
constexpr int kFromTrackRadio = 20994;
constexpr int kTrackList = 20996;
constexpr int kStartScroll = 21000;
constexpr int kRepetitionsEdit = 21001;
constexpr int kRepetitionsScroll = 21002;
constexpr int kPasteModeRadio = 21007;
}  // namespace

// kNewTrack falls through to add along with kAdd, so the wish for a new track is lost here and the
// caller has to pass it on separately.
int ClipboardPasteMode(int pasteMode) {
    if (pasteMode == CMidiPasteDialog::kReplace) return kPasteReplace;
    if (pasteMode == CMidiPasteDialog::kMakeRoom) return kPasteMakeRoom;
    return kPasteAdd;
}

CMidiPasteDialog::CMidiPasteDialog(CMidiPart* part, CWnd* parent)
    : CDialog(kTemplate, parent), m_pPart(part) {
    MapControl(EN_SETFOCUS, kRepetitionsEdit, [this] { Edit(kRepetitionsEdit)->SetSel(0, -1); });
    MapControl(EN_SETFOCUS, kStartEdit, [this] { Edit(kStartEdit)->SetSel(0, -1); });
    MapControl(EN_CHANGE, kRepetitionsEdit, [this] { OnRepetitionsChange(); });
    MapControl(EN_CHANGE, kStartEdit, [this] { OnStartChange(); });
    MapControl(EN_KILLFOCUS, kStartEdit, [this] { OnStartKillFocus(); });
}

CEdit* CMidiPasteDialog::Edit(int id) const { return static_cast<CEdit*>(GetDlgItem(id)); }

void CMidiPasteDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kRepetitionsEdit, m_nRepetitions);
    DDX_Text(dx, kStartEdit, m_strStart);
    // A radio group is exchanged as the zero-based index of its checked button, so the enum values
    // of PasteMode and TrackMode must follow the order of the buttons in the template.
    DDX_Radio(dx, kPasteModeRadio, m_nPasteMode);
    DDX_Radio(dx, kFromTrackRadio, m_nTrackMode);
}

BOOL CMidiPasteDialog::OnInitDialog() {
    m_nStartTick = m_nInitialStartTick;
    // The text has to be ready before the base call, which copies the members into the controls.
    m_strStart = m_pPart ? m_pPart->FormatTick(m_nStartTick) : std::to_string(m_nStartTick);
    CDialog::OnInitDialog();
    if (auto* tracks = static_cast<CComboBox*>(GetDlgItem(kTrackList))) {
        tracks->ResetContent();
        for (int t = 0; m_pPart && t < m_pPart->GetTrackCount(); ++t) {
            CMidiTrack* track = m_pPart->GetTrack(t);
            const int index = tracks->AddString(track->GetDisplayName(false).c_str());
            // The data is stored at the index AddString returned, which need not equal t if the
            // list sorts its entries. For the same reason the preselection below looks for the
            // track pointer instead of a track number.
            tracks->SetItemData(index, reinterpret_cast<DWORD_PTR>(track));
        }
        for (int i = 0; i < tracks->GetCount(); ++i)
            if (reinterpret_cast<CMidiTrack*>(tracks->GetItemData(i)) == m_pTrack) tracks->SetCurSel(i);
        tracks->EnableWindow(m_bTrackChoiceEnabled ? TRUE : FALSE);
    }
    if (CWnd* radio = GetDlgItem(kFromTrackRadio)) radio->EnableWindow(m_bTrackChoiceEnabled ? TRUE : FALSE);
    // The base call has filled both edits by now, so these are the starting texts that get
    // accepted.
    m_repetitions.Accept(Edit(kRepetitionsEdit));
    m_start.Accept(Edit(kStartEdit));
    return TRUE;
}

// Without a MIDI view as parent there is no grid to ask, and the tick comes back unchanged.
std::int32_t CMidiPasteDialog::Snapped(std::int32_t tick) const {
    const auto* view = dynamic_cast<const CMidiView*>(m_pParentWnd);
    return view ? view->SnapTick(tick, m_nInitialStartTick) : tick;
}

void CMidiPasteDialog::ShowStart() {
    m_start.Show(Edit(kStartEdit),
                 m_pPart ? m_pPart->FormatTick(m_nStartTick) : std::to_string(m_nStartTick));
}

// The length is tested before std::stoi runs, so it converts 999 at most and cannot throw; "0100"
// is refused for its four digits, though its value would fit.
void CMidiPasteDialog::OnRepetitionsChange() {
    CEdit* edit = Edit(kRepetitionsEdit);
    const std::string text = MidiEditField::Text(edit);
    // The arrows' bound holds for typed counts too.
    if (IsPositiveDigits(text) && text.size() <= 3 && std::stoi(text) <= kMaxRepetitions)
        m_repetitions.Accept(edit);
    else
        m_repetitions.Refuse(edit);
}

void CMidiPasteDialog::OnStartChange() {
    CEdit* edit = Edit(kStartEdit);
    const std::int32_t tick = m_pPart ? m_pPart->ParseTick(MidiEditField::Text(edit)) : -1;
    if (tick < 0) {
        m_start.Refuse(edit);
        return;
    }
    // The typed tick is kept unsnapped, because snapping now would rewrite the text under the
    // user's typing; OnStartKillFocus does it when the edit is left.
    m_nStartTick = tick;
    m_start.Accept(edit);
}

void CMidiPasteDialog::OnStartKillFocus() {
    const std::int32_t tick = m_pPart ? m_pPart->ParseTick(MidiEditField::Text(Edit(kStartEdit))) : -1;
    // Text that is no time leaves the last good tick in place.
    if (tick < 0) return;
    m_nStartTick = Snapped(tick);
    ShowStart();
}

void CMidiPasteDialog::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    const int id = bar ? bar->GetDlgCtrlID() : 0;
    if (id == kRepetitionsScroll) {
        const std::string text = MidiEditField::Text(Edit(kRepetitionsEdit));
        // An unreadable count starts from 1, so the up arrow then shows 2. The arrows stop at 1
        // and at kMaxRepetitions.
        int count = IsPositiveDigits(text) && text.size() <= 3 ? std::stoi(text) : 1;
        if (code == SB_LINEUP) count = std::min(count + 1, kMaxRepetitions);
        if (code == SB_LINEDOWN) count = std::max(count - 1, 1);
        m_repetitions.Show(Edit(kRepetitionsEdit), std::to_string(static_cast<unsigned>(count)));
        return;
    }
    if (id == kStartScroll) {
        const auto* view = dynamic_cast<const CMidiView*>(m_pParentWnd);
        const CMidi* midi = m_pPart ? m_pPart->GetMidi() : nullptr;
        std::int32_t step = view ? view->GetSnapTicks() : (midi ? midi->GetTicksPerQuarter() : 1);
        if (step < 1) step = 1;
        // The sum is made in 64 bits, so a step up near the largest 32-bit tick is cut to
        // INT32_MAX below instead of overflowing. A step of 480 down from tick 100 stops at 0.
        std::int64_t tick = m_nStartTick;
        if (code == SB_LINEUP) tick += step;
        if (code == SB_LINEDOWN) tick = std::max<std::int64_t>(tick - step, 0);
        if (code != SB_LINEUP && code != SB_LINEDOWN) return;
        m_nStartTick = Snapped(static_cast<std::int32_t>(std::min<std::int64_t>(tick, INT32_MAX)));
        ShowStart();
        return;
    }
    CDialog::OnVScroll(code, pos, bar);
}

// With nothing selected in the list, the track given by the opener stays. The base call comes last
// because it reads the remaining fields and closes the dialog; returning before it keeps the
// dialog open.
void CMidiPasteDialog::OnOK() {
    if (auto* tracks = static_cast<CComboBox*>(GetDlgItem(kTrackList)); tracks && tracks->GetCurSel() >= 0)
        m_pTrack = reinterpret_cast<CMidiTrack*>(tracks->GetItemData(tracks->GetCurSel()));
    // No track chosen and none given: there is nowhere to paste.
    if (!m_pTrack) {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    CDialog::OnOK();
}
