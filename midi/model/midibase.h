#pragma once
// Shared pieces of the MIDI model: the recursive range-selection base of documents, parts,
// tracks and measures, the doubly linked chain of columns and measures, and the view-update
// hints that structural edits send.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "midi/model/iterators.h"
#include "platform/object.h"
#include "score/midiobject.h"

class CChunk;
class CMidi;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;

// Highlight, select, range-select and mark an object and everything below it.
class CMidiRangeSelectionObject : public CMidiObject {
public:
    explicit CMidiRangeSelectionObject(std::int32_t id = -1) : CMidiObject(id) {}

    virtual void HighlightAll(bool includeSelf);
    virtual void UnhighlightAll(bool includeSelf);
    // Selects the events from START to END (ticks, END inclusive; -1: unbounded) whose channel
    // is in MASK (bit n for number n).
    virtual void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) = 0;
    virtual void SelectAll(bool includeSelf);
    virtual void DeselectAll(bool includeSelf);
    virtual void MarkAll(bool value, bool includeSelf);
    virtual void MarkSelection(bool includeSelf);

    std::int32_t GetRangeStart() const { return rangeStart_; }
    std::int32_t GetRangeEnd() const { return rangeEnd_; }

protected:
    // Calls FN on each child container, in order (the default has none).
    virtual void ForEachSelectionChild(const std::function<void(CMidiRangeSelectionObject&)>& fn) {}
    void SetRange(std::int32_t start, std::int32_t end) {
        rangeStart_ = start;
        rangeEnd_ = end;
    }
    // The container part of SelectRange: with L the object's end tick, a START below L keeps the
    // range and passes it down; otherwise the object holds no range and selects nothing below.
    void SelectRangeBelow(std::int32_t start, std::int32_t end, std::uint32_t mask, std::int32_t endTick);

private:
    std::int32_t rangeStart_ = -1;
    std::int32_t rangeEnd_ = -1;
};

// An item of a doubly linked chain (columns of a part, measures of a track).
class ILinkedItem {
public:
    virtual ~ILinkedItem() = default;
    ILinkedItem* GetNextItem() const { return next_; }
    ILinkedItem* GetPrevItem() const { return prev_; }

private:
    template <class T>
    friend class LinkedChain;
    ILinkedItem* next_ = nullptr;
    ILinkedItem* prev_ = nullptr;
};

// The head of a chain: first, last and count. It does not own its items.
template <class T>
class LinkedChain {
public:
    T* First() const { return Item(first_); }
    T* Last() const { return Item(last_); }
    std::int32_t Count() const { return count_; }
    static T* Next(const T* item) { return item ? Item(item->GetNextItem()) : nullptr; }
    static T* Prev(const T* item) { return item ? Item(item->GetPrevItem()) : nullptr; }

    // Links ITEM before BEFORE, or at the end when BEFORE is null.
    void InsertBefore(T* item, T* before) {
        ILinkedItem* it = item;
        ILinkedItem* at = before;
        if (!at) {
            it->prev_ = last_;
            it->next_ = nullptr;
            if (last_) last_->next_ = it;
            last_ = it;
            if (!first_) first_ = it;
        } else {
            it->next_ = at;
            it->prev_ = at->prev_;
            if (at->prev_)
                at->prev_->next_ = it;
            else
                first_ = it;
            at->prev_ = it;
        }
        ++count_;
    }
    void Append(T* item) { InsertBefore(item, nullptr); }
    void Remove(T* item) {
        ILinkedItem* it = item;
        if (it->prev_)
            it->prev_->next_ = it->next_;
        else if (first_ == it)
            first_ = it->next_;
        if (it->next_)
            it->next_->prev_ = it->prev_;
        else if (last_ == it)
            last_ = it->prev_;
        it->next_ = it->prev_ = nullptr;
        --count_;
    }
    // Forgets every item without touching them.
    void Reset() {
        first_ = last_ = nullptr;
        count_ = 0;
    }

private:
    static T* Item(ILinkedItem* i) { return i ? static_cast<T*>(i) : nullptr; }
    ILinkedItem* first_ = nullptr;
    ILinkedItem* last_ = nullptr;
    std::int32_t count_ = 0;
};

// Codes of the view-update hints.
enum MidiHintCode : int {
    kHintPlayHighlight = 1,
    kHintPlayTime = 2,
    kHintTrackRemoving = 4,
    kHintTrackRemoved = 5,
    kHintTrackInserted = 6,
    kHintPartRemoving = 7,
    kHintPartRemoved = 8,
    kHintPartInserted = 9,
    kHintSynchronize = 11,
    kHintNoteInstrumentsChanged = 19,
};

// A view-update hint; it lives only for the call that passes it.
class CHint {
public:
    explicit CHint(int kind) : kind_(kind) {}
    virtual ~CHint() = default;
    int GetKind() const { return kind_; }

private:
    int kind_;
};

// A sounding event (on) or one no longer sounding, for the views: the queued position, its
// event, the note (for a note-off: the note it ends), the note's score chunk and the on flag.
class CPlayHighlight : public CObject, public CHint {
public:
    CPlayHighlight(const MidiPosition& position, bool on);
    const MidiPosition& GetPosition() const { return position_; }
    CMidiTrackEvent* GetEvent() const { return event_; }
    CMidiNote* GetNote() const { return note_; }
    // The note's score chunk, or null.
    CChunk* GetChunk() const { return chunk_; }
    bool IsOn() const { return on_; }

private:
    MidiPosition position_;
    CMidiTrackEvent* event_;
    CMidiNote* note_ = nullptr;
    CChunk* chunk_ = nullptr;
    bool on_;
};

// Where playback stands, for the views: the document, the written position of each part (by
// part index), the performed position and the playing, shuttle and forward flags.
class CPlayTimeHint : public CObject, public CHint {
public:
    CPlayTimeHint(CMidi* midi, std::vector<std::int32_t> partPositions, std::int32_t position, bool playing,
                  bool shuttle, bool forward)
        : CHint(kHintPlayTime),
          midi_(midi),
          partPositions_(std::move(partPositions)),
          position_(position),
          playing_(playing),
          shuttle_(shuttle),
          forward_(forward) {}
    CMidi* GetMidi() const { return midi_; }
    // The position of PART; -1 for no part or a part of another document.
    std::int32_t GetPartPosition(const CMidiPart* part) const;
    std::int32_t GetPosition() const { return position_; }
    bool IsPlaying() const { return playing_; }
    bool IsShuttle() const { return shuttle_; }
    bool IsForward() const { return forward_; }

private:
    CMidi* midi_;
    std::vector<std::int32_t> partPositions_;
    std::int32_t position_;
    bool playing_;
    bool shuttle_;
    bool forward_;
};

class CMidiTrackRemoveHint : public CHint {
public:
    CMidiTrackRemoveHint(CMidiTrack* track, std::int32_t id, bool removed)
        : CHint(removed ? kHintTrackRemoved : kHintTrackRemoving), track_(track), id_(id) {}
    CMidiTrack* GetTrack() const { return track_; }
    std::int32_t GetTrackId() const { return id_; }

private:
    CMidiTrack* track_;
    std::int32_t id_;
};

class CMidiTrackInsertHint : public CHint {
public:
    explicit CMidiTrackInsertHint(CMidiTrack* track) : CHint(kHintTrackInserted), track_(track) {}
    CMidiTrack* GetTrack() const { return track_; }

private:
    CMidiTrack* track_;
};

class CMidiPartRemoveHint : public CHint {
public:
    CMidiPartRemoveHint(CMidiPart* part, std::int32_t id, bool removed)
        : CHint(removed ? kHintPartRemoved : kHintPartRemoving), part_(part), id_(id) {}
    CMidiPart* GetPart() const { return part_; }
    std::int32_t GetPartId() const { return id_; }

private:
    CMidiPart* part_;
    std::int32_t id_;
};

class CMidiPartInsertHint : public CHint {
public:
    explicit CMidiPartInsertHint(CMidiPart* part) : CHint(kHintPartInserted), part_(part) {}
    CMidiPart* GetPart() const { return part_; }

private:
    CMidiPart* part_;
};

// Sent by a MIDI view that scrolled (while views are synchronised): the part it shows and the
// tick it scrolled to; the other MIDI views of that part follow.
class CSynchronizeHint : public CHint {
public:
    CSynchronizeHint(std::int32_t part, std::int32_t tick)
        : CHint(kHintSynchronize), part_(part), tick_(tick) {}
    std::int32_t GetPart() const { return part_; }
    std::int32_t GetTick() const { return tick_; }

private:
    std::int32_t part_;
    std::int32_t tick_;
};
