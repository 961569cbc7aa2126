// Click modes of the editor: selection by band, spanning symbols completed at the release,
// taking the tool from a symbol, voice changes, paste at a click, hidden symbols.
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "operations/edit_transaction.h"
#include "platform/services.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/duration.h"
#include "symbols/guitar_chord.h"
#include "symbols/hit_parts.h"
#include "symbols/note.h"
#include "symbols/signatures.h"
#include "symbols/stem.h"
#include "symbols/tuplet.h"

void CScoreEditor::ClearSelection() {
    // An empty selection returns early, which spares the update of all bars when there is nothing
    // to clear.
    if (!m_pSelection || m_pSelection->IsEmpty()) return;
    if (m_pPart) m_pPart->UpdateAllBars();
    m_pSelection->ClearObjects();
}

// ---- hidden symbols, tools taken from symbols, voices

namespace {

// The mode bits a hit is asked under: the hidden-symbols toggle, and the voice change (the same
// without the hidden-symbols bit).
constexpr std::uint32_t kHiddenToggleMask = 0x31BF58;
// Differs from the mask above in bit 0x10000 alone. Both masks strip the other mode bits before
// the hit is asked whether it accepts the tool.
constexpr std::uint32_t kVoiceChangeMask = 0x30BF58;
constexpr std::int32_t kChangeVoiceName = 44095;

// Tools a Ctrl-click selects by their values.
constexpr int kCustomTimeTool = 16497;
constexpr int kCustomGroupTool = 16503;
constexpr int kMultiRestTool = 16431;
constexpr int kRepeatLastTool = 16473;

// Symbols whose hidden flag is the chunk's own (pieces of spanning symbols hide their symbol).
bool HidesAsChunk(TypeTag tag) {
    // The answer picks the call in ToggleSymbolHidden: true leads to SetHidden on the chunk
    // itself. Stems, rests, notes and the two signatures are left out because they go through
    // ChangeVisibility in branches of their own; a tag in neither group is not toggled.
    switch (tag) {
        case tags::kHairpinPiece:
        case tags::kAccelerandoPiece:
        case tags::kCrescendoPiece:
        case tags::kSlurPiece:
        case tags::kTrillPiece:
        case tags::kTupletPiece:
        case tags::kOctavePiece:
        case tags::kTempoSymbol:
        case tags::kClef:
        case tags::kDynamics:
        case tags::kGuitarChord:
        case tags::kPedal:
        // Inserted hidden in hidden-symbols mode, so this mode must show them again.
        case tags::kJump:
        case tags::kBreath:
        case tags::kRehearsal:
        case tags::kTempoMark:
            return true;
        default:
            return false;
    }
}

// WM_COMMAND carries the command id in the low word of wParam. The high word is 0, as for a menu
// command, so the view handles the id as if the user had chosen the tool.
WPARAM CommandOf(int id) { return MAKEWPARAM(static_cast<UINT>(id) & 0xFFFF, 0); }

}  // namespace

// Flips the state of the symbol under the click: the new value is the opposite of IsFlagged, so a
// second click undoes the first. The tag decides which class makes the change.
void CScoreEditor::ToggleSymbolHidden(HitRect* hit) {
    CheckLayoutStamp();
    if (IsFullPageView() || !hit || !m_pTransaction) return;
    const std::uint32_t mode = g_paletteSet.GetModeFlags() & kHiddenToggleMask;
    // The hit is asked with the masked mode bits, so modes outside the mask have no say in whether
    // the symbol can be toggled.
    if (!hit->ChunkAcceptsTool(0, mode, g_paletteSet.GetCurrentTool()) || !hit->chunk) return;
    CChunk* chunk = hit->chunk;
    const TypeTag tag = chunk->GetTypeTag();
    if (HidesAsChunk(tag)) {
        chunk->SetHidden(*m_pTransaction, !chunk->IsFlagged());
    } else if (tag == tags::kStem || tag == tags::kRest) {
        // Chords and rests share this base class, so one cast serves both tags.
        if (auto* voice = dynamic_cast<CDurationChunk*>(chunk))
            voice->ChangeVisibility(*m_pTransaction, !voice->IsFlagged());
    } else if (tag == tags::kNote) {
        // A head hides or shows its whole chord.
        auto* head = dynamic_cast<CNoteChunk*>(chunk);
        if (CStemChunk* chord = head ? head->GetStem() : nullptr)
            chord->ChangeVisibility(*m_pTransaction, !chord->IsFlagged());
    } else if (tag == tags::kTimeSignature) {
        if (auto* time = dynamic_cast<CTimeSignatureChunk*>(chunk))
            time->ChangeVisibility(*m_pTransaction, !time->IsFlagged());
    } else if (tag == tags::kKeySignature) {
        if (auto* key = dynamic_cast<CKeySignatureChunk*>(chunk))
            key->ChangeVisibility(*m_pTransaction, !key->IsFlagged());
    }
}

// Makes the palette match the symbol under the pointer by sending the view the commands its tool
// buttons would send. With no symbol there, the bar itself is looked at for a repeat or a
// multi-bar rest.
void CScoreEditor::PickToolFromSymbol(const ScaledSize& point) {
    CheckLayoutStamp();
    // No option dialog opens while the tools are chosen.
    g_paletteSet.SetModeFlags(MODE_RESTORING, MODE_RESTORING);
    CWnd* view = m_pView ? m_pView->GetScrollView() : nullptr;
    // SendMessage returns after the command has been handled, so values the tool depends on must
    // be stored before this is called.
    const auto send = [view](int id) {
        if (view) view->SendMessage(WM_COMMAND, CommandOf(id), 0);
    };
    // PostMessage puts the command in the queue, so it is handled later, after the commands sent
    // directly.
    const auto post = [view](int id) {
        if (view) view->PostMessage(WM_COMMAND, CommandOf(id), 0);
    };
    if (m_pHover && m_pHover->chunk) {
        g_paletteSet.ResetToolChecks(true);
        CChunk* chunk = m_pHover->chunk;
        const std::uint32_t part = ly::GetHitPart(*m_pHover);
        auto* chord = dynamic_cast<CStemChunk*>(chunk);
        // A chord has several zones, and the part that was hit decides whether the tool is the
        // note's or that of a mark. Other symbols have one tool.
        const int tool = chord ? chord->GetToolIdAt(part) : chunk->GetToolId();
        // The fraction goes into the palette's shared values here, ahead of the send below, so
        // that the command already finds the symbol's own numbers.
        if (tool == kCustomTimeTool) {
            if (auto* time = dynamic_cast<CTimeSignatureChunk*>(chunk)) {
                int numerator = 0, denominator = 0;
                time->GetFraction(numerator, denominator);
                CPaletteSet::s_timeNumerator = static_cast<std::uint16_t>(numerator);
                CPaletteSet::s_timeDenominator = static_cast<std::uint16_t>(denominator);
            }
        } else if (tool == kCustomGroupTool) {
            // The same order holds for a custom group: number and ratio are stored first, then the
            // tool is sent.
            auto* piece = dynamic_cast<CTupletChunk*>(chunk);
            if (const CTupletChunkData* tuplet = piece ? piece->GetTuplet() : nullptr) {
                CPaletteSet::s_groupDivisions = static_cast<std::uint16_t>(tuplet->GetNumber());
                CPaletteSet::s_groupValue = static_cast<std::uint16_t>(tuplet->GetRatio());
            }
        }
        // Tool 0 stands for a symbol without a tool; the checks have been reset by then, and no
        // command follows.
        if (tool != 0) send(tool);
        // The chord record is taken after the send, unlike the time and group values, so the
        // picked symbol's record is what remains whatever the command did to the current chord.
        if (tool == CGuitarChordChunk::kTool)
            if (auto* guitar = dynamic_cast<CGuitarChordChunk*>(chunk))
                CPaletteSet::s_currentChord = guitar->GetRecord();
        // The beam, grace-note and dot tools of the symbol; none for an articulation.
        const int companions[] = {
            chord ? chord->GetModifierToolIdAt(1, part) : chunk->GetModifierToolId1(),
            chord ? chord->GetModifierToolIdAt(2, part) : chunk->GetModifierToolId2(),
            chord ? chord->GetModifierToolIdAt(3, part) : chunk->GetModifierToolId3(),
        };
        // A chord's mark zone that gave a mark's tool brings no companions.
        const bool articulation = chord && tool != chord->GetToolIdAt(0);
        for (const int companion : companions)
            if (companion != 0 && !articulation) post(companion);
    } else {
        std::int32_t position = 0;
        // A bar that repeats the last one is tested first; the rest count matters only when it is
        // not one.
        if (CMeasure* measure = MeasureAndPositionAt(point.pageX, false, position)) {
            const CSystem* bar = CSystem::OfMeasure(measure);
            if (measure->IsRepeatLast()) {
                g_paletteSet.ResetToolChecks(true);
                post(kRepeatLastTool);
            } else if (bar && bar->GetMultiRestCount() != 0) {
                g_paletteSet.ResetToolChecks(true);
                // Stored before the send, because the command is handled within that call.
                CPaletteSet::s_restCount = static_cast<std::uint16_t>(bar->GetMultiRestCount());
                send(kMultiRestTool);
            }
        }
    }
    // The mask names the one bit and the value 0 clears it. The method has no early return, so the
    // bit set at the top is cleared on every path; a return added in between would leave it set.
    g_paletteSet.SetModeFlags(MODE_RESTORING, 0);
}

// The symbol comes from the hover pointer, not from the point. It moves to the voice now chosen in
// the editor.
void CScoreEditor::ChangeSymbolVoice(const ScaledSize& point) {
    (void)point;
    CheckLayoutStamp();
    if (IsFullPageView() || !m_pHover || !m_pTransaction) return;
    const std::uint32_t mode = g_paletteSet.GetModeFlags() & kVoiceChangeMask;
    if (!m_pHover->ChunkAcceptsTool(0, mode, g_paletteSet.GetCurrentTool()) || !m_pHover->chunk) return;
    auto* voice = dynamic_cast<CDurationChunk*>(m_pHover->chunk);
    {
        ly::EditScope scope(*m_pTransaction, kChangeVoiceName);
        if (voice) {
            // The editor counts voices from 1 and MoveToVoice from 0, so current voice 2 is passed
            // as 1.
            voice->MoveToVoice(*m_pTransaction, m_nCurrentVoice - 1);
            if (CMeasure* measure = voice->GetMeasure())
                measure->RefreshVerticals(*m_pTransaction, false, false);
        }
    }
    // The times are recomputed over the whole grid, after the edit scope has closed.
    if (m_pPart)
        if (CSystemManager* grid = m_pPart->GetGrid()) grid->RecomputeAllTimes();
}

// ---- pasting the score clipboard at a click

namespace {
CScoreClipboard* Clipboard() { return ly::GetService<ly::ScoreClipboardService>(); }
}  // namespace

// What was hit decides the kind of paste: a barline takes whole bars, a vertical slice takes the
// contents at its position. Any other symbol returns before the pagination, so the layout is left
// alone.
void CScoreEditor::PasteAtSymbol(HitRect* hit, bool replace) {
    CScoreClipboard* clipboard = Clipboard();
    if (IsFullPageView() || !clipboard || !m_pTransaction || !hit || !hit->chunk) return;
    CChunk* chunk = hit->chunk;
    if (auto* barline = dynamic_cast<CBarlineChunk*>(chunk)) {
        // Bars go in before the bar that follows the barline, or after the last one.
        CSystem* after = barline->GetBarAfter();
        CSystem* before = barline->GetBarBefore();
        CSystem* bar = after ? after : before;
        CSystemManager* grid = bar ? bar->GetGrid() : nullptr;
        if (!grid) return;
        // The index is the place the first pasted bar will take. Between bars with indexes 3 and 4
        // it is 4; at a final barline after bar 9 there is no bar after, and 9 + 1 = 10 appends.
        const int index = after ? grid->IndexOfSystem(after) : grid->IndexOfSystem(before) + 1;
        clipboard->PasteBars(*grid, index, *m_pTransaction, replace);
    } else if (auto* slice = dynamic_cast<CMeasureChunk*>(chunk);
               slice && chunk->GetTypeTag() == tags::kVertical && slice->GetMeasure()) {
        ly::EditScope scope(*m_pTransaction, CScoreClipboard::kPasteName);
        // The bar can be dereferenced here because the branch condition has already tested it.
        clipboard->PasteAtPosition(*slice->GetMeasure(), slice->GetPosition(), *m_pTransaction, replace);
    } else {
        return;
    }
    RepaginateAfterEdit();
}

// Does the same as the slice branch of PasteAtSymbol, but finds bar and position from the x of the
// click. A point outside the bars changes nothing.
void CScoreEditor::PasteAtPoint(const ScaledSize& point, bool replace) {
    CScoreClipboard* clipboard = Clipboard();
    if (IsFullPageView() || !clipboard || !m_pTransaction) return;
    std::int32_t position = 0;
    CMeasure* measure = MeasureAndPositionAt(point.pageX, false, position);
    if (!measure) return;
    {
        ly::EditScope scope(*m_pTransaction, CScoreClipboard::kPasteName);
        clipboard->PasteAtPosition(*measure, position, *m_pTransaction, replace);
    }
    RepaginateAfterEdit();
}

void CScoreEditor::RepaginateAfterEdit() {
    UpdateAfterEdit();
    // Pagination replaces the pages, so the pointers into them are dropped first. The stamp check
    // comes after it, when the new pages exist, and the views are redrawn last.
    DropPagePointers();
    if (m_pScore) m_pScore->Paginate(nullptr);
    CheckLayoutStamp();
    UpdateAllViews();
}

bool CScoreEditor::ApplyVelocityLine(std::int32_t x1, std::int32_t position1, std::int32_t x2,
                                     std::int32_t position2) {
    if (!m_pTransaction || !m_pRow || !CheckLayoutStamp()) return false;
    // False means that no velocity was changed; the views are then not redrawn, and the caller
    // gets the same false as for a missing row.
    if (!m_pRow->SetVelocitiesAlong(*m_pTransaction, x1, position1, x2, position2)) return false;
    UpdateAllViews();
    return true;
}

bool CScoreEditor::DeleteTempoMarksBetween(std::int32_t x1, std::int32_t x2) {
    if (!m_pTransaction || !m_pRow || !CheckLayoutStamp()) return false;
    // Follows the same pattern as ApplyVelocityLine: the redraw happens only when the row reports
    // a deletion.
    if (!m_pRow->DeleteMetronomeMarksBetween(*m_pTransaction, x1, 0, x2)) return false;
    UpdateAllViews();
    return true;
}
