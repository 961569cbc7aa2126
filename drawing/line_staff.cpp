/*
 * Places one staff's measures side by side along a line and keeps the pool indexes of what can be
 * clicked or dragged there. Measures are added first, BuildHitRects then walks them to fill the
 * rectangle lists, and BuildLayoutRecords derives the drag handles from those lists, so the
 * rectangles must exist before the handles. Hit tests, band selection and ossia lookups read the
 * same lists, with x counted from the left edge that UpdateGeometry or SetViewGeometry stores. The
 * records themselves live in score-wide pools that must outlive the row.
 */
#include "drawing/line_staff.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/measure_hits.h"
#include "drawing/page_model_internal.h"
#include "drawing/score_line.h"
#include "operations/properties.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/symbol_seams.h"

using ly::Held;
using ly::KeyOf;

namespace {

// Clef width at staff space D: a full-size clef at the start of a staff row.
std::int32_t ClefWidth(std::int32_t d) { return d * 7 / 2; }

}  // namespace

// A row without a staff starts with the barline membership bit alone, the bit that SetFlags also
// keeps set.
LineStaff::LineStaff(ly::ILayoutStaff* staff, ScoreLine* line, ScorePools& pools)
    : staff_(staff),
      line_(line),
      pools_(&pools),
      flags_((staff ? staff->GetBracketing() : 0u) | ly::kGroupBarlineMember) {}

// The row owns its entries in the shared pools, so they go back here; otherwise they would stay
// taken and point at a dead row.
LineStaff::~LineStaff() {
    InvalidateControllerHandles();
    FreeLayoutRecords();
    FreeHitRects(false);
}

void LineStaff::AddMeasure(CMeasure* measure) {
    if (!measure) return;
    if (measures_.empty()) {
        gapAbove_ = measure->GetParamValue(0);
        gapBelow_ = measure->GetParamValue(1);
        // A distance of 0 or less becomes 1, so the row's line distance is positive once it has a
        // measure.
        lineDistance_ = std::max<std::int32_t>(1, measure->GetParamValue(2));
    }
    measure->SetUnitSpace(lineDistance_);
    measures_.push_back(measure);
}

// Hidden or left-out staves can carry the group's start bit, so the search covers the staves
// between two rows. With this row on staff 4, the row above on staff 1 and the start bit on staff
// 2, the walk visits 4, 3 and 2 and marks this row. If it reaches staff 1 first, the group began
// at or above that row and nothing changes.
void LineStaff::CorrectGroupStart(const ly::ILayoutStaff* above, std::uint32_t member, std::uint32_t start) {
    if (!(flags_ & member) || (flags_ & start)) return;
    // From the row's own staff upwards: the group's start staff before the row above's staff, or
    // no staff above at all, makes this row the start.
    for (const ly::ILayoutStaff* s = above ? staff_ : nullptr;; s = s->GetPrevLayoutStaff()) {
        if (s == above && s) return;  // the row above's own bits are not examined
        if (!s || (s->GetBracketing() & start)) {
            flags_ |= start;
            return;
        }
    }
}

// Mirror of CorrectGroupStart, walking downwards. A null BELOW makes the walk start at null, so a
// member row with nothing under it becomes the end at once.
void LineStaff::CorrectGroupEnd(const ly::ILayoutStaff* below, std::uint32_t member, std::uint32_t end) {
    if (!(flags_ & member) || (flags_ & end)) return;
    for (const ly::ILayoutStaff* s = below ? staff_ : nullptr;; s = s->GetNextLayoutStaff()) {
        if (s == below && s) return;
        if (!s || (s->GetBracketing() & end)) {
            flags_ |= end;
            return;
        }
    }
}

void LineStaff::CorrectGroupFlags(const ly::ILayoutStaff* above, const ly::ILayoutStaff* below) {
    static constexpr std::uint32_t kGroups[3][3] = {
        {ly::kGroupBarlineMember, ly::kGroupBarlineStart, ly::kGroupBarlineEnd},
        {ly::kGroupBraceMember, ly::kGroupBraceStart, ly::kGroupBraceEnd},
        {ly::kGroupGrandMember, ly::kGroupGrandStart, ly::kGroupGrandEnd},
    };
    for (const auto& g : kGroups) {
        CorrectGroupStart(above, g[0], g[1]);
        CorrectGroupEnd(below, g[0], g[2]);
    }
}

bool LineStaff::HasVoice(int voice) const {
    return std::any_of(measures_.begin(), measures_.end(),
                       [&](const CMeasure* m) { return m->HasVoice(voice); });
}

bool LineStaff::AreLyricsShown() const {
    const IPropertiesOwner* settings = pools_->documentSettings;
    // Only "Don't show or print" (1) hides them; a store without the setting shows them.
    return !settings || settings->GetPreferenceInt(kLyricAppearanceSetting) != 1;
}

// Leaves the old geometry in place when the context has no staff record or a zero scale. Only the
// vertical values are scaled: at scale 50 the factor is 2, so a top of 300 becomes 600, while x is
// taken from the record as it is.
void LineStaff::UpdateGeometry(CScoreDrawContext& context) {
    context.SelectStaff(this);
    const ly::StaffRecord* record = context.GetCurrentStaffRecord();
    if (!record || context.GetScale() == 0.0) return;
    const double toUnits = 100.0 / context.GetScale();
    std::int64_t width = 0;
    for (const CMeasure* m : measures_) width += m->GetBarWidth();
    leftX_ = record->x;
    rightX_ = std::int32_t(std::clamp<std::int64_t>(record->x + width, INT32_MIN, INT32_MAX));
    topY_ = std::int32_t(record->top * toUnits);
    // Five lines have four spaces between them, hence lines - 1.
    bottomY_ = std::int32_t((record->top + (record->lines - 1) * record->spacing) * toUnits);
}

// The first pass accepts only points strictly inside a bar. With widths 100 and 200, x = 150 gives
// the second bar at offset 50, but x = 100 is a boundary and gives a bar only with CLAMP. On null,
// OFFSET is left untouched.
CMeasure* LineStaff::MeasureAtOffset(std::int32_t x, std::int32_t& offset, bool clamp) const {
    std::int64_t sum = 0;
    for (CMeasure* m : measures_) {
        const std::int64_t w = m->GetBarWidth();
        if (sum < x && x < sum + w) {
            offset = std::int32_t(x - sum);
            return m;
        }
        sum += w;
    }
    if (!clamp || measures_.empty()) return nullptr;
    // The offset stays negative here, so the caller can still tell how far left of the row the
    // point lies.
    if (x < 0) {
        offset = x;
        return measures_.front();
    }
    // A point on a bar boundary belongs to the bar on its right (the left edge to the first).
    std::int64_t start = 0;
    for (CMeasure* m : measures_) {
        if (x == start) {
            offset = 0;
            return m;
        }
        start += m->GetBarWidth();
    }
    // Past the end, or exactly on it, the offset counts from the last bar's start: with widths 100
    // and 200, x = 350 gives 350 - (300 - 200) = 250, more than the bar's width.
    offset = std::int32_t(x - (sum - measures_.back()->GetBarWidth()));
    return measures_.back();
}

bool LineStaff::MeasureAtX(std::int32_t x, CMeasure*& measure, std::int32_t& offset, bool clamp) const {
    measure = MeasureAtOffset(x - leftX_, offset, clamp);
    return measure != nullptr;
}

// The offset is not limited to the measure; it is negative for an X left of it and exceeds the
// width for one right of it.
bool LineStaff::OffsetOfMeasure(const CMeasure* measure, std::int32_t x, std::int32_t& offset) const {
    std::int64_t sum = 0;
    for (const CMeasure* m : measures_) {
        if (m == measure) {
            offset = std::int32_t(std::int64_t(x) - leftX_ - sum);
            return true;
        }
        sum += m->GetBarWidth();
    }
    return false;
}

CMeasureChunk* LineStaff::FindChunk(const CMeasureChunk* after, TypeTag tag) const {
    std::size_t i = 0;
    if (after) {
        auto it = std::find(measures_.begin(), measures_.end(), after->GetMeasure());
        if (it == measures_.end()) {
            // AFTER belongs to another row, so the search starts over from this row's first
            // measure.
            after = nullptr;
        } else {
            i = std::size_t(it - measures_.begin());
        }
    }
    for (; i < measures_.size(); ++i) {
        if (CMeasureChunk* c = measures_[i]->FindNextChunk(after, tag)) return c;
        // AFTER only makes sense inside its own measure; later measures are searched from their
        // beginning.
        after = nullptr;
    }
    return nullptr;
}

std::int32_t LineStaff::ClefRoom(int i) const {
    if (i < 0 || i >= int(measures_.size())) return 0;
    const CMeasure* m = measures_[std::size_t(i)];
    // The first measure of a row shows the clef in force; a later one only a clef of its own.
    const bool hasClef = i == 0 ? m->GetStartClef() != nullptr : m->FindStartClef() != nullptr;
    // The room is three and a half staff spaces, so a line distance of 100 gives 350.
    return hasClef ? ClefWidth(lineDistance_) : 0;
}

// The first measure takes room for the key in force, a later one only for a signature it owns
// itself.
std::int32_t LineStaff::KeyRoom(int i) const {
    if (i < 0 || i >= int(measures_.size())) return 0;
    const CMeasure* m = measures_[std::size_t(i)];
    const ly::IKeySignatureChunk* key = KeyOf(m);
    if (!key) return 0;
    if (i == 0) return key->GetWidth(lineDistance_, false);
    return m->OwnsKeySignature() ? key->GetWidth(lineDistance_, true) : 0;
}

// ---- hit rectangles

void LineStaff::ReleaseList(std::vector<std::int32_t>& list) { ly::FreeRowRecords(pools_->hitRects, list); }

// With KEEPMAIN only the lyric rectangles go, so the main and secondary lists, the built mark and
// the controller graphs stay valid.
void LineStaff::FreeHitRects(bool keepMain) {
    if (!keepMain) {
        ReleaseList(mainHits_);
        ReleaseList(secondaryHits_);
        hitsBuilt_ = false;
        // The graphs are made from the rectangles.
        InvalidateControllerHandles();
    }
    ReleaseList(lyricHits_);
}

// Only takes the index out of the row's list; the record is not returned to the pool. The flags
// pick the list, the lyric flag before the secondary one, so they must still be those the
// rectangle was listed with.
void LineStaff::RemoveHitRect(std::int32_t index) {
    const HitRect* rect = pools_->hitRects.Get(index);
    if (!rect) return;
    std::vector<std::int32_t>& list = (rect->flags & ly::kHitLyric)       ? lyricHits_
                                      : (rect->flags & ly::kHitSecondary) ? secondaryHits_
                                                                          : mainHits_;
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

void LineStaff::BuildHitRects(const std::vector<LineBarEntry>& bars, bool keepMain) {
    FreeHitRects(keepMain);
    HitRectPool& pool = pools_->hitRects;
    const bool lyrics = AreLyricsShown();
    const bool showHidden = pools_->showHiddenSymbols;
    const bool lastRow = line_ && line_->GetLastStaff() == this;
    const std::int32_t d = lineDistance_;
    std::int64_t x = 0;
    for (std::size_t i = 0; i < measures_.size(); ++i) {
        CMeasure& m = *measures_[i];
        const LineBarEntry empty;
        const LineBarEntry& entry = i < bars.size() ? bars[i] : empty;
        if (!keepMain) {
            // Only the row's first measure gets an opening barline; each measure gets its closing
            // one after x has moved past it.
            if (i == 0)
                ly::AddBarlineHitRect(m, pool, true, Held(x), d, mainHits_, secondaryHits_, lastRow, true,
                                      false, entry, showHidden);
            ly::AddSignatureHitRects(m, pool, Held(x), d, mainHits_, entry, i == 0, i + 1 == measures_.size(),
                                     showHidden);
            ly::AddMeasureHitRects(m, pool, Held(x), d, mainHits_, showHidden, i == 0);
        }
        // Lyrics get no rectangles when they are neither shown nor printed, on either path.
        if (lyrics) ly::CollectVerticalHits(m, pool, Held(x), d, lyricHits_);
        x += m.GetBarWidth();
        // x is already the measure's right edge here, and the reserve moves the closing barline
        // left of it.
        if (!keepMain)
            ly::AddBarlineHitRect(m, pool, false, Held(x - entry.handedReserve), d, mainHits_, secondaryHits_,
                                  lastRow, false, i + 1 == measures_.size(), entry, showHidden);
    }
    // HitTest returns the first match, so the sort lets a small symbol win over a larger one it
    // lies on. The secondary list stays in creation order.
    if (!keepMain) {
        // Smallest area first; equal areas keep their creation order.
        std::stable_sort(mainHits_.begin(), mainHits_.end(), [&](std::int32_t a, std::int32_t b) {
            return pool[a].GetArea() < pool[b].GetArea();
        });
        // The row links must be set before the ossia step below, because a freed rectangle finds
        // its list through them.
        for (std::int32_t i : mainHits_) pool[i].row = this;
        for (std::int32_t i : secondaryHits_) pool[i].row = this;
    }
    for (std::int32_t i : lyricHits_) pool[i].row = this;
    if (IsOssia()) {
        BuildOssiaRanges();
        DropRectsOutsideOssia();
    }
    if (!keepMain) hitsBuilt_ = true;
}

// Borders count as inside, and the main list is searched in full before the secondary one. Lyric
// rectangles are not tested.
bool LineStaff::HitTest(std::int32_t x, std::int32_t y, std::uint32_t extra, std::uint32_t mode, int tool,
                        HitRect*& rect) {
    const std::int32_t rx = x - leftX_;
    // Rectangles store a staff step in the upper 24 bits with 8 bits of fraction below, so step
    // 0x88004 becomes 0x8800400.
    const std::int32_t ry = std::int32_t((std::uint32_t(y) & 0xFFFFFFu) << 8);
    HitRectPool& pool = pools_->hitRects;
    for (const std::vector<std::int32_t>* list : {&mainHits_, &secondaryHits_}) {
        for (std::int32_t i : *list) {
            HitRect& r = pool[i];
            if (r.Contains(rx, ry) && r.ChunkAcceptsTool(extra, mode, tool)) {
                rect = &r;
                return true;
            }
        }
    }
    rect = nullptr;
    return false;
}

// Device y and staff steps may run in opposite directions, so the corners are sorted again after
// the conversion. Selecting the row first matters, as the steps depend on the selected staff.
RECT LineStaff::BandInRow(CScoreDrawContext& context, const RECT& band) {
    context.SelectStaff(this);
    auto position = [&](std::int32_t y) {
        return std::int32_t(std::uint32_t(context.YToStaffStep(y, false, 0)) << 8);
    };
    const std::int32_t x0 = band.left - leftX_, x1 = band.right - leftX_;
    const std::int32_t y0 = position(band.top), y1 = position(band.bottom);
    return RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The collected pointers lead into the pool's array and hold only until the pool grows.
void LineStaff::CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                              std::uint32_t extra, std::uint32_t mode, int tool) {
    if (!selection) return;
    const RECT box = BandInRow(context, band);
    HitRectPool& pool = pools_->hitRects;
    for (std::int32_t i : mainHits_)
        if (pool[i].ChunkAcceptsTool(extra, mode, tool) && pool[i].Overlaps(box))
            selection->push_back(&pool[i]);
}

void LineStaff::CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                                      const RECT& band) {
    if (!selection) return;
    const RECT box = BandInRow(context, band);
    std::int32_t x = 0;
    for (CMeasure* m : measures_) {
        HitRect cell;
        cell.left = x;
        cell.right = x + m->GetBarWidth();
        // The cell reaches from step 0x88000, the bottom line, to eight steps above it, the top
        // line of a five-line staff, whatever the row's own line count is.
        cell.top = 0x8800000;
        cell.bottom = 0x8800800;
        if (cell.Overlaps(box)) selection->push_back(m);
        x = cell.right;
    }
}

// Gives the first match in area order, or -1 when the slice has no main-list rectangle.
std::int32_t LineStaff::IndexOfSliceRect(const CMeasureChunk* slice) const {
    for (std::int32_t i : mainHits_)
        if (pools_->hitRects[i].chunk == slice) return i;
    return -1;
}

// Old handles are freed first, so calling it twice does not double them.
void LineStaff::BuildLayoutRecords() {
    FreeLayoutRecords();
    LayoutRecordPool& layouts = pools_->layoutRecords;
    HitRectPool& pool = pools_->hitRects;
    for (const std::vector<std::int32_t>* list : {&mainHits_, &secondaryHits_}) {
        // The copy keeps the loop valid should a chunk change the row's list while it adds its
        // handles.
        const std::vector<std::int32_t> indexes = *list;
        for (std::int32_t i : indexes) pool[i].AddLayoutRecords(layouts, layoutRecords_);
    }
    // The chunk of the first lyric rectangle lays out the handles for the whole lyric list.
    if (!lyricHits_.empty())
        if (auto* slice = dynamic_cast<ly::IVerticalEventChunk*>(pool[lyricHits_.front()].chunk))
            slice->AddLyricLayout(layouts, layoutRecords_, lyricHits_);
    // Chunks receive just the pool and the list, so the row link is filled in afterwards for all
    // new handles.
    for (std::int32_t i : layoutRecords_) layouts[i].row = this;
    layoutBuilt_ = true;
}

void LineStaff::FreeLayoutRecords() {
    ly::FreeRowRecords(pools_->layoutRecords, layoutRecords_);
    layoutBuilt_ = false;
}

// Unlists the handle without freeing its record.
void LineStaff::RemoveLayoutRecord(std::int32_t index) {
    layoutRecords_.erase(std::remove(layoutRecords_.begin(), layoutRecords_.end(), index),
                         layoutRecords_.end());
}

// Takes the first handle in list order, not the nearest. It relies on the screen position stored
// at the last drawing, and the 64-bit difference cannot overflow.
LayoutRecord* LineStaff::FindLayoutRecordNear(POINT point) {
    for (std::int32_t i : layoutRecords_) {
        LayoutRecord& r = pools_->layoutRecords[i];
        if (std::abs(std::int64_t(r.screenX) - point.x) < 4 &&
            std::abs(std::int64_t(r.screenY) - point.y) < 4)
            return &r;
    }
    return nullptr;
}

LayoutRecord* LineStaff::FindLayoutRecordByKey(const LayoutRecord::Key& key) {
    for (std::int32_t i : layoutRecords_)
        if (pools_->layoutRecords[i].GetKey() == key) return &pools_->layoutRecords[i];
    return nullptr;
}

void LineStaff::DragSelectedHandles(CEditTransaction& transaction, std::int32_t dx, std::int32_t dy,
                                    std::int32_t side) {
    // Works on a copy of the indexes and looks each record up again, since a drag may change the
    // list or grow the pool, which would leave references dangling.
    const std::vector<std::int32_t> indexes = layoutRecords_;
    LayoutRecordPool& layouts = pools_->layoutRecords;
    for (std::int32_t i : indexes) {
        LayoutRecord* r = layouts.Get(i);
        // A drag may release records on the way.
        if (!r || !r->pool || r->row != this) continue;
        if (r->side == side && r->IsChunkSelected()) r->DragBy(dx, dy, transaction);
    }
}

// ---- ossia rows

void LineStaff::BuildOssiaRanges() {
    // Needs the main list filled. A piece without data still yields a range, with value 0, so it
    // keeps the symbols under it.
    ossiaRanges_.clear();
    for (std::int32_t i : mainHits_) {
        const HitRect& r = pools_->hitRects[i];
        if (!r.chunk || r.chunk->GetTypeTag() != tags::kOssiaPiece) continue;
        const auto* piece = dynamic_cast<const CLongChunk*>(r.chunk);
        const ly::ILongChunkData* data = piece ? piece->GetData() : nullptr;
        ossiaRanges_.push_back({r.left, r.right, data ? data->GetOssiaValue() : 0});
    }
}

// Both borders belong to a range, and the first one wins where two meet. A result of 0 means
// either no range or a range whose value is 0.
std::int32_t LineStaff::OssiaValueAt(std::int32_t x) const {
    for (const OssiaRange& r : ossiaRanges_)
        if (r.left <= x && x <= r.right) return r.value;
    return 0;
}

std::uint32_t LineStaff::OssiaIdAtX(std::int32_t x) const {
    for (std::int32_t i : mainHits_) {
        const HitRect& r = pools_->hitRects[i];
        if (!r.chunk || r.chunk->GetTypeTag() != tags::kOssiaPiece || x < r.left || x > r.right) continue;
        const auto* piece = dynamic_cast<const CLongChunk*>(r.chunk);
        if (const auto* data = dynamic_cast<const CScoreObject*>(piece ? piece->GetData() : nullptr))
            return data->GetObjectId();
    }
    return 0;
}

// Thins out the main list only. For a range 100 to 300, a rectangle 50 to 120 stays because an
// edge lies inside, 50 to 400 stays because it spans the range, and 310 to 350 goes. Without
// ranges, everything but ossia pieces goes.
void LineStaff::DropRectsOutsideOssia() {
    HitRectPool& pool = pools_->hitRects;
    // Freeing a rectangle edits the main list, so the loop must run over a copy.
    const std::vector<std::int32_t> indexes = mainHits_;
    for (std::int32_t i : indexes) {
        const HitRect& r = pool[i];
        if (r.chunk && r.chunk->GetTypeTag() == tags::kOssiaPiece) continue;
        const bool keep = std::any_of(ossiaRanges_.begin(), ossiaRanges_.end(), [&](const OssiaRange& o) {
            const bool edgeInside =
                (r.left >= o.left && r.left <= o.right) || (r.right >= o.left && r.right <= o.right);
            const bool spans = r.left <= o.left && r.right >= o.right;
            return edgeInside || spans;
        });
        if (!keep) pool.Free(i);  // leaves the main list through the row
    }
}
