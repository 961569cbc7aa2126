#pragma once
// "PASTE SPECIAL" of the MIDI views: how the MIDI clipboard goes into a part: into a new track,
// added to, replacing or moving the events there; from which track on or all into one; how many
// times; from which time. The opener pastes with the values it reads back after OK.
#include <cstdint>

#include "midi/views/midi_edit_field.h"
#include "platform/cstring.h"
#include "platform/dialog.h"

class CMidiPart;
class CMidiTrack;

// The clipboard's paste mode for a paste mode of the dialog: replace, make room, else add.
int ClipboardPasteMode(int pasteMode);

class CMidiPasteDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20610;
    // The paste modes of radio group 21007.
    enum PasteMode : int { kNewTrack = 0, kAdd = 1, kReplace = 2, kMakeRoom = 3 };
    // The track modes of radio group 20994: from the track on, or everything into it.
    enum TrackMode : int { kFromTrack = 0, kAllToTrack = 1 };
    static constexpr int kMaxRepetitions = 100;

    CMidiPasteDialog(CMidiPart* part, CWnd* parent);

    CString m_strStart;
    int m_nRepetitions = 1;
    // The paste position read back.
    std::int32_t m_nStartTick = 0;
    // Set by the opener: where the paste would go, and the second candidate of snapping.
    std::int32_t m_nInitialStartTick = 0;
    int m_nPasteMode = kAdd;
    int m_nTrackMode = kFromTrack;
    int m_bTrackChoiceEnabled = 1;
    CMidiTrack* m_pTrack = nullptr;
    CMidiPart* m_pPart = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void OnRepetitionsChange();
    void OnStartChange();
    void OnStartKillFocus();
    // The start tick snapped by the parent MIDI view (the initial start tick its second candidate).
    std::int32_t Snapped(std::int32_t tick) const;
    void ShowStart();
    CEdit* Edit(int id) const;

    MidiEditField m_repetitions;
    MidiEditField m_start;
};
