// The checked palette tool applied at a click, and delete by group.
#include <cstdint>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "symbols/hit_parts.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/trill.h"

namespace {

// Staff steps of the clicked staff: its middle line and the bounds of the note and bar tools.
constexpr std::int32_t kNoteStepLow = 0x87FF4;
// Both note bounds are exclusive. The steps let through run from 0x87FF5 to 0x88013, which is 11
// steps below the bottom line to 11 above the top line.
constexpr std::int32_t kNoteStepHigh = 0x88014;
// These two bounds are inclusive, and their distance of 8 covers five lines and four spaces at one
// step each.
constexpr std::int32_t kBottomLineStep = 0x88000;
constexpr std::int32_t kTopLineStep = 0x88008;

// Hit part bits of the zones around a chord or rest where its marks lie. DeleteByGroup uses them
// to take a mark instead of the whole symbol.
constexpr std::uint32_t kHitZones = 0x600;

bool Checked(int id) { return g_paletteSet.IsToolCheckedAndEnabled(id); }
// FindCheckedTool gives the id of the tool found, or 0 for none, so callers that need to know
// which tool it is call it directly.
bool AnyChecked(int low, int high) { return g_paletteSet.FindCheckedTool(low, high) != 0; }
bool InRange(int id, int low, int high) { return id >= low && id <= high; }

bool AnyCheckedAndEnabled(int low, int high) {
    for (int id = low; id <= high; ++id)
        if (Checked(id)) return true;
    return false;
}

// The gaps in these ranges are tools treated elsewhere: 16436 and 16440 are dragged as bands, and
// 16439 is the fermata.
bool IsArticulationTool(int id) {
    return InRange(id, 16434, 16435) || InRange(id, 16437, 16438) || InRange(id, 16441, 16446) ||
           InRange(id, 16548, 16550);
}

bool AnyArticulationChecked() {
    return AnyChecked(16434, 16435) || AnyChecked(16437, 16438) || AnyChecked(16441, 16446) ||
           AnyChecked(16516, 16517) || AnyChecked(16548, 16550);
}

// Dynamics, tempo words, pedals, breath, rehearsal marks and "a tempo".
bool AnyMeasureSymbolChecked() {
    return AnyChecked(16508, 16515) || Checked(16558) || AnyChecked(16554, 16555) ||
           AnyChecked(16518, 16525) || Checked(16532) || Checked(16533) || Checked(16551) ||
           AnyChecked(16536, 16545) || Checked(16562);
}

// The tools drawn by dragging a band over their notes (the pedal line 16534 apart).
bool AnySpanningChecked() {
    // Tool 16534 is left to the caller because it depends on the click: off any symbol it starts a
    // band, and on one it inserts a pedal step.
    return Checked(16436) || Checked(16556) || AnyChecked(16504, 16507) || Checked(16526) || Checked(16527) ||
           Checked(16552) || AnyChecked(16546, 16547) || Checked(16440) || AnyChecked(16498, 16503) ||
           Checked(16561) || Checked(16535);
}

// The symbols whose own deletion delete by group uses.
bool DeletesOwnSymbol(int id) {
    // Takes the tool id, not the symbol. DeleteByGroup asks this near the end of its chain, so
    // tools with a branch of their own, such as accidentals and dots, need not be listed.
    return InRange(id, 16508, 16515) || id == 16558 || InRange(id, 16554, 16555) ||
           InRange(id, 16518, 16528) || id == 16552 || id == 16532 || id == 16533 || id == 16551 ||
           InRange(id, 16536, 16545) || id == 16436 || InRange(id, 16504, 16507) ||
           InRange(id, 16546, 16547) || InRange(id, 16462, 16467) || InRange(id, 16470, 16472) ||
           InRange(id, 16559, 16560) || InRange(id, 16474, 16481) || id == 16497 ||
           InRange(id, 16482, 16496) || InRange(id, 16447, 16455) || InRange(id, 16498, 16503) ||
           id == 16561 || id == 16440 || id == 16556 || id == 16529 || id == 16534 || id == 16535 ||
           id == 16562;
}

// Dot 16432 gives one dot, Double Dot 16433 two.
int CheckedDots() {
    // The double dot is tested last, so it wins if both tools are checked.
    int dots = 0;
    if (Checked(16432)) dots = 1;
    if (Checked(16433)) dots = 2;
    return dots;
}

// The chord or rest of a hit symbol (a head stands for its chord).
CDurationChunk* DurationOf(CChunk* chunk) {
    // Gives null for a symbol that is neither a head nor a chord or rest; callers test for that.
    if (auto* head = dynamic_cast<CNoteChunk*>(chunk)) return head->GetStem();
    return dynamic_cast<CDurationChunk*>(chunk);
}

}  // namespace

// Without a row the result is 0, which lies outside both the note bounds and the staff bounds, so
// the range tests in ApplyTool reject it. The context is left on the clicked staff.
std::int32_t CScoreEditor::ClickStaffStep(const ScaledSize& point, bool neighbours) {
    if (!m_pRow) return 0;
    m_context.SelectStaff(m_pRow);
    return m_context.YToStaffStep(point.y, neighbours, 0);
}

// Like ClickStaffStep but in staff positions, the unit used for marks and texts. InsertTypedText
// uses it as well when a typed text is committed.
std::int32_t CScoreEditor::ClickStaffPosition(const ScaledSize& point) {
    if (!m_pRow) return 0;
    m_context.SelectStaff(m_pRow);
    return m_context.YToStaffPosition(point.y, false, 0);
}

void CScoreEditor::StartTextToolEdit(HitRect* hit, const ScaledSize& point) {
    // A hit opens the existing text as kind 2, and an empty spot starts a new one as kind 1.
    // BeginTextEdit ignores a kind 2 hit that is not a text.
    if (hit)
        BeginTextEdit(point, hit, 2);
    else
        BeginNewTextEntry(point, 1);
}

// Kind 3 is the first lyric line; the lines below it are reached from the keyboard with Down or
// Return.
void CScoreEditor::StartLyricToolEdit(HitRect* hit) { BeginLyricEdit(hit, 3); }

// The steps are independent tests rather than one choice, so a single click can run several of
// them in this order. Each change goes through another method, and the reformat comes once at the
// end.
void CScoreEditor::ApplyTool(const ScaledSize& point, bool primary) {
    if (IsFullPageView()) return;
    // Runs before anything uses the hovered rectangle or the row, since both belong to a layout
    // that may have gone out of date.
    CheckLayoutStamp();
    const std::uint32_t modeWord = g_paletteSet.GetModeFlags();
    const std::uint32_t mode = modeWord & MODE_EXCLUSIVE;
    const bool hidden = (modeWord & MODE_HIDDEN_SYMBOLS) != 0;
    const int tool = g_paletteSet.GetCurrentTool();
    const std::int32_t pageX = point.pageX;
    bool bandStarted = false;

    // Captures by reference, so each call looks at the hover as it is then. That matters because
    // step 16 clears it, after which the later steps that ask here find nothing.
    auto accepting = [&]() {
        return m_pHover && m_pHover->chunk && m_pHover->ChunkAcceptsTool(0, mode, tool);
    };
    // The exact type tag is compared, and the static casts below depend on this test having
    // passed.
    auto hoverIs = [&](TypeTag tag) { return accepting() && m_pHover->chunk->GetTypeTag() == tag; };
    auto hoverBarline = [&]() { return m_pHover ? dynamic_cast<CBarlineChunk*>(m_pHover->chunk) : nullptr; };
    // Above the symbol when the click lies above the middle of its rectangle.
    auto above = [&](std::int32_t position) { return m_pHover && m_pHover->CentreBelow(position); };

    // 1. Barlines.
    if (AnyChecked(16456, 16461)) {
        int kind = 1;
        // The first checked tool wins and gives a kind from 1 to 6: tool 16458, for example, is
        // kind 3.
        for (int id = 16456; id <= 16461; ++id)
            if (Checked(id)) {
                kind = id - 16455;
                break;
            }
        // A barline is changed only when it is hit and inserted only on an empty spot; a click on
        // another symbol does neither.
        if (m_pHover) {
            if (CBarlineChunk* barline = hoverBarline())
                ChangeBarline(barline, kind, (m_pHover->flags & ly::kHitLineClosing) != 0);
        } else {
            InsertBarline(pageX, kind);
        }
        // The barline may have changed the layout, so it is checked again before the following
        // steps use it.
        CheckLayoutStamp();
    }
    // 2. Alternative endings, alternating click by click.
    if (m_pHover) {
        // Selecting the partner tool makes the next click set the other end. The else keeps this
        // same click from going on to close the ending it has just started.
        if (Checked(16468)) {
            StartAlternativeEnding(hoverBarline());
            g_paletteSet.SelectTool(16469);
        } else if (Checked(16469)) {
            EndAlternativeEnding(hoverBarline());
            g_paletteSet.SelectTool(16468);
        }
    }
    // 3. Notes.
    if (const int note = g_paletteSet.FindCheckedTool(16400, 16408)) {
        const std::int32_t step = ClickStaffStep(point, false);
        // Clicks too far from the staff insert no note.
        if (step > kNoteStepLow && step < kNoteStepHigh) {
            // Tools 16400 to 16408 give types 1 to 9.
            const int type = note - 16399;
            const int dots = CheckedDots();
            // A note joins a hit slice or goes to a hit chord. Another accepting symbol blocks the
            // insertion, and only without one is a new note placed at the click's x.
            if (accepting()) {
                if (hoverIs(tags::kVertical))
                    InsertChordInSlice(static_cast<CVerticalEventChunk*>(m_pHover->chunk), type, step, dots,
                                       !primary, hidden);
                else if (hoverIs(tags::kStem))
                    ApplyNoteToolToChord(static_cast<CStemChunk*>(m_pHover->chunk), type, step, dots,
                                         !primary, hidden);
            } else {
                InsertNoteAtClick(pageX, type, step, dots, !primary, Checked(16413), hidden);
            }
        }
    }
    // 4. Rests.
    if (const int rest = g_paletteSet.FindCheckedTool(16422, 16430)) {
        const std::int32_t step = ClickStaffStep(point, false);
        // Tools 16422 to 16430 give types 1 to 9, the same span as for the notes.
        const int type = rest - 16421;
        const int dots = CheckedDots();
        // Same pattern as for notes: fill the hit slice, change the hit rest, or insert at the
        // click.
        if (accepting()) {
            if (hoverIs(tags::kVertical))
                InsertRestInSlice(static_cast<CVerticalEventChunk*>(m_pHover->chunk), type, step, dots,
                                  hidden);
            else if (hoverIs(tags::kRest))
                ChangeRest(static_cast<CRestChunk*>(m_pHover->chunk), type, dots, hidden);
        } else {
            InsertRestAtClick(pageX, type, step, dots, hidden);
        }
    }
    // 5. Cluster: a head on the chord, also on a linked staff.
    if (Checked(16409)) {
        // Passing true lets the click be read on a neighbouring staff; the other tools here pass
        // false.
        const std::int32_t step = ClickStaffStep(point, true);
        if (hoverIs(tags::kStem)) AddNoteHead(static_cast<CStemChunk*>(m_pHover->chunk), step);
    }
    // 6. Articulations and ornaments.
    if (AnyArticulationChecked()) {
        const std::int32_t position = ClickStaffPosition(point);
        if (hoverIs(tags::kStem))
            SetArticulation(static_cast<CStemChunk*>(m_pHover->chunk), tool, above(position));
    }
    // 7. Tremolo.
    if (const int tremolo = g_paletteSet.FindCheckedTool(16564, 16567)) {
        // Tools 16564 to 16567 give the numbers 1 to 4.
        if (hoverIs(tags::kStem)) SetTremolo(static_cast<CStemChunk*>(m_pHover->chunk), tremolo - 16563);
    }
    // 8. Fermata.
    if (Checked(16439)) {
        const std::int32_t position = ClickStaffPosition(point);
        if (accepting())
            if (CDurationChunk* chunk = DurationOf(m_pHover->chunk)) SetFermata(chunk, above(position));
    }
    // 9. Dots on their own (with a note or rest tool they go with it).
    if (!AnyChecked(16422, 16430) && !AnyChecked(16400, 16408) && accepting()) {
        // A hit head stands for its chord here too, so dots clicked on one head go to the chord.
        // Note and rest tools have already passed the dots on, and without the test above they
        // would be applied twice.
        if (CDurationChunk* chunk = DurationOf(m_pHover->chunk)) {
            if (Checked(16432))
                AddDots(chunk, 1);
            else if (Checked(16433))
                AddDots(chunk, 2);
        }
    }
    // 10. Accidentals on a head.
    if (const int accidental = g_paletteSet.FindCheckedTool(16416, 16420)) {
        if (hoverIs(tags::kNote)) {
            static constexpr int kCodes[] = {0x80, 0xC0, 0x20, 0x30, 0x08};
            // The table has one entry for each tool from 16416 to 16420. With 16418 the code is
            // 0x20, and if 16421 is checked as well it becomes 0x24.
            int code = kCodes[accidental - 16416];
            if (Checked(16421)) code |= 0x04;
            SetAccidental(static_cast<CNoteChunk*>(m_pHover->chunk), code);
        }
    }
    // 11. Sharp, flat or natural on a trill: the trill shows that accidental.
    if (const int accidental = g_paletteSet.FindCheckedTool(16416, 16420)) {
        if (hoverIs(tags::kTrillPiece) && m_pTransaction) {
            int code = 0;
            if (accidental == 16416)
                code = 0x80;
            else if (accidental == 16418)
                code = 0x20;
            else if (accidental == 16420)
                code = 0x08;
            // Tools 16417 and 16419 have no trill form and leave the code at 0. The test keeps
            // them from removing an accidental, since 0 is what DeleteByGroup passes for that.
            if (code) static_cast<CTrillChunk*>(m_pHover->chunk)->ChangeAccidental(*m_pTransaction, code);
        }
    }
    // 12. Guitar chord.
    if (Checked(16531)) {
        const std::int32_t step = ClickStaffStep(point, false);
        if (hoverIs(tags::kGuitarChord))
            EditGuitarChord(m_pHover->chunk, step, hidden, primary);
        else
            InsertGuitarChord(pageX, step, hidden);
    }
    // 13. Expression.
    if (Checked(16563)) {
        if (m_pRow) m_context.SelectStaff(m_pRow);
        const std::int32_t step = ClickStaffStep(point, false);
        // The chunk is null when no accepting expression lies under the click, so the same call
        // serves a click on an expression and one on an empty spot.
        EditExpression(pageX, step, hoverIs(tags::kExpression) ? m_pHover->chunk : nullptr);
    }
    // 14. Text, on the left button and off an ossia staff.
    if (Checked(16529) && primary && m_pRow && !m_pRow->IsOssia()) {
        if (m_pHover) {
            StartTextToolEdit(m_pHover, point);
            return;
        }
        StartTextToolEdit(nullptr, point);
    }
    // 15. Lyric.
    if (Checked(16530) && m_pHover) {
        // Returns with the lyric editor in charge, so the steps below and the closing
        // UpdateAfterEdit are skipped. A text edit opened on a hit symbol leaves in the same way.
        StartLyricToolEdit(m_pHover);
        return;
    }
    // 16. Marks placed in a bar.
    if (AnyMeasureSymbolChecked()) {
        const std::int32_t position = ClickStaffPosition(point);
        InsertMeasureSymbol(tool, pageX, position, hidden, m_pHover);
        // Once the mark is placed the old hit has served its purpose. Clearing it keeps later
        // steps, such as the hiding of symbols, from acting on it.
        m_pHover = nullptr;
    }
    // 17. Metronome mark.
    if (Checked(16528)) InsertTempoMark(pageX, hidden);
    // 18. and 19. Clefs.
    if (AnyChecked(16447, 16455)) SetClef(pageX, tool, hidden, m_pHover);
    if (Checked(16553)) SetPercussionClef();
    // 20. Spanning symbols: a band is dragged over their notes; the symbol comes at the release.
    if (primary && (AnySpanningChecked() || (Checked(16534) && !m_pHover))) {
        // A band starts at the click with an empty selection, replacing any earlier band. The flag
        // set below suppresses the reformat at the end, because no symbol exists yet.
        SetDragKind(kDragSpan);
        ClearSelection();
        m_pBand = std::make_unique<CSelectionRect>();
        m_pBand->Init(point);
        bandStarted = true;
    }
    // 21. A pedal step in a pedal line.
    if (Checked(16534) && m_pHover) InsertPedalStep(m_pHover, pageX);
    // 22. Ties and glissandos.
    if (accepting()) {
        // In all three branches the highlight call comes before the change. A tie or glissando
        // needs a head and the multiple tie needs a chord; on another symbol nothing is inserted.
        if (Checked(16414)) {
            HighlightObject(m_pHover, false, false);
            if (auto* head = dynamic_cast<CNoteChunk*>(m_pHover->chunk)) InsertTie(head, hidden, !primary);
        } else if (Checked(16415)) {
            HighlightObject(m_pHover, false, false);
            if (auto* chord = dynamic_cast<CStemChunk*>(m_pHover->chunk)) InsertMultipleTie(chord, !primary);
        } else if (Checked(16557)) {
            HighlightObject(m_pHover, false, false);
            if (auto* head = dynamic_cast<CNoteChunk*>(m_pHover->chunk); head && m_pTransaction) {
                // The glissando tool works as a switch: a second click on the same head takes the
                // glissando away.
                if (head->GetGlissandoOut())
                    head->DeleteOutgoingGlissando(*m_pTransaction);
                else
                    head->CreateGlissando(*m_pTransaction);
            }
        }
    }
    // 23. and 24. Time and key signatures.
    if (AnyChecked(16474, 16481) || Checked(16497))
        SetTimeSignature(pageX, tool, CPaletteSet::s_timeNumerator, CPaletteSet::s_timeDenominator, hidden);
    if (AnyChecked(16482, 16496)) SetKeySignature(pageX, tool, hidden);
    // 25. Jumps.
    if ((AnyChecked(16559, 16560) || AnyChecked(16462, 16467) || AnyChecked(16470, 16472)) && accepting())
        InsertJump(hoverBarline(), tool, hidden);
    // 26. and 27. Whole-measure marks, only from a click inside the staff.
    if (Checked(16473) || Checked(16431)) {
        const std::int32_t step = ClickStaffStep(point, false);
        // Both outer lines count as inside. Without a row the step is 0 and neither mark is
        // inserted.
        if (step >= kBottomLineStep && step <= kTopLineStep) {
            if (Checked(16473)) InsertRepeatLastMeasure(pageX);
            if (Checked(16431)) InsertMultiMeasureRest(pageX, CPaletteSet::s_restCount);
        }
    }
    // 28. No tool in hidden-symbols mode: the symbol under the point is shown or hidden.
    if (!AnyCheckedAndEnabled(kFirstTool, kLastTool) && hidden && m_pHover) ToggleSymbolHidden(m_pHover);
    // 29. The band's release reformats instead.
    if (!bandStarted) UpdateAfterEdit();
}

// Deletes what the current tool stands for on the hovered symbol, through one chain in which the
// first fitting branch wins. Tool 0 means no tool is selected, and then the type of the symbol
// alone decides.
void CScoreEditor::DeleteByGroup(const ScaledSize& point) {
    CheckLayoutStamp();
    if (IsFullPageView()) return;
    const std::uint32_t mode = g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE;
    const int tool = g_paletteSet.GetCurrentTool();

    if (m_pHover && m_pHover->chunk && m_pHover->ChunkAcceptsTool(0, mode, tool)) {
        // The chunk is kept in a local because several branches clear m_pHover before they delete.
        CChunk* chunk = m_pHover->chunk;
        const TypeTag tag = chunk->GetTypeTag();
        const bool zone = (ly::GetHitPart(*m_pHover) & kHitZones) != 0;
        // Code 0 takes the accidental off and leaves the head in place; the next branch does the
        // same for a trill.
        if (InRange(tool, 16416, 16420) && tag == tags::kNote) {
            if (m_pTransaction) static_cast<CNoteChunk*>(chunk)->ChangeAccidental(*m_pTransaction, 0);
        } else if (InRange(tool, 16416, 16420) && tag == tags::kTrillPiece) {
            if (m_pTransaction) static_cast<CTrillChunk*>(chunk)->ChangeAccidental(*m_pTransaction, 0);
        } else if ((InRange(tool, 16400, 16408) || tool == 0) && tag == tags::kStem) {
            // The part must be read before the hover is cleared on the next line. The hover is
            // cleared before the deletion so that it does not go on pointing at a removed chord.
            const std::uint32_t part = ly::GetHitPart(*m_pHover);
            m_pHover = nullptr;
            // A mark zone takes only the marks on its side.
            if (zone && tool == 0 && m_pTransaction)
                static_cast<CStemChunk*>(chunk)->DeleteAt(*m_pTransaction, part);
            else
                DeleteChord(static_cast<CStemChunk*>(chunk));
        } else if ((InRange(tool, 16422, 16430) || tool == 0) && tag == tags::kRest) {
            m_pHover = nullptr;
            // With no tool selected, a click in a mark zone of a rest removes just its fermata. A
            // rest tool removes the rest wherever it is hit.
            if (zone && tool == 0 && m_pTransaction)
                static_cast<CRestChunk*>(chunk)->DeleteFermata(*m_pTransaction);
            else
                DeleteRest(static_cast<CRestChunk*>(chunk));
        } else if (tool == 16409 && tag == tags::kNote) {
            m_pHover = nullptr;
            DeleteNoteHead(static_cast<CNoteChunk*>(chunk));
        } else if (IsArticulationTool(tool) && tag == tags::kStem) {
            DeleteArticulation(static_cast<CStemChunk*>(chunk), tool);
        } else if (InRange(tool, 16564, 16567) && tag == tags::kStem) {
            DeleteTremolo(static_cast<CStemChunk*>(chunk));
        } else if (tool == 16439) {
            // This branch is entered by the tool alone, so the symbol may be of another type, in
            // which case nothing happens.
            if (CDurationChunk* duration = DurationOf(chunk)) DeleteFermata(duration);
        } else if (tool == 16432 || tool == 16433) {
            // AddDots takes a signed count: -1 undoes the single dot tool and -2 the double one.
            if (CDurationChunk* duration = DurationOf(chunk)) AddDots(duration, tool == 16432 ? -1 : -2);
        } else if (tag == tags::kGuitarChord) {
            m_pHover = nullptr;
            DeleteChunk(chunk);
        } else if ((InRange(tool, 16456, 16461) || tool == 0) && tag == tags::kBarline) {
            // DeleteBarline takes the rectangle itself, not the chunk, so here the hover can be
            // cleared only after the call.
            DeleteBarline(m_pHover);
            m_pHover = nullptr;
        } else if (tool == 16468 || tool == 16469) {
            // A barline can carry the start or the end of an alternative ending. The tool chooses
            // which one goes, and the barline itself is not deleted here.
            if (auto* barline = dynamic_cast<CBarlineChunk*>(chunk)) {
                if (tool == 16468)
                    RemoveAlternativeEnding(barline);
                else
                    RemoveAlternativeEndingEnd(barline);
            }
            m_pHover = nullptr;
        } else if (tool == CNoteChunk::kTieTool && tag == tags::kNote) {
            HighlightObject(m_pHover, false, false);
            // Only the outgoing tie is removed, so the head to hit is the one where the tie
            // begins.
            if (m_pTransaction) static_cast<CNoteChunk*>(chunk)->DeleteOutgoingTie(*m_pTransaction);
        } else if (tool == CStemChunk::kMultipleTieTool && tag == tags::kStem) {
            HighlightObject(m_pHover, false, false);
            if (m_pTransaction) static_cast<CStemChunk*>(chunk)->DeleteMultipleTie(*m_pTransaction);
        } else if (tool == CNoteChunk::kGlissandoTool && tag == tags::kNote) {
            HighlightObject(m_pHover, false, false);
            if (m_pTransaction) static_cast<CNoteChunk*>(chunk)->DeleteOutgoingGlissando(*m_pTransaction);
        } else if (DeletesOwnSymbol(tool) || tool == 0) {
            m_pHover = nullptr;
            if (m_pTransaction) {
                // The deletion is enclosed in a step of its own. Without a transaction nothing is
                // deleted, though the hover is still cleared and the score updated.
                m_pTransaction->Begin(0);
                DeleteChunk(chunk);
                m_pTransaction->End();
            }
            UpdateAfterEdit();
        }
    }

    // These two marks are found from the click's x rather than from a hit symbol, so they are
    // handled outside the hover test and also work on an empty spot.
    if (Checked(16473)) DeleteRepeatLastMeasure(point.pageX);
    if (Checked(16431)) DeleteMultiMeasureRest(point.pageX);
    // Runs whether or not something was deleted, so each call outside full page view ends with an
    // updated score.
    UpdateAfterEdit();
}
