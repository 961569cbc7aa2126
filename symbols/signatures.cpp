/*
 * Holds the values of key and time signatures together with the measures or bars they govern. The
 * link has two sides, a pointer in the measure or bar and a list in the signature, and the add and
 * remove methods keep both in step. Lists are ordered by bar index, because the front entry counts
 * as the signature's beginning; loading appends unsorted and AfterLoad sorts. Keys also know their
 * neighbours, from which the cancelling naturals are worked out. Changes are passed to the MIDI
 * side where it is present. Removing the last entry with discard set destroys the signature.
 */
#include "symbols/signatures.h"

#include <algorithm>
#include <climits>
#include <span>

#include "drawing/editor_seams.h"
#include "drawing/hit_rects.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/performance_seams.h"
#include "score/system.h"
#include "symbols/clef.h"
#include "symbols/hit_parts.h"

namespace {

// A measure without a bar counts as index 0 and so sorts to the front.
int BarIndexOf(const CMeasure* measure) {
    return measure && measure->GetBar() ? measure->GetBar()->GetBarIndex() : 0;
}

void UpdateMidiKey(CMeasure* measure) {
    if (!measure || !measure->GetMidiMeasure()) return;
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        performance->UpdateMidiKeySignature(*measure, measure->GetMidiMeasure());
}

// The bar's MIDI column takes the bar's time signature and the bar's MIDI measures are marked to
// render again; returns the last measure marked (null when none).
CMidiSyncObject* MarkMidiTime(CSystem* bar) {
    if (!bar || !bar->GetMidiSystem()) return nullptr;
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        performance->UpdateMidiSystemTimeSignature(*bar, bar->GetMidiSystem());
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    // The MIDI column has its new time signature by now; without a builder there is just nothing
    // to mark.
    if (!builder) return nullptr;
    CMidiSyncObject* marked = nullptr;
    for (CMeasure* measure : bar->GetMeasures())
        if (measure && measure->GetMidiMeasure()) {
            marked = measure->GetMidiMeasure();
            builder->MarkMeasureChanged(marked);
        }
    return marked;
}

// The bars' MIDI measures render again at once (their notes end with the bar), in one pass.
void UpdateMidiTime(std::span<CSystem* const> bars) {
    // Keeps the last measure marked in the whole span. A bar that marks nothing returns null and
    // must not replace an earlier result, or the flush would be skipped.
    CMidiSyncObject* marked = nullptr;
    for (CSystem* bar : bars)
        if (CMidiSyncObject* m = MarkMidiTime(bar)) marked = m;
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    if (marked && builder) builder->FlushMeasureUpdates(marked);
}

void UpdateMidiTime(CSystem* bar) { UpdateMidiTime(std::span<CSystem* const>(&bar, 1)); }

// The sharp and flat positions by clef group: treble, bass, mezzo-soprano, alto, tenor, percussion.
using Row = std::array<std::int32_t, 7>;
// Entries are steps above the bottom line, in the order the accidentals are added: the first
// treble sharp, F, is 8, the top line. Other clefs shift the treble row and move single signs by
// an octave of 7 steps to stay near the staff. Bass is treble minus 2; alto is minus 1, with the
// fifth sharp raised from 2 to 9.
constexpr Row kSharpRows[6] = {{8, 5, 9, 6, 3, 7, 4}, {6, 3, 7, 4, 1, 5, 2}, {5, 2, 6, 3, 7, 4, 8},
                               {7, 4, 8, 5, 9, 6, 3}, {2, 6, 3, 7, 4, 8, 5}, {0, 0, 0, 0, 0, 0, 0}};
constexpr Row kFlatRows[6] = {{4, 7, 3, 6, 2, 5, 1}, {2, 5, 1, 4, 0, 3, -1}, {8, 4, 7, 3, 6, 2, 5},
                              {3, 6, 2, 5, 1, 4, 0}, {5, 8, 4, 7, 3, 6, 2},  {0, 0, 0, 0, 0, 0, 0}};

// The result indexes the rows above and must stay within 0 to 5. A kind not listed here gets the
// treble row.
int ClefGroup(int clefKind) {
    switch (CClefChunk::NormaliseKind(clefKind)) {
        case 2:
        case 8:
        case 9:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
            return 4;
        case 10:
            return 5;
        default:
            return 0;
    }
}

// Select and properties accept any tool, as does insert with hidden symbols usable and no tool.
bool AcceptsAny(std::uint32_t extra, std::uint32_t mode, int tool) {
    // A forced tool is accepted in whatever mode is set.
    return (extra & ly::kToolForce) || (mode & (ly::kEditModeSelect | ly::kEditModeProperties)) ||
           ((mode & ly::kEditModeInsert) && (mode & ly::kEditModeHiddenUsable) && tool == 0);
}

}  // namespace

// ---------------------------------------------------------------- key signature

CKeySignatureChunk::CKeySignatureChunk(std::uint32_t id) : CChunk(tags::kKeySignature, id) {}

CKeySignatureChunk::~CKeySignatureChunk() {
    // Neighbours let go of this key only if they still point to it. They are not joined to each
    // other here; the delete operation has the staff relink afterwards.
    if (previousKey_ && previousKey_->nextKey_ == this) previousKey_->nextKey_ = nullptr;
    if (nextKey_ && nextKey_->previousKey_ == this) nextKey_->previousKey_ = nullptr;
    std::vector<CMeasure*> measures;
    measures.swap(measures_);
    for (CMeasure* measure : measures) {
        // A measure that has taken another key in the meantime keeps it.
        if (measure->GetKeySignatureChunk() != this) continue;
        measure->SetKeySignatureChunk(nullptr);
        UpdateMidiKey(measure);
    }
}

void CKeySignatureChunk::Set(int count, int kind, bool showCourtesy) {
    count_ = std::uint8_t(std::clamp(count, 0, kMaxCount));
    kind_ = std::uint8_t(kind);
    courtesy_ = showCourtesy ? 1 : 0;
    // Tells the MIDI side about the first measure, where the key begins; a key without measures
    // has nothing to update.
    UpdateMidiKey(GetFirstMeasure());
}

const std::array<std::int32_t, 7>& CKeySignatureChunk::Positions(int clefKind, bool flats) {
    const int group = ClefGroup(clefKind);
    return flats ? kFlatRows[group] : kSharpRows[group];
}

// Counts the signs of the previous key to cancel and where in its order they start. From four
// sharps to two gives count 2 and first 2, the third and fourth sharp. From two to four gives
// count 0. From three flats to one sharp cancels all three, starting at 0.
void CKeySignatureChunk::GetNaturals(int& count, int& first) const {
    count = first = 0;
    if (!previousKey_) return;
    if (previousKey_->IsSharps() == IsSharps()) {
        count = std::max(previousKey_->count_ - count_, 0);
        first = count_;
    } else {
        count = previousKey_->count_;
    }
}

// Sharps count upwards and flats downwards, as in a MIDI key signature event: three flats give -3.
int CKeySignatureChunk::GetMidiKey() const { return IsSharps() ? count_ : -count_; }

// The stable sort keeps measures of the same bar in their present order.
void CKeySignatureChunk::SortMeasures() {
    auto less = [](const CMeasure* a, const CMeasure* b) { return BarIndexOf(a) < BarIndexOf(b); };
    if (!std::is_sorted(measures_.begin(), measures_.end(), less))
        std::stable_sort(measures_.begin(), measures_.end(), less);
}

void CKeySignatureChunk::AddMeasure(CMeasure* measure) {
    if (!measure) return;
    measure->SetKeySignatureChunk(this);
    if (std::find(measures_.begin(), measures_.end(), measure) == measures_.end())
        measures_.push_back(measure);
    SortMeasures();
    UpdateMidiKey(measure);
}

void CKeySignatureChunk::RemoveMeasure(CMeasure* measure, bool discard, std::vector<CScoreObject*>* removed) {
    if (measure && measure->GetKeySignatureChunk() == this) measure->SetKeySignatureChunk(nullptr);
    measures_.erase(std::remove(measures_.begin(), measures_.end(), measure), measures_.end());
    SortMeasures();
    UpdateMidiKey(measure);
    // With discard set, an empty list is enough to destroy the key, even if the measure was not in
    // it. The caller must not use the key after such a call; the entry in removed tells which
    // object went.
    if (!discard || !measures_.empty()) return;
    if (removed) removed->push_back(this);
    delete this;
}

// Fills the list alone: the measure's pointer, the order and MIDI are left untouched.
void CKeySignatureChunk::AppendLoadedMeasure(CMeasure* measure) {
    if (measure && std::find(measures_.begin(), measures_.end(), measure) == measures_.end())
        measures_.push_back(measure);
}

bool CKeySignatureChunk::IsFirstMeasure(const CMeasure* measure) const {
    return !measures_.empty() && measures_.front() == measure;
}

std::int32_t CKeySignatureChunk::GetWidth(std::int32_t unit, bool withNaturals) const {
    // A repeat of the same key takes no room, and BuildHitRects makes no rectangle for width 0.
    if (withNaturals && previousKey_ && previousKey_->IsSharps() == IsSharps() &&
        previousKey_->count_ == count_)
        return 0;
    int naturals = 0, first = 0;
    if (withNaturals) GetNaturals(naturals, first);
    // With a unit of 10, two sharps after four need two naturals and two sharps: 4 * 10 + 5 = 45.
    return unit * (naturals + count_) + unit / 2;
}

void CKeySignatureChunk::FillAlterations(ly::AccidentalState& state) const {
    static constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
    static constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
    const int* order = IsSharps() ? kSharpOrder : kFlatOrder;
    const int alteration = IsSharps() ? 1 : -1;
    const int count = std::min<int>(count_, kMaxCount);
    // An index is octave * 7 + step, with step 0 for C. Two sharps set F (3) and C (0) to 1 in all
    // eleven octaves. Other entries are left as they are, so the caller decides what they start
    // from.
    for (int i = 0; i < count; ++i)
        for (int octave = 0; octave < 11; ++octave) state[std::size_t(octave * 7 + order[i])] = alteration;
}

void CKeySignatureChunk::SetPreviousKey(ly::IKeySignatureChunk* key) {
    // A key of another class becomes null and counts as no predecessor, which means no naturals.
    previousKey_ = dynamic_cast<CKeySignatureChunk*>(key);
}

void CKeySignatureChunk::SetNextKey(ly::IKeySignatureChunk* key) {
    nextKey_ = dynamic_cast<CKeySignatureChunk*>(key);
}

int CKeySignatureChunk::GetToolId() const {
    if (count_ < 1 || count_ > kMaxCount) return kNoKeyTool;
    // Tools follow the count: three sharps give the first sharp tool plus 2.
    return (IsSharps() ? kFirstSharpTool : kFirstFlatTool) + count_ - 1;
}

bool CKeySignatureChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // One range test serves for all key tools, so their ids must run without foreign ones from the
    // no-key tool to the seventh flat.
    const bool keyTool = tool >= kNoKeyTool && tool <= kFirstFlatTool + 6;
    if (AcceptsAny(extra, mode, tool)) return true;
    if (mode & ly::kEditModeInsert) return keyTool;
    if (mode & ly::kEditModeDeleteGroup) return tool == 0 || keyTool;
    return false;
}

void CKeySignatureChunk::AfterLoad() { SortMeasures(); }

void CKeySignatureChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                       std::vector<std::int32_t>& list, std::uint32_t part, int clefKind) {
    // At the start of a line the key is measured without naturals, so a repeated key still gets
    // its rectangle there.
    const std::int32_t width = GetWidth(unit, !(part & kPartLineStart));
    if (width == 0) return;
    HitRect& rect = ly::TakeHitRect(pool, this, x, 0x87FFF00, x + width, 0x8800900, x, list, part);
    // The clef kind goes with the rectangle, as the same key stands on different steps under
    // different clefs.
    ly::SetHitClefKind(rect, clefKind);
}

void CKeySignatureChunk::LoadBody(RecordReader& reader) {
    CChunk::LoadBody(reader);
    kind_ = reader.ReadU8();
    // Position rows and the alteration order hold seven accidentals.
    count_ = std::uint8_t(std::min<int>(reader.ReadU8(), kMaxCount));
    courtesy_ = reader.ReadU8() != 0 ? 1 : 0;
    SetFlagged(reader.ReadU8() != 0 ? 1 : 0);
}

void CKeySignatureChunk::SaveBody(RecordWriter& writer, bool selection) {
    // LoadBody reads these four bytes in the same order; a change to one needs the other.
    writer.WriteBE(kind_, 1);
    writer.WriteBE(count_, 1);
    writer.WriteBE(courtesy_, 1);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
}

// ---------------------------------------------------------------- time signature

CTimeSignatureChunk::CTimeSignatureChunk(std::uint32_t id) : CChunk(tags::kTimeSignature, id) {}

CTimeSignatureChunk::~CTimeSignatureChunk() {
    std::vector<CSystem*> bars;
    // The list is emptied first, and a bar that already has another signature keeps it.
    bars.swap(bars_);
    for (CSystem* bar : bars)
        if (bar->GetTimeSignatureChunk() == this) bar->SetTimeSignatureChunk(nullptr);
}

void CTimeSignatureChunk::Set(int numerator, int denominator, bool showCourtesy) {
    numerator_ = numerator;
    denominator_ = denominator;
    courtesy_ = showCourtesy ? 1 : 0;
    // Works on a copy, so the update does not depend on bars_ staying unchanged while MIDI code
    // runs.
    const std::vector<CSystem*> bars(bars_);
    UpdateMidiTime(bars);
}

std::int32_t CTimeSignatureChunk::GetBarLength() const {
    // The symbol forms with denominator 0 last a whole note. Otherwise 3 over 4 gives three
    // quarters of one, multiplied in 64 bits and limited to the 32-bit range, as a file may hold
    // any numerator.
    if (denominator_ == 0) return kWholeNote;
    return std::int32_t(
        std::clamp<std::int64_t>(std::int64_t(numerator_) * kWholeNote / denominator_, INT32_MIN, INT32_MAX));
}

std::int32_t CTimeSignatureChunk::GetBeatLength() const {
    // For symbol forms the numerator tells the beat: 4 over 0 gives a quarter, 2 over 0 a half.
    if (denominator_ != 0) return kWholeNote / denominator_;
    // A symbol form without a numerator (0 over 0 from a file) counts as common time.
    return kWholeNote / (numerator_ > 0 ? numerator_ : 4);
}

void CTimeSignatureChunk::GetFraction(int& numerator, int& denominator) const {
    // Writes symbol forms as plain fractions, 2 over 0 as 2/2 and 4 over 0 as 4/4, in keeping with
    // the beat and bar lengths above.
    if (denominator_ == 0 && numerator_ <= 0) {
        numerator = denominator = 4;
        return;
    }
    numerator = numerator_;
    denominator = denominator_ != 0 ? denominator_ : numerator_;
}

void CTimeSignatureChunk::SortBars() {
    auto less = [](const CSystem* a, const CSystem* b) { return a->GetBarIndex() < b->GetBarIndex(); };
    if (!std::is_sorted(bars_.begin(), bars_.end(), less)) std::stable_sort(bars_.begin(), bars_.end(), less);
}

void CTimeSignatureChunk::AddMeasure(CSystem* bar, bool sort) {
    if (!bar) return;
    bar->SetTimeSignatureChunk(this);
    if (std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) {
        // Compared before the bar is appended, when back() is still the former last bar. Adding
        // bars in ascending order thus needs no sorting.
        const bool last = bars_.empty() || bar->GetBarIndex() >= bars_.back()->GetBarIndex();
        bars_.push_back(bar);
        if (sort && !last) SortBars();
    }
    UpdateMidiTime(bar);
}

void CTimeSignatureChunk::RemoveMeasure(CSystem* bar, bool discard, std::vector<CScoreObject*>* removed) {
    if (bar && bar->GetTimeSignatureChunk() == this) bar->SetTimeSignatureChunk(nullptr);
    // Taking a bar out leaves a sorted list sorted.
    if (auto it = std::find(bars_.begin(), bars_.end(), bar); it != bars_.end()) bars_.erase(it);
    UpdateMidiTime(bar);
    // The same rule as for keys: once the last bar is gone with discard set, this object no longer
    // exists on return.
    if (!discard || !bars_.empty()) return;
    if (removed) removed->push_back(this);
    delete this;
}

int CTimeSignatureChunk::GetToolId() const {
    struct Entry {
        int numerator, denominator, tool;
    };
    // Numerator and denominator must both match: 4 over 0 and 4 over 4 have separate tools, and 6
    // over 4 falls through to the general one.
    static constexpr Entry kTools[8] = {{4, 0, 16474}, {2, 0, 16475}, {2, 2, 16476}, {2, 4, 16477},
                                        {3, 4, 16478}, {4, 4, 16479}, {3, 8, 16480}, {6, 8, 16481}};
    for (const Entry& e : kTools)
        if (e.numerator == numerator_ && e.denominator == denominator_) return e.tool;
    return kOtherTool;
}

bool CTimeSignatureChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // These bounds repeat the first and last id of the table in GetToolId and must follow it.
    const bool timeTool = (tool >= 16474 && tool <= 16481) || tool == kOtherTool;
    if (AcceptsAny(extra, mode, tool)) return true;
    if (mode & ly::kEditModeInsert) return timeTool;
    if (mode & ly::kEditModeDeleteGroup) return tool == 0 || timeTool;
    return false;
}

void CTimeSignatureChunk::AfterLoad() { SortBars(); }

void CTimeSignatureChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                        std::vector<std::int32_t>& list, std::uint32_t part) {
    // Two units wide whatever the digits are.
    ly::TakeHitRect(pool, this, x, 0x87FFF00, x + 2 * unit, 0x8800900, x, list, part);
}

void CTimeSignatureChunk::LoadBody(RecordReader& reader) {
    CChunk::LoadBody(reader);
    numerator_ = reader.ReadS32();
    denominator_ = reader.ReadS32();
    courtesy_ = reader.ReadU8() != 0 ? 1 : 0;
    SetFlagged(reader.ReadU8() != 0 ? 1 : 0);
}

void CTimeSignatureChunk::SaveBody(RecordWriter& writer, bool selection) {
    // Written as four bytes with the bit pattern kept, so ReadS32 in LoadBody gets a negative
    // value back as well.
    writer.WriteBE(std::uint32_t(numerator_), 4);
    writer.WriteBE(std::uint32_t(denominator_), 4);
    writer.WriteBE(courtesy_, 1);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
}
