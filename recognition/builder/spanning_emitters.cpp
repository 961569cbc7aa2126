// The score builder's emitters of spanning symbols: beams, hairpins and the text lines of
// crescendo, tempo and trill, ties and slurs, tuplets, and the ossia staves with their spans.
#include <algorithm>
#include <cstdlib>

#include "recognition/builder/score_builder.h"
#include "recognition/driver/stave_list.h"
#include "records/typetags.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/dynamics_lines.h"
#include "symbols/long_chunk.h"
#include "symbols/note.h"
#include "symbols/ossia.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"

// ---------------------------------------------------------------- spans

bool CScoreBuilder::PlaceEnds(int slot, std::int32_t from, std::int32_t to, Placement& start,
                              Placement& end) const {
    // Evaluation stops at the first failure, so on false END may still be unfilled and neither
    // placement should be used. The staff test comes last because AttachSpan reads the staff from
    // the start measure.
    return Place(slot, from, start) && Place(slot, to, end) && start.measure->GetStaff();
}

// Both placements must already hold a measure, which is why the span emitters run PlaceEnds first.
// The staff comes from the start measure alone, even when the span ends in another bar. Callers
// draw the id of DATA before this call, so the ids run: span, start marker, end marker.
void CScoreBuilder::AttachSpan(CLongChunkData* data, const Placement& start, const Placement& end,
                               std::uint32_t startTag, std::uint32_t endTag) {
    data->SetStaff(dynamic_cast<CStaff*>(start.measure->GetStaff()));
    for (const auto& [place, tag] : {std::pair{&start, startTag}, std::pair{&end, endTag}}) {
        auto* marker = new CLongChunkEnd(tag, NextId());
        marker->SetPosition(place->position);
        marker->AttachToMeasure(place->measure);
        data->AttachEnd(marker);
    }
}

// The beam gets a staff and two heights but no end markers and no chords; chords join it later
// through AddDuration. Null means that nothing was made.
CBeamChunkData* CScoreBuilder::AddBeam(int slot, std::int32_t startY, std::int32_t endY) {
    const int system = GetCursorSystemIndex(slot);
    // The cursor's system number doubles as the index into pageBars_. A cursor that stands on no
    // system holds -1 and is turned away here.
    if (system < 0 || system >= int(pageBars_.size())) return nullptr;
    const CMeasure* measure = MeasureOfStave(pageBars_[std::size_t(system)], slot);
    auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
    if (!staff) return nullptr;
    auto* beam = new CBeamChunkData(NextId());
    beam->SetStartHeight(Height(slot, startY));
    beam->SetEndHeight(Height(slot, endY));
    beam->SetStaff(staff);
    return beam;
}

CHairpinChunkData* CScoreBuilder::AddHairpin(int slot, const RECT& rect, bool crescendo) {
    Placement start, end;
    if (!PlaceEnds(slot, rect.left, rect.right, start, end)) return nullptr;
    auto* hairpin = new CHairpinChunkData(
        NextId(), crescendo ? CDynamicsChunkData::kCrescendo : CDynamicsChunkData::kDecrescendo);
    AttachSpan(hairpin, start, end, tags::kHairpinStart, tags::kHairpinEnd);
    // The line runs at the middle height of its box: a top of 400 and a bottom of 440 give page y
    // 420, which Height turns into a staff position on the slot's stave.
    hairpin->SetBasePitch(Height(slot, (rect.top + rect.bottom) / 2));
    return hairpin;
}

CCrescendoChunkData* CScoreBuilder::AddCrescendoText(int slot, const RECT& rect, int kind) {
    Placement start, end;
    if (!PlaceEnds(slot, rect.left, rect.right, start, end)) return nullptr;
    auto* line = new CCrescendoChunkData(NextId(), kind);
    AttachSpan(line, start, end, tags::kCrescendoStart, tags::kCrescendoEnd);
    line->SetBasePitch(Height(slot, (rect.top + rect.bottom) / 2));
    return line;
}

CAccelerandoChunkData* CScoreBuilder::AddAccelerando(int slot, const RECT& rect, int kind) {
    Placement start, end;
    if (!PlaceEnds(slot, rect.left, rect.right, start, end)) return nullptr;
    auto* line = new CAccelerandoChunkData(NextId(), kind);
    AttachSpan(line, start, end, tags::kAccelerandoStart, tags::kAccelerandoEnd);
    line->SetBasePitch(Height(slot, (rect.top + rect.bottom) / 2));
    return line;
}

CTrillChunkData* CScoreBuilder::AddTrill(int slot, const RECT& rect) {
    Placement start, end;
    if (!PlaceEnds(slot, rect.left, rect.right, start, end)) return nullptr;
    auto* trill = new CTrillChunkData(NextId());
    AttachSpan(trill, start, end, tags::kTrillStart, tags::kTrillEnd);
    trill->SetBasePitch(Height(slot, (rect.top + rect.bottom) / 2));
    return trill;
}

// ---------------------------------------------------------------- ties and slurs

namespace {

// The alteration HEAD, showing no sign, sounds with on the page as built so far: that of the last
// sign on its step in its measure up to its own slice, else that of the key signature in force
// (only the measure where a key signature stands holds it until the part is finished).
int AlterationInForce(const CNoteChunk& head) {
    CVerticalEventChunk* slice = head.GetSlice();
    CMeasure* measure = slice ? slice->GetMeasure() : nullptr;
    if (!measure) return 0;
    ly::AccidentalState state{};
    // Walks back bar by bar along the staff and stops at the nearest key signature; earlier ones
    // are overruled by it. With none found the state stays as initialised.
    for (const CMeasure* m = measure; m; m = m->GetPrevInStaff())
        if (const auto* key = m->GetKeySignature()) {
            key->FillAlterations(state);
            break;
        }
    // Signs are applied in chunk order on top of the key, so a later sign on a step replaces an
    // earlier one. Only this measure is read, as an accidental lasts until the barline.
    for (CMeasureChunk* chunk : measure->GetChunks()) {
        auto* other =
            chunk->GetTypeTag() == tags::kVertical ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr;
        if (!other) continue;
        for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
            if (const auto* chord = dynamic_cast<const CStemChunk*>(other->GetVoiceChunk(v)))
                chord->ApplyAccidentals(state, ly::kOwnStaffBit, other->GetClefKind());
        // The break comes after the chords of the head's own slice were applied, so a sign in
        // another voice of that same slice still counts.
        if (other == slice) break;
    }
    return state[ly::AccidentalStateIndex(head.ComputeStep())];
}

}  // namespace

// The tie is tried first because it has the stricter conditions. AddTie makes its object only
// after its last check, so a refusal leaves nothing behind for the slur to collide with. EXTENT
// serves the tie alone, APEX the slur alone.
int CScoreBuilder::AddArc(int slot, POINT start, POINT end, bool below, const RECT& apex, const RECT& extent,
                          bool slurAllowed) {
    if (AddTie(slot, start, end, below, extent)) return kTieCode;
    if (slurAllowed && AddSlur(slot, start, end, below, apex)) return kSlurCode;
    return 0;
}

bool CScoreBuilder::HasSliceBefore(const CVerticalEventChunk* slice) const {
    const CMeasure* measure = slice ? slice->GetMeasure() : nullptr;
    if (!measure || !IsPageSystem(measure)) return false;
    // Clear means wholly to the left: with an edge at 300, a slice ending at 299 counts, while one
    // ending at 300 or overlapping does not.
    const std::int32_t edge = slice->GetImageLeft();
    for (const CMeasureChunk* c = measure->FindPrevChunk(slice, tags::kVertical); c;
         c = measure->FindPrevChunk(c, tags::kVertical))
        if (const auto* other = dynamic_cast<const CVerticalEventChunk*>(c);
            other && other->GetImageRight() < edge)
            return true;
    return false;
}

bool CScoreBuilder::HasSliceAfter(const CVerticalEventChunk* slice) const {
    const CMeasure* measure = slice ? slice->GetMeasure() : nullptr;
    const CSystem* bar = CSystem::OfMeasure(measure);
    if (!bar) return false;
    if (const CSystem* next = bar->GetNext(); next && !IsPageSystem(next)) return false;
    // The mirror of HasSliceBefore: another slice must begin beyond this one's right edge. With an
    // edge at 340, a left of 341 counts and 340 does not.
    const std::int32_t edge = slice->GetImageRight();
    for (const CMeasureChunk* c = measure->FindNextChunk(slice, tags::kVertical); c;
         c = measure->FindNextChunk(c, tags::kVertical))
        if (const auto* other = dynamic_cast<const CVerticalEventChunk*>(c);
            other && other->GetImageLeft() > edge)
            return true;
    return false;
}

bool CScoreBuilder::HasSliceBetween(const CVerticalEventChunk* first,
                                    const CVerticalEventChunk* second) const {
    const CMeasure* from = first ? first->GetMeasure() : nullptr;
    const CMeasure* to = second ? second->GetMeasure() : nullptr;
    // A head without a measure counts as obstructed, which makes AddTie refuse a wide arc rather
    // than join heads it cannot relate.
    if (!from || !to) return true;
    // Example within one measure, with left 200 and right 500: a slice from 210 to 260 counts, one
    // from 190 to 260 touches the first head's column and does not. In a bar between the two
    // measures, any slice counts.
    const std::int32_t left = first->GetImageRight(), right = second->GetImageLeft();
    for (const CMeasure* measure = from; measure; measure = measure->GetNextInStaff()) {
        // In the first head's measure the search starts behind that head; in later measures it
        // starts at the first slice.
        const CMeasureChunk* c = measure == from ? from->FindNextChunk(first, tags::kVertical)
                                                 : measure->FindFirstChunk(tags::kVertical);
        for (; c && c != second; c = measure->FindNextChunk(c, tags::kVertical)) {
            const auto* slice = dynamic_cast<const CVerticalEventChunk*>(c);
            if (!slice) continue;
            // in the two heads' own measures only a slice standing clear of them counts
            if ((measure != from || slice->GetImageLeft() > left) &&
                (measure != to || slice->GetImageRight() < right))
                return true;
        }
        if (measure == to) return false;
    }
    // The staff ended before SECOND's measure was met, so the heads are not in walking order and
    // are treated as separated.
    return true;
}

CTieChunkData* CScoreBuilder::AddTie(int slot, POINT start, POINT end, bool below, const RECT& extent) {
    // s, one staff space, is a quarter of the stave's height: the ends lie within 3 s of each
    // other in height, and an arc wider than 5 s joins two heads only when nothing stands
    // between them (a long note tied on).
    const std::int64_t h = StaveHeight(slot);
    // Multiplying by 4 avoids rounding the staff space. For a stave 80 pixels high, s is 20: ends
    // 60 pixels apart in height pass, 61 fail. A height of zero or less gives no scale to judge
    // by.
    if (h <= 0 || 4 * std::abs(std::int64_t(end.y) - start.y) > 3 * h) return nullptr;
    // With the same height of 80, a width of 100 is still narrow and 101 is wide.
    const bool wide = 4 * (std::int64_t(extent.right) - extent.left) > 5 * h;
    Placement from, to;
    if (!Place(slot, start.x, from) || !Place(slot, end.x, to)) return nullptr;
    // Whatever is found nearest to each end is kept only if it is a note; anything else becomes
    // null and counts as no head at that end.
    auto* first = dynamic_cast<CNoteChunk*>(from.measure->FindNearestInNextBar(start.x, start.y));
    auto* second = dynamic_cast<CNoteChunk*>(to.measure->FindNearestInNextBar(end.x, end.y));
    // A head that already has a tie on this side is dropped before the cases below are chosen, so
    // it cannot get a second one. The other head may then still take a tie with one open end.
    if (first && first->GetTieOut()) first = nullptr;
    if (second && second->GetTieIn()) second = nullptr;

    // Both ends found the same head, so the arc has only one head here, and its middle tells the
    // side. With a head whose left is 300, an arc from 240 to 290 has its middle at 265 and lies
    // before it.
    if (first && first == second) {
        const CVerticalEventChunk* slice = first->GetSlice();
        if ((std::int64_t(start.x) + end.x) / 2 < first->GetImageRegion().left) {
            // The arc lies before the head: a tie coming from the previous bar.
            if (HasSliceBefore(slice)) return nullptr;
            first = nullptr;
        } else {
            // The arc lies after the head: a tie going on into the next bar.
            const CSystem* bar = CSystem::OfMeasure(slice ? slice->GetMeasure() : nullptr);
            const CSystem* next = bar ? bar->GetNext() : nullptr;
            if (HasSliceAfter(slice) || (next && !IsPageSystem(next))) return nullptr;
            second = nullptr;
        }
    } else if (first && second) {
        // heads showing different accidentals are different notes, and so is a head whose sign
        // alters it from what the head before it sounds
        const int a = first->GetAccidental(), b = second->GetAccidental();
        // AlterationInForce follows only signs on the own staff, so a head moved to a neighbouring
        // staff is not judged by it.
        const bool ownStaff = first->GetStaffBits() == ly::kOwnStaffBit;
        // A sign on the first head alone is no obstacle, since it carries on to the second. A sign
        // on the second alone must repeat what the first sounds: with F sharp in the key, a bare F
        // followed by F with a sharp may be tied, followed by F with a natural it may not.
        if (first->GetStep() != second->GetStep() || (a && b && a != b) ||
            (!a && b && ownStaff && ly::AlterationOf(b) != AlterationInForce(*first)) ||
            (wide && HasSliceBetween(first->GetSlice(), second->GetSlice())))
            return nullptr;
    } else if (first) {
        // Only the start has a head. The tie is left open at its end, provided no slice stands
        // clear after the head that it could have led to.
        if (HasSliceAfter(first->GetSlice())) return nullptr;
    } else if (second) {
        // Only the end has a head: the same rule, looking backwards.
        if (HasSliceBefore(second->GetSlice())) return nullptr;
    } else {
        return nullptr;
    }

    // A long arc reaches the heads it joins: each end within 2 s of its head across (room for
    // an accidental) and nearer than s in height (a slur over dots keeps farther off).
    auto reaches = [&](const CNoteChunk* head, const POINT& p) {
        // Distances are measured to the head's box and are zero inside it. For a stave 80 pixels
        // high, an end may be up to 40 pixels away across, but must be less than 20 away in
        // height.
        const ImageRegion& r = head->GetImageRegion();
        const std::int64_t dx =
            std::max({std::int64_t(r.left) - p.x, std::int64_t(p.x) - r.right, std::int64_t(0)});
        const std::int64_t dy =
            std::max({std::int64_t(r.top) - p.y, std::int64_t(p.y) - r.bottom, std::int64_t(0)});
        return 2 * dx <= h && 4 * dy < h;
    };
    if (wide && ((first && !reaches(first, start)) || (second && !reaches(second, end)))) return nullptr;

    // All refusals lie above this point, so no unfinished tie has to be deleted. Index 0 is the
    // head the tie leaves, index 1 the one it reaches; an open end is simply not set.
    auto* tie = new CTieChunkData(NextId());
    if (first) tie->SetNote(0, first);
    if (second) tie->SetNote(1, second);
    tie->SetStaff(dynamic_cast<CStaff*>(from.measure->GetStaff()));
    tie->SetProperty(CTieChunkData::kBelowProperty, below ? 1 : 0);
    return tie;
}

CSlurChunkData* CScoreBuilder::AddSlur(int slot, POINT start, POINT end, bool below, const RECT& apex) {
    const std::int32_t s = StaveHeight(slot) / 4;
    // The ends are moved outwards, a whole space at the start and a quarter at the end. With s at
    // 20, a start of 400 becomes 380 and an end of 600 becomes 605. The heights keep the unshifted
    // points.
    const std::int32_t startX = start.x - s, endX = end.x + s / 4, middleX = (apex.left + apex.right) / 2;
    Placement from, to;
    if (!PlaceEnds(slot, startX, endX, from, to)) return nullptr;
    auto* slur = new CSlurChunkData(NextId());
    AttachSpan(slur, from, to, tags::kSlurStart, tags::kSlurEnd);
    const std::int32_t y0 = Height(slot, start.y), y3 = Height(slot, end.y);
    // Page y grows downward, so the extreme of an arc bowing down is the bottom of its apex box.
    const std::int32_t top = Height(slot, below ? apex.bottom : apex.top);
    const std::int32_t x0 = SystemX(slot, startX), x3 = SystemX(slot, endX), xm = SystemX(slot, middleX);
    // Only the height is replaced; the x of the two end points is read back and kept as it is.
    slur->SetPoint(0, slur->GetPoint(0).x, y0);
    // The inner points are stored relative to the ends, so the position flag in both heights
    // cancels out. With x0 1000, xm 4000 and x3 10000, the distances are 1000 and 2000.
    slur->SetPoint(1, (xm - x0) / 3, top - y0);
    slur->SetPoint(2, (x3 - xm) / 3, top - y3);
    slur->SetPoint(3, slur->GetPoint(3).x, y3);
    return slur;
}

// ---------------------------------------------------------------- tuplets

CTupletChunkData* CScoreBuilder::AddTuplet(int slot, const RECT& box) {
    Placement start, end;
    if (!PlaceEnds(slot, box.left, box.right, start, end)) return nullptr;
    // The shares are compared as fractions of each bar, not as lengths. A start at 30000 leaves
    // 2768 of its bar; with an end at 5000 the later bar wins and the start becomes 1. A start at
    // 20000 leaves 12768, so the earlier bar wins and the end becomes 32767. Equal shares go to
    // the later bar.
    if (start.bar != end.bar) {
        // Across a barline the tuplet lies in the bar that holds more of it.
        if (end.position < 32768 - start.position) {
            end.bar = start.bar;
            end.measure = start.measure;
            end.position = 32767;
        } else {
            start.bar = end.bar;
            start.measure = end.measure;
            start.position = 1;
        }
    }
    // The markers are set one unit outside the outer slices, so that these lie strictly between
    // them: slices at 12000 and 20000 give 11999 and 20001. Without a slice the position from the
    // box stays.
    if (const CMeasureChunk* first = start.measure->FindNearestVertical(start.position, 1))
        start.position = first->GetPosition() - 1;
    if (const CMeasureChunk* last = end.measure->FindNearestVertical(end.position, -1))
        end.position = last->GetPosition() + 1;
    auto* tuplet = new CTupletChunkData(NextId());
    AttachSpan(tuplet, start, end, tags::kTupletStart, tags::kTupletEnd);
    // Every bracket made here is a triplet, three in the time of two; the box carries no figure to
    // read.
    tuplet->SetData(3, 2, "3");
    // The inverted box is only a signal. Placement above used left and right alone, so it is
    // unaffected.
    if (box.bottom < box.top) {
        tuplet->SetParam(0, kTupletBelowAnchor);
        tuplet->SetParam(1, kTupletBelowAnchor);
    }
    return tuplet;
}

// ---------------------------------------------------------------- ossia staves

COssiaChunkData* CScoreBuilder::AddOssiaStaff(const StaveRecord& ossia, int slot) {
    CPageSystem* system = GetCursorSystem(slot);
    const int systemIndex = GetCursorSystemIndex(slot);
    // The column count is checked before the first and last columns are read. PlaceEnds follows
    // before anything is inserted, so these early refusals leave layout and grid unchanged.
    if (!part_ || !system || systemIndex >= int(pageBars_.size()) || ossia.columnCount < 1) return nullptr;
    const std::int32_t left = ossia.columns[0].x, right = ossia.Last().x;
    Placement start, end;
    if (!PlaceEnds(slot, left, right, start, end)) return nullptr;

    // The ossia's stave entry goes in above the slot's stave, past the entries flagged already.
    int at = GetCursorMeasureIndex(slot);
    while (at < system->GetCount() && system->GetStave(at)->flag != 0) ++at;
    CPositionedItem item;
    item.left = std::int16_t(left);
    item.top = std::int16_t(ossia.columns[0].y[0]);
    item.right = std::int16_t(right);
    item.bottom = std::int16_t(ossia.columns[0].y[4]);
    item.flag = 1;
    // Entries from AT on move down by one. With the slot on plain stave 2, the ossia becomes entry
    // 2 and the slot moves to 3; another ossia for that slot then goes in at 3, between the first
    // one and the stave.
    system->Insert(at, item);
    // The slot keeps designating the stave it did.
    if (at <= cursors_[slot].stave) ++cursors_[slot].stave;

    // A staff of its own right above the start measure's staff, a measure in every bar.
    CSystemManager* grid = part_->GetGrid();
    const int index = grid->IndexOfStaff(dynamic_cast<CStaff*>(start.measure->GetStaff()));
    // A staff that the grid does not know would give a negative index, so the new staff then goes
    // to the top.
    CStaff* staff = grid->AddStaff(NextId(), CStaff::kOssiaAbove, std::max(index, 0));
    const int staffIndex = grid->IndexOfStaff(staff);
    // Each bar of the grid gets a measure for the new staff, hidden at first; only the bars of
    // this system are shown below.
    for (CSystem* bar : grid->GetSystems())
        if (bar) NewMeasure(bar, staffIndex)->SetShown(false);
    const CSystem* next =
        systemIndex + 1 < int(pageBars_.size()) ? pageBars_[std::size_t(systemIndex) + 1] : nullptr;
    // The system's bars run up to the first bar of the page's next system. On the last system NEXT
    // is null and the walk goes to the end of the grid.
    for (CSystem* bar = pageBars_[std::size_t(systemIndex)]; bar && bar != next; bar = bar->GetNext())
        if (CMeasure* measure = bar->GetMeasure(staffIndex)) {
            measure->SetShown(true);
            // A quarter of the ossia's own height is its staff space: 60 pixels give the score
            // length of 60 pixels divided by 4.
            measure->SetParamValue(2, ToScore(item.bottom - item.top) / 4);
        }

    CMeasure* first = start.bar->GetMeasure(staffIndex);
    CMeasure* last = end.bar->GetMeasure(staffIndex);
    if (!first || !last) return nullptr;
    // The placements were made on the slot's stave and are redirected to the ossia's measures in
    // the same bars. The fraction is worked out again from the kept remainder, and AttachSpan then
    // takes the ossia staff from the start measure.
    start.measure = first;
    start.position = first->XToFraction(start.remainder);
    end.measure = last;
    end.position = last->XToFraction(end.remainder);
    auto* data = new COssiaChunkData(NextId());
    AttachSpan(data, start, end, tags::kOssiaStart, tags::kOssiaEnd);
    return data;
}
