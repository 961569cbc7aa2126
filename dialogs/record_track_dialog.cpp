/*
 * Lets the user pick the track or pair of tracks for recording and leaves the choice in public
 * members that the opener reads after the dialog closes. List entries carry their track as item
 * data, so the selection handlers turn an entry straight back into a pointer. FillTrackLists
 * settles the default pointers and selects their entries; ApplyTwoHands has to come after it,
 * because with two hands off it copies the left selection to the right list. Adding a track
 * repeats both steps in that order.
 */
#include "dialogs/record_track_dialog.h"

#include "dialogs/midi_combos.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/ddx.h"
#include "platform/stringtable.h"

namespace {
constexpr int kAddTrackButton = 3;
constexpr int kTwoHandsBox = 1158;
constexpr int kNewTrackEdit = 1185;
constexpr int kSplitList = 2036;
constexpr int kTrackLabel = 2086;
constexpr int kLeftLabel = 2087;
constexpr int kRightLabel = 2088;
constexpr int kTrackList = 2089;
constexpr int kSplitLabel = 2090;
constexpr int kRightList = 20891;

constexpr UINT kNewTrackText = 44187;

// The entry of LIST whose item data is TRACK, or -1.
int FindTrack(const CListBox& list, const CMidiTrack* track) {
    // A result of -1 can go straight to SetCurSel, which then clears the selection.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemDataPtr(i) == track) return i;
    return -1;
}
}  // namespace

CMidiTrack* FindFirstMidiTrack(CMidi* midi, bool skipConductor) {
    if (!midi) return nullptr;
    for (CMidiTrack* track = midi->GetFirstTrack(); track; track = midi->GetNextTrack(track))
        if (!skipConductor || !track->IsConductor()) return track;
    return nullptr;
}

CMidiNewTrackDialog::CMidiNewTrackDialog(CMidi* midi, CWnd* parent)
    : CDialog(kTemplate, parent), m_pMidi(midi) {
    AfxLoadString(kNewTrackText, m_strNewTrack);
    MapControl(LBN_SELCHANGE, kTrackList, [this] { OnTrackChanged(); });
    MapControl(LBN_SELCHANGE, kRightList, [this] { OnRightTrackChanged(); });
    // Both notifications lead to the same handler; it just rereads the selection, so running twice
    // for one choice gives the same key.
    MapControl(CBN_SELENDOK, kSplitList, [this] { OnSplitKeyChanged(); });
    MapControl(CBN_SELCHANGE, kSplitList, [this] { OnSplitKeyChanged(); });
    MapControl(BN_CLICKED, kTwoHandsBox, [this] { OnTwoHands(); });
    MapControl(BN_CLICKED, kAddTrackButton, [this] { OnAddTrack(); });
}

void CMidiNewTrackDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTrackList, m_listTrack);
    DDX_Control(dx, kRightList, m_listRightTrack);
    DDX_Control(dx, kSplitList, m_comboSplit);
    DDX_Text(dx, kNewTrackEdit, m_strNewTrack);
    // DDX_Check works on an int while the member is a byte, hence the local copy, written back as
    // 0 or 1.
    int twoHands = m_bTwoHandsOn;
    DDX_Check(dx, kTwoHandsBox, twoHands);
    m_bTwoHandsOn = twoHands ? 1 : 0;
}

BOOL CMidiNewTrackDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_bTwoHandsMode) {
        if (CWnd* label = GetDlgItem(kTrackLabel)) label->ShowWindow(SW_HIDE);
        if (m_comboSplit.m_hWnd) {
            m_comboSplit.ResetContent();
            FillInstrumentNameCombo(&m_comboSplit, false, 0);
            // The index counts down from key 127: split key 60 selects entry 67.
            m_comboSplit.SetCurSel(127 - m_nSplitKey);
        }
    } else {
        for (int id : {kLeftLabel, kRightLabel, kSplitLabel, kSplitList, kTwoHandsBox, kRightList})
            if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
        if (m_listTrack.m_hWnd && m_listRightTrack.m_hWnd) {
            // With one track the left list takes over the room of the hidden right list. The union
            // is built in screen coordinates and then converted, since MoveWindow expects the
            // dialog's client coordinates for a child.
            CRect left, right;
            m_listTrack.GetWindowRect(&left);
            m_listRightTrack.GetWindowRect(&right);
            CRect both;
            both.UnionRect(&left, &right);
            ScreenToClient(&both);
            m_listTrack.MoveWindow(&both);
        }
    }
    FillTrackLists();
    ApplyTwoHands();
    return TRUE;
}

bool CMidiNewTrackDialog::Offers(const CMidiTrack* track) const {
    if (!track->IsConductor()) return true;
    // A conductor track holds notes only in a single-track file, and only that of the first part.
    return m_pMidi->GetFileFormat() == 0 && m_pMidi->GetPartCount() > 0 &&
           track->GetPart() == m_pMidi->GetPart(0);
}

void CMidiNewTrackDialog::FillTrackLists() {
    if (!m_pMidi) return;
    // A track set by the opener is kept. The default skips conductor tracks except in format 0,
    // where the single track may be the one with the notes.
    if (!m_pTrack) m_pTrack = FindFirstMidiTrack(m_pMidi, m_pMidi->GetFileFormat() != 0);
    if (!m_pRightTrack) m_pRightTrack = m_pTrack;
    // The pointers are settled before this test, so a valid choice exists even without the list
    // controls.
    if (!m_listTrack.m_hWnd || !m_listRightTrack.m_hWnd) return;
    m_listTrack.SetRedraw(FALSE);
    m_listRightTrack.SetRedraw(FALSE);
    m_listTrack.ResetContent();
    m_listRightTrack.ResetContent();
    for (CMidiTrack* track = m_pMidi->GetFirstTrack(); track; track = m_pMidi->GetNextTrack(track)) {
        if (!Offers(track)) continue;
        const std::string name = track->GetDisplayName(false);
        m_listTrack.SetItemDataPtr(m_listTrack.AddString(name.c_str()), track);
        m_listRightTrack.SetItemDataPtr(m_listRightTrack.AddString(name.c_str()), track);
    }
    m_listTrack.SetCurSel(FindTrack(m_listTrack, m_pTrack));
    m_listRightTrack.SetCurSel(FindTrack(m_listRightTrack, m_pRightTrack));
    m_listTrack.SetRedraw(TRUE);
    m_listRightTrack.SetRedraw(TRUE);
    // Turning redraw back on does not repaint what was added meanwhile, so the lists are
    // invalidated explicitly.
    m_listTrack.Invalidate();
    m_listRightTrack.Invalidate();
}

void CMidiNewTrackDialog::ApplyTwoHands() {
    if (m_comboSplit.m_hWnd) m_comboSplit.EnableWindow(m_bTwoHandsOn != 0);
    if (!m_listRightTrack.m_hWnd) return;
    m_listRightTrack.EnableWindow(m_bTwoHandsOn != 0);
    if (!m_bTwoHandsOn) {
        // With two hands off the right track mirrors the left one, both as pointer and as
        // selection.
        m_pRightTrack = m_pTrack;
        m_listRightTrack.SetCurSel(m_listTrack.m_hWnd ? m_listTrack.GetCurSel() : -1);
    }
}

void CMidiNewTrackDialog::OnTrackChanged() {
    const int at = m_listTrack.GetCurSel();
    m_pTrack = at >= 0 ? static_cast<CMidiTrack*>(m_listTrack.GetItemDataPtr(at)) : nullptr;
    // With two hands on, the right-hand choice is independent and stays as it is.
    if (!m_bTwoHandsOn) ApplyTwoHands();
}

void CMidiNewTrackDialog::OnRightTrackChanged() {
    const int at = m_listRightTrack.GetCurSel();
    m_pRightTrack = at >= 0 ? static_cast<CMidiTrack*>(m_listRightTrack.GetItemDataPtr(at)) : nullptr;
}

void CMidiNewTrackDialog::OnSplitKeyChanged() {
    const int at = m_comboSplit.GetCurSel();
    m_nSplitKey = at >= 0 ? static_cast<std::int32_t>(m_comboSplit.GetItemData(at)) : 0;
}

void CMidiNewTrackDialog::OnTwoHands() {
    // The member is flipped first and the box is then set from it, so the box cannot drift away
    // from the state used here.
    m_bTwoHandsOn = m_bTwoHandsOn ? 0 : 1;
    CheckDlgButton(kTwoHandsBox, m_bTwoHandsOn ? BST_CHECKED : BST_UNCHECKED);
    ApplyTwoHands();
}

void CMidiNewTrackDialog::OnAddTrack() {
    if (!m_pMidi || !UpdateData(TRUE)) return;
    // Without a chosen track the new one goes after the track GetPrevTrack gives for null.
    CMidiTrack* base = m_pTrack ? m_pTrack : m_pMidi->GetPrevTrack(nullptr);
    CEditTransaction* transaction = m_pMidi->GetTransaction();
    if (!base || !transaction) return;
    CMidiPart* part = base->GetPart();
    // Inserted right behind the base: a base at index 2 puts the new track at index 3 of the same
    // part.
    CMidiTrack* added = AddMidiTrack(*transaction, part, part->GetTrackIndex(base) + 1, m_strNewTrack);
    if (!added) return;
    // Set before the refill, which selects the entry of m_pTrack; ApplyTwoHands then carries it to
    // the right list if two hands is off.
    m_pTrack = added;
    FillTrackLists();
    ApplyTwoHands();
    part->RelayoutScorePart();
    if (ly::IMidiDocument* document = m_pMidi->GetDocument()) document->UpdateAllDocumentViews(0, nullptr);
}
