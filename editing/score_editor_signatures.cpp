// Clefs, key and time signatures placed with the editor's tools.
#include <cstdint>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "editing/score_editor.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/clef.h"
#include "symbols/hit_parts.h"
#include "symbols/signatures.h"

namespace {

// Turns a tool number into a clef, time signature or key signature and places it in the current
// row. The three tool-driven setters refuse a foreign tool first, then look for the measure or bar
// at the given x. A chunk that begins there is changed, otherwise a new one is inserted, and the
// refresh comes after the edit scope has closed. SetPercussionClef instead takes no position and
// resets the clefs and keys of the whole staff.
constexpr int kFirstClefTool = 16447;
constexpr int kLastClefTool = 16455;
constexpr int kPercussionClefKind = 10;

// A missing row and a staff that is not a CStaff both give null, so callers need only one test.
CStaff* StaffOf(const LineStaff* row) { return row ? dynamic_cast<CStaff*>(row->GetStaff()) : nullptr; }

// The numerator and denominator a time-signature tool sets; false for another tool.
bool TimeOfTool(int tool, int customNumerator, int customDenominator, int& numerator, int& denominator) {
    // The row order is tied to the tool numbers: 16474 picks the first pair and 16478 the fifth, 3
    // and 4. Reordering the table changes what each tool sets.
    static constexpr int kTable[][2] = {{4, 0}, {2, 0}, {2, 2}, {2, 4}, {3, 4}, {4, 4}, {3, 8}, {6, 8}};
    if (tool >= 16474 && tool <= 16481) {
        numerator = kTable[tool - 16474][0];
        denominator = kTable[tool - 16474][1];
        return true;
    }
    // This tool passes the caller's own numbers through unchecked by the table.
    if (tool == CTimeSignatureChunk::kOtherTool) {
        numerator = customNumerator;
        denominator = customDenominator;
        return true;
    }
    return false;
}

// The accidental kind and count a key tool sets; false for another tool.
bool KeyOfTool(int tool, int& kind, int& count) {
    if (tool == CKeySignatureChunk::kNoKeyTool) {
        kind = 0;
        count = 0;
    } else if (tool >= CKeySignatureChunk::kFirstSharpTool && tool < CKeySignatureChunk::kFirstFlatTool) {
        kind = CKeySignatureChunk::kSharps;
        // Sharps are counted from the no-key tool, so the tool three above it sets three sharps.
        count = tool - CKeySignatureChunk::kNoKeyTool;
    } else if (tool >= CKeySignatureChunk::kFirstFlatTool && tool <= 16496) {
        kind = CKeySignatureChunk::kFlats;
        // The first flat tool already means one flat, hence the added 1: two tools further on
        // gives three.
        count = tool - CKeySignatureChunk::kFirstFlatTool + 1;
    } else {
        return false;
    }
    return true;
}

// The clef takes KIND and the hidden state of the mode.
void ApplyClef(CEditTransaction& transaction, CClefChunk& clef, int kind, bool hidden) {
    // Visibility is written only when it differs, while the kind is set in either case.
    if (clef.IsFlagged() != hidden) clef.SetHidden(transaction, hidden);
    clef.ChangeKind(transaction, kind);
}

}  // namespace

void CScoreEditor::SetClef(std::int32_t pageX, int tool, bool hidden, HitRect* hit) {
    // The percussion clef has its own action.
    if (!m_pTransaction || tool < kFirstClefTool || tool > kLastClefTool) return;
    CheckLayoutStamp();
    if (!m_pRow) return;
    const CStaff* staff = StaffOf(m_pRow);
    const bool percussion = staff && staff->HasPercussionClef();
    // A clef drawn at the start of a row stands for the clef in force there, which may belong to
    // an earlier measure: such a hit counts only on a percussion staff.
    CClefChunk* hitClef = hit ? dynamic_cast<CClefChunk*>(hit->chunk) : nullptr;
    if (hitClef && !percussion && (ly::GetHitPart(*hit) & CClefChunk::kPartLineStart)) hitClef = nullptr;
    // On a percussion staff a clef can be replaced by hitting it, but none is added elsewhere.
    if (percussion && !hitClef) return;
    // Kinds start at 1: tool 16447 gives 1 and 16455 gives 9, which leaves out
    // kPercussionClefKind.
    const int kind = tool - (kFirstClefTool - 1);
    {
        ly::EditScope scope(*m_pTransaction, CClefChunk::kInsertName);
        if (hitClef) {
            ApplyClef(*m_pTransaction, *hitClef, kind, hidden);
        } else {
            std::int32_t position = 0;
            if (CMeasure* measure = MeasureAndPositionAt(pageX, false, position)) {
                // Only at position 0 can the measure's start clef be reused. Further into the
                // measure a new clef is inserted.
                CClefChunk* clef =
                    position == 0 ? dynamic_cast<CClefChunk*>(measure->FindStartClef()) : nullptr;
                if (!clef)
                    clef =
                        InsertClefChunk(*m_pTransaction, measure, position, m_pTransaction->NextObjectId());
                if (clef) ApplyClef(*m_pTransaction, *clef, kind, hidden);
            }
        }
    }
    // Runs after the scope's block has ended, and also when no measure was found.
    UpdateAfterEdit();
}

void CScoreEditor::SetPercussionClef() {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    CStaff* staff = StaffOf(m_pRow);
    if (!staff) return;
    ly::EditScope scope(*m_pTransaction, CClefChunk::kInsertName);
    // The old clefs and keys must go before the insertion, or the new clef would be deleted with
    // them. On a staff without measures the deletions still happen and nothing is inserted.
    staff->DeleteAllClefs(*m_pTransaction);
    staff->DeleteAllKeySignatures(*m_pTransaction);
    if (CMeasure* first = staff->GetFirstMeasure())
        if (CClefChunk* clef = InsertClefChunk(*m_pTransaction, first, 0, m_pTransaction->NextObjectId()))
            clef->ChangeKind(*m_pTransaction, kPercussionClefKind);
}

void CScoreEditor::SetTimeSignature(std::int32_t pageX, int tool, int numerator, int denominator,
                                    bool hidden) {
    int top = 0, bottom = 0;
    // Both tests come before anything is touched, so a wrong tool causes no edit and no refresh.
    if (!m_pTransaction || !TimeOfTool(tool, numerator, denominator, top, bottom)) return;
    CheckLayoutStamp();
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    CSystem* bar = nullptr;
    // An x outside the measures leaves bar null, which skips the edit but not the recomputation
    // and refresh below.
    if (m_pRow && m_pRow->MeasureAtX(pageX, measure, offset, false)) bar = CSystem::OfMeasure(measure);
    if (bar) {
        ly::EditScope scope(*m_pTransaction, CTimeSignatureChunk::kChangeName);
        auto* time = dynamic_cast<CTimeSignatureChunk*>(bar->GetTimeSignatureChunk());
        // A signature that began in an earlier bar is not changed: a new one begins here.
        if (!time || !bar->OwnsTimeSignature())
            time = InsertTimeSignatureChunk(*m_pTransaction, bar, m_pTransaction->NextObjectId());
        if (time) {
            // A new signature and an existing one both take their numbers here, and then the
            // visibility if it differs.
            time->Change(*m_pTransaction, top, bottom, true);
            if (time->IsFlagged() != hidden) time->ChangeVisibility(*m_pTransaction, hidden);
        }
        // A signature in the first bar also resets the score's metronome default, inside the same
        // edit scope.
        if (bar->GetIndex() == 0)
            if (CScore* score = bar->GetScore()) score->SetMetronomeDefault(*m_pTransaction);
    }
    if (m_pPart)
        if (CSystemManager* grid = m_pPart->GetGrid()) grid->RecomputeAllTimes();
    UpdateAfterEdit();
}

void CScoreEditor::SetKeySignature(std::int32_t pageX, int tool, bool hidden) {
    int kind = 0, count = 0;
    if (!m_pTransaction || !KeyOfTool(tool, kind, count)) return;
    CheckLayoutStamp();
    CStaff* staff = StaffOf(m_pRow);
    // A percussion staff takes no key signature, in line with SetPercussionClef, which deletes
    // them.
    if (!staff || staff->HasPercussionClef()) return;
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    // The row needs no test of its own, since a staff could only have come from a row.
    if (m_pRow->MeasureAtX(pageX, measure, offset, false) && measure) {
        ly::EditScope scope(*m_pTransaction, CKeySignatureChunk::kChangeName);
        auto* key = dynamic_cast<CKeySignatureChunk*>(measure->GetKeySignatureChunk());
        // A key that began in an earlier measure is not changed: a new one begins here.
        if (!key || !key->IsFirstMeasure(measure))
            key = InsertKeySignatureChunk(*m_pTransaction, m_pTransaction->NextObjectId(), measure);
        if (key) {
            if (key->IsFlagged() != hidden) key->ChangeVisibility(*m_pTransaction, hidden);
            // Change takes the count before the kind, the reverse of KeyOfTool's order.
            key->Change(*m_pTransaction, count, kind, true);
        }
    }
    // The relinking, the track flush and the refresh run after the scope has closed, whether or
    // not a measure was hit.
    staff->RelinkKeySignatures();
    if (auto* track = dynamic_cast<CMidiTrack*>(staff->GetMidiTrack())) track->FlushUpdates(true);
    UpdateAfterEdit();
}
