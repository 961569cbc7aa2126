#pragma once
// "Choose track to record": the track that recording fills. In the two-hands mode a left-hand
// track, a right-hand track and the split key between them; in the one-track mode just the
// track. "Add Track" adds a named track after the chosen one (one undo step). The opener sets
// the two mode bytes, runs the dialog and after OK reads the track, the split key and, only
// while two hands is on, the right-hand track.
#include <cstdint>

#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/dialog.h"

class CMidi;
class CMidiTrack;

// The first track of MIDI in track order (conductor tracks skipped when SKIP_CONDUCTOR), or null.
CMidiTrack* FindFirstMidiTrack(CMidi* midi, bool skipConductor);

class CMidiNewTrackDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 347;

    CMidiNewTrackDialog(CMidi* midi, CWnd* parent = nullptr);

    // 1: show the left/right choice.
    std::uint8_t m_bTwoHandsMode = 0;
    std::uint8_t m_bTwoHandsOn = 0;
    // The single or left-hand track.
    CMidiTrack* m_pTrack = nullptr;
    CMidiTrack* m_pRightTrack = nullptr;
    std::int32_t m_nSplitKey = 60;
    CString m_strNewTrack;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTrackChanged();
    void OnRightTrackChanged();
    void OnSplitKeyChanged();
    void OnTwoHands();
    void OnAddTrack();

private:
    void FillTrackLists();
    void ApplyTwoHands();
    // Whether the list offers TRACK.
    bool Offers(const CMidiTrack* track) const;

    CMidi* m_pMidi;
    CListBox m_listTrack;
    CListBox m_listRightTrack;
    CComboBox m_comboSplit;
};
