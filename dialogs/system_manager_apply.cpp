// The System Manager writing its changes: Apply, OK, a new document from the part, and the staff
// commands.
#include <memory>

#include "dialogs/system_manager_dialog.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/score_editor.h"
#include "layout/bar_spacing.h"
#include "layout/part_lines.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/interaction.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_table_ops.h"
#include "score/staff.h"
#include "score/staff_edits.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/voicetable.h"

namespace {

// The loss warning's answers. With kOkNewAnswer CommitEditOrApply returns before it writes
// anything, kOkAnswer is turned into IDOK, and kCancelAnswer keeps the dialog open.
constexpr int kOkNewAnswer = 6;
constexpr int kOkAnswer = 7;
constexpr int kCancelAnswer = 2;
// The bar and measure values a part built by "Apply to New" gets when staves were switched off:
// system spacing, room above and below each staff, and the staff-line distance.
constexpr std::int32_t kNewSystemSpacing = 914;
constexpr std::int32_t kNewStaffMargin = 2743;
constexpr std::int32_t kNewLineDistance = 457;

// PART's non-ossia staves in order.
std::vector<CStaff*> NormalStaves(const CPart& part) {
    // Callers pair this list with m_entries.entries by index, so its order and its leaving out of
    // ossia staves must match the entries. A part without a grid gives an empty list.
    std::vector<CStaff*> staves;
    if (const CSystemManager* grid = part.GetGrid())
        for (CStaff* staff : grid->GetStaves())
            if (staff && staff->GetOssiaKind() == CStaff::kNormal) staves.push_back(staff);
    return staves;
}

}  // namespace

// A staff with no stored choice counts as having its four voices shown, and so does the null staff
// that UpdateVoiceBoxes passes. The reference may point into m_voiceVisible, so it must not be
// held across an erase of that staff.
const std::array<std::uint8_t, 4>& CEMFSystemDlg::VoicesOf(const CStaff* staff) const {
    static const std::array<std::uint8_t, 4> kAllShown{1, 1, 1, 1};
    const auto found = m_voiceVisible.find(staff);
    return found != m_voiceVisible.end() ? found->second : kAllShown;
}

// Writes the i-th entry to the i-th normal staff of PART, which is either the current part or the
// copy in BuildNewDocument. Both callers have begun TRANSACTION before the call. The scope plays
// no role here: a name or program goes to the whole staff.
void CEMFSystemDlg::WriteNamesAndVoices(CEditTransaction& transaction, CPart& part) const {
    const std::vector<CStaff*> staves = NormalStaves(part);
    const std::size_t count = std::min(staves.size(), m_entries.entries.size());
    // Only what differs from the staff is written.
    for (std::size_t i = 0; i < count; ++i) {
        CStaff& staff = *staves[i];
        const StaffListEntry& entry = m_entries.entries[i];
        if (m_bApplyNames) {
            // The template goes in before the name is compared below, so that comparison sees the
            // staff as the template change left it.
            if (staff.GetTemplateIndex() != entry.templateIndex)
                staff.SetTemplate(transaction, entry.templateIndex);
            // Each voice's transposition follows the staff's template again.
            for (int v = 0; v < 4; ++v)
                if (const CMidiInstrument* own = staff.GetVoiceSlot(v); own && own->HasOwnTransposition()) {
                    // The slot's present settings are copied and just the transposition is
                    // replaced; starting from fresh settings would lose the voice's other ones.
                    VoiceSettings settings = VoiceSettings::Of(*own);
                    settings.transposition = CMidiInstrument::kTemplateTransposition;
                    transaction.Add(std::make_unique<COpStaffVoiceSettings>(&staff, v, settings));
                }
            if (staff.GetName() != entry.name || staff.GetAbbreviation() != entry.abbreviation)
                staff.SetNameAndAbbreviation(transaction, entry.name, entry.abbreviation);
        }
        // The staff's program is compared by its low seven bits: a stored 0x85 equals an entry's 5
        // and causes no write.
        if (m_bApplyVoices)
            for (int v = 0; v < 4; ++v)
                if ((staff.GetVoiceProgram(v) & 0x7F) != entry.programs[std::size_t(v)])
                    staff.SetVoiceInstrument(transaction, v, entry.programs[std::size_t(v)]);
    }
}

// SHOWN runs parallel to the part's normal staves. A staff beyond its end counts as switched off
// and is deleted, so a vector that is too short costs staves.
void CEMFSystemDlg::KeepOnlyShownStaves(CEditTransaction& transaction, CPart& part,
                                        const std::vector<std::uint8_t>& shown) const {
    const std::vector<CStaff*> staves = NormalStaves(part);
    // Deletion waits until the kept staves are done, so the loop's indices still match SHOWN. The
    // list has no ossia staves, so one that leaves with its staff is not deleted a second time
    // from here.
    std::vector<CStaff*> gone;
    for (std::size_t i = 0; i < staves.size(); ++i) {
        if (i < shown.size() && shown[i]) {
            staves[i]->RemoveLeadingCourtesyItems(transaction);
            staves[i]->ShowAllMeasures(transaction);
        } else {
            gone.push_back(staves[i]);
        }
    }
    // Each goes with the ossia staves linked to it.
    for (CStaff* staff : gone) staff->Delete(transaction);
}

// Acts on voices whose flag is 0 and leaves the others untouched, so a voice ticked again is not
// switched back on by this method.
void CEMFSystemDlg::HideVoicesOfStaff(CEditTransaction& transaction, CStaff& staff) const {
    const std::array<std::uint8_t, 4>& visible = VoicesOf(&staff);
    for (int v = 0; v < 4; ++v)
        if (!visible[std::size_t(v)]) staff.SetVoiceOnRange(transaction, nullptr, nullptr, v);
}

// TRUE lets the caller go on, and OnOK then closes the dialog; FALSE keeps it open. Apply passes a
// null ANSWER, which skips the loss warning altogether.
BOOL CEMFSystemDlg::CommitEditOrApply(bool askOk, int* answer) {
    // With a cell editor open, OK ends the edit and does no more. The score is written on the next
    // press.
    if (m_nEditControl) {
        CommitCellEdit();
        UpdateStaffButtons();
        UpdateCommandButtons();
        return FALSE;
    }
    ReadOptions();
    // Refused before the transaction begins, since applying the check boxes with no staff active
    // would clear or delete all the staves of the part.
    if (m_bApplyVisibility && !AnyCurrentRowActive()) {
        AfxMessageBox(kNoActiveStaff, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    if (answer) {
        *answer = IDOK;
        // The question comes up when a staff or voice was switched off since the last load, the
        // visibility option is ticked and the user has not turned the warning off.
        if (m_bApplyVisibility && askOk && m_bVisibilityReduced &&
            ly::PreferenceBoolOr(ly::GetProgramSettings(), kWarnLossPreference, true)) {
            int check = 0;
            const int asked =
                ShowCheckedMessageBoxButtons(kApplicationTitle, kLossWarning, kDontShowAgain, kOkNewCaption,
                                             kOkCaption, kCancelCaption, MB_ICONEXCLAMATION, &check, 1);
            // Stored whichever button closed the box, so ticking the check box and then cancelling
            // still silences later warnings.
            ly::StoreProgramPreferenceBool(kWarnLossPreference, check == 0);
            *answer = asked == kOkAnswer ? IDOK : asked;
            if (*answer == kOkNewAnswer) return TRUE;
            if (*answer == kCancelAnswer) {
                UpdateCommandButtons();
                return FALSE;
            }
        }
    }
    CPart* part = Part();
    CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    // With no part or transaction there is nothing to write to, and TRUE still lets OK close the
    // dialog.
    if (!part || !transaction) return TRUE;
    // Taken before the edit, because UpdateAfterEdit can change the layout; FollowLineOf gets this
    // bar afterwards to find the line again.
    const CSystem* bar = CurrentLineBar();
    const int scope = ApplyToIndex();
    transaction->Begin(kChangesName);
    WriteNamesAndVoices(*transaction, *part);
    // Names alone, or the super-system scope, need no change of visibility and end here. Voices
    // alone pass this test and take the longer way with its redraw and reload.
    if ((!m_bApplyVisibility && !m_bApplyVoices) || scope == kSuperSystem) {
        transaction->End();
        ReadOptions();
        m_bModified = 0;
        m_bVisibilityReduced = false;
        UpdateCommandButtons();
        return TRUE;
    }
    if (m_bApplyVisibility) {
        // The voices switched off, over the system, from it on, or in the whole staff.
        const bool lineScope = scope == kSystem || scope == kSystemPlus;
        // Null when the layout stamp does not check out. The two line scopes then switch nothing
        // off, since both steps below need a line.
        ScoreLine* line = m_pEditor->CheckLayoutStamp() ? m_pEditor->GetCurrentLine() : nullptr;
        for (const StaffListEntry& entry : m_entries.entries) {
            const std::array<std::uint8_t, 4>& visible = VoicesOf(entry.staff);
            if (!lineScope) {
                HideVoicesOfStaff(*transaction, *entry.staff);
                continue;
            }
            // A staff without a row in this line is passed over, as the loop's condition tests ROW
            // too.
            LineStaff* row = line ? line->FindRowOfStaff(entry.staff) : nullptr;
            for (int v = 0; v < 4 && row; ++v)
                if (!visible[std::size_t(v)]) row->ApplyUnusedVoice(*transaction, v, scope == kSystemPlus);
        }
        // The voice edits are carried into the layout before the staves are handled. LINE is
        // fetched again after this, as the old pointer may no longer belong to the current layout.
        m_pEditor->UpdateAfterEdit();
        FollowLineOf(bar);

        // Then the staves, by the check boxes.
        line = m_pEditor->CheckLayoutStamp() ? m_pEditor->GetCurrentLine() : nullptr;
        if (lineScope && line) {
            for (std::size_t i = 0; i < m_entries.entries.size(); ++i) {
                const int index = m_entries.entries[i].staff->GetIndex();
                if (m_inSystem[i])
                    line->ShowStaffMeasures(*transaction, index, scope == kSystemPlus);
                else
                    line->ClearStaffWithOssias(*transaction, index, scope == kSystemPlus);
            }
        } else if (scope == kScorePart) {
            // For the part scope an unticked staff is cleared but stays in the part; the kAll
            // scope below deletes it.
            for (std::size_t i = 0; i < m_entries.entries.size(); ++i) {
                if (m_inSystem[i])
                    m_entries.entries[i].staff->ShowAllMeasures(*transaction);
                else
                    m_entries.entries[i].staff->ClearStaff(*transaction);
            }
        } else if (scope == kAll) {
            KeepOnlyShownStaves(*transaction, *part, m_inSystem);
        }
    }
    transaction->End();
    m_pEditor->UpdateAfterEdit();
    FollowLineOf(bar);
    RedrawEditorView();
    ReadOptions();
    // Reloads the entries from the score, so the rows show what was really written and not what
    // was asked for.
    Refresh();
    m_bModified = 0;
    m_bVisibilityReduced = false;
    UpdateCommandButtons();
    EnableNavigationButtons(true);
    return TRUE;
}

BOOL CEMFSystemDlg::ApplyChanges() { return CommitEditOrApply(false, nullptr); }

BOOL CEMFSystemDlg::CommitPendingEdit() {
    // The cell's text must be in the entries before QueryApplyChanges runs, or the edit would be
    // missing from what it deals with.
    if (m_nEditControl) CommitCellEdit();
    return QueryApplyChanges();
}

void CEMFSystemDlg::OnOK() {
    int answer = IDOK;
    if (!CommitEditOrApply(true, &answer)) return;
    if (answer == kNewDocumentAnswer) {
        OnApplyToNew();
        return;
    }
    EndDialog(answer);
}

void CEMFSystemDlg::OnCancel() {
    // Esc while a cell is edited abandons the edit only.
    if (m_nEditControl) {
        // The entry is written by CommitCellEdit alone, so ending the edit here puts the old text
        // back in the row.
        EndCellEdit();
        return;
    }
    EndDialog(IDCANCEL);
}

void CEMFSystemDlg::OnApplyToNew() {
    ReadOptions();
    // In Active mode the check boxes clear m_inSystem, but BuildNewDocument reads m_inPart. With
    // three staves and the second unticked, m_inSystem is {1, 0, 1} while m_inPart may still be
    // {1, 1, 1}; without the copy the second staff would stay.
    if (Controlling() != kSuper) m_inPart = m_inSystem;
    // Must follow ReadOptions, which would set it back to the state of the check box.
    m_bApplyNames = 1;
    EndDialog(kNewDocumentAnswer);
}

void CEMFSystemDlg::BuildNewDocument(CEditTransaction& transaction, CPart& part) {
    part.Reformat();
    transaction.Begin(kChangesName);
    PartLines lines(part);
    BarWidthSnapshot widths(nullptr, &part, lines);
    // The capture comes before the first change and Apply after the last one, inside the same
    // transaction, so the widths come from the part with its staves complete.
    widths.Capture();
    const std::vector<CStaff*> staves = NormalStaves(part);
    if (m_bApplyVisibility) {
        // The copy's staves stand where the entries' staves stand in the current part.
        for (std::size_t i = 0; i < staves.size() && i < m_entries.entries.size(); ++i) {
            // Looked up by the entry's staff, because m_voiceVisible is keyed by the current
            // part's pointers. The copy's own staves would not be found there and would count as
            // fully shown.
            const std::array<std::uint8_t, 4>& visible = VoicesOf(m_entries.entries[i].staff);
            for (int v = 0; v < 4; ++v)
                if (!visible[std::size_t(v)]) staves[i]->SetVoiceOnRange(transaction, nullptr, nullptr, v);
        }
        part.Reformat();
    }
    // Has to run before KeepOnlyShownStaves: it pairs staves and entries by index, and a deleted
    // staff would shift the later ones.
    WriteNamesAndVoices(transaction, part);
    if (m_bApplyVisibility) {
        KeepOnlyShownStaves(transaction, part, m_inPart);
        part.SetStaffDistances(transaction, kNewSystemSpacing, kNewStaffMargin, kNewStaffMargin);
        part.SetLineDistance(transaction, kNewLineDistance);
    }
    widths.Apply(transaction);
    transaction.End();
    part.Reformat();
}

// ---------------------------------------------------------------- staff commands

void CEMFSystemDlg::InsertStaff(bool below) {
    if (m_nEditControl) CommitCellEdit();
    CPart* part = Part();
    CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    const CSystemManager* grid = part ? part->GetGrid() : nullptr;
    if (!grid || !transaction || m_entries.entries.empty()) return;
    int row = m_list.GetCurSel();
    // Without a selection the new staff goes to the part's edge: with the first row at 3 and four
    // entries, row 3 for above and 3 + 4 - 1 = 6 for below.
    if (row < 0) row = below ? m_nFirstRow + static_cast<int>(m_entries.entries.size()) - 1 : m_nFirstRow;
    if (!IsCurrentRow(row)) return;
    // For a staff at index 4 with one ossia below, the new staff gets 4 + 1 + 1 = 6; with two
    // ossias above, inserting above gives 4 - 2 = 2.
    const CStaff* staff = m_entries.entries[std::size_t(row - m_nFirstRow)].staff;
    // A staff keeps its ossia staves next to it: the new one goes beyond them.
    const int index = below ? staff->GetIndex() + std::max(0, staff->CountOssiaBelow()) + 1
                            : staff->GetIndex() - std::max(0, staff->CountOssiaAbove());
    const CSystem* bar = CurrentLineBar();
    part->InsertStaff(*transaction, index, CStaff::kNormal, nullptr);
    m_pEditor->UpdateAfterEdit();
    FollowLineOf(bar);
    RedrawEditorView();
    ReloadKeepingChanges();
}

void CEMFSystemDlg::RemoveStaff() {
    if (m_nEditControl) CommitCellEdit();
    const int row = m_list.GetCurSel();
    CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    if (!transaction || !IsCurrentRow(row)) return;
    CStaff* staff = m_entries.entries[std::size_t(row - m_nFirstRow)].staff;
    const CSystem* bar = CurrentLineBar();
    // The map is keyed by the pointer, which is dead once the staff is deleted.
    m_voiceVisible.erase(staff);
    {
        // The block closes the edit step before UpdateAfterEdit runs.
        ly::EditScope step(*transaction, kDeleteStaffName);
        staff->Delete(*transaction);
    }
    m_pEditor->UpdateAfterEdit();
    FollowLineOf(bar);
    RedrawEditorView();
    ReloadKeepingChanges();
}

void CEMFSystemDlg::OnInstrumentTemplates() {
    CScore* score = m_pEditor ? m_pEditor->GetScore() : nullptr;
    CEditTransaction* transaction = m_pEditor ? m_pEditor->GetTransaction() : nullptr;
    if (!score || !transaction || !m_instrumentTemplates) return;
    // The callback works on a copy of the table, so a refusal leaves the score as it was. The null
    // tells it that no chosen name is wanted here.
    VoiceTable voices = score->GetVoiceTable();
    if (!m_instrumentTemplates(voices, nullptr)) return;
    ly::EditScope step(*transaction, kScoreVoicesName);
    transaction->Add(std::make_unique<COpScoreVoicesChange>(score, voices));
}
