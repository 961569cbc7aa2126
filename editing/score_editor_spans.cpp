// Spanning symbols drawn by dragging a band over the notes they cover: slurs, hairpins,
// crescendo and tempo lines, ottava and trill lines, tuplets, arpeggios and pedal lines.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "drawing/line_staff.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/chunk_lists.h"
#include "symbols/duration.h"
#include "symbols/long_chunk.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/pedal_line.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tuplet.h"

namespace {

// A symbol above its notes stays at least six steps above the top line of a five-line staff,
// one below them at least six steps below the bottom line.
constexpr std::int32_t kLowestAbove = 0x8800E00;
constexpr std::int32_t kHighestBelow = 0x87FFA00;
constexpr std::int32_t kThreeSteps = 768;
constexpr std::int32_t kFiveSteps = 1280;

constexpr std::int32_t kInsertTrillName = 44076;
constexpr std::int32_t kInsertPedalName = 44131;
constexpr int kPedalStepsTool = 16534;
constexpr int kPedalLineTool = 16535;
constexpr int kCustomTupletTool = 16503;

// A line over the covered chords (or slices): its tags and kind, its step's name, how many
// objects it needs, whether it covers slices and takes the selection's voice, and how far
// beyond the objects it sits below and above them (ABOVEONLY: always above).
struct LineTool {
    int tool;
    TypeTag data, start, end;
    int kind;
    std::int32_t nameId;
    int needed;
    bool slices;
    bool voice;
    std::int32_t below, above;
    bool aboveOnly;
};

constexpr LineTool kHairpinTools[] = {
    {16504, tags::kHairpinData, tags::kHairpinStart, tags::kHairpinEnd, 1, 44062, 2, false, true, kFiveSteps,
     kFiveSteps, false},
    {16505, tags::kHairpinData, tags::kHairpinStart, tags::kHairpinEnd, 2, 44064, 2, false, true, kFiveSteps,
     kFiveSteps, false},
};
constexpr LineTool kCrescendoTools[] = {
    {16506, tags::kCrescendoData, tags::kCrescendoStart, tags::kCrescendoEnd, 1, 44062, 2, false, true,
     kThreeSteps, kThreeSteps, false},
    {16507, tags::kCrescendoData, tags::kCrescendoStart, tags::kCrescendoEnd, 2, 44064, 2, false, true,
     kThreeSteps, kThreeSteps, false},
};
constexpr LineTool kTempoTools[] = {
    {16526, tags::kAccelerandoData, tags::kAccelerandoStart, tags::kAccelerandoEnd, 9, 44056, 1, true, false,
     kThreeSteps, kThreeSteps, false},
    {16527, tags::kAccelerandoData, tags::kAccelerandoStart, tags::kAccelerandoEnd, 3, 44058, 1, true, false,
     kThreeSteps, kThreeSteps, false},
    {16552, tags::kAccelerandoData, tags::kAccelerandoStart, tags::kAccelerandoEnd, 4, 44060, 1, true, false,
     kThreeSteps, kThreeSteps, false},
};
constexpr LineTool kOttavaTools[] = {
    {16546, tags::kOctaveData, tags::kOctaveStart, tags::kOctaveEnd, 5, 44072, 1, false, true, kFiveSteps,
     kThreeSteps, false},
    {16547, tags::kOctaveData, tags::kOctaveStart, tags::kOctaveEnd, 6, 44074, 1, false, true, kFiveSteps,
     kThreeSteps, false},
};
constexpr LineTool kTrillTool = {16440,
                                 tags::kTrillData,
                                 tags::kTrillStart,
                                 tags::kTrillEnd,
                                 0,
                                 kInsertTrillName,
                                 1,
                                 false,
                                 true,
                                 kThreeSteps,
                                 kThreeSteps,
                                 true};

template <std::size_t N>
const LineTool* FindTool(const LineTool (&table)[N], int tool) {
    for (const LineTool& entry : table)
        if (entry.tool == tool) return &entry;
    return nullptr;
}

// The numbers and text of TOOL; the custom group takes FIRST in the time of SECOND.
bool TupletOfTool(int tool, int first, int second, std::int32_t& number, std::int32_t& ratio,
                  std::string& text) {
    if (tool == kCustomTupletTool) {
        number = first;
        ratio = second;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%i:%i", first, second);
        text = buffer;
        return true;
    }
    if (!CTupletChunkData::KindOfTool(tool, number, ratio)) return false;
    text = CTupletChunkData::DefaultText(number, ratio);
    return true;
}

CVerticalEventChunk* SliceOf(CChunk* chunk) {
    if (auto* duration = dynamic_cast<CDurationChunk*>(chunk)) return duration->GetSlice();
    if (auto* note = dynamic_cast<CNoteChunk*>(chunk)) return note->GetSlice();
    return dynamic_cast<CVerticalEventChunk*>(chunk);
}

// What a band covers on the current row's staff: the first and last slice in score order and
// the lowest and highest extent of the covered objects.
struct Covered {
    CStaff* staff = nullptr;
    CVerticalEventChunk* first = nullptr;
    CVerticalEventChunk* last = nullptr;
    std::int32_t lowest = INT_MAX;
    std::int32_t highest = 0;
};

// The objects of SELECTION that LIST takes on ROW's staff; false when there are fewer than
// NEEDED.
template <class List>
bool CollectCovered(const CScoreSelection* selection, const LineStaff* row, int needed, Covered& covered) {
    auto* staff = row ? dynamic_cast<CStaff*>(row->GetStaff()) : nullptr;
    if (!selection || !staff) return false;
    List list;
    list.Collect(selection->GetObjects());
    if (list.KeepStaff(staff) < std::max(needed, 1)) return false;
    list.Sort();
    covered.staff = staff;
    covered.first = SliceOf(list.GetFirst());
    covered.last = SliceOf(list.GetLast());
    covered.lowest = list.GetMinExtent();
    covered.highest = list.GetMaxExtent();
    return covered.first && covered.last && covered.first->GetMeasure() && covered.last->GetMeasure();
}

// A band drawn upwards puts the symbol below its notes.
bool IsBackward(const CScoreSelection& selection) {
    const CSelectionRect* rect = selection.GetRect();
    return rect && rect->IsBackward();
}

// OFFSET below the lowest extent (BELOW) or above the highest, kept clear of the staff.
std::int32_t SpanY(const Covered& covered, bool below, std::int32_t offset) {
    if (below)
        return std::int32_t(std::min<std::int64_t>(std::int64_t(covered.lowest) - offset, kHighestBelow));
    return std::int32_t(std::max<std::int64_t>(std::int64_t(covered.highest) + offset, kLowestAbove));
}

// In the open step: the span from just before the first covered slice to just after the last,
// given the selection's common voice (with VOICE) and the hidden state of the mode.
CLongChunkData* RecordSpan(CScoreEditor& editor, const Covered& covered, TypeTag data, TypeTag start,
                           TypeTag end, int kind, const CScoreSelection& selection, bool voice, bool hidden) {
    CEditTransaction& transaction = *editor.GetTransaction();
    CLongChunkData* span =
        editor.CreateSpan(data, start, end, covered.first->GetMeasure(), covered.first->GetPosition() - 1,
                          covered.last->GetMeasure(), covered.last->GetPosition() + 1, kind);
    if (!span) return nullptr;
    if (voice) span->ChangeVoice(transaction, selection.GetCommonValue());
    if (hidden) span->Hide(transaction, true);
    return span;
}

// The part laid out again and the cursor brought in step with it.
void Relayout(CScoreEditor& editor) {
    if (CPart* part = editor.GetCurrentPart()) part->Reformat();
    editor.CheckLayoutStamp();
}

void CompleteLine(CScoreEditor& editor, CScoreSelection* selection, const LineTool* tool, bool hidden) {
    CEditTransaction* transaction = editor.GetTransaction();
    Covered covered;
    if (!tool || !transaction || !selection) return;
    const LineStaff* row = editor.GetCurrentRow();
    if (!(tool->slices ? CollectCovered<CVeListManager>(selection, row, tool->needed, covered)
                       : CollectCovered<CStemListManager>(selection, row, tool->needed, covered)))
        return;
    {
        ly::EditScope scope(*transaction, tool->nameId);
        CLongChunkData* span = RecordSpan(editor, covered, tool->data, tool->start, tool->end, tool->kind,
                                          *selection, tool->voice, hidden);
        if (span) {
            const bool below = !tool->aboveOnly && IsBackward(*selection);
            span->ChangeBasePitch(*transaction, SpanY(covered, below, below ? tool->below : tool->above));
        }
    }
    covered.staff->RefreshLongChunks();
    Relayout(editor);
}

}  // namespace

CLongChunkData* CScoreEditor::CreateSpan(TypeTag dataTag, TypeTag startTag, TypeTag endTag, CMeasure* start,
                                         std::int32_t startPosition, CMeasure* end, std::int32_t endPosition,
                                         int kind) {
    if (!m_pTransaction) return nullptr;
    return CreateMarkedSymbol(*m_pTransaction, dataTag, startTag, endTag, kind, start, startPosition, end,
                              endPosition);
}

void CScoreEditor::CompleteSlur(CScoreSelection* selection, bool hidden) {
    Covered covered;
    if (!m_pTransaction || !CollectCovered<CStemListManager>(selection, m_pRow, 2, covered)) return;
    {
        ly::EditScope scope(*m_pTransaction, CSlurChunkData::kInsertName);
        auto* slur = dynamic_cast<CSlurChunkData*>(RecordSpan(
            *this, covered, tags::kSlurData, tags::kSlurStart, tags::kSlurEnd, 0, *selection, true, hidden));
        if (slur) slur->SetPlacement(*m_pTransaction, IsBackward(*selection));
    }
    Relayout(*this);
}

void CScoreEditor::CompleteArpeggio(CScoreSelection* selection, bool hidden) {
    // An arpeggio has no hidden state of its own to take.
    (void)hidden;
    CSystemManager* grid = m_pPart ? m_pPart->GetGrid() : nullptr;
    if (!m_pTransaction || !selection || !grid) return;
    // The selected notes of staff INDEX; false when it has none.
    auto notesOf = [&](int index, CNoteChunkListManager& notes) {
        notes.Collect(selection->GetObjects());
        return notes.KeepStaff(grid->GetStaff(index)) > 0;
    };
    int first = 0;
    for (; first < grid->GetStaffCount(); ++first) {
        CNoteChunkListManager notes;
        if (notesOf(first, notes)) break;
    }
    if (first >= grid->GetStaffCount()) return;
    // Dragged downwards, the arpeggio is played downwards (its arrow below).
    const int kind = IsBackward(*selection) ? 0 : 1;
    {
        ly::EditScope scope(*m_pTransaction, CArpeggioChunk::kInsertName);
        CArpeggioChunk* previous = nullptr;
        for (int index = first; index < grid->GetStaffCount(); ++index) {
            CNoteChunkListManager notes;
            if (!notesOf(index, notes)) break;
            notes.Sort();
            CStemChunk* chord = static_cast<CNoteChunk*>(notes.GetFirst())->GetStem();
            notes.KeepStem(chord);
            CVerticalEventChunk* slice = chord ? chord->GetSlice() : nullptr;
            if (!slice) break;
            if (previous && !previous->GetSlice()->AlignWith(*m_pTransaction, *slice)) break;
            CArpeggioChunk* arpeggio = CArpeggioChunk::Insert(*m_pTransaction, slice, kind);
            if (!arpeggio) break;
            std::int32_t lowest = 0, highest = 0;
            notes.GetPositionRange(lowest, highest);
            arpeggio->ChangePitches(*m_pTransaction, highest, lowest);
            if (previous) previous->Connect(*m_pTransaction, arpeggio);
            previous = arpeggio;
        }
    }
    Relayout(*this);
}

void CScoreEditor::CompleteHairpin(CScoreSelection* selection, int tool, bool hidden) {
    CompleteLine(*this, selection, FindTool(kHairpinTools, tool), hidden);
}

void CScoreEditor::CompleteCrescendoLine(CScoreSelection* selection, int tool, bool hidden) {
    CompleteLine(*this, selection, FindTool(kCrescendoTools, tool), hidden);
}

void CScoreEditor::CompleteTempoLine(CScoreSelection* selection, int tool, bool hidden) {
    CompleteLine(*this, selection, FindTool(kTempoTools, tool), hidden);
}

void CScoreEditor::CompleteTuplet(CScoreSelection* selection, int tool, int first, int second, bool hidden) {
    std::int32_t number = 0, ratio = 0;
    std::string text;
    Covered covered;
    if (!m_pTransaction || !TupletOfTool(tool, first, second, number, ratio, text) ||
        !CollectCovered<CStemListManager>(selection, m_pRow, 1, covered))
        return;
    // A tuplet stays within one measure.
    CMeasure* measure = covered.first->GetMeasure();
    if (measure != covered.last->GetMeasure()) return;
    {
        ly::EditScope scope(*m_pTransaction, CTupletChunkData::kInsertName);
        auto* tuplet =
            dynamic_cast<CTupletChunkData*>(RecordSpan(*this, covered, tags::kTupletData, tags::kTupletStart,
                                                       tags::kTupletEnd, 0, *selection, true, hidden));
        if (tuplet) {
            const std::int32_t y = SpanY(covered, IsBackward(*selection), kThreeSteps);
            tuplet->ChangeParam(*m_pTransaction, 0, y);
            tuplet->ChangeParam(*m_pTransaction, 1, y);
            tuplet->ChangeData(*m_pTransaction, number, ratio, text);
            const std::uint32_t mode = g_paletteSet.GetModeFlags();
            if (mode & MODE_AUTO_BEAMING) measure->Rebeam(*m_pTransaction);
            if (mode & MODE_AUTO_SPACING)
                if (CSystem* bar = CSystem::OfMeasure(measure)) bar->Respace(*m_pTransaction);
        }
    }
    covered.staff->RefreshLongChunks();
    Relayout(*this);
}

void CScoreEditor::CompleteOttavaLine(CScoreSelection* selection, int tool, bool hidden) {
    CompleteLine(*this, selection, FindTool(kOttavaTools, tool), hidden);
}

void CScoreEditor::CompleteTrillLine(CScoreSelection* selection, bool hidden) {
    CompleteLine(*this, selection, &kTrillTool, hidden);
}

void CScoreEditor::CompletePedalLine(CSelectionRect* band, int tool, bool hidden) {
    const int kind = tool == kPedalLineTool    ? CLongPedalChunkData::kPlainKind
                     : tool == kPedalStepsTool ? CLongPedalChunkData::kStepKind
                                               : 0;
    if (!m_pTransaction || !band || !m_pRow || kind == 0) return;
    const ScaledSize from = band->GetAnchor();
    const ScaledSize to = band->GetCurrent();
    std::int32_t startPosition = 0, endPosition = 0;
    CMeasure* start = MeasureAndPositionAt(from.pageX, true, startPosition);
    CMeasure* end = MeasureAndPositionAt(to.pageX, true, endPosition);
    if (!start || !end) return;
    // A click without a drag would make a line of no length, which nothing shows.
    if (start == end && startPosition == endPosition) return;
    const std::int32_t y1 = ClickStaffPosition(from);
    const std::int32_t y2 = ClickStaffPosition(to);
    CStaff* staff = dynamic_cast<CStaff*>(start->GetStaff());
    {
        ly::EditScope scope(*m_pTransaction, kInsertPedalName);
        CLongPedalChunkData* line =
            CreatePedal(*m_pTransaction, kind, start, startPosition, end, endPosition);
        if (line) {
            if (hidden) line->Hide(*m_pTransaction, true);
            line->ChangeBasePitch(*m_pTransaction, std::min(y1, y2));
            line->ChangeProperty0(*m_pTransaction,
                                  std::int32_t(std::min<std::int64_t>(
                                      std::llabs(std::int64_t(y1) - std::int64_t(y2)), INT32_MAX)));
        }
    }
    if (staff) staff->RefreshLongChunks();
    Relayout(*this);
}
