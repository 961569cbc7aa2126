#pragma once
// Writes the MIDI model of a document as a Standard MIDI File of format 0 (one track chunk) or
// format 1 (a chunk per track), in playing order (repeats and jumps unfolded), at the events'
// performed or written times.
#include <cstdint>
#include <string>
#include <vector>

#include "midi/model/midifilebuffer.h"

class CMidi;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;
class CMidiTrackIterator;

class CMidiFileWriter : public CMidiFileBuffer {
public:
    explicit CMidiFileWriter(CMidi* midi);

    // Builds the image and writes it to the named file (created or replaced only when the whole
    // image was built).
    bool Write(bool writtenTimes, const std::string& fileName);
    // Builds the image only (the buffer's bytes).
    bool Build(bool writtenTimes);

private:
    struct ChunkRecord {
        std::int32_t offset = 0;
        std::int32_t lastTick = 0;
        std::int32_t length = 0;
    };
    // The heads of the tie chains sounding, and the note-offs written for chains a jump ended
    // (the walk may still meet them: they are not written again).
    struct PendingList {
        std::vector<CMidiNote*> heads;
        std::vector<const CMidiTrackEvent*> ended;
    };

    bool WriteBody();
    bool WriteHeader();
    bool WriteFormat0();
    bool WriteFormat1();
    bool WriteTrack(int index, CMidiTrack* track);
    bool WriteEvent(int index, const CMidiTrackEvent* event, std::int32_t tick);
    // The same for an event known to be included.
    bool WriteIncludedEvent(int index, const CMidiTrackEvent* event, std::int32_t tick);
    bool PatchTrackHeaders();
    // The first part's conductor track, then every other track that is not a conductor track.
    std::vector<CMidiTrack*> TrackSet() const;
    bool StartChunk(int index);
    // Writes the note-offs of the pending chains at TICK and empties the list.
    bool FlushPending(int index, PendingList& pending, std::int32_t tick);
    // The delta time from the chunk's last tick to TICK (0 when earlier). A delta longer than a
    // variable-length quantity holds is reached through spacers: empty sequencer-specific
    // events, each as far from the one before as a delta goes.
    bool WriteDelta(ChunkRecord& record, std::int32_t tick);
    // How one position is written: false when writing failed.
    bool WritePosition(int index, const CMidiTrackIterator& it, PendingList& pending, std::int32_t tick);

    CMidi* midi_;
    bool written_ = false;
    std::int64_t total_ = 0;
    std::vector<ChunkRecord> records_;
};
