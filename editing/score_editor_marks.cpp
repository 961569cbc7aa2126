// Marks on chords (articulations, fermatas, tremolos, ties) and the marks placed in a bar
// (dynamics, tempo words, pedal and breath marks, rehearsal marks, tempo points).
#include <cstdint>
#include <memory>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/duration.h"
#include "symbols/mark_ops.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/pedal_line.h"
#include "symbols/pitch.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "symbols/tremolo.h"

namespace {

// Undo-step names.
constexpr std::int32_t kDeleteArticulationName = 44042;
constexpr std::int32_t kDeleteFermataName = 44161;
constexpr std::int32_t kInsertFermataName = 44162;
constexpr std::int32_t kInsertTremoloName = 44192;
constexpr std::int32_t kDeleteTremoloName = 44193;
constexpr std::int32_t kInsertPedalName = 44131;

// The bar spaced again with Auto-Spacing.
void RespaceBar(CEditTransaction& transaction, CMeasure* measure) {
    // The flag is read at each edit, so with Auto-Spacing off the bar keeps the spacing it has. A
    // null from OfMeasure also ends here without any change.
    if (!(g_paletteSet.GetModeFlags() & MODE_AUTO_SPACING)) return;
    if (CSystem* bar = CSystem::OfMeasure(measure)) bar->Respace(transaction);
}

// The articulation kind of an articulation tool, 0 for another tool.
int ArticulationKind(int tool) {
    // The kinds do not follow the order of the tool numbers (16517 gives 11 but 16516 gives 12),
    // so they cannot be computed by subtraction and each tool needs its own case. SetArticulation
    // takes 0 as "not an articulation", so 0 must stay free of a real kind.
    switch (tool) {
        case 16434:
            return 1;  // staccato
        case 16435:
            return 2;  // tenuto
        case 16437:
            return 3;  // accent
        case 16438:
            return 4;  // soft accent
        case 16443:
            return 5;  // tremolo strokes 1 to 4
        case 16444:
            return 6;
        case 16445:
            return 7;
        case 16446:
            return 8;
        case 16549:
            return 9;  // down bow
        case 16550:
            return 10;  // up bow
        case 16517:
            return 11;  // sforzando
        case 16516:
            return 12;  // sforzato
        case 16548:
            return 13;  // turn
        case 16441:
            return 14;  // mordent
        case 16442:
            return 15;  // inverted mordent
        default:
            return 0;
    }
}

// Tag, kind and undo-step name of a mark placed in a bar.
struct MeasureSymbolTool {
    int tool;
    TypeTag tag;
    std::int32_t kind;
    std::int32_t nameId;
};

// A row reads tool, tag, kind, undo-step name. Kinds are numbered separately under each tag: kind
// 1 is one thing under kTempoSymbol and another under kPedal, so a kind means nothing without its
// tag. The search stops at the first match, hence a tool may have one row only.
constexpr MeasureSymbolTool kMeasureSymbolTools[] = {
    {16508, tags::kDynamics, 3, 44018},    {16509, tags::kDynamics, 4, 44019},
    {16510, tags::kDynamics, 5, 44020},    {16511, tags::kDynamics, 6, 44021},
    {16512, tags::kDynamics, 7, 44023},    {16513, tags::kDynamics, 8, 44024},
    {16514, tags::kDynamics, 9, 44025},    {16515, tags::kDynamics, 10, 44026},
    {16554, tags::kDynamics, 13, 44017},   {16555, tags::kDynamics, 14, 44027},
    {16558, tags::kDynamics, 15, 44022},   {16518, tags::kTempoSymbol, 1, 44028},
    {16519, tags::kTempoSymbol, 2, 44029}, {16520, tags::kTempoSymbol, 3, 44030},
    {16521, tags::kTempoSymbol, 4, 44031}, {16522, tags::kTempoSymbol, 5, 44032},
    {16523, tags::kTempoSymbol, 6, 44033}, {16524, tags::kTempoSymbol, 7, 44034},
    {16525, tags::kTempoSymbol, 8, 44035}, {16562, tags::kTempoSymbol, 9, 44185},
    {16532, tags::kPedal, 1, 44036},       {16533, tags::kPedal, 0, 44037},
    {16551, tags::kBreath, 0, 44038},
};
// The rehearsal tools form an unbroken run, which lets the kind be the distance from the first
// one: 16536 gives 0 and 16545 gives 9. They share one undo-step name, so they need no table rows.
constexpr int kFirstRehearsalTool = 16536;
constexpr int kLastRehearsalTool = 16545;
constexpr std::int32_t kInsertRehearsalName = 44039;

// Tries the rehearsal range first, then the table. On false, found is left as the caller passed
// it, so its contents count only after true.
bool FindMeasureSymbolTool(int tool, MeasureSymbolTool& found) {
    if (tool >= kFirstRehearsalTool && tool <= kLastRehearsalTool) {
        found = {tool, tags::kRehearsal, tool - kFirstRehearsalTool, kInsertRehearsalName};
        return true;
    }
    for (const MeasureSymbolTool& entry : kMeasureSymbolTools)
        if (entry.tool == tool) {
            found = entry;
            return true;
        }
    return false;
}

// The tempo controller's band, from seven steps below the bottom line to seven steps above the
// top line, as staff positions without their staff bits; its bottom is 30 beats per minute and
// each 33 units one more.
constexpr std::uint32_t kStaffBitsOff = 0xD0FFFFFF;
// A staff step is 0x100 units. With the bottom line at 0x800000, seven steps down give 0x7FF900;
// the top line is eight steps up at 0x800800, and seven more give 0x800F00. The band is thus
// 0x1600 = 5632 units high and, at 33 units a beat, reaches from 30 to 200 beats per minute.
constexpr std::int32_t kTempoBandLow = 0x7FF900;
constexpr std::int32_t kTempoBandHigh = 0x800F00;
constexpr std::int32_t kTempoBandSlowest = 30;
constexpr std::int32_t kTempoBandUnit = 33;
constexpr std::int32_t kQuarterBeat = 4;

}  // namespace

// ---------------------------------------------------------------- marks on chords

void CScoreEditor::SetArticulation(CStemChunk* chord, int tool, bool above) {
    const int kind = ArticulationKind(tool);
    // Tested before the edit scope opens, so a tool that is no articulation does not start an undo
    // step.
    if (!m_pTransaction || !chord || kind == 0) return;
    ly::EditScope scope(*m_pTransaction, CStemChunk::kChangeArticulationName);
    // A selected chord passes the mark on to every selected chord of the part.
    if (chord->IsSelected() && m_pPart)
        m_pPart->ChangeSelectedArticulations(*m_pTransaction, kind, above);
    else
        chord->ChangeArticulation(*m_pTransaction, kind, above);
}

void CScoreEditor::DeleteArticulation(CStemChunk* chord, int tool) {
    // The tool is turned into the index of one byte in the articulation block. A negative index
    // means the tool has no byte there, and it must be refused before it is used as a subscript.
    const int field = StemArticulations::FieldOfTool(tool);
    if (!m_pTransaction || !chord || field < 0) return;
    // A copy is edited and handed back whole: ChangeArticulations receives the complete block, so
    // the other marks of the chord must travel along unchanged.
    StemArticulations block = chord->GetArticulations();
    // A mark that is not there ends the method before the edit scope opens.
    if (block.bytes[std::size_t(field)] == 0) return;
    block.bytes[std::size_t(field)] = 0;
    ly::EditScope scope(*m_pTransaction, kDeleteArticulationName);
    chord->ChangeArticulations(*m_pTransaction, block);
}

void CScoreEditor::SetFermata(CDurationChunk* chunk, bool above) {
    if (!m_pTransaction || !chunk) return;
    ly::EditScope scope(*m_pTransaction, kInsertFermataName);
    // The sign carries the side: -1 is above, 1 is below, and DeleteFermata passes 0 for no
    // fermata.
    chunk->ChangeFermata(*m_pTransaction, above ? -1 : 1);
}

void CScoreEditor::DeleteFermata(CDurationChunk* chunk) {
    if (!m_pTransaction || !chunk) return;
    ly::EditScope scope(*m_pTransaction, kDeleteFermataName);
    chunk->ChangeFermata(*m_pTransaction, 0);
}

// Works in two ways. A chord that already has a long tremolo just gets a new stroke count;
// otherwise a tremolo is built between this chord and the next one in its voice, which also
// touches beams, times and spacing.
void CScoreEditor::SetTremolo(CStemChunk* chord, int strokes) {
    if (!m_pTransaction || !chord) return;
    // GetTremoloData gives a const pointer, while changing the property needs a writable one. The
    // cast also yields null for tremolo data of another type, which then takes the path below.
    if (auto* tremolo =
            dynamic_cast<CLongTremoloChunkData*>(const_cast<ly::ILongChunkData*>(chord->GetTremoloData()))) {
        ly::EditScope scope(*m_pTransaction, kInsertTremoloName);
        tremolo->ChangeProperty(*m_pTransaction, CLongTremoloChunkData::kStrokesProperty, strokes);
        return;
    }
    CMeasure* measure = chord->GetMeasure();
    auto* next =
        measure ? dynamic_cast<CStemChunk*>(measure->FindNextInVoice(chord, chord->GetSlotIndex())) : nullptr;
    // The cast leaves null when the next symbol in the voice is a rest or there is none in this
    // bar. A tremolo needs two chords, so nothing is changed then.
    if (!next) return;
    ly::EditScope scope(*m_pTransaction, kInsertTremoloName);
    // The beams of both chords go before the tremolo joins them. GetBeam is asked anew in each
    // pass, so a beam shared by the two chords is not kept in a variable across its deletion.
    for (CStemChunk* end : {chord, next})
        if (auto* beam = dynamic_cast<CLongChunkData*>(end->GetBeam())) beam->Delete(*m_pTransaction);
    CLongTremoloChunkData* tremolo = CreateTremolo(*m_pTransaction, chord, next);
    if (!tremolo) return;
    tremolo->ChangeProperty(*m_pTransaction, CLongTremoloChunkData::kStrokesProperty, strokes);
    // Times are recomputed before the bar is spaced, and DeleteTremolo keeps the same order.
    measure->RecomputeTimes();
    RespaceBar(*m_pTransaction, measure);
    if (CStaff* staff = tremolo->GetStaff()) staff->RefreshLongChunks();
}

void CScoreEditor::DeleteTremolo(CStemChunk* chord) {
    auto* tremolo =
        chord ? dynamic_cast<CLongTremoloChunkData*>(const_cast<ly::ILongChunkData*>(chord->GetTremoloData()))
              : nullptr;
    // A null chord has already become a null tremolo above, so this one test also covers the later
    // use of chord.
    if (!m_pTransaction || !tremolo) return;
    ly::EditScope scope(*m_pTransaction, kDeleteTremoloName);
    tremolo->Delete(*m_pTransaction);
    if (CMeasure* measure = chord->GetMeasure()) {
        measure->RecomputeTimes();
        RespaceBar(*m_pTransaction, measure);
    }
}

// The side of the tie is an exclusive or of the head's height and the button. A head on the middle
// line is tied below with the left button and above with the right; a head higher up goes the
// other way round.
void CScoreEditor::InsertTie(CNoteChunk* head, bool hidden, bool right) {
    if (!m_pTransaction || !head) return;
    // A head on or below the middle line is tied below it; the right button turns the tie over.
    const bool below = (ly::PlainStep(head->GetStep()) <= CNoteChunk::kMiddleLine) != right;
    head->CreateTieToNext(*m_pTransaction, hidden, below);
    // The part is formatted once the tie exists, and the layout stamp is checked after that, not
    // before, so the check meets the layout that includes the tie.
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
}

void CScoreEditor::InsertMultipleTie(CStemChunk* chord, bool right) {
    if (!m_pTransaction || !chord) return;
    // The button is passed on as it is: unlike InsertTie, the editor does not work out a side
    // here, because the heads of a chord can lie on both sides of the middle line.
    chord->InsertMultipleTie(*m_pTransaction, right);
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
}

// ---------------------------------------------------------------- marks placed in a bar

void CScoreEditor::InsertMeasureSymbol(int tool, std::int32_t pageX, std::int32_t position, bool hidden,
                                       HitRect* hit) {
    MeasureSymbolTool entry{};
    if (!m_pTransaction || !FindMeasureSymbolTool(tool, entry)) return;
    ly::EditScope scope(*m_pTransaction, entry.nameId);

    // A clicked mark is replaced in place.
    auto* old = hit ? dynamic_cast<CSimpleMeasureChunk*>(hit->chunk) : nullptr;
    // These three values say where the new mark goes, and one source fills them all: a clicked
    // mark gives its own bar, position and placement, otherwise the click's x gives the bar and
    // position while the caller's position stays as the placement.
    CMeasure* measure = nullptr;
    std::int32_t at = 0;
    std::uint32_t placement = std::uint32_t(position);
    if (old && old->GetMeasure()) {
        measure = old->GetMeasure();
        at = old->GetPosition();
        placement = old->GetPlacement();
    } else {
        measure = MeasureAndPositionAt(pageX, true, at);
        if (!measure) return;
        measure->SetVisible(*m_pTransaction, true);
        // A hit mark that belongs to no bar counts as no mark at all; clearing the pointer keeps
        // the deletion at the end from touching it.
        old = nullptr;
    }

    // The id is reserved first because the operation creates the chunk itself and returns no
    // pointer. Looking the id up in the bar afterwards is how the new mark is reached.
    const std::uint32_t id = m_pTransaction->NextObjectId();
    m_pTransaction->Add(std::make_unique<COpSimpleMeasureChunkIns>(measure, entry.tag, entry.kind, id, at));
    auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(measure->FindChunkById(id));
    if (!mark) return;
    if (hidden) mark->SetHidden(*m_pTransaction, true);
    mark->SetPitch(*m_pTransaction, placement);
    // The old mark goes last. Its bar, position and placement have been read by now, and if the
    // new mark could not be found, the return above has left the old one in place.
    if (old) old->Delete(*m_pTransaction);
}

// The hit supplies the pedal line and the x of the click supplies the bar and position; both are
// needed. The inner call has a leading :: because the member of the same name would otherwise hide
// the free function.
void CScoreEditor::InsertPedalStep(HitRect* hit, std::int32_t pageX) {
    auto* piece = hit ? dynamic_cast<CLongPedalChunk*>(hit->chunk) : nullptr;
    CLongPedalChunkData* line = piece ? piece->GetPedal() : nullptr;
    if (!m_pTransaction || !line) return;
    std::int32_t at = 0;
    CMeasure* measure = MeasureAndPositionAt(pageX, true, at);
    if (!measure) return;
    {
        // The braces close the edit scope before the part is formatted again.
        ly::EditScope scope(*m_pTransaction, kInsertPedalName);
        ::InsertPedalStep(*m_pTransaction, measure, at, line);
    }
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
}

void CScoreEditor::AddTempoPoint(std::int32_t pageX, std::int32_t position) {
    if (!CheckLayoutStamp()) return;
    // Bits 0x2F000000 are cleared so that the height can be compared with the band limits, which
    // are written without staff bits.
    const std::int32_t height = std::int32_t(std::uint32_t(position) & kStaffBitsOff);
    std::int32_t at = 0;
    // A click outside the band does not leave the method. It gives a null measure, which skips the
    // insertion, and the rows below are still rebuilt.
    CMeasure* measure = m_pTransaction && height >= kTempoBandLow && height <= kTempoBandHigh
                            ? MeasureAndPositionAt(pageX, true, at)
                            : nullptr;
    // Both ends are excluded: a point must lie strictly inside the bar, not at position 0 or at
    // the bar's end.
    if (measure && at > 0 && at < CMeasureChunk::kBarEnd) {
        measure->SetVisible(*m_pTransaction, true);
        const std::uint32_t id = m_pTransaction->NextObjectId();
        m_pTransaction->Add(std::make_unique<COpMeasureChunkIns>(measure, tags::kTempoMark, at, id, 0));
        if (auto* mark = dynamic_cast<CTempoMarkChunk*>(measure->FindChunkById(id))) {
            // The division drops the remainder. On the bottom line, 0x800000, the height above the
            // band's low edge is 1792; 1792 / 33 = 54, and adding 30 gives 84 beats per minute.
            const std::int32_t bpm = (height - kTempoBandLow) / kTempoBandUnit + kTempoBandSlowest;
            m_pTransaction->Add(
                std::make_unique<COpTempoMarkData>(mark, TempoMarkValues{kQuarterBeat, 0, bpm, true}));
            // The point is stored as a hidden tempo mark. Its tag is among those HidesAsChunk
            // accepts, so ToggleSymbolHidden has a branch that can show it.
            mark->SetHidden(*m_pTransaction, true);
        }
    }
    // The controller's scale follows the fastest tempo; the rows are built again.
    if (!m_pLine) return;
    auto* bar = dynamic_cast<CSystem*>(m_pLine->GetFirstBar());
    if (CSystemManager* grid = bar ? bar->GetGrid() : nullptr) grid->FindFastestTempo(m_nFastestTempo);
    m_pLine->RebuildRows();
    // The hover pointer refers to a hit rectangle from before the rebuild, so it must not be used
    // after it.
    m_pHover = nullptr;
}
