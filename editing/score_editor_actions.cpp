// Editing actions of the tools: chords, heads and rests put into the score, changed and removed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "drawing/line_staff.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/system.h"
#include "symbols/beam.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Undo-step names.
constexpr std::int32_t kAddNoteheadName = 44007;
// Each of these ids is handed to an EditScope together with the transaction. The scopes nest: a
// click that inserts a note opens kInsertNoteAtClickName, inside it kInsertNoteName, and inside
// that kAddNoteheadName.
constexpr std::int32_t kDeleteNoteheadName = 44008;
constexpr std::int32_t kInsertNoteAtClickName = 44009;
constexpr std::int32_t kInsertNoteName = 44010;
constexpr std::int32_t kDeleteNoteName = 44011;
constexpr std::int32_t kInsertRestAtClickName = 44013;
constexpr std::int32_t kInsertRestName = 44014;
constexpr std::int32_t kDeleteRestName = 44015;
constexpr std::int32_t kInsertAccidentalName = 44046;
constexpr std::int32_t kChangeDotsName = 44085;
constexpr std::int32_t kDeleteRepeatLastName = 44087;
constexpr std::int32_t kDeleteMultiRestName = 44089;
constexpr std::int32_t kFlipStemsName = 44092;
constexpr std::int32_t kChangeNoteName = 44158;
constexpr std::int32_t kChangeRestName = 44159;

// The middle line of the clicked staff: at or below it a left click gives an up stem.
constexpr std::int32_t kMiddleLineStep = 0x88004;

// The flags are read from the palette set at every call, so each step of an edit sees the modes as
// they are at that moment.
std::uint32_t Mode() { return g_paletteSet.GetModeFlags(); }

// The position in the bar of OFFSET (from the measure's left edge), 1 to 0x8000.
std::int32_t SlicePosition(const CMeasure& measure, std::int32_t offset) {
    // A measure without content width would make the division below fail, so it counts as position
    // 1.
    const std::int32_t width = measure.GetContentWidth();
    if (width <= 0) return 1;
    // With a content left edge of 100 and a width of 400, an offset of 200 gives 100 / 400 *
    // 0x8000 = 0x2000. The limits are applied while the value is still a double, so an offset far
    // outside the bar is never cast out of range, and position 0 is never returned.
    const double position = double(offset - measure.GetContentLeft()) / double(width) * 0x8000;
    if (position < 1) return 1;
    if (position > 0x8000) return 0x8000;
    return std::int32_t(position);
}

// After a change of the measure's voices: the bar spaced again with Auto-Spacing.
void Respace(CEditTransaction& transaction, CMeasure* measure) {
    // Without the mode flag the existing spacing stays untouched. Callers run this last, after
    // beams and stems have their final form.
    if (!(Mode() & MODE_AUTO_SPACING)) return;
    if (CSystem* bar = CSystem::OfMeasure(measure)) bar->Respace(transaction);
}

// The beam tools checked with a note tool: Left Beam starts a beam at the chord and leaves Right
// Beam checked, Right Beam ends the previous chord's beam at it and leaves Left Beam checked,
// Middle Beam joins the beams on both sides.
void ApplyBeamTools(CEditTransaction& transaction, CStemChunk& chord) {
    // The else-if chain matters: the Left Beam branch checks the Right Beam tool, and separate ifs
    // would then beam the same chord backwards in the same call. As it is, the switch takes effect
    // at the next chord, so successive clicks beam chords in pairs.
    if (g_paletteSet.IsToolCheckedAndEnabled(CStemChunk::kLeftBeamTool)) {
        chord.BeamWithNext(transaction);
        g_paletteSet.SelectTool(CStemChunk::kRightBeamTool);
    } else if (g_paletteSet.IsToolCheckedAndEnabled(CStemChunk::kRightBeamTool)) {
        chord.BeamWithPrevious(transaction);
        g_paletteSet.SelectTool(CStemChunk::kLeftBeamTool);
    } else if (g_paletteSet.IsToolCheckedAndEnabled(CStemChunk::kMiddleBeamTool)) {
        chord.BeamWithBoth(transaction);
    }
}

// The chord leaves its beam: the chords after it and those before it go to beams of their own,
// and the beam left holding the chord alone is deleted.
void TakeOutOfBeam(CEditTransaction& transaction, CStemChunk& chord) {
    // A chord without a beam needs no change. The callers do not have to test for one.
    auto* beam = dynamic_cast<CBeamChunkData*>(chord.GetBeam());
    if (!beam) return;
    // In a beam over chords 1 to 4, taking out chord 2 first parts 3 and 4, then 1, which leaves a
    // beam holding 2 alone. The second split still works on the same beam object, so the chord has
    // to stay in it after the first.
    beam->SplitAfter(transaction, &chord);
    beam->SplitBefore(transaction, &chord);
    // The beam is asked for again instead of reusing the pointer from above, because the splits
    // may have left the chord in another beam or in none.
    if (auto* left = dynamic_cast<CBeamChunkData*>(chord.GetBeam())) left->Delete(transaction);
}

// With Auto-Beaming the measure's chords are beamed again.
void Rebeam(CEditTransaction& transaction, CMeasure* measure) {
    // Callers pass on whatever GetMeasure gave them, so a null measure is accepted here. This runs
    // after ApplyBeamTools, so with Auto-Beaming on, the automatic beaming has the last word over
    // the beam tools.
    if (measure && (Mode() & MODE_AUTO_BEAMING)) measure->Rebeam(transaction);
}

// Takes no transaction, unlike the other helpers, and is called once the edit's own scope has
// closed. A null measure, or one whose staff is not a CStaff, is passed over.
void RefreshLongChunks(CMeasure* measure) {
    if (auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr)
        staff->RefreshLongChunks();
}

}  // namespace

// ---------------------------------------------------------------- notes and chords

bool CScoreEditor::MeasureAtClick(std::int32_t x, CMeasure*& measure, std::int32_t& position) const {
    // On failure position keeps the caller's value, so it may be used only after a true result.
    // MeasureAtX gets false as its last argument, where MeasureAndPositionAt lets the caller
    // choose.
    std::int32_t offset = 0;
    measure = nullptr;
    if (!m_pRow || !m_pRow->MeasureAtX(x, measure, offset, false) || !measure) return false;
    position = SlicePosition(*measure, offset);
    return true;
}

// Differs from MeasureAtClick in that the measure itself converts the offset through
// PositionFromX, without the limits of SlicePosition. When null is returned, position has not been
// written.
CMeasure* CScoreEditor::MeasureAndPositionAt(std::int32_t x, bool clamp, std::int32_t& position) const {
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_pRow || !m_pRow->MeasureAtX(x, measure, offset, clamp) || !measure) return nullptr;
    position = measure->PositionFromX(offset);
    return measure;
}

// Needs an open transaction, which both click methods check before they come here. The measure is
// made visible and loses its repeat mark and multi-measure rest first, since it is about to hold
// content of its own.
CVerticalEventChunk* CScoreEditor::NewSlice(CMeasure& measure, std::int32_t position) {
    measure.SetVisible(*m_pTransaction, true);
    measure.MakeRepeatLast(*m_pTransaction, false);
    measure.RemoveMultiRest(*m_pTransaction);
    // The id is drawn before the operation is built, because it is the only handle on the new
    // slice: Add returns no chunk here, so the slice is looked up by this id right afterwards. The
    // result is null when the lookup finds no slice.
    const std::uint32_t id = m_pTransaction->NextObjectId();
    m_pTransaction->Add(std::make_unique<COpMeasureChunkIns>(&measure, tags::kVertical, position, id, 0));
    return dynamic_cast<CVerticalEventChunk*>(measure.FindChunkById(id));
}

CVerticalEventChunk* CScoreEditor::InsertNoteAtClick(std::int32_t pageX, int type, std::int32_t step,
                                                     int dots, bool right, bool grace, bool hidden) {
    if (!m_pTransaction || !m_pRow) return nullptr;
    // The click marks the right side of the head.
    const std::int32_t spacing = m_pRow->GetLineDistance();
    // The shift scales with the staff size: at a line distance of 16 a normal head moves 18 units
    // left and a grace head 9. Multiplying before dividing keeps the integer result accurate.
    const std::int32_t x = pageX - (grace ? spacing * 9 / 16 : spacing * 9 / 8);
    CMeasure* measure = nullptr;
    std::int32_t position = 0;
    if (!MeasureAtClick(x, measure, position)) return nullptr;

    // Opened only once a measure has been found, so a click beside the music leaves no undo step.
    ly::EditScope scope(*m_pTransaction, kInsertNoteAtClickName);
    CVerticalEventChunk* slice = NewSlice(*measure, position);
    if (!slice) return nullptr;
    // Must come before the chord is inserted, because InsertChordInSlice asks slice->IsGrace() to
    // decide how the stem is set.
    if (grace) slice->ChangeGrace(*m_pTransaction, true);
    return InsertChordInSlice(slice, type, step, dots, right, hidden);
}

CVerticalEventChunk* CScoreEditor::InsertChordInSlice(CVerticalEventChunk* slice, int type, std::int32_t step,
                                                      int dots, bool right, bool hidden) {
    if (!m_pTransaction || !slice) return nullptr;
    // A negative slot means that every voice of the slice is taken. Leaving here happens before
    // the scope opens, so nothing is changed.
    const int slot = slice->FirstFreeVoiceSlot();
    if (slot < 0) return nullptr;
    bool reverse = right;
    // A right click and the Reversed Stem mode cancel each other: with both, the stem points as it
    // would for a plain left click.
    if (Mode() & MODE_REVERSED_STEM) reverse = !reverse;
    CMeasure* measure = slice->GetMeasure();

    {
        ly::EditScope scope(*m_pTransaction, kInsertNoteName);
        CStemChunk* chord = InsertStemChunk(*m_pTransaction, slice, slot, type);
        if (!chord) return nullptr;
        // The argument of ChangeVisibility says whether to hide, the opposite sense of SetVisible
        // on a measure.
        if (hidden) chord->ChangeVisibility(*m_pTransaction, true);
        // The head goes in before dots and stem are set. AddNoteHead takes the step by value, so
        // the staff bit it may add does not reach the comparison with the middle line below.
        AddNoteHead(chord, step);
        chord->ChangeDots(*m_pTransaction, dots, false);
        // A step of 0x88004 with a left click gives an up stem and 0x88005 a down stem; a reversed
        // click swaps the two.
        const bool down = step <= kMiddleLineStep ? reverse : !reverse;
        if (slice->IsGrace()) {
            // Grace chords get half the normal stem, with the sign as direction: an own length of
            // 28 or -28 becomes 14, or -14 for a down stem. Types up to kWhole have no stem, and
            // their 0 stays 0 when negated.
            std::int32_t length =
                type <= CDurationChunk::kWhole ? 0 : std::abs(chord->GetOwnStemLength()) / 2;
            if (down) length = -length;
            chord->ChangeStemHeight(*m_pTransaction, length);
        } else if (down) {
            // A new chord is taken to start with its stem up, so only the down case needs a flip.
            chord->FlipStemDirection(*m_pTransaction, true);
        }
        // Voices are numbered from 1.
        chord->ChangeVoice(*m_pTransaction, slot + 1);
        // The order counts from here on: the verticals are refreshed, then beams are made by tool
        // or mode, and the spacing comes last because it depends on the result.
        if (measure) measure->RefreshVerticals(*m_pTransaction, false, false);
        ApplyBeamTools(*m_pTransaction, *chord);
        Rebeam(*m_pTransaction, measure);
        Respace(*m_pTransaction, measure);
    }
    RefreshLongChunks(measure);
    return slice;
}

void CScoreEditor::ApplyNoteToolToChord(CStemChunk* chord, int type, std::int32_t step, int dots, bool right,
                                        bool hidden) {
    if (!m_pTransaction || !chord) return;
    // A right click on an existing chord only turns its stem; type, step, dots and hidden are
    // ignored.
    if (right) {
        ly::EditScope scope(*m_pTransaction, kFlipStemsName);
        chord->FlipStemDirection(*m_pTransaction, true);
        return;
    }
    CMeasure* measure = chord->GetMeasure();
    // Read before ChangeType overwrites it, since the stem handling below depends on what the
    // chord was.
    const int oldType = chord->GetDurationType();
    // A quarter tool on a quarter chord adds a head where the step is free, but on an existing
    // head it sets the dots and visibility instead. When the types differ no head is added, and
    // the step serves only to choose a stem direction.
    if (oldType != type || chord->FindNoteByStep(step)) {
        ly::EditScope scope(*m_pTransaction, kChangeNoteName);
        chord->ChangeType(*m_pTransaction, type);
        // The stored flag, not IsHidden (which also answers for a hidden slice).
        if (hidden != chord->IsFlagged()) chord->ChangeVisibility(*m_pTransaction, hidden);
        chord->ChangeDots(*m_pTransaction, dots, false);
        const bool hadNoStem = oldType <= CDurationChunk::kWhole;
        const std::int32_t length = type <= CDurationChunk::kWhole ? 0 : CStemChunk::kDefaultStemLength;
        // Only a chord that had no stem gets a new height, so a stem length set by hand is not
        // overwritten when one stemmed type replaces another.
        if (hadNoStem) chord->ChangeStemHeight(*m_pTransaction, length);
        // The old beam was made for the old type. The chord leaves it before the beam tools and
        // Auto-Beaming run, so that they start from an unbeamed chord.
        TakeOutOfBeam(*m_pTransaction, *chord);
        if (hadNoStem) {
            // A chord without a stem gets one that points the way the clicked step asks.
            const bool wantDown = step > kMiddleLineStep;
            // The flip turns the stem over from wherever it points, so it is made only when the
            // present direction differs from the wanted one.
            if (length > 0 && chord->IsStemDown() != wantDown)
                chord->FlipStemDirection(*m_pTransaction, true);
        }
        if (measure) measure->RefreshVerticals(*m_pTransaction, false, false);
        ApplyBeamTools(*m_pTransaction, *chord);
        Rebeam(*m_pTransaction, measure);
        Respace(*m_pTransaction, measure);
    } else {
        ly::EditScope scope(*m_pTransaction, kAddNoteheadName);
        AddNoteHead(chord, step);
        // AddNoteHead has already respaced the bar, but beaming again can alter the chords, so the
        // spacing is repeated after it.
        Rebeam(*m_pTransaction, measure);
        Respace(*m_pTransaction, measure);
    }
    RefreshLongChunks(measure);
}

// Shared by new chords and existing ones. The result is null when there is no transaction or
// chord, or when the head could not be inserted.
CNoteChunk* CScoreEditor::AddNoteHead(CStemChunk* chord, std::int32_t step) {
    if (!m_pTransaction || !chord) return nullptr;
    ly::EditScope scope(*m_pTransaction, kAddNoteheadName);
    // A step without a staff bit lies on the chord's own staff.
    if (!(step & ly::kStaffBitsMask)) step |= ly::kOwnStaffBit;
    CNoteChunk* head = InsertNoteChunk(*m_pTransaction, chord, step);
    // A new outer head moves the beam clear of it.
    auto* beam = dynamic_cast<CBeamChunkData*>(chord->GetBeam());
    // The steps are read back from the head and chord after the insertion. A head between the
    // outer ones matches neither extreme and leaves the beam where it is.
    if (head && beam &&
        (head->GetStep() == chord->GetHighestStep() || head->GetStep() == chord->GetLowestStep()))
        beam->AutoPosition(*m_pTransaction);
    Respace(*m_pTransaction, chord->GetMeasure());
    // The new head sounds as it is placed.
    if (head) head->PreviewNote();
    return head;
}

// ---------------------------------------------------------------- rests

CVerticalEventChunk* CScoreEditor::InsertRestAtClick(std::int32_t pageX, int type, std::int32_t step,
                                                     int dots, bool hidden) {
    // Unlike a note, a rest is placed at the click itself, with no shift to the left.
    if (!m_pTransaction || !m_pRow) return nullptr;
    CMeasure* measure = nullptr;
    std::int32_t position = 0;
    if (!MeasureAtClick(pageX, measure, position)) return nullptr;

    ly::EditScope scope(*m_pTransaction, kInsertRestAtClickName);
    CVerticalEventChunk* slice = NewSlice(*measure, position);
    if (!slice) return nullptr;
    return InsertRestInSlice(slice, type, step, dots, hidden);
}

CVerticalEventChunk* CScoreEditor::InsertRestInSlice(CVerticalEventChunk* slice, int type, std::int32_t step,
                                                     int dots, bool hidden) {
    if (!m_pTransaction || !slice) return nullptr;
    // As with chords, a full slice is refused before anything is changed.
    const int slot = slice->FirstFreeVoiceSlot();
    if (slot < 0) return nullptr;
    CMeasure* measure = slice->GetMeasure();
    ly::EditScope scope(*m_pTransaction, kInsertRestName);
    CRestChunk* rest = InsertRestChunk(*m_pTransaction, slice, slot, type);
    if (!rest) return nullptr;
    rest->ChangeDots(*m_pTransaction, dots, false);
    if (hidden) rest->ChangeVisibility(*m_pTransaction, true);
    // Beside other voices the rest stands where it was clicked.
    if (slice->CountVoices(false) > 1) rest->ChangeBasePitch(*m_pTransaction, step);
    if (measure) measure->RefreshVerticals(*m_pTransaction, false, false);
    Rebeam(*m_pTransaction, measure);
    Respace(*m_pTransaction, measure);
    return slice;
}

// Takes no step, so the rest keeps its height. Visibility is compared with the stored flag, as for
// chords, and is recorded only when it differs.
void CScoreEditor::ChangeRest(CRestChunk* rest, int type, int dots, bool hidden) {
    if (!m_pTransaction || !rest) return;
    CMeasure* measure = rest->GetMeasure();
    ly::EditScope scope(*m_pTransaction, kChangeRestName);
    rest->ChangeType(*m_pTransaction, type);
    rest->ChangeDots(*m_pTransaction, dots, false);
    if (hidden != rest->IsFlagged()) rest->ChangeVisibility(*m_pTransaction, hidden);
    if (measure) measure->RefreshVerticals(*m_pTransaction, false, false);
    Rebeam(*m_pTransaction, measure);
    Respace(*m_pTransaction, measure);
}

// ---------------------------------------------------------------- dots and accidentals

void CScoreEditor::AddDots(CDurationChunk* chunk, int count) {
    if (!m_pTransaction || !chunk) return;
    ly::EditScope scope(*m_pTransaction, kChangeDotsName);
    // Serves chords and rests alike. The last argument is true here, while the note and rest tools
    // pass false. Dots lengthen the chunk, so beams and spacing are worked out again.
    chunk->ChangeDots(*m_pTransaction, count, true);
    Rebeam(*m_pTransaction, chunk->GetMeasure());
    Respace(*m_pTransaction, chunk->GetMeasure());
}

void CScoreEditor::SetAccidental(CNoteChunk* head, int code) {
    if (!m_pTransaction || !head) return;
    ly::EditScope scope(*m_pTransaction, kInsertAccidentalName);
    head->ChangeAccidental(*m_pTransaction, code);
    // An accidental changes no duration, so the beams stay and only the spacing is renewed.
    if (CStemChunk* chord = head->GetStem()) Respace(*m_pTransaction, chord->GetMeasure());
}

// ---------------------------------------------------------------- deletions

void CScoreEditor::DeleteChord(CStemChunk* chord) { DeleteDuration(chord, kDeleteNoteName); }

void CScoreEditor::DeleteRest(CRestChunk* rest) { DeleteDuration(rest, kDeleteRestName); }

void CScoreEditor::DeleteDuration(CDurationChunk* chunk, std::int32_t nameId) {
    if (!m_pTransaction || !chunk) return;
    // Slice and measure are fetched while the chunk is still in place, because the steps after
    // Delete need them and can no longer rely on the chunk.
    CVerticalEventChunk* slice = chunk->GetSlice();
    CMeasure* measure = chunk->GetMeasure();
    ly::EditScope scope(*m_pTransaction, nameId);
    chunk->Delete(*m_pTransaction);
    // A slice shared with another voice stays; one that lost its last voice would remain as an
    // empty position in the bar.
    if (slice && !slice->HasVoices()) slice->Delete(*m_pTransaction);
    if (measure) measure->RefreshVerticals(*m_pTransaction, false, false);
    Rebeam(*m_pTransaction, measure);
    Respace(*m_pTransaction, measure);
}

void CScoreEditor::DeleteNoteHead(CNoteChunk* head) {
    if (!m_pTransaction || !head) return;
    // The chord has to be asked for before the head is deleted, as the head is the only way to it.
    CStemChunk* chord = head->GetStem();
    CMeasure* measure = chord ? chord->GetMeasure() : nullptr;
    ly::EditScope scope(*m_pTransaction, kDeleteNoteheadName);
    head->Delete(*m_pTransaction);
    // A chord without heads does not remain: of two heads one is left and the chord stays, while
    // deleting the only head takes the chord too, and its slice if that becomes empty. Beaming is
    // redone only in that second case, inside DeleteDuration.
    if (chord && chord->GetNotes().empty()) DeleteChord(chord);
    Respace(*m_pTransaction, measure);
}

// Opens no scope of its own and starts neither beaming nor spacing, so a caller that wants a named
// undo step has to open one around the call.
void CScoreEditor::DeleteChunk(CChunk* chunk) {
    if (m_pTransaction && chunk) chunk->Delete(*m_pTransaction);
}

// ---------------------------------------------------------------- whole-measure marks

void CScoreEditor::InsertRepeatLastMeasure(std::int32_t pageX) {
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_pTransaction || !m_pRow || !m_pRow->MeasureAtX(pageX, measure, offset, false) || !measure) return;
    CSystem* bar = CSystem::OfMeasure(measure);
    // The first bar has no measure before it that could be repeated.
    if (!bar || bar->IsFirst()) return;
    measure->MakeEmptyRepeat(*m_pTransaction);
}

void CScoreEditor::DeleteRepeatLastMeasure(std::int32_t pageX) {
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_pTransaction || !m_pRow || !m_pRow->MeasureAtX(pageX, measure, offset, false) || !measure) return;
    // Checked before the scope opens, so a measure without the mark gets no undo step.
    if (!measure->IsRepeatLast()) return;
    ly::EditScope scope(*m_pTransaction, kDeleteRepeatLastName);
    measure->MakeRepeatLast(*m_pTransaction, false);
}

void CScoreEditor::InsertMultiMeasureRest(std::int32_t pageX, int count) {
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_pTransaction || !m_pRow || !m_pRow->MeasureAtX(pageX, measure, offset, false) || !measure) return;
    // The rest belongs to the whole bar, not just the clicked staff's measure. The count is passed
    // on as given; 0 is the value DeleteMultiMeasureRest uses to remove the rest.
    if (CSystem* bar = CSystem::OfMeasure(measure)) bar->SetMultiRest(*m_pTransaction, count);
}

void CScoreEditor::DeleteMultiMeasureRest(std::int32_t pageX) {
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_pTransaction || !m_pRow || !m_pRow->MeasureAtX(pageX, measure, offset, false) || !measure) return;
    CSystem* bar = CSystem::OfMeasure(measure);
    // A count of 0 means the bar has no multi-measure rest, and the method leaves before opening a
    // scope.
    if (!bar || bar->GetMultiRestCount() == 0) return;
    ly::EditScope scope(*m_pTransaction, kDeleteMultiRestName);
    bar->SetMultiRest(*m_pTransaction, 0);
}
