/*
 * Lets the user pick a kind of view and a track to open it on. Changing the kind runs ReadBack,
 * FirstTrack and Fill in that order: the kind is read, a default track is found, and the list is
 * rebuilt around it. Each list row carries its track pointer as item data, which is how a
 * selection turns back into m_pTrack.
 */
#include "midi/views/midi_new_view_dialog.h"

#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/ddx.h"

namespace {

const char* const kKindNames[] = {"Piano roll", "Event list", "Over view", "Karaoke view"};

// A part's first track holds its tempo and other meta events.
bool IsMetaTrack(const CMidiTrack* track) {
    const CMidiPart* part = track->GetPart();
    return part && part->GetFirstTrack() == track;
}

}  // namespace

CMidiNewView::CMidiNewView(CMidi* midi, CWnd* parent) : CDialog(kTemplate, parent), m_pMidi(midi) {
    MapControl(CBN_SELCHANGE, kKindChooser, [this] { OnKindChange(); });
}

void CMidiNewView::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTrackList, m_tracks);
    DDX_Control(dx, kKindChooser, m_kinds);
}

BOOL CMidiNewView::OnInitDialog() {
    CDialog::OnInitDialog();
    for (const char* name : kKindNames) m_kinds.AddString(name);
    m_kinds.SetCurSel(m_nKind);
    ReadBack();
    // Replaces whatever track was set before the dialog opened, so the list starts on the default
    // for the kind.
    m_pTrack = FirstTrack();
    Fill();
    return TRUE;
}

void CMidiNewView::OnKindChange() {
    ReadBack();
    // Overrides the track ReadBack has just taken from the old list, which may have no row in the
    // new one.
    m_pTrack = FirstTrack();
    Fill();
}

void CMidiNewView::OnOK() {
    // Read first, while the controls still have their windows.
    ReadBack();
    CDialog::OnOK();
}

void CMidiNewView::ReadBack() {
    m_nKind = m_kinds.m_hWnd ? m_kinds.GetCurSel() : m_nKind;
    // GetCurSel gives -1 when nothing is selected; this turns it into a valid kind.
    if (m_nKind < kPianoRoll || m_nKind > kKaraoke) m_nKind = kPianoRoll;
    m_nSelected = m_tracks.m_hWnd ? m_tracks.GetCurSel() : -1;
    if (m_nSelected >= 0) m_pTrack = static_cast<CMidiTrack*>(m_tracks.GetItemDataPtr(m_nSelected));
}

CMidiTrack* CMidiNewView::FirstTrack() const {
    if (!m_pMidi) return nullptr;
    for (CMidiTrack* track = m_pMidi->GetFirstTrack(); track; track = m_pMidi->GetNextTrack(track))
        if (m_nKind != kPianoRoll || !IsMetaTrack(track)) return track;
    return nullptr;
}

void CMidiNewView::Fill() {
    m_tracks.SetRedraw(FALSE);
    m_tracks.ResetContent();
    m_nSelected = -1;
    const auto add = [this](const std::string& text, CMidiTrack* track) {
        const int index = m_tracks.AddString(text.c_str());
        m_tracks.SetItemDataPtr(index, track);
        if (track == m_pTrack) m_nSelected = index;
    };
    const int parts = m_pMidi ? m_pMidi->GetPartCount() : 0;
    for (int p = 0; p < parts; ++p) {
        CMidiPart* part = m_pMidi->GetPart(p);
        if (m_nKind == kOverview) {
            // A part without tracks gets no row, as it has no first track to stand for it.
            if (part->GetTrackCount() > 0) add(part->FormatCaption(false), part->GetFirstTrack());
            continue;
        }
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            CMidiTrack* track = part->GetTrack(t);
            const bool meta = t == 0;
            // With two parts of three tracks each in a format 1 file, the event list shows 3 + 2 =
            // 5 rows and the piano roll 2 + 2 = 4. In a format 0 file the piano roll keeps the
            // first part's first track too.
            if (meta && (p > 0 || (m_nKind == kPianoRoll && m_pMidi->GetFileFormat() != 0))) continue;
            add(track->GetDisplayName(false), track);
        }
    }
    m_tracks.SetRedraw(TRUE);
    // FirstTrack passes over that format 0 track, so m_pTrack can match no row; the first row is
    // then taken.
    if (m_nSelected < 0 && m_tracks.GetCount() > 0) m_nSelected = 0;
    m_tracks.SetCurSel(m_nSelected);
    m_kinds.SetCurSel(m_nKind);
    // With nothing to choose there is no track.
    m_pTrack = m_nSelected >= 0 ? static_cast<CMidiTrack*>(m_tracks.GetItemDataPtr(m_nSelected)) : nullptr;
    // Karaoke only disables the list; it is still filled, and m_pTrack still follows the selected
    // row.
    m_tracks.EnableWindow(m_nKind != kKaraoke ? TRUE : FALSE);
}
