#pragma once
// "SELECT": chooses MIDI material by tracks, voices (a score's) or channels (a MIDI file's) and a
// time range, typed in the document's tick notation; OK replaces the document's selection.
#include <cstdint>

#include "midi/views/color_list_box.h"
#include "midi/views/midi_edit_field.h"
#include "platform/dialog.h"

class CMidi;
class CMidiTrack;
class CMidiView;

class CMidiSelectionDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20611;
    static constexpr int kFrom = 21006;
    static constexpr int kTo = 21007;
    static constexpr int kFromBar = 21008;
    static constexpr int kToBar = 21009;
    static constexpr int kTracks = 21010;
    static constexpr int kFull = 21011;
    static constexpr int kAllTracks = 21012;
    static constexpr int kAllVoices = 21013;
    static constexpr int kVoices = 21014;
    static constexpr int kAll = 20483;

    // VIEW (may be null) snaps the typed times to its grid.
    CMidiSelectionDialog(CMidi& midi, CMidiView* view, CWnd* parent);

    CMidiTrack* m_pCurrentTrack = nullptr;
    std::int32_t m_nFrom = -1;
    std::int32_t m_nTo = -1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    CListBox* Tracks() const;
    void ShowTime(int id, std::int32_t value);
    void Consistency();
    void OnFull();
    void OnTracksChanged();
    void OnAllTracks();
    void OnAllVoices();
    void OnVoicesChanged();
    void OnTimeChange(int id);
    void OnTimeLeave(int id);
    std::int32_t Clamp(std::int32_t value) const;
    std::int32_t Step() const;

    CMidi& m_midi;
    CMidiView* m_pView;
    CColorListBox m_voices;
    MidiEditField m_fromField;
    MidiEditField m_toField;
    std::int32_t m_nMinimum = -1;
    std::int32_t m_nMaximum = -1;
};
