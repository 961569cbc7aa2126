#pragma once
// What instruments do in the MIDI model: their use counts, the settings they pass to the port
// manager, values loaded from track events, the setup they send, validation and the order of
// the list, and their undoable edits. The instruments' stored data lives with the score.
#include <cstdint>
#include <memory>
#include <string>

#include "midi/model/midi_ops.h"

class CEditTransaction;
class CMidi;
class CMidiInstrument;
class CMidiInstrumentList;
class CMidiTrack;

// A channel event (a note counts in both counts) gained or lost the instrument.
void CountInstrumentUser(CMidiInstrument& instrument, bool note);
void UncountInstrumentUser(CMidiInstrument& instrument, bool note);

// The MIDI document of the instrument's list (its document's, or a free list's own).
CMidi* GetInstrumentMidi(const CMidiInstrument& instrument);
CMidi* GetListMidi(const CMidiInstrumentList& list);

// Settings that also go to the port manager.
void SetInstrumentCurrentProgram(CMidiInstrument& instrument, int program);
void SetInstrumentTransposition(CMidiInstrument& instrument, std::int32_t semitones);
void SetInstrumentPan(CMidiInstrument& instrument, std::int32_t value);
void SetInstrumentVolume(CMidiInstrument& instrument, std::int32_t value);
// Takes current program, volume, pan and transposition from the port manager's slot.
void LoadInstrumentFromPortSlot(CMidiInstrument& instrument);

// The values in force at TICK in a track's events.
void LoadInstrumentProgram(CMidiInstrument& instrument, const CMidiTrack* track, std::int32_t tick);
void LoadInstrumentPan(CMidiInstrument& instrument, const CMidiTrack* track, std::int32_t tick);
void LoadInstrumentVolume(CMidiInstrument& instrument, const CMidiTrack* track, std::int32_t tick);

// The name shown in instrument lists; the name of PROGRAM for a program change's caption.
std::string GetInstrumentListName(const CMidiInstrument& instrument);
std::string InstrumentProgramName(const CMidiInstrument* instrument, int program);
// The colour the MIDI views draw the instrument's events in.
std::uint32_t GetInstrumentStaffColor(const CMidiInstrument& instrument);

// Sending through the playback window and the timer library.
void SendInstrumentAllNotesOff(CMidiInstrument& instrument);
void SendInstrumentSetup(CMidiInstrument& instrument);
void SendInstrumentState(const CMidiInstrument& instrument);
// The private command word of the timer library: command, port, channel, 12-bit value.
std::uint32_t PackChannelCommand(int command, int port, int channel, int value);

// A copy in no list and without staff, for the clipboard.
CMidiInstrument* CloneInstrument(const CMidiInstrument& instrument);

// Undoable edits.
CMidiInstrument* InsertInstrument(CEditTransaction& transaction, CMidi* midi, int program, int port,
                                  int channel, bool percussion, bool lock);
void DeleteInstrumentUndoable(CEditTransaction& transaction, CMidiInstrument& instrument);
void ChangeInstrumentProgram(CEditTransaction& transaction, CMidiInstrument& instrument, int program);
void ChangeInstrumentFromConsole(CEditTransaction& transaction, CMidiInstrument& instrument,
                                 std::int32_t tick, int controller, std::int32_t value);

// The order of the list: staff instruments first (by part, staff, voice), then free ones by
// port and channel.
bool InstrumentLess(const CMidiInstrument* a, const CMidiInstrument* b);
// Sorts a list whose instruments changed and lets the port manager place them.
bool ValidateInstrumentList(CMidiInstrumentList& list);
void CompactInstrumentList(CEditTransaction& transaction, CMidiInstrumentList& list);
void ReloadInstrumentsFromEvents(CMidiInstrumentList& list, std::int32_t tick);
void SendAllInstrumentSetups(CMidiInstrumentList& list);
// The instrument a view inserts into TRACK with: a staff voice of a linked track, else the
// first of the channel, inserted undoably when there is none.
CMidiInstrument* FindInstrumentForTrackVoice(CEditTransaction& transaction, CMidiInstrumentList& list,
                                             CMidiTrack* track, int n, int program, bool percussion);
// The instrument-name list in use: the score's voice table's, else 0.
int GetInstrumentNameList(const CMidiInstrumentList& list);

// What the instrument insertion and deletion operations keep of an instrument.
struct InstrumentSettings {
    std::int32_t id = 0;
    int program = 255;
    int port = 0;
    int channel = 0;
    bool percussion = false;
    bool lock = false;
    // Kept so that undoing a deletion gives the instrument back its transposition and name.
    std::int32_t transposition = 100;
    std::string name;
};

// Inserts an instrument with an id and five values into the MIDI document's list.
class COpMidiInstrumentIns : public CMidiOperation {
public:
    COpMidiInstrumentIns(CMidi* midi, const InstrumentSettings& settings);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiInstrumentIns() : CMidiOperation(-1) {}
    InstrumentSettings settings_;
};

// Removes an instrument from its list and destroys it.
class COpMidiInstrumentDel : public CMidiOperation {
public:
    COpMidiInstrumentDel(CMidi* midi, const CMidiInstrument& instrument);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMidiInstrumentIns;
    COpMidiInstrumentDel() : CMidiOperation(-1) {}
    InstrumentSettings settings_;
};

// Sets an instrument's program override; the inverse restores its former assigned program.
class COpMidiInstrumentChg : public CMidiOperation {
public:
    COpMidiInstrumentChg(CMidi* midi, const CMidiInstrument& instrument, int program);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMidiInstrumentChg() : CMidiOperation(-1) {}
    std::int32_t id_ = 0;
    int old_ = 255, new_ = 255;
};
