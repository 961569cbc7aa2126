/*
 * Walks a paginated score from part to page, line and staff row, and lists the objects of one row
 * as a flat table in layout units. Init comes first, since it builds the hit rectangles and the
 * drawing context that the rest reads. Selecting a level clears those below it, and selecting a
 * row drops the old table, so BuildEntries must follow SelectRow. The table is filled measure by
 * measure from the hit rectangles, with vertical positions relative to the row's top staff line.
 * Callers pass the target scale when they ask for a rectangle, point or gap.
 */
#include "interchange/niff/layout_cursor.h"

#include <algorithm>
#include <climits>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "layout/score_pages.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "symbols/arcs.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/spans.h"
#include "symbols/stem.h"

namespace niff {

namespace {

// BuildEntries tests a chunk's tag against these lists to choose how it is entered; a tag that is
// in none of them and is neither a clef nor a vertical is left out of the table.
constexpr TypeTag kSpanStarts[] = {tags::kAccelerandoStart, tags::kOctaveStart, tags::kCrescendoStart,
                                   tags::kHairpinStart,     tags::kSlurStart,   tags::kTrillStart};
constexpr TypeTag kSpanEnds[] = {tags::kAccelerandoEnd, tags::kOctaveEnd, tags::kCrescendoEnd,
                                 tags::kHairpinEnd,     tags::kSlurEnd,   tags::kTrillEnd};
constexpr TypeTag kPlainMarks[] = {tags::kBreath, tags::kDynamics,  tags::kRehearsal,   tags::kGuitarChord,
                                   tags::kPedal,  tags::kTempoMark, tags::kTempoSymbol, tags::kText};

template <std::size_t N>
bool IsOneOf(TypeTag tag, const TypeTag (&list)[N]) {
    return std::find(std::begin(list), std::end(list), tag) != std::end(list);
}

// Saturates instead of wrapping, so a sum beyond 32 bits ends at the nearest limit.
std::int32_t Held(std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The lines of every page of every part: their rows get their hit rectangles for the bar
// layout of the line.
void BuildRowRectangles(CScore& score) {
    for (int p = 0; p < score.GetPartCount(); ++p) {
        CPart* part = score.GetPart(p);
        if (!part) continue;
        for (int i = 0; i < part->GetPageCount(); ++i) {
            ScorePage* page = part->GetPage(i);
            if (!page) continue;
            for (const auto& line : page->GetLines()) {
                // The bar entries passed to the rows below come from this layout, so it has to run
                // first.
                line->LayOutBars();
                for (const auto& row : line->GetRows()) row->BuildHitRects(line->GetBarEntries(), false);
            }
        }
    }
}

}  // namespace

LayoutCursor::LayoutCursor() { entries_.reserve(kReserved); }
LayoutCursor::~LayoutCursor() = default;

std::int32_t LayoutCursor::Scale(std::int64_t value, std::int32_t scale) {
    // The product is formed in 64 bits before the division. At scale 300, 4572 gives 150 and -100
    // gives -3; at scale 9144 a value comes back unchanged.
    return Held(value * scale / 9144);
}

void LayoutCursor::Init(CScore* score) {
    score_ = score;
    part_ = nullptr;
    page_ = nullptr;
    line_ = nullptr;
    row_ = nullptr;
    partIndex_ = pageIndex_ = lineIndex_ = rowIndex_ = current_ = -1;
    entries_.clear();
    // A null score leaves the cursor with nothing selected, and every Select call then answers
    // false.
    if (!score_) return;
    // FindHitRectOf can only find what is built here; without it the rows would yield hardly more
    // than bare barlines and slices.
    BuildRowRectangles(*score_);
    context_ = std::make_unique<CScoreDrawContext>(&score_->GetTextStyles());
    context_->SetScale(100.0);
    context_->Reset(4);
    ly::CollectPageRects(*score_, *context_);
}

bool LayoutCursor::SelectScorePart(int i) {
    part_ = nullptr;
    partIndex_ = -1;
    // INT_MAX is at or beyond any count, so SelectPage clears its level and fails. It clears the
    // lines the same way, and these the rows and the table, so no pointer into the former part
    // survives.
    SelectPage(INT_MAX);
    if (!score_ || i < 0 || i >= score_->GetPartCount()) return false;
    part_ = score_->GetPart(i);
    partIndex_ = part_ ? i : -1;
    return part_ != nullptr;
}

bool LayoutCursor::SelectPage(int i) {
    page_ = nullptr;
    pageIndex_ = -1;
    SelectLine(INT_MAX);
    if (!part_ || i < 0 || i >= part_->GetPageCount()) return false;
    page_ = part_->GetPage(i);
    pageIndex_ = page_ ? i : -1;
    return page_ != nullptr;
}

bool LayoutCursor::SelectLine(int i) {
    line_ = nullptr;
    lineIndex_ = -1;
    SelectRow(INT_MAX);
    if (!page_ || i < 0 || i >= int(page_->GetLines().size())) return false;
    line_ = page_->GetLines()[std::size_t(i)].get();
    lineIndex_ = line_ ? i : -1;
    return line_ != nullptr;
}

bool LayoutCursor::SelectRow(int i) {
    row_ = nullptr;
    rowIndex_ = -1;
    // The entries describe the former row, so they go even when the new index is out of range.
    entries_.clear();
    current_ = -1;
    if (!line_ || i < 0 || i >= int(line_->GetRows().size())) return false;
    row_ = line_->GetRows()[std::size_t(i)].get();
    rowIndex_ = row_ ? i : -1;
    // The context converts positions for one staff at a time; YOf relies on it being the current
    // row.
    if (row_ && context_) context_->SelectStaff(row_);
    return row_ != nullptr;
}

int LayoutCursor::GetPageCount() const { return part_ ? part_->GetPageCount() : 0; }
int LayoutCursor::GetLineCount() const { return page_ ? int(page_->GetLines().size()) : 0; }
int LayoutCursor::GetRowCount() const { return line_ ? int(line_->GetRows().size()) : 0; }

int LayoutCursor::RowStaffNumber(int i) const {
    const LineStaff* row = line_ ? line_->GetRow(i) : nullptr;
    return row ? row->GetStaffNumber() : -1;
}

CRect LayoutCursor::RowRect(std::int32_t scale, int i) {
    LineStaff* row = line_ ? line_->GetRow(i) : nullptr;
    if (!row || !context_ || !page_) return CRect();
    context_->SelectStaff(row);
    const CRect r = context_->GetStaffRowRect();
    if (row_) context_->SelectStaff(row_);
    const PageTemplate& t = page_->GetTemplate();
    // Margin and indent are added before scaling, so rounding happens once. With r.left 0, a
    // margin of 9144 and an indent of 4572, scale 300 gives 13716 * 300 / 9144 = 450.
    const std::int64_t left = std::int64_t(r.left) + t.leftMargin + line_->GetLeftIndent();
    const std::int64_t right = std::int64_t(r.right) - t.rightMargin - line_->GetRightIndent();
    return CRect(Scale(left, scale), Scale(r.top, scale), Scale(right, scale), Scale(r.bottom, scale));
}

CRect LayoutCursor::LineRect(std::int32_t scale) {
    const int rows = GetRowCount();
    if (rows == 0) return CRect();
    // Only the outer two rows are measured; a row between them that reached further left or right
    // would not widen the result.
    const CRect first = RowRect(scale, 0);
    const CRect last = RowRect(scale, rows - 1);
    return CRect(std::min(first.left, last.left), std::min(first.top, last.top),
                 std::max(first.right, last.right), std::max(first.bottom, last.bottom));
}

std::int32_t LayoutCursor::RowGapBelow(std::int32_t scale, int i) {
    const LineStaff* row = line_ ? line_->GetRow(i) : nullptr;
    if (!row) return 0;
    std::int64_t gap = row->GetGapBelow();
    if (const LineStaff* next = line_->GetRow(i + 1)) {
        // The two spaces are added in layout units and scaled together. Two gaps of 20 at scale
        // 300 give 40 * 300 / 9144 = 1, while scaling each alone would give 0.
        gap += next->GetGapAbove();
    } else if (page_ && !page_->IsLastLine(line_)) {
        if (ScoreLine* following = page_->GetNextLine(line_, false))
            if (const LineStaff* first = following->GetFirstStaff()) gap += first->GetGapAbove();
    }
    return Scale(gap, scale);
}

// ---------------------------------------------------------------- the entry table

const LayoutEntry* LayoutCursor::GetEntry(int i) const {
    return i >= 0 && i < int(entries_.size()) ? &entries_[std::size_t(i)] : nullptr;
}

int LayoutCursor::SetCurrent(int i) {
    // An index outside the table clears the current entry instead of keeping the old one.
    current_ = i >= 0 && i < int(entries_.size()) ? i : -1;
    return current_;
}

int LayoutCursor::Next() {
    // Without a current entry this stays at -1, so a walk has to start with SetCurrent(0).
    if (current_ < 0 || current_ + 1 >= int(entries_.size())) return current_ = -1;
    return ++current_;
}

TypeTag LayoutCursor::TypeOf(int i) const {
    const LayoutEntry* e = GetEntry(i);
    return e ? e->type : 0;
}

int LayoutCursor::FindNext(TypeTag type, int i) const {
    // Passing -1 searches from the first entry; max keeps a smaller index from running before the
    // table.
    for (int j = std::max(i + 1, 0); j < int(entries_.size()); ++j)
        if (type == 0 || entries_[std::size_t(j)].type == type) return j;
    return -1;
}

int LayoutCursor::IndexOf(const CScoreObject* object) const {
    if (!object) return -1;
    for (std::size_t j = 0; j < entries_.size(); ++j)
        if (entries_[j].object == object) return int(j);
    return -1;
}

CRect LayoutCursor::EntryRect(int i, std::int32_t scale) const {
    const LayoutEntry* e = GetEntry(i);
    if (!e) return CRect();
    return CRect(Scale(e->left, scale), Scale(e->top, scale), Scale(e->right, scale),
                 Scale(e->bottom, scale));
}

CPoint LayoutCursor::EntryPoint(int i, int k, std::int32_t scale) const {
    const LayoutEntry* e = GetEntry(i);
    if (!e || k < 0 || k > 3) return CPoint(0, 0);
    const POINT& p = e->points[std::size_t(k)];
    return CPoint(Scale(p.x, scale), Scale(p.y, scale));
}

HitRect* LayoutCursor::FindHitRectOf(const CChunk* chunk, const LineStaff* row) {
    if (!chunk || !row) return nullptr;
    HitRectPool* pool = row->GetHitPool();
    // The chunk holds only indices, which are looked up in this row's pool. A rectangle counts
    // only if it points back to both the chunk and the row, so an index that leads to another
    // chunk's rectangle is passed over.
    for (std::int32_t index : chunk->GetHitRects())
        if (HitRect* rect = pool->Get(index); rect && rect->pool && rect->chunk == chunk && rect->row == row)
            return rect;
    return nullptr;
}

HitRect* LayoutCursor::GetFirstHitRect(const CChunk* chunk) {
    // Here the pool comes from the chunk itself, as no row is given; the rectangle must still
    // belong to some row.
    auto* pool = chunk ? dynamic_cast<HitRectPool*>(chunk->GetHitPool()) : nullptr;
    if (!pool) return nullptr;
    for (std::int32_t index : chunk->GetHitRects())
        if (HitRect* rect = pool->Get(index); rect && rect->pool && rect->chunk == chunk && rect->row)
            return rect;
    return nullptr;
}

CLongChunkData* LayoutCursor::SpanOf(const CScoreObject* marker) {
    const auto* end = dynamic_cast<const CLongChunkEnd*>(marker);
    return end ? end->GetData() : nullptr;
}

std::int32_t LayoutCursor::YOf(std::int32_t position) const {
    // Uses topLineY_, which BuildEntries sets for its row, so the result has a meaning only after
    // that.
    return context_ ? context_->StepToY(position) - topLineY_ : 0;
}

void LayoutCursor::Add(const LayoutEntry& entry) { entries_.push_back(entry); }

bool LayoutCursor::AddPlain(CChunk* chunk, TypeTag type) {
    const HitRect* rect = FindHitRectOf(chunk, row_);
    if (!rect) return false;
    LayoutEntry e;
    e.object = chunk;
    e.type = type;
    e.x = rect->value;
    e.left = rect->left;
    e.right = rect->right;
    // The rectangle's top and bottom are position words, not distances. Both are converted and
    // then sorted, so top is never greater than bottom whichever way the words run.
    const std::int32_t a = YOf(rect->top);
    const std::int32_t b = YOf(rect->bottom);
    e.top = std::min(a, b);
    e.bottom = std::max(a, b);
    Add(e);
    return true;
}

bool LayoutCursor::AddPlain(CChunk* chunk) { return chunk && AddPlain(chunk, chunk->GetTypeTag()); }

void LayoutCursor::AddBarline(CChunk* barline, std::int32_t x) {
    if (!barline) return;
    if (!AddPlain(barline, tags::kBarline)) {
        // A barline without a rectangle (invisible) still closes its measure.
        LayoutEntry e;
        e.object = barline;
        e.type = tags::kBarline;
        e.left = e.right = x;
        Add(e);
    }
    // Both branches have just appended the barline, so back() is its entry. The anchor becomes the
    // measure edge the caller computed, while left and right keep the drawn extent.
    entries_.back().x = x;
    if (auto* b = dynamic_cast<CBarlineChunk*>(barline))
        for (CJumpChunk* jump : b->GetJumps()) AddPlain(jump);
}

void LayoutCursor::AddSpanStart(CMeasureChunk* marker) {
    CLongChunkData* data = SpanOf(marker);
    if (!data) return;
    const HitRect* start = FindHitRectOf(data->GetFirstPiece(), row_);
    if (!start) return;
    LayoutEntry e;
    e.object = marker;
    e.type = marker->GetTypeTag();
    e.x = start->value;
    e.left = start->left;
    const std::int32_t a = YOf(start->top);
    const std::int32_t b = YOf(start->bottom);
    e.top = std::min(a, b);
    e.bottom = std::max(a, b);
    if (const HitRect* last = FindHitRectOf(data->GetLastPiece(), row_)) {
        // The last piece is not on this row, so the span is taken to the row's right end. Scale
        // 9144 makes RowRect answer in layout units, like the other fields.
        e.right = last->right;
    } else {
        e.right = RowRect(9144, rowIndex_).Width();
    }
    SetSlurPoints(e, marker);
    Add(e);
}

void LayoutCursor::AddSpanEnd(CMeasureChunk* marker) {
    CLongChunkData* data = SpanOf(marker);
    if (!data) return;
    const HitRect* last = FindHitRectOf(data->GetLastPiece(), row_);
    if (!last) return;
    LayoutEntry e;
    e.object = marker;
    e.type = marker->GetTypeTag();
    e.right = last->right;
    const std::int32_t a = YOf(last->top);
    const std::int32_t b = YOf(last->bottom);
    e.top = std::min(a, b);
    e.bottom = std::max(a, b);
    const HitRect* start = FindHitRectOf(data->GetFirstPiece(), row_);
    // When the first piece is not on this row, the span begins at the row's left edge, which is 0.
    e.left = e.x = start ? start->left : 0;
    SetSlurPoints(e, marker);
    Add(e);
}

// Needs the entry's left and right to be final, as the points are built from them. Entries of
// other types keep their zero points.
void LayoutCursor::SetSlurPoints(LayoutEntry& e, const CMeasureChunk* marker) const {
    if (e.type != tags::kSlurStart && e.type != tags::kSlurEnd) return;
    const auto* slur = dynamic_cast<const CArcChunkData*>(SpanOf(marker));
    if (!slur) return;
    const std::int64_t s0 = slur->GetPoint(0).y;
    const std::int64_t dx1 = slur->GetPoint(1).x;
    const std::int64_t dy1 = slur->GetPoint(1).y;
    const std::int64_t dx2 = slur->GetPoint(2).x;
    const std::int64_t dy2 = slur->GetPoint(2).y;
    const std::int64_t s1 = slur->GetPoint(3).y;
    e.points[0] = POINT{e.left, YOf(Held(s0))};
    // The inner points are stored as offsets from their own ends: the second from the start, the
    // third back from the right end. With left 1000, right 5000, dx1 300 and dx2 400, their x
    // values are 1300 and 4600. Heights are summed as position words and converted last.
    e.points[1] = POINT{Held(std::int64_t(e.left) + dx1), YOf(Held(s0 + dy1))};
    e.points[2] = POINT{Held(std::int64_t(e.right) - dx2), YOf(Held(dy2 + s1))};
    e.points[3] = POINT{e.right, YOf(Held(s1))};
}

void LayoutCursor::AddTuplets(CDurationChunk* chunk, const LayoutEntry& host) {
    for (int i = 0; i < chunk->GetTupletCount(); ++i) {
        ly::ITupletSpan* tuplet = chunk->GetTuplet(i);
        auto* object = dynamic_cast<CScoreObject*>(tuplet);
        if (!object) continue;
        // The start and end are tested separately, so a chunk that is both first and last member
        // gets both entries, start first. A member in the middle gets none.
        for (const bool start : {true, false}) {
            if ((start ? tuplet->GetFirstMember() : tuplet->GetLastMember()) != chunk) continue;
            LayoutEntry e = host;
            e.object = object;
            e.type = start ? tags::kTupletStart : tags::kTupletEnd;
            Add(e);
        }
    }
}

void LayoutCursor::AddStem(CStemChunk* stem) {
    // Without a rectangle for the stem, its beam, tuplets and heads are left out as well.
    if (!AddPlain(stem, tags::kStem)) return;
    // A copy, not a reference: each further Add may move the vector's storage and would leave a
    // reference dangling.
    const LayoutEntry host = entries_.back();
    if (auto* beam = dynamic_cast<CScoreObject*>(stem->GetBeam())) {
        LayoutEntry e = host;
        e.object = beam;
        e.type = tags::kBeamPiece;
        Add(e);
    }
    AddTuplets(stem, host);
    for (CNoteChunk* head : stem->GetNotes()) AddPlain(head, tags::kNote);
}

void LayoutCursor::AddSlice(CVerticalEventChunk* slice, std::int32_t measureX) {
    if (!AddPlain(slice, tags::kVertical)) {
        // A slice without a rectangle still opens its column.
        LayoutEntry e;
        e.object = slice;
        e.type = tags::kVertical;
        // The slice's x counts from its measure, so the measure's offset in the row is added.
        e.x = e.left = e.right = Held(std::int64_t(measureX) + slice->GetX());
        Add(e);
    }
    for (int v = 0; v < 4; ++v) {
        CDurationChunk* voice = slice->GetVoiceChunk(v);
        if (!voice) continue;
        if (auto* stem = dynamic_cast<CStemChunk*>(voice)) {
            AddStem(stem);
        } else if (AddPlain(voice, tags::kRest)) {
            const LayoutEntry host = entries_.back();
            AddTuplets(voice, host);
        }
    }
}

void LayoutCursor::BuildEntries() {
    entries_.clear();
    entries_.reserve(kReserved);
    current_ = -1;
    if (!row_ || !context_) return;
    context_->SelectStaff(row_);
    // Has to precede the first Add call, since every y in the table is measured from this line.
    topLineY_ = context_->StepToY(kTopLine);
    const std::vector<CMeasure*>& measures = row_->GetMeasures();
    if (measures.empty()) return;

    // The left barline of the first measure opens the row at 0; each measure then adds only its
    // right barline, so shared barlines are not entered twice.
    AddBarline(measures.front()->GetBarline(true), 0);
    std::int64_t x0 = 0;
    for (CMeasure* m : measures) {
        if (!m) continue;
        CMeasureChunk* clef = m->GetStartClef();
        // While x0 is 0, at the row's start, clef and key signature are listed even if they belong
        // to an earlier measure. Further on they appear only in the measure where they stand.
        if (clef && (x0 == 0 || clef->GetMeasure() == m)) AddPlain(clef, tags::kClef);
        auto* key = dynamic_cast<CKeySignatureChunk*>(m->GetKeySignatureChunk());
        if (key && (x0 == 0 || key->IsFirstMeasure(m))) AddPlain(key, tags::kKeySignature);
        const CSystem* bar = CSystem::OfMeasure(m);
        if (bar && bar->OwnsTimeSignature()) AddPlain(m->GetBarTimeSignature(), tags::kTimeSignature);
        for (CMeasureChunk* chunk : m->GetChunks()) {
            const TypeTag tag = chunk->GetTypeTag();
            if (IsOneOf(tag, kSpanStarts)) {
                AddSpanStart(chunk);
            } else if (IsOneOf(tag, kSpanEnds)) {
                AddSpanEnd(chunk);
            } else if (tag == tags::kClef) {
                // The start clef was handled above; a clef found among the chunks is entered only
                // if it is another one.
                if (chunk != clef) AddPlain(chunk, tags::kClef);
            } else if (IsOneOf(tag, kPlainMarks)) {
                AddPlain(chunk, tag);
            } else if (tag == tags::kVertical) {
                if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) AddSlice(slice, Held(x0));
            }
        }
        // Bar widths add up to the offsets of the measures: widths of 2000 and 1500 put the right
        // barlines at 2000 and 3500. The sum is kept in 64 bits and clamped on use.
        x0 += m->GetBarWidth();
        AddBarline(m->GetBarline(false), Held(x0));
    }
}

}  // namespace niff
