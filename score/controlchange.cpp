/*
 * Keeps a list of event pointers it does not delete, and tells each event when it gains or loses
 * this source.
 */
#include "score/controlchange.h"

#include <algorithm>

IControlChange::~IControlChange() {
    while (!events_.empty()) RemoveEvent(events_.front());
}

void IControlChange::AddEvent(ly::IControlSourceEvent* event, int value) {
    if (!event || std::find(events_.begin(), events_.end(), event) != events_.end()) return;
    events_.push_back(event);
    event->SetSource(this, value);
}

void IControlChange::RemoveEvent(ly::IControlSourceEvent* event) {
    auto it = std::find(events_.begin(), events_.end(), event);
    if (it == events_.end()) return;
    // Unlisted first, so a call back from SetSource no longer finds the event.
    events_.erase(it);
    event->SetSource(nullptr, -1);
}
