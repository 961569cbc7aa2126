#pragma once
// What the MIDI model asks of its neighbours: the score document that owns a MIDI document, and
// the performance side (player, playback window, port manager, score/MIDI builders, timer
// library). The neighbours install their implementations; without them the model works on its
// own and every call that needs one does nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/services.h"
#include "score/scoredocument.h"

class CHint;
class CMidi;
class CMidiInstrument;
class CMidiInstrumentList;
class CMidiTrack;
class CMidiTrackEvent;
class CScore;
class CView;

namespace ly {

// The score document as its MIDI document sees it.
class IMidiDocument : public IScoreDocument {
public:
    ~IMidiDocument() override = default;
    // The document's instrument list (never null for a document).
    CMidiInstrumentList* GetInstrumentList() override = 0;
    // Passes a hint with CODE to every MIDI view and the console (sender null).
    virtual void UpdateMidiViews(int code, CHint* hint) = 0;
    // Passes a hint with CODE to every view of the document, the score views included, and the
    // console.
    virtual void UpdateAllDocumentViews(int code, CHint* hint) { UpdateMidiViews(code, hint); }
    // Whether a per-track MIDI view is the recording target.
    virtual bool HasRecordView() { return false; }
    // Whether the document holds a score of its own (not only a MIDI file).
    virtual bool HasOwnScore() { return false; }
    // Whether the document's MIDI data is its own.
    virtual bool HasOwnMidi() const { return false; }
    // Passes a hint with CODE to every MIDI view but SENDER, then to the console.
    virtual void UpdateOtherMidiViews(CView* sender, int code, CHint* hint) { UpdateMidiViews(code, hint); }
    // VIEW's frame shows " : TEXT" after the document's title (nothing added for an empty text).
    virtual void SetFrameTitleSuffix(CView* view, const std::string& text) {}
};

// The player of one MIDI document.
class IMidiPlayer {
public:
    virtual ~IMidiPlayer() = default;
    virtual void CreateFeeder() = 0;
    virtual void CreateRecorder() = 0;
    virtual void SetShuttleMode(bool on) = 0;
    virtual bool IsShuttleMode() const = 0;
    // True when it played to the end of its range.
    virtual bool HasFinished() const = 0;
    // Takes the play range again from its document and positions at the range start.
    virtual void Reset() = 0;
    // Detaches from MIDI; may destroy the player (it is no longer used by MIDI afterwards).
    virtual void Close(CMidi* midi) = 0;
    // The feeder forgets any position that refers to the event.
    virtual void OnEventChanged(CMidiTrackEvent* event) = 0;
    virtual void OnTrackInserted(CMidiTrack* track) = 0;
    virtual void OnTrackRemoved(CMidiTrack* track) = 0;
};

// The playback window.
class IMidiPlayback {
public:
    virtual ~IMidiPlayback() = default;
    virtual bool IsPlayingPlayer(const IMidiPlayer* player) const = 0;
    virtual bool IsRecordingPlayer(const IMidiPlayer* player) const = 0;
    virtual IMidiPlayer* GetCurrentPlayer() const = 0;
    // Stops a running playback, makes PLAYER current and prepares it.
    virtual void SetPlayer(IMidiPlayer* player) = 0;
    virtual void Play() = 0;
    virtual void Record(int mode) = 0;
    virtual void Stop() = 0;
    // Sends messages FIRST..LAST (every STEP) of a channel event at once (1, 0, -1: all of them).
    virtual void SendEventNow(CMidiTrackEvent* event, int step, int first, int last) = 0;
    // Passes a private command word to the timer library with the selected ports.
    virtual void SendToSelectedPorts(std::uint32_t command) = 0;
    // Ends the preview of a note that plays through an instrument of MIDI.
    virtual void StopPreviewOf(CMidi* midi) {}
};

// The values in force for one channel of one output port.
struct MidiPortSlot {
    int program = 0;
    int volume = 100;
    int pan = 64;
    int transposition = 0;
};

// The output ports and their channel slots.
class IMidiPortManager {
public:
    virtual ~IMidiPortManager() = default;
    virtual bool HasInstrument(const CMidiInstrument* instrument) const = 0;
    // Whether any instrument is registered: false lets a caller skip asking for each.
    virtual bool HasAnyInstrument() const { return true; }
    // Distributes the instruments of MIDI's document over free channels; true when all fit.
    virtual bool AssignInstruments(CMidi* midi) = 0;
    // The lowest selected output port, -1 when none is selected.
    virtual int GetFirstSelectedPort() const = 0;
    // The port's drum-channel setting for CHANNEL.
    virtual bool IsChannelEnabled(int port, int channel) const = 0;
    virtual void SetInstrumentPan(int value, CMidiInstrument* instrument) = 0;
    virtual void SetInstrumentVolume(int value, CMidiInstrument* instrument) = 0;
    virtual void SetInstrumentTransposition(int value, CMidiInstrument* instrument) = 0;
    virtual void SetInstrumentProgram(int program, CMidiInstrument* instrument) = 0;
    virtual MidiPortSlot GetSlot(int port, int channel) const = 0;
    // The display colour of a channel.
    virtual std::uint32_t GetChannelColor(int channel) const = 0;
};

// Score-to-MIDI rendering and MIDI-to-score updates.
class IMidiRenderer {
public:
    virtual ~IMidiRenderer() = default;
    // Builds every part, column, track, measure and event of MIDI from the score.
    virtual void BuildMidiFromScore(CScore* score, CMidi* midi) = 0;
    // Makes or refreshes the score chunk that stands for the event (while sync is on).
    virtual CMidiTrackEvent* BuildChunkFromMidiEvent(CMidiTrackEvent* event) = 0;
};

// A player for MIDI (owned by it from then on).
using MidiPlayerFactory = IMidiPlayer* (*)(CMidi& midi);
// Hands a short message or private command word to the timer library.
using MidiMessageSink = void (*)(std::uint32_t message, std::uint32_t ports);

// The application services of the MIDI model's neighbours (none: the model works on its own).
struct MidiPlaybackService {
    using Value = IMidiPlayback*;
};
struct MidiPortManagerService {
    using Value = IMidiPortManager*;
};
struct MidiRendererService {
    using Value = IMidiRenderer*;
};
struct MidiPlayerFactoryService {
    using Value = MidiPlayerFactory;
};
struct MidiMessageSinkService {
    using Value = MidiMessageSink;
};
// Score/MIDI synchronisation: on from the first linked score; off only while notation is made
// again from edited MIDI.
struct MidiSyncService {
    using Value = bool;
};

inline IMidiPlayback* GetMidiPlayback() { return GetService<MidiPlaybackService>(); }
inline IMidiPortManager* GetMidiPortManager() { return GetService<MidiPortManagerService>(); }
inline IMidiRenderer* GetMidiRenderer() { return GetService<MidiRendererService>(); }
inline bool IsMidiSyncEnabled() { return GetService<MidiSyncService>(); }
// Switches score/MIDI synchronisation on.
inline void EnableMidiSync() { SetService<MidiSyncService>(true); }
// Switches score/MIDI synchronisation on or off.
inline void SetMidiSyncEnabled(bool on) { SetService<MidiSyncService>(on); }
// A program setting read as an integer; DEFAULTVALUE without program settings.
std::int32_t GetProgramSettingInt(std::int32_t id, std::int32_t defaultValue);

}  // namespace ly
