// Hit rectangles, drag handles and drawing of the duration symbols, slices, clefs and signatures.
// Rectangles are in layout units from the staff row's left edge (x) and staff positions (y); the
// row draws each chunk with the context's origin at its left edge.
#include <algorithm>
#include <array>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "score/measure.h"
#include "symbols/arpeggio.h"
#include "symbols/clef.h"
#include "symbols/hit_parts.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/spans.h"
#include "symbols/stem.h"

namespace {

// The staff-line distance a rectangle was built for (kept in its third word).
std::int32_t UnitOf(const HitRect& rect) { return rect.word3; }

// The steps of a row of the key-signature table as step codes.
std::array<std::int32_t, 7> StepCodes(const std::array<std::int32_t, 7>& positions, int from) {
    // Entries from FROM on move to the front and the tail stays zero: with FROM 2, positions[2] to
    // positions[6] land in codes[0] to codes[4], and codes[5] and codes[6] are 0.
    std::array<std::int32_t, 7> codes{};
    for (int i = from; i < 7; ++i) codes[std::size_t(i - from)] = 0x8000 + positions[std::size_t(i)];
    return codes;
}

// Grows OUTER to hold INNER.
void Widen(HitRect& outer, const HitRect& inner) {
    // Here top is the smaller y and bottom the larger, which is why the builders below pass the
    // lower staff position first.
    outer.left = std::min(outer.left, inner.left);
    outer.right = std::max(outer.right, inner.right);
    outer.top = std::min(outer.top, inner.top);
    outer.bottom = std::max(outer.bottom, inner.bottom);
}

}  // namespace

// ---------------------------------------------------------------- chord

void CStemChunk::BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t x,
                               std::vector<std::int32_t>& list) {
    // Without a slice there is no x to build from, so the chord then takes no rectangle at all.
    CVerticalEventChunk* slice = GetSlice();
    if (!slice) return;
    const std::int32_t w = HeadWidth(unit);
    const std::int32_t stemX = x + GetStemX(unit);
    // The stem is the dividing line: with a head width of 18, a stem at 100 and heads on the right
    // only, the chord spans 100 to 118. A flag claims the same room on the right as a head does.
    const std::int32_t left = stemX - (HasHeadsLeft() ? w : 0);
    const std::int32_t right = stemX + (HasHeadsRight() || HasFlag() ? w : 0);
    const std::int32_t top = GetTopY(), bottom = GetBottomY();
    // The chord's own rectangle is taken and listed before those of its heads, and is reached by
    // index while they take more from the same pool.
    const std::int32_t own = pool.Take();
    pool[own].Set(this, left, bottom, right, top, stemX);
    pool[own].word1 = 0;
    pool[own].word3 = unit;
    list.push_back(own);
    // Heads are placed from the stem but accidentals from the slice, so the heads need both x
    // values.
    const std::int32_t sliceX = x + slice->GetX();
    const std::size_t first = list.size();
    for (CNoteChunk* head : notes_) head->BuildHitRects(pool, unit, stemX, sliceX, list);
    // Only rectangles with part 0, the heads proper, widen the chord; accidental zones stay
    // outside it. Counting starts after the chord's own entry, which is already in the list.
    for (std::size_t i = first; i < list.size(); ++i)
        if (ly::GetHitPart(pool[list[i]]) == 0) Widen(pool[own], pool[list[i]]);
    // A negative fermata lies above and a positive one below. One staff position is 256 units, so
    // this zone runs from 2 to 6 positions over the top. It is added after the widening and so
    // leaves the chord's rectangle as it is.
    if (GetFermata() < 0 || articulations_.HasMarkAbove())
        ly::TakeHitRect(pool, this, left, top + 512, right, top + 1536, stemX, list, ly::kPartZoneAbove)
            .word3 = unit;
    if (GetFermata() > 0 || articulations_.HasMarkBelow())
        ly::TakeHitRect(pool, this, left, bottom - 1280, right, bottom - 256, stemX, list, ly::kPartZoneBelow)
            .word3 = unit;
}

// Adds the handle at the stem's end. Chords with a beam, and types below kHalf, get none.
void CStemChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (beam_ || durationType_ < kHalf || ly::GetHitPart(rect) != 0) return;
    // The stem's end is measured from the head nearest to it: a highest step of 4 and a length of
    // 1792 give 4 * 256 + 1792 = 2816, which is step 11. A downward stem has a negative length and
    // starts from the lowest step.
    const std::int32_t far = GetStemLength() > 0 ? highestStep_ : lowestStep_;
    const std::int32_t i = pool.Take();
    pool[i].Set(rect.value, far * 256 + GetStemLength(), 5, this, 0);
    list.push_back(i);
}

// Draws from what BuildHitRects left in the rectangle: value is the stem's x and the third word
// the line distance. The hit rectangles must therefore be built first, and zones for marks draw
// nothing.
void CStemChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    if (GetHitRects().empty() || ly::GetHitPart(rect) != 0 || notes_.empty()) return;
    const std::int32_t unit = UnitOf(rect);
    const std::int32_t stemX = rect.value;
    const bool grace = IsGrace();
    const std::int32_t length = GetStemLength();
    context.BeginChunk(flags, GetVoice(), 0);
    ly::IChordGroup* beam = BeamGroup();
    // In a group of two or more chords the stem is drawn as kind 4 whatever the chord's own type;
    // alone in its group, a chord keeps its type.
    const int kind = beam && beam->GetChordCount() > 1 ? 4 : durationType_;
    context.DrawStem(stemX, kind, lowestStep_, highestStep_, length, grace,
                     articulations_.bytes[StemArticulations::kTremolo]);
    // The marks stand over the heads, clear of the stem's end.
    const std::int32_t half = unit * 9 / 16;
    // The marks are centred over a head, half a head width from the stem. With heads on both sides
    // the left one is chosen.
    const std::int32_t marksX = HasHeadsLeft() ? stemX - half : stemX + half;
    // A stem pointing towards the marks pushes them out by its length in whole steps: highest step
    // 4 and length 1792 give 4 + 3 + 7 = 14. A stem pointing the other way adds nothing.
    const std::int32_t above = highestStep_ + 3 + (length > 0 ? length / 256 : 0);
    const std::int32_t below = lowestStep_ - 3 + (length < 0 ? length / 256 : 0);
    ly::ArticulationBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::int8_t(articulations_.bytes[i]);
    context.DrawArticulations(marksX, above, below, block, GetFermata());
    // With EXTRA set the chord draws its heads too, through the rectangles each head keeps. A head
    // ignores its accidental zone, so visiting every index does not draw it twice. Without a pool
    // in the rectangle no head is drawn here.
    if (extra != 0)
        for (CNoteChunk* head : notes_)
            for (std::int32_t index : head->GetHitRects())
                if (HitRect* r = rect.pool ? rect.pool->Get(index) : nullptr)
                    head->Draw(context, *r, flags, 0);
    if (dots_ > 0) {
        std::vector<std::int32_t> steps;
        for (const CNoteChunk* head : notes_) {
            std::int32_t step = head->GetStep();
            if ((step & 1) == 0) ++step;  // a head on a line has its dot in the space above
            // Heads on steps 4 and 5 both ask for a dot at 5 and share it. Equal steps are found
            // only between neighbours in notes_, so this depends on the order of the heads.
            if (steps.empty() || steps.back() != step) steps.push_back(step);
        }
        // Heads on the right push the dots out by one more line distance: at a distance of 16 they
        // start 12 units after the stem, or 28 with such heads.
        const std::int32_t dotX = stemX + unit * 3 / 4 + (HasHeadsRight() ? unit : 0);
        context.DrawDots(dotX, dots_, int(steps.size()), steps.data());
    }
    context.EndChunk(1);
}

// Draws the ledger lines this chord needs in one staff: its own for 0, the staff above for a
// negative index, the one below for a positive index.
void CStemChunk::DrawLedgerLines(CScoreDrawContext& context, int staffIndex) {
    if (notes_.empty() || !GetSlice()) return;
    // sides_ keeps its limits per staff in the order above, own, below, so the sign of the index
    // becomes 0, 1 or 2.
    const std::size_t staff = std::size_t(staffIndex < 0 ? 0 : staffIndex > 0 ? 2 : 1);
    const std::int32_t bits = staffIndex < 0 ? ly::kStaffAboveBit : staffIndex > 0 ? ly::kStaffBelowBit : 0;
    // INT32_MAX marks a side without heads and must pass unchanged; real steps carry the bit of
    // the neighbouring staff.
    auto code = [&](std::int32_t step) { return step == INT32_MAX ? INT32_MAX : (step | bits); };
    CMeasure* measure = GetMeasure();
    const std::int32_t unit = measure ? measure->GetParamValue(2) : CMeasure::kDefaultLineDistance;
    const std::int32_t x = GetStemX(unit);
    // Grace is tested first, so a grace chord gets kind 1 whatever its duration type.
    const int kind = IsGrace() ? 1 : durationType_ >= kHalf ? 0 : 2;
    context.DrawLedgerLines(x, code(sides_.lowest[0][staff]), code(sides_.highest[0][staff]),
                            code(sides_.lowest[1][staff]), code(sides_.highest[1][staff]), kind);
}

// ---------------------------------------------------------------- note head

void CNoteChunk::BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t stemX, std::int32_t sliceX,
                               std::vector<std::int32_t>& list) {
    if (!stem_) return;
    const std::int32_t w = stem_->HeadWidth(unit);
    const std::int32_t y = step_ * 256;
    // The head touches the stem on one side and reaches one staff position up and down from its
    // step.
    HitRect& head = IsLeftOfStem()
                        ? ly::TakeHitRect(pool, this, stemX - w, y - 256, stemX, y + 256, stemX, list)
                        : ly::TakeHitRect(pool, this, stemX, y - 256, stemX + w, y + 256, stemX, list);
    head.word3 = unit;
    // The column counts quarters of a head width from the slice and gives the accidental's right
    // edge. With a width of 16 and column -6 the edge is 24 left of the slice, and the zone covers
    // 40 to 24 left of it.
    const std::int32_t accidentalX = sliceX + w * accidentalColumn_ / 4;
    // Set on the head's rectangle too, before the early return, because Draw takes the
    // accidental's x from there and not from the zone.
    head.word2 = accidentalX;
    if (accidental_ == 0) return;
    HitRect& zone = ly::TakeHitRect(pool, this, accidentalX - w, y - 768, accidentalX, y + 768, stemX, list,
                                    kAccidentalPart);
    zone.word2 = accidentalX;
    zone.word3 = unit;
}

void CNoteChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    // One handle per head, in the middle of its rectangle; the accidental zone adds none.
    if (ly::GetHitPart(rect) & kAccidentalPart) return;
    const std::int32_t i = pool.Take();
    pool[i].Set((rect.left + rect.right) / 2, step_ * 256, 6, this, 0);
    list.push_back(i);
}

void CNoteChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    // The accidental is drawn along with the head, so a call for its zone has nothing left to do.
    if (!stem_ || GetHitRects().empty() || (ly::GetHitPart(rect) & kAccidentalPart)) return;
    context.BeginChunk(flags, GetVoice(), 0);
    if (stem_->IsGrace())
        context.DrawGraceHeadAt(rect.value, step_, IsLeftOfStem());
    else
        context.DrawNoteHeadAt(rect.value, stem_->GetDurationType(), step_, IsLeftOfStem(), headShape_);
    if (accidental_ != 0) context.DrawAccidentalAt(rect.word2, step_, accidental_);
    context.EndChunk(1);
}

// ---------------------------------------------------------------- rest

void CRestChunk::BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t x,
                               std::vector<std::int32_t>& list) {
    CVerticalEventChunk* slice = GetSlice();
    if (!slice) return;
    const std::int32_t w = unit * 9 / 8;
    // The rest's offset counts quarters of a head width, as its extent does below: at a line
    // distance of 16 the width is 18, and an offset of 2 shifts the rest by 9.
    std::int32_t left = x + slice->GetX() + w * GetXOffset() / 4;
    // A whole rest alone in its slice stands one head further left.
    if (durationType_ == kWhole && slice->CountVoices(false) == 1) left -= w;
    const std::int32_t right = left + w * ExtentOf(durationType_).width / 4;
    const std::int32_t top = GetTopY(), bottom = GetBottomY();
    ly::TakeHitRect(pool, this, left, bottom, right, top, left, list).word3 = unit;
    // The zone for a fermata exists only on the side the fermata is on, so a rest has at most one
    // besides its own rectangle.
    if (GetFermata() < 0)
        ly::TakeHitRect(pool, this, left, top + 512, right, top + 1536, left, list, kZoneAbove).word3 = unit;
    if (GetFermata() > 0)
        ly::TakeHitRect(pool, this, left, bottom - 1536, right, bottom - 512, left, list, kZoneBelow).word3 =
            unit;
}

void CRestChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (ly::GetHitPart(rect) != 0) return;
    const std::int32_t i = pool.Take();
    pool[i].Set((rect.left + rect.right) / 2, position_ * 256, 6, this, 0);
    list.push_back(i);
}

// Types up to 6 have their dot one step above the rest's position, later types three steps above.
std::int32_t CRestChunk::DotStep() const { return position_ + (durationType_ <= 6 ? 1 : 3); }

// The gap between rest and dots as a share of the line distance: at 16 it is 12 for types 1 to 3,
// 8 for 4 to 6, none for 7, 4 for 8 and 9, and the full 16 for other types.
std::int32_t CRestChunk::DotOffset(int type, std::int32_t spacing) {
    if (type >= 1 && type <= 3) return spacing * 3 / 4;
    if (type >= 4 && type <= 6) return spacing / 2;
    if (type == 7) return 0;
    if (type == 8 || type == 9) return spacing / 4;
    return spacing;
}

void CRestChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    if (GetHitRects().empty() || (ly::GetHitPart(rect) & (kZoneAbove | kZoneBelow))) return;
    context.BeginChunk(flags, GetVoice(), 0);
    context.DrawRestAt(rect.left, durationType_, position_);
    if (dots_ > 0) {
        const std::int32_t step = DotStep();
        context.DrawDots(rect.right + DotOffset(durationType_, UnitOf(rect)), dots_, 1, &step);
    }
    if (GetFermata() != 0) {
        const ly::ArticulationBlock none{};
        // The y values become steps first. The offsets match the hit zones: 2 steps over the top
        // is where the upper zone begins, and 4 below the bottom is the middle of the lower one.
        context.DrawArticulations((rect.left + rect.right) / 2, GetTopY() / 256 + 2, GetBottomY() / 256 - 4,
                                  none, GetFermata());
    }
    context.EndChunk(1);
}

// ---------------------------------------------------------------- slice

void CVerticalEventChunk::DrawInStaff(CScoreDrawContext& context, int staffOffset) {
    for (CDurationChunk* voice : voices_)
        if (voice) voice->DrawLedgerLines(context, staffOffset);
}

void CVisitingVe::DrawInStaff(CScoreDrawContext& context, int) {
    // The offset passed in is ignored: the host slice draws the ledger lines it has for this
    // staff, and the direction tells whether that staff is above or below the host's.
    if (host_) host_->DrawInStaff(context, direction_ == ly::kStaffAboveBit ? -1 : 1);
}

void CVerticalEventChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                        std::vector<std::int32_t>& list) {
    const std::int32_t sliceX = GetX() + x;
    const std::int32_t own = pool.Take();
    // The slice starts as a strip one unit wide and very tall, so that it can be hit at any height
    // of the staff.
    pool[own].Set(this, sliceX, 0x1000000, sliceX + 1, 0x20FFFF00, sliceX);
    pool[own].word1 = 0;
    list.push_back(own);
    // Voices get the row's x and add the slice's own x themselves; passing sliceX would count it
    // twice. The arpeggio is given the finished sliceX.
    for (CDurationChunk* voice : voices_)
        if (voice) voice->BuildHitRects(pool, unit, x, list);
    if (arpeggio_) arpeggio_->BuildHitRect(pool, sliceX, unit, list);
    HitRect& rect = pool[own];
    rect.left -= 1;
    rect.right += 1;
    rect.top -= 1;
    rect.bottom += 1;
    // Room is added on the right only: at a line distance of 16 and a slice at 100, the strip of
    // 99 to 102 becomes 99 to 117, or 99 to 108 for a grace slice.
    const std::int32_t least = grace_ ? unit * 9 / 16 : unit * 9 / 8;
    if (rect.right - rect.left < least) rect.right = rect.left + least;
}

void CVerticalEventChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list,
                                      HitRect& rect) {
    // A slice has two handles, an upper and a lower one at the same x. Both records must be taken
    // before they can be linked as partners.
    if (rect.chunk != this) return;
    const std::int32_t upper = pool.Take();
    pool[upper].Set(rect.value, 0x801200, 2, this, 0);
    pool[upper].word1 = 1;
    const std::int32_t lower = pool.Take();
    pool[lower].Set(rect.value, 0x7FF600, 2, this, 1);
    pool[lower].word1 = 1;
    pool[upper].LinkPartner(lower);
    list.push_back(upper);
    list.push_back(lower);
}

void CVerticalEventChunk::BuildLyricHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                             std::vector<std::int32_t>& list) {
    if (grace_) return;
    // Lyrics are centred half a head width right of the slice, and the rectangle has no width
    // there. DrawLyricLinks reads this x from it as value.
    const std::int32_t at = GetX() + x + unit * 9 / 16;
    HitRect& rect = ly::TakeHitRect(pool, this, at, 0x87FF000, at, 0x87FF500, at, list);
    rect.flags = ly::kHitLyric;
    rect.word3 = unit;
}

void CVerticalEventChunk::DrawLyricLinks(CScoreDrawContext& context, HitRect* previous, HitRect& own,
                                         HitRect* next) {
    // A neighbour that is not a slice still limits the lines by its x, but counts as having no
    // syllable.
    auto* before = previous ? dynamic_cast<CVerticalEventChunk*>(previous->chunk) : nullptr;
    auto* after = next ? dynamic_cast<CVerticalEventChunk*>(next->chunk) : nullptr;
    const std::int32_t x = own.value;
    // Layout x values are relative to the row, so the row's width is its right end. Without a row,
    // four line distances stand in for it.
    const std::int32_t rowEnd = own.row ? own.row->GetRightX() - own.row->GetLeftX() : x + 4 * UnitOf(own);
    for (int verse = 0; verse < int(lyrics_.size()); ++verse) {
        const LyricSyllable& s = lyrics_[std::size_t(verse)];
        if (verse == editedVerse_ || s.empty) continue;
        const bool nextHas = after && verse < after->GetLyricCount() && !after->GetLyric(verse).empty;
        const bool previousHas = before && verse < before->GetLyricCount() && !before->GetLyric(verse).empty;
        // Lines stop at the edge of the next syllable: one centred at 200 and 40 wide gives 180.
        // With no neighbour the line goes halfway to the row's end, and on the left side halfway
        // back to its start.
        const std::int32_t right =
            next ? next->value - (nextHas ? after->GetLyricWidth(verse) / 2 : 0) : (x + rowEnd) / 2;
        const std::int32_t left =
            previous ? previous->value + (previousHas ? before->GetLyricWidth(verse) / 2 : 0) : x / 2;
        // A syllable of just "_" carries on the line from the left up to this slice. One of just
        // "-" fills the whole gap between its neighbours. Neither is drawn as text.
        if (s.text == "_") {
            context.DrawLyricLine(left, x, kLyricPosition, verse, 0, "_", false);
            continue;
        }
        if (s.text == "-") {
            context.DrawLyricLine(left, right, kLyricPosition, verse, 0, " - ", true);
            continue;
        }
        context.DrawLyric(x, kLyricPosition, verse, 0, s.text);
        // The hyphen goes midway between the two centres, at 150 for 100 and 200. It is left out
        // when the next syllable is itself "-", which draws hyphens over the same gap.
        if (s.separator == '-' && !(nextHas && after->GetLyric(verse).text == "-"))
            context.DrawLyric((x + (next ? next->value : rowEnd)) / 2, kLyricPosition, verse, 0, "-");
        // Only the last slice draws its own extender; with a slice following, a "_" syllable there
        // draws the line back to this one.
        if (!next && s.separator == '_')
            context.DrawLyricLine(x + s.width / 2, right, kLyricPosition, verse, 0, "_", false);
    }
}

// ---------------------------------------------------------------- clef and signatures

void CClefChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    context.BeginChunk(flags, -1, 0);
    context.DrawClefAt(GlyphOf(kind_), rect.left, GlyphStepOf(kind_),
                       !(ly::GetHitPart(rect) & kPartLineStart));
    context.EndChunk(1);
}

void CKeySignatureChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                              std::int32_t extra) {
    context.BeginChunk(flags, -1, 0);
    // A rectangle without a clef kind falls back to treble, since the steps depend on the clef.
    const int clef = ly::GetHitClefKind(rect) ? ly::GetHitClefKind(rect) : CClefChunk::kTreble;
    const auto steps = StepCodes(Positions(clef, !IsSharps()), 0);
    int naturals = 0, first = 0;
    std::array<std::int32_t, 7> naturalSteps{};
    // Naturals cancel the previous key and are left out at the start of a line. Their steps come
    // from the previous key's row, beginning at the first one to cancel.
    if (!(ly::GetHitPart(rect) & kPartLineStart) && previousKey_) {
        GetNaturals(naturals, first);
        naturalSteps = StepCodes(Positions(clef, !previousKey_->IsSharps()), first);
    }
    context.DrawKeySignatureAt(rect.left, IsSharps() ? ly::kAccidentalSharp : ly::kAccidentalFlat, naturals,
                               naturalSteps.data(), count_, steps.data());
    context.EndChunk(1);
}

void CTimeSignatureChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                               std::int32_t extra) {
    context.BeginChunk(flags, -1, 0);
    int numerator = numerator_, denominator = denominator_;
    // With a denominator of 0, only the numerators 2 and 4 reach the context: 3 over 0 is drawn as
    // 4 over 0. The stored values do not change.
    if (denominator == 0 && numerator != 2) numerator = 4;
    context.DrawTimeSignatureAt((rect.left + rect.right) / 2, numerator, denominator);
    context.EndChunk(1);
}
