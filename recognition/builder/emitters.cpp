// The score builder's emitters of the symbols that stand in one measure or on one barline:
// chords and their heads, rests, grace notes, clefs, signatures, barline marks and jumps.
#include <algorithm>
#include <cstdlib>

#include "recognition/builder/score_builder.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/system.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Accidental codes a recognised head may carry: natural, flat, double flat, sharp, double sharp.
int RecognisedAccidental(int code) {
    switch (code) {
        case 8:
        case 32:
        case 48:
        case 128:
        case 192:
            return code;
        default:
            return 0;
    }
}

// The step of a rest whose rounded step is F: the steps next to the middle line go onto it, and
// the larger rests (type 4 on) move one step further from the middle outside the staff's centre.
std::int32_t RestStep(std::int32_t f, int type) {
    if (f > 32770 && f <= 32773) f = 32772;
    if (type < 4) return f;
    const std::int32_t g = f < 32770 ? f - 1 : f;
    return g > 32774 ? g + 1 : g;
}

}  // namespace

// ---------------------------------------------------------------- placement

bool CScoreBuilder::Place(int slot, std::int32_t x, Placement& place) const {
    place = Placement{};
    place.bar = BarAtPageX(slot, x, &place.remainder);
    place.measure = MeasureOfStave(place.bar, slot);
    if (!place.measure) return false;
    // (remainder - inset) x 32768 / (nominal width - inset); 0 when the bar leaves no room.
    place.position = place.measure->XToFraction(place.remainder);
    return true;
}

std::int32_t CScoreBuilder::Height(int slot, std::int32_t y) const {
    const CPositionedItem* stave = GetCursorMeasure(slot);
    return (stave ? StavePosition(*stave, y) : kBottomLinePosition) | kPositionFlag;
}

std::int32_t CScoreBuilder::StaveHeight(int slot) const {
    const CPositionedItem* stave = GetCursorMeasure(slot);
    return stave ? stave->bottom - stave->top : 0;
}

void CScoreBuilder::WidenInset(CSystem* bar, std::int32_t inset) {
    if (bar && inset > bar->GetLeftInset()) bar->SetContentInset(inset);
}

CVerticalEventChunk* CScoreBuilder::NewSlice(const Placement& place, bool grace) {
    auto* slice = new CVerticalEventChunk(NextId());
    slice->SetGrace(grace);
    slice->SetPosition(place.position);
    slice->AttachToMeasure(place.measure);
    return slice;
}

// ---------------------------------------------------------------- chords and rests

CStemChunk* CScoreBuilder::AddDuration(int slot, std::int32_t x, int code, int dots, bool stemUp,
                                       CBeamChunkData* beam) {
    // Heads that come after a refused duration belong to no chord.
    currentChord_ = nullptr;
    Placement place;
    if (!Place(slot, x, place)) return nullptr;
    // A stem-up chord stands one unit before a stem-down chord at the same x.
    place.position = std::max(0, place.measure->XToFraction(place.remainder + (stemUp ? -1 : 1)));
    CVerticalEventChunk* slice = NewSlice(place, false);
    auto* chord = new CStemChunk(NextId(), code, dots);
    if (!chord->AttachToSlice(slice)) {
        delete chord;
        return nullptr;
    }
    if (beam) beam->AddStem(chord);
    currentChord_ = chord;
    return chord;
}

CNoteChunk* CScoreBuilder::AddNote(std::int32_t stepOffset, int accidental, int staveOffset,
                                   const RECT& rect) {
    if (!currentChord_) return nullptr;
    const std::int32_t staff = staveOffset < 0 ? kOnStaffAbove : staveOffset == 0 ? kOnStaff : kOnStaffBelow;
    auto* head =
        new CNoteChunk(NextId(), (stepOffset + kStepOffsetBase) | staff, RecognisedAccidental(accidental));
    head->SetStem(currentChord_);
    ImageRegion region;
    region.Set(pageImageIndex_, rect);
    head->SetImageRegion(region);
    return head;
}

void CScoreBuilder::SetStemLength(int slot, CStemChunk* chord, bool stemUp, const RECT& stem) {
    const CPositionedItem* stave = GetCursorMeasure(slot);
    if (!chord || !stave) return;
    const std::int32_t length =
        std::abs(StavePosition(*stave, stem.top) - StavePosition(*stave, stem.bottom));
    chord->SetStemLength(stemUp ? length : -length);
    chord->PlaceNoteHeads();
}

CRestChunk* CScoreBuilder::AddRest(int slot, std::int32_t x, int type, int dots, const RECT& rect) {
    const CPositionedItem* stave = GetCursorMeasure(slot);
    Placement place;
    if (!stave || !Place(slot, x, place)) return nullptr;
    place.position = std::max(0, place.position);
    CVerticalEventChunk* slice = NewSlice(place, false);
    auto* rest = new CRestChunk(NextId(), type, dots);
    if (!rest->AttachToSlice(slice)) {
        delete rest;
        return nullptr;
    }
    const std::int32_t y = type < 4 ? rect.bottom : (rect.top + rect.bottom) / 2;
    rest->SetBasePitch(RestStep((StavePosition(*stave, y) + 119) >> 8, type) | kOnStaff);
    ImageRegion region;
    region.Set(pageImageIndex_, rect);
    rest->SetImageRegion(region);
    return rest;
}

CStemChunk* CScoreBuilder::AddGraceNote(int slot, const RECT& rect, std::int32_t stepOffset) {
    constexpr int kGraceCode = 5;
    Placement place;
    if (!Place(slot, rect.left, place)) return nullptr;
    CVerticalEventChunk* slice = NewSlice(place, true);
    auto* chord = new CStemChunk(NextId(), kGraceCode, 0);
    if (!chord->AttachToSlice(slice)) {
        delete chord;
        return nullptr;
    }
    chord->SetStemLength(kGraceCode < 3 ? 0 : chord->GetOwnStemLength() / 2);
    auto* head = new CNoteChunk(NextId(), (stepOffset + kStepOffsetBase) | kOnStaff, 0);
    head->SetStem(chord);
    chord->PlaceNoteHeads();
    return chord;
}

// ---------------------------------------------------------------- clefs and signatures

CClefChunk* CScoreBuilder::AddClef(int slot, const RECT& rect, int word) {
    Placement place;
    if (!Place(slot, rect.left, place)) return nullptr;
    // On an ossia staff a clef in the second half of the bar is a clef change.
    if (place.measure->IsOnOssiaStaff() && place.position > 16384) word |= kMidBarClef;
    auto* clef = new CClefChunk(NextId());
    clef->SetKind(word & ~kMidBarClef);
    if (word & kMidBarClef) {
        clef->SetPosition(place.position);
    } else {
        clef->SetPosition(0);
        WidenInset(place.bar, SystemX(slot, rect.right) - SystemX(slot, rect.left) + place.remainder);
    }
    clef->AttachToMeasure(place.measure);
    return clef;
}

CKeySignatureChunk* CScoreBuilder::AddKeySignature(int slot, const RECT& rect, int count, int kind) {
    Placement place;
    if (!Place(slot, (rect.left + rect.right) / 2, place)) return nullptr;
    // A signature the measure had already goes when it governs no other measure.
    if (auto* old = dynamic_cast<CKeySignatureChunk*>(place.measure->GetKeySignatureChunk()))
        old->RemoveMeasure(place.measure, true, nullptr);
    auto* key = new CKeySignatureChunk(NextId());
    key->AddMeasure(place.measure);
    key->Set(count, kind, false);
    // The notes begin right of the signature: half its width in score lengths past its centre.
    WidenInset(place.bar, place.remainder + ToScore((rect.right - rect.left) / 2));
    return key;
}

CTimeSignatureChunk* CScoreBuilder::AddTimeSignature(int slot, const RECT& rect, int first, int second) {
    const CPageSystem* system = GetCursorSystem(slot);
    Placement place;
    if (!system || !Place(slot, rect.right, place)) return nullptr;
    // A signature at the end of a system announces the next one; that system brings its own.
    const bool secondHalfOfBar = 2 * std::int64_t(place.remainder) > place.bar->GetNominalWidth();
    const bool rightHalfOfSystem = 2 * rect.right > system->left + system->right;
    if (secondHalfOfBar && rightHalfOfSystem) return nullptr;
    const CPositionedItem* firstStave = system->GetStave(0);
    const int staveHeight = firstStave ? firstStave->bottom - firstStave->top : 0;
    if (4 * (system->right - rect.right) < staveHeight) return nullptr;
    auto* time = new CTimeSignatureChunk(NextId());
    if (first != 0)
        time->Set(first, second, true);
    else
        time->Set(second, 0, true);
    // A signature the bar had already goes when it governs no other bar.
    if (auto* old = dynamic_cast<CTimeSignatureChunk*>(place.bar->GetTimeSignatureChunk()))
        old->RemoveMeasure(place.bar, true, nullptr);
    time->AddMeasure(place.bar, true);
    WidenInset(place.bar, place.remainder);
    return time;
}

// ---------------------------------------------------------------- bars and barlines

bool CScoreBuilder::AddBarline(int slot, const RECT& box, bool leftHook, bool rightHook) {
    bool marked = false;
    auto barlineAt = [&](std::int32_t x) -> CBarlineChunk* {
        std::int32_t r = 0;
        CSystem* bar = BarAtPageX(slot, x, &r);
        if (!bar) return nullptr;
        return 2 * std::int64_t(r) < bar->GetNominalWidth() ? bar->GetStartBarline() : bar->GetEndBarline();
    };
    if (leftHook)
        if (CBarlineChunk* barline = barlineAt(box.left)) {
            // The bracket's number is not read: the endings are numbered when the part is done.
            if (barline->GetEndingNumbers() == 0) barline->SetEndingNumbersValue(1);
            marked = true;
        }
    if (rightHook)
        if (CBarlineChunk* barline = barlineAt(box.right)) {
            barline->SetEndingEndValue(true);
            marked = true;
        }
    return marked;
}

bool CScoreBuilder::AddMultiMeasureRest(int slot, const RECT& rect, std::int32_t count) {
    CSystem* bar = BarAtPageX(slot, (rect.left + rect.right) / 2, nullptr);
    if (!bar) return false;
    bar->SetMultiRestCount(count);
    return true;
}

CJumpChunk* CScoreBuilder::AddJump(int slot, const RECT& rect, int kind) {
    std::int32_t r = 0;
    CSystem* bar = BarAtPageX(slot, (rect.left + rect.right) / 2, &r);
    if (!bar) return nullptr;
    CBarlineChunk* barline =
        2 * std::int64_t(r) < bar->GetNominalWidth() ? bar->GetStartBarline() : bar->GetEndBarline();
    if (!barline) return nullptr;
    // A coda sign where "To Coda" stands already adds nothing; "To Coda" where the sign stands
    // takes its place.
    if (kind == CJumpChunk::kCoda && barline->HasJump(CJumpChunk::kToCoda)) return nullptr;
    if (kind == CJumpChunk::kToCoda)
        if (CJumpChunk* coda = barline->FindJump(CJumpChunk::kCoda)) {
            coda->SetKind(CJumpChunk::kToCoda);
            return coda;
        }
    if (barline->HasJump(kind)) return nullptr;
    auto* jump = new CJumpChunk(NextId(), kind);
    jump->AttachToBarline(barline);
    return jump;
}
