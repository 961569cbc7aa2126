#pragma once
// The recorder of a player: MIDI input taken from the timer library's input buffer while the
// player records, sent by key split to target tracks, note-ons paired with note-offs, 14-bit
// controller halves paired, all inserted through one edit transaction so that a take is undone
// in one step; and step-time entry, one transaction per step, moved by the keypad's codes.
// User-interface thread only.
#include <cstdint>
#include <vector>

#include "platform/ly5timer/ly5timer.h"

class CMidiPlayer;
class CMidiTrack;

// The step-time keypad window, made by the shell; the recorder shows it while it records in
// step time and closes it at the end.
class IStepKeypad {
public:
    virtual ~IStepKeypad() = default;
    virtual void ShowKeypad() = 0;
    virtual void CloseKeypad() = 0;
};
// The shell's maker of the keypad, for RECORDER (whose StepAdvance the keypad calls); null
// answers: no keypad.
using StepKeypadFactory = IStepKeypad* (*)(class CMidiRecorder* recorder);
void SetStepKeypadFactory(StepKeypadFactory factory);

class CMidiRecorder {
public:
    static constexpr int kBufferSize = 4096;
    // Thru port and channel when recording sends no thru.
    static constexpr int kNoThru = 255;
    // A split bound that takes every key.
    static constexpr int kNoSplit = 128;
    // The keypad's codes: note values 310-322, undo 323, beat and bar moves 324-327.
    static constexpr int kFirstStepCode = 310;
    static constexpr int kStepUndo = 323;
    static constexpr int kLastStepCode = 327;

    // Allocates the input buffer.
    explicit CMidiRecorder(CMidiPlayer* player);
    ~CMidiRecorder();
    CMidiRecorder(const CMidiRecorder&) = delete;
    CMidiRecorder& operator=(const CMidiRecorder&) = delete;

    LY5BUFFER GetBuffer() const { return m_buffer; }
    int GetType() const { return m_nType; }
    void ClearBuffer();

    // One target, no split, the staff's first free voice.
    void SetSingleTarget(CMidiTrack* track);
    // As many targets as the shorter list; a key goes to the first target whose bound is at
    // least the key, the last target takes every higher key.
    void SetTargets(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& bounds);
    void SetTargetVoice(CMidiTrack* track, int voice);
    const std::vector<CMidiTrack*>& GetTargets() const { return m_targets; }
    const std::vector<int>& GetBounds() const { return m_bounds; }
    const std::vector<int>& GetVoices() const { return m_voices; }
    // The first of the staff's voices 0-3 that holds no events, else 0 (0 without staff).
    int FirstFreeVoice(CMidiTrack* track) const;
    // Without a score: the first channel 0-15 but 9 that no instrument uses; otherwise 0.
    int FindFreeChannel() const;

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
    // One input message (status | data1 << 8 | data2 << 16 | input device << 24) at TICK.
    void InsertRecordedMessage(std::int32_t tick, DWORD message);
    // A keypad code 310-327, only while recording in step time.
    void StepAdvance(int code);
    // The step value as numerator and denominator of a quarter.
    int GetStepNumerator() const { return m_nStepNumerator; }
    int GetStepDenominator() const { return m_nStepDenominator; }
    void OnTrackInserted(CMidiTrack* track) {}
    // Removes TRACK from the targets; with none left while recording, playback stops.
    void OnTrackRemoved(CMidiTrack* track);

private:
    CMidiPlayer* m_pPlayer;
    LY5BUFFER m_buffer = nullptr;
    int m_nType = 0;
    int m_nStepNumerator = 1;
    int m_nStepDenominator = 1;
    std::vector<CMidiTrack*> m_targets;
    std::vector<int> m_bounds;
    std::vector<int> m_voices;
};
