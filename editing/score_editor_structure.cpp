// The structure commands: systems, staves and ossia sections inserted and removed, empty pages,
// default voices; and the editor's own commands: barlines, parts, guitar chords, the drum track.
#include <climits>
#include <cstdint>
#include <map>
#include <memory>

#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "platform/interaction.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/drum_track_list.h"
#include "score/grid_ops.h"
#include "score/guitar_chord_data.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/guitar_chord.h"
#include "symbols/long_chunk.h"
#include "symbols/mark_ops.h"
#include "symbols/ossia.h"

namespace {

// Undo-step names.
constexpr std::int32_t kInsertSystemBelowName = 44001;
constexpr std::int32_t kInsertSystemAboveName = 44002;
constexpr std::int32_t kDeleteSystemName = 44003;
constexpr std::int32_t kInsertStaffAboveName = 44005;
constexpr std::int32_t kInsertStaffBelowName = 44006;
constexpr std::int32_t kInsertOssiaAboveName = 44137;
constexpr std::int32_t kInsertOssiaBelowName = 44138;
constexpr std::int32_t kDeleteOssiaName = 44139;
constexpr std::int32_t kAddEmptyPagesName = 44165;
constexpr std::int32_t kDefaultVoicesName = 44100;
constexpr std::int32_t kDeleteBarlineName = 44049;
constexpr std::int32_t kGuitarChordName = 44066;
// "Removing a barline at the end of a system will cause notes to scroll to next system."
constexpr UINT kBarlineAtLineEndQuestion = 54055;
// A part offers new normal staves while it has fewer than this many.
constexpr int kNormalStaffLimit = 3;
// An ossia section covers its bar from its start to its end.
constexpr std::int32_t kOssiaFrom = 0;
constexpr std::int32_t kOssiaTo = 0x8000;

// The layout hands out bars through an interface. The cast gives null for a null pointer and for a
// bar that is no CSystem, so callers can pass on what a line returns and test the result once.
CSystem* BarOf(ly::ILayoutBar* bar) { return dynamic_cast<CSystem*>(bar); }
CStaff* StaffOf(const LineStaff* row) { return row ? dynamic_cast<CStaff*>(row->GetStaff()) : nullptr; }

}  // namespace

// ---------------------------------------------------------------- helpers

void CScoreEditor::RefreshAllSlices() {
    // Walks only the top row of the grid, so to speak: it takes the first measure of each staff
    // from the top down and leaves the bars after it to RefreshVerticals. The callers here run it
    // while their EditScope is still open, so its changes belong to the same step as the edit that
    // made them necessary.
    CSystemManager* grid = m_pPart ? m_pPart->GetGrid() : nullptr;
    if (!grid || !m_pTransaction) return;
    // Each staff's first measure walks that staff's following bars itself.
    for (CMeasure* m = grid->GetFirstMeasure(false); m; m = m->GetMeasureBelow(false))
        m->RefreshVerticals(*m_pTransaction, false, false);
}

// Moves the cursor to a menu click. The page is chosen first, then the point is tracked on it;
// callers read m_pRow and m_pLine afterwards and use the returned point for its page x.
ScaledSize CScoreEditor::TrackMenuPoint(CPoint pixel) {
    const ScaledSize point = ScaledSize::FromPixels(pixel.x, pixel.y, GetScale());
    SetPageFromPoint(pixel);
    TrackPoint(point, false, 0);
    return point;
}

// ---------------------------------------------------------------- systems

void CScoreEditor::InsertSystemBelow() {
    if (!m_pTransaction) return;
    // The cursor must match the present layout before m_pLine and m_pPage are read, and either may
    // be null afterwards, hence the checks that follow.
    CheckLayoutStamp();
    CSystem* last = m_pLine ? BarOf(m_pLine->GetLastBar()) : nullptr;
    CSystemManager* grid = last ? last->GetGrid() : nullptr;
    if (!grid || !m_pPage) return;
    const std::int32_t width = m_pPage->GetUsableWidth();
    ly::EditScope scope(*m_pTransaction, kInsertSystemBelowName);
    // With the line's last bar at index 7 the new bar goes in at 8, which is why GetNext finds it
    // below.
    grid->InsertSystem(*m_pTransaction, last->GetIndex() + 1, false);
    if (CSystem* added = last->GetNext()) {
        last->CopyParamsTo(*added, *m_pTransaction, false);
        // The new bar fills a line of its own.
        m_pTransaction->Add(std::make_unique<COpSystemResize>(added, width));
    }
    // The scope lasts to the end of the method, so this refresh is still part of the insertion
    // step.
    RefreshAllSlices();
}

void CScoreEditor::InsertSystemAbove() {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    CSystem* first = m_pLine ? BarOf(m_pLine->GetFirstBar()) : nullptr;
    CSystemManager* grid = first ? first->GetGrid() : nullptr;
    if (!grid || !m_pPage) return;
    const std::int32_t width = m_pPage->GetUsableWidth();
    ly::EditScope scope(*m_pTransaction, kInsertSystemAboveName);
    // The new bar takes the index of the line's first bar: if that was 4, the new bar is now 4 and
    // the old one 5, so it is reached through GetPrev.
    grid->InsertSystem(*m_pTransaction, first->GetIndex(), true);
    if (CSystem* added = first->GetPrev()) {
        first->CopyParamsTo(*added, *m_pTransaction, false);
        // The signatures stay at the start of what is now the earlier line.
        first->MergeIntoNext(*m_pTransaction, *added);
        m_pTransaction->Add(std::make_unique<COpSystemResize>(added, width));
    }
    RefreshAllSlices();
}

void CScoreEditor::RemoveSystem() {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    CSystem* first = m_pLine ? BarOf(m_pLine->GetFirstBar()) : nullptr;
    CSystem* last = m_pLine ? BarOf(m_pLine->GetLastBar()) : nullptr;
    CSystemManager* grid = first ? first->GetGrid() : nullptr;
    if (!grid || !last) return;
    {
        ly::EditScope scope(*m_pTransaction, kDeleteSystemName);
        // Deletes from the line's first bar to its last, both included. The bar count is tested on
        // each pass: if the line holds the part's only three bars, two are deleted and the third
        // is reset instead.
        for (CSystem* bar = first; bar;) {
            // The successor is fetched before Delete, because the links of a deleted bar can't be
            // relied on.
            CSystem* next = bar->GetNext();
            // A part keeps its last bar, cleared.
            if (grid->GetSystemCount() == 1) {
                bar->ResetForDelete(*m_pTransaction);
                break;
            }
            const bool end = bar == last;
            bar->Delete(*m_pTransaction);
            if (end) break;
            bar = next;
        }
        RefreshAllSlices();
    }
    // The layout is rebuilt only after the scope has closed, so it sees the finished edit. The
    // cursor is brought back in step at the same time.
    ReformatAndResync();
}

// ---------------------------------------------------------------- staves

void CScoreEditor::InsertStaffAbove() { InsertStaffBeside(false); }

void CScoreEditor::InsertStaffBelow() { InsertStaffBeside(true); }

// Shared by both staff commands; only the side and the step's name differ. Nothing happens without
// a current line and row.
void CScoreEditor::InsertStaffBeside(bool below) {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    if (!m_pLine || !m_pRow) return;
    {
        ly::EditScope scope(*m_pTransaction, below ? kInsertStaffBelowName : kInsertStaffAboveName);
        // INT_MAX stands where InsertOssia passes a click's x offset within the row, since a
        // normal staff is not tied to a point on the line.
        m_pLine->InsertStaffNear(*m_pTransaction, *m_pRow, below, CStaff::kNormal, INT_MAX);
        RefreshAllSlices();
    }
    ReformatAndResync();
}

void CScoreEditor::RemoveStaff() {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    if (!m_pLine || !m_pRow) return;
    // The cursor goes to the next normal row below, or from the last row to the nearest one above.
    const auto& rows = m_pLine->GetRows();
    // Picks the search direction. With rows normal, ossia, normal, removing row 0 skips row 1 and
    // settles on row 2; removing row 2, the last, searches upwards and settles on row 0.
    const int self = m_pLine->IndexOfStaffRow(m_pRow);
    const bool lastRow = self + 1 == int(rows.size());
    // The staff is remembered rather than its row, because the relayout may replace the rows. It
    // stays null if there is no normal row in the searched direction.
    const ly::ILayoutStaff* neighbour = nullptr;
    for (int i = lastRow ? self - 1 : self + 1; i >= 0 && i < int(rows.size()); i += lastRow ? -1 : 1) {
        if (rows[std::size_t(i)]->IsOssia()) continue;
        neighbour = rows[std::size_t(i)]->GetStaff();
        break;
    }
    m_pRow->DeleteStaff(*m_pTransaction);
    ReformatAndResync();
    // Both pointers are tested again since the resync may have changed m_pLine. If the neighbour
    // isn't on the new line, the cursor stays where the resync put it.
    if (LineStaff* row = m_pLine && neighbour ? m_pLine->FindRowOfStaff(neighbour) : nullptr) {
        m_pRow = row;
        // The row index is stored beside the row pointer, so the two must change together.
        m_nRowIndex = m_pLine->IndexOfStaffRow(row);
    }
}

bool CScoreEditor::CanInsertStaffAbove() {
    CheckLayoutStamp();
    CSystemManager* grid = m_pPart ? m_pPart->GetGrid() : nullptr;
    if (!grid) return false;
    // Below the limit a new staff can always be made. At the limit the command can only bring back
    // a staff that this line doesn't show: with the cursor on shown index 2, it is offered if
    // normal staff 1 is absent from the line. Index 0 has nothing above it.
    if (grid->CountNormalStaves() < kNormalStaffLimit) return true;
    const CStaff* staff = StaffOf(m_pRow);
    const int index = staff ? staff->GetShownIndex() : -1;
    if (index <= 0 || !m_pLine) return false;
    const CStaff* above = grid->GetNormalStaff(index - 1);
    return above && !m_pLine->HasStaff(above);
}

bool CScoreEditor::CanInsertStaffBelow() {
    CheckLayoutStamp();
    CSystemManager* grid = m_pPart ? m_pPart->GetGrid() : nullptr;
    if (!grid) return false;
    const int normal = grid->CountNormalStaves();
    if (normal < kNormalStaffLimit) return true;
    // An ossia row has no normal staff below it to show again.
    const CStaff* staff = StaffOf(m_pRow);
    const int index = staff ? staff->GetShownIndex() : -1;
    // With three normal staves, index 2 fails here because 2 + 1 reaches the count, while index 1
    // goes on to ask whether staff 2 is absent from the line.
    if (index < 0 || index + 1 >= normal || !m_pLine) return false;
    const CStaff* below = grid->GetNormalStaff(index + 1);
    return below && !m_pLine->HasStaff(below);
}

bool CScoreEditor::CanRemoveStaff() {
    CheckLayoutStamp();
    // Two visible staves are needed so that the line still shows one after the removal.
    return m_pLine && m_pLine->CountVisibleStaves() >= 2;
}

bool CScoreEditor::CanRemoveOssia() {
    CheckLayoutStamp();
    // This tests only the kind of row. Whether a section lies under the click is settled later, in
    // RemoveOssia.
    return m_pRow && m_pRow->IsOssia();
}

// ---------------------------------------------------------------- ossia sections

void CScoreEditor::InsertOssia(CPoint pixel, bool above) {
    if (!m_pTransaction) return;
    const ScaledSize point = TrackMenuPoint(pixel);
    if (!m_pRow || !m_pLine) return;
    CMeasure* clicked = nullptr;
    std::int32_t offset = 0;
    if (!m_pRow->MeasureAtX(point.pageX, clicked, offset, false)) return;
    CheckLayoutStamp();
    if (!m_pRow || !m_pLine) return;
    const CSystem* bar = CSystem::OfMeasure(clicked);
    // The bar is remembered by index because the clicked measure belongs to the row's own staff,
    // while the section goes into the measure at the same index of the ossia staff. With -1 no
    // section is created.
    const int barIndex = bar ? bar->GetIndex() : -1;
    // A click on an ossia row adds to that kind of ossia, whatever item was chosen.
    const CStaff* own = StaffOf(m_pRow);
    const int kind = own && own->GetOssiaKind() != CStaff::kNormal ? own->GetOssiaKind()
                     : above                                       ? CStaff::kOssiaAbove
                                                                   : CStaff::kOssiaBelow;
    {
        ly::EditScope scope(*m_pTransaction, above ? kInsertOssiaAboveName : kInsertOssiaBelowName);
        // The click is passed relative to the row's left edge, not as a page coordinate.
        CStaff* ossia = m_pLine->InsertStaffNear(*m_pTransaction, *m_pRow, !above, kind,
                                                 point.pageX - m_pRow->GetLeftX());
        CMeasure* target = ossia && barIndex >= 0 ? ossia->GetMeasureAt(barIndex) : nullptr;
        if (target) {
            // Start and end are the same measure, so a new section covers exactly the clicked bar.
            CreateOssia(*m_pTransaction, target, kOssiaFrom, target, kOssiaTo);
            if (!target->IsShown()) target->SetVisible(*m_pTransaction, true);
        }
    }
    ReformatAndResync();
}

void CScoreEditor::RemoveOssia(CPoint pixel) {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    const ScaledSize point = TrackMenuPoint(pixel);
    if (!m_pRow || !m_pRow->IsOssia()) return;
    CStaff* staff = StaffOf(m_pRow);
    // An id of 0 means that no section lies at this x. All lookups come before the scope, so a
    // click beside a section returns without opening a step.
    const std::uint32_t id = m_pRow->OssiaIdAtX(point.pageX - m_pRow->GetLeftX());
    auto* section = id != 0 && staff ? dynamic_cast<CLongChunkData*>(staff->FindLongChunkById(id)) : nullptr;
    if (!section) return;
    {
        ly::EditScope scope(*m_pTransaction, kDeleteOssiaName);
        section->Delete(*m_pTransaction);
        // With no section left the ossia staff itself goes.
        if (staff->RemoveOssiaContent(*m_pTransaction)) staff->Delete(*m_pTransaction);
    }
    UpdateAfterEdit();
}

// ---------------------------------------------------------------- pages and voices

void CScoreEditor::AddEmptyPages() {
    if (!m_pTransaction || !m_pView) return;
    CheckLayoutStamp();
    // The dialog starts from the present layout: on a page of five lines, with the cursor in a
    // line of four bars, it proposes 5 systems and 4 measures. Without a page or line the request
    // keeps its own defaults.
    ly::IScoreEditorHost::AddEmptyPagesRequest request;
    if (m_pPage) request.systems = int(m_pPage->GetLines().size());
    if (m_pLine) request.measures = m_pLine->GetBarCount();
    if (!m_pView->RunAddEmptyPagesDialog(request) || !m_pPart) return;
    {
        ly::EditScope scope(*m_pTransaction, kAddEmptyPagesName);
        // The part is laid out on the way: nothing may point into its old pages meanwhile.
        DropPagePointers();
        m_pPart->AppendBars(*m_pTransaction, request.systems, request.measures);
    }
    // Brings back the page pointers dropped above, now taken from the new layout.
    CheckLayoutStamp();
}

void CScoreEditor::SetDefaultVoices() {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    if (!m_pPart) return;
    {
        ly::EditScope scope(*m_pTransaction, kDefaultVoicesName);
        m_pPart->SetDefaultVoices(*m_pTransaction);
        RefreshAllSlices();
    }
    m_pPart->UpdateAllBars();
    SelectInBand(true, true);
}

// ---------------------------------------------------------------- barlines

void CScoreEditor::DeleteBarline(HitRect* hit) {
    if (!m_pTransaction || !hit) return;
    auto* barline = dynamic_cast<CBarlineChunk*>(hit->chunk);
    // The chunk and flags are copied out before the layout check, and the hit box isn't read after
    // it, so nothing below depends on the box outliving a new layout.
    const std::uint32_t flags = hit->flags;
    CheckLayoutStamp();
    if (!barline) return;
    // Only a barline at either edge of a line raises the question; one inside a line is deleted at
    // once. Any answer but OK leaves before a step is opened.
    if ((flags & (ly::kHitLineOpening | ly::kHitLineClosing)) != 0 &&
        AfxMessageBox(kBarlineAtLineEndQuestion, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;
    {
        ly::EditScope scope(*m_pTransaction, kDeleteBarlineName);
        if (m_pLine) m_pLine->ResizeBars(*m_pTransaction);
        // Both neighbours are looked up before JoinBars, which removes the division between them.
        CSystem* before = barline->GetBarBefore();
        CSystem* after = barline->GetBarAfter();
        bool timeChanged = false;
        // A bar that only changes key or time on the next line keeps its change in both bars.
        if ((flags & ly::kHitLineClosing) != 0 && before && after) {
            std::map<TypeTag, int> tags;
            after->CountTypeTags(tags);
            // The count is tested first because indexing a std::map would add a missing tag.
            auto holds = [&](TypeTag tag) { return tags.count(tag) != 0 && tags[tag] > 0; };
            // A following bar that holds kVertical chunks skips this block. If it holds none but
            // has a key signature, both bars reapply their keys; a time signature likewise
            // refreshes both and sets timeChanged.
            if (!holds(tags::kVertical)) {
                if (holds(tags::kKeySignature)) {
                    before->ReapplyKeySignatures(*m_pTransaction);
                    after->ReapplyKeySignatures(*m_pTransaction);
                }
                if (holds(tags::kTimeSignature)) {
                    before->RefreshTimeSignature(*m_pTransaction);
                    after->RefreshTimeSignature(*m_pTransaction);
                    timeChanged = true;
                }
            }
        }
        barline->JoinBars(*m_pTransaction);
        // Runs after the join, and only if a time signature was refreshed. The earlier bar is the
        // one used from here on.
        if (timeChanged && before && before->GetGrid()) before->UpdateAfterEdit();
    }
    SelectInBand(true, true);
}

// ---------------------------------------------------------------- parts

void CScoreEditor::InsertPart(int index) {
    if (!m_pTransaction || !m_pView || !m_pScore) return;
    CheckLayoutStamp();
    NewPartDescription description;
    // A new part starts from the page templates of the current part; without one the description
    // keeps its defaults.
    if (m_pPart) description.pageTemplates = m_pPart->GetPageTemplates();
    if (!m_pView->RunNewPartDialog(description)) return;
    CPart* part = nullptr;
    {
        ly::EditScope scope(*m_pTransaction, CScore::kInsertPartName);
        // Every part is laid out again: nothing may point into the old pages meanwhile.
        DropPagePointers();
        part = m_pScore->InsertPartFromTemplate(*m_pTransaction, index, description);
    }
    // If no part was made, the dropped page pointers still have to be restored, so the cursor is
    // brought in step with the layout before returning.
    if (!part) {
        CheckLayoutStamp();
        return;
    }
    ResyncAtPage(-1, part);
    ScrollToLine(0, nullptr);
}

void CScoreEditor::InsertPartBefore() {
    // The part index is read only after the cursor has been checked. With the cursor in part 2,
    // this command passes 2 and InsertPartAfter passes 3.
    CheckLayoutStamp();
    InsertPart(GetPartIndex());
}

void CScoreEditor::InsertPartAfter() {
    CheckLayoutStamp();
    InsertPart(GetPartIndex() + 1);
}

// ---------------------------------------------------------------- guitar chords

void CScoreEditor::EditGuitarChord(CChunk* chunk, std::int32_t, bool hidden, bool fromClick) {
    auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk);
    if (!m_pTransaction || !m_pView || !chord) return;
    // The dialog works on a local copy, so cancelling changes nothing. A click edits the chord's
    // own record; otherwise the palette's current chord is the starting point.
    CGuitarChunkData record = fromClick ? chord->GetRecord() : CPaletteSet::s_currentChord;
    if (!m_pView->RunGuitarChordDialog(record)) return;
    {
        ly::EditScope scope(*m_pTransaction, kGuitarChordName);
        // The flag is changed only when it differs, which avoids a needless change in the step.
        if (chord->IsFlagged() != hidden) chord->SetHidden(*m_pTransaction, hidden);
        // The present values are read first and only the record is replaced, so the chord's other
        // values pass through the change as they are.
        GuitarChordValues values = GuitarChordAccess::Get(*chord);
        values.record = record;
        m_pTransaction->Add(std::make_unique<COpGuitarChordChunkChange>(chord, values));
    }
    ReformatAndResync();
}

void CScoreEditor::InsertGuitarChord(std::int32_t pageX, std::int32_t, bool hidden) {
    if (!m_pTransaction || !m_pView) return;
    CGuitarChunkData record = CPaletteSet::s_currentChord;
    if (!m_pView->RunGuitarChordDialog(record)) return;
    // The layout is checked after the dialog closes and before pageX is turned into a measure and
    // position.
    CheckLayoutStamp();
    {
        ly::EditScope scope(*m_pTransaction, kGuitarChordName);
        std::int32_t position = 0;
        if (CMeasure* measure = MeasureAndPositionAt(pageX, false, position)) {
            // The id is reserved before the insertion so that the new chunk can be found by it.
            // This relies on Add carrying out the operation at once.
            const std::uint32_t id = m_pTransaction->NextObjectId();
            measure->SetVisible(*m_pTransaction, true);
            m_pTransaction->Add(std::make_unique<COpGuitarChordChunkIns>(measure, id, position));
            if (auto* chord = dynamic_cast<CGuitarChordChunk*>(measure->FindChunkById(id))) {
                if (hidden) chord->SetHidden(*m_pTransaction, true);
                GuitarChordValues values = GuitarChordAccess::Get(*chord);
                values.record = record;
                m_pTransaction->Add(std::make_unique<COpGuitarChordChunkChange>(chord, values));
            }
        }
    }
    ReformatAndResync();
}

// ---------------------------------------------------------------- drum track

void CScoreEditor::ChangeDrumTrack() {
    if (!m_pTransaction || !m_pView || !m_pScore) return;
    // The list is copied by value. The dialog edits the copy, and the score takes it over only
    // when the dialog is confirmed.
    CDrumTrackList drums = m_pScore->GetDrumTrack();
    CPart* part = m_pScore->GetCurrentPart();
    if (!m_pView->RunAutoDrumTrackDialog(drums, part)) return;
    m_pScore->ChangeDrumTrack(*m_pTransaction, drums, part);
}
