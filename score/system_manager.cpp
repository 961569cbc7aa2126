/*
 * Holds one part as a grid of bars (columns) and staves (rows), where a measure is reached both
 * from its bar, by staff index, and from its staff, by bar index. The building functions change
 * the two lists directly. The undoable ones add operations to a transaction and then look the new
 * object up by its id. A change to either list has to be followed by renumbering and by lining up
 * the measure slots on the other side, because lookups work by position. Neighbouring bars share
 * one barline, so inserting, removing or joining bars is mostly a matter of deciding which bar
 * gets which barline. The passes near the end carry bar numbers, time signatures, tempo and clefs
 * from left to right and rely on the bar order being final.
 */
#include "score/system_manager.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/measure_ops.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/tempochange.h"

// The counter belongs to the caller and is advanced through this pointer, so it has to outlive the
// calls that draw ids.
CSystemManager::CSystemManager(std::uint32_t* idCounter) : idCounter_(idCounter) {}

CSystemManager::~CSystemManager() {
    // Clefs carried from measure to measure are let go before any measure (and its clefs) goes.
    for (CStaff* staff : staves_)
        if (staff) staff->ClearClefChain();
    // Staves go before bars, and a slot is nulled as soon as its delete returns, so a lookup made
    // while the rest is torn down finds null there rather than a dead pointer.
    for (CStaff*& staff : staves_) {
        delete staff;
        staff = nullptr;
    }
    staves_.clear();
    // Barlines go with the last bar that uses them.
    for (CSystem*& bar : bars_) {
        delete bar;
        bar = nullptr;
    }
    bars_.clear();
}

// Increments first: a counter at 7 hands out 8 and stays at 8. Without a counter the result is 0,
// the same value AddStaff takes as a request for a fresh id.
std::uint32_t CSystemManager::NextId() { return idCounter_ ? ++*idCounter_ : 0; }

CScore* CSystemManager::GetScore() const { return part_ ? part_->GetScore() : nullptr; }

void CSystemManager::SetMarkedAll(bool marked) {
    for (CSystem* bar : bars_)
        if (bar) bar->SetMarked(marked);
    for (CStaff* staff : staves_)
        if (staff) staff->SetMarked(marked);
}

// RememberSelection runs on all bars and staves even once a marked one is found; only the IsMarked
// query is skipped then. The result tells whether a bar or staff is marked.
bool CSystemManager::RememberSelectionAll() {
    bool any = false;
    for (CSystem* bar : bars_) {
        if (!bar) continue;
        bar->RememberSelection();
        any = any || bar->IsMarked();
    }
    for (CStaff* staff : staves_) {
        if (!staff) continue;
        staff->RememberSelection();
        any = any || staff->IsMarked();
    }
    return any;
}

// A bar contributes only its end barline, since that is also the start barline of the bar after
// it. The first bar's start barline has no bar before it and is added at the end, so shared
// barlines enter the list once.
void CSystemManager::CollectObjects(ObjectList& list) {
    for (CSystem* bar : bars_) {
        if (!bar) continue;
        bar->CollectObjects(list);
        if (CBarlineChunk* end = bar->GetEndBarline()) end->CollectObjects(list);
    }
    for (CStaff* staff : staves_)
        if (staff) staff->CollectObjects(list);
    if (CSystem* first = GetFirstSystem())
        if (CBarlineChunk* start = first->GetStartBarline()) start->CollectObjects(list);
}

// ---------------------------------------------------------------- lookups

CSystem* CSystemManager::GetSystem(int index) const {
    // An index out of range gives null instead of failing. Callers lean on this: GetSystem(at - 1)
    // for the first bar and GetSystem(at + 1) for the last simply mean "no neighbour".
    return index >= 0 && index < GetSystemCount() ? bars_[std::size_t(index)] : nullptr;
}

CStaff* CSystemManager::GetStaff(int index) const {
    return index >= 0 && index < GetStaffCount() ? staves_[std::size_t(index)] : nullptr;
}

CStaff* CSystemManager::GetFirstStaff(bool shownOnly) const {
    CStaff* staff = GetStaff(0);
    while (shownOnly && staff && !staff->HasMeasureShownInLine()) staff = staff->GetNext();
    return staff;
}

CMeasure* CSystemManager::GetFirstMeasure(bool shownOnly) const {
    CStaff* staff = GetStaff(0);
    CMeasure* measure = staff ? staff->GetFirstMeasure() : nullptr;
    // Only the first bar is searched: when the top measure is hidden, the search goes down through
    // the staves below it, not on to later bars.
    if (shownOnly && measure && !measure->IsShownInLine()) measure = measure->GetMeasureBelow(true);
    return measure;
}

int CSystemManager::IndexOfSystem(const CSystem* bar) const {
    if (!bar) return kNotFound;
    // The bar's own index is right unless the grid is changing.
    const int stored = bar->GetStoredIndex();
    // The stored index counts only if that slot really holds this bar. A stale one falls through
    // to the linear search, so the answer is right even between an insertion and the renumbering
    // after it.
    if (stored >= 0 && stored < GetSystemCount() && bars_[std::size_t(stored)] == bar) return stored;
    auto it = std::find(bars_.begin(), bars_.end(), bar);
    return it == bars_.end() ? kNotFound : int(it - bars_.begin());
}

int CSystemManager::IndexOfStaff(const CStaff* staff) const {
    if (!staff) return kNotFound;
    auto it = std::find(staves_.begin(), staves_.end(), staff);
    return it == staves_.end() ? kNotFound : int(it - staves_.begin());
}

int CSystemManager::CountNormalStaves() const {
    return int(std::count_if(staves_.begin(), staves_.end(),
                             [](const CStaff* s) { return s && s->GetOssiaKind() == CStaff::kNormal; }));
}

// Counts the normal staves above the given one. In a grid of normal, ossia, normal, the third
// staff gives 1. An ossia, a null or a staff from another grid gives kNotFound.
int CSystemManager::IndexAmongNormalStaves(const CStaff* staff) const {
    if (!staff || staff->GetOssiaKind() != CStaff::kNormal) return kNotFound;
    int n = 0;
    for (const CStaff* s : staves_) {
        if (s == staff) return n;
        if (s && s->GetOssiaKind() == CStaff::kNormal) ++n;
    }
    return kNotFound;
}

// The inverse of IndexAmongNormalStaves: for normal, ossia, normal, n = 1 returns the third staff
// and sets the index to 2. If there is no such staff, a negative n included, the index becomes the
// staff count, one past the end, so test the returned pointer before using it.
CStaff* CSystemManager::GetNormalStaff(int n, int* index) const {
    int seen = 0;
    for (int i = 0; i < GetStaffCount(); ++i) {
        CStaff* staff = staves_[std::size_t(i)];
        if (!staff || staff->GetOssiaKind() != CStaff::kNormal) continue;
        if (seen++ == n) {
            if (index) *index = i;
            return staff;
        }
    }
    if (index) *index = GetStaffCount();
    return nullptr;
}

// On failure the index is set to the bar count, not to kNotFound, so it can't serve as a test for
// a miss. FindStaffById follows the same rule.
CSystem* CSystemManager::FindSystemById(std::uint32_t id, int* index) const {
    for (int i = 0; i < GetSystemCount(); ++i) {
        if (bars_[std::size_t(i)] && bars_[std::size_t(i)]->GetObjectId() == id) {
            if (index) *index = i;
            return bars_[std::size_t(i)];
        }
    }
    if (index) *index = GetSystemCount();
    return nullptr;
}

CStaff* CSystemManager::FindStaffById(std::uint32_t id, int* index) const {
    for (int i = 0; i < GetStaffCount(); ++i) {
        if (staves_[std::size_t(i)] && staves_[std::size_t(i)]->GetObjectId() == id) {
            if (index) *index = i;
            return staves_[std::size_t(i)];
        }
    }
    if (index) *index = GetStaffCount();
    return nullptr;
}

CMeasure* CSystemManager::FindMeasureById(std::uint32_t id) const {
    for (CSystem* bar : bars_)
        if (CMeasure* measure = bar ? bar->FindMeasureById(id) : nullptr) return measure;
    return nullptr;
}

// Barlines have no list of their own here and are reached through the bars. Both sides are checked
// because the first bar's start barline is no bar's end barline.
CBarlineChunk* CSystemManager::FindBarline(std::uint32_t id) const {
    for (CSystem* bar : bars_) {
        if (!bar) continue;
        if (bar->GetStartBarline() && bar->GetStartBarline()->GetObjectId() == id)
            return bar->GetStartBarline();
        if (bar->GetEndBarline() && bar->GetEndBarline()->GetObjectId() == id) return bar->GetEndBarline();
    }
    return nullptr;
}

CScoreObject* CSystemManager::FindLongChunkById(std::uint32_t id) const {
    for (CStaff* staff : staves_)
        if (CScoreObject* data = staff ? staff->FindLongChunkById(id) : nullptr) return data;
    return nullptr;
}

// Adds up in 64 bits and clamps at the end, so a very long part gives the largest 32-bit value
// instead of wrapping round to a negative width. The two extra parameters are taken from the first
// bar alone.
std::int32_t CSystemManager::GetBarsTotalWidth() const {
    std::int64_t sum = 0;
    for (CSystem* bar : bars_)
        if (bar) sum += bar->GetNominalWidth();
    if (CSystem* first = GetFirstSystem())
        sum += std::int64_t(first->GetParamValue(1)) + first->GetParamValue(2);
    return std::int32_t(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The caller's table must have room for 400 ints: 100 staves with four entries apiece. Staff 2,
// voice 1 lands at 4 * 2 + 1 = 9. Rows count all staves, ossias and empty slots included, and
// staves past the hundredth are dropped.
void CSystemManager::GetVoiceUsageTable(int* table) const {
    std::fill(table, table + 400, 0);
    const std::size_t staves = std::min<std::size_t>(staves_.size(), 100);
    for (std::size_t i = 0; i < staves; ++i)
        for (int v = 0; v < CStaff::kVoices; ++v)
            table[4 * i + std::size_t(v)] = staves_[i] && staves_[i]->UsesVoice(v) ? 1 : 0;
}

// Here n counts normal staves only, unlike the rows of GetVoiceUsageTable. Only the voice bits are
// set or cleared, so other bits the caller keeps in a mask survive; voice 2, for instance, touches
// just the bit of value 4. Where there is no nth normal staff, its voice bits are cleared.
void CSystemManager::GetVoiceUsage(std::uint16_t* masks, int count) const {
    for (int n = 0; n < count; ++n) {
        const CStaff* staff = GetNormalStaff(n);
        for (int v = 0; v < CStaff::kVoices; ++v) {
            const std::uint16_t bit = std::uint16_t(1u << v);
            if (staff && staff->UsesVoice(v))
                masks[n] = std::uint16_t(masks[n] | bit);
            else
                masks[n] = std::uint16_t(masks[n] & ~bit);
        }
    }
}

// ---------------------------------------------------------------- building without undo

void CSystemManager::Init(CPart* part, int staffCount, int barCount) {
    // Makes empty slots for SetStaffAt and SetSystemAt to fill. The manager must hold nothing yet,
    // because assign overwrites the old pointers without deleting what they point to. Negative
    // counts are taken as zero.
    part_ = part;
    staves_.assign(std::size_t(std::max(staffCount, 0)), nullptr);
    bars_.assign(std::size_t(std::max(barCount, 0)), nullptr);
}

// Slots may be filled in any order. With three slots, index 5 grows the list to six and leaves 3
// and 4 null, which is why the loops over staves test for null. A staff already in the slot is
// replaced but not deleted.
void CSystemManager::SetStaffAt(int index, CStaff* staff) {
    if (index < 0) return;
    if (index >= GetStaffCount()) staves_.resize(std::size_t(index) + 1, nullptr);
    staves_[std::size_t(index)] = staff;
    if (staff) {
        staff->SetGrid(this);
        staff->SetIndex(index);
    }
}

void CSystemManager::SetSystemAt(int index, CSystem* bar) {
    if (index < 0) return;
    if (index >= GetSystemCount()) bars_.resize(std::size_t(index) + 1, nullptr);
    bars_[std::size_t(index)] = bar;
    if (bar) {
        bar->SetGrid(this);
        bar->SetIndex(index);
    }
}

void CSystemManager::RenumberStaves() {
    for (std::size_t i = 0; i < staves_.size(); ++i)
        if (staves_[i]) staves_[i]->SetIndex(int(i));
}

void CSystemManager::RenumberBarIndexes() {
    for (std::size_t i = 0; i < bars_.size(); ++i)
        if (bars_[i]) bars_[i]->SetIndex(int(i));
}

// Bars keep their measures by staff position, so after staves are added or removed the bars must
// put their slots into the new staff order, or GetMeasure(s) would answer for the wrong staff.
void CSystemManager::ResyncMeasureSlots() {
    for (CSystem* bar : bars_)
        if (bar) bar->ReorderMeasures(staves_);
}

CBarlineChunk* CSystemManager::NewBarline(std::uint32_t id, int kind) {
    return new CBarlineChunk(id, part_, kind);
}

// The staff has to come first: InsertSystemAt hands the current staff list to the new bar, which
// would otherwise start without a row. As the grid is empty, the bar gets two new barlines.
void CSystemManager::InitWithOneStaffAndBar(CPart* part) {
    part_ = part;
    AddStaff(0, CStaff::kNormal, 0);
    InsertSystemAt(0, 100, CBarlineChunk::kSingle);
    RenumberBars();
    RelinkAllStaves();
}

// Builds the same one-by-one grid with ids chosen by the caller instead of drawn from the counter.
// The exception is a staff id of 0, which AddStaff replaces by a new one.
void CSystemManager::InitFromTemplate(CPart* part, std::uint32_t staffId, std::uint32_t barId,
                                      std::uint32_t measureId, std::uint32_t startBarlineId,
                                      std::uint32_t endBarlineId) {
    part_ = part;
    AddStaff(staffId, CStaff::kNormal, 0);
    AppendSystem(barId, measureId, startBarlineId, endBarlineId);
    RenumberBars();
    RelinkAllStaves();
}

// An index outside the list, negative ones included, appends the staff. The staff is told the bar
// count so that it can match the existing columns, but no measures are made here: the caller has
// to fill them in, as AppendGrid and CreateMissingMeasuresForStaff do.
CStaff* CSystemManager::AddStaff(std::uint32_t id, int ossiaKind, int index) {
    if (id == 0) id = NextId();
    int at = index;
    if (index >= 0 && index < GetStaffCount()) {
        staves_.insert(staves_.begin() + index, nullptr);
    } else {
        at = GetStaffCount();
        staves_.push_back(nullptr);
    }
    auto* staff = new CStaff(id);
    staves_[std::size_t(at)] = staff;
    staff->AttachToGrid(this, at, GetSystemCount());
    staff->SetOssiaKind(ossiaKind);
    // Staff indexes are put right before the bars reorder their slots, and the MIDI track is asked
    // for only after that, when the staff already stands at its final position.
    RenumberStaves();
    ResyncMeasureSlots();
    if (CMidiSyncObject* midiPart = part_ ? part_->GetPeer() : nullptr)
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->CreateMidiTrackForStaff(staff, midiPart);
    return staff;
}

// The staff's slot is nulled at first and closed up only after the staff is deleted, so the other
// staves keep their positions while measures are being detached. The erase at the end removes all
// null slots, not just this one.
void CSystemManager::RemoveStaff(CStaff* staff) {
    const int index = IndexOfStaff(staff);
    if (index == kNotFound) return;
    staves_[std::size_t(index)] = nullptr;
    // Its measures leave the bars and the staff (which must not see them again) and go.
    for (CSystem* bar : bars_) {
        if (!bar) continue;
        // Walks a copy of the measure list, because detaching a measure may change the bar's own
        // list during the loop.
        for (CMeasure* measure : std::vector<CMeasure*>(bar->GetMeasures()))
            if (measure && measure->GetStaff() == static_cast<ly::IMeasureStaff*>(staff))
                measure->Detach(nullptr);
    }
    // Its MIDI track goes with it.
    if (CMidiSyncObject* track = staff->GetPeer())
        if (ly::IScoreMidiLink* link = ly::GetService<ly::ScoreMidiLinkService>()) link->RemoveTrack(track);
    delete staff;
    staves_.erase(std::remove(staves_.begin(), staves_.end(), nullptr), staves_.end());
    RenumberStaves();
    ResyncMeasureSlots();
}

// Fits only the first bar of a grid: the measure goes into slot 0 of the top staff, and both
// barlines are new instead of one being shared with a bar before. Use InsertSystemAt or AddSystem
// for later bars.
CSystem* CSystemManager::AppendSystem(std::uint32_t barId, std::uint32_t measureId,
                                      std::uint32_t startBarlineId, std::uint32_t endBarlineId) {
    auto* bar = new CSystem(barId, 0, this, GetSystemCount());
    bars_.push_back(bar);
    bar->SetWidth(CSystem::kDefaultWidth);
    if (CStaff* staff = GetStaff(0)) {
        auto* measure = new CMeasure(measureId);
        measure->SetBarAndShown(bar, true);
        measure->SetStaff(staff);
        bar->SetMeasureAt(0, measure);
        // A staff added while there were no bars has no measure slots yet, so one is made before
        // the measure is put in.
        if (staff->GetMeasureCount() == 0) staff->ResizeMeasures(1);
        staff->SetMeasureAt(0, measure);
    }
    NewBarline(startBarlineId, CBarlineChunk::kSingle)->AttachToBar(bar, true);
    NewBarline(endBarlineId, CBarlineChunk::kSingle)->AttachToBar(bar, false);
    RenumberBars();
    MakeMidiColumn(bar);
    return bar;
}

// An index out of range appends. Inserting N between A and B leaves the old A/B barline between A
// and N and puts a new one between N and B. Without a bar before it, N gets a new start barline;
// without one after it, a new end barline.
CSystem* CSystemManager::InsertSystemAt(int index, std::int32_t width, int barlineKind) {
    const int at = index >= 0 && index < GetSystemCount() ? index : GetSystemCount();
    auto* bar = new CSystem(NextId(), 0, this, at);
    bars_.insert(bars_.begin() + at, bar);
    RenumberBarIndexes();
    bar->InitBar(this, staves_, at, width);
    bar->SetWidth(width);
    CSystem* prev = GetSystem(at - 1);
    CSystem* next = GetSystem(at + 1);
    CBarlineChunk* shared = prev ? prev->GetEndBarline() : nullptr;
    if (shared)
        shared->AttachToBar(bar, true);
    else
        NewBarline(NextId(), barlineKind)->AttachToBar(bar, true);
    if (!next) {
        NewBarline(NextId(), barlineKind)->AttachToBar(bar, false);
    } else if (!prev && next->GetStartBarline()) {
        // Before the first bar: the former first bar's start barline ends the new bar, so that no
        // barline is left without a bar.
        next->GetStartBarline()->AttachToBar(bar, false);
    } else {
        CBarlineChunk* end = NewBarline(NextId(), barlineKind);
        end->AttachToBar(next, true);
        end->AttachToBar(bar, false);
    }
    RenumberBars();
    // The new bar joins the time signature of the bar before it. The MIDI column is made last,
    // when the bar has its barlines, its number and its time signature.
    if (prev) CarryTimeSignatureInto(bar);
    MakeMidiColumn(bar);
    return bar;
}

// Adds the column without measures: staves only get a null slot at the new position, which
// InsertSystem then fills with one COpMeasureCreate per staff. An empty grid is refused, because
// each case below needs a neighbour to share a barline with.
CSystem* CSystemManager::AddSystem(std::uint32_t barId, std::uint32_t barlineId, int index,
                                   bool newBarlineBefore) {
    if (GetSystemCount() == 0) return nullptr;
    const int at = index >= 0 && index < GetSystemCount() ? index : GetSystemCount();
    auto* bar = new CSystem(barId, GetStaffCount(), this, at);
    bars_.insert(bars_.begin() + at, bar);
    RenumberBarIndexes();
    for (CStaff* staff : staves_)
        if (staff) staff->InsertMeasureAt(at, nullptr);
    CSystem* prev = GetSystem(at - 1);
    CSystem* next = GetSystem(at + 1);
    // Exactly one barline is new, and newBarlineBefore says on which side. Inserting N between A
    // and B with false keeps the old barline between A and N and puts the new one between N and B;
    // with true it is the other way round. At index 0 the flag has no effect: the old start
    // barline ends the new bar.
    CBarlineChunk* barline = NewBarline(barlineId, CBarlineChunk::kSingle);
    // Each barline first takes the new bar, so that the release from its former bar keeps it.
    if (at > 0 && !newBarlineBefore) {
        if (CBarlineChunk* shared = prev->GetEndBarline()) shared->AttachToBar(bar, true);
        barline->AttachToBar(bar, false);
        if (next) barline->AttachToBar(next, true);
    } else if (next) {
        if (CBarlineChunk* shared = next->GetStartBarline()) shared->AttachToBar(bar, false);
        barline->AttachToBar(bar, true);
        if (prev) barline->AttachToBar(prev, false);
    } else {
        // Appending with the new barline in front: the barline that ended the part moves on to end
        // the new bar, so the part still closes with the same barline, and the new one takes its
        // former place.
        if (CBarlineChunk* shared = prev->GetEndBarline()) shared->AttachToBar(bar, false);
        barline->AttachToBar(bar, true);
        barline->AttachToBar(prev, false);
    }
    RenumberBars();
    if (prev) CarryTimeSignatureInto(bar);
    MakeMidiColumn(bar);
    return bar;
}

// Does nothing for a part without a MIDI counterpart or when no builder is available, so callers
// needn't check for either.
void CSystemManager::MakeMidiColumn(CSystem* bar) {
    CMidiSyncObject* midiPart = part_ ? part_->GetPeer() : nullptr;
    if (!midiPart || !bar) return;
    if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
        builder->CreateMidiSystemForScoreSystem(bar, midiPart);
}

// Takes the bar out of the grid without deleting it; its measures stay in it and the caller is
// left holding it. With bars A, B, C, detaching B with keepEndBarline true drops the A/B barline
// and makes the B/C one the end of A. With false, the B/C barline goes and the A/B one becomes the
// start of C.
void CSystemManager::DetachSystem(CSystem* bar, bool keepEndBarline, ObjectList* released) {
    const int index = IndexOfSystem(bar);
    if (index == kNotFound) return;
    // Its MIDI column goes with it.
    if (bar->GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) builder->RemoveMidiSystem(bar);
    CSystem* prev = GetSystem(index - 1);
    CSystem* next = GetSystem(index + 1);
    // The barline given away passes to the neighbour; the other one leaves with the bar.
    CSystem* neighbour = keepEndBarline ? prev : next;
    CBarlineChunk* going = keepEndBarline ? bar->GetStartBarline() : bar->GetEndBarline();
    CBarlineChunk* kept = keepEndBarline ? bar->GetEndBarline() : bar->GetStartBarline();
    if (going) {
        if (neighbour) going->Release(neighbour, released);
        bar->ReleaseBarline(keepEndBarline, released);
    }
    // The bar's link to the kept barline and the barline's link back are both cut before it is
    // attached to the neighbour, otherwise the detached bar would still point at a barline now
    // used elsewhere. With no neighbour on that side, the kept barline is released as well.
    bar->LinkBarline(!keepEndBarline, nullptr);
    if (kept) {
        (keepEndBarline ? kept->SetBarBefore(nullptr) : kept->SetBarAfter(nullptr));
        if (neighbour)
            kept->AttachToBar(neighbour, !keepEndBarline);
        else
            kept->Release(nullptr, released);
    }
    // The column is erased from the bar list and from the staves at the same index, so that slot b
    // of a staff still belongs to bar b.
    bars_.erase(bars_.begin() + index);
    for (CStaff* staff : staves_)
        if (staff) staff->EraseMeasureSlot(index);
    // The bar's measures leave the staves with it.
    for (CMeasure* measure : bar->GetMeasures())
        if (measure) measure->SetStaff(nullptr);
    bar->SetGrid(nullptr);
    // An index of -1 makes IndexOfSystem skip its shortcut if the bar is looked up while detached.
    bar->SetIndex(-1);
    RenumberBars();
}

void CSystemManager::SwapStaffMeasures(CStaff* staffA, int barIndexA, CStaff* staffB, int barIndexB) {
    CSystem* barA = GetSystem(barIndexA);
    CSystem* barB = GetSystem(barIndexB);
    const int a = IndexOfStaff(staffA);
    const int b = IndexOfStaff(staffB);
    if (!barA || !barB || a == kNotFound || b == kNotFound) return;
    // Both measures are taken out before either is put back, so neither overwrites the other, even
    // within one bar or one staff. An empty slot swaps like a measure and arrives as null on the
    // other side.
    CMeasure* measureA = barA->TakeMeasureAt(a);
    CMeasure* measureB = barB->TakeMeasureAt(b);
    barA->SetMeasureAt(a, measureB);
    barB->SetMeasureAt(b, measureA);
    staffA->SetMeasureAt(barIndexA, measureB);
    staffB->SetMeasureAt(barIndexB, measureA);
    if (measureB) measureB->SetStaff(staffA);
    if (measureA) measureA->SetStaff(staffB);
    // Their MIDI measures are made again in the tracks of their new staves.
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    if (!builder) return;
    // Both old MIDI measures are removed before either new one is made, as the two may trade
    // places in the same tracks. A new one is made only where the bar has a MIDI column and the
    // staff a track.
    for (CMeasure* measure : {measureA, measureB})
        if (measure && measure->GetPeer()) builder->RemoveMidiMeasure(measure);
    for (CMeasure* measure : {measureA, measureB}) {
        CSystem* bar = measure ? CSystem::OfMeasure(measure) : nullptr;
        auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
        if (bar && bar->GetMidiSystem() && staff && staff->GetMidiTrack())
            builder->CreateMidiMeasureForScoreMeasure(measure, bar->GetMidiSystem());
    }
}

// Joins another part's bars to the end of this one. The steps depend on each other: pair the
// staves, give each side the staves it lacks, move the bars, then move the measures and long
// symbols from partner to partner. Afterwards the other grid has no bars, while its staves remain
// its own. Staff slots must not be null in either grid, since the pairing reads them directly.
void CSystemManager::AppendGrid(CSystemManager& other, bool matchFromEnd) {
    auto matches = [](const CStaff* x, const CStaff* y) {
        return x->GetOssiaKind() == y->GetOssiaKind() && x->HasPercussionClef() == y->HasPercussionClef();
    };
    using Pair = std::pair<CStaff*, CStaff*>;
    // Each pair is one row of the joined grid, and null marks the side that lacks the staff.
    // Normal, ossia against normal, normal gives three rows: the first shared, the second only
    // here, the third only there.
    std::deque<Pair> pairs;
    const std::vector<CStaff*> mine(staves_);
    const std::vector<CStaff*> theirs(other.staves_);
    if (!matchFromEnd) {
        std::size_t i = 0, j = 0;
        while (i < mine.size() && j < theirs.size()) {
            if (matches(mine[i], theirs[j])) {
                pairs.emplace_back(mine[i], theirs[j]);
            } else {
                pairs.emplace_back(mine[i], nullptr);
                pairs.emplace_back(nullptr, theirs[j]);
            }
            ++i, ++j;
        }
        for (; i < mine.size(); ++i) pairs.emplace_back(mine[i], nullptr);
        for (; j < theirs.size(); ++j) pairs.emplace_back(nullptr, theirs[j]);
    } else {
        // Pairing from the bottom decides where surplus staves end up: two normal staves against
        // three leave the other grid's top staff unmatched, where pairing from the top would leave
        // its bottom one. Pairs are put in at the front, so the rows still come out in order from
        // top to bottom.
        std::size_t i = mine.size(), j = theirs.size();
        while (i > 0 && j > 0) {
            --i, --j;
            if (matches(mine[i], theirs[j])) {
                pairs.emplace_front(mine[i], theirs[j]);
            } else {
                pairs.emplace_front(mine[i], nullptr);
                pairs.emplace_front(nullptr, theirs[j]);
            }
        }
        while (i > 0) pairs.emplace_front(mine[--i], nullptr);
        while (j > 0) pairs.emplace_front(nullptr, theirs[--j]);
    }

    // Each side gets the staves it lacks, with measures in its existing bars. Those bars' systems
    // never showed the staff: its measures there stay hidden, like any a page leaves unused.
    auto fill = [](CSystemManager& grid, CStaff* like, int position) {
        CStaff* staff = grid.AddStaff(0, like->GetOssiaKind(), position);
        for (int b = 0; b < grid.GetSystemCount(); ++b) {
            CSystem* bar = grid.GetSystem(b);
            auto* measure = new CMeasure(grid.NextId());
            measure->SetBarAndShown(bar, false);
            measure->SetStaff(staff);
            bar->SetMeasureAt(staff->GetIndex(), measure);
            staff->SetMeasureAt(b, measure);
        }
        return staff;
    };
    // Rows must be completed from top to bottom. Once rows 0 to p - 1 exist on both sides, p is
    // the right insert position in whichever grid lacks the staff. After the loop, partners have
    // the same index in both grids.
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        if (!pairs[p].first) pairs[p].first = fill(*this, pairs[p].second, int(p));
        if (!pairs[p].second) pairs[p].second = fill(other, pairs[p].first, int(p));
    }

    // The other grid's bars move here; the two barlines at the join become one.
    const int firstMoved = GetSystemCount();
    CBarlineChunk* join = GetLastSystem() ? GetLastSystem()->GetEndBarline() : nullptr;
    for (CSystem* bar : other.bars_) {
        bars_.push_back(bar);
        bar->SetGrid(this);
    }
    // Ownership of the bars has passed to this grid; emptying the list keeps the other manager's
    // destructor from deleting them.
    other.bars_.clear();
    CSystem* firstOther = GetSystem(firstMoved);
    if (join && firstOther) {
        CBarlineChunk* theirStart = firstOther->GetStartBarline();
        if (theirStart && theirStart != join) {
            // The end barline here survives: it takes in what the other part's first barline holds
            // before that one is released, and then becomes the start of the first moved bar.
            join->MergeFrom(*theirStart);
            firstOther->ReleaseBarline(true, nullptr);
        }
        join->AttachToBar(firstOther, true);
    }
    for (CSystem* bar : bars_)
        if (CBarlineChunk* end = bar->GetEndBarline()) end->SetPart(part_);
    if (CSystem* first = GetFirstSystem())
        if (first->GetStartBarline()) first->GetStartBarline()->SetPart(part_);
    RenumberBars();

    // Each staff here takes over the measures and long symbols of its partner.
    for (const Pair& pair : pairs) {
        CStaff* mineStaff = pair.first;
        CStaff* theirStaff = pair.second;
        // Measures are added at the end in bar order, the same order in which the bars were moved.
        // If there were three bars here, the partner's measure 0 goes to slot 3, under its own
        // bar.
        for (CMeasure* measure : theirStaff->GetMeasures()) {
            mineStaff->InsertMeasureAt(mineStaff->GetMeasureCount(), measure);
        }
        // The partner must let go of its measures, which now stand in the staff here.
        theirStaff->ResizeMeasures(0);
        for (CScoreObject* data : std::vector<CScoreObject*>(theirStaff->GetLongChunks())) {
            theirStaff->RemoveLongChunk(data);
            mineStaff->AddLongChunk(data);
        }
    }
    // The moved bars hold their measures in the order of the other grid's staves.
    for (int b = firstMoved; b < GetSystemCount(); ++b) {
        CSystem* bar = GetSystem(b);
        // All measures are taken out under their old staff index and collected by the index of the
        // staff here, and only then are the slots emptied and refilled, so no measure is
        // overwritten before it has been read.
        std::vector<CMeasure*> slots(staves_.size(), nullptr);
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const int from = other.IndexOfStaff(pairs[p].second);
            CMeasure* measure = from == kNotFound ? nullptr : bar->TakeMeasureAt(from);
            slots[std::size_t(IndexOfStaff(pairs[p].first))] = measure;
        }
        bar->ResizeMeasures(0);
        for (std::size_t s = 0; s < slots.size(); ++s) bar->SetMeasureAt(int(s), slots[s]);
    }
    RelinkAllStaves();
    // A linked part's MIDI part takes the bars that came and the measures of its new staves.
    CMidiSyncObject* midiPart = part_ ? part_->GetPeer() : nullptr;
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    if (!midiPart || !builder) return;
    for (int b = firstMoved; b < GetSystemCount(); ++b) {
        CSystem* bar = GetSystem(b);
        // A MIDI column a moved bar brings along belongs to its former part, so it is replaced by
        // one made for this part.
        if (bar->GetPeer()) builder->RemoveMidiSystem(bar);
        builder->CreateMidiSystemForScoreSystem(bar, midiPart);
    }
    // Also visits the older bars, because the staves added here gave them new measures. Measures
    // that already have a MIDI counterpart are skipped, so none is made twice.
    for (CSystem* bar : bars_)
        for (CMeasure* measure : bar->GetMeasures())
            if (measure && !measure->GetPeer() && bar->GetMidiSystem())
                builder->CreateMidiMeasureForScoreMeasure(measure, bar->GetMidiSystem());
}

// ---------------------------------------------------------------- undoable grid changes

CSystem* CSystemManager::InsertSystem(CEditTransaction& transaction, int index, bool newBarlineBefore) {
    // The ids are drawn before the operation is added, so the new bar can be found by its id
    // straight afterwards. This relies on Add carrying out the operation at once; if the bar isn't
    // there, nothing more is added and the result is null.
    const std::uint32_t barId = transaction.NextObjectId();
    const std::uint32_t barlineId = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpSystemIns>(part_, barId, barlineId, index, newBarlineBefore));
    CSystem* bar = FindSystemById(barId);
    if (!bar) return nullptr;
    for (CStaff* staff : staves_) {
        if (!staff) continue;
        transaction.Add(std::make_unique<COpMeasureCreate>(staff, bar, transaction.NextObjectId()));
        // The long symbols are refreshed only once the staff has its measure in the new bar,
        // because their span may cross it.
        staff->RefreshLongChunksGeometry();
    }
    return bar;
}

CStaff* CSystemManager::InsertStaffAt(CEditTransaction& transaction, int ossiaKind, int index) {
    const int at = std::clamp(index, 0, GetStaffCount());
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpStaffIns>(part_, at, id, ossiaKind));
    // The position used from here on comes from the lookup, not from the requested index, so the
    // measures go to the row where the staff really stands.
    int found = 0;
    CStaff* staff = FindStaffById(id, &found);
    if (!staff) return nullptr;
    CreateMissingMeasuresForStaff(found, transaction);
    return staff;
}

// Only bars with an empty slot in this row get a measure, so a second call adds nothing.
void CSystemManager::CreateMissingMeasuresForStaff(int staffIndex, CEditTransaction& transaction) {
    CStaff* staff = GetStaff(staffIndex);
    if (!staff) return;
    for (CSystem* bar : bars_)
        if (bar && !bar->GetMeasure(staffIndex))
            transaction.Add(std::make_unique<COpMeasureCreate>(staff, bar, transaction.NextObjectId()));
}

CMeasure* CSystemManager::CreateMeasure(int barIndex, int staffIndex, CEditTransaction& transaction) {
    CSystem* bar = GetSystem(barIndex);
    CStaff* staff = GetStaff(staffIndex);
    if (!bar || !staff) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpMeasureCreate>(staff, bar, id));
    return bar->FindMeasureById(id);
}

// Fills a new staff after the pattern of a neighbouring one. Unlike CreateMissingMeasuresForStaff,
// it adds a measure to each bar without looking for one already there, so the staff must still be
// empty. Without a neighbour, or where the neighbour has no measure in a bar, the new measure
// stays plain.
void CSystemManager::CreateMeasuresForNewStaff(CEditTransaction& transaction, std::uint32_t staffId,
                                               const CStaff* neighbour) {
    int index = 0;
    CStaff* staff = FindStaffById(staffId, &index);
    if (!staff) return;
    const int other = neighbour ? IndexOfStaff(neighbour) : kNotFound;
    for (CSystem* bar : bars_) {
        if (!bar) continue;
        const std::uint32_t id = transaction.NextObjectId();
        transaction.Add(std::make_unique<COpMeasureCreate>(staff, bar, id));
        CMeasure* created = bar->FindMeasureById(id);
        const CMeasure* model = other != kNotFound ? bar->GetMeasure(other) : nullptr;
        if (!created || !model) continue;
        const auto [top, bottom, line] = model->GetSpacingFor(*created);
        created->SetSpacing(transaction, top, bottom, line);
        // New measures may already have the right visibility, so an operation is added only where
        // the two differ.
        if (model->IsShown() != created->IsShown())
            transaction.Add(std::make_unique<COpHideMeasure>(created, !model->IsShown()));
        if (model->IsRepeatLast()) transaction.Add(std::make_unique<COpMeasureMakeRepeatLast>(created, true));
    }
    // The neighbour's opening clef is copied only if it really belongs to its first measure and
    // stands at position 0. The new clef gets its own id and takes over only the kind.
    const CMeasure* first = neighbour ? neighbour->GetFirstMeasure() : nullptr;
    const CMeasureChunk* clef = first ? first->GetStartClef() : nullptr;
    const auto* kind = dynamic_cast<const ly::IClefChunk*>(clef);
    ly::INewSymbolFactory* factory = ly::GetService<ly::NewSymbolFactoryService>();
    if (kind && clef->GetMeasure() == first && clef->GetPosition() == 0 && factory &&
        staff->GetFirstMeasure())
        factory->InsertClef(transaction, staff->GetFirstMeasure(), transaction.NextObjectId(),
                            kind->GetClefKind());
}

// The two values lie 50 to either side of 64. Either staff may be null and is then left out.
void CSystemManager::SetPianoPan(CEditTransaction& transaction, CStaff* lower, CStaff* upper) {
    if (lower) lower->SetPanAllVoices(transaction, 14);
    if (upper) upper->SetPanAllVoices(transaction, 114);
}

// Works only with exactly two normal staves. The first opens the group and the second closes it;
// an ossia between them becomes a member, while one above or below only loses its old group bits.
// The remaining bits of the bracketing word are kept.
void CSystemManager::SetTwoStaffBracketing(CEditTransaction& transaction) {
    if (CountNormalStaves() != 2) return;
    int seen = 0;
    for (CStaff* staff : staves_) {
        if (!staff) continue;
        std::uint32_t word =
            staff->GetBracketing() & ~std::uint32_t(ly::kGroupBraceBits | ly::kGroupGrandBits);
        if (staff->GetOssiaKind() == CStaff::kNormal) {
            word |= ly::kGroupGrandMember | (seen == 0 ? ly::kGroupGrandStart : ly::kGroupGrandEnd);
            ++seen;
        } else if (seen == 1) {
            word |= ly::kGroupGrandMember;
        }
        staff->SetBracketing(transaction, std::int32_t(word));
    }
}

// ---------------------------------------------------------------- passes

std::int32_t CSystemManager::RenumberBars() {
    // A barline holds the number of the bar that follows it. Starting at 1 with bars of 1, 4 and 1
    // rests, the first start barline gets 1, the end barlines get 2, 6 and 7, and 7 is returned.
    // Rest counts below 2 count as one bar, and null slots as none. Without a score the numbering
    // starts at 0.
    if (bars_.empty()) return 0;
    std::int32_t n = 0;
    if (CScore* score = part_ ? part_->GetScore() : nullptr)
        n = score->GetPreferenceInt(kFirstBarNumberSetting, 1);
    if (CSystem* first = bars_.front())
        if (first->GetStartBarline()) first->GetStartBarline()->SetBarNumber(n);
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        CSystem* bar = bars_[i];
        if (!bar) continue;
        const std::int32_t rests = bar->GetMultiRestCount();
        // Adding as unsigned makes a huge start number wrap round, where a signed overflow would
        // be undefined.
        n = std::int32_t(std::uint32_t(n) + std::uint32_t(rests >= 2 ? rests : 1));
        if (bar->GetEndBarline()) bar->GetEndBarline()->SetBarNumber(n);
        bar->SetIndex(int(i));
    }
    return n;
}

// The bar is added to the time signature object of the bar before it, so both refer to the same
// one. A bar that already has a time signature is left alone. A null bar, a bar outside the grid
// and the first bar end at the check for prev.
void CSystemManager::CarryTimeSignatureInto(CSystem* bar) {
    const int index = IndexOfSystem(bar);
    CSystem* prev = index == kNotFound ? nullptr : GetSystem(index - 1);
    if (!prev || bar->GetTimeSignatureChunk()) return;
    if (auto* ts = dynamic_cast<ly::ITimeSignatureChunk*>(prev->GetTimeSignatureChunk()))
        ts->AddMeasure(bar, true);
}

// Left to right matters: if only bar 0 has a time signature, bar 1 takes it from bar 0, bar 2 from
// bar 1, and so on through the whole run.
void CSystemManager::CarryTimeSignatures() {
    for (CSystem* bar : bars_)
        if (bar) CarryTimeSignatureInto(bar);
}

// Sets the tempo a bar starts with from the bar before. If bar 0 starts at 120 and its last change
// is to 90, bar 1 gets 90, and bar 2 gets 90 as well if bar 1 has no change. The first bar's own
// tempo is the starting point and is never written.
void CSystemManager::PropagateTempo() {
    for (std::size_t i = 0; i + 1 < bars_.size(); ++i) {
        CSystem* bar = bars_[i];
        CSystem* next = bars_[i + 1];
        if (!bar || !next) continue;
        const ITempoChange* latest = nullptr;
        for (CMeasure* measure : bar->GetMeasures()) {
            if (!measure) continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                const auto* change = dynamic_cast<const ITempoChange*>(chunk);
                // Changes from all staves compete and the latest time wins. The comparison is
                // strict, so of two at the same time the one met first, in the lower staff index,
                // is kept.
                if (change && (!latest || change->GetTime() > latest->GetTime())) latest = change;
            }
        }
        next->SetTempo(latest ? latest->GetQuarterBpm() : bar->GetTempo());
    }
}

namespace {

// Gives 0 for null and for a chunk that isn't a clef, so callers can compare kinds without testing
// first.
int ClefKindOf(const CMeasureChunk* clef) {
    const auto* c = dynamic_cast<const ly::IClefChunk*>(clef);
    return c ? c->GetClefKind() : 0;
}

}  // namespace

// Tidies the clefs at both edges of the pasted bars firstBar to lastBar, both inclusive, staff by
// staff. Staves without a measure just before the paste are skipped, so a paste at the very start
// of the part changes nothing.
void CSystemManager::FixClefsAroundPaste(CEditTransaction& transaction, int firstBar, int lastBar) {
    CSystem* first = GetSystem(firstBar);
    CSystem* last = GetSystem(lastBar);
    if (!first || !last || firstBar > lastBar) return;
    CSystem* before = GetSystem(firstBar - 1);
    CSystem* after = GetSystem(lastBar + 1);
    for (int s = 0; s < GetStaffCount(); ++s) {
        CStaff* staff = staves_[std::size_t(s)];
        CMeasure* head = first->GetMeasure(s);
        CMeasure* tail = last->GetMeasure(s);
        CMeasure* previous = before ? before->GetMeasure(s) : nullptr;
        if (!staff || !head || !tail || !previous) continue;
        // The clef in force before the paste: the one the measure before it ends with.
        CMeasureChunk* inForce = previous->GetEndClef();
        if (!inForce) continue;
        // The kind is stored as a number because deleting and relinking below may change which
        // clef object is in force.
        const int kindBefore = ClefKindOf(inForce);
        CMeasureChunk* own = head->FindStartClef();
        // A pasted opening clef of the kind already in force is redundant. The measure's start and
        // end pointers are cleared before the clef is deleted, so they don't refer to a deleted
        // clef, and relinking then lets the earlier clef run on through the pasted bars.
        if (own && own != inForce && ClefKindOf(own) == kindBefore) {
            if (own == head->GetStartClef()) head->SetStartClef(nullptr);
            if (own == head->GetEndClef()) head->SetEndClef(nullptr);
            own->Delete(transaction);
            staff->RelinkMeasureChain();
        }
        CMeasure* next = after ? after->GetMeasure(s) : nullptr;
        if (!next) continue;
        // Sharing the same object with the last pasted measure means the next measure has no clef
        // of its own and just inherits the pasted one. If the kind was 2 before the paste and the
        // pasted bars end with kind 3, it gets a start clef of kind 2, so the music after the
        // paste keeps its reading. A clef of its own is left as it is.
        CMeasureChunk* carried = next->GetStartClef();
        if (carried && carried == tail->GetEndClef() && ClefKindOf(carried) != kindBefore) {
            next->SetStartClefKind(transaction, kindBefore);
            staff->RelinkMeasureChain();
        }
    }
}

// Needed after bars or measures have been added, moved or joined, since clefs and key signatures
// are handed on from measure to measure along a staff.
void CSystemManager::RelinkAllStaves() {
    for (CStaff* staff : staves_)
        if (staff) {
            staff->RelinkMeasureChain();
            staff->RelinkKeySignatures();
        }
}

void CSystemManager::RecomputeAllTimes() {
    for (CSystem* bar : bars_)
        if (bar) bar->RecomputeTimes();
}

void CSystemManager::RespaceAllBars(CEditTransaction& transaction) {
    for (CSystem* bar : bars_)
        if (bar) bar->Respace(transaction);
}

// One wholly selected measure, on whichever staff, is enough to respace the entire bar. Respace
// stands to the left of the "or" so that it runs for each such bar, even when an earlier one has
// already reported a change.
bool CSystemManager::RespaceSelectedBars(CEditTransaction& transaction) {
    bool any = false;
    for (CSystem* bar : bars_) {
        if (!bar) continue;
        const auto& measures = bar->GetMeasures();
        if (std::any_of(measures.begin(), measures.end(),
                        [](const CMeasure* m) { return m && m->IsWholeSelected(); }))
            any = bar->Respace(transaction) || any;
    }
    return any;
}

// ---------------------------------------------------------------- saving

void CSystemManager::WriteStaffIds(RecordWriter& writer) const {
    // An empty slot is written as 0 instead of being left out, so a staff's place in the list
    // equals its index. WriteSystemIds does the same for bars.
    std::vector<std::uint32_t> ids;
    for (CStaff* staff : staves_) ids.push_back(staff ? staff->GetObjectId() : 0);
    writer.WriteIdList(ids);
}

void CSystemManager::WriteSystemIds(RecordWriter& writer) const {
    std::vector<std::uint32_t> ids;
    for (CSystem* bar : bars_) ids.push_back(bar ? bar->GetObjectId() : 0);
    writer.WriteIdList(ids);
}

void CSystemManager::SaveStaves(RecordWriter& writer, bool markedOnly) {
    for (CStaff* staff : staves_)
        if (staff) staff->SaveRecord(writer, markedOnly);
}

// Writes the opening barline, then each bar followed by its end barline: for two bars, barline,
// bar, barline, bar, barline. Writing only end barlines inside the loop keeps a shared barline
// from being saved twice.
void CSystemManager::SaveSystems(RecordWriter& writer, bool markedOnly) {
    if (bars_.empty()) return;
    if (CBarlineChunk* start = bars_.front() ? bars_.front()->GetStartBarline() : nullptr)
        start->SaveRecord(writer, markedOnly);
    for (CSystem* bar : bars_) {
        if (!bar) continue;
        bar->SaveRecord(writer, markedOnly);
        if (CBarlineChunk* end = bar->GetEndBarline()) end->SaveRecord(writer, markedOnly);
    }
}
