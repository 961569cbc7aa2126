#pragma once
// "New View": the kind of a new MIDI view of a score document (piano roll, event list, overview,
// karaoke view) and the track it starts on; for the overview a part, named by its caption and
// standing for its first track. The karaoke view shows the whole document: no track is chosen.
#include "platform/controls.h"
#include "platform/dialog.h"

class CMidi;
class CMidiTrack;

class CMidiNewView : public CDialog {
public:
    static constexpr UINT kTemplate = 20777;
    static constexpr int kKindChooser = 20889;
    static constexpr int kTrackList = 20890;
    // The kinds, in the chooser's order.
    enum Kind : int { kPianoRoll = 0, kEventList = 1, kOverview = 2, kKaraoke = 3 };

    CMidiNewView(CMidi* midi, CWnd* parent);

    // The kind shown at opening and chosen at OK.
    int m_nKind = kOverview;
    // The chosen track; none when nothing could be chosen.
    CMidiTrack* m_pTrack = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnKindChange();
    void ReadBack();
    // The document's first track, leaving out the parts' meta tracks for the piano roll.
    CMidiTrack* FirstTrack() const;
    void Fill();

    CListBox m_tracks;
    CComboBox m_kinds;
    CMidi* m_pMidi;
    int m_nSelected = -1;
};
