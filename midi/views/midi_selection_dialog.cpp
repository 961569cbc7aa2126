/*
 * Lets the user pick tracks, voices or channels and a time range, and turns the choice into the
 * document's selection on OK. The range in m_nFrom and m_nTo and the selection in the track list
 * depend on each other: an empty range goes with no track, a real range with at least one. Edits
 * of the times pass through ShowTime to Consistency, which adjusts the tracks; clicks in the track
 * list pass through OnTracksChanged, which adjusts the range. The MIDI itself is touched only in
 * OnOK.
 */
#include "midi/views/midi_selection_dialog.h"

#include <algorithm>
#include <string>

#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/miditrack.h"
#include "midi/views/midi_view.h"
#include "midi/views/view_helpers.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/ddx.h"

namespace {
constexpr int kFirstVoiceColour = 1554;
}  // namespace

CMidiSelectionDialog::CMidiSelectionDialog(CMidi& midi, CMidiView* view, CWnd* parent)
    : CDialog(kTemplate, parent), m_midi(midi), m_pView(view) {
    MapControl(BN_CLICKED, kFull, [this] { OnFull(); });
    MapControl(LBN_SELCHANGE, kTracks, [this] { OnTracksChanged(); });
    MapControl(BN_CLICKED, kAllTracks, [this] { OnAllTracks(); });
    MapControl(BN_CLICKED, kAllVoices, [this] { OnAllVoices(); });
    MapControl(LBN_SELCHANGE, kVoices, [this] { OnVoicesChanged(); });
    for (int id : {kFrom, kTo}) {
        MapControl(EN_CHANGE, id, [this, id] { OnTimeChange(id); });
        MapControl(EN_KILLFOCUS, id, [this, id] { OnTimeLeave(id); });
        MapControl(EN_SETFOCUS, id, [this, id] {
            if (auto* edit = static_cast<CEdit*>(GetDlgItem(id))) edit->SetSel(0, -1);
        });
    }
    // OnOK reads the two boxes again, so ticking them is enough and the list and the time fields
    // need no update.
    MapControl(BN_CLICKED, kAll, [this] {
        CheckDlgButton(kFull, 1);
        CheckDlgButton(kAllTracks, 1);
        OnOK();
    });
}

CListBox* CMidiSelectionDialog::Tracks() const { return static_cast<CListBox*>(GetDlgItem(kTracks)); }

void CMidiSelectionDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kVoices, m_voices);
}

BOOL CMidiSelectionDialog::OnInitDialog() {
    // The base call runs DoDataExchange, which attaches m_voices; the list must be attached before
    // items are added below.
    CDialog::OnInitDialog();
    m_nMinimum = 0;
    m_nMaximum = m_midi.GetLastTick();
    if (CListBox* tracks = Tracks()) {
        for (CMidiTrack* t = m_midi.GetFirstTrack(); t; t = m_midi.GetNextTrack(t)) {
            const int at = tracks->AddString(t->GetDisplayName(false).c_str());
            // The item carries its track, and the index comes from AddString, so the code does not
            // depend on the order of the list.
            tracks->SetItemDataPtr(at, t);
            if (t->IsSelected()) tracks->SetSel(at, TRUE);
            if (t == m_pCurrentTrack) tracks->SetCaretIndex(at);
        }
    }
    const bool score = m_midi.GetScore() != nullptr;
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    ly::IMidiPortManager* ports = ly::GetMidiPortManager();
    // A score offers its 4 voices and a MIDI file 16 channels; the row index is the bit number
    // OnOK uses. Without a source of colours a row gets colour 0.
    for (int i = 0; i < (score ? 4 : 16); ++i) {
        std::uint32_t color = 0;
        if (score)
            color = settings ? settings->GetPreferenceDword(kFirstVoiceColour + i) : 0;
        else if (ports)
            color = ports->GetChannelColor(i);
        CString text;
        text.Format(" %2u", static_cast<unsigned>(i + 1));
        m_voices.AddItem(color, text);
    }
    CheckDlgButton(kAllVoices, 1);
    // Ticking the box from code sends no click, so the handler is called by hand to hide the voice
    // list.
    OnAllVoices();
    return TRUE;
}

void CMidiSelectionDialog::ShowTime(int id, std::int32_t value) {
    (id == kFrom ? m_fromField : m_toField)
        .Show(static_cast<CEdit*>(GetDlgItem(id)), m_midi.FormatTick(value));
    Consistency();
}

// Brings the "full" box and the track list into line with the range. Callers must set the time
// members first, since these decide what happens to the tracks. Selecting from code sends no
// LBN_SELCHANGE, so this does not run back into OnTracksChanged.
void CMidiSelectionDialog::Consistency() {
    CheckDlgButton(kFull, m_nFrom == m_nMinimum && m_nTo == m_nMaximum ? 1 : 0);
    CListBox* tracks = Tracks();
    if (!tracks) return;
    if (m_nFrom < m_nTo && tracks->GetSelCount() == 0) {
        // A range without tracks takes the current track if it is in the list, otherwise the whole
        // list.
        const int caret = m_pCurrentTrack ? [&] {
            for (int i = 0; i < tracks->GetCount(); ++i)
                if (tracks->GetItemDataPtr(i) == m_pCurrentTrack) return i;
            return -1;
        }()
                                          : -1;
        if (caret >= 0)
            tracks->SetSel(caret, TRUE);
        else
            tracks->SelItemRange(TRUE, 0, tracks->GetCount() - 1);
    } else if (m_nFrom >= m_nTo && tracks->GetSelCount() > 0) {
        tracks->SetSel(-1, FALSE);
    }
}

void CMidiSelectionDialog::OnFull() {
    m_nFrom = m_nMinimum;
    // The box is read before ShowTime, because Consistency rewrites it. Unticking leaves the range
    // empty at the minimum, which also deselects the tracks.
    m_nTo = IsDlgButtonChecked(kFull) ? m_nMaximum : m_nMinimum;
    ShowTime(kFrom, m_nFrom);
    ShowTime(kTo, m_nTo);
}

void CMidiSelectionDialog::OnTracksChanged() {
    CListBox* tracks = Tracks();
    if (!tracks) return;
    const int selected = tracks->GetSelCount();
    // The unset range -1 to -1 counts as empty too, so the first track chosen opens the range to
    // the whole piece.
    if (selected > 0 && m_nFrom >= m_nTo) {
        m_nFrom = m_nMinimum;
        m_nTo = m_nMaximum;
        ShowTime(kFrom, m_nFrom);
        ShowTime(kTo, m_nTo);
    } else if (selected == 0 && m_nFrom < m_nTo) {
        // The range must be emptied before ShowTime; otherwise Consistency would see a real range
        // without tracks and select some again.
        m_nTo = m_nFrom;
        ShowTime(kFrom, m_nFrom);
        ShowTime(kTo, m_nTo);
    }
    CheckDlgButton(kAllTracks, tracks->GetCount() > 0 && tracks->GetSelCount() == tracks->GetCount() ? 1 : 0);
}

void CMidiSelectionDialog::OnAllTracks() {
    CListBox* tracks = Tracks();
    if (!tracks) return;
    // Index -1 addresses the whole list. No notification follows from code, hence the direct call
    // to OnTracksChanged.
    tracks->SetSel(-1, IsDlgButtonChecked(kAllTracks) ? TRUE : FALSE);
    OnTracksChanged();
}

void CMidiSelectionDialog::OnAllVoices() {
    if (!m_voices.m_hWnd) return;
    if (IsDlgButtonChecked(kAllVoices)) {
        m_voices.SetSel(-1, FALSE);
        m_voices.ShowWindow(SW_HIDE);
    } else {
        m_voices.SetSel(-1, FALSE);
        // One voice starts out selected, so the visible list does not begin empty.
        m_voices.SetSel(0, TRUE);
        m_voices.ShowWindow(SW_SHOW);
    }
}

void CMidiSelectionDialog::OnVoicesChanged() {
    // Deselecting the last voice means all voices again: the box is ticked and the list hidden.
    if (m_voices.GetSelCount() > 0) return;
    CheckDlgButton(kAllVoices, 1);
    OnAllVoices();
}

void CMidiSelectionDialog::OnTimeChange(int id) {
    auto* edit = static_cast<CEdit*>(GetDlgItem(id));
    MidiEditField& field = id == kFrom ? m_fromField : m_toField;
    const std::string text = MidiEditField::Text(edit);
    const std::int32_t value = m_midi.ParseTick(text);
    // A negative tick marks text that cannot be read; the last good value then stays in force. A
    // readable one is stored as typed, and snapping and clamping wait for OnTimeLeave so that the
    // text does not change during typing.
    if (value < 0) {
        field.Refuse(edit);
        return;
    }
    field.Accept(edit);
    (id == kFrom ? m_nFrom : m_nTo) = value;
}

// A negative limit is one not yet set and does not bind.
std::int32_t CMidiSelectionDialog::Clamp(std::int32_t value) const {
    if (m_nMinimum >= 0) value = std::max(value, m_nMinimum);
    if (m_nMaximum >= 0) value = std::min(value, m_nMaximum);
    return value;
}

void CMidiSelectionDialog::OnTimeLeave(int id) {
    const std::string text = MidiEditField::Text(static_cast<CEdit*>(GetDlgItem(id)));
    std::int32_t value = m_midi.ParseTick(text);
    if (value < 0) return;
    if (m_pView) value = m_pView->SnapTick(value, 0);
    // Clamping follows snapping, so the result stays within the piece whatever the grid gives. The
    // bound just edited wins and pulls the other along: From 960 with To at 480 moves To to 960,
    // an empty range.
    value = Clamp(value);
    if (id == kFrom) {
        m_nFrom = value;
        ShowTime(kFrom, m_nFrom);
        if (m_nTo < m_nFrom) {
            m_nTo = m_nFrom;
            ShowTime(kTo, m_nTo);
        }
    } else {
        m_nTo = value;
        ShowTime(kTo, m_nTo);
        if (m_nTo < m_nFrom) {
            m_nFrom = m_nTo;
            ShowTime(kFrom, m_nFrom);
        }
    }
}

std::int32_t CMidiSelectionDialog::Step() const {
    return m_pView ? m_pView->GetSnapTicks() : std::max<std::int32_t>(1, m_midi.GetTicksPerQuarter());
}

void CMidiSelectionDialog::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    const int id = bar ? bar->GetDlgCtrlID() : 0;
    if (id != kFromBar && id != kToBar) {
        CDialog::OnVScroll(code, pos, bar);
        return;
    }
    // The reference writes straight into the member of the bar used. Line up means later: with a
    // step of 480 and both times unset at -1, one click on the From bar starts at 0 and gives 480,
    // and To follows to 480, provided the piece is that long and the grid keeps the value.
    std::int32_t& value = id == kFromBar ? m_nFrom : m_nTo;
    const std::int32_t old = value;
    std::int32_t now = std::max(0, old);
    if (code == SB_LINEUP) now += Step();
    if (code == SB_LINEDOWN) now = std::max(0, now - Step());
    if (m_pView) now = m_pView->SnapTick(now, old);
    value = Clamp(now);
    if (m_nTo < m_nFrom) (id == kFromBar ? m_nTo : m_nFrom) = value;
    ShowTime(kFrom, m_nFrom);
    ShowTime(kTo, m_nTo);
}

void CMidiSelectionDialog::OnOK() {
    const bool all = IsDlgButtonChecked(kAllTracks) != 0;
    const bool full = IsDlgButtonChecked(kFull) != 0;
    m_midi.DeselectAll(true);
    if (full) {
        m_nFrom = m_nMinimum;
        m_nTo = m_nMaximum;
    }
    // Bit i stands for row i, so rows 0 and 2 give 5. With all voices ticked, or none selected,
    // the mask stays full.
    std::uint32_t mask = 0xFFFFFFFFu;
    if (!IsDlgButtonChecked(kAllVoices) && m_voices.GetSelCount() > 0) {
        mask = 0;
        for (int i = 0; i < m_voices.GetCount(); ++i)
            if (m_voices.GetSel(i) > 0) mask |= 1u << i;
    }
    if (CListBox* tracks = Tracks()) {
        for (int i = 0; i < tracks->GetCount(); ++i) {
            if (!all && tracks->GetSel(i) <= 0) continue;
            auto* track = static_cast<CMidiTrack*>(tracks->GetItemDataPtr(i));
            if (!track) continue;
            // The full choice takes whole tracks and does not look at the voice mask.
            if (full)
                track->SelectAll(true);
            else if (m_nFrom >= 0 && m_nTo >= 0)
                // A range never set selects nothing by time.
                track->SelectRange(m_nFrom, m_nTo, mask);
        }
    }
    midiview::UpdateAll(m_midi.GetDocument(), 10);
    CDialog::OnOK();
}
