/*
 * Turns the notes of a chosen track and measure range into a drum style and saves it under the
 * name the user enters. OnInitDialog fills the two combo boxes and makes the first call to
 * UpdateRanges, which afterwards runs on each change of track, beginning or length. Two flags keep
 * that function from reacting to messages too early or to its own writes. OnOK settles the ranges
 * once more, checks the name, captures the notes into a style in memory and then saves it.
 */
#include "dialogs/drum_track_create_dialog.h"

#include <algorithm>

#include "midi/model/drum_capture.h"
#include "midi/model/midi.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "platform/ddx.h"
#include "platform/interaction.h"
#include "platform/stringtable.h"
#include "score/drum_data.h"

CDrumTrackCreateDialog::CDrumTrackCreateDialog(CMidi* midi, CWnd* parent)
    : CDialog(kTemplate, parent), m_pMidi(midi) {
    MapControl(CBN_SELCHANGE, kTrack, [this] { OnRangeChange(); });
    MapControl(EN_CHANGE, kBegin, [this] { OnRangeChange(); });
    MapControl(EN_CHANGE, kLength, [this] { OnRangeChange(); });
}

void CDrumTrackCreateDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kTrack, m_tracks);
    DDX_Control(dx, kCategory, m_categories);
    DDX_Control(dx, kBeginSpin, m_beginSpin);
    DDX_Control(dx, kLengthSpin, m_lengthSpin);
    DDX_Text(dx, kName, m_strName);
    DDX_CBIndex(dx, kCategory, m_nCategory);
    DDX_CBIndex(dx, kTrack, m_nTrack);
}

BOOL CDrumTrackCreateDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_pMidi) return TRUE;
    for (CMidiTrack* track = m_pMidi->GetNextTrack(nullptr); track; track = m_pMidi->GetNextTrack(track)) {
        const int row = m_tracks.AddString(track->GetDisplayName(false).c_str());
        // The track pointer travels with its row, so ChosenTrack does not depend on the order of
        // the rows.
        if (row >= 0) m_tracks.SetItemDataPtr(row, track);
    }
    const int all = m_tracks.AddString(ly::LoadStringById(kAll).value_or("All").c_str());
    if (all >= 0) m_tracks.SetItemDataPtr(all, nullptr);
    m_tracks.SetCurSel(all);
    for (int i = 0; i < CDrumData::kCategories; ++i) {
        const int row = m_categories.AddString(GetStyleCategoryName(unsigned(i)).c_str());
        if (row >= 0) m_categories.SetItemData(row, DWORD_PTR(i));
    }
    m_categories.SetCurSel(0);
    UpdateRanges();
    // Set last, so that change messages sent while the controls are being filled do not reach
    // UpdateRanges.
    m_bInitialised = true;
    return TRUE;
}

CMidiTrack* CDrumTrackCreateDialog::ChosenTrack() const {
    const int row = m_tracks.GetCurSel();
    return row >= 0 ? static_cast<CMidiTrack*>(m_tracks.GetItemDataPtr(row)) : nullptr;
}

void CDrumTrackCreateDialog::UpdateRanges() {
    if (!m_pMidi || m_bUpdating) return;
    // Writing to an edit below sends EN_CHANGE at once, which leads back here through
    // OnRangeChange; the flag ends that second call.
    m_bUpdating = true;
    BOOL typed = FALSE;
    const int begin = int(GetDlgItemInt(kBegin, &typed, TRUE));
    // An edit without a readable number leaves the member as it was, and the old number is written
    // back below.
    if (typed) m_nBegin = begin;
    const int length = int(GetDlgItemInt(kLength, &typed, TRUE));
    if (typed) m_nLength = length;
    CMidiTrack* track = ChosenTrack();
    const std::int32_t a = track ? track->GetPart()->CountSystems() : m_pMidi->GetMeasureCount();
    // The beginning within 1..a, the length within 1..a - beginning + 1.
    m_nBegin = std::clamp(m_nBegin, 1, std::max(a, 1));
    // With 10 measures and a beginning of 8, a length of 5 becomes 3. The inner max keeps the
    // upper bound from falling below 1 when there are no measures.
    m_nLength = std::clamp(m_nLength, 1, std::max(a - m_nBegin + 1, 1));
    m_beginSpin.SetRange32(1, std::max(a, 1));
    m_lengthSpin.SetRange32(1, std::max(a - m_nBegin + 1, 1));
    // The text is replaced only when it differs, because setting it again would move the caret
    // while the user types.
    if (GetDlgItemInt(kBegin, &typed, TRUE) != UINT(m_nBegin) || !typed)
        SetDlgItemInt(kBegin, UINT(m_nBegin));
    if (GetDlgItemInt(kLength, &typed, TRUE) != UINT(m_nLength) || !typed)
        SetDlgItemInt(kLength, UINT(m_nLength));
    m_beginSpin.SetPos32(m_nBegin);
    m_lengthSpin.SetPos32(m_nLength);
    m_bUpdating = false;
}

void CDrumTrackCreateDialog::OnRangeChange() {
    if (m_bInitialised) UpdateRanges();
}

void CDrumTrackCreateDialog::OnOK() {
    UpdateRanges();
    if (!UpdateData(TRUE)) return;
    const std::string name = m_strName.c_str();
    // A style name is a file name of its own.
    if (!CDrumData::IsUsableName(name)) {
        AfxMessageBox(kNoName, MB_OK | MB_ICONERROR);
        return;
    }
    CDrumData style(name);
    if (style.Exists() && AfxMessageBox(kStyleExists, MB_YESNO | MB_ICONQUESTION) == IDNO) return;
    style.SetCategory(std::uint8_t(std::clamp(m_nCategory, 0, CDrumData::kCategories - 1)));
    // A missing document, a failed capture and a capture without events end alike: the dialog
    // stays open and Save has not been called.
    if (!m_pMidi || !CaptureDrumPattern(*m_pMidi, ChosenTrack(), m_nBegin, m_nLength, style) ||
        !style.HasEvents()) {
        AfxMessageBox(kNoStrokes, MB_OK | MB_ICONERROR);
        return;
    }
    std::string error;
    if (!style.Save(&error)) {
        // The style does not exist: the user is told, and may choose another name.
        ly::ReportFileWriteError(style.GetFilePath(true), error);
        return;
    }
    CDialog::OnOK();
}
