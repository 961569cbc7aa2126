/*
 * Walks the events of MIDI tracks in time order, forward or backward, through the columns as
 * written or through a play order with its repeats and jumps. In a track iterator, a seek leaves
 * the cursor just short of a tick and Step then delivers position after position. Events lying
 * past their column's end would come out of order, so they wait in a heap that Step merges with
 * the plain walk. The flat iterator keeps its track iterators in a second heap, steps the front
 * one and copies its position, so tracks merge into one stream. That heap must be rebuilt whenever
 * iterators other than the front change.
 */
#include "midi/model/iterators.h"

#include <algorithm>

#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/model/playorder.h"
#include "midi/model/trackevent.h"

namespace {

// How many list entries ahead events are fetched into the cache. It is only a hint to the
// processor: changing it alters the speed, not which events are delivered.
constexpr int kPrefetchDistance = 8;

// Times are added up in 64 bits and narrowed here, so a sum past the 32-bit range stays at its
// limit instead of wrapping to the other sign and upsetting the order: 2147483647 + 10 gives
// 2147483647.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ================================================================ positions

CMidiMeasure* GetPositionMeasure(const MidiPosition& position) {
    // The marker goes before the event's own measure: when a repeat measure plays the events of an
    // earlier one, the marker is the repeat measure, while the event would lead to the source.
    if (position.marker) return position.marker;
    return position.event ? position.event->GetMeasure() : nullptr;
}

CMidiPart* GetPositionPart(const MidiPosition& position) {
    CMidiMeasure* measure = GetPositionMeasure(position);
    CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    return track ? track->GetPart() : nullptr;
}

// An event played by a repeat measure gets the tick at which that measure plays it, not the one
// where it is stored: a marker starting at 1920 and an offset of 480 give 2400. An empty position,
// or an event in no measure, gives 0.
std::int32_t GetPositionTick(const MidiPosition& position) {
    if (position.marker) {
        const std::int64_t start = position.marker->GetStartTick();
        return Clamp32(position.event ? start + position.event->GetOffset() : start);
    }
    return position.event && position.event->GetMeasure() ? position.event->GetTick() : 0;
}

// ================================================================ track iterator

CMidiTrackIterator::CMidiTrackIterator(bool forward, CMidiTrack* track, const PlayOrder* order,
                                       bool ownsOrder)
    : track_(track), order_(order), ownsOrder_(ownsOrder), forward_(forward) {}

CMidiTrackIterator::~CMidiTrackIterator() {
    if (ownsOrder_) delete order_;
}

CMidiMeasure* CMidiTrackIterator::MeasureIn(CMidiSystem* column) const {
    CMidiMeasure* own = column ? column->GetMeasure(track_) : nullptr;
    if (!own || !own->GetRepeatLast()) return own;
    // A repeat measure plays the nearest earlier measure that is not one.
    CMidiMeasure* source = own->GetPrev();
    while (source && source->GetRepeatLast()) source = source->GetPrev();
    // After a written-out measure and two repeat measures, the second repeat skips the first and
    // plays the written-out one. A repeat measure with no such measure before it plays its own
    // events.
    return source ? source : own;
}

// START is the column's start on the iterator's own time line; with a play order the same column
// gets a different start at each pass. node_ is left at -1, outside the list, so the caller has to
// place it afterwards.
void CMidiTrackIterator::Enter(CMidiSystem* column, int index, std::int64_t start) {
    column_ = column;
    index_ = index;
    start_ = start;
    measure_ = MeasureIn(column);
    // Mostly the column's own measure: then the steps need not look it up again.
    ownIsPlayed_ = measure_ && column && measure_ == column->GetMeasure(track_);
    node_ = -1;
    tail_ = TailOf(measure_, ColumnLength());
    if (!measure_) return;
    // The first events of the walk through the measure are fetched ahead too.
    const MidiEventList& events = measure_->GetEvents();
    const std::size_t n = std::min<std::size_t>(events.size(), kPrefetchDistance);
    for (std::size_t i = 0; i < n; ++i) __builtin_prefetch(events[forward_ ? i : events.size() - 1 - i]);
}

std::int32_t CMidiTrackIterator::ColumnLength() const { return column_ ? column_->GetLength() : 0; }

// Gives the index of the first event past the column's end, or the list's size when there is none.
// An event exactly at the end still belongs to the column: length 960 and offsets 0, 480, 960 and
// 1000 give 3.
int CMidiTrackIterator::TailOf(const CMidiMeasure* measure, std::int64_t length) const {
    if (!measure) return 0;
    // The list is in time order: what lies past the end stands at its end.
    const MidiEventList& events = measure->GetEvents();
    int tail = static_cast<int>(events.size());
    while (tail > 0 && events[static_cast<std::size_t>(tail - 1)]->GetOffset(which_) > length) --tail;
    return tail;
}

// A held event carries the start of its own column, because start_ may have moved on to another
// column by the time the event is delivered.
std::int64_t CMidiTrackIterator::HeldTime(const Held& held) const {
    return held.start + held.position.event->GetOffset(which_);
}

// Serves as the "less" of the heap, so the front is the event due next: the earliest going
// forward, the latest going backward. At equal times the holding number decides: forward the first
// one held leaves first, backward the last one.
bool CMidiTrackIterator::HeldAfter(const Held& a, const Held& b) const {
    const std::int64_t ta = HeldTime(a), tb = HeldTime(b);
    if (ta != tb) return forward_ ? ta > tb : ta < tb;
    return forward_ ? a.order > b.order : a.order < b.order;
}

auto CMidiTrackIterator::HeldOrder() const {
    return [this](const Held& a, const Held& b) { return HeldAfter(a, b); };
}

void CMidiTrackIterator::Hold(Held held) {
    held.order = heldCount_++;
    heap_.push_back(held);
    std::push_heap(heap_.begin(), heap_.end(), HeldOrder());
}

void CMidiTrackIterator::ClearHeld() {
    heap_.clear();
    heldCount_ = 0;
    fromHeld_ = false;
    gathered_ = false;
}

// An ended walk counts as infinitely far away, so the events still held come due before the
// iterator ends. At a jump marker the time is the edge through which the column is entered: its
// start going forward, its end going backward. Otherwise node_ must be a valid index.
std::int64_t CMidiTrackIterator::WalkTime() const {
    if (!column_) return forward_ ? INT64_MAX : INT64_MIN;
    if (jumped_) return forward_ ? start_ : start_ + ColumnLength();
    return start_ + measure_->GetEvents()[static_cast<std::size_t>(node_)]->GetOffset(which_);
}

bool CMidiTrackIterator::HeldDue() const {
    if (heap_.empty()) return false;
    const std::int64_t held = HeldTime(heap_.front()), walk = WalkTime();
    // Forward a held event comes first at equal times; backward, mirrored, last.
    return forward_ ? held <= walk : held > walk;
}

// Holds the overhanging events of the columns before the given one, since they can fall into later
// columns. Forward, those at or after FROM are still to come; backward, those before it. For
// example, a column at 0 of length 960 has an event at offset 1000: a forward seek to 980 starts
// in the next column and must still deliver that event.
void CMidiTrackIterator::Gather(CMidiSystem* column, int index, std::int64_t from) {
    auto take = [&](CMidiSystem* c, int i, std::int64_t start) {
        CMidiMeasure* measure = MeasureIn(c);
        if (!measure) return;
        CMidiMeasure* own = c->GetMeasure(track_);
        const MidiEventList& events = measure->GetEvents();
        for (int n = TailOf(measure, c->GetLength()); n < static_cast<int>(events.size()); ++n) {
            CMidiTrackEvent* event = events[static_cast<std::size_t>(n)];
            const std::int64_t t = start + event->GetOffset(which_);
            if (forward_ ? t < from : t >= from) continue;
            Hold(Held{start, 0, {own != measure ? own : nullptr, event, forward_ ? 1 : -1}, c, i});
        }
    };
    if (order_) {
        for (int i = 0; i < index; ++i)
            if (CMidiSystem* c = order_->GetMidiSystem(i)) take(c, i, order_->GetStartTime(i));
        return;
    }
    CMidiPart* part = track_ ? track_->GetPart() : nullptr;
    // A null COLUMN never matches, so the loop then covers the whole part, as a backward walk from
    // the very end needs.
    for (CMidiSystem* c = part ? part->GetFirstSystem() : nullptr; c && c != column; c = c->GetNext())
        take(c, -1, c->GetStartTick());
}

// Ends the walk but leaves the heap alone, so events held past the last column can still be
// delivered. The position before the first step is empty too; the cleared beforeFirst_ and
// pending_ tell the two states apart and make further calls of Walk do nothing.
void CMidiTrackIterator::SetExhausted() {
    position_ = {};
    beforeFirst_ = false;
    pending_ = false;
    jumped_ = false;
    column_ = nullptr;
    measure_ = nullptr;
    ownIsPlayed_ = false;
    node_ = -1;
    tail_ = 0;
    start_ = 0;
}

void CMidiTrackIterator::PositionAtNode() {
    const MidiEventList& events = measure_->GetEvents();
    CMidiTrackEvent* event = events[static_cast<std::size_t>(node_)];
    // Events lie apart in memory: the ones a few steps ahead are fetched while this one is used.
    const int ahead = node_ + (forward_ ? kPrefetchDistance : -kPrefetchDistance);
    if (ahead >= 0 && ahead < static_cast<int>(events.size())) {
        const char* next = reinterpret_cast<const char*>(events[static_cast<std::size_t>(ahead)]);
        __builtin_prefetch(next);
        __builtin_prefetch(next + 64);
    }
    // The marker is filled in only when the events come from another measure than the column's
    // own, that is, when a repeat measure plays them.
    CMidiMeasure* own = ownIsPlayed_ ? measure_ : column_->GetMeasure(track_);
    position_ = {own != measure_ ? own : nullptr, event, forward_ ? 1 : -1};
}

// Before its first step an iterator reports the extreme time on the side it starts from, and once
// exhausted the opposite one. The flat iterator's heap relies on this: unstarted iterators come to
// the front, finished ones sink to the back.
std::int32_t CMidiTrackIterator::GetTime(int which) const {
    if (beforeFirst_) return forward_ ? kIteratorTimeMin : kIteratorTimeMax;
    if (position_.IsEmpty()) return forward_ ? kIteratorTimeMax : kIteratorTimeMin;
    if (!position_.event) return Clamp32(forward_ ? start_ : start_ + ColumnLength());
    return Clamp32((fromHeld_ ? held_.start : start_) + position_.event->GetOffset(which));
}

// Enters the next column in the walk's direction, or the first one when there is none yet; at the
// end it returns false and changes nothing. With a play order the start is carried along: forward,
// a column at 1920 of length 960 is followed by one at 2880; backward from 1920, a column of
// length 960 starts at 960.
bool CMidiTrackIterator::NextColumn() {
    CMidiSystem* previous = column_;
    if (order_) {
        const int count = order_->GetCount();
        int index;
        std::int64_t start;
        if (!previous) {
            index = forward_ ? 0 : count - 1;
            start = forward_ ? 0 : order_->GetStartTime(index);
        } else {
            index = index_ + (forward_ ? 1 : -1);
            start = forward_ ? start_ + ColumnLength() : start_;
        }
        if (index < 0 || index >= count) return false;
        CMidiSystem* column = order_->GetMidiSystem(index);
        if (!column) return false;
        if (previous && !forward_) start -= column->GetLength();
        // A jump is an entry that is not the written neighbour of the one before, such as column 0
        // after column 3, or column 5 after column 3. The first column entered is not a jump.
        if (previous && column != (forward_ ? previous->GetNext() : previous->GetPrev())) jumped_ = true;
        Enter(column, index, start);
        return true;
    }
    CMidiPart* part = track_ ? track_->GetPart() : nullptr;
    if (!part) return false;
    CMidiSystem* column = previous ? (forward_ ? previous->GetNext() : previous->GetPrev())
                                   : (forward_ ? part->GetFirstSystem() : part->GetLastSystem());
    if (!column) return false;
    Enter(column, -1, column->GetStartTick());
    return true;
}

// Finds the next position of the plain walk, without regard to the events already held. After a
// seek, node_ already names the next event, and after a jump marker it stands on the measure's
// first event in the walk's direction; advancing it in these cases would lose that event.
void CMidiTrackIterator::Walk() {
    const bool wasPending = pending_;
    pending_ = false;
    if (!wasPending) {
        if (!column_) {
            if (!beforeFirst_) return;
        } else if (!jumped_) {
            node_ += forward_ ? 1 : -1;
        }
    }
    beforeFirst_ = false;
    jumped_ = false;
    for (;;) {
        // The run past the column's end is held back here forward; backward it was gathered
        // before the walk began.
        const int count = measure_ ? measure_->GetEventCount() : 0;
        // node_ may lie outside the list, after a seek past the last event or in an empty or
        // absent measure; the walk then goes straight on to the next column.
        while (column_ && node_ >= 0 && node_ < count) {
            if (node_ < tail_) {
                PositionAtNode();
                return;
            }
            if (forward_) {
                CMidiMeasure* own = ownIsPlayed_ ? measure_ : column_->GetMeasure(track_);
                CMidiTrackEvent* event = measure_->GetEvents()[static_cast<std::size_t>(node_)];
                Hold(Held{start_, 0, {own != measure_ ? own : nullptr, event, 1}, column_, index_});
            }
            node_ += forward_ ? 1 : -1;
        }
        if (!NextColumn()) {
            SetExhausted();
            return;
        }
        node_ = forward_ ? 0 : (measure_ ? measure_->GetEventCount() - 1 : -1);
        CMidiMeasure* own = column_->GetMeasure(track_);
        if (jumped_ && own) {
            // The play order jumps here: a marker first, the measure's events on the next step.
            position_ = {own, nullptr, forward_ ? 1 : -1};
            return;
        }
        // After a jump this is reached only when the track has no measure in the column, so there
        // is nothing to mark. A flag left set would put the marker on a later column.
        jumped_ = false;
    }
}

// Makes the position that Walk has already found the current one again, after a held event took
// its place. It does not move the walk.
void CMidiTrackIterator::ShowWalk() {
    if (!column_)
        position_ = {};
    else if (jumped_)
        position_ = {column_->GetMeasure(track_), nullptr, forward_ ? 1 : -1};
    else
        PositionAtNode();
}

// Delivers whichever comes first, the walk's position or the front of the heap. If the walk has
// reached 1000 while an event is held for 970, the held one is given and fromHeld_ set; the next
// step does not walk again but compares 1000 with the heap once more. The result is false once
// both have run out.
bool CMidiTrackIterator::Step() {
    if (!forward_ && !gathered_) {
        // Backward, the events past their columns' ends come from the columns still ahead.
        gathered_ = true;
        if (beforeFirst_ && !column_ && !pending_)
            Gather(nullptr, order_ ? order_->GetCount() : 0, INT64_MAX);
    }
    // After a held event the walk's position is still to come.
    const bool waiting = fromHeld_;
    fromHeld_ = false;
    if (!waiting) Walk();
    if (HeldDue()) {
        std::pop_heap(heap_.begin(), heap_.end(), HeldOrder());
        held_ = heap_.back();
        heap_.pop_back();
        position_ = held_.position;
        fromHeld_ = true;
        return true;
    }
    if (waiting) ShowWalk();
    return !position_.IsEmpty();
}

// Leaves the position empty, just before the tick: the next step gives the first event at or after
// it going forward, or the last one before it going backward. pending_ tells Walk that node_ is
// already in place.
void CMidiTrackIterator::Seek(int which, std::int32_t tick) {
    position_ = {};
    beforeFirst_ = true;
    jumped_ = false;
    pending_ = true;
    column_ = nullptr;
    measure_ = nullptr;
    ownIsPlayed_ = false;
    // This must be set before Enter and Gather, which measure the offsets in this kind of time.
    which_ = which;
    ClearHeld();
    gathered_ = true;
    // Running backward, the position is just before the tick.
    const std::int64_t t = forward_ ? std::int64_t(tick) : std::int64_t(tick) - 1;
    if (order_) {
        const int count = order_->GetCount();
        const std::int64_t total = order_->GetTotalLength();
        int index;
        if (count == 0 || (forward_ && t >= total) || (!forward_ && t < 0)) {
            SetExhausted();
            return;
        }
        // Backward from 960, t is 959, which picks the column ending at 960 and not the one
        // starting there. A tick outside the order on the side the walk starts from is moved to
        // the nearest entry: forward from -100 begins with entry 0.
        index = t < 0 ? 0 : (t >= total ? count - 1 : order_->FindEntryAtTime(static_cast<std::int32_t>(t)));
        CMidiSystem* column = order_->GetMidiSystem(index);
        if (!column) {
            SetExhausted();
            return;
        }
        Enter(column, index, order_->GetStartTime(index));
    } else {
        CMidiPart* part = track_ ? track_->GetPart() : nullptr;
        CMidiSystem* first = part ? part->GetFirstSystem() : nullptr;
        if (!first || (forward_ && t >= part->GetEndTick()) || (!forward_ && t < first->GetStartTick())) {
            SetExhausted();
            return;
        }
        CMidiSystem* column =
            t < first->GetStartTick()
                ? first
                : (t >= part->GetEndTick() ? part->GetLastSystem()
                                           : part->FindSystemAt(static_cast<std::int32_t>(t), false));
        if (!column) column = first;
        Enter(column, -1, column->GetStartTick());
    }
    // Events of earlier columns that lie past their ends may lie after the tick.
    Gather(column_, index_, tick);
    // With the column at 960 and tick 1200 the offset is 240. Among events at 0, 240 and 480,
    // forward stops at the second, which is on the tick, and backward at the first, which is
    // before it.
    const std::int64_t offset = std::int64_t(tick) - start_;
    const int n = measure_ ? measure_->GetEventCount() : 0;
    if (forward_) {
        node_ = 0;
        while (node_ < n && measure_->GetEvents()[static_cast<std::size_t>(node_)]->GetOffset(which) < offset)
            ++node_;
    } else {
        node_ = n - 1;
        while (node_ >= 0 &&
               measure_->GetEvents()[static_cast<std::size_t>(node_)]->GetOffset(which) >= offset)
            --node_;
    }
}

void CMidiTrackIterator::SetDirectionAndSeek(bool forward, int which, std::int32_t tick) {
    forward_ = forward;
    Seek(which, tick);
}

// TICK counts in the written score, whose columns a play order may reach several times or not at
// all. The entry nearest to the present one in the walk's direction is taken, wrapping round if
// needed: for a column at entries 2 and 6, index 4 leads forward to 6 and backward to 2, while 7
// leads forward to 2. A column that is not played leaves the iterator exhausted.
void CMidiTrackIterator::SeekWritten(int which, std::int32_t tick) {
    if (!order_) {
        Seek(which, tick);
        return;
    }
    const int from = index_;
    position_ = {};
    beforeFirst_ = true;
    jumped_ = false;
    pending_ = true;
    which_ = which;
    ClearHeld();
    gathered_ = true;
    CMidiPart* part = track_ ? track_->GetPart() : nullptr;
    CMidiSystem* column = part ? part->FindSystemAt(tick, false) : nullptr;
    const int count = order_->GetCount();
    int found = -1;
    if (column) {
        if (forward_) {
            for (int i = std::max(from, 0); i < count && found < 0; ++i)
                if (order_->GetMidiSystem(i) == column) found = i;
            for (int i = 0; i < count && found < 0; ++i)
                if (order_->GetMidiSystem(i) == column) found = i;
        } else {
            for (int i = from < 0 ? count - 1 : std::min(from, count - 1); i >= 0 && found < 0; --i)
                if (order_->GetMidiSystem(i) == column) found = i;
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (order_->GetMidiSystem(i) == column) found = i;
        }
    }
    if (found < 0) {
        SetExhausted();
        return;
    }
    Enter(column, found, order_->GetStartTime(found));
    const std::int64_t offset = std::int64_t(tick) - column->GetStartTick();
    // Held events are compared in played time, so the limit is converted: written tick 1000 in a
    // column written at 960 and played at 2880 gives 2920.
    Gather(column_, index_, start_ + offset);
    const int n = measure_ ? measure_->GetEventCount() : 0;
    if (forward_) {
        node_ = 0;
        while (node_ < n && measure_->GetEvents()[static_cast<std::size_t>(node_)]->GetOffset(which) < offset)
            ++node_;
    } else {
        node_ = n - 1;
        while (node_ >= 0 &&
               measure_->GetEvents()[static_cast<std::size_t>(node_)]->GetOffset(which) >= offset)
            --node_;
    }
}

void CMidiTrackIterator::SetDirectionAndSeekWritten(bool forward, int which, std::int32_t tick) {
    forward_ = forward;
    SeekWritten(which, tick);
}

// Returns the neighbour on the side the walk came from: the previous entry going forward, the
// following one going backward. With a play order this need not be the written neighbour.
CMidiSystem* CMidiTrackIterator::ColumnBefore(CMidiSystem* column, int index) const {
    if (!column) return nullptr;
    if (order_) return order_->GetMidiSystem(index + (forward_ ? -1 : 1));
    return forward_ ? column->GetPrev() : column->GetNext();
}

// For a held event the column it was held from counts, since the walk itself may already stand in
// a later one.
CMidiSystem* CMidiTrackIterator::GetSystem() const {
    return fromHeld_ ? ColumnBefore(held_.column, held_.index) : ColumnBefore(column_, index_);
}

// Turns the iterator round in place, without a seek. A held event that is current gives way to the
// walk's position. For a marker, node_ is put just outside the list, so that the next step moves
// onto the measure's first event in the new direction.
void CMidiTrackIterator::SetForward(bool forward) {
    if (forward == forward_) return;
    forward_ = forward;
    // Held events belong to the walk in the other direction.
    if (fromHeld_) ShowWalk();
    ClearHeld();
    jumped_ = false;
    if (position_.count != 0) position_.count = forward ? 1 : -1;
    // A marker's time is the other end of its column now; its measure's events come next.
    if (position_.IsMarker()) node_ = forward_ ? -1 : (measure_ ? measure_->GetEventCount() : 0);
}

// Moves the iterator off an event and drops it from the heap. The same event can be held several
// times, once for each pass or repeat measure that plays it, so all matches are erased; the
// removal breaks the heap's order, hence the rebuild.
void CMidiTrackIterator::StepPast(const CMidiTrackEvent* event) {
    if (!event) return;
    if (position_.event == event) Step();
    if (std::erase_if(heap_, [&](const Held& h) { return h.position.event == event; }))
        std::make_heap(heap_.begin(), heap_.end(), HeldOrder());
}

// ================================================================ flat iterator

CMidiFlatIterator::CMidiFlatIterator(bool forward, CMidi* midi, bool usePlayOrders)
    : forward_(forward), usePlayOrders_(usePlayOrders) {
    if (!midi) return;
    for (int p = 0; p < midi->GetPartCount(); ++p) {
        CMidiPart* part = midi->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) AddIterator(part->GetTrack(t));
    }
    SortAll();
}

// With OWNSORDER the iterator takes over the order, and deletes it at once when there is no part.
// The order is entered in orders_ before the tracks are added, so OrderOf finds it instead of
// building another.
CMidiFlatIterator::CMidiFlatIterator(bool forward, CMidiPart* part, const PlayOrder* order, bool ownsOrder)
    : forward_(forward), usePlayOrders_(order != nullptr) {
    if (!part) {
        if (ownsOrder) delete order;
        return;
    }
    if (order) {
        if (ownsOrder)
            ownedOrders_.emplace_back(part, std::unique_ptr<PlayOrder>(const_cast<PlayOrder*>(order)));
        orders_.emplace_back(part, order);
    }
    for (int t = 0; t < part->GetTrackCount(); ++t) AddIterator(part->GetTrack(t));
    SortAll();
}

CMidiFlatIterator::CMidiFlatIterator(bool forward, std::vector<CMidiTrack*> tracks, bool usePlayOrders)
    : forward_(forward), usePlayOrders_(usePlayOrders) {
    for (CMidiTrack* track : tracks)
        if (track) AddIterator(track);
    SortAll();
}

CMidiFlatIterator::~CMidiFlatIterator() {
    // The track iterators share the orders: they go first.
    iterators_.clear();
}

// Builds a part's play order once and hands the same one to its other tracks. A null result is
// remembered too, so it is not built again for each track.
const PlayOrder* CMidiFlatIterator::OrderOf(const CMidiPart* part) {
    for (const auto& [p, order] : orders_)
        if (p == part) return order;
    if (!usePlayOrders_ || !part) return nullptr;
    std::unique_ptr<PlayOrder> built = part->BuildPlayOrder();
    const PlayOrder* order = built.get();
    if (built) ownedOrders_.emplace_back(part, std::move(built));
    orders_.emplace_back(part, order);
    return order;
}

void CMidiFlatIterator::AddIterator(CMidiTrack* track) {
    iterators_.push_back(
        std::make_unique<CMidiTrackIterator>(forward_, track, OrderOf(track->GetPart()), false));
}

// Sorts by time first. Within a part, equal times are settled by play order entry or column, so
// the end of one column comes before the start of the next, and then a marker goes before events.
// The track's global index decides last.
bool CMidiFlatIterator::Before(const CMidiTrackIterator& a, const CMidiTrackIterator& b) const {
    const std::int32_t ta = a.GetTime(which_), tb = b.GetTime(which_);
    if (ta != tb) return ta < tb;
    CMidiTrack* trackA = a.GetTrack();
    CMidiTrack* trackB = b.GetTrack();
    if (trackA && trackB && trackA->GetPart() == trackB->GetPart() && a.IsValid() && b.IsValid()) {
        if (a.GetPlayOrder() || b.GetPlayOrder()) {
            const int ia = a.GetPlayOrder() ? a.GetOrderIndex() : -1;
            const int ib = b.GetPlayOrder() ? b.GetOrderIndex() : -1;
            if (ia != ib) return ia < ib;
        } else {
            const int ca = a.GetColumn() ? a.GetColumn()->GetIndex() : -1;
            const int cb = b.GetColumn() ? b.GetColumn()->GetIndex() : -1;
            if (ca != cb) return ca < cb;
        }
        const bool ma = a.GetPosition().IsMarker(), mb = b.GetPosition().IsMarker();
        if (ma != mb) return ma;
    }
    const int ga = trackA ? trackA->GetGlobalIndex() : -1;
    const int gb = trackB ? trackB->GetGlobalIndex() : -1;
    return ga < gb;
}

// The heap keeps its greatest element in front, so the comparison is turned round going forward to
// bring the earliest iterator there; going backward the latest one leads.
bool CMidiFlatIterator::Later(const CMidiTrackIterator& a, const CMidiTrackIterator& b) const {
    return forward_ ? Before(b, a) : Before(a, b);
}

auto CMidiFlatIterator::MergeOrder() const {
    return [this](const auto& a, const auto& b) { return Later(*a, *b); };
}

void CMidiFlatIterator::SortAll() { std::make_heap(iterators_.begin(), iterators_.end(), MergeOrder()); }

// Valid only when no iterator but the front has changed: the front is taken out and sifted back in
// by its new time, which is cheaper than the full rebuild in SortAll.
void CMidiFlatIterator::ReplaceCurrent() {
    // The order is strict between tracks: the heap gives the same stream as a sorted list.
    std::pop_heap(iterators_.begin(), iterators_.end(), MergeOrder());
    std::push_heap(iterators_.begin(), iterators_.end(), MergeOrder());
}

CMidiTrackIterator* CMidiFlatIterator::GetCurrentIterator() const {
    return iterators_.empty() ? nullptr : iterators_.front().get();
}

// The heap is ordered by times of this kind, so changing the kind calls for a rebuild.
void CMidiFlatIterator::SetTimeKind(int which) {
    which_ = which;
    for (auto& it : iterators_) it->SetTimeKind(which);
    SortAll();
}

void CMidiFlatIterator::CopyCurrent() {
    CMidiTrackIterator* current = GetCurrentIterator();
    position_ = current ? current->GetPosition() : MidiPosition{};
}

void CMidiFlatIterator::Seek(int which, std::int32_t tick) {
    which_ = which;
    for (auto& it : iterators_) it->Seek(which, tick);
    SortAll();
    CopyCurrent();
}

void CMidiFlatIterator::SetDirectionAndSeek(bool forward, int which, std::int32_t tick) {
    forward_ = forward;
    for (auto& it : iterators_) it->SetForward(forward);
    Seek(which, tick);
}

// After a seek each track iterator still stands before its first event and reports the extreme
// time, so the loop steps them one after another until none is left in front. Later calls normally
// step just the front one.
bool CMidiFlatIterator::Step() {
    if (iterators_.empty()) return false;
    do {
        iterators_.front()->Step();
        ReplaceCurrent();
    } while (GetCurrentIterator()->IsBeforeFirst());
    CMidiTrackIterator* current = GetCurrentIterator();
    if (current->GetPosition().IsMarker()) {
        // All tracks of a part cross a jump together: one marker per part.
        const CMidiPart* part = current->GetTrack() ? current->GetTrack()->GetPart() : nullptr;
        for (auto& it : iterators_)
            if (it.get() != current && it->GetTrack() && it->GetTrack()->GetPart() == part &&
                it->GetPosition().IsMarker())
                it->Step();
        SortAll();
    }
    CopyCurrent();
    // Exhausted iterators sort last, so an exhausted one in front means that the others have
    // finished too.
    return !GetCurrentIterator()->IsExhausted();
}

CMidiSystem* CMidiFlatIterator::GetColumn() const {
    CMidiTrackIterator* current = GetCurrentIterator();
    return current ? current->GetColumn() : nullptr;
}

std::int32_t CMidiFlatIterator::GetTime(int which) const {
    CMidiTrackIterator* current = GetCurrentIterator();
    if (!current) return forward_ ? kIteratorTimeMax : kIteratorTimeMin;
    return current->GetTime(which);
}

bool CMidiFlatIterator::IsBeforeFirst() const {
    CMidiTrackIterator* current = GetCurrentIterator();
    return current && current->IsBeforeFirst();
}

bool CMidiFlatIterator::IsExhausted() const {
    CMidiTrackIterator* current = GetCurrentIterator();
    return !current || current->IsExhausted();
}

// Brings the new iterator to the present performed time and onto its first position there, so that
// it can be compared with the others. When the rest are exhausted, the time is the extreme one and
// the new track starts out exhausted as well.
void CMidiFlatIterator::AddTrack(CMidiTrack* track) {
    if (!track) return;
    const std::int32_t now = GetTime(kModePerformed);
    auto it = std::make_unique<CMidiTrackIterator>(forward_, track, OrderOf(track->GetPart()), false);
    it->Seek(kModePerformed, now);
    if (!it->IsValid()) it->Step();
    iterators_.push_back(std::move(it));
    std::push_heap(iterators_.begin(), iterators_.end(), MergeOrder());
    CopyCurrent();
}

// Erasing leaves gaps that break the heap, so it is rebuilt. If the last track goes, the current
// position becomes empty.
void CMidiFlatIterator::RemoveTrack(const CMidiTrack* track) {
    std::erase_if(iterators_, [&](const auto& it) { return it->GetTrack() == track; });
    SortAll();
    CopyCurrent();
}

// Several iterators may move here, not just the front one, so the whole heap is rebuilt before the
// current position is copied again.
void CMidiFlatIterator::OnEventChanged(const CMidiTrackEvent* event) {
    for (auto& it : iterators_) it->StepPast(event);
    SortAll();
    CopyCurrent();
}
