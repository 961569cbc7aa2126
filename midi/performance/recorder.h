#pragma once
// The recorder of a player: its input buffer, the recording type, the lead-in and the thru
// target the timer library is given before recording, and the input drained while recording.
// Turning input into events of the document comes with the recording commands.
// User-interface thread only.
#include <cstdint>

#include "platform/ly5timer/ly5timer.h"

class CMidiPlayer;
class CMidiTrack;

class CMidiRecorder {
public:
    static constexpr int kBufferSize = 4096;
    // Thru port and channel when recording sends no thru.
    static constexpr int kNoThru = 255;

    // Allocates the input buffer.
    explicit CMidiRecorder(CMidiPlayer* player);
    ~CMidiRecorder();
    CMidiRecorder(const CMidiRecorder&) = delete;
    CMidiRecorder& operator=(const CMidiRecorder&) = delete;

    LY5BUFFER GetBuffer() const { return m_buffer; }
    int GetType() const { return m_nType; }
    void ClearBuffer();

    // Minus the lead-in measures of TYPE times the bar length of the first target's part's
    // first column; 0 without targets or document.
    std::int32_t LeadInOffset(int type) const;
    // For the drum kit (type 1): the first selected output port and its first percussion
    // channel (9 when none); kNoThru otherwise.
    int ThruPort() const;
    int ThruChannel() const;

    void Begin(int type);
    void End();
    // 0x509: takes the records waiting in the input buffer; a MIDI Stop (0xFC) stops playback.
    void DrainInput();
    void OnTrackInserted(CMidiTrack* track) {}
    void OnTrackRemoved(CMidiTrack* track) {}

private:
    CMidiPlayer* m_pPlayer;
    LY5BUFFER m_buffer = nullptr;
    int m_nType = 0;
};
