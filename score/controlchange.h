#pragma once
// The second base of the chunks that drive MIDI controller events (dynamics, pedals, raw
// controllers): the list of the events a chunk drives, each at most once.
#include <cstdint>
#include <vector>

class CEditTransaction;
class CMidiSyncObject;
class IControlChange;

namespace ly {

// A MIDI controller event as its control source sees it.
class IControlSourceEvent {
public:
    virtual ~IControlSourceEvent() = default;
    // Takes SOURCE as the event's control source with ITEM as its item index (null and -1: none).
    virtual void SetSource(IControlChange* source, int item) = 0;
};

}  // namespace ly

class IControlChange {
public:
    IControlChange() = default;
    IControlChange(const IControlChange&) = delete;
    IControlChange& operator=(const IControlChange&) = delete;
    // Lets go of every event, first event first.
    virtual ~IControlChange();

    virtual int GetEventCount() const = 0;
    virtual int GetEventVoice(int index) const = 0;
    virtual int GetController() const = 0;
    virtual int GetEventValue(int index) const = 0;
    // The value of event INDEX was edited on the MIDI side: the source takes it (undoably).
    virtual void SetValue(CEditTransaction& transaction, int index, int value) = 0;
    virtual std::int32_t GetTime() const = 0;
    // The source's event was moved to TIME in the MIDI bar MIDISYSTEM: the source follows it.
    virtual void MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                                  std::int32_t time) = 0;

    // Appends the event when it is not listed yet and makes this its source.
    void AddEvent(ly::IControlSourceEvent* event, int value);
    // Removes a listed event and clears its source.
    void RemoveEvent(ly::IControlSourceEvent* event);
    const std::vector<ly::IControlSourceEvent*>& GetEvents() const { return events_; }

private:
    std::vector<ly::IControlSourceEvent*> events_;
};
