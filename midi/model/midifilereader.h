#pragma once
// Reads a Standard MIDI File (formats 0, 1 and 2, plain or in a RIFF "RMID" form) into a MIDI
// document: parts, measure columns, tracks, measures and events. The chunks are read together
// in time order, so that columns, time signatures, note pairs and instruments are set up as time
// advances.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/model/midifilebuffer.h"

class CMidi;
class CMidiControlEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiMetaNumber;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

// Error texts of the reader (string ids).
enum MidiReadError : unsigned {
    kMidiErrorTrackHeader = 310,
    kMidiErrorStatusByte = 311,
    kMidiErrorUnexpectedEnd = 312,
    kMidiErrorOpening = 313,
    kMidiErrorCaption = 314,
    kMidiErrorAtPosition = 315,
    kMidiErrorDeltaTooBig = 316,
    kMidiErrorNoFile = 24668,
    kMidiErrorTooManyTracks = 24669,
    kMidiErrorNotMidi = 24674,
};

class CMidiFileReader : public CMidiFileBuffer {
public:
    // Most track chunks a file may declare.
    static constexpr int kMaxTrackChunks = 4096;
    // Most measures (columns times tracks) one part may get from a file.
    static constexpr std::int64_t kMaxMeasuresPerPart = std::int64_t(1) << 18;
    // Most events (the pieces of notes split at bar lines counted) one read makes by default.
    static constexpr std::int64_t kMaxEvents = std::int64_t(1) << 20;

    // Reads the named file.
    explicit CMidiFileReader(std::string fileName);
    // Reads bytes already in memory.
    CMidiFileReader(std::int32_t count, const std::uint8_t* bytes);
    ~CMidiFileReader() override;
    CMidiFileReader(const CMidiFileReader&) = delete;
    CMidiFileReader& operator=(const CMidiFileReader&) = delete;

    // Fills MIDI (its parts are replaced). On false the error text and the position tell why;
    // the document then holds no part (a wrong RIFF form leaves it untouched). After a true
    // answer the error text tells of a chunk that was dropped.
    bool Read(CMidi* midi);
    // The message for a failed read: the error text (or "Error while opening MIDI file") and
    // the position.
    std::string FormatErrorMessage() const;
    // A chunk was dropped (its delta times ran past what a tick or the columns hold).
    bool HasDroppedChunk() const { return dropped_; }
    // Lowers (or raises) the most events a read makes and the most measures of a part.
    void SetLimits(std::int64_t events, std::int64_t measuresPerPart) {
        eventLimit_ = events;
        measureLimit_ = measuresPerPart;
    }

private:
    struct ChannelState {
        CMidiInstrument* instrument = nullptr;
        std::array<std::vector<CMidiNote*>, 128> pending;
        std::array<CMidiControlEvent*, 32> controllers{};
    };
    struct TrackState {
        CMidiTrack* track = nullptr;
        CMidiSystem* column = nullptr;
        std::uint8_t runningStatus = 0;
        std::int32_t channel = 0;
        std::int32_t position = 0;
        std::int32_t end = 0;
        bool ended = false;
        std::int64_t tick = 0;
        // A channel prefix read just before, at this tick (an instrument name that binds to
        // its channel takes its place).
        CMidiMetaNumber* prefix = nullptr;
    };
    // How placing an event went.
    enum class Place { kDone, kFailed, kTooFar };

    bool FromFile() const { return fromFile_; }
    bool LoadFile();
    bool SkipRiff();
    bool ReadHeader();
    bool MapTracks(int format, int count);
    bool ReadTrackHeaders();
    bool ReadTracks();
    bool ReadEvent(TrackState& state);
    bool ReadChannelEvent(TrackState& state, std::uint8_t status);
    // Ends the latest open note of CHANNEL and KEY (key and velocity as a note reads them).
    void ReadNoteOff(const TrackState& state, int channel, int key, int velocity);
    bool ReadMetaEvent(TrackState& state);
    bool ReadSysExEvent(TrackState& state, std::uint8_t status);
    // Skips a system common or real-time message, which the model does not keep; false (311)
    // for a byte whose length is not known.
    bool SkipSystemMessage(std::uint8_t status);
    // Skips what an event left of its declared length; false (312) when the image ends first.
    bool FinishLength(std::int32_t dataStart, std::int64_t length);
    CMidiInstrument* GetChannelInstrument(int channel);
    CMidiInstrument* NewInstrument(int channel);
    Place PlaceEvent(TrackState& state, CMidiTrackEvent* event);
    // The column of PART that holds TICK, walking from FROM and appending columns as needed
    // (within the limits); INCLUSIVEEND takes a tick at the last column's end as inside it.
    CMidiSystem* FindColumn(CMidiPart* part, CMidiSystem* from, std::int64_t tick, bool inclusiveEnd);
    void CloseNote(CMidiNote* note, std::int64_t tick);
    void CloseTrackNotes(CMidiTrack* track, std::int64_t tick);
    // Forgets the channel and chunk states of a read.
    void ResetStates();
    void Fail();

    bool fromFile_;
    CMidi* target_ = nullptr;
    std::array<ChannelState, 16> channels_;
    std::vector<TrackState> states_;
    std::vector<CMidiInstrument*> madeInstruments_;
    bool dropped_ = false;
    std::int64_t events_ = 0;
    std::int64_t eventLimit_ = kMaxEvents;
    std::int64_t measureLimit_ = kMaxMeasuresPerPart;
    // A placement ran into the column limits: the chunk is dropped.
    bool tooFar_ = false;
};
