#pragma once
// The feeder of a player: puts the document's events, in play order, into the timer library's
// output buffer ahead of time, keeps every record that asks for a report until the library
// reports it sent, and then moves the player's positions, lights the sounding notes and applies
// program, pan, volume and tempo changes. It also serves shuttle playback and the loop.
// User-interface thread only.
//
// Cookies are 32-bit handles of queued records, never addresses: a report for a cookie that is
// no longer queued finds nothing.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "midi/model/iterators.h"
#include "platform/ly5timer/ly5timer.h"

class CMidi;
class CMidiMeasure;
class CMidiNote;
class CMidiPlayer;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiFeeder {
public:
    static constexpr int kBufferSize = 4096;

    explicit CMidiFeeder(CMidiPlayer* player);
    ~CMidiFeeder();
    CMidiFeeder(const CMidiFeeder&) = delete;
    CMidiFeeder& operator=(const CMidiFeeder&) = delete;

    // The output buffer (null until the first Reset, or without the library).
    LY5BUFFER GetBuffer() const { return m_buffer; }

    // Buffer cleared (allocated the first time), queue and held notes emptied, highlights
    // removed, iterator deleted.
    void Reset();
    // An iterator for the mode (play orders only in ordinary playback) seeked to TICK.
    void PrepareIterator(bool shuttle, std::int32_t tick);
    // Start of play at the player's performed position.
    void Start();
    // Puts records until the buffer is full; false only without document or iterator, or at
    // the range end without loop.
    bool FillBuffer();
    // Shuttle: ShuttleFill; otherwise FillBuffer, or true while records are still queued.
    bool Refill();
    // The library sent the record of COOKIE: it and every queued record before it are handled.
    void ReleaseSentEvents(DWORD cookie);
    // Whether COOKIE names a queued record with a measure or an event.
    bool IsQueued(DWORD cookie) const;
    // Shuttle playback: the position follows the mouse, forward or backward.
    void ShuttleTo(std::int32_t tick);
    bool ShuttleFill();
    std::int32_t GetShuttlePosition() const { return m_nShuttlePosition; }
    // The document goes: iterator and highlights dropped when it is the player's.
    void Detach(CMidi* midi);
    // During playback: a track joins, a track leaves, an event is about to change.
    void AddTrack(CMidiTrack* track);
    void OnTrackRemoved(CMidiTrack* track);
    void OnEventChanged(CMidiTrackEvent* event);
    // Every lit note is turned off in the views.
    void RemoveHighlights();

    // For tests.
    std::size_t GetQueueSize() const { return m_queue.size(); }
    std::size_t GetHighlightCount() const { return m_highlighted.size(); }
    const IMidiIterator* GetIterator() const { return m_pIterator.get(); }

private:
    struct Queued {
        MidiPosition position;  // count: which message of the event (1-based)
        DWORD cookie = 0;
    };

    // A new cookie for POSITION, queued.
    DWORD Queue(const MidiPosition& position);
    bool Put(DWORD time, DWORD message, DWORD backMessage, DWORD cookie, DWORD cookie2);
    bool IsFull() const;
    // At a jump: the note-offs of the notes sounding in the marker's part; false when the
    // buffer filled first.
    bool FlushHeldNotes(DWORD time, const MidiPosition& marker);
    // The note-offs of the tie heads in HELD at TIME, queued at MARKER (null: none), each with
    // its cookie twice; the handled heads leave the list. False when the buffer filled first.
    bool PutHeldNoteOffs(std::vector<CMidiNote*>& held, DWORD time, CMidiMeasure* marker);
    // The queued record of COOKIE (one with a measure or an event), or the queue's end.
    std::deque<Queued>::const_iterator FindQueued(DWORD cookie) const;
    // At the range end: the loop record and back to the range start, or false without loop.
    bool LoopOrStop(std::int32_t loopTime);
    void OnSent(const Queued& record);
    // The held-note list of the part of POSITION, or null.
    std::vector<CMidiNote*>* HeldListOf(const MidiPosition& position);

    CMidiPlayer* m_pPlayer;
    LY5BUFFER m_buffer = nullptr;
    std::deque<Queued> m_queue;
    DWORD m_nextCookie = 1;
    std::vector<MidiPosition> m_highlighted;
    std::unique_ptr<CMidiFlatIterator> m_pIterator;
    // The iterator was built with play orders.
    bool m_bIteratorUsesPlayOrders = false;
    // The next message (1-based) of the event the iterator stands on while that event is not
    // wholly put (1 when the iterator has just reached it, more when the buffer filled in the
    // middle of it); 0 once it is.
    int m_nResumeMessage = 0;
    // Per part index, the tie heads of the notes sounding in that part.
    std::vector<std::vector<CMidiNote*>> m_held;
    std::int32_t m_nShuttlePosition = 0;
    std::int32_t m_nShuttleLow = 0;
    std::int32_t m_nShuttleHigh = 0;
};
