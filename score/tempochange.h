#pragma once
// The second base of the marks that set the playback tempo (metronome marks, tempo words): the
// MIDI tempo event that mirrors such a mark reads and writes its tempo through it. Beside it the
// conversions between a tempo per dotted note value and a tempo in quarter notes per minute.
#include <cstdint>

class CEditTransaction;
class CMidiSyncObject;

class ITempoChange {
public:
    virtual ~ITempoChange() = default;
    // The tempo in quarter notes per minute.
    virtual std::int32_t GetQuarterBpm() const = 0;
    // Changes the mark (undoably) so that it yields QUARTERBPM.
    virtual void SetQuarterBpm(CEditTransaction& transaction, std::int32_t quarterBpm) = 0;
    // The mark's time in score units from the start of its bar.
    virtual std::int32_t GetTime() const = 0;
    // The mark's tempo event was moved to TIME in the MIDI bar MIDISYSTEM: the mark follows it.
    virtual void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                                  std::int32_t time) = 0;
};

namespace ly {

// Length of a dotted note value in 1/16384 quarter: 16384 x 2^(4 - value) for the values 1
// (breve) to 18, each dot adding half the previous addition; values of 0 or less count as a
// quarter, values above 18 have no length (0).
std::int32_t BeatUnitTicks(int noteValue, int dots);
// The quarter tempo of BPM dotted note values per minute (truncated).
std::int32_t NoteValueToTicks(int noteValue, int dots, std::int32_t bpm);
// The tempo in dotted note values per minute of QUARTERBPM quarters per minute (truncated; 0
// for a value without length).
std::int32_t QuarterRateToNoteValueRate(std::int32_t quarterBpm, int noteValue, int dots);

}  // namespace ly
