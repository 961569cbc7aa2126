// The score builder of the NIFF import: lines, staves and bars, the position rule, and the notes,
// rests and signs of the new part.
#include "interchange/niff/niff_score_builder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "interchange/niff/chord_text.h"
#include "operations/edit_transaction.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/arcs.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/duration.h"
#include "symbols/dynamics_lines.h"
#include "symbols/guitar_chord.h"
#include "symbols/mark_ops.h"
#include "symbols/note.h"
#include "symbols/octave_line.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"

namespace {

// Positions run from 0 to this value inclusive, whatever the bar's width. Locate clamps into that
// range, and the long symbols clamp their widened ends to it.
constexpr std::int32_t kBarEnd = 32768;
// A clef this close to a bar's start stands at its start.
constexpr std::int32_t kClefStart = 6553;
// The shortest value that a beam joins: the eighth.
constexpr int kEighth = 5;
// Duration types grow as the values get shorter, so "type < kHalf" means longer than a half note
// and "type < kEighth" means too long for a beam.
constexpr int kHalf = 3;

}  // namespace

// A null PART leaves grid_ null too. AddLine then makes no line, Locate finds no bar, and the
// creating methods return without an edit, so callers need not test for it.
CNiffScoreBuilder::CNiffScoreBuilder(CPart* part, CEditTransaction& transaction)
    : score_(part ? part->GetScore() : nullptr),
      transaction_(transaction),
      part_(part),
      grid_(part ? part->GetGrid() : nullptr) {
    // This runs even for a null part, so Finish has to call End in that case as well.
    transaction_.Begin(0);
}

// An import that stops early still closes its transaction level here. The builder holds the
// transaction by reference, so the transaction has to outlive it.
CNiffScoreBuilder::~CNiffScoreBuilder() { Finish(); }

void CNiffScoreBuilder::Finish() {
    if (finished_) return;
    // The flag is set before the work, so the destructor's call after an explicit Finish returns
    // at once and End runs a single time.
    finished_ = true;
    if (grid_) {
        // This reads lines_, so it has to come before the clear at the end.
        HideUnusedStaves();
        for (CStaff* staff : grid_->GetStaves()) {
            if (!staff) continue;
            staff->RelinkMeasureChain();
            staff->RelinkKeySignatures();
        }
        grid_->CarryTimeSignatures();
        grid_->RecomputeAllTimes();
        if (score_) score_->Paginate(nullptr);
        // These removals are recorded as edits, so they must stay ahead of End to belong to the
        // import's undo step.
        part_->RemoveRedundantKeySignatures(transaction_);
        part_->RemoveRedundantClefs(transaction_);
    }
    transaction_.End();
    // With the lines gone GetLineStart answers null, so a late call that places something by x
    // finds no bar and does nothing.
    tuplets_.clear();
    lines_.clear();
}

// ---------------------------------------------------------------- the layout walk

CSystem* CNiffScoreBuilder::GetLineStart(int line) const {
    // Both -1 (after ResetLine) and an index past the last line give null, and the methods that
    // look up bars rely on that instead of testing the index themselves.
    return line >= 0 && line < int(lines_.size()) ? lines_[std::size_t(line)].start : nullptr;
}

CSystem* CNiffScoreBuilder::AddLine() {
    if (!grid_) return nullptr;
    // The first line takes over the bar the part already has; each later line appends one bar
    // behind all the others. The new line becomes the current one, which is where AddStaffMeasure
    // and SetLineMargins then work.
    CSystem* bar = lines_.empty() ? grid_->GetSystem(0)
                                  : grid_->InsertSystem(transaction_, grid_->GetSystemCount(), false);
    if (!bar) return nullptr;
    lines_.push_back(Line{bar, false, {}});
    currentLine_ = int(lines_.size()) - 1;
    return bar;
}

CStaff* CNiffScoreBuilder::EnsureStaff(int staff) {
    if (!grid_ || staff < 0) return nullptr;
    // With one staff present, a request for index 3 appends staves 1, 2 and 3. If an insertion
    // fails, the staves appended before it stay in the part.
    while (grid_->GetStaffCount() <= staff)
        if (!grid_->InsertStaffAt(transaction_, CStaff::kNormal, grid_->GetStaffCount())) return nullptr;
    return grid_->GetStaff(staff);
}

CMeasure* CNiffScoreBuilder::AddStaffMeasure(int staff, const CRect& rect, std::int32_t above,
                                             std::int32_t below) {
    // The line is tested first, so no staff is appended when there is no current line to show it
    // in.
    if (currentLine_ < 0 || currentLine_ >= int(lines_.size()) || !EnsureStaff(staff)) return nullptr;
    Line& line = lines_[std::size_t(currentLine_)];
    CMeasure* measure = line.start->GetMeasure(staff);
    if (!measure) return nullptr;
    if (!measure->IsShown()) measure->SetVisible(transaction_, true);
    // A staff of five lines has four spaces, so a rectangle 400 high gives a line spacing of 100.
    // The integer division drops a remainder.
    measure->SetSpacing(transaction_, above, below, rect.Height() / 4);
    // The line's first staff sets the width even if that makes the bar narrower; later staves can
    // only widen it. Rectangles 3000, 3500 and 3200 wide ask for 3000, then 3500, and the third
    // changes nothing.
    if (!line.widthSet || rect.Width() > line.start->GetNominalWidth())
        line.start->Resize(transaction_, rect.Width());
    line.widthSet = true;
    // This entry does two jobs: GetStaffRect answers it during the content walk, and its presence
    // tells HideUnusedStaves that the line uses the staff. Setting up the same staff again
    // replaces the rectangle.
    line.staves[staff] = rect;
    return measure;
}

void CNiffScoreBuilder::SetLineMargins(std::int32_t left, std::int32_t right) {
    if (CSystem* bar = GetLineStart(currentLine_)) {
        bar->SetFavSysParam(transaction_, 1, left);
        bar->SetFavSysParam(transaction_, 2, right);
    }
}

void CNiffScoreBuilder::HideUnusedStaves() {
    for (std::size_t l = 0; l < lines_.size(); ++l) {
        // The last line has no successor, so its walk runs to the end of the grid. Other lines
        // stop at the next line's first bar, and bars that InsertBarline split off are covered as
        // well.
        const CSystem* end = l + 1 < lines_.size() ? lines_[l + 1].start : nullptr;
        for (CSystem* bar = lines_[l].start; bar && bar != end; bar = bar->GetNext())
            for (int s = 0; s < bar->GetMeasureCount(); ++s) {
                CMeasure* m = bar->GetMeasure(s);
                const bool used = lines_[l].staves.count(s) != 0;
                // This works both ways: it hides staves the line did not set up and shows the used
                // ones in the line's further bars, since AddStaffMeasure only touched the first
                // bar.
                if (m && m->IsShown() != used) m->SetVisible(transaction_, used);
            }
    }
}

// ---------------------------------------------------------------- the content walk

bool CNiffScoreBuilder::NextLine() {
    if (currentLine_ + 1 >= int(lines_.size())) return false;
    ++currentLine_;
    return true;
}

// The result points into lines_, so do not keep it across AddLine or Finish.
const CRect* CNiffScoreBuilder::GetStaffRect() const {
    if (currentLine_ < 0 || currentLine_ >= int(lines_.size())) return nullptr;
    const auto& staves = lines_[std::size_t(currentLine_)].staves;
    const auto it = staves.find(currentStaff_);
    return it != staves.end() ? &it->second : nullptr;
}

CSystem* CNiffScoreBuilder::LineEnd() const {
    return currentLine_ + 1 < int(lines_.size()) ? lines_[std::size_t(currentLine_ + 1)].start : nullptr;
}

CSystem* CNiffScoreBuilder::FindBar(std::int32_t x, std::int32_t& offset) const {
    CSystem* bar = GetLineStart(currentLine_);
    if (!bar) return nullptr;
    // A position left of the line still belongs to the first bar and keeps its negative offset;
    // Locate later clamps the position in the bar to 0.
    if (x < 0) {
        offset = x;
        return bar;
    }
    const CSystem* end = LineEnd();
    // The running sum is 64 bits wide so that many wide bars cannot overflow it.
    std::int64_t start = 0;
    for (; bar && bar != end; bar = bar->GetNext()) {
        const std::int64_t width = bar->GetNominalWidth();
        // The right edge belongs to the next bar. With bars 3000 and 2000 wide, x 3500 gives the
        // second bar and offset 500, x 3000 gives the second bar and offset 0, and x 5000 finds
        // nothing.
        if (x >= start && x < start + width) {
            offset = std::int32_t(x - start);
            return bar;
        }
        start += width;
    }
    return nullptr;
}

bool CNiffScoreBuilder::Locate(std::int32_t x, Place& place) const {
    // The result is reset first, so nothing from an earlier search survives a failure. On false
    // the bar may still be set, when it was found but has no measure for the current staff.
    place = Place();
    place.bar = FindBar(x, place.offset);
    place.measure = place.bar ? place.bar->GetMeasure(currentStaff_) : nullptr;
    if (!place.measure) return false;
    // A position before the content's edge still belongs to the bar, at its start.
    place.position = std::clamp(place.measure->XToFraction(place.offset), 0, kBarEnd);
    return true;
}

bool CNiffScoreBuilder::LocatePair(std::int32_t x1, std::int32_t x2, Place& a, Place& b) const {
    // Both ends are looked up in the current line, so a symbol made through this never spans two
    // lines, and one whose end lies past the line is not made at all.
    return Locate(x1, a) && Locate(x2, b);
}

std::int32_t CNiffScoreBuilder::GetLineSpacing() const {
    const CSystem* bar = GetLineStart(currentLine_);
    const CMeasure* m = bar ? bar->GetMeasure(currentStaff_) : nullptr;
    return m ? m->GetParamValue(2) : CMeasure::kDefaultLineDistance;
}

// ---------------------------------------------------------------- bars

CBarlineChunk* CNiffScoreBuilder::InsertBarline(std::int32_t x) {
    CSystem* bar = GetLineStart(currentLine_);
    if (!bar) return nullptr;
    // Barlines this close to a bar's edge are that edge's.
    const CMeasure* first = bar->GetMeasure(0);
    // The top staff's spacing serves for the whole line. A spacing of 100 gives 112, as the
    // integer division drops the half.
    const std::int64_t tolerance =
        (first ? std::int64_t(first->GetParamValue(2)) : CMeasure::kDefaultLineDistance) * 9 / 8;
    const CSystem* end = LineEnd();
    std::int64_t start = 0;
    for (; bar && bar != end; bar = bar->GetNext()) {
        const std::int64_t width = bar->GetNominalWidth();
        // The start is tested before the end, so in a very narrow bar the start barline wins. With
        // a tolerance of 112 and a first bar 3000 wide, x 2950 and x 3100 both answer its end
        // barline, while x 1500 splits it.
        if (std::llabs(start - x) <= tolerance) return bar->GetStartBarline();
        if (std::llabs(start + width - x) <= tolerance) return bar->GetEndBarline();
        if (start < x && x < start + width)
            return bar->Split(std::int32_t(x - start), transaction_) ? bar->GetEndBarline() : nullptr;
        start += width;
    }
    return nullptr;
}

void CNiffScoreBuilder::SetBarlineStyle(CBarlineChunk* barline, int style) {
    if (!barline || barline->GetParam(CBarlineChunk::kParamKind) == style) return;
    // A line's first barline is also the end of the line before: a plain line there keeps
    // whatever that line ended with.
    if (style == CBarlineChunk::kSingle && currentLine_ > 0 && GetLineStart(currentLine_) &&
        barline == GetLineStart(currentLine_)->GetStartBarline())
        return;
    // Any other style does overwrite the shared barline, so a special barline at the start of a
    // line also changes how the line before it ends.
    barline->ChangeParam(transaction_, CBarlineChunk::kParamKind, style);
}

void CNiffScoreBuilder::SetRepeatLast(std::int32_t x) {
    Place p;
    if (Locate(x, p) && !p.measure->IsRepeatLast()) p.measure->MakeRepeatLast(transaction_, true);
}

void CNiffScoreBuilder::CreateJump(std::int32_t x, int kind, bool hidden) {
    Place p;
    if (!Locate(x, p)) return;
    // A jump hangs on a barline, not at a free position: up to 16383 it goes to the bar's start,
    // from 16384 on to its end.
    CBarlineChunk* line = p.position < kBarEnd / 2 ? p.bar->GetStartBarline() : p.bar->GetEndBarline();
    if (!line) return;
    // The id is taken beforehand because the operation hands back no pointer; the new symbol is
    // looked up by it afterwards.
    const std::uint32_t id = transaction_.NextObjectId();
    transaction_.Add(std::make_unique<COpJumpSymbolIns>(line, id, kind));
    if (CJumpChunk* jump = line->FindAttached(id); jump && hidden) jump->SetHidden(transaction_, true);
}

// ---------------------------------------------------------------- notes and rests

CVerticalEventChunk* CNiffScoreBuilder::CreateVerticalEvent(std::int32_t x, bool grace) {
    Place p;
    if (!Locate(x, p)) return nullptr;
    CVerticalEventChunk* slice = InsertVerticalEventChunk(transaction_, p.measure, p.position);
    // The grace flag has to be set before CreateStem is called on the slice, since that is where
    // grace stems are shortened.
    if (slice && grace) slice->ChangeGrace(transaction_, true);
    return slice;
}

namespace {

// The slot a chunk of VOICE takes in SLICE: its voice when free, else the first free one; -2
// when the slice is full.
int FreeSlot(const CVerticalEventChunk& slice, int voice) {
    // Two chords of one voice at the same slice therefore do not collide: the second moves to
    // another slot. A voice out of range is treated like a taken one.
    if (voice >= 0 && voice < CVerticalEventChunk::kSlots && !slice.GetVoiceChunk(voice)) return voice;
    return slice.FirstFreeVoiceSlot() >= 0 ? slice.FirstFreeVoiceSlot() : -2;
}

ImageRegion RegionAt(const ImageRegion& old, std::int32_t x) {
    ImageRegion region = old;
    region.left = region.right = x;
    region.top = region.bottom = 0;
    return region;
}

}  // namespace

CStemChunk* CNiffScoreBuilder::CreateStem(CVerticalEventChunk* slice, int voice, int type, int dots,
                                          bool keepDirection, bool beamed, std::int32_t x) {
    if (!slice || !CDurationChunk::IsValidType(type)) return nullptr;
    const int slot = FreeSlot(*slice, voice);
    if (slot < 0) return nullptr;
    CStemChunk* stem = InsertStemChunk(transaction_, slice, slot, type);
    if (!stem) return nullptr;
    if (dots > 0) stem->ChangeDots(transaction_, dots, false);
    stem->SetImageRegion(RegionAt(stem->GetImageRegion(), x));
    if (slice->IsGrace()) {
        // Whole notes and longer get no stem length at all; from the half note on, a grace stem
        // has half its own length, so 700 becomes 350.
        stem->ChangeStemHeight(transaction_, type < kHalf ? 0 : stem->GetOwnStemLength() / 2);
        stem->PlaceNoteHeads();
    }
    if (!keepDirection) stem->FlipStemDirection(transaction_, false);
    if (!beamed) return stem;
    // The beam of the previous eighth (or shorter) chord of the voice takes the new chord; a
    // longer chord on the way ends the search.
    CMeasure* measure = stem->GetMeasure();
    auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
    if (!staff) return stem;
    // The search follows the slot the chord really got, which differs from VOICE when FreeSlot had
    // to move it.
    const int v = stem->GetSlotIndex();
    // Rests are stepped over, so an eighth, a rest and a beamed eighth share one beam. The nearest
    // chord decides: it either supplies the beam or, being too long, ends the search.
    for (ly::IDurationChunk* prev = staff->FindPrevInVoice(stem, v); prev;
         prev = staff->FindPrevInVoice(prev, v)) {
        auto* chord = dynamic_cast<CStemChunk*>(prev);
        if (!chord) continue;
        if (chord->GetDurationType() < kEighth) break;
        auto* beam = dynamic_cast<CBeamChunkData*>(chord->GetBeam());
        // The earlier chord may have no beam yet, so one is made and that chord joins it first. A
        // third beamed chord then finds the second one's beam and extends it.
        if (!beam) {
            beam = CreateBeamData(transaction_, staff);
            if (!beam) break;
            AssociateWithLongChunk(transaction_, beam, chord);
        }
        AssociateWithLongChunk(transaction_, beam, stem);
        beam->AutoPosition(transaction_);
        break;
    }
    return stem;
}

CNoteChunk* CNiffScoreBuilder::CreateNote(CStemChunk* stem, std::int32_t step) {
    if (!stem) return nullptr;
    CNoteChunk* note = InsertNoteChunk(transaction_, stem, step);
    // CreateStem may have put the stem under a beam before it had this note, so the beam is placed
    // anew after each note.
    if (note)
        if (auto* beam = dynamic_cast<CBeamChunkData*>(stem->GetBeam())) beam->AutoPosition(transaction_);
    return note;
}

CRestChunk* CNiffScoreBuilder::CreateRest(CVerticalEventChunk* slice, int voice, int type, int dots,
                                          std::int32_t x) {
    if (!slice) return nullptr;
    // A multi-measure rest is the bar's count: the bar stands for that many bars of rest.
    if (type & 0x80) {
        // The low seven bits hold the count: 0x84 marks the bar as four bars of rest and makes no
        // rest chunk, which is why null here does not mean a failure.
        const int count = type & 0x7F;
        auto* bar = dynamic_cast<CSystem*>(slice->GetMeasure() ? slice->GetMeasure()->GetBar() : nullptr);
        if (count > 1) {
            // The count belongs to the bar, not to a staff, so the first staff that brings one
            // sets it and the same rest on other staves adds nothing.
            if (bar && bar->GetMultiRestCount() == 0)
                transaction_.Add(std::make_unique<COpSystemSetMultiRest>(bar, count));
            return nullptr;
        }
        // A count of 0 or 1 is no multi-measure rest; it goes on as an ordinary whole rest.
        type = 2;
    }
    if (!CDurationChunk::IsValidType(type)) return nullptr;
    const int slot = FreeSlot(*slice, voice);
    if (slot < 0) return nullptr;
    CRestChunk* rest = InsertRestChunk(transaction_, slice, slot, type);
    if (!rest) return nullptr;
    if (dots > 0) rest->ChangeDots(transaction_, dots, false);
    rest->SetImageRegion(RegionAt(rest->GetImageRegion(), x));
    return rest;
}

// ---------------------------------------------------------------- signs and marks

void CNiffScoreBuilder::Hide(CMeasure* measure, std::uint32_t id, bool hidden) {
    if (!hidden || !measure) return;
    if (auto* chunk = dynamic_cast<CMeasureChunk*>(measure->FindChunkById(id)))
        chunk->SetHidden(transaction_, true);
}

void CNiffScoreBuilder::CreateClef(std::int32_t x, int kind, bool hidden) {
    Place p;
    if (!Locate(x, p)) return;
    // Positions 0 to 6552 snap to the start, while 6553 stays where it is. Only a snapped clef can
    // be skipped as a repeat below; one further into the bar is always inserted.
    const std::int32_t position = p.position < kClefStart ? 0 : p.position;
    // A clef at a bar's start that repeats the clef in force would only be removed again when
    // the import finishes (every NIFF line starts with one).
    int& inForce = clefs_[currentStaff_];
    if (position == 0 && inForce == kind) return;
    inForce = kind;
    const std::uint32_t id = transaction_.NextObjectId();
    CClefChunk* clef = InsertClefChunk(transaction_, p.measure, position, id);
    if (!clef) return;
    if (kind != clef->GetKind()) clef->ChangeKind(transaction_, kind);
    Hide(p.measure, id, hidden);
}

void CNiffScoreBuilder::CreateKeySignature(std::int32_t x, int kind, int count) {
    Place p;
    if (!Locate(x, p)) return;
    // The same for a key signature that repeats the key in force.
    auto& inForce = keys_[currentStaff_];
    // Unlike with clefs, the position in the bar plays no part. A staff with no entry yet counts
    // as (0, 0), so a first signature with those values adds nothing.
    if (inForce == std::make_pair(kind, count)) return;
    inForce = {kind, count};
    if (CKeySignatureChunk* key =
            InsertKeySignatureChunk(transaction_, transaction_.NextObjectId(), p.measure))
        key->Change(transaction_, count, kind, true);
}

void CNiffScoreBuilder::CreateTimeSignature(std::int32_t x, int top, int bottom) {
    Place p;
    // The time signature belongs to the bar as a whole, so when several staves bring one, the
    // first is kept and the rest are ignored.
    if (!Locate(x, p) || p.bar->OwnsTimeSignature()) return;
    if (CTimeSignatureChunk* time =
            InsertTimeSignatureChunk(transaction_, p.bar, transaction_.NextObjectId()))
        time->Change(transaction_, top, bottom, true);
}

void CNiffScoreBuilder::CreateMark(std::int32_t x, TypeTag tag, int kind, bool hidden) {
    Place p;
    if (!Locate(x, p)) return;
    const std::uint32_t id = transaction_.NextObjectId();
    transaction_.Add(std::make_unique<COpSimpleMeasureChunkIns>(p.measure, tag, kind, id, p.position));
    Hide(p.measure, id, hidden);
}

void CNiffScoreBuilder::CreateDynamic(std::int32_t x, int code, bool hidden) {
    CreateMark(x, tags::kDynamics, code, hidden);
}

void CNiffScoreBuilder::CreateCrescendoText(std::int32_t x, int kind, bool hidden) {
    Place p;
    if (!Locate(x, p)) return;
    // The text has no end of its own in the call, so its line runs from x to the end of the same
    // bar.
    CCrescendoChunkData* line =
        CreateCrescendoLine(transaction_, p.measure, p.position, p.measure, kBarEnd, kind);
    if (line && hidden) line->HideSymbol(transaction_, true);
}

void CNiffScoreBuilder::CreateTempoWord(std::int32_t x, int code, bool hidden) {
    CreateMark(x, tags::kTempoSymbol, code, hidden);
}

void CNiffScoreBuilder::CreateMetronome(std::int32_t x, int noteValue, bool dotted, int bpm, bool hidden) {
    Place p;
    if (!Locate(x, p)) return;
    const std::uint32_t id = transaction_.NextObjectId();
    CTempoMarkChunk* mark = InsertTempoMarkChunk(transaction_, *p.measure, p.position, id);
    if (!mark) return;
    // HIDDEN goes in twice: inverted as the last of the mark's values, and through Hide on the
    // chunk itself.
    transaction_.Add(
        std::make_unique<COpTempoMarkData>(mark, TempoMarkValues{noteValue, dotted ? 1 : 0, bpm, !hidden}));
    Hide(p.measure, id, hidden);
}

void CNiffScoreBuilder::CreateTempoChange(std::int32_t x, int kind, bool hidden) {
    Place a, b;
    // Only a start is given, so the line gets a length of six line spacings: x 1000 with a spacing
    // of 100 ends at 1600.
    if (!LocatePair(x, x + 6 * GetLineSpacing(), a, b)) return;
    CAccelerandoChunkData* line =
        CreateAccelerandoLine(transaction_, a.measure, a.position, b.measure, b.position, kind);
    if (line && hidden) line->HideSymbol(transaction_, true);
}

void CNiffScoreBuilder::CreateHairpin(std::int32_t x1, std::int32_t x2, int kind, bool hidden) {
    Place a, b;
    if (!LocatePair(x1, x2, a, b)) return;
    // The leading :: reaches the free function; without it the name would mean this method.
    CHairpinChunkData* line =
        ::CreateHairpin(transaction_, a.measure, a.position, b.measure, b.position, kind);
    if (line && hidden) line->HideSymbol(transaction_, true);
}

void CNiffScoreBuilder::CreateOctaveSign(std::int32_t x1, std::int32_t x2, int kind, bool hidden) {
    Place a, b;
    if (!LocatePair(x1, x2, a, b)) return;
    CAll8ChunkData* line = CreateOctaveLine(transaction_, a.measure, a.position, b.measure, b.position, kind);
    if (line && hidden) line->HideSymbol(transaction_, true);
}

void CNiffScoreBuilder::CreateTrill(std::int32_t x1, std::int32_t x2, int accidental, bool hidden) {
    Place a, b;
    if (!LocatePair(x1, x2, a, b)) return;
    // The trill covers the chords at its ends, as slurs and tuplets do.
    CTrillChunkData* trill = ::CreateTrill(transaction_, a.measure, std::max(0, a.position - 1), b.measure,
                                           std::min(kBarEnd, b.position + 1));
    if (!trill) return;
    if (accidental != 0) trill->ChangeAccidental(transaction_, accidental);
    if (hidden) trill->HideSymbol(transaction_, true);
}

void CNiffScoreBuilder::CreateBreath(std::int32_t x, bool hidden) { CreateMark(x, tags::kBreath, 0, hidden); }

void CNiffScoreBuilder::CreatePedal(std::int32_t x, int kind, bool hidden) {
    CreateMark(x, tags::kPedal, kind, hidden);
}

void CNiffScoreBuilder::CreateFingering(std::int32_t x, int number, bool hidden) {
    // Kinds count from 0 here, so finger 1 is stored as 0 and finger 5 as 4.
    CreateMark(x, tags::kRehearsal, number - 1, hidden);
}

CGuitarChordChunk* CNiffScoreBuilder::CreateGuitarChord(std::int32_t x, bool hidden) {
    Place p;
    if (!Locate(x, p)) return nullptr;
    const std::uint32_t id = transaction_.NextObjectId();
    transaction_.Add(std::make_unique<COpGuitarChordChunkIns>(p.measure, id, p.position));
    auto* chord = dynamic_cast<CGuitarChordChunk*>(p.measure->FindChunkById(id));
    Hide(p.measure, id, hidden);
    return chord;
}

void CNiffScoreBuilder::SetGuitarChord(CGuitarChordChunk* chord, const ChordText* text, int size,
                                       const std::vector<std::uint16_t>* strings) {
    if (!chord) return;
    // The new values are made on a copy, then recorded as one change.
    CGuitarChordChunk scratch(0);
    // Starting from the chord's present record keeps what the caller leaves out: with only TEXT
    // the diagram stays, with only STRINGS the chord's name stays.
    scratch.SetRecord(chord->GetRecord());
    if (text)
        scratch.SetChord(text->root, text->bass, text->quality.c_str(), text->extension.c_str(),
                         text->alterations.c_str());
    if (strings) {
        CGuitarChunkData& record = scratch.GetRecord();
        record.size = std::uint8_t(size);
        record.baseFret = 0;
        // All 16 entries are written, so a six-string diagram clears entries 6 to 15 instead of
        // leaving old ones. Strings beyond the sixteenth are dropped.
        for (std::size_t i = 0; i < 16; ++i) record.strings[i] = i < strings->size() ? (*strings)[i] : 0;
    }
    transaction_.Add(std::make_unique<COpGuitarChordChunkChange>(
        chord, GuitarChordValues{scratch.GetRecord(), chord->GetDisplayMode()}));
}

void CNiffScoreBuilder::SetStaffName(const std::string& text) {
    CStaff* staff = grid_ ? grid_->GetStaff(currentStaff_) : nullptr;
    if (!staff || !score_) return;
    // A name known to the score's voice table brings its whole template; any other text serves as
    // both the name and the abbreviation.
    const int entry = score_->GetVoiceTable().FindByName(text);
    if (entry >= 0)
        staff->SetTemplate(transaction_, entry);
    else
        staff->SetNameAndAbbreviation(transaction_, text, text);
}

void CNiffScoreBuilder::CreateText(std::int32_t x, const std::string& text, int style, bool hidden) {
    Place p;
    if (!Locate(x, p)) return;
    CTextChunk* chunk = InsertTextChunk(transaction_, *p.measure, p.position);
    if (!chunk) return;
    TextBlock block;
    block.Init(text, style);
    chunk->SetText(&transaction_, block);
    if (hidden) chunk->SetHidden(transaction_, true);
}

// ---------------------------------------------------------------- symbols of several chunks

void CNiffScoreBuilder::ResolveTie(CNoteChunk* note, bool below, bool hidden) {
    if (!note || note->GetTieOut()) return;
    // The target is searched among the notes already in the score, so this has to be called after
    // the following note has been made.
    CNoteChunk* target = note->FindTieTarget();
    if (!target || target->GetTieIn()) return;
    note->CreateTie(transaction_, target, hidden, below);
}

void CNiffScoreBuilder::CreateSlur(CStemChunk* start, CStemChunk* end, bool above, bool hidden) {
    CMeasure* a = start ? start->GetMeasure() : nullptr;
    CMeasure* b = end ? end->GetMeasure() : nullptr;
    if (!a || !b) return;
    // The ends reach one unit past the chords so that both lie inside: chords at 8192 and 20000
    // give 8191 to 20001. At a bar's edge the clamp keeps the end in the bar.
    CSlurChunkData* slur = ::CreateSlur(transaction_, a, std::max(0, start->GetSlicePosition() - 1), b,
                                        std::min(kBarEnd, end->GetSlicePosition() + 1));
    if (!slur) return;
    // The flag is the reverse of ABOVE: true puts the slur below.
    slur->SetPlacement(transaction_, !above);
    if (hidden) slur->HideSymbol(transaction_, true);
}

void CNiffScoreBuilder::CreateTuplet(int id, CStemChunk* chord, int number, int ratio) {
    CMeasure* m = chord ? chord->GetMeasure() : nullptr;
    if (!m || number <= 0 || ratio <= 0) return;
    const std::int32_t at = chord->GetSlicePosition();
    // The tuplet starts out around this single chord, from 8191 to 8193 for one at 8192;
    // ExtendTuplet then moves its end as further chords arrive.
    CTupletChunkData* tuplet =
        ::CreateTuplet(transaction_, m, std::max(0, at - 1), m, std::min(kBarEnd, at + 1));
    if (!tuplet) return;
    tuplet->ChangeData(transaction_, number, ratio, CTupletChunkData::DefaultText(number, ratio));
    tuplet->ChangeVoice(transaction_, chord->GetSlotIndex());
    // Using an ID again replaces the entry, so later extensions reach the newer tuplet and the
    // older one stays as it is.
    tuplets_[id] = tuplet;
    if (CStaff* staff = tuplet->GetStaff()) staff->RefreshLongChunks();
}

void CNiffScoreBuilder::ExtendTuplet(int id, CStemChunk* chord) {
    const auto it = tuplets_.find(id);
    if (it == tuplets_.end() || !chord) return;
    CMeasureChunk* end = it->second->GetEndAnchor();
    if (!end) return;
    const std::int32_t to = std::min(kBarEnd, chord->GetSlicePosition() + 1);
    // The end marker stays in its measure.
    if (end->GetMeasure() == chord->GetMeasure() && to > end->GetPosition()) end->MoveTo(transaction_, to);
    if (CStaff* staff = it->second->GetStaff()) staff->RefreshLongChunks();
}
