#pragma once
// The recorder of a player: MIDI input taken from the timer library's input buffer while the
// player records, sent by key split to target tracks, note-ons paired with note-offs, 14-bit
// controller halves paired, all inserted through one edit transaction so that a take is undone
// in one step; and step-time entry, one transaction per step, moved by the keypad's codes.
// User-interface thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ly5timer/ly5timer.h"

class CEditTransaction;
class CMidiInstrument;
class CMidiMeasure;
class CMidiPlayer;
class CMidiTrack;
class CMidiTrackEvent;
class CUndoList;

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
    // Whether StepAdvance acts now: recording in step time with a current column.
    bool IsStepRecording() const;
    // The step value as numerator and denominator of a quarter.
    int GetStepNumerator() const { return m_nStepNumerator; }
    int GetStepDenominator() const { return m_nStepDenominator; }
    // The steps recorded in step time since Begin (each one undo group).
    int GetStepCount() const { return m_nSteps; }
    // The keypad window while step time records, else null.
    IStepKeypad* GetKeypad() const { return m_pKeypad.get(); }
    void OnTrackInserted(CMidiTrack* track) {}
    // Removes TRACK from the targets; with none left while recording, playback stops.
    void OnTrackRemoved(CMidiTrack* track);

private:
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;
    // A note-on waiting for its note-off.
    struct PendingNote {
        std::int32_t tick;
        int velocity;
    };
    // Where the controller event last inserted for a pairing slot went: track and tick.
    struct ControlSlot {
        CMidiTrack* track = nullptr;
        std::int32_t tick = 0;
    };

    bool IsStepTime() const { return m_nType == 2; }
    std::int32_t StepTicks() const;
    // Index of the target that takes KEY, or -1 without targets.
    int TargetFor(int key) const;
    // In step time: the "Record step" group opened once per step.
    void OpenStepTransaction();
    void CloseStepTransaction();
    CMidiInstrument* InstrumentFor(int target, int channel, int device, std::int32_t position);
    void ClearCaches();
    int PendingNoteCount() const;
    void HandleNoteOff(int target, int channel, int key, std::int32_t position, CMidiInstrument* instrument);
    void MoveStepPosition(std::int32_t position);
    void UpdateViews();

    CMidiPlayer* m_pPlayer;
    LY5BUFFER m_buffer = nullptr;
    int m_nType = 0;
    std::unique_ptr<IStepKeypad> m_pKeypad;
    bool m_bKeypadShown = false;
    int m_nStepNumerator = 1;
    int m_nStepDenominator = 1;
    bool m_bNoteSinceMove = true;
    bool m_bStepOpen = false;
    int m_nSteps = 0;
    std::vector<CMidiTrack*> m_targets;
    std::vector<int> m_bounds;
    std::vector<int> m_voices;
    std::array<std::vector<CMidiInstrument*>, kChannels> m_instruments;
    // The recording transaction: the document's own, or m_pOwnTransaction made by Begin.
    CEditTransaction* m_pTransaction = nullptr;
    std::unique_ptr<CEditTransaction> m_pOwnTransaction;
    // The undo list that holds the steps of step time.
    CUndoList* m_pStepUndo = nullptr;
    // Its undo count at Begin: no step takes back what came before the recording.
    std::size_t m_nUndoBase = 0;
    bool m_bRecording = false;
    std::array<std::array<std::vector<PendingNote>, kKeys>, kChannels> m_pending;
    std::array<std::array<ControlSlot, kKeys>, kChannels> m_controls;
};
