/*
 * Holds what one staff shows in one bar: a list of chunks kept in order of position, plus links to
 * the bar, the staff, the clefs in force at both ends and a key signature that several measures
 * can share. Loading works in stages: the record gives only ids, linking turns them into pointers
 * as objects arrive, and the final step sorts the list and recomputes the times. Inserting or
 * removing a chunk makes the bar recompute its times, and clefs are passed on from measure to
 * measure. Recorded edits go into a transaction as operations.
 */
#include "score/measure.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "operations/edit_transaction.h"
#include "score/chunk_ops.h"
#include "score/measure_ops.h"
#include "score/midi_seams.h"
#include "score/staff.h"
#include "score/system.h"

namespace {

// Tag 0 stands for every kind, so the searches that filter through here take 0 to mean no filter.
bool TagMatches(const CScoreObject* object, TypeTag tag) { return tag == 0 || object->GetTypeTag() == tag; }

std::uint32_t IdOf(const void* seam, const CScoreObject* object) {
    return seam && object ? object->GetObjectId() : 0;
}

template <typename Seam>
const CScoreObject* ObjectOf(const Seam* seam) {
    return dynamic_cast<const CScoreObject*>(seam);
}

std::int32_t Saturate(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return std::int32_t(v);
}

}  // namespace

// ---------------------------------------------------------------- chunk lists

bool ChunkPositionLess(const CMeasureChunk* a, const CMeasureChunk* b) {
    return a->GetPosition() < b->GetPosition();
}

// An insertion sort, which leaves chunks at equal positions in the order they had, because an item
// moves back only past strictly greater positions. PlaceChunkAt depends on this: an order chosen
// among chunks at one position survives later sorting. Positions 0, 50a, 50b, 20 become 0, 20,
// 50a, 50b.
void SortChunksByPosition(ChunkList& list) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        CMeasureChunk* item = list[i];
        std::size_t j = i;
        while (j > 0 && ChunkPositionLess(item, list[j - 1])) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = item;
    }
}

// The caller's list is emptied first, so a destructor that reaches back to it finds no chunk that
// is already gone.
void DeleteChunkList(ChunkList& list) {
    ChunkList doomed;
    doomed.swap(list);
    for (CMeasureChunk* chunk : doomed) delete chunk;
}

// ---------------------------------------------------------------- construction

CMeasure::CMeasure(std::uint32_t id) : CScoreObject(tags::kMeasure, id) {}

CMeasure::~CMeasure() {
    // The clefs and the key are let go before the chunks: a start clef may be one of them.
    UnregisterClefsAndKey(nullptr);
    DeleteChunkList(chunks_);
}

void CMeasure::UnregisterClefsAndKey(ObjectList* removed) {
    SetStartClef(nullptr);
    SetEndClef(nullptr);
    if (key_) {
        // The member is cleared before the key is told, so a call back into this measure finds no
        // key to remove a second time.
        CChunk* key = key_;
        key_ = nullptr;
        if (auto* k = ly::AsKeySignatureOf(key)) k->RemoveMeasure(this, true, removed);
    }
}

// ---------------------------------------------------------------- score object

void CMeasure::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    for (CMeasureChunk* chunk : chunks_)
        chunk->SetMarked(chunk->GetTypeTag() == tags::kMetaEvent ? false : marked);
    if (key_) key_->SetMarked(marked);
}

// Turns the current selection into marks, which SaveRecord reads when it writes a selection only.
// A fully selected measure marks its chunks outright; otherwise each chunk decides for itself, and
// one marked chunk other than a clef is enough to mark the measure. Meta events are left unmarked
// in both cases.
void CMeasure::RememberSelection() {
    marked_ = wholeSelected_;
    auto remember = [&](CChunk* chunk) {
        if (chunk->GetTypeTag() == tags::kMetaEvent) {
            chunk->SetMarked(false);
        } else if (wholeSelected_) {
            chunk->SetMarked(true);
        } else {
            chunk->RememberSelection();
            // A clef always goes with a copy; it selects nothing by itself.
            if (chunk->IsMarked() && chunk->GetTypeTag() != tags::kClef) marked_ = true;
        }
    };
    for (CMeasureChunk* chunk : chunks_) remember(chunk);
    if (key_) remember(key_);
}

// Guarantees that the bar, staff and key rows hold exactly one id, 0 until one is set, so a method
// that calls this first may use entry 0 unchecked. The chunk row keeps its length.
void CMeasure::EnsureReferenceRows() {
    if (references_.size() < kRowCount) references_.resize(kRowCount);
    for (std::size_t row : {std::size_t(kRowBar), std::size_t(kRowStaff), std::size_t(kRowKey)})
        references_[row].resize(1, 0);
}

void CMeasure::SetBarAndStaffIds(std::uint32_t staffId, std::uint32_t barId) {
    EnsureReferenceRows();
    references_[kRowBar][0] = barId;
    references_[kRowStaff][0] = staffId;
}

void CMeasure::AddChunkId(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowChunks].push_back(id);
}

void CMeasure::RemoveChunkId(std::uint32_t id) {
    EnsureReferenceRows();
    std::erase(references_[kRowChunks], id);
}

void CMeasure::SetKeySignatureId(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowKey][0] = id;
}

// Reads the fields in the order in which SaveRecord writes them, so both must change together. The
// links are stored here as ids only; LinkObject turns them into pointers.
void CMeasure::LoadBody(RecordReader& reader) {
    EnsureReferenceRows();
    references_[kRowBar][0] = reader.ReadU32();
    references_[kRowStaff][0] = reader.ReadU32();
    references_[kRowKey][0] = reader.ReadU32();
    topDistance_ = reader.ReadS32();
    bottomDistance_ = reader.ReadS32();
    lineDistance_ = reader.ReadU16();
    // Older records lack this field; reading it there would shift every field after it. The flags
    // then keep the value they had.
    if (reader.GetHeaderVersion() >= kFirstVersionWithFlags) placementFlags_ = reader.ReadS32();
    region_.Read(reader);
    shown_ = reader.ReadU8() != 0;
    repeatLast_ = reader.ReadU8() != 0;
    reader.ReadIdList(references_[kRowChunks]);
}

// The chunk kinds that a measure takes over through its id list. AcceptsReference and LinkObject
// both ask here, so a kind left out of the table is refused by the one and ignored by the other.
bool CMeasure::IsLinkedChunkTag(TypeTag tag) {
    static const TypeTag kTags[] = {
        MakeTypeTag("acc["), MakeTypeTag("acc]"), MakeTypeTag("al8["), MakeTypeTag("al8]"),
        MakeTypeTag("bend"), MakeTypeTag("brth"), MakeTypeTag("chpr"), MakeTypeTag("clef"),
        MakeTypeTag("cre["), MakeTypeTag("cre]"), MakeTypeTag("ctrl"), MakeTypeTag("dyn["),
        MakeTypeTag("dyn]"), MakeTypeTag("dyns"), MakeTypeTag("expr"), MakeTypeTag("fing"),
        MakeTypeTag("guch"), MakeTypeTag("kepr"), MakeTypeTag("meta"), MakeTypeTag("oss["),
        MakeTypeTag("oss]"), MakeTypeTag("pchg"), MakeTypeTag("ped^"), MakeTypeTag("pedl"),
        MakeTypeTag("slu["), MakeTypeTag("slu]"), MakeTypeTag("sysx"), MakeTypeTag("temk"),
        MakeTypeTag("temp"), MakeTypeTag("text"), MakeTypeTag("tri["), MakeTypeTag("tri]"),
        MakeTypeTag("tup["), MakeTypeTag("tup]"), MakeTypeTag("vert")};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// A matching tag is not enough: the object must also have the class or interface that LinkObject
// casts to, so what passes here can be linked later. Rows beyond the known ones are accepted as
// they are.
bool CMeasure::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    switch (row) {
        case kRowBar:
            return object.GetTypeTag() == tags::kSystem && dynamic_cast<const ly::IMeasureBar*>(&object);
        case kRowStaff:
            return object.GetTypeTag() == tags::kStaff && dynamic_cast<const ly::IMeasureStaff*>(&object);
        case kRowChunks:
            return IsLinkedChunkTag(object.GetTypeTag()) && dynamic_cast<const CMeasureChunk*>(&object);
        case kRowKey:
            return object.GetTypeTag() == tags::kKeySignature && dynamic_cast<const CChunk*>(&object) &&
                   dynamic_cast<const ly::IKeySignatureChunk*>(&object);
        default:
            return true;
    }
}

// Checks that the link to each owner is mutual: the bar must list this measure in its row 0 and
// the staff in its row 1. An owner id that is unknown, or belongs to an object of another class,
// is passed over and does not count as a failure.
bool CMeasure::CheckLinks(const IdMap& map) const {
    if (references_.size() < kRowCount) return true;
    // Rows of the measures in a bar (row 0) and in a staff (row 1) of the grid.
    const std::pair<std::size_t, std::size_t> owners[] = {{kRowBar, 0}, {kRowStaff, 1}};
    for (auto [row, ownerRow] : owners) {
        if (references_[row].empty()) continue;
        auto it = map.find(references_[row][0]);
        if (it == map.end() ||
            !(dynamic_cast<const CSystem*>(it->second) || dynamic_cast<const CStaff*>(it->second)))
            continue;
        const ReferenceTable& rows = it->second->GetReferences();
        if (rows.size() <= ownerRow) return false;
        const auto& ids = rows[ownerRow];
        if (std::find(ids.begin(), ids.end(), GetObjectId()) == ids.end()) return false;
    }
    return true;
}

// Takes only objects whose id this measure's record names; others are ignored without an error.
// Bar, staff and key have a row each, and the remaining kinds go through the chunk row.
void CMeasure::LinkObject(CScoreObject* object) {
    if (!object) return;
    EnsureReferenceRows();
    const TypeTag tag = object->GetTypeTag();
    const std::uint32_t id = object->GetObjectId();
    if (tag == tags::kSystem) {
        if (id == references_[kRowBar][0])
            if (auto* bar = dynamic_cast<ly::IMeasureBar*>(object)) bar_ = bar;
        return;
    }
    if (tag == tags::kStaff) {
        if (id == references_[kRowStaff][0])
            if (auto* staff = dynamic_cast<ly::IMeasureStaff*>(object)) staff_ = staff;
        return;
    }
    if (tag == tags::kKeySignature) {
        if (id != references_[kRowKey][0] || key_) return;
        auto* key = dynamic_cast<ly::IKeySignatureChunk*>(object);
        auto* chunk = dynamic_cast<CChunk*>(object);
        if (!key || !chunk) return;
        key_ = chunk;
        key->AppendLoadedMeasure(this);
        return;
    }
    if (!IsLinkedChunkTag(tag) || !FindInReferenceRow(kRowChunks, id)) return;
    auto* chunk = dynamic_cast<CMeasureChunk*>(object);
    if (!chunk) return;
    // A duplicated id links once.
    if (key_ && key_->GetObjectId() == id) return;
    for (const CMeasureChunk* c : chunks_)
        if (c->GetObjectId() == id || c == chunk) return;
    chunks_.push_back(chunk);
}

void CMeasure::AfterLoad() {
    // The measure whose list holds a chunk owns it, whatever measure id the chunk stored.
    for (CMeasureChunk* chunk : chunks_) chunk->measure_ = this;
    // Linking appends chunks in the order the objects arrived, so the list must be sorted before
    // anything relies on its order.
    SortChunks();
    RecomputeTimes();
}

void CMeasure::CollectObjects(ObjectList& list) {
    for (CMeasureChunk* chunk : chunks_) chunk->CollectObjects(list);
    if (key_ && OwnsKeySignature()) key_->CollectObjects(list);
}

ly::IPathObject* CMeasure::FindPathChild(int level, ly::ObjectId id) {
    if (level != ly::kScoreLevelChunk) return nullptr;
    return FindChunkById(id);
}

ly::IPathObject* CMeasure::GetPathOwner(int level) {
    if (level == ly::kScoreLevelBar) return dynamic_cast<ly::IPathObject*>(bar_);
    if (level == ly::kScoreLevelStaff) return dynamic_cast<ly::IPathObject*>(staff_);
    return nullptr;
}

// ---------------------------------------------------------------- grid

void CMeasure::AttachToSystem(ly::IMeasureBar* bar, ly::IMeasureStaff* staff) {
    bar_ = bar;
    staff_ = staff;
    // The tables are indexed crosswise: for staff 2 and bar 7 the measure becomes entry 2 of the
    // bar and entry 7 of the staff.
    if (bar && staff) {
        bar->SetMeasureAt(staff->GetStaffIndex(), this);
        staff->SetMeasureAt(bar->GetBarIndex(), this);
    }
    shown_ = false;
    // The lookup of the previous measure goes through the bar and staff links, so it comes after
    // they are set. The new measure joins the previous one's key, and the clef in force at that
    // one's end becomes its clef at both ends.
    if (CMeasure* prev = GetPrevInStaff()) {
        if (auto* key = prev->GetKeySignature()) key->AddMeasure(this);
        if (CMeasureChunk* clef = prev->endClef_) {
            SetStartClef(clef);
            SetEndClef(clef);
        }
    }
    if (!staff || staff->GetOssiaKind() != 0 || !bar) return;
    CMidiSyncObject* midiSystem = bar->GetMidiSystem();
    if (midiSystem && staff->GetMidiTrack())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->CreateMidiMeasureForScoreMeasure(this, midiSystem);
}

// Takes the measure out of its staff, then out of its bar, and deletes it; the object is gone when
// the call returns, so no member may be used after it.
void CMeasure::Detach(ObjectList* removed) {
    if (staff_) staff_->RemoveMeasure(this);
    staff_ = nullptr;
    DetachAndDestroy(removed);
}

void CMeasure::DetachAndDestroy(ObjectList* removed) {
    if (bar_) bar_->RemoveMeasure(this);
    bar_ = nullptr;
    UnregisterClefsAndKey(removed);
    if (GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) builder->RemoveMidiMeasure(this);
    if (removed) removed->push_back(this);
    delete this;
}

void CMeasure::CollectForRemoval(ObjectList& list) {
    for (CMeasureChunk* chunk : chunks_) list.push_back(chunk);
    list.push_back(this);
}

// ---------------------------------------------------------------- chunks

bool CMeasure::Contains(const CMeasureChunk* chunk) const { return IndexOf(chunk) >= 0; }

int CMeasure::IndexOf(const CMeasureChunk* chunk) const {
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (chunks_[i] == chunk) return int(i);
    return -1;
}

// Counts only chunks that are saved, since pieces of spanning symbols are rebuilt and have no
// lasting place. In the list A, piece, B the place of B is 1 although its index is 2; a piece
// itself gives -1.
int CMeasure::PlaceOf(const CMeasureChunk* chunk) const {
    int place = 0;
    for (const CMeasureChunk* c : chunks_) {
        if (c == chunk) return c->IsLongPiece() ? -1 : place;
        if (!c->IsLongPiece()) ++place;
    }
    return -1;
}

// Reorders chunks that stand at one position, with INDEX counted as PlaceOf counts. In the list A,
// piece, B, C at one position, moving A to place 2 finds list index 3; after the removal A is
// inserted there and the list is piece, B, C, A. The result is false for no change as well as for
// a refused move.
bool CMeasure::PlaceChunkAt(CMeasureChunk* chunk, int index) {
    const int place = PlaceOf(chunk);
    if (place < 0 || index < 0 || index == place) return false;
    // The list index of the saved chunk that stands at that place now.
    int target = -1;
    for (int i = 0, seen = 0; i < int(chunks_.size()); ++i) {
        if (chunks_[std::size_t(i)]->IsLongPiece()) continue;
        if (seen++ == index) {
            target = i;
            break;
        }
    }
    if (target < 0) return false;
    const int from = IndexOf(chunk);
    // Every chunk between the two places must share the position, or the list would no longer be
    // in sorted order.
    for (int i = std::min(from, target); i <= std::max(from, target); ++i)
        if (chunks_[std::size_t(i)]->GetPosition() != chunk->GetPosition()) return false;
    // Taken out and put in at the target's list index: before that chunk when moving back, after
    // it when moving on.
    chunks_.erase(chunks_.begin() + from);
    chunks_.insert(chunks_.begin() + target, chunk);
    if (bar_) bar_->RecomputeTimes();
    return true;
}

void CMeasure::InsertChunk(CMeasureChunk* chunk) {
    if (!chunk) return;
    // A chunk new to the measure attaches itself, which comes back here as its owner.
    if (chunk->AttachToMeasure(this)) return;
    // A chunk that already belonged here is appended (once: never a second entry).
    if (!Contains(chunk)) chunks_.push_back(chunk);
    SortChunks();
    if (bar_) bar_->RecomputeTimes();
}

// Offers the removal to the chunk first and does the work here only when the chunk declines. Each
// path returns true, so the result does not tell whether something was removed. In the work done
// here REMOVED receives the pointer before any deletion.
bool CMeasure::RemoveChunk(CMeasureChunk* chunk, bool destroy, ObjectList* removed) {
    if (!chunk) return true;
    if (chunk->DetachFromMeasure(this, destroy, removed)) return true;
    // A chunk of another measure is not this measure's to remove or destroy.
    if (chunk->GetMeasure() && chunk->GetMeasure() != this) return true;
    const int index = IndexOf(chunk);
    if (index >= 0) chunks_.erase(chunks_.begin() + index);
    // The clef may still be in force in later measures, so the whole staff is relinked; this
    // happens after the chunk has left the list, or it would be found again, and before it is
    // deleted.
    if (chunk == startClef_ || chunk == endClef_ || chunk->GetTypeTag() == tags::kClef) {
        if (staff_) staff_->RelinkClefs();
    }
    if (bar_) bar_->RecomputeTimes();
    if (removed) removed->push_back(chunk);
    if (destroy) {
        if (chunk == startClef_) SetStartClef(nullptr);
        if (chunk == endClef_) SetEndClef(nullptr);
        delete chunk;
    }
    return true;
}

// Keeps the clef's own record of its measures in step with this link. Role 0 is the start and role
// 1 the end, so a clef that serves as both is entered under each. The early return keeps the same
// clef from being entered twice.
void CMeasure::SetStartClef(CMeasureChunk* clef) {
    if (clef == startClef_) return;
    if (ly::IClefChunk* old = startClef_ ? startClef_->AsClef() : nullptr) old->RemoveMeasure(this, 0);
    startClef_ = clef;
    if (ly::IClefChunk* now = clef ? clef->AsClef() : nullptr) now->AddMeasure(this, 0);
}

// Takes the clef in force at the end of the previous measure and returns the one in force at the
// end of this one. With clef T carried in, a clef A at position 0 and a clef B further on, the
// start becomes A, the end becomes B and B is returned; with no clefs here all three are T.
// Feeding each result to the next measure relinks a staff.
CMeasureChunk* CMeasure::RelinkClefs(CMeasureChunk* carried) {
    CMeasureChunk* start = carried;
    CMeasureChunk* running = carried;
    for (CMeasureChunk* chunk : chunks_) {
        if (chunk->GetTypeTag() != tags::kClef) continue;
        if (chunk->GetPosition() == 0) start = chunk;
        running = chunk;
    }
    SetStartClef(start);
    SetEndClef(running);
    ApplyClefAndKey();
    return running;
}

// Works in two passes over the slices: the first gives each one the clef that applies at its
// place, the second hands on the accidental state, which starts from the key signature. A slice
// gets a null clef when the measure's start clef applies to it. At the end the MIDI measure is
// marked as changed.
void CMeasure::ApplyClefAndKey() {
    bool refreshBelow = false, refreshAbove = false;
    CMeasureChunk* running = startClef_;
    // Copies: a note that looks at the staff above or below may place a visiting slice there,
    // which re-applies that measure's clef and key.
    const ChunkList chunks = chunks_;
    for (CMeasureChunk* chunk : chunks) {
        const TypeTag tag = chunk->GetTypeTag();
        if (tag == tags::kClef) {
            running = chunk;
            continue;
        }
        if (tag != tags::kVertical && tag != tags::kVisiting) continue;
        ly::ISliceBase* slice = chunk->AsSliceBase();
        if (!slice) continue;
        slice->SetClef(running == startClef_ ? nullptr : running);
        // A visiting slice also concerns the staff it points to, so that staff's measure is noted
        // for a MIDI refresh further down.
        if (tag == tags::kVisiting) {
            if (slice->GetVisitingDirection() == 0x200000)
                refreshBelow = true;
            else
                refreshAbove = true;
        }
    }
    ly::AccidentalState state{};
    if (auto* key = GetKeySignature()) key->FillAlterations(state);
    for (CMeasureChunk* chunk : chunks) {
        const TypeTag tag = chunk->GetTypeTag();
        if (tag != tags::kVertical && tag != tags::kVisiting) continue;
        if (ly::ISliceBase* slice = chunk->AsSliceBase()) slice->ApplyAccidentalState(state);
    }
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    if (!builder || !GetPeer()) return;
    builder->MarkMeasureChanged(GetPeer());
    if (refreshBelow)
        if (CMeasure* below = GetMeasureBelow(false))
            if (below->GetPeer()) builder->MarkMeasureChanged(below->GetPeer());
    if (refreshAbove)
        if (CMeasure* above = GetMeasureAbove(false))
            if (above->GetPeer()) builder->MarkMeasureChanged(above->GetPeer());
}

// Deletes clefs at position 0 that repeat the kind already in force. After a measure ending in
// kind 1, a clef of kind 1 at position 0 goes, while another of kind 1 inside the bar is kept and
// becomes the one in force.
void CMeasure::RemoveRedundantClefs(CEditTransaction& transaction) {
    CMeasure* previous = GetPrevInStaff();
    CMeasureChunk* inForce = previous ? previous->endClef_ : nullptr;
    auto kindOf = [](const CMeasureChunk* clef) {
        auto* c = dynamic_cast<const ly::IClefChunk*>(clef);
        return c ? c->GetClefKind() : 0;
    };
    for (std::size_t i = 0; i < chunks_.size();) {
        CMeasureChunk* chunk = chunks_[i];
        if (chunk->GetTypeTag() != tags::kClef) {
            ++i;
            continue;
        }
        if (chunk->GetPosition() == 0 && inForce && chunk != inForce && kindOf(chunk) == kindOf(inForce)) {
            if (chunk == startClef_) SetStartClef(nullptr);
            if (chunk == endClef_) SetEndClef(nullptr);
            chunk->Delete(transaction);
            // The walk goes on from the chunk that now stands here (a refused deletion moves on).
            if (i < chunks_.size() && chunks_[i] == chunk) ++i;
            continue;
        }
        inForce = chunk;
        ++i;
    }
    SetEndClef(inForce);
}

void CMeasure::SetEndClef(CMeasureChunk* clef) {
    if (clef == endClef_) return;
    if (ly::IClefChunk* old = endClef_ ? endClef_->AsClef() : nullptr) old->RemoveMeasure(this, 1);
    endClef_ = clef;
    if (ly::IClefChunk* now = clef ? clef->AsClef() : nullptr) now->AddMeasure(this, 1);
}

// The old key loses this measure only when another key takes its place; with null the link is
// simply cleared and the old key is not told.
void CMeasure::SetKeySignatureChunk(CChunk* key) {
    if (key && key_ && key != key_)
        if (auto* old = GetKeySignature()) old->RemoveMeasure(this, false, nullptr);
    key_ = key;
}

// A shared key belongs to the first of its measures. Saving, counting and collecting ask this, so
// each key is handled once however many measures show it.
bool CMeasure::OwnsKeySignature() const {
    auto* key = GetKeySignature();
    return key && key->IsFirstMeasure(this);
}

// ---------------------------------------------------------------- navigation

int CMeasure::GetIndexInStaff() const {
    if (!bar_) return -1;
    return staff_ ? bar_->GetBarIndex() : bar_->IndexOfMeasure(this);
}

CMeasure* CMeasure::NeighbourInStaff(int direction) const {
    if (!bar_) return nullptr;
    if (staff_) {
        const int index = bar_->GetBarIndex() + direction;
        return index < 0 ? nullptr : staff_->GetMeasureAt(index);
    }
    // Without a staff the measure's index in its bar stands for the staff index.
    const int staffIndex = bar_->IndexOfMeasure(this);
    return staffIndex < 0 ? nullptr : bar_->GetNeighbourBarMeasure(direction, staffIndex);
}

CMeasure* CMeasure::GetNextInStaff() const { return NeighbourInStaff(1); }

CMeasure* CMeasure::GetPrevInStaff() const { return NeighbourInStaff(-1); }

std::int32_t CMeasure::GetBarLength() const { return bar_ ? bar_->GetTimeSignatureLength() : kWholeNote; }

// ---------------------------------------------------------------- lookups

CScoreObject* CMeasure::FindChunkById(std::uint32_t id) const {
    if (key_ && key_->GetObjectId() == id) return key_;
    for (CMeasureChunk* chunk : chunks_)
        if (chunk->GetObjectId() == id) return chunk;
    return nullptr;
}

CMeasureChunk* CMeasure::FindFirstChunk(TypeTag tag) const {
    for (CMeasureChunk* chunk : chunks_)
        if (TagMatches(chunk, tag)) return chunk;
    return nullptr;
}

CMeasureChunk* CMeasure::FindLastChunk(TypeTag tag) const {
    for (auto it = chunks_.rbegin(); it != chunks_.rend(); ++it)
        if (TagMatches(*it, tag)) return *it;
    return nullptr;
}

// A null start means from the first chunk on, while a chunk that is not in this measure gives
// null. The previous, vertical and voice searches follow the same rule from their own end, so a
// loop can feed each result back in until null comes.
CMeasureChunk* CMeasure::FindNextChunk(const CMeasureChunk* after, TypeTag tag) const {
    if (!after) return FindFirstChunk(tag);
    const int index = IndexOf(after);
    if (index < 0) return nullptr;
    for (std::size_t i = std::size_t(index) + 1; i < chunks_.size(); ++i)
        if (TagMatches(chunks_[i], tag)) return chunks_[i];
    return nullptr;
}

CMeasureChunk* CMeasure::FindPrevChunk(const CMeasureChunk* before, TypeTag tag) const {
    if (!before) return FindLastChunk(tag);
    const int index = IndexOf(before);
    if (index < 0) return nullptr;
    for (int i = index - 1; i >= 0; --i)
        if (TagMatches(chunks_[std::size_t(i)], tag)) return chunks_[std::size_t(i)];
    return nullptr;
}

CMeasureChunk* CMeasure::FindFirstSelected(TypeTag tag) const {
    for (CMeasureChunk* chunk : chunks_)
        if (TagMatches(chunk, tag) && chunk->IsSelected()) return chunk;
    return nullptr;
}

CMeasureChunk* CMeasure::FindFirstNonClef(TypeTag tag) const {
    for (CMeasureChunk* chunk : chunks_)
        if (TagMatches(chunk, tag) && chunk->GetTypeTag() != tags::kClef) return chunk;
    return nullptr;
}

CMeasureChunk* CMeasure::FindNextVertical(const CMeasureChunk* after) const {
    std::size_t from = 0;
    if (after) {
        const int index = IndexOf(after);
        if (index < 0) return nullptr;
        from = std::size_t(index) + 1;
    }
    for (std::size_t i = from; i < chunks_.size(); ++i)
        if (SliceAt(i, true)) return chunks_[i];
    return nullptr;
}

CMeasureChunk* CMeasure::FindPrevVertical(const CMeasureChunk* before) const {
    int from = int(chunks_.size()) - 1;
    if (before) {
        const int index = IndexOf(before);
        if (index < 0) return nullptr;
        from = index - 1;
    }
    for (int i = from; i >= 0; --i)
        if (SliceAt(std::size_t(i), true)) return chunks_[std::size_t(i)];
    return nullptr;
}

// CHUNK must not be null: an empty slot is null too and would match it. The callers therefore test
// for null before they ask.
int CMeasure::IndexOfSliceHolding(const ly::IDurationChunk* chunk) const {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const ly::IVerticalEventChunk* slice = SliceAt(i, false);
        if (!slice) continue;
        for (int slot = 0; slot < 4; ++slot)
            if (slice->GetSlotChunk(slot) == chunk) return int(i);
    }
    return -1;
}

// The search begins after the slice that holds CHUNK, whichever of the four voices it is in, so
// one can look from a chunk of voice 0 for the next one of voice 2.
ly::IDurationChunk* CMeasure::FindNextInVoice(const ly::IDurationChunk* chunk, int voice) const {
    if (voice < 0 || voice > 3) return nullptr;
    std::size_t from = 0;
    if (chunk) {
        const int index = IndexOfSliceHolding(chunk);
        if (index < 0) return nullptr;
        from = std::size_t(index) + 1;
    }
    for (std::size_t i = from; i < chunks_.size(); ++i)
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false))
            if (ly::IDurationChunk* c = slice->GetSlotChunk(voice)) return c;
    return nullptr;
}

ly::IDurationChunk* CMeasure::FindPrevInVoice(const ly::IDurationChunk* chunk, int voice) const {
    if (voice < 0 || voice > 3) return nullptr;
    int from = int(chunks_.size()) - 1;
    if (chunk) {
        const int index = IndexOfSliceHolding(chunk);
        if (index < 0) return nullptr;
        from = index - 1;
    }
    for (int i = from; i >= 0; --i)
        if (const ly::IVerticalEventChunk* slice = SliceAt(std::size_t(i), false))
            if (ly::IDurationChunk* c = slice->GetSlotChunk(voice)) return c;
    return nullptr;
}

void CMeasure::FindVoiceNeighbours(const ly::IDurationChunk* stem, int voice, ly::IDurationChunk*& previous,
                                   ly::IDurationChunk*& next) const {
    previous = next = nullptr;
    if (!stem || voice < 0 || voice > 3) return;
    previous = FindPrevInVoice(stem, voice);
    next = FindNextInVoice(stem, voice);
}

void CMeasure::CollectVerticals(ChunkList& list) const {
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (SliceAt(i, false)) list.push_back(chunks_[i]);
}

// Looks for another voice in the same slice first and only then goes on to later slices, so
// feeding back each result visits the measure slice by slice and, inside a slice, in the order it
// gives its voices.
ly::IDurationChunk* CMeasure::FindNextInSlices(const ly::IDurationChunk* chunk) const {
    std::size_t from = 0;
    if (chunk) {
        const int index = IndexOfSliceHolding(chunk);
        if (index < 0) return nullptr;
        if (ly::IDurationChunk* next = SliceAt(std::size_t(index), false)->GetNextVoiceChunk(chunk))
            return next;
        from = std::size_t(index) + 1;
    }
    for (std::size_t i = from; i < chunks_.size(); ++i)
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false))
            if (ly::IDurationChunk* first = slice->GetNextVoiceChunk(nullptr)) return first;
    return nullptr;
}

std::int32_t CMeasure::CountLyricVerses() {
    std::int32_t verses = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false))
            verses = std::max(verses, slice->GetLyricCount());
    lyricVerses_ = verses;
    return verses;
}

bool CMeasure::HasSelection(TypeTag tag) const {
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const CMeasureChunk* chunk = chunks_[i];
        if (TagMatches(chunk, tag) && chunk->IsSelected()) return true;
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false))
            if (slice->HasSelectedParts(tag)) return true;
    }
    return key_ && key_->IsSelectedDeep();
}

CMeasureChunk* CMeasure::FindSliceAtTime(std::int32_t time, bool backwards) const {
    const int n = int(chunks_.size());
    for (int k = 0; k < n; ++k) {
        const std::size_t i = std::size_t(backwards ? n - 1 - k : k);
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false))
            if (slice->GetStartTime() == time) return chunks_[i];
    }
    return nullptr;
}

// The fraction is of the bar's length and is rounded up: 0.3335 of a length of 1000 is 333.5 and
// looks for time 334. The slice must start exactly there. The range test is written so that a NaN
// fails it as well.
CMeasureChunk* CMeasure::FindSliceAtFraction(double fraction, bool backwards) const {
    const double t = std::ceil(double(GetBarLength()) * fraction);
    if (!(t >= double(INT32_MIN) && t <= double(INT32_MAX))) return nullptr;
    return FindSliceAtTime(std::int32_t(t), backwards);
}

// Compares only slices on the wanted side; direction 0 takes both, and a slice exactly at the
// position counts for either side. For 180 among slices at 100, 260 and 400 the distances are 80,
// 80 and 220: the first of equals is kept, and the growing distance ends the search, which the
// sorted list allows.
CMeasureChunk* CMeasure::FindNearestVertical(std::int32_t position, int direction) const {
    CMeasureChunk* best = nullptr;
    std::int64_t bestDistance = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (!SliceAt(i, false)) continue;
        const std::int32_t p = chunks_[i]->GetPosition();
        if (direction < 0 && p > position) continue;
        if (direction > 0 && p < position) continue;
        const std::int64_t distance = std::llabs(std::int64_t(p) - position);
        if (!best || distance < bestDistance) {
            best = chunks_[i];
            bestDistance = distance;
        } else if (distance > bestDistance) {
            break;
        }
    }
    return best;
}

ly::IDurationChunk* CMeasure::GetWholeBarRest() const {
    const ly::IVerticalEventChunk* only = nullptr;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false)) {
            if (only) return nullptr;
            only = slice;
        }
    }
    if (!only || only->CountVoices(false) != 1) return nullptr;
    ly::IDurationChunk* rest = nullptr;
    for (int slot = 0; slot < 4; ++slot) {
        ly::IDurationChunk* c = only->GetSlotChunk(slot);
        if (!c) continue;
        if (c->IsStem() || c->GetDurationType() != 2) return nullptr;
        rest = c;
    }
    return rest;
}

CMeasureChunk* CMeasure::FindStartClef() const {
    for (CMeasureChunk* chunk : chunks_)
        if (chunk->GetTypeTag() == tags::kClef && chunk->GetPosition() == 0) return chunk;
    return nullptr;
}

CMeasureChunk* CMeasure::GetClefAt(std::int32_t position) const {
    CMeasureChunk* clef = startClef_;
    for (CMeasureChunk* chunk : chunks_) {
        if (chunk->GetTypeTag() == tags::kClef) clef = chunk;
        if (chunk->GetPosition() > position) break;
    }
    return clef;
}

bool CMeasure::HasChunkOfTag(TypeTag tag) const { return FindFirstChunk(tag) != nullptr; }

bool CMeasure::HasVoice(int voice) const {
    if (voice < 0 || voice > 3) return false;
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false))
            if (slice->GetSlotChunk(voice)) return true;
    return false;
}

void CMeasure::GetUsedVoices(std::array<bool, 4>& used) const {
    for (int v = 0; v < 4; ++v) used[std::size_t(v)] = HasVoice(v);
}

int CMeasure::CountUsedVoices() const {
    int n = 0;
    for (int v = 0; v < 4; ++v) n += HasVoice(v) ? 1 : 0;
    return n;
}

// Clefs, meta events, ends of spanning symbols and their pieces do not make a measure filled; the
// key signature is not looked at.
bool CMeasure::IsEmpty() const {
    for (const CMeasureChunk* chunk : chunks_) {
        const TypeTag tag = chunk->GetTypeTag();
        if (tag == tags::kClef || tag == tags::kMetaEvent || chunk->IsLongChunkEnd() || chunk->IsLongPiece())
            continue;
        return false;
    }
    return true;
}

int CMeasure::CountSelectedVerticals() const {
    int n = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (SliceAt(i, false) && chunks_[i]->IsSelected()) ++n;
    return n;
}

void CMeasure::CountTags(std::map<TypeTag, int>& counts) const {
    for (const CMeasureChunk* chunk : chunks_) ++counts[chunk->GetTypeTag()];
    if (key_ && OwnsKeySignature()) ++counts[tags::kKeySignature];
}

// ---------------------------------------------------------------- time and position

std::int32_t CMeasure::TimeToPosition(std::int32_t time) const {
    // Finds the slices on either side of the time and interpolates between them, using the bar's
    // start or end where there is none. For slices at time 1000, position 8000 and time 2000,
    // position 18000, time 1500 gives 8000 + 10000 x 500 / 1000 = 13000. The left one must start
    // strictly earlier, so time 1000 gives 8000 itself.
    std::int64_t pTime = 0, pPos = 0;
    int pIndex = -1;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false)) {
            if (slice->GetStartTime() < time) {
                pTime = slice->GetStartTime();
                pPos = chunks_[i]->GetPosition();
                pIndex = int(i);
            }
        }
    }
    std::int64_t nTime = GetBarLength(), nPos = CMeasureChunk::kBarEnd;
    for (std::size_t i = std::size_t(pIndex + 1); i < chunks_.size(); ++i) {
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false)) {
            if (slice->GetStartTime() >= time) {
                nTime = slice->GetStartTime();
                nPos = chunks_[i]->GetPosition();
                break;
            }
        }
    }
    // For time 0 with a slice starting at 0 both times are 0; the answer is the start of the bar,
    // and a division by zero is avoided.
    if (nTime == pTime) return 0;
    // Exact for any bar length, and for positions read from a file far outside the bar.
    const __int128 result = pPos + __int128(nPos - pPos) * (std::int64_t(time) - pTime) / (nTime - pTime);
    if (result < 0) return 0;
    return result > INT32_MAX ? INT32_MAX : std::int32_t(result);
}

// Unlike TimeToPosition it lets both neighbours start at the time itself. A single slice there is
// then both of them and its position is returned; with two at that time, at 8000 and 9000, the
// result is the middle, 8500.
std::int32_t CMeasure::InterpolatePosition(std::int32_t time) const {
    std::int64_t pTime = 0, pPos = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (const ly::IVerticalEventChunk* slice = SliceAt(i, false)) {
            if (slice->GetStartTime() <= time) {
                pTime = slice->GetStartTime();
                pPos = chunks_[i]->GetPosition();
            }
        }
    }
    std::int64_t nTime = GetBarLength(), nPos = CMeasureChunk::kBarEnd;
    for (std::size_t k = chunks_.size(); k > 0; --k) {
        if (const ly::IVerticalEventChunk* slice = SliceAt(k - 1, false)) {
            if (slice->GetStartTime() >= time) {
                nTime = slice->GetStartTime();
                nPos = chunks_[k - 1]->GetPosition();
            }
        }
    }
    if (pPos == nPos) return std::int32_t(pPos);
    if (nTime - pTime <= 0) return std::int32_t((pPos + nPos) / 2);
    const double f = double(std::int64_t(time) - pTime) / double(nTime - pTime) * double(nPos - pPos);
    return Saturate(pPos + std::int64_t(std::trunc(f)));
}

// The bar is divided into 32768 parts: time 1000 in a length of 3000 gives 10922. Both conversions
// drop the remainder, so FractionToTime turns 10922 back into 999, not 1000.
std::int32_t CMeasure::TimeToFraction(std::int32_t time) const {
    const std::int64_t length = GetBarLength();
    if (length <= 0) return 0;
    return Saturate(std::int64_t(time) * 32768 / length);
}

std::int32_t CMeasure::FractionToTime(std::int32_t position) const {
    return Saturate(std::int64_t(position) * GetBarLength() / 32768);
}

// ---------------------------------------------------------------- geometry

std::int32_t CMeasure::GetBarWidth() const { return bar_ ? bar_->GetBarWidth() : 0; }
std::int32_t CMeasure::GetContentLeft() const { return bar_ ? bar_->GetLeftInset() : 0; }
std::int32_t CMeasure::GetContentWidth() const {
    return bar_ ? bar_->GetBarWidth() - bar_->GetRightInset() - bar_->GetLeftInset() : 0;
}
std::int32_t CMeasure::GetBarNominalWidth() const { return bar_ ? bar_->GetNominalWidth() : 0; }
// Measures from the left inset to the nominal width. With an inset of 100 and a width of 900, x
// 500 gives 400 x 32768 / 800 = 16384. An x left of the inset gives a negative result, and only
// the 32-bit range limits it.
std::int32_t CMeasure::XToFraction(std::int32_t x) const {
    const std::int32_t start = GetContentLeft();
    const std::int64_t room = std::int64_t(GetBarNominalWidth()) - start;
    if (room <= 0) return 0;
    const double f = std::trunc(double(std::int64_t(x) - start) * 32768.0 / double(room));
    return std::int32_t(std::clamp(f, double(INT32_MIN), double(INT32_MAX)));
}

std::int32_t CMeasure::PositionFromX(std::int32_t offset) const {
    return CMeasureChunk::PositionFromX(offset, GetContentLeft(), GetContentWidth());
}

namespace {
// truncate(((value x 9) / 8) / width x 32768.0); 0 for a width that is not positive.
std::int32_t SpaceToPosition(std::int32_t value, std::int32_t width) {
    if (width <= 0) return 0;
    // The division by 8 is done in whole numbers before the scaling: value 100 and width 1000 give
    // 112, then 112 / 1000 x 32768 = 3670 after truncation.
    const std::int64_t nine = std::int64_t(value) * 9 / 8;
    const double p = double(nine) / double(width) * 32768.0;
    if (!(p > double(INT32_MIN) && p < double(INT32_MAX))) return p > 0 ? INT32_MAX : INT32_MIN;
    return std::int32_t(std::trunc(p));
}
}  // namespace

std::int32_t CMeasure::GetMinSliceGapPos() const { return SpaceToPosition(unitSpace_, GetContentWidth()); }
std::int32_t CMeasure::GetMinSpacePos() const { return SpaceToPosition(lineDistance_, GetBarNominalWidth()); }

// ---------------------------------------------------------------- values

std::int32_t CMeasure::GetParamValue(int index) const {
    switch (index) {
        case 0:
            return topDistance_;
        case 1:
            return bottomDistance_;
        case 2:
            return lineDistance_;
        case 3:
            return placementFlags_;
        default:
            return 0;
    }
}

// Changes the field at once and records nothing; SetParam is the way that puts the change into a
// transaction. The indexes match GetParamValue, and an unknown one is ignored.
void CMeasure::SetParamValue(int index, std::int32_t value) {
    switch (index) {
        case 0:
            topDistance_ = value;
            break;
        case 1:
            bottomDistance_ = value;
            break;
        case 2:
            lineDistance_ = value;
            break;
        case 3:
            placementFlags_ = value;
            break;
        default:
            break;
    }
}

void CMeasure::SetParam(CEditTransaction& transaction, int index, std::int32_t value) {
    transaction.Add(std::make_unique<COpMeasureParam>(this, index, value));
}

void CMeasure::SetImageRegion(CEditTransaction& transaction, const ImageRegion& region) {
    transaction.Add(std::make_unique<COpMeasureRecogRect>(this, region));
}

void CMeasure::SetSpacing(CEditTransaction& transaction, std::int32_t top, std::int32_t bottom,
                          std::int32_t line) {
    SetParam(transaction, 0, top);
    SetParam(transaction, 1, bottom);
    SetParam(transaction, 2, line);
}

// ---------------------------------------------------------------- records

void CMeasure::SaveRecord(RecordWriter& writer, bool selectionOnly) {
    // The measure's own record comes first and the records of its chunks and key follow, so the id
    // list and the chunks written after it must come from the same choice, which TAKEN holds. With
    // SELECTIONONLY only marked chunks go in, apart from the measure's own start clef, which goes
    // first and needs no mark.
    const bool ownsKey = key_ && OwnsKeySignature();
    // A start clef that stands in an earlier measure is not written here, since it belongs to that
    // measure's list.
    CMeasureChunk* ownClef = startClef_ && startClef_->GetMeasure() == this ? startClef_ : nullptr;
    ChunkList taken;
    std::vector<std::uint32_t> ids;
    // The pieces of spanning symbols are rebuilt from their symbols, never written.
    if (!selectionOnly) {
        for (CMeasureChunk* chunk : chunks_)
            if (!chunk->IsLongPiece()) taken.push_back(chunk);
    } else {
        if (ownClef) ids.push_back(ownClef->GetSaveId());
        for (CMeasureChunk* chunk : chunks_)
            if (chunk->IsMarked() && chunk != startClef_ && chunk->GetTypeTag() != tags::kMetaEvent &&
                !chunk->IsLongPiece())
                taken.push_back(chunk);
    }
    for (CMeasureChunk* chunk : taken) ids.push_back(chunk->GetSaveId());

    writer.BeginRecord(tags::kMeasure, GetObjectId());
    writer.WriteBE(IdOf(bar_, ObjectOf(bar_)), 4);
    writer.WriteBE(IdOf(staff_, ObjectOf(staff_)), 4);
    writer.WriteBE(ownsKey ? key_->GetObjectId() : 0, 4);
    writer.WriteBE(std::uint32_t(topDistance_), 4);
    writer.WriteBE(std::uint32_t(bottomDistance_), 4);
    // The record has two bytes for this field, so it holds 0 to 65535.
    writer.WriteBE(std::uint32_t(lineDistance_) & 0xFFFF, 2);
    writer.WriteBE(std::uint32_t(placementFlags_), 4);
    region_.Write(writer);
    writer.WriteBE(shown_ ? 1 : 0, 1);
    writer.WriteBE(repeatLast_ ? 1 : 0, 1);
    writer.WriteIdList(ids);
    writer.EndRecord();

    if (!selectionOnly) {
        for (CMeasureChunk* chunk : taken) chunk->SaveRecord(writer, false);
        if (ownsKey) key_->SaveRecord(writer, false);
    } else {
        if (ownClef) ownClef->SaveRecord(writer, true);
        for (CMeasureChunk* chunk : taken) chunk->SaveRecord(writer, true);
        if (ownsKey && key_->IsMarked()) key_->SaveRecord(writer, true);
    }
}

// ---------------------------------------------------------------- edits

void CMeasure::SetVisible(CEditTransaction& transaction, bool visible) {
    transaction.Begin(kShowHideName);
    // The operation takes the hidden state, hence the negation.
    transaction.Add(std::make_unique<COpHideMeasure>(this, !visible));
    transaction.End();
}

void CMeasure::MoveTextsTo(CEditTransaction& transaction, CMeasure* target) {
    if (!target || target == this) return;
    // The loop runs over a copy because moving a chunk to the target may change the list of this
    // measure. No step is opened here, unlike in SetVisible, so grouping the moves is up to the
    // caller.
    const ChunkList chunks = chunks_;
    for (CMeasureChunk* chunk : chunks) {
        const TypeTag tag = chunk->GetTypeTag();
        if (tag == tags::kTempoMark || tag == tags::kTempoSymbol || tag == tags::kText)
            transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(chunk, target));
    }
}
