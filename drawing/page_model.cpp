/*
 * Builds the page layout of a score: pages own lines, lines own staff rows, and rows refer to
 * measures they do not own. Bars are appended to a line, a page then sets the line's width, builds
 * its rows and accepts or refuses it, and the layout passes reserve room for clefs and signatures.
 * From that, rows build hit rectangles first and layout records second. Geometry goes out to the
 * draw context as staff records and is read back afterwards in page units. Rectangles, layout
 * records and anchors live in shared pools, so the owners hold indexes and have to give them back.
 */
#include "drawing/page_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/draw_context.h"
#include "drawing/measure_hits.h"
#include "operations/properties.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/symbol_seams.h"

namespace {

// Gives null for a missing bar, a missing barline or a chunk of another type, so callers test just
// once.
ly::IBarlineChunk* StartBarline(const ly::ILayoutBar* bar) {
    return bar ? dynamic_cast<ly::IBarlineChunk*>(bar->GetBarline(true)) : nullptr;
}

int StartBarlineKind(const ly::ILayoutBar* bar) {
    const ly::IBarlineChunk* b = StartBarline(bar);
    // Kind 0 stands for no barline; IsRepeatStartKind answers false for it.
    return b ? b->GetKind() : 0;
}

ly::IKeySignatureChunk* KeyOf(const CMeasure* measure) {
    return measure ? dynamic_cast<ly::IKeySignatureChunk*>(measure->GetKeySignatureChunk()) : nullptr;
}

// Clef width at staff space D: a full-size clef at the start of a staff row.
std::int32_t ClefWidth(std::int32_t d) { return d * 7 / 2; }

// Sums and differences of lengths read from a file, held to 32 bits.
std::int32_t Held32(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------- staff anchors

std::int32_t StaffAnchorPool::Take() {
    // A reused slot still holds its last user's data, so it is reset before it is handed out.
    const std::int32_t i = PopFree();
    (*this)[i] = StaffAnchor{};
    (*this)[i].inUse = true;
    (*this)[i].index = i;
    return i;
}

void StaffAnchorPool::Free(std::int32_t index) {
    StaffAnchor* anchor = Get(index);
    // A second Free of the same index is ignored. Otherwise the index would enter the free list
    // twice, and two owners could be given the same anchor.
    if (!anchor || !anchor->inUse) return;
    anchor->inUse = false;
    PushFree(index);
}

// ---------------------------------------------------------------- staff row

LineStaff::LineStaff(ly::ILayoutStaff* staff, ScoreLine* line, ScorePools& pools)
    : staff_(staff),
      line_(line),
      pools_(&pools),
      flags_((staff ? staff->GetBracketing() : 0u) | ly::kGroupBarlineMember) {}

LineStaff::~LineStaff() {
    // Both calls return indexes to the pools, so the pools have to outlive the row.
    FreeLayoutRecords();
    FreeHitRects(false);
}

void LineStaff::AddMeasure(CMeasure* measure) {
    if (!measure) return;
    // The first measure sets the gaps and line distance of the whole row. A distance of at least 1
    // keeps later lengths from collapsing to zero, and each measure added is set to the row's
    // distance.
    if (measures_.empty()) {
        gapAbove_ = measure->GetParamValue(0);
        gapBelow_ = measure->GetParamValue(1);
        lineDistance_ = std::max<std::int32_t>(1, measure->GetParamValue(2));
    }
    measure->SetUnitSpace(lineDistance_);
    measures_.push_back(measure);
}

void LineStaff::CorrectGroupStart(const ly::ILayoutStaff* above, std::uint32_t member, std::uint32_t start) {
    // Needed when the staff that starts a group has no row in this line. Take staves A, B, C with
    // rows for A and C only: if B carries the start bit, C becomes the start. If B is just a
    // member, the walk reaches A and C stays as it is.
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

void LineStaff::CorrectGroupEnd(const ly::ILayoutStaff* below, std::uint32_t member, std::uint32_t end) {
    if (!(flags_ & member) || (flags_ & end)) return;
    // The same walk downwards: a group whose end staff has no row ends at the last row above it.
    for (const ly::ILayoutStaff* s = below ? staff_ : nullptr;; s = s->GetNextLayoutStaff()) {
        if (s == below && s) return;
        if (!s || (s->GetBracketing() & end)) {
            flags_ |= end;
            return;
        }
    }
}

void LineStaff::CorrectGroupFlags(const ly::ILayoutStaff* above, const ly::ILayoutStaff* below) {
    // Each line holds one kind of group in the order member, start, end, which the indexes g[0] to
    // g[2] depend on.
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

void LineStaff::UpdateGeometry(CScoreDrawContext& context) {
    context.SelectStaff(this);
    const ly::StaffRecord* record = context.GetCurrentStaffRecord();
    // The record exists only after the line has added its rows to the context, and a zero scale
    // could not be inverted.
    if (!record || context.GetScale() == 0.0) return;
    // The record's top and spacing are pixels while its x is already in page units, so only the
    // vertical values are converted. At scale 200 a top of 300 pixels becomes 150.
    const double toUnits = 100.0 / context.GetScale();
    std::int64_t width = 0;
    for (const CMeasure* m : measures_) width += m->GetBarWidth();
    leftX_ = record->x;
    rightX_ = std::int32_t(std::clamp<std::int64_t>(record->x + width, INT32_MIN, INT32_MAX));
    topY_ = std::int32_t(record->top * toUnits);
    bottomY_ = std::int32_t((record->top + (record->lines - 1) * record->spacing) * toUnits);
}

CMeasure* LineStaff::MeasureAtOffset(std::int32_t x, std::int32_t& offset, bool clamp) const {
    std::int64_t sum = 0;
    for (CMeasure* m : measures_) {
        const std::int64_t w = m->GetBarWidth();
        // Both comparisons are strict, so a point exactly on a boundary falls through. With widths
        // 100 and 150, x 120 gives the second measure at offset 20, while x 100 gives nothing
        // unless clamp is set.
        if (sum < x && x < sum + w) {
            offset = std::int32_t(x - sum);
            return m;
        }
        sum += w;
    }
    if (!clamp || measures_.empty()) return nullptr;
    // Left of the row, the first measure is returned with a negative offset.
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
    // At or beyond the right end the last measure is returned, with an offset of its width or
    // more: widths 100 and 150 and x 300 give 200.
    offset = std::int32_t(x - (sum - measures_.back()->GetBarWidth()));
    return measures_.back();
}

bool LineStaff::MeasureAtX(std::int32_t x, CMeasure*& measure, std::int32_t& offset, bool clamp) const {
    measure = MeasureAtOffset(x - leftX_, offset, clamp);
    return measure != nullptr;
}

bool LineStaff::OffsetOfMeasure(const CMeasure* measure, std::int32_t x, std::int32_t& offset) const {
    std::int64_t sum = 0;
    for (const CMeasure* m : measures_) {
        if (m == measure) {
            // The offset is not limited to the measure, so it can be negative or larger than its
            // width.
            offset = std::int32_t(std::int64_t(x) - leftX_ - sum);
            return true;
        }
        sum += m->GetBarWidth();
    }
    return false;
}

// Continues behind the given chunk within its own measure and then goes through the following
// ones. A chunk whose measure is not in this row restarts the search at the row's first measure.
CMeasureChunk* LineStaff::FindChunk(const CMeasureChunk* after, TypeTag tag) const {
    std::size_t i = 0;
    if (after) {
        auto it = std::find(measures_.begin(), measures_.end(), after->GetMeasure());
        if (it == measures_.end()) {
            after = nullptr;
        } else {
            i = std::size_t(it - measures_.begin());
        }
    }
    for (; i < measures_.size(); ++i) {
        if (CMeasureChunk* c = measures_[i]->FindNextChunk(after, tag)) return c;
        // The starting chunk applies only to its own measure; the later ones are searched from
        // their beginning.
        after = nullptr;
    }
    return nullptr;
}

std::int32_t LineStaff::ClefRoom(int i) const {
    if (i < 0 || i >= int(measures_.size())) return 0;
    const CMeasure* m = measures_[std::size_t(i)];
    // The first measure of a row shows the clef in force; a later one only a clef of its own.
    const bool hasClef = i == 0 ? m->GetStartClef() != nullptr : m->FindStartClef() != nullptr;
    // Uses the row's own line distance: 8 gives 8 * 7 / 2 = 28.
    return hasClef ? ClefWidth(lineDistance_) : 0;
}

std::int32_t LineStaff::KeyRoom(int i) const {
    if (i < 0 || i >= int(measures_.size())) return 0;
    const CMeasure* m = measures_[std::size_t(i)];
    const ly::IKeySignatureChunk* key = KeyOf(m);
    if (!key) return 0;
    // At the row's start the key in force takes room even if it was set earlier, and without the
    // cancelling naturals. Later measures take room only for a key they own, with the naturals.
    if (i == 0) return key->GetWidth(lineDistance_, false);
    return m->OwnsKeySignature() ? key->GetWidth(lineDistance_, true) : 0;
}

// ---- hit rectangles

void LineStaff::ReleaseList(std::vector<std::int32_t>& list) {
    // The list is emptied before anything is freed, because freeing a rectangle that still names
    // its row removes it from that row's list. Clearing the row pointer first prevents that call
    // back for each index.
    const std::vector<std::int32_t> indexes = std::move(list);
    list.clear();
    HitRectPool& pool = pools_->hitRects;
    for (std::int32_t i : indexes) {
        if (HitRect* rect = pool.Get(i)) rect->row = nullptr;
        pool.Free(i);
    }
}

void LineStaff::FreeHitRects(bool keepMain) {
    // With keepMain only the lyric rectangles go, so the main and secondary indexes stay valid and
    // hitsBuilt_ keeps its value.
    if (!keepMain) {
        ReleaseList(mainHits_);
        ReleaseList(secondaryHits_);
        hitsBuilt_ = false;
    }
    ReleaseList(lyricHits_);
}

void LineStaff::RemoveHitRect(std::int32_t index) {
    const HitRect* rect = pools_->hitRects.Get(index);
    if (!rect) return;
    // The flags decide which list is searched, so they have to be the same as when the rectangle
    // was listed. An index that is not in the list is ignored.
    std::vector<std::int32_t>& list = (rect->flags & ly::kHitLyric)       ? lyricHits_
                                      : (rect->flags & ly::kHitSecondary) ? secondaryHits_
                                                                          : mainHits_;
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

// Runs through the measures from left to right with x relative to the row's left edge. The entries
// in bars are matched to the measures by position, so LayOutBars has to run before this.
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
        // A measure without an entry gets default values, so the calls below need no separate
        // case.
        const LineBarEntry& entry = i < bars.size() ? bars[i] : empty;
        if (!keepMain) {
            if (i == 0)
                ly::AddBarlineHitRect(m, pool, true, Held32(x), d, mainHits_, secondaryHits_, lastRow, true,
                                      false, entry, showHidden);
            ly::AddSignatureHitRects(m, pool, Held32(x), d, mainHits_, entry, i == 0,
                                     i + 1 == measures_.size(), showHidden);
            ly::AddMeasureHitRects(m, pool, Held32(x), d, mainHits_, showHidden, i == 0);
        }
        // Lyrics get no rectangles when they are neither shown nor printed, on either path.
        if (lyrics) ly::CollectVerticalHits(m, pool, Held32(x), d, lyricHits_);
        // The end barline belongs at the right edge, so x moves on before it is registered. A last
        // bar 400 wide with a reserve of 20 has its barline at 380 and the courtesy signatures
        // behind it.
        x += m.GetBarWidth();
        if (!keepMain)
            ly::AddBarlineHitRect(m, pool, false, Held32(x - entry.handedReserve), d, mainHits_,
                                  secondaryHits_, lastRow, false, i + 1 == measures_.size(), entry,
                                  showHidden);
    }
    if (!keepMain) {
        // Smallest area first; equal areas keep their creation order.
        std::stable_sort(mainHits_.begin(), mainHits_.end(), [&](std::int32_t a, std::int32_t b) {
            // HitTest returns the first match, so a small symbol has to come before a larger one
            // that surrounds it.
            return pool[a].GetArea() < pool[b].GetArea();
        });
        // The back pointers are set before the ossia step, where freeing a rectangle reaches the
        // main list through its row.
        for (std::int32_t i : mainHits_) pool[i].row = this;
        for (std::int32_t i : secondaryHits_) pool[i].row = this;
    }
    for (std::int32_t i : lyricHits_) pool[i].row = this;
    if (IsOssia()) {
        // The ranges come from the piece rectangles in the main list, so they are collected before
        // anything is dropped against them.
        BuildOssiaRanges();
        DropRectsOutsideOssia();
    }
    if (!keepMain) hitsBuilt_ = true;
}

bool LineStaff::HitTest(std::int32_t x, std::int32_t y, std::uint32_t flags, std::uint32_t mode, int tool,
                        HitRect*& rect) {
    const std::int32_t rx = x - leftX_;
    // Rectangles hold vertical positions in 1/256 of a staff step: step 0x88000 becomes 0x8800000.
    // The mask keeps the shifted value within 32 bits.
    const std::int32_t ry = std::int32_t((std::uint32_t(y) & 0xFFFFFFu) << 8);
    HitRectPool& pool = pools_->hitRects;
    // The main list is searched first, so a barline is found only where no chunk or signature
    // accepts the tool.
    for (const std::vector<std::int32_t>* list : {&mainHits_, &secondaryHits_}) {
        for (std::int32_t i : *list) {
            HitRect& r = pool[i];
            if (r.Contains(rx, ry) && r.ChunkAcceptsTool(flags, mode, tool)) {
                rect = &r;
                return true;
            }
        }
    }
    rect = nullptr;
    return false;
}

// Moves the band into the row's coordinates: x is in page units as leftX_ is, y in pixels. The
// corners are sorted, so it does not matter in which direction the band was dragged.
RECT LineStaff::BandInRow(CScoreDrawContext& context, const RECT& band) {
    context.SelectStaff(this);
    auto position = [&](std::int32_t y) {
        return std::int32_t(std::uint32_t(context.YToStaffStep(y, false, 0)) << 8);
    };
    const std::int32_t x0 = band.left - leftX_, x1 = band.right - leftX_;
    const std::int32_t y0 = position(band.top), y1 = position(band.bottom);
    return RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

void LineStaff::CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                              std::uint32_t flags, std::uint32_t mode, int tool) {
    if (!selection) return;
    const RECT box = BandInRow(context, band);
    HitRectPool& pool = pools_->hitRects;
    // Only the main list takes part, so barline rectangles are never collected. The pointers refer
    // to pool entries and are of use only until the row's rectangles are rebuilt.
    for (std::int32_t i : mainHits_)
        if (pool[i].ChunkAcceptsTool(flags, mode, tool) && pool[i].Overlaps(box))
            selection->push_back(&pool[i]);
}

void LineStaff::CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                                      const RECT& band) {
    if (!selection) return;
    const RECT box = BandInRow(context, band);
    std::int32_t x = 0;
    for (CMeasure* m : measures_) {
        // A temporary rectangle stands for each measure, from the bottom to the top line of a
        // five-line staff. A band that passes only above or below the staff selects no measure.
        HitRect cell;
        cell.left = x;
        cell.right = x + m->GetBarWidth();
        cell.top = 0x8800000;
        cell.bottom = 0x8800800;
        if (cell.Overlaps(box)) selection->push_back(m);
        x = cell.right;
    }
}

std::int32_t LineStaff::IndexOfSliceRect(const CMeasureChunk* slice) const {
    for (std::int32_t i : mainHits_)
        if (pools_->hitRects[i].chunk == slice) return i;
    // With no rectangle for the slice the result is -1, which callers have to test before indexing
    // the pool.
    return -1;
}

// Hit rectangles are the source of the records, so BuildHitRects has to come first. Old records
// are freed at the start, which makes a repeated call harmless to the pool's count.
void LineStaff::BuildLayoutRecords() {
    FreeLayoutRecords();
    LayoutRecordPool& layouts = pools_->layoutRecords;
    HitRectPool& pool = pools_->hitRects;
    for (const std::vector<std::int32_t>* list : {&mainHits_, &secondaryHits_}) {
        // A copy, so the loop does not depend on the row's list staying unchanged during the
        // calls.
        const std::vector<std::int32_t> indexes = *list;
        for (std::int32_t i : indexes) pool[i].AddLayoutRecords(layouts, layoutRecords_);
    }
    if (!lyricHits_.empty())
        if (auto* slice = dynamic_cast<ly::IVerticalEventChunk*>(pool[lyricHits_.front()].chunk))
            slice->AddLyricLayout(layouts, layoutRecords_, lyricHits_);
    for (std::int32_t i : layoutRecords_) layouts[i].row = this;
    layoutBuilt_ = true;
}

void LineStaff::FreeLayoutRecords() {
    // As in ReleaseList, the indexes are taken out and the row pointers cleared before the pool
    // gets the records back.
    const std::vector<std::int32_t> indexes = std::move(layoutRecords_);
    layoutRecords_.clear();
    LayoutRecordPool& layouts = pools_->layoutRecords;
    for (std::int32_t i : indexes) {
        if (LayoutRecord* r = layouts.Get(i)) r->row = nullptr;
        layouts.Free(i);
    }
    layoutBuilt_ = false;
}

void LineStaff::RemoveLayoutRecord(std::int32_t index) {
    layoutRecords_.erase(std::remove(layoutRecords_.begin(), layoutRecords_.end(), index),
                         layoutRecords_.end());
}

LayoutRecord* LineStaff::FindLayoutRecordNear(POINT point) {
    for (std::int32_t i : layoutRecords_) {
        LayoutRecord& r = pools_->layoutRecords[i];
        // A handle is hit within 3 pixels either way on both axes. The 64-bit subtraction keeps
        // far-off coordinates from wrapping around.
        if (std::abs(std::int64_t(r.screenX) - point.x) < 4 &&
            std::abs(std::int64_t(r.screenY) - point.y) < 4)
            return &r;
    }
    return nullptr;
}

// Records get new pool slots when they are rebuilt, so an index does not identify one across a
// rebuild; a key is compared by value.
LayoutRecord* LineStaff::FindLayoutRecordByKey(const LayoutRecord::Key& key) {
    for (std::int32_t i : layoutRecords_)
        if (pools_->layoutRecords[i].GetKey() == key) return &pools_->layoutRecords[i];
    return nullptr;
}

void LineStaff::DragSelectedHandles(CEditTransaction& transaction, std::int32_t dx, std::int32_t dy,
                                    std::int32_t side) {
    // The copy keeps the loop valid while drags change the row's list. Each index is looked up
    // again, since its slot may have been freed or passed to another row.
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
    ossiaRanges_.clear();
    for (std::int32_t i : mainHits_) {
        const HitRect& r = pools_->hitRects[i];
        // Only ossia piece rectangles define ranges. A piece without data still gives a range,
        // with the value 0.
        if (!r.chunk || r.chunk->GetTypeTag() != tags::kOssiaPiece) continue;
        const auto* piece = dynamic_cast<const CLongChunk*>(r.chunk);
        const ly::ILongChunkData* data = piece ? piece->GetData() : nullptr;
        ossiaRanges_.push_back({r.left, r.right, data ? data->GetOssiaValue() : 0});
    }
}

std::int32_t LineStaff::OssiaValueAt(std::int32_t x) const {
    // Both ends count as inside. Where ranges overlap, the earlier one wins, in the order the main
    // list had when they were built.
    for (const OssiaRange& r : ossiaRanges_)
        if (r.left <= x && x <= r.right) return r.value;
    return 0;
}

void LineStaff::DropRectsOutsideOssia() {
    HitRectPool& pool = pools_->hitRects;
    // A copy, because each Free below takes an index out of mainHits_.
    const std::vector<std::int32_t> indexes = mainHits_;
    for (std::int32_t i : indexes) {
        const HitRect& r = pool[i];
        if (r.chunk && r.chunk->GetTypeTag() == tags::kOssiaPiece) continue;
        // Touching is enough. For a range of 100 to 200, a rectangle from 180 to 250 stays, one
        // from 50 to 300 stays because it spans the range, and one from 210 to 250 goes. Without
        // ranges no rectangle passes this test.
        const bool keep = std::any_of(ossiaRanges_.begin(), ossiaRanges_.end(), [&](const OssiaRange& o) {
            const bool edgeInside =
                (r.left >= o.left && r.left <= o.right) || (r.right >= o.left && r.right <= o.right);
            const bool spans = r.left <= o.left && r.right >= o.right;
            return edgeInside || spans;
        });
        if (!keep) pool.Free(i);  // leaves the main list through the row
    }
}

// ---------------------------------------------------------------- line

ScoreLine::ScoreLine(StaffAnchorPool* anchorPool) : anchorPool_(anchorPool) { bars_.reserve(10); }

ScoreLine::~ScoreLine() {
    // Anchors hold pointers to rows, so they go first.
    FreeStaffAnchors();
    DeleteRows();
}

void ScoreLine::DeleteRows() {
    // Rows go last to first; each returns its pool records.
    while (!rows_.empty()) rows_.pop_back();
    // Zero means not computed; GetHeight then adds up the height again.
    cachedHeight_ = 0;
}

void ScoreLine::AppendBar(ly::ILayoutBar* bar) {
    if (!bar) return;
    // The first bar supplies the gaps and indents for the line; the same values of later bars are
    // not read.
    if (bars_.empty()) {
        topGap_ = bar->GetParamValue(ly::kBarTopGap);
        leftIndent_ = bar->GetParamValue(ly::kBarLeftIndent);
        rightIndent_ = bar->GetParamValue(ly::kBarRightIndent);
        nameOffset_ = bar->GetParamValue(ly::kBarNameOffset);
        headerGap_ = bar->GetParamValue(ly::kBarHeaderGap);
    }
    LineBarEntry entry;
    entry.bar = bar;
    bars_.push_back(entry);
    // Bars may differ in their number of staves. A staff counts as shown as soon as one bar shows
    // its measure, and the flag is not taken back by later bars.
    const int count = std::max(0, bar->GetMeasureCount());
    if (int(shown_.size()) < count) shown_.resize(std::size_t(count), false);
    for (int i = 0; i < count; ++i)
        if (const CMeasure* m = bar->GetMeasure(i); m && m->IsShown()) shown_[std::size_t(i)] = true;
    nominalSum_ += bar->GetNominalWidth();
    cachedHeight_ = 0;
}

void ScoreLine::SetWidth(std::int32_t width) {
    // Indents come off before the width is shared out. A width of 1000 with a left indent of 100
    // leaves 900; nominal widths 200 and 400 then become 300 and 600. Without a nominal sum each
    // bar gets an equal share.
    barArea_ = Held32(std::int64_t(width) - leftIndent_ - rightIndent_);
    for (LineBarEntry& e : bars_) {
        // One integer formula with a 64-bit product: nominal x bar area / nominal sum.
        const std::int64_t nominal = e.bar->GetNominalWidth();
        // Both factors fit 32 bits, so the product fits 64; the sum may pass 32 bits.
        const std::int64_t actual = nominalSum_ > 0 ? nominal * barArea_ / nominalSum_
                                                    : std::int64_t(barArea_) / std::int64_t(bars_.size());
        e.bar->SetActualWidth(std::int32_t(std::clamp<std::int64_t>(actual, INT32_MIN, INT32_MAX)));
    }
}

void ScoreLine::BuildRows(ScorePools& pools) {
    DeleteRows();
    if (bars_.empty()) return;
    ly::ILayoutBar* first = bars_.front().bar;
    // The first bar decides how many staves the line has; staves that only later bars have get no
    // row.
    const int staffCount = std::max(0, first->GetMeasureCount());
    shown_.resize(std::size_t(staffCount), false);
    // A line with staves ends up with at least one row, even when all of its measures are hidden.
    if (std::none_of(shown_.begin(), shown_.end(), [](bool b) { return b; }) && staffCount > 0) {
        // The first staff that is not an ossia staff; staff 0 when every staff is one.
        int normal = 0;
        for (int i = 0; i < staffCount; ++i) {
            const ly::ILayoutStaff* s = first->GetStaff(i);
            if (s && s->GetOssiaKind() == 0) {
                normal = i;
                break;
            }
        }
        shown_[std::size_t(normal)] = true;
    }
    for (int i = 0; i < staffCount; ++i) {
        if (!shown_[std::size_t(i)]) {
            // Measures without a row are told so in each bar, since they may still be marked from
            // an earlier build.
            for (const LineBarEntry& e : bars_)
                if (CMeasure* m = e.bar->GetMeasure(i)) m->SetShownInLine(false);
            continue;
        }
        auto row = std::make_unique<LineStaff>(first->GetStaff(i), this, pools);
        for (const LineBarEntry& e : bars_) {
            if (CMeasure* m = e.bar->GetMeasure(i)) {
                row->AddMeasure(m);
                m->SetShownInLine(true);
            }
        }
        rows_.push_back(std::move(row));
    }
    cachedHeight_ = 0;
    // Only now do all rows have their neighbours, which the group correction compares.
    CorrectGroupFlags();
}

void ScoreLine::CorrectGroupFlags() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const ly::ILayoutStaff* above = i > 0 ? rows_[i - 1]->GetStaff() : nullptr;
        const ly::ILayoutStaff* below = i + 1 < rows_.size() ? rows_[i + 1]->GetStaff() : nullptr;
        rows_[i]->CorrectGroupFlags(above, below);
    }
}

void ScoreLine::LayOutBars() {
    // The largest line distance of the rows sets the common spacing, so that bar contents line up
    // across all staves.
    std::int32_t h = 0;
    for (const auto& r : rows_) h = std::max(h, r->GetLineDistance());
    // Opening pass.
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        LineBarEntry& e = bars_[i];
        const int kind = StartBarlineKind(e.bar);
        e.opening = h / 2;
        std::int32_t room = e.opening;
        if (i > 0) {
            // Inside a line the repeat sign stands at the barline and its room is added at once:
            // with h 8, 4 + 4 + 8 = 16.
            if (ly::IsRepeatStartKind(kind)) room += h / 2 + h;
        } else {
            for (const auto& r : rows_) room = std::max(room, e.opening + r->ClefRoom(0));
        }
        e.afterBarline = room;
        e.afterKey = room;
        // The widest key of all rows counts. With h 8, a clef of 28, a key of 20 and a time
        // signature of 16, the places are 4, 32, 52 and 68.
        for (const auto& r : rows_) e.afterKey = std::max(e.afterKey, room + r->KeyRoom(int(i)));
        e.afterTime = e.afterKey + e.bar->GetTimeSignatureWidth(h);
        e.contentStart = e.afterTime;
        // At the line's start the repeat sign follows the signatures instead: afterTime moves from
        // 68 to 76 and the content to 92. AddBarlineHitRect puts the repeat's own rectangle at
        // this afterTime.
        if (i == 0 && ly::IsRepeatStartKind(kind)) {
            e.afterTime += h;
            e.contentStart = e.afterTime + 2 * h;
        }
        e.bar->SetContentInset(e.contentStart);
    }
    // Closing pass: room for courtesy signatures after the line's last bar.
    for (LineBarEntry& e : bars_) e.timeReserve = e.keyReserve = e.endReserve = e.handedReserve = 0;
    if (!bars_.empty()) {
        LineBarEntry& last = bars_.back();
        if (const ly::ILayoutBar* next = last.bar->GetNextBar()) {
            // Signatures are compared by value: a restated, equal metre needs no courtesy.
            ly::TimeSignatureValue own, coming;
            // If the last bar has no time signature value to compare with, the coming one is
            // treated as a change.
            if (next->GetTimeSignature(coming) && coming.showCourtesy &&
                !(last.bar->GetTimeSignature(own) && own == coming))
                last.timeReserve = 2 * h;
        }
        // Starting from the time signature's room makes keyReserve > timeReserve the sign that
        // some row shows a courtesy key.
        last.keyReserve = last.timeReserve;
        for (const auto& r : rows_) {
            if (r->GetMeasures().empty()) continue;
            const CMeasure* lastMeasure = r->GetMeasures().back();
            const CMeasure* nextMeasure = lastMeasure->GetNextInStaff();
            if (!nextMeasure || !nextMeasure->OwnsKeySignature()) continue;
            const ly::IKeySignatureChunk* coming = KeyOf(nextMeasure);
            const ly::IKeySignatureChunk* own = KeyOf(lastMeasure);
            if (!coming || !coming->ShowsCourtesy()) continue;
            // Keys count as equal when count and kind both match. A staff that has no key of its
            // own yet always gets the courtesy.
            if (own && own->GetKeyCount() == coming->GetKeyCount() &&
                own->GetKeyKind() == coming->GetKeyKind())
                continue;
            // The key as it is drawn there: with the naturals that cancel the old key.
            last.keyReserve =
                std::max(last.keyReserve, last.timeReserve + coming->GetWidth(r->GetLineDistance(), true));
        }
        // Half a line distance more is added only when a key is shown. With h 8, a time signature
        // of 16 and a key of 20, the reserves are 36 and 40.
        last.endReserve = last.keyReserve == last.timeReserve ? last.keyReserve : last.keyReserve + h / 2;
        last.handedReserve = last.endReserve;
    }
    // Written to all bars, not just the last, so a bar that ended a line in an earlier layout
    // loses its old reserve.
    for (LineBarEntry& e : bars_) e.bar->SetEndReserve(e.handedReserve);
}

// Lays out the bars anew but only discards what the rows had built; UpdateStaves has to run before
// hits can be found again.
void ScoreLine::RebuildRows() {
    LayOutBars();
    for (const auto& r : rows_) {
        r->FreeLayoutRecords();
        r->FreeHitRects(false);
        r->InvalidateControllerHandles();
    }
}

void ScoreLine::UpdateStaves(bool keepHits) {
    // The order is fixed: rectangles take their positions from the bar entries, and layout records
    // are made from the rectangles. With keepHits the main rectangles stay at their old places and
    // only the lyric ones are renewed.
    LayOutBars();
    for (const auto& r : rows_) {
        r->BuildHitRects(bars_, keepHits);
        r->BuildLayoutRecords();
    }
}

int ScoreLine::IndexOfStaffRow(const LineStaff* row) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == row) return int(i);
    return -1;
}

LineStaff* ScoreLine::FindRowOfStaff(const ly::ILayoutStaff* staff) const {
    for (const auto& r : rows_)
        if (r->GetStaff() == staff) return r.get();
    return nullptr;
}

int ScoreLine::CountVisibleStaves() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const auto& r) { return !r->IsHidden(); }));
}

LineStaff* ScoreLine::GetVisibleStaff(int n) const {
    // Hidden rows do not use up n. With rows A, hidden B and C, n = 1 returns C; a negative n or
    // one past the end returns null.
    for (const auto& r : rows_)
        if (!r->IsHidden() && n-- == 0) return r.get();
    return nullptr;
}

ly::ILayoutBar* ScoreLine::GetBar(int i) const {
    return i >= 0 && i < int(bars_.size()) ? bars_[std::size_t(i)].bar : nullptr;
}

std::int32_t ScoreLine::GetHeight() {
    if (cachedHeight_ == 0) {
        // Has to agree with UpdateGeometry, which moves the cursor by the header and top gap
        // before the rows and by the top gap after them. A top gap of 100 and one row of 300 + 800
        // + 300 give 1600.
        std::int64_t h = std::int64_t(headerGap_) + 2 * std::int64_t(topGap_);
        for (const auto& r : rows_)
            h += std::int64_t(r->GetGapAbove()) + r->GetStaffHeight() + r->GetGapBelow();
        cachedHeight_ = std::int32_t(std::clamp<std::int64_t>(h, INT32_MIN, INT32_MAX));
    }
    return cachedHeight_;
}

// Gives the top line of the row's staff, below its own upper gap. A row that is not in this line
// gives the position below the last row.
std::int32_t ScoreLine::GetStaffRowY(const LineStaff* row) const {
    std::int64_t y = std::int64_t(GetTop()) + headerGap_ + topGap_;
    for (const auto& r : rows_) {
        if (r.get() == row) return std::int32_t(y + r->GetGapAbove());
        y += std::int64_t(r->GetGapAbove()) + r->GetStaffHeight() + r->GetGapBelow();
    }
    return std::int32_t(y);
}

std::int32_t ScoreLine::GetTop() const { return page_ ? page_->GetLineTop(this) : 0; }

bool ScoreLine::IsFirstOnPage() const { return page_ && page_->IsFirstLine(this); }
bool ScoreLine::IsLastOnPage() const { return page_ && page_->IsLastLine(this); }
ScoreLine* ScoreLine::GetPrev() const { return page_ ? page_->GetPrevLine(this, true) : nullptr; }
// The page pointer is used on the right only after IsFirstOnPage has found it set.
bool ScoreLine::ShowsStaffNames() const { return IsFirstOnPage() && page_->IsFirstPage(); }

void ScoreLine::ShrinkGaps(std::int32_t excess) {
    std::int64_t total = 0;
    for (const auto& r : rows_) total += std::int64_t(r->GetGapAbove()) + r->GetGapBelow();
    // If the gaps together are smaller than the excess, they stay as they are; shrinking would
    // make them negative.
    if (total <= 0 || total < excess) return;
    // A real factor: in integers (1 - excess / total) would be 0 or 1.
    const double factor = 1.0 - double(excess) / double(total);
    for (const auto& r : rows_)
        r->SetGaps(std::int32_t(r->GetGapAbove() * factor), std::int32_t(r->GetGapBelow() * factor));
    cachedHeight_ = 0;
}

bool ScoreLine::FindRowAt(POINT point, CScoreDrawContext& context, LineStaff*& row) const {
    for (const auto& r : rows_) {
        // The point mixes units: x is compared in page units, y is a pixel converted through the
        // selected row.
        if (point.x < r->GetLeftX() || point.x > r->GetRightX()) continue;
        context.SelectStaff(r.get());
        const std::int32_t step = context.YToStaffStep(point.y, false, 0);
        // Accepts steps 0x88000 to 0x88008, the bottom to the top line of a five-line staff.
        if (step > 0x87FFF && step < 0x88009) {
            row = r.get();
            return true;
        }
    }
    return false;
}

// Returns the squared distance in page units, or -1 for a line without rows. Each call leaves the
// last row selected in the context.
double ScoreLine::DistanceTo(POINT point, CScoreDrawContext& context, LineStaff*& row) const {
    // Squares of distances across a page exceed 32 bits: computed in floating point.
    const double zoom = context.GetScale();
    double best = -1.0;
    row = nullptr;
    for (const auto& r : rows_) {
        double d = 0.0;
        // Each axis adds nothing while the point is within the row's extent. A point 30 units to
        // the left and 40 above gives 900 + 1600 = 2500.
        if (point.x < r->GetLeftX()) d += std::pow(double(r->GetLeftX()) - point.x, 2);
        if (point.x > r->GetRightX()) d += std::pow(double(point.x) - r->GetRightX(), 2);
        context.SelectStaff(r.get());
        if (const ly::StaffRecord* rec = context.GetCurrentStaffRecord(); rec && zoom != 0.0) {
            const double topLine = rec->top;
            const double bottomLine = rec->top + double(rec->lines - 1) * rec->spacing;
            // Vertical distances are pixels and are scaled back to page units, so they can be
            // added to the horizontal ones.
            if (point.y < topLine) d += std::pow((topLine - point.y) / zoom * 100.0, 2);
            if (point.y > bottomLine) d += std::pow((bottomLine - point.y) / zoom * 100.0, 2);
        }
        // The strict comparison keeps the upper row when two are equally near.
        if (best < 0.0 || d < best) {
            best = d;
            row = r.get();
        }
    }
    return best < 0.0 ? -1.0 : std::trunc(best);
}

void ScoreLine::CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                              std::uint32_t flags, std::uint32_t mode, int tool) const {
    for (const auto& r : rows_) r->CollectInBand(selection, context, band, flags, mode, tool);
}

void ScoreLine::CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                                      const RECT& band) const {
    for (const auto& r : rows_) r->CollectMeasuresInBand(selection, context, band);
}

void ScoreLine::FreeStaffAnchors() {
    if (anchorPool_)
        for (std::int32_t i : anchors_) anchorPool_->Free(i);
    anchors_.clear();
}

// Gives each staff of the first bar an anchor, including those without a row here. Heights are
// relative to the first row's top line. Staves with a row are placed first, since the others are
// interpolated between them.
void ScoreLine::BuildStaffAnchors() {
    FreeStaffAnchors();
    if (!anchorPool_ || bars_.empty() || rows_.empty()) return;
    const ly::ILayoutBar* bar = bars_.front().bar;
    const int count = std::max(0, bar->GetMeasureCount());
    std::vector<std::int32_t> taken(static_cast<std::size_t>(count));
    std::vector<bool> placed(std::size_t(count), false);
    for (int i = 0; i < count; ++i) {
        taken[std::size_t(i)] = anchorPool_->Take();
        StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
        a.staff = bar->GetStaff(i);
        a.line = this;
    }
    // Staves with a row.
    std::int64_t y = 0, total = 0;
    const LineStaff* previous = nullptr;
    for (const auto& r : rows_) {
        // The distance between two top lines. With staves of 800 and gaps of 300 on each side, the
        // second row lies at 1400.
        if (previous)
            y += std::int64_t(previous->GetStaffHeight()) + previous->GetGapBelow() + r->GetGapAbove();
        for (int i = 0; i < count; ++i) {
            StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
            if (a.staff == r->GetStaff() && !placed[std::size_t(i)]) {
                a.row = r.get();
                a.x = 0;
                a.y = std::int32_t(y);
                placed[std::size_t(i)] = true;
                break;
            }
        }
        previous = r.get();
    }
    // The lower edge of the last row, which stands in as the next neighbour for hidden staves at
    // the end.
    total = y + previous->GetStaffHeight() + previous->GetGapBelow();
    // Staves without a row lie between their neighbours.
    const LineStaff& firstRow = *rows_.front();
    std::int64_t baseIndex = 0;
    // A starting point above the first row for hidden staves that precede it: gaps of 300 and a
    // height of 800 give -700.
    std::int64_t baseY = -std::int64_t(firstRow.GetGapAbove()) - firstRow.GetStaffHeight() / 2;
    for (int i = 0; i < count; ++i) {
        StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
        if (placed[std::size_t(i)]) {
            baseIndex = i;
            baseY = a.y;
            continue;
        }
        std::int64_t j = count, y1 = total;
        for (int k = i + 1; k < count; ++k) {
            if (placed[std::size_t(k)]) {
                j = k;
                y1 = (*anchorPool_)[taken[std::size_t(k)]].y;
                break;
            }
        }
        a.x = 0;
        // Spaces hidden staves evenly. Between rows at 0 and 1400, a single hidden staff lands at
        // 700. With staff 0 at 0, two hidden ones after it and a total of 1100, they land at 366
        // and 732. The divisor is at least 1, because j lies beyond i.
        a.y = std::int32_t(baseY + (y1 - baseY) / (j - baseIndex) * (i - baseIndex));
    }
    // Ossia staves keep no anchor.
    for (int i = 0; i < count; ++i) {
        const StaffAnchor& a = (*anchorPool_)[taken[std::size_t(i)]];
        // Freed only at the end, so ossia staves still count as places in the spacing above.
        if (a.staff && a.staff->GetOssiaKind() != 0)
            anchorPool_->Free(taken[std::size_t(i)]);
        else
            anchors_.push_back(taken[std::size_t(i)]);
    }
}

void ScoreLine::UpdateStaffAnchorRects(CScoreDrawContext& context) {
    if (!anchorPool_ || rows_.empty()) return;
    // The row origin used below depends on the selected row, so the first row is selected before
    // it. The return on a missing record comes before PushOrigin, which keeps push and pop in
    // balance.
    context.SelectStaff(rows_.front().get());
    const ly::StaffRecord* first = context.GetCurrentStaffRecord();
    if (!first) return;
    context.PushOrigin();
    context.UseRowOrigin();
    // A box of 12 pixels left of the row, level with the staff's top line.
    for (std::int32_t i : anchors_) {
        StaffAnchor& a = (*anchorPool_)[i];
        const std::int32_t x = context.Px(a.x);
        const std::int32_t y = first->top + context.PxLength(a.y);
        a.rect = RECT{x - 12, y, x, y + 12};
    }
    context.PopOrigin();
}

StaffAnchor* ScoreLine::FindStaffAnchorAt(POINT point) {
    if (!anchorPool_) return nullptr;
    for (std::int32_t i : anchors_) {
        StaffAnchor& a = (*anchorPool_)[i];
        // Left and top edges count as inside, right and bottom do not, so anchors that touch do
        // not share a point.
        if (point.x >= a.rect.left && point.x < a.rect.right && point.y >= a.rect.top &&
            point.y < a.rect.bottom)
            return &a;
    }
    return nullptr;
}

// Adds one staff record per row while the context's cursor moves down the page. The visible ranges
// of ossia rows were set by BuildHitRects, so the hits have to be up to date before this runs.
void ScoreLine::UpdateGeometry(CScoreDrawContext& context) {
    context.MoveCursorY(headerGap_ + topGap_);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        LineStaff& r = *rows_[i];
        ly::StaffRowArgs args;
        args.staffNumber = r.GetStaffNumber();
        args.row = &r;
        args.xOffset = leftIndent_;
        args.spaceAbove = r.GetGapAbove();
        args.lines = r.GetLineCount();
        args.lineDistance = r.GetLineDistance();
        args.spaceBelow = r.GetGapBelow();
        args.rowsInLine = int(rows_.size());
        args.notGroupStart = !(r.GetFlags() & ly::kGroupBarlineStart);
        args.notGroupEnd = !(r.GetFlags() & ly::kGroupBarlineEnd);
        args.firstOfLine = i == 0;
        args.lastOfLine = i + 1 == rows_.size();
        args.partlyVisible = r.IsOssia();
        for (const LineStaff::OssiaRange& o : r.GetOssiaRanges())
            args.visibleRanges.push_back({o.left, o.right});
        context.AddStaffRow(args);
    }
    context.MoveCursorY(topGap_);
    BuildStaffAnchors();
}

void ScoreLine::UpdateRowGeometry(CScoreDrawContext& context) {
    // Reads back the records that UpdateGeometry added, so it belongs after that pass.
    for (const auto& r : rows_) r->UpdateGeometry(context);
}

// ---------------------------------------------------------------- page

ScorePage::ScorePage(const PageTemplate& page, int pageIndex, ly::ILayoutPart* part)
    : template_(page), pageIndex_(pageIndex), part_(part) {
    lines_.reserve(10);
}

ScorePage::~ScorePage() = default;

// On refusal the line stays with the caller, who can offer it to another page; its width and rows
// have then already been set for this page. On success ownership moves here and the caller's
// pointer is empty.
bool ScorePage::AddLine(std::unique_ptr<ScoreLine>& line, ScorePools& pools) {
    if (!line) return false;
    const PageTemplate& t = template_;
    line->SetWidth(GetUsableWidth());
    line->BuildRows(pools);
    const std::int64_t usable = std::int64_t(t.paperHeight) - t.bottomMargin - t.topMargin;
    const std::int32_t height = line->GetHeight();
    // The first line skips both checks, so a line too tall for a page is still placed somewhere.
    if (!lines_.empty()) {
        if (usable < std::int64_t(titleHeight_) + creditsHeight_ + usedHeight_ + height) return false;
        // This mark on the line's first barline forces a new page even when there is room.
        if (const ly::IBarlineChunk* b = StartBarline(line->GetFirstBar()); b && b->GetLayoutMark() == 1)
            return false;
    }
    if (usable < height)
        line->ShrinkGaps(std::int32_t(std::int64_t(height) + t.topMargin + t.bottomMargin - t.paperHeight));
    ScoreLine* placed = line.get();
    lines_.push_back(std::move(line));
    // The height is asked for again because ShrinkGaps may have changed it.
    usedHeight_ = Held32(std::int64_t(usedHeight_) + placed->GetHeight());
    placed->SetPage(this);
    placed->LayOutBars();
    return true;
}

void ScorePage::FitHeightToContent() {
    if (lines_.empty()) return;
    // Only the first line's height enters, so the result fits a page that holds a single line.
    template_.paperHeight = Held32(std::int64_t(titleHeight_) + creditsHeight_ + template_.topMargin +
                                   template_.bottomMargin + lines_.front()->GetHeight());
}

std::int32_t ScorePage::GetUsableWidth() const {
    return Held32(std::int64_t(template_.paperWidth) - template_.leftMargin - template_.rightMargin);
}

int ScorePage::IndexOfLine(const ScoreLine* line) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].get() == line) return int(i);
    return -1;
}

bool ScorePage::IsFirstLine(const ScoreLine* line) const {
    return !lines_.empty() && lines_.front().get() == line;
}
bool ScorePage::IsLastLine(const ScoreLine* line) const {
    return !lines_.empty() && lines_.back().get() == line;
}

std::int32_t ScorePage::GetLineTop(const ScoreLine* line) const {
    // Lines start below the top margin, title and credits. For a line that is not on this page the
    // result is the position below the last one.
    std::int64_t y = std::int64_t(template_.topMargin) + titleHeight_ + creditsHeight_;
    for (const auto& l : lines_) {
        if (l.get() == line) break;
        y += l->GetHeight();
    }
    return std::int32_t(y);
}

ScoreLine* ScorePage::GetPrevLine(const ScoreLine* line, bool crossPages) const {
    // A null line means starting from the end, so the page's last line is returned.
    if (!line) return lines_.empty() ? nullptr : lines_.back().get();
    const int i = IndexOfLine(line);
    if (i < 0) return nullptr;  // not on this page
    if (i > 0) return lines_[std::size_t(i - 1)].get();
    if (!crossPages || !part_) return nullptr;
    // Crossing pages goes to the last line of the page before. An empty page there ends the search
    // instead of being skipped.
    const ScorePage* prev = part_->GetPrevPage(this);
    return prev && !prev->lines_.empty() ? prev->lines_.back().get() : nullptr;
}

ScoreLine* ScorePage::GetNextLine(const ScoreLine* line, bool crossPages) const {
    const int i = line ? IndexOfLine(line) : -1;
    // Unlike GetPrevLine, a line that is not on this page is treated like null and gives the first
    // line.
    if (i < 0) return lines_.empty() ? nullptr : lines_.front().get();
    if (i + 1 < int(lines_.size())) return lines_[std::size_t(i + 1)].get();
    if (!crossPages || !part_) return nullptr;
    const ScorePage* next = part_->GetNextPage(this);
    return next && !next->lines_.empty() ? next->lines_.front().get() : nullptr;
}

bool ScorePage::FindRowAt(POINT point, CScoreDrawContext& context, LineStaff*& row, ScoreLine*& line) const {
    for (const auto& l : lines_) {
        if (l->FindRowAt(point, context, row)) {
            line = l.get();
            return true;
        }
    }
    return false;
}

bool ScorePage::FindNearestRow(POINT point, CScoreDrawContext& context, LineStaff*& row,
                               ScoreLine*& line) const {
    row = nullptr;
    line = nullptr;
    double best = -1.0;
    for (const auto& l : lines_) {
        LineStaff* r = nullptr;
        const double d = l->DistanceTo(point, context, r);
        if (!r) continue;
        // Distances are squared but grow with the real ones, so comparing them finds the nearest.
        // On a tie the upper line is kept.
        if (best < 0 || d < best) {
            best = d;
            row = r;
            line = l.get();
        }
    }
    return line != nullptr;
}

void ScorePage::CollectInBand(std::vector<HitRect*>* selection, CScoreDrawContext& context, const RECT& band,
                              std::uint32_t flags, std::uint32_t mode, int tool) const {
    for (const auto& l : lines_) l->CollectInBand(selection, context, band, flags, mode, tool);
}

void ScorePage::CollectMeasuresInBand(std::vector<CMeasure*>* selection, CScoreDrawContext& context,
                                      const RECT& band) const {
    for (const auto& l : lines_) l->CollectMeasuresInBand(selection, context, band);
}

void ScorePage::UpdateLines() {
    // False asks for a full rebuild, so pointers to this page's old hit rectangles must not be
    // used afterwards.
    for (const auto& l : lines_) l->UpdateStaves(false);
}

void ScorePage::UpdateGeometry(CScoreDrawContext& context) {
    const PageTemplate& t = template_;
    // The page is added before its lines, whose rows are then placed on it.
    context.AddPage(this, t.paperWidth, t.paperHeight, t.leftMargin, t.topMargin, t.rightMargin,
                    t.bottomMargin, titleHeight_, creditsHeight_,
                    t.index == ly::kTemplateHeader || t.index == ly::kTemplateRight);
    for (const auto& l : lines_) l->UpdateGeometry(context);
}

void ScorePage::UpdateRowGeometry(CScoreDrawContext& context) {
    for (const auto& l : lines_) l->UpdateRowGeometry(context);
}

// ---------------------------------------------------------------- line lookups

ScoreLine* FindLineOfBarNumber(const std::vector<ScoreLine*>& lines, int barIndex) {
    // Bar indexes (places in the part), not displayed numbers.
    for (ScoreLine* l : lines) {
        const ly::ILayoutBar* first = l ? l->GetFirstBar() : nullptr;
        const ly::ILayoutBar* last = l ? l->GetLastBar() : nullptr;
        // Both ends are included. The range test needs bar indexes that rise along the line.
        if (first && last && first->GetBarIndex() <= barIndex && barIndex <= last->GetBarIndex()) return l;
    }
    return nullptr;
}

ScoreLine* FindLineOfBar(const std::vector<ScoreLine*>& lines, const ly::ILayoutBar* bar) {
    for (ScoreLine* l : lines) {
        if (!l) continue;
        // Compares the bars themselves, so it does not depend on bar indexes being up to date.
        for (const LineBarEntry& e : l->GetBarEntries())
            if (e.bar == bar) return l;
    }
    return nullptr;
}

// ---------------------------------------------------------------- a part's pages

PartPageList::~PartPageList() {
    // Pages first: their rows hand their records back to the pools.
    pages_.clear();
}

ScorePage* PartPageList::GetPage(int index) const {
    return index >= 0 && index < int(pages_.size()) ? pages_[std::size_t(index)].get() : nullptr;
}

ScorePage* PartPageList::Append(std::unique_ptr<ScorePage> page) {
    pages_.push_back(std::move(page));
    // Pages are held by pointer, so the returned address stays valid when the list grows.
    return pages_.back().get();
}

std::vector<ScoreLine*> PartPageList::CollectLines() const {
    std::vector<ScoreLine*> lines;
    // The lines remain owned by their pages; the returned pointers hold only until a page or line
    // is removed.
    for (const auto& page : pages_)
        for (const auto& line : page->GetLines()) lines.push_back(line.get());
    return lines;
}

bool PartPageList::FindLineOfBar(int barIndex, ly::LineSpan& span) const {
    const ScoreLine* line = FindLineOfBarNumber(CollectLines(), barIndex);
    if (!line) return false;
    // The line found has a first bar, since the search passes over lines without one. If no line
    // matches, span is left unchanged.
    span.firstBar = line->GetFirstBar()->GetBarIndex();
    span.barCount = line->GetBarCount();
    span.width = line->GetBarAreaWidth();
    return true;
}

void PartPageList::NumberPages(int first) {
    for (const auto& page : pages_) page->SetListIndex(first++);
}

void PartPageList::UnifyLineBarParams(CEditTransaction& transaction) {
    for (const auto& page : pages_) page->UnifyLineBarParams(transaction);
}

void PartPageList::DeleteStaffRowsFrom(CEditTransaction& transaction, const ly::ILayoutStaff* staff,
                                       int barIndex) {
    for (const auto& page : pages_) page->DeleteStaffRowsFrom(transaction, staff, barIndex);
}

ScoreLine* PartPageList::FindLineOfObject(const ly::ILayoutBar* bar) const {
    // The leading :: is needed, because inside the class the member FindLineOfBar hides the free
    // function of the same name.
    return ::FindLineOfBar(CollectLines(), bar);
}

namespace ly {

ScorePools& ScorePoolsOf(CScore& score) {
    auto* layout = dynamic_cast<ScoreLayout*>(score.GetLayoutState());
    // The first call for a score creates its layout. A layout state of another type is replaced as
    // well, so the cast after it is certain to fit.
    if (!layout) {
        score.SetLayoutState(std::make_unique<ScoreLayout>());
        layout = static_cast<ScoreLayout*>(score.GetLayoutState());
    }
    // Renewed on each call, because rows read the lyric setting through this pointer.
    layout->pools.documentSettings = score.GetSettings();
    return layout->pools;
}

// Null when the part has no pages yet or holds a page list of another type.
PartPageList* PagesOf(const CPart& part) { return dynamic_cast<PartPageList*>(part.GetPages()); }

}  // namespace ly
