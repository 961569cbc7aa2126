#pragma once
// "Track Properties": one MIDI track's name and a transposition to apply, with the buttons that
// add, duplicate or delete tracks and open the track in a piano roll or an event list. The dialog
// makes its changes itself, each a named step of the MIDI document's edit transaction.
#include <cstdint>
#include <string>

#include "midi/views/midi_edit_field.h"
#include "platform/dialog.h"

class CEditTransaction;
class CMidiTrack;

class CMidiTrackDialog : public CDialog {
public:
    static constexpr UINT kTemplate = 20594;
    // Controls.
    static constexpr int kName = 20928;
    static constexpr int kTranspose = 20935;
    static constexpr int kTransposeLabel = 20934;
    static constexpr int kTransposeBar = 20942;
    static constexpr int kNewTrack = 20484;
    static constexpr int kDeleteTrack = 20485;
    static constexpr int kPianoRoll = 20486;
    static constexpr int kEventList = 20487;
    static constexpr int kDuplicateTrack = 20488;
    // Undo names.
    static constexpr std::int32_t kUndoRename = 44133;
    static constexpr std::int32_t kUndoTranspose = 44184;
    static constexpr std::int32_t kUndoAddTrack = 44170;
    // The bounds of a typed transposition, in semitones.
    static constexpr int kMaxTranspose = 64;

    explicit CMidiTrackDialog(CWnd* parent);

    CString m_strName;
    int m_nTranspose = 0;
    // Set by the opener; New Track replaces it, Delete Track clears it. Not owned.
    CMidiTrack* m_pTrack = nullptr;
    // The MIDI document's transaction, taken at opening when not set.
    CEditTransaction* m_pTransaction = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void OnTransposeChange();
    void OnNewTrack();
    void OnDuplicateTrack();
    void OnDeleteTrack();
    // A piano roll (kind 0) or an event list (1) on the track.
    void OnOpenView(int kind);
    void Enable(int id, bool on);

    MidiEditField m_transposeField;
};

// Whether TEXT reads completely as a base-10 number from -64 to 64 (a leading minus allowed).
bool IsTrackTransposition(const std::string& text);
