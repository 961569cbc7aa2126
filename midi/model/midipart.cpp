/*
 * Keeps a part as a grid: tracks are the rows, columns follow one another in time, and each column
 * has one slot per track for the measure at the crossing. The slot index equals the track number
 * and a column's start tick follows from the lengths before it, so an insertion or removal
 * renumbers, adjusts the slots and recomputes the starts from that place on. Some edits run
 * directly, others go through a transaction; where the part is linked to a score, bars are made on
 * the score side, which builds the columns. Changed measures gather in a queue until a flush
 * rebuilds them. Ticks convert to bar, beat and tick by walking the columns, and signatures, tempo
 * and channels are settled per column or over all tracks.
 */
#include "midi/model/midipart.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midimeasure.h"
#include "midi/model/miditrack.h"
#include "midi/model/notegroup.h"
#include "midi/model/playorder.h"
#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "score/grid_seams.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// Columns a part may hold: far beyond any piece, and a bound for hostile ticks.
constexpr int kMaxColumns = 1 << 16;
// Undo-step name of a bar added to a score part.
constexpr std::int32_t kInsertBarlineName = 44012;

// Sums of ticks are formed in 64 bits and narrowed here, so a position past INT32_MAX stays at
// INT32_MAX instead of wrapping to a negative tick, which would break the rule that column starts
// never decrease.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Chooses between plain tick numbers and bar:beat:tick for both the formatting and the parsing
// functions, so a text must be read under the same setting it was written with.
bool PlainTicks() { return ly::GetProgramSettingInt(1282, 0) == 1; }

// A bar inserted at INDEX of PART's score part (with a new barline before it when asked), in the
// group "Insert barline"; its MIDI column, null when none was made.
CMidiSystem* InsertScoreBar(CEditTransaction& transaction, CMidiPart& part, int index,
                            bool newBarlineBefore) {
    CSystemManager* grid = part.GetPart() ? part.GetPart()->GetGrid() : nullptr;
    if (!grid) return nullptr;
    ly::EditScope scope(transaction, kInsertBarlineName);
    CSystem* bar = grid->InsertSystem(transaction, index, newBarlineBefore);
    return bar ? dynamic_cast<CMidiSystem*>(bar->GetMidiSystem()) : nullptr;
}

// Reads a decimal integer like the C library's %d: blanks, an optional sign, digits (the value
// saturates). False when no digit is there; POS then stays put.
bool ReadInt(const std::string& text, std::size_t& pos, std::int32_t& value) {
    // Works on a copy of the position: POS and VALUE are written only on success, so the zeros
    // that callers put in VALUE beforehand stand for a number that is missing.
    std::size_t p = pos;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
    std::int64_t v = 0;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) {
        // The cap is applied at each digit, so a digit string of any length cannot overflow 64
        // bits. It is one above INT32_MAX so that "-2147483648" still reads exactly, while
        // "2147483648" is clamped to 2147483647 at the end.
        v = std::min<std::int64_t>(v * 10 + (text[p] - '0'), std::int64_t(INT32_MAX) + 1);
        ++p;
    }
    value = Clamp32(negative ? -v : v);
    pos = p;
    return true;
}

}  // namespace

// ================================================================ CMidiPart

CMidiPart::CMidiPart(std::int32_t id, CMidi* owner) : CMidiRangeSelectionObject(id), owner_(owner) {}

CMidiPart::~CMidiPart() {
    DestroyGrid();
    CMidiNoteGroup::Assign(style_, nullptr);
    UnlinkScorePeer();
}

// The queues hold bare pointers to measures, so they are emptied before the tracks are deleted.
// The drum track is one of the tracks and only its pointer needs clearing. Unlike RemoveTrack,
// this sends no hints and does not tell the player.
void CMidiPart::DestroyGrid() {
    queued_.clear();
    arrivals_.clear();
    for (CMidiTrack* track : tracks_) delete track;
    tracks_.clear();
    drumTrack_ = nullptr;
    while (CMidiSystem* column = columns_.First()) {
        columns_.Remove(column);
        delete column;
    }
}

// ---------------------------------------------------------------- selection

void CMidiPart::SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) {
    SelectRangeBelow(start, end, mask, GetEndTick());
}

// The loop runs over the live track list, so FN must not insert or remove tracks.
void CMidiPart::ForEachSelectionChild(const std::function<void(CMidiRangeSelectionObject&)>& fn) {
    for (CMidiTrack* track : tracks_) fn(*track);
}

bool CMidiPart::IsAnySelected() const {
    if (IsSelected()) return true;
    for (CMidiTrack* track : tracks_)
        if (track->IsAnySelected()) return true;
    return false;
}

// ---------------------------------------------------------------- score side, names

CPart* CMidiPart::GetPart() const { return dynamic_cast<CPart*>(GetPeer()); }

void CMidiPart::RelayoutScorePart() {
    if (CPart* part = GetPart()) part->Reformat();
}

std::string CMidiPart::GetName() const {
    // A free part has a name of its own.
    if (CPart* part = GetPart()) return part->GetName();
    return ownName_;
}

// The stored part number counts from 0 and the caption from 1. Each of the two forms has a format
// of its own for an empty name, so that no gap is left where the name would stand.
std::string CMidiPart::FormatCaption(bool shortForm) const {
    const unsigned n = static_cast<unsigned>(partNumber_ + 1);
    const std::string name = GetName();
    CString text;
    if (shortForm) {
        if (name.empty())
            text.Format(24758u, n);
        else
            text.Format(24759u, n, name);
    } else {
        if (name.empty())
            text.Format(24760u, n);
        else
            text.Format(24761u, n, name);
    }
    return text;
}

// Gives the run of selected bars, or the order of the whole part when no bar is selected; null
// without a score part. A bar counts as selected when at least one of its measures is wholly
// selected. Only the first unbroken run is taken: with bars 2, 3 and 5 selected, the order holds 2
// and 3.
std::unique_ptr<PlayOrder> CMidiPart::BuildPlayOrder() const {
    CPart* part = GetPart();
    if (!part) return nullptr;
    auto order = std::make_unique<PlayOrder>();
    CSystemManager* grid = part->GetGrid();
    const int bars = grid ? grid->GetSystemCount() : 0;
    auto wholeSelected = [&](int bar) {
        CSystem* system = grid->GetSystem(bar);
        for (CMeasure* m : system ? system->GetMeasures() : std::vector<CMeasure*>())
            if (m && m->IsWholeSelected()) return true;
        return false;
    };
    int first = 0;
    while (first < bars && !wholeSelected(first)) ++first;
    // This is also the way out for a part without a grid: BARS is then 0, so the lambda that reads
    // the grid never runs.
    if (first == bars) {
        BuildPartPlayOrder(*part, *order);
        return order;
    }
    for (int bar = first; bar < bars && wholeSelected(bar); ++bar)
        order->Append(PlayOrderEntry{bar, grid->GetSystem(bar), 0});
    return order;
}

void CMidiPart::StopForEdit() {
    if (owner_) owner_->StopForEdit();
}

// ---------------------------------------------------------------- tracks

int CMidiPart::GetTrackCount(bool withoutFirst) const {
    const int n = static_cast<int>(tracks_.size());
    return withoutFirst && n > 0 ? n - 1 : n;
}

CMidiTrack* CMidiPart::FindTrackById(std::int32_t id) const {
    for (CMidiTrack* track : tracks_)
        if (track->GetObjectId() == id) return track;
    return nullptr;
}

// Answers from the number stored in the track and checks it against the list, without a search.
// This works only while RenumberTracks follows each change of the list; a number that no longer
// fits gives -1.
int CMidiPart::GetTrackIndex(const CMidiTrack* track) const {
    if (!track || track->GetPart() != this) return -1;
    const int n = track->GetTrackNumber();
    return n >= 0 && n < GetTrackCount() && tracks_[static_cast<std::size_t>(n)] == track ? n : -1;
}

void CMidiPart::RenumberTracks(int from) {
    for (int i = std::max(from, 0); i < GetTrackCount(); ++i)
        tracks_[static_cast<std::size_t>(i)]->SetTrackNumber(i);
}

namespace {

// Every part's first global track, from part 0 (a part without document counts from its own).
void RenumberGlobal(CMidiPart* part) {
    // A part that its document does not list yet has no place in the global numbering, so nothing
    // is renumbered for it here.
    if (CMidi* midi = part->GetMidi(); midi && midi->GetPartIndex(part) >= 0) midi->RenumberGlobalTracks();
}

}  // namespace

// The list, the track numbers and the column slots must move together: CMidiSystem::GetMeasure
// uses the track number as a slot index, so a column without the new slot would return a
// neighbour's measure. An index out of range is clamped to the nearest end.
bool CMidiPart::InsertTrack(int index, CMidiTrack* track) {
    StopForEdit();
    index = std::clamp(index, 0, GetTrackCount());
    tracks_.insert(tracks_.begin() + index, track);
    RenumberTracks(index);
    RenumberGlobal(this);
    for (CMidiSystem* c = columns_.First(); c; c = c->GetNext()) c->InsertMeasureSlot(index);
    // Measures the track already holds go one per column; columns are added for the rest.
    CMidiSystem* column = columns_.First();
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext()) {
        // In a free part the false argument keeps InsertSystem from making measures, so the new
        // column has empty slots and the track's own measure takes its slot below.
        if (!column) column = InsertSystem(owner_ ? owner_->NextObjectId() : 0, GetSystemCount(), false);
        column->SetMeasureAtIndex(index, m);
        m->SetTrackAndSystem(track, column);
        column = column->GetNext();
    }
    track->SetStyle(style_);
    // Listeners are told last, when numbers, slots and measures agree, so that what they read back
    // from the grid is complete.
    if (owner_) {
        if (ly::IMidiPlayer* player = owner_->PeekPlayer()) player->OnTrackInserted(track);
        CMidiTrackInsertHint hint(track);
        owner_->SendHint(kHintTrackInserted, &hint);
    }
    return true;
}

// The first hint and the call to the player come while the track still stands in the grid, the
// second hint after it has left. The track is alive for both. Without DESTROY it is only taken
// out, with its measures, and whoever holds the pointer must keep or delete it. A track of another
// part is ignored.
void CMidiPart::RemoveTrack(CMidiTrack* track, bool destroy) {
    StopForEdit();
    const int index = GetTrackIndex(track);
    if (index < 0) return;
    const std::int32_t id = track->GetObjectId();
    if (owner_) {
        CMidiTrackRemoveHint hint(track, id, false);
        owner_->SendHint(kHintTrackRemoving, &hint);
        if (ly::IMidiPlayer* player = owner_->PeekPlayer()) player->OnTrackRemoved(track);
    }
    if (drumTrack_ == track) drumTrack_ = nullptr;
    tracks_.erase(tracks_.begin() + index);
    RenumberTracks(index);
    RenumberGlobal(this);
    for (CMidiSystem* c = columns_.First(); c; c = c->GetNext()) c->RemoveMeasureSlot(index);
    if (owner_) {
        CMidiTrackRemoveHint hint(track, id, true);
        owner_->SendHint(kHintTrackRemoved, &hint);
    }
    if (destroy) {
        // The changed-measure queue keeps bare pointers, so the track's measures leave it before
        // the track is deleted; otherwise the next flush would touch freed memory.
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext()) RemoveChangedMeasure(m);
        delete track;
    }
}

void CMidiPart::Reset() {
    StopForEdit();
    DestroyGrid();
    auto* first = new CMidiTrack(owner_ ? owner_->NextObjectId() : 0, this, true);
    InsertTrack(0, first);
}

// In a free part any track but the conductor may go. In a linked part the drum track stays, and at
// least one track linked to a staff must remain: with two linked tracks the answer is true, with
// one it is false.
bool CMidiPart::IsTrackRemovable(const CMidiTrack* track) const {
    // The conductor track holds tempo and time signatures: it never goes.
    if (!track || track->IsConductor()) return false;
    if (!GetPart()) return true;
    if (track == drumTrack_) return false;
    // Every staff that is not an ossia staff has its track.
    int staves = 0;
    for (CMidiTrack* t : tracks_)
        if (t->IsLinked()) ++staves;
    return staves > 1;
}

// At most one drum track exists per part: a second call only refills the one already there,
// starting from the first column.
CMidiTrack* CMidiPart::GetOrCreateDrumTrack() {
    if (drumTrack_) {
        drumTrack_->RefillDrumTrack(columns_.First());
        return drumTrack_;
    }
    auto* track = new CMidiTrack(owner_ ? owner_->NextObjectId() : 0, this, false);
    // Known as the drum track before it joins, so that it takes no style.
    drumTrack_ = track;
    AppendTrack(track);
    CString name;
    name.LoadString(24762);
    track->SetOwnName(name);
    track->SetEditable(false);
    // The new track joined without measures, so it gets one for each existing column before the
    // refill, which needs places to put its events.
    for (CMidiSystem* c = columns_.First(); c; c = c->GetNext())
        track->AppendMeasure(new CMidiMeasure(owner_ ? owner_->NextObjectId() : 0), c);
    track->RefillDrumTrack(columns_.First());
    return track;
}

// The style is also kept in the part, because InsertTrack hands it to tracks that join later.
void CMidiPart::SetStyle(CMidiNoteGroup* group) {
    for (CMidiTrack* track : tracks_) track->SetStyle(group);
    CMidiNoteGroup::Assign(style_, group);
}

void CMidiPart::SortEvents(int mode) {
    for (CMidiTrack* track : tracks_) track->SortEvents(mode);
}

// The columns read the resolution from the document, so it must already hold the new value when
// this runs; the tracks are given the old value to convert from. The starts are recomputed first,
// so that the tracks find the columns at their new places. The loop uses a copy of the list, so a
// change of the list during a call cannot disturb it.
void CMidiPart::Rescale(std::int32_t oldTicksPerQuarter, std::int32_t newTicksPerQuarter) {
    if (CMidiSystem* first = columns_.First()) first->RecomputeStartTicks();
    for (CMidiTrack* track : std::vector<CMidiTrack*>(tracks_)) track->Rescale(oldTicksPerQuarter);
}

ly::IPathObject* CMidiPart::FindPathChild(int level, ly::ObjectId id) {
    const auto i = static_cast<std::int32_t>(id);
    if (level == ly::kMidiLevelColumn) return FindSystemById(i);
    if (level == ly::kMidiLevelTrack) return FindTrackById(i);
    return nullptr;
}

// ---------------------------------------------------------------- columns

CMidiSystem* CMidiPart::GetSystemAt(int index) const {
    // An index out of range gives null. InsertSystem relies on this: for an index equal to the
    // count it passes the null on as the column to insert before, which puts the new one at the
    // end. The last column is answered without a walk.
    if (index < 0 || index >= columns_.Count()) return nullptr;
    if (index == columns_.Count() - 1) return columns_.Last();
    CMidiSystem* c = columns_.First();
    while (c && index-- > 0) c = c->GetNext();
    return c;
}

int CMidiPart::GetColumnIndex(const CMidiSystem* column) const {
    return column && column->GetMidiPart() == this ? column->GetIndex() : -1;
}

// Counts bars, not columns: with bar counts 1, 4 and 1 the third column gives 5, where
// GetColumnIndex gives 2. An empty part gives 0, a null column or one of another part gives -1.
std::int32_t CMidiPart::GetSystemIndex(const CMidiSystem* column) const {
    if (!columns_.First()) return 0;
    if (!column || column->GetMidiPart() != this) return -1;
    std::int64_t bar = 0;
    for (CMidiSystem* c = columns_.First(); c && c != column; c = c->GetNext()) bar += c->GetBarCount();
    return Clamp32(bar);
}

std::int32_t CMidiPart::CountSystems() const {
    CMidiSystem* last = columns_.Last();
    if (!last) return 0;
    // A trailing multi-bar column counts all its bars.
    return Clamp32(std::int64_t(GetSystemIndex(last)) + last->GetBarCount());
}

// Finds the last column that starts at or before the tick, or strictly before it when STRICT is
// set. With starts 0, 1920 and 3840, tick 1920 gives the second column, and with STRICT the first,
// which suits the end of a note that reaches the barline. When none qualifies the first column is
// returned; null means an empty part.
CMidiSystem* CMidiPart::FindSystemAt(std::int32_t tick, bool strict) const {
    CMidiSystem* first = columns_.First();
    if (!first) return nullptr;
    // The columns that qualify are a leading run (starts never decrease): a tick in the later
    // half is found from the end.
    CMidiSystem* last = columns_.Last();
    // Compares the doubled tick with the sum of the first and last starts, which avoids a rounded
    // midpoint: for starts 0 to 3840, tick 1920 gives 3840 >= 3840 and goes backwards. Where
    // columns share a start, both directions stop at the last of them.
    if (std::int64_t(tick) * 2 >= std::int64_t(first->GetStartTick()) + last->GetStartTick()) {
        CMidiSystem* c = last;
        while (c && !(strict ? c->GetStartTick() < tick : c->GetStartTick() <= tick)) c = c->GetPrev();
        return c ? c : first;
    }
    CMidiSystem* found = nullptr;
    for (CMidiSystem* c = first; c; c = c->GetNext()) {
        if (strict ? c->GetStartTick() < tick : c->GetStartTick() <= tick)
            found = c;
        else
            break;
    }
    return found ? found : first;
}

// The same search as FindSystemAt, but walking from a column believed to be near, so runs of
// neighbouring ticks stay cheap. Without a column it falls back to the full search.
CMidiSystem* CMidiPart::FindSystemAtFrom(CMidiSystem* column, std::int32_t tick, bool strict) const {
    if (!column) return FindSystemAt(tick, strict);
    auto qualifies = [&](const CMidiSystem* c) {
        return strict ? c->GetStartTick() < tick : c->GetStartTick() <= tick;
    };
    if (qualifies(column)) {
        while (column->GetNext() && qualifies(column->GetNext())) column = column->GetNext();
        return column;
    }
    while (CMidiSystem* prev = column->GetPrev()) {
        // The end of the previous column is the start of this one, so this steps back as long as
        // the current column starts too late. The added 1 makes an equal tick count as too late
        // under STRICT.
        if (std::int64_t(prev->GetEndTick()) + (strict ? 1 : 0) > tick)
            column = prev;
        else
            break;
    }
    return column;
}

CMidiSystem* CMidiPart::FindSystemById(std::int32_t id) const {
    for (CMidiSystem* c = columns_.First(); c; c = c->GetNext())
        if (c->GetObjectId() == id) return c;
    return nullptr;
}

std::int32_t CMidiPart::GetEndTick() const {
    CMidiSystem* last = columns_.Last();
    return last ? Clamp32(std::int64_t(last->GetStartTick()) + last->GetLength()) : 0;
}

void CMidiPart::RenumberColumns(CMidiSystem* from) {
    // Numbering continues from the column before, whose index must be right already. A null
    // column, as after the removal of the last one, changes nothing.
    int index = from && from->GetPrev() ? from->GetPrev()->GetIndex() + 1 : 0;
    for (CMidiSystem* c = from; c; c = c->GetNext()) c->SetIndex(index++);
}

// The order matters: the column enters the list to learn its neighbours, takes the signature that
// determines its length, then the starts and indexes are settled, and only then are measures
// inserted at its index. No undo step is recorded here.
CMidiSystem* CMidiPart::InsertSystem(std::int32_t id, int index, bool allTracks) {
    StopForEdit();
    auto* column = new CMidiSystem(id, this);
    CMidiSystem* before = GetSystemAt(index);
    columns_.InsertBefore(column, before);
    // A new column continues the signature of the one before it (no event is added).
    if (CMidiSystem* prev = column->GetPrev()) column->CopyTimeSignature(prev->GetTimeSignature());
    column->RecomputeStartTicks();
    RenumberColumns(column);
    const bool linkedPart = GetPart() != nullptr;
    for (CMidiTrack* track : std::vector<CMidiTrack*>(tracks_)) {
        // With ALLTRACKS each track gets a measure. Without it, only the tracks of a linked part
        // that have no staff get one, since the score side brings the others; in a free part none
        // is made and the caller fills the slots.
        if (!allTracks && (!linkedPart || track->IsLinked())) continue;
        track->InsertMeasure(column->GetIndex(), new CMidiMeasure(owner_ ? owner_->NextObjectId() : 0),
                             column);
    }
    return column;
}

CMidiSystem* CMidiPart::AppendSystem(bool allTracks) {
    return InsertSystem(owner_ ? owner_->NextObjectId() : 0, GetSystemCount(), allTracks);
}

void CMidiPart::RemoveSystem(CMidiSystem* column, bool allTracks) {
    StopForEdit();
    if (!column || column->GetMidiPart() != this) return;
    // The successor is read before the column is unlinked, because renumbering and the new starts
    // begin there. The column itself is not deleted: it leaves the list and remains with the
    // caller.
    CMidiSystem* next = column->GetNext();
    columns_.Remove(column);
    RenumberColumns(next);
    if (next) next->RecomputeStartTicks();
    const bool linkedPart = GetPart() != nullptr;
    for (int t = 0; t < column->GetMeasureSlotCount() && t < GetTrackCount(); ++t) {
        CMidiMeasure* m = column->GetMeasureAtIndex(t);
        if (!m) continue;
        // The score side removes linked measures; a free part has no score side, so its
        // measures go here whatever ALLTRACKS says.
        if (!allTracks && linkedPart && m->GetMeasure()) continue;
        GetTrack(t)->RemoveMeasure(m, false, true);
    }
}

CMidiSystem* CMidiPart::EnsureColumnAt(CEditTransaction& transaction, std::int32_t tick, bool strict) {
    // STRICT lets a tick on the very end count as inside: with an end of 3840, tick 3840 adds a
    // bar normally (3840 >= 3840) but not under STRICT (3840 >= 3841 is false).
    CMidiSystem* c = FindSystemAt(tick, strict);
    while (!c || std::int64_t(tick) >= std::int64_t(c->GetEndTick()) + (strict ? 1 : 0)) {
        if (GetSystemCount() >= kMaxColumns) return nullptr;
        // A score part gets a bar at its end, whose column the builder makes.
        CMidiSystem* added = GetPart() ? InsertScoreBar(transaction, *this, GetSystemCount(), true)
                                       : InsertMidiSystem(transaction, this, GetSystemCount());
        // A column of no length would not move the end forward, and the loop would go on adding
        // bars up to the column limit. Bars added before such a failure are not taken back here.
        if (!added || added->GetLength() <= 0) return nullptr;
        c = added;
    }
    return c;
}

CMidiSystem* CMidiPart::EnsureColumnAtDirect(std::int32_t tick, bool strict) {
    // No column holds a tick before the start (a bar of negative length can give one).
    if (tick < 0) return nullptr;
    // The same loop as EnsureColumnAt without a transaction: columns are appended directly, with a
    // measure for each track, and nothing can be undone.
    CMidiSystem* c = FindSystemAt(tick, strict);
    while (!c || std::int64_t(tick) >= std::int64_t(c->GetEndTick()) + (strict ? 1 : 0)) {
        if (GetSystemCount() >= kMaxColumns) return nullptr;
        CMidiSystem* added = AppendSystem(true);
        if (added->GetLength() <= 0) return nullptr;
        c = added;
    }
    return c;
}

// Cuts multi-bar rests so that the bars touched by the range become single columns, and returns
// the column holding TICK. Take a rest of 8 bars of 1920 ticks from 0, tick 5760 and length 1920:
// E is 5760 / 1920 = 3 and F is (15360 - 5760 - 1920) / 1920 = 4. The rest shrinks to 3 bars, a
// single column follows for the range, and a new rest takes the last 4.
CMidiSystem* CMidiPart::SplitColumnsForRange(CEditTransaction& transaction, std::int32_t tick,
                                             std::int32_t length) {
    CMidiSystem* p = EnsureColumnAt(transaction, tick, false);
    if (!p) return nullptr;
    CMidiSystem* result = p;
    const std::int64_t rangeEnd = std::int64_t(tick) + length;
    // A range ending exactly on the column's end goes on into the next column, because the test
    // includes equality. A rest enters the loop even if the range lies wholly inside it.
    while (rangeEnd >= p->GetEndTick() || p->HasMultiRest()) {
        const int c = p->GetIndex();
        const std::int32_t d = p->GetBarLength();
        // The bars before (E) and after (F) the range are both counted now, because SetMultiRest
        // below changes the column's length and end. A bar length of 0 gives 0 for both, which
        // also avoids the division.
        const std::int64_t e = d > 0 ? (std::int64_t(tick) - p->GetStartTick()) / d : 0;
        const std::int64_t f = d > 0 ? (std::int64_t(p->GetEndTick()) - tick - length) / d : 0;
        if (e > 0) {
            p->SetMultiRest(transaction, Clamp32(e));
            CMidiSystem* added = InsertMidiSystem(transaction, this, c + 1);
            if (!added) return result;
            p = result = added;
        }
        p->ClearMultiRest(transaction);
        if (f > 0) {
            CMidiSystem* rest = InsertMidiSystem(transaction, this, p->GetIndex() + 1);
            if (rest) rest->SetMultiRest(transaction, Clamp32(f));
            // Bars left over behind the range mean that it ends inside this column, so no further
            // column needs splitting.
            break;
        }
        CMidiSystem* next = p->GetNext();
        if (!next) next = InsertMidiSystem(transaction, this, p->GetIndex() + 1);
        if (!next) return result;
        p = next;
    }
    return result;
}

CMidiSystem* InsertMidiSystem(CEditTransaction& transaction, CMidiPart* part, int index) {
    if (!part) return nullptr;
    // Bars of a linked part are added by the score's system manager, which builds the column.
    if (part->GetPart()) return InsertScoreBar(transaction, *part, index, false);
    ly::EditScope scope(transaction, 44174);
    CMidi* midi = part->GetMidi();
    // The id is drawn before the operation is handed to the transaction, which takes ownership of
    // it. The column can then be found again by that id.
    const std::int32_t id = static_cast<std::int32_t>(transaction.NextObjectId());
    auto op = std::make_unique<COpMidiSystemIns>(part, id, index);
    if (midi) op->SetMidi(midi);
    if (!transaction.Add(std::move(op))) return nullptr;
    CMidiSystem* column = part->FindSystemById(id);
    if (!column) return nullptr;
    // The column takes over the signature of its predecessor before it receives measures.
    // Signature and measures are separate steps within one scope, so they belong to the same edit
    // as the insertion.
    if (CMidiSystem* prev = column->GetPrev())
        column->SetTimeSignatureUndoable(transaction, prev->GetTimeSignature());
    for (int t = 0; t < part->GetTrackCount(); ++t) AddMidiMeasure(transaction, part->GetTrack(t), column);
    return column;
}

// ---------------------------------------------------------------- time and text

void CMidiPart::TickToBarBeat(std::int32_t tick, std::int32_t& bar, std::int32_t& beat,
                              std::int32_t& tickInBeat) const {
    // All results count from 0. With a bar of 1920 ticks followed by a rest of four such bars,
    // tick 6240 passes the first column (1 bar), leaves 4320 inside the rest, which is 2 more bars
    // and 480 ticks, and gives bar 3, beat 1, tick 0.
    bar = beat = tickInBeat = 0;
    CMidiSystem* c = columns_.First();
    if (!c) return;
    std::int64_t bars = 0;
    // Stops at the last column even if the tick lies beyond it, so later ticks are counted on with
    // that column's bar length.
    while (tick >= c->GetEndTick() && c->GetNext()) {
        bars += c->GetBarCount();
        c = c->GetNext();
    }
    std::int64_t r = std::int64_t(tick) - c->GetStartTick();
    const std::int32_t length = c->GetBarLength();
    if (length > 0 && r >= length) {
        bars += r / length;
        r %= length;
    }
    std::int32_t rest = 0;
    beat = c->SplitBeat(Clamp32(r), rest);
    tickInBeat = rest;
    bar = Clamp32(bars);
}

std::int32_t CMidiPart::BarBeatTickToTick(std::int32_t bar, std::int32_t beat, std::int32_t tick) const {
    CMidiSystem* c = columns_.First();
    // The inverse of TickToBarBeat. A negative argument or an empty part gives 0, so callers that
    // must tell a bad position from the start check beforehand, as ParseTick does.
    if (bar < 0 || beat < 0 || tick < 0 || !c) return 0;
    std::int64_t n = bar, a = beat, sum = 0;
    for (;; c = c->GetNext()) {
        const std::int32_t d = c->GetBarLength();
        const std::int32_t e = c->GetNumerator();
        for (std::int32_t k = c->GetBarCount(); k > 0; --k) {
            if (n > 0) {
                --n;
            } else if (e > 0 && a >= e) {
                // A beat past the bar's numerator carries into the next bar.
                a -= e;
            } else {
                // Reached when both the bars and the surplus beats are used up. In 4/4 with 480
                // ticks per quarter, bar 0, beat 5, tick 10 first turns beat 5 into one bar (1920)
                // and beat 1, then gives 10 + 1920 + 480 = 2410.
                return Clamp32(tick + sum + a * c->GetBeatTicks());
            }
            sum += d;
        }
        if (!c->GetNext()) break;
    }
    // Bars past the last column continue with its bar length.
    const std::int32_t d = c->GetBarLength();
    const std::int32_t e = c->GetNumerator();
    sum += n * d;
    if (e > 0) {
        sum += (a / e) * d;
        a %= e;
    }
    return Clamp32(tick + sum + a * c->GetBeatTicks());
}

std::string CMidiPart::FormatTick(std::int32_t tick) const {
    if (PlainTicks()) {
        CString text;
        text.Format("%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(tick)));
        return text;
    }
    std::int32_t bar = 0, beat = 0, t = 0;
    TickToBarBeat(tick, bar, beat, t);
    return FormatBarBeatTick(bar, beat, t);
}

std::string CMidiPart::FormatBarBeatTick(std::int32_t bar, std::int32_t beat, std::int32_t tick) const {
    // FormatTick and this function call each other, but in opposite modes: with plain ticks
    // FormatTick prints at once, otherwise it is the one that calls here. Neither can come back
    // round.
    if (PlainTicks()) return FormatTick(BarBeatTickToTick(bar, beat, tick));
    CString text;
    // Bar and beat are shown from 1, the tick from 0 with at least four digits: position 0, 0, 0
    // reads "1:1:0000".
    text.Format("%u:%u:%04u", static_cast<unsigned>(bar + 1), static_cast<unsigned>(beat + 1),
                static_cast<unsigned>(tick));
    return text;
}

std::int32_t CMidiPart::ParseTick(const std::string& text) const {
    if (PlainTicks()) {
        std::size_t pos = 0;
        std::int32_t value = 0;
        ReadInt(text, pos, value);
        // A zero with text left over means that no number was read, as for "abc", and gives -1. An
        // empty text gives 0, and "12abc" gives 12, since what follows a number is ignored.
        if (value == 0 && pos < text.size()) return -1;
        return value;
    }
    std::int32_t bar = 0, beat = 0, tick = 0;
    ParseBarBeatTick(text, bar, beat, tick);
    if (bar < 0 || beat < 0 || tick < 0) return -1;
    return BarBeatTickToTick(bar, beat, tick);
}

void CMidiPart::ParseBarBeatTick(const std::string& text, std::int32_t& bar, std::int32_t& beat,
                                 std::int32_t& tick) const {
    if (PlainTicks()) {
        TickToBarBeat(ParseTick(text), bar, beat, tick);
        return;
    }
    std::int32_t values[3] = {0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ':') break;
            ++pos;
        }
        if (!ReadInt(text, pos, values[i])) break;
    }
    // A field that was not given stays 0 and so becomes -1 for bar and beat, which ParseTick turns
    // into a failure. Only the tick may be left out: "3:2" gives bar 2, beat 1, tick 0, while "3"
    // gives beat -1.
    bar = Clamp32(std::int64_t(values[0]) - 1);
    beat = Clamp32(std::int64_t(values[1]) - 1);
    tick = values[2];
}

// ---------------------------------------------------------------- changed-measure queue

void CMidiPart::AddChangedMeasure(CMidiMeasure* measure) {
    // A measure is queued once, however often it changes. Two lists are kept: QUEUED_ in the order
    // of MidiMeasureLess, for the rebuild, and ARRIVALS_ in the order of coming, for what the
    // flush has not examined yet.
    if (!measure || std::find(queued_.begin(), queued_.end(), measure) != queued_.end()) return;
    arrivals_.push_back(measure);
    auto at = std::upper_bound(queued_.begin(), queued_.end(), measure,
                               [](CMidiMeasure* a, CMidiMeasure* b) { return MidiMeasureLess(a, b); });
    queued_.insert(at, measure);
}

void CMidiPart::RemoveChangedMeasure(CMidiMeasure* measure) {
    std::erase(queued_, measure);
    std::erase(arrivals_, measure);
}

void CMidiPart::FlushUpdates(bool reapplyGroups) {
    if (queued_.empty()) return;
    // Examining a batch can queue more measures, among them the first track's measure of each
    // column. The batch is swapped out so that these go to a fresh list and get a pass of their
    // own. The loop ends because a measure already queued is not added again.
    while (!arrivals_.empty()) {
        std::vector<CMidiMeasure*> batch;
        batch.swap(arrivals_);
        for (CMidiMeasure* m : batch) {
            if (reapplyGroups) m->MarkChanged(true);
            if (CMidiSystem* column = m->GetSystem()) AddChangedMeasure(column->GetFirstMeasure());
        }
    }
    if (owner_) owner_->RebuildTempoEvent();
    // The rebuild works on a copy, since the calls below may change the queue while the loop runs.
    const std::vector<CMidiMeasure*> measures = queued_;
    bool examining = true;
    for (CMidiMeasure* m : measures) {
        CMidiSystem* column = m->GetSystem();
        if (!m->GetTrack() || !column) continue;
        // One recompute is enough for the columns that follow, because RecomputeStartTicks runs on
        // to the last column. Columns with their own time signature are passed over, as their
        // length does not follow the score's content.
        if (examining && !column->HasOwnTimeSignature()) {
            column->RecomputeStartTicks();
            examining = false;
        }
        m->RebuildScoreChunks(false);
    }
    // The performance is rendered in a second pass, after all queued measures have been rebuilt,
    // so no measure is rendered next to a neighbour still waiting for its rebuild.
    if (reapplyGroups) {
        for (CMidiMeasure* m : measures)
            if (m->GetTrack() && m->GetSystem()) m->RenderPerformance();
    }
    // Clearing at the end also drops whatever the rebuild itself queued, so the next flush starts
    // from new changes only.
    queued_.clear();
    arrivals_.clear();
}

// ================================================================ CMidiSystem

CMidiSystem::CMidiSystem(std::int32_t id, CMidiPart* part)
    : CMidiObject(id),
      part_(part),
      measures_(static_cast<std::size_t>(part ? part->GetTrackCount() : 0), nullptr) {}

// The slots only point at measures, so none is deleted with the column.
CMidiSystem::~CMidiSystem() { UnlinkScorePeer(); }

CScoreObject* CMidiSystem::GetSystemObject() const { return dynamic_cast<CScoreObject*>(GetPeer()); }

std::int32_t CMidiSystem::GetTicksPerQuarter() const {
    CMidi* midi = part_ ? part_->GetMidi() : nullptr;
    return midi ? midi->GetTicksPerQuarter() : kDefaultTicksPerQuarter;
}

std::int32_t CMidiSystem::GetOwnBarLength() const {
    const std::int32_t d = signature_.denominator;
    if (d == 0) return 0;
    // A quarter is a fourth of a whole note, hence the factor 4. For 6/8 at 480 ticks per quarter
    // this is 480 * 6 * 4 = 11520, and divided by 8 it gives 1440; the shift below does the same
    // with 3 trailing zero bits.
    const std::int64_t whole = std::int64_t(GetTicksPerQuarter()) * signature_.numerator * 4;
    // A bar is never shorter than nothing, whatever signature a file gives it.
    if (whole <= 0 || d < 0) return 0;
    // Denominators are powers of two, mostly: a shift instead of a division.
    if ((d & (d - 1)) == 0) return Clamp32(whole >> std::countr_zero(std::uint32_t(d)));
    return Clamp32(whole / d);
}

std::int32_t CMidiSystem::GetBarLength() const {
    // A linked column whose length follows the score takes its bar's duration.
    if (!ownTimeSignature_) {
        if (auto* bar = dynamic_cast<ly::IMeasureBar*>(GetSystemObject()))
            // A bar is never shorter than nothing, whatever its file says.
            return std::max(
                0, ScoreTimeToTicks(bar->IsLengthFromTimeSignature() ? bar->GetTimeSignatureLength()
                                                                     : Clamp32(bar->GetContentLength())));
    }
    return GetOwnBarLength();
}

std::int32_t CMidiSystem::GetLength() const { return Clamp32(std::int64_t(GetBarLength()) * barCount_); }

// The length under a given resolution instead of the document's. It goes by the signature alone
// and does not ask the score bar, so it can differ from GetLength for a column that follows the
// score.
std::int32_t CMidiSystem::GetLengthAt(std::int32_t ticksPerQuarter) const {
    if (signature_.denominator == 0) return 0;
    return Clamp32(std::int64_t(ticksPerQuarter) * signature_.numerator * 4 / signature_.denominator *
                   barCount_);
}

std::int32_t CMidiSystem::GetEndTick() const {
    // The end is the stored start of the next column, so a change of length shows here only after
    // RecomputeStartTicks; the last column computes its end afresh.
    if (CMidiSystem* next = GetNext()) return next->GetStartTick();
    return Clamp32(std::int64_t(startTick_) + std::int64_t(GetBarLength()) * barCount_);
}

std::int32_t CMidiSystem::GetBeatTicks() const {
    if (signature_.denominator == 0) return 0;
    // A beat is one note of the denominator: at 480 ticks per quarter it is 480 in 4/4 and 240 in
    // 6/8.
    return Clamp32(std::int64_t(GetTicksPerQuarter()) * 4 / signature_.denominator);
}

std::int32_t CMidiSystem::SplitBeat(std::int32_t ticks, std::int32_t& rest) const {
    const std::int32_t beat = GetBeatTicks();
    // Without a usable beat length all ticks go to the remainder and the beat is 0, so nothing is
    // lost and nothing is divided by 0.
    if (beat <= 0) {
        rest = ticks;
        return 0;
    }
    rest = ticks % beat;
    return ticks / beat;
}

std::int32_t CMidiSystem::ScoreTimeToTicks(std::int32_t units) const {
    // The product is formed before the division to keep the precision. The quotient is cut toward
    // zero, so a conversion there and back can come out slightly smaller.
    return Clamp32(std::int64_t(units) * GetTicksPerQuarter() / kScoreUnitsPerQuarter);
}

std::int32_t CMidiSystem::TicksToScoreTime(std::int32_t ticks) const {
    const std::int32_t tpq = GetTicksPerQuarter();
    return tpq == 0 ? 0 : Clamp32(std::int64_t(ticks) * kScoreUnitsPerQuarter / tpq);
}

void CMidiSystem::SetBarCount(std::int32_t n) {
    barCount_ = n < 1 ? 1 : n;
    RecomputeStartTicks();
}

void CMidiSystem::SetOwnTimeSignature(bool flag) {
    if (ownTimeSignature_ == flag) return;
    // The flag decides where GetBarLength takes its value from, so it is set first. The score
    // bar's times, the starts and the measures are then brought up to date in that order, each
    // building on the one before.
    ownTimeSignature_ = flag;
    if (auto* bar = dynamic_cast<ly::IMeasureBar*>(GetSystemObject())) bar->RecomputeTimes();
    RecomputeStartTicks();
    MarkAllChanged();
}

bool CMidiSystem::HasMultiRest() const {
    auto* bar = dynamic_cast<ly::IMeasureBar*>(GetSystemObject());
    return bar && bar->GetMultiRestCount() > 0;
}

void CMidiSystem::SetMultiRest(CEditTransaction& transaction, std::int32_t count) {
    // The score bar becomes the rest (0 ends it); the score side sets the column's bar count.
    if (auto* bar = dynamic_cast<CSystem*>(GetSystemObject())) bar->SetMultiRest(transaction, count);
}

void CMidiSystem::ClearMultiRest(CEditTransaction& transaction) {
    if (HasMultiRest()) SetMultiRest(transaction, 0);
}

// Recomputes from this column to the last one and trusts the starts before it, so it must be
// called on the first column whose start may have moved.
void CMidiSystem::RecomputeStartTicks() {
    if (part_) part_->StopForEdit();
    for (CMidiSystem* c = this; c; c = c->GetNext()) {
        CMidiSystem* prev = c->GetPrev();
        // Uses the length of the previous column rather than its GetEndTick, which would only
        // return the old start that is about to be replaced here.
        c->startTick_ = prev ? Clamp32(std::int64_t(prev->startTick_) +
                                       std::int64_t(prev->GetBarLength()) * prev->barCount_)
                             : 0;
    }
    // The drum track follows the new starts from this column on. A column whose index is still
    // negative is not numbered yet and leaves the drum track alone.
    if (index_ >= 0 && part_ && part_->GetDrumTrack()) part_->GetDrumTrack()->RefillDrumTrack(this);
    // In a part linked to a score each track ends where its last column now ends.
    if (part_ && part_->GetPart())
        for (int t = 0; t < part_->GetTrackCount(); ++t) part_->GetTrack(t)->PlaceEndOfTrackAtLastColumn();
}

CMidiMeasure* CMidiSystem::GetMeasure(const CMidiTrack* track) const {
    if (!track || track->GetPart() != part_) return nullptr;
    const int n = track->GetTrackNumber();
    return n >= 0 && n < GetMeasureSlotCount() ? measures_[static_cast<std::size_t>(n)] : nullptr;
}

CMidiMeasure* CMidiSystem::FindMeasureById(std::int32_t id) const {
    for (CMidiMeasure* m : measures_)
        if (m && m->GetObjectId() == id) return m;
    return nullptr;
}

CMidiMeasure* CMidiSystem::GetMeasureAbove(const CMidiMeasure* measure) const {
    auto it = std::find(measures_.begin(), measures_.end(), measure);
    // The null test matters because a search for null would match an empty slot. The result can
    // itself be null if the slot above is empty.
    if (!measure || it == measures_.end() || it == measures_.begin()) return nullptr;
    return *(it - 1);
}

CMidiMeasure* CMidiSystem::GetMeasureBelow(const CMidiMeasure* measure) const {
    auto it = std::find(measures_.begin(), measures_.end(), measure);
    if (!measure || it == measures_.end() || it + 1 == measures_.end()) return nullptr;
    return *(it + 1);
}

// Only makes room: the measure is set afterwards. The part calls this for each column when a track
// joins, to keep slot and track number equal.
void CMidiSystem::InsertMeasureSlot(int index) {
    index = std::clamp(index, 0, GetMeasureSlotCount());
    measures_.insert(measures_.begin() + index, nullptr);
}

void CMidiSystem::RemoveMeasureSlot(int index) {
    if (index < 0 || index >= GetMeasureSlotCount()) return;
    measures_.erase(measures_.begin() + index);
}

void CMidiSystem::MarkAllChanged() {
    for (CMidiMeasure* m : measures_)
        if (m) m->MarkChanged(false);
    // The flush follows at once, so callers find the measures rebuilt on return, together with
    // anything queued earlier.
    if (part_) part_->FlushUpdates(true);
}

void CMidiSystem::MoveFirstTrackEventsTo(CMidiSystem* other) {
    CMidiMeasure* mine = GetFirstMeasure();
    CMidiMeasure* theirs = other ? other->GetFirstMeasure() : nullptr;
    // Moving a measure's events into itself would never end, since each event would come back to
    // the list that the loop empties.
    if (!mine || mine == theirs || !theirs) return;
    // Takes the front event each time, so events arrive in their old order. Each is detached
    // without being destroyed before the other measure receives it.
    while (mine->GetEventCount() > 0) {
        CMidiTrackEvent* event = mine->GetEvents().front();
        event->DetachFromMeasure(mine, false);
        theirs->AddEvent(event);
    }
}

// Track 0 counts only when no other track has marked events: marks in 0, 2 and 4 give 2 to 4,
// marks in 0 alone give 0 to 0. Unmarked tracks in between belong to the range. With no marks both
// ends are 0 and the result is false, so the return value must be checked.
bool CMidiSystem::GetMarkedTrackRange(int* first, int* last) const {
    int lo = -1, hi = -1;
    bool zeroMarked = false;
    for (int t = 0; t < GetMeasureSlotCount(); ++t) {
        CMidiMeasure* m = measures_[static_cast<std::size_t>(t)];
        if (!m || !m->HasMarkedEvent()) continue;
        if (t == 0) {
            zeroMarked = true;
            continue;
        }
        if (lo < 0) lo = t;
        hi = t;
    }
    if (lo < 0 && zeroMarked) lo = hi = 0;
    if (first) *first = lo < 0 ? 0 : lo;
    if (last) *last = hi < 0 ? 0 : hi;
    return lo >= 0;
}

ly::IPathObject* CMidiSystem::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kMidiLevelMeasure ? FindMeasureById(static_cast<std::int32_t>(id)) : nullptr;
}

ly::IPathObject* CMidiSystem::GetPathOwner(int level) {
    return level == ly::kMidiLevelPart ? part_ : nullptr;
}

// ---------------------------------------------------------------- runs of equal columns

void CMidiSystem::TickToBarBeatInRun(std::int32_t ticks, std::int32_t& bar, std::int32_t& beat,
                                     std::int32_t& tick) const {
    // Whole columns are passed (a column of another signature then counts by its own bars);
    // past the last column the bars continue with its bar length.
    const CMidiSystem* c = this;
    // Ticks count from the start of this column, and a negative value counts as 0. In 4/4 at 480
    // ticks per quarter, 2500 ticks leave 580 after one bar and give bar 1, beat 1, tick 100.
    std::int64_t remaining = ticks < 0 ? 0 : ticks;
    std::int64_t bars = 0;
    while (c->GetNext() && c->GetLength() > 0 && remaining >= c->GetLength()) {
        remaining -= c->GetLength();
        bars += c->GetBarCount();
        c = c->GetNext();
    }
    const std::int32_t barLength = c->GetBarLength();
    if (barLength > 0) {
        bars += remaining / barLength;
        remaining %= barLength;
    }
    const std::int32_t beatLength = c->GetBeatTicks();
    bar = Clamp32(bars);
    beat = beatLength > 0 ? static_cast<std::int32_t>(remaining / beatLength) : 0;
    tick = static_cast<std::int32_t>(beatLength > 0 ? remaining % beatLength : remaining);
}

std::int32_t CMidiSystem::BarBeatToTickInRun(std::int32_t count, std::int32_t beat, std::int32_t tick) const {
    const CMidiSystem* c = this;
    std::int64_t sum = 0;
    std::int64_t n = count < 0 ? 0 : count;
    while (n > 0) {
        const std::int32_t k = c->GetBarCount();
        const CMidiSystem* next = c->GetNext();
        // The target lies inside this column, or beyond the last one, so the remaining bars are
        // all of its length. For 2 bars over a 4/4 and a final 3/4 column at 480 ticks per quarter
        // the sum is 1920 + 1440 = 3360.
        if (n < k || !next) {
            sum += n * c->GetBarLength();
            break;
        }
        sum += c->GetLength();
        n -= k;
        c = next;
    }
    // Beat and tick are added once, in the column reached.
    return Clamp32(sum + std::int64_t(beat) * c->GetBeatTicks() + tick);
}

// ---------------------------------------------------------------- signatures

CMidiTimeSignature* CMidiSystem::FindTimeSignatureEvent() const {
    // Time signatures are looked for in the first track only; one placed in another track is not
    // seen here. Null means that the column continues an earlier signature.
    CMidiMeasure* first = GetFirstMeasure();
    if (!first) return nullptr;
    return dynamic_cast<CMidiTimeSignature*>(first->FindNextOfKind(nullptr, kStatusMeta, kMetaTimeSignature));
}

void CMidiSystem::SetTimeSignatureFromHere(const MidiTimeSignature& signature) {
    for (CMidiSystem* c = this; c; c = c->GetNext()) {
        // The signature holds until the next column that has an event of its own. This column is
        // exempt from the test, because its signature is the one being changed.
        if (c != this && c->FindTimeSignatureEvent()) break;
        c->signature_ = signature;
    }
    RecomputeStartTicks();
    CMidiMeasure* first = GetFirstMeasure();
    // An event is added only where the signature really changes: none if one is there already or
    // if the previous column has the same signature. The first column has no predecessor and so
    // gets one.
    if (!first || FindTimeSignatureEvent()) return;
    if (CMidiSystem* prev = GetPrev(); prev && prev->signature_ == signature) return;
    CMidi* midi = part_ ? part_->GetMidi() : nullptr;
    first->AddEvent(new CMidiTimeSignature(midi ? midi->NextObjectId() : 0));
}

CMidiTimeSignature* CMidiSystem::SetTimeSignatureUndoable(CEditTransaction& transaction,
                                                          const MidiTimeSignature& signature) {
    CMidiTimeSignature* event = FindTimeSignatureEvent();
    // An equal signature is not enough to return: a column that merely continues the one before
    // has no event yet, and the caller asks for one here.
    if (signature == signature_ && event) return event;
    // A linked bar takes its time signature on the score side, which updates the column.
    if (auto* bar = dynamic_cast<CSystem*>(GetSystemObject())) {
        bar->SetTimeSignature(transaction, signature.numerator, signature.denominator);
    } else {
        auto op = std::make_unique<COpMidiTimeSignatureChg>(this, signature);
        if (part_ && part_->GetMidi()) op->SetMidi(part_->GetMidi());
        transaction.Add(std::move(op));
    }
    // Searched again rather than reused, since the edit may have made or replaced the event. It is
    // null when none came about.
    return FindTimeSignatureEvent();
}

void CMidiSystem::ChangeTimeSignature(CEditTransaction& transaction, std::int32_t numerator,
                                      std::int32_t denominator) {
    if (numerator == signature_.numerator && denominator == signature_.denominator &&
        FindTimeSignatureEvent())
        return;
    // Starts from the whole current signature, so that its fields other than numerator and
    // denominator survive the change.
    MidiTimeSignature signature = signature_;
    signature.numerator = numerator;
    signature.denominator = denominator;
    SetTimeSignatureUndoable(transaction, signature);
}

// Returns the key signature in force at the end of the column, which may stand in an earlier
// column. Callers that want to change or remove it must check that it belongs to this one.
CMidiMetaKeySignature* CMidiSystem::GetKeySignatureEvent(int track) const {
    if (!part_ || track < 0 || track >= part_->GetTrackCount()) return nullptr;
    CMidiTrack* t = part_->GetTrack(track);
    // A column of no length still holds what stands at its start.
    const std::int32_t start = GetStartTick();
    // Makes the range at least one tick long, so that the search before END still reaches an event
    // at the start. The INT32_MAX test keeps the addition from overflowing.
    const std::int32_t end = std::max(GetEndTick(), start == INT32_MAX ? start : start + 1);
    if (auto* found =
            dynamic_cast<CMidiMetaKeySignature*>(t->FindEventBefore(end, kStatusMeta, kMetaKeySignature)))
        return found;
    CMidiMeasure* m = track < GetMeasureSlotCount() ? GetMeasureAtIndex(track) : nullptr;
    return m ? dynamic_cast<CMidiMetaKeySignature*>(
                   m->FindNextOfKind(nullptr, kStatusMeta, kMetaKeySignature))
             : nullptr;
}

CMidiMetaKeySignature* CMidiSystem::GetAnyKeySignatureEvent() const {
    const int n = part_ ? part_->GetTrackCount() : 0;
    for (int t = 0; t < n; ++t)
        if (CMidiMetaKeySignature* e = GetKeySignatureEvent(t)) return e;
    return nullptr;
}

void CMidiSystem::SetKeySignature(int track, int key, int mode) {
    CMidiMetaKeySignature* e = GetKeySignatureEvent(track);
    if (e && e->GetKey() == key && e->GetMode() == mode) return;
    if (CMidiSystem* prev = GetPrev()) {
        CMidiMetaKeySignature* before = prev->GetKeySignatureEvent(track);
        // If the previous column already has the wanted key, an event here would only repeat it,
        // so the one that differs is destroyed and the earlier key carries on.
        if (before && before != e && before->GetKey() == key && before->GetMode() == mode) {
            if (e && e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), true);
            return;
        }
    }
    // An event found in an earlier column must not be altered, since that would change the earlier
    // bars too; a new one is placed at the start of this column instead.
    if (!e || e->GetSystem() != this) {
        CMidiMeasure* m = track >= 0 && track < GetMeasureSlotCount() ? GetMeasureAtIndex(track) : nullptr;
        if (!m) return;
        CMidi* midi = part_ ? part_->GetMidi() : nullptr;
        e = new CMidiMetaKeySignature(midi ? midi->NextObjectId() : 0);
        e->SetTimes(0, 0);
        m->AddEvent(e);
    }
    e->SetKey(key);
    e->SetMode(mode);
}

void CMidiSystem::RemoveKeySignature(int track) {
    CMidiMetaKeySignature* e = GetKeySignatureEvent(track);
    // A key signature inherited from an earlier column is left alone; only an event standing in
    // this column is destroyed.
    if (e && e->GetSystem() == this && e->GetMeasure()) e->DetachFromMeasure(e->GetMeasure(), true);
}

void CMidiSystem::ChangeKeySignature(CEditTransaction& transaction, int key, int mode) {
    for (CMidiMeasure* measure : measures_)
        if (measure) measure->ChangeKeySignature(transaction, key, mode);
}

void CMidiSystem::ChangeTempo(CEditTransaction& transaction, std::int32_t microseconds) {
    CMidiMeasure* conductor = GetFirstMeasure();
    if (microseconds <= 0 || !conductor) return;
    // A tempo already at the start of the bar is changed in place, which avoids two tempo events
    // at the same tick. Tempos later in the bar stay as they are.
    for (CMidiTrackEvent* event : conductor->GetEvents())
        if (event->GetOffset() == 0 && event->IsMeta(kMetaTempo)) {
            static_cast<CMidiTempo*>(event)->ChangeTempo(transaction, microseconds);
            return;
        }
    const CMidi* midi = part_ ? part_->GetMidi() : nullptr;
    const auto* current = dynamic_cast<const CMidiTempo*>(midi ? midi->FindTempoAt(startTick_) : nullptr);
    // The tempo in force here is already the wanted one, so no redundant event is inserted.
    if (current && current->GetMicroseconds() == microseconds) return;
    InsertTempoEvent(transaction, conductor, 0, microseconds);
}

// ---------------------------------------------------------------- channels

CMidiInstrument* CMidiPart::GetInstrumentForEvent(const CMidiTrackEvent* event, int channel, int port) const {
    if (!event || !event->GetMeasure()) return nullptr;
    const std::int32_t tick = event->GetTick();
    CMidiTrack* own = event->GetTrack();
    if (own)
        if (CMidiProgramChange* pc = own->FindProgramChangeBefore(tick, channel, port))
            return pc->GetInstrument();
    // The latest over all tracks; on equal ticks the lower track number.
    CMidiProgramChange* best = nullptr;
    for (CMidiTrack* track : tracks_) {
        CMidiProgramChange* pc = track->FindProgramChangeBefore(tick, channel, port);
        if (pc && (!best || pc->GetTick() > best->GetTick())) best = pc;
    }
    return best ? best->GetInstrument() : nullptr;
}

void CMidiPart::SplitTrackByChannel(bool byChannel) {
    if (!columns_.First() || tracks_.empty()) return;
    CMidiTrack* t0 = tracks_.front();
    // The end is read before any track is added, so that the new tracks can be closed at the same
    // tick as the old one.
    const std::int32_t end = t0->GetEndOfTrack() && t0->GetEndOfTrack()->GetMeasure()
                                 ? t0->GetEndOfTrack()->GetTick()
                                 : GetEndTick();
    CMidiTrack* table[16] = {};
    CMidiTrack* defaultTrack = t0;
    auto makeTrack = [&](int index) {
        auto* track = new CMidiTrack(owner_ ? owner_->NextObjectId() : 0, this, false);
        InsertTrack(index, track);
        for (CMidiSystem* c = columns_.First(); c; c = c->GetNext())
            track->AppendMeasure(new CMidiMeasure(owner_ ? owner_->NextObjectId() : 0), c);
        track->PlaceEndOfTrack(end);
        return track;
    };
    if (byChannel) {
        const InstrumentUses uses = t0->GetInstrumentUses();
        for (const auto& [instrument, count] : uses) {
            if (count <= 0) continue;
            // Several instruments can share a channel; the first one met makes the track and the
            // rest find it in the table.
            const int n = instrument->GetChannel() & 0x0F;
            if (table[n]) continue;
            // Counts the tracks made for lower channels, so that the new ones stand in channel
            // order after the first track whatever order the instruments come in. If channel 9
            // comes first it gets index 1; channel 0 then also gets index 1 and moves it to 2.
            int below = 0;
            for (int c = 0; c < n; ++c)
                if (table[c]) ++below;
            table[n] = makeTrack(1 + below);
        }
        if (GetTrackCount() >= 2) defaultTrack = tracks_[1];
    } else {
        CMidiTrack* track = makeTrack(GetTrackCount());
        // Without a split by channel, all 16 entries lead to one new track, so the same
        // distribution call serves both cases.
        for (CMidiTrack*& entry : table) entry = track;
        defaultTrack = track;
    }
    t0->DistributeEvents(table, defaultTrack);
}

void CMidiPart::UpdateEventChannels(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, 44140);
    // The channel events of all tracks merged by time (tracks in order at equal times).
    struct Item {
        std::int64_t tick;
        int track;
        CMidiEvent* event;
    };
    // The events are collected before the first edit, so that changing an instrument cannot
    // disturb the walk through the measures.
    std::vector<Item> items;
    for (int t = 0; t < GetTrackCount(); ++t)
        for (CMidiMeasure* m = tracks_[std::size_t(t)]->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (auto* ce = dynamic_cast<CMidiEvent*>(e); ce && ce->GetInstrument())
                    items.push_back({e->GetTick(), t, ce});
    // The stable sort keeps the order within a measure at equal times, so a program change listed
    // before a note on the same tick already applies to that note.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    using Key = std::pair<int, int>;
    // Follows the piece in time and remembers, for each port and channel, the instrument of the
    // latest program change, once for the whole part and once for each track.
    std::map<Key, CMidiInstrument*> partTable;
    std::vector<std::map<Key, CMidiInstrument*>> trackTables(tracks_.size());
    for (const Item& item : items) {
        CMidiInstrument* instrument = item.event->GetInstrument();
        const Key key{instrument->GetPort(), instrument->GetChannel()};
        // Program changes only set the tables and are not altered themselves; they are what the
        // other events are measured against.
        if (item.event->GetStatusField() == kStatusProgramChange) {
            trackTables[std::size_t(item.track)][key] = instrument;
            partTable[key] = instrument;
            continue;
        }
        CMidiInstrument* found = nullptr;
        auto& own = trackTables[std::size_t(item.track)];
        if (auto it = own.find(key); it != own.end())
            found = it->second;
        else if (auto it2 = partTable.find(key); it2 != partTable.end())
            found = it2->second;
        // An event with no earlier program change on its port and channel keeps its instrument.
        // Otherwise the one found in its own track counts before the part's, and only a real
        // difference becomes an edit.
        if (found && found != instrument) item.event->ChangeInstrument(transaction, found);
    }
}
