// The skeleton of the data section: pages, systems, staves, their headers, the time slices and
// barlines of every staff, and the walk over a staff row that calls the symbol builders.
#include <algorithm>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "interchange/niff/emf_fin.h"
#include "interchange/niff/finscore.h"
#include "interchange/niff/niff_types.h"
#include "score/barline.h"
#include "score/layout_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/slice.h"

using namespace niff;

namespace {

// Writes the nested records of one score part: pages, then systems, then staves, then the contents
// of each staff row. BuildScorePart drives the walk through cursor_ and hands each level to its
// own builder; a zero from one of them stops the part. Position and time pass between the methods
// as member state: state_ is the clock of the current staff, measureX_ the x of its last barline,
// rowHeight_ the y given to time slices, and verticalOffset_ the shift caused by added staves. A
// row's setup has to run before its entries are walked, because the barline and slice writers read
// these members as they find them.
constexpr int kMeasureStart = 1;
constexpr int kEventSlice = 2;
constexpr int kThin = 1;
constexpr int kThick = 2;
constexpr std::uint32_t kRepeatDots = 10;
constexpr int kBraceGroup = 3;
constexpr int kGrandStaffGroup = 2;

}  // namespace

// Runs once per score part, not per system, so each staff's clock carries on from one line and
// page to the next. The count is the larger of the fixed minimum and the grid's staff count.
void CEMF_FIN::ResetStaffStates() {
    std::size_t count = kMinimumStaffStates;
    if (part_ && part_->GetGrid())
        count = std::max<std::size_t>(count, std::size_t(part_->GetGrid()->GetStaffCount()));
    staffStates_.assign(count, StaffState());
}

// Negative numbers share state 0, and a number past the end grows the vector. Growing can move the
// elements, so a pointer kept from an earlier call, such as state_, has to be fetched again
// afterwards.
StaffState& CEMF_FIN::StateOf(int staffNumber) {
    if (staffNumber < 0) staffNumber = 0;
    if (std::size_t(staffNumber) >= staffStates_.size()) staffStates_.resize(std::size_t(staffNumber) + 1);
    return staffStates_[std::size_t(staffNumber)];
}

// Returns 1 when part i cannot be selected, so that counts as nothing to write rather than as a
// failure. With several parts the index is passed to the first page alone; -1 means no part tag.
int CEMF_FIN::BuildScorePart(int i, bool several) {
    if (!cursor_.SelectScorePart(i)) return 1;
    part_ = cursor_.GetPart();
    int partTag = several ? i : -1;
    ResetStaffStates();
    // Bar numbers count from the score part's first bar.
    if (CSystemManager* grid = part_->GetGrid())
        if (CSystem* first = grid->GetSystem(0))
            if (const CBarlineChunk* start = first->GetStartBarline())
                for (StaffState& s : staffStates_) s.lastBarNumber = start->GetBarNumber();
    accumulatedHeight_ = 0;
    for (int p = 0; cursor_.SelectPage(p); ++p) {
        verticalOffset_ = 0;
        // The pre-pass leaves the page's total extra height in verticalOffset_, which BuildPage
        // adds to the paper height. The offset then returns to 0, because from there on it counts
        // the shift reached so far down the page. It is not reset between systems, so staves added
        // to one system also push down those below it.
        if (splitStaves_) SplitPrePass();
        if (!BuildPage(partTag)) return 0;
        partTag = -1;
        verticalOffset_ = 0;
        for (int l = 0; cursor_.SelectLine(l); ++l) {
            // Taken from the pre-pass by line index; BuildSystem writes it as the system height
            // when staves are split.
            accumulatedHeight_ =
                splitStaves_ && std::size_t(l) < lineHeights_.size() ? lineHeights_[std::size_t(l)] : 0;
            for (VoiceStaves& v : voiceStaves_) v.written = 0;
            if (!BuildSystem()) return 0;
            int nextStaff = 0;
            const int rows = cursor_.GetRowCount();
            for (int d = 0; d < rows; ++d) {
                const int f = cursor_.RowStaffNumber(d);
                if (splitStaves_) {
                    // Fills the gap before this row. If the rows show staves 0 and 3, the second
                    // row first gets staves 1 and 2 written, and nextStaff becomes 4. This must
                    // come before SelectRow and state_ below, since writing an empty staff changes
                    // both the selected row and state_.
                    if (!WriteMissingStaves(nextStaff, f, d)) return 0;
                    nextStaff = std::max(nextStaff, f + 1);
                }
                if (!cursor_.SelectRow(d)) continue;
                state_ = &StateOf(f);
                if (!BuildStaff()) return 0;
                if (!BuildRowContent()) return 0;
            }
            if (splitStaves_ && !WriteMissingStavesAfter(nextStaff)) return 0;
        }
    }
    // Some builders return nothing, so the form's own failure flag has the last word.
    return form_->HasFailed() ? 0 : 1;
}

// A partTag of 0 or more adds the tag that ties the page to its score part. verticalOffset_ is
// already in file units and is therefore added after the paper height is scaled.
int CEMF_FIN::BuildPage(int partTag) {
    finlist* page = form_->NewPage();
    if (!page) return 0;
    chunk* header = form_->New<chk_PageHdr>(page);
    if (!header) return 0;
    const SIZE paper = cursor_.GetPage()->GetPaperSize();
    if (!AddWord(header, 48, LayoutCursor::Scale(paper.cx, kFileUnits))) return 0;
    if (!AddWord(header, 17, LayoutCursor::Scale(paper.cy, kFileUnits) + verticalOffset_)) return 0;
    if (partTag >= 0) {
        // An unnamed part stores -1, all bits set, in place of a string offset. The tag type and
        // the width of that offset both depend on longForm_ and have to agree.
        const std::int32_t name = part_->GetName().empty() ? -1 : AddString(part_->GetName());
        tag* id = longForm_ ? static_cast<tag*>(form_->NewTag<tag_lSPartID>(header))
                            : static_cast<tag*>(form_->NewTag<tag_SPartID>(header));
        if (!id) return 0;
        id->SetU16(0, std::uint32_t(partTag));
        id->Set(2, std::uint32_t(name), OffsetWidth());
    }
    return 1;
}

// Writes the system header and, unless staves are split, the list of staff groups. The top
// includes the shift built up by staves added earlier on the page.
int CEMF_FIN::BuildSystem() {
    finlist* system = form_->NewSystem();
    if (!system) return 0;
    chunk* header = form_->New<chk_SystemHdr>(system);
    if (!header) return 0;
    const CRect line = cursor_.LineRect(kFileUnits);
    if (!AddAbsPlace(header, line.left, line.top + verticalOffset_)) return 0;
    if (!AddWord(header, 48, line.right - line.left)) return 0;
    if (!AddWord(header, 17, splitStaves_ ? accumulatedHeight_ : line.bottom - line.top)) return 0;
    // Group records hold indices among the visible staves, which would not match a system that
    // also lists the hidden ones.
    if (splitStaves_) return 1;

    const ScoreLine* l = cursor_.GetLine();
    const int visible = l->CountVisibleStaves();
    // Looks for group flags first, so that a system without them gets no group list.
    bool grouped = false;
    for (int j = 0; j < visible; ++j)
        if (l->GetVisibleStaff(j)->GetFlags() &
            (ly::kGroupBraceMember | ly::kGroupBraceStart | ly::kGroupBraceEnd | ly::kGroupGrandMember |
             ly::kGroupGrandStart | ly::kGroupGrandEnd))
            grouped = true;
    if (!grouped) return 1;
    finlist* groups = form_->NewGroupList(system);
    if (!groups) return 0;
    int braceStart = 0;
    int grandStart = 0;
    for (int j = 0; j < visible; ++j) {
        const std::uint32_t flags = l->GetVisibleStaff(j)->GetFlags();
        // Starts are recorded before ends are handled, so a staff that carries both flags forms a
        // group of one. A start on staff 1 and an end on staff 3 give a record with 1 and 3. An
        // end with no earlier start counts from staff 0.
        if (flags & ly::kGroupBraceStart) braceStart = j;
        if (flags & ly::kGroupGrandStart) grandStart = j;
        for (const auto& [end, kind, start] :
             {std::tuple{ly::kGroupBraceEnd, kBraceGroup, braceStart},
              std::tuple{ly::kGroupGrandEnd, kGrandStaffGroup, grandStart}}) {
            if (!(flags & end)) continue;
            chunk* group = form_->New<chk_StaffGrp>(groups);
            if (!group) return 0;
            group->SetU8(0, std::uint32_t(kind));
            group->SetU16(1, std::uint32_t(start));
            group->SetU16(3, std::uint32_t(j));
        }
    }
    return 1;
}

// Opens the staff that the row's later chunks belong to, so it must run before BuildRowContent. A
// row whose staff is not a CStaff is written with template index 0 and an empty name.
int CEMF_FIN::BuildStaff() {
    if (!form_->NewStaff()) return 0;
    chunk* header = form_->New<chk_StaffHdr>();
    if (!header) return 0;
    const CRect row = cursor_.RowRect(kFileUnits, cursor_.GetRowIndex());
    const int staffNumber = cursor_.RowStaffNumber(cursor_.GetRowIndex());
    const auto* staff = dynamic_cast<const CStaff*>(cursor_.GetRow()->GetStaff());
    if (!AddAnchor(header, MakeTypeTag("pghd"))) return 0;
    if (!AddAbsPlace(header, row.left, row.top + verticalOffset_)) return 0;
    if (!AddWord(header, 48, row.right - row.left)) return 0;
    if (!AddWord(header, 17, row.bottom - row.top)) return 0;
    if (!AddWord(header, 32, MapPartId(staff ? staff->GetTemplateIndex() : 0))) return 0;
    if (!AddWord(header, 18, staffNumber)) return 0;
    return BuildStaffName(staff ? staff->GetName() : std::string());
}

// The kind goes in byte 0 and the time as two 16-bit values, numerator at offset 1 and denominator
// at 3, so a time of 3/4 is stored as 3 and 4. The caller passes x already relative to the
// measure.
int CEMF_FIN::WriteTimeSlice(int kind, const Rational& time, std::int32_t x, std::int32_t y) {
    chunk* slice = form_->New<chk_TimeSlice>();
    if (!slice) return 0;
    slice->SetU8(0, std::uint32_t(kind));
    slice->SetU16(1, std::uint32_t(time.num));
    slice->SetU16(3, std::uint32_t(time.den));
    return AddAbsPlace(slice, x, y) ? 1 : 0;
}

// Closes one bar and opens the next. The order of output is an event slice at the current
// position, any leading dots, the strokes, any trailing dots, then a measure slice. An entry that
// is not a barline is skipped as a success. With lineStart the barline is drawn as a single thin
// stroke, with no event slice and no leading dots.
int CEMF_FIN::BuildBarline(int entry, bool lineStart) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    const auto* barline = e ? dynamic_cast<const CBarlineChunk*>(e->object) : nullptr;
    if (!barline) return 1;
    const std::int32_t entryX = LayoutCursor::Scale(e->x, kFileUnits);
    const std::int32_t x = entryX - measureX_;
    const std::int32_t y = rowHeight_;
    int b = lineStart ? 1 : barline->GetKind();
    // Keeps the index into kLines within its nine rows; row 0 is never reached. Kind 6, for
    // instance, writes dots with placement 2, then thin, thick and thin strokes, then dots with
    // placement 1.
    if (b < 1 || b > 8) b = 1;
    auto repeat = [&](int placement) {
        chunk* sign = form_->New<chk_RepeatSign>();
        if (!sign) return false;
        sign->SetU16(0, kRepeatDots);
        sign->SetU8(2, std::uint32_t(placement));
        return true;
    };
    if (!lineStart) {
        state_->StartColumn(barline->GetBarNumber());
        if (!WriteTimeSlice(kEventSlice, state_->position, x, y)) return 0;
        if ((b == 5 || b == 6) && !repeat(2)) return 0;
    }
    static const std::vector<int> kLines[9] = {
        {},
        {kThin},
        {kThick, kThick},
        {kThin, kThick},
        {kThick, kThin},
        {kThin, kThick},
        {kThin, kThick, kThin},
        {kThick, kThin},
        {kThick, kThin},
    };
    for (int kind : kLines[b]) {
        chunk* line = form_->New<chk_Barline>();
        if (!line) return 0;
        line->SetU8(0, std::uint32_t(kind));
        line->SetU8(1, 2);
        line->SetU16(2, 1);
    }
    if ((b == 4 || b == 6 || b == 7 || b == 8) && !repeat(1)) return 0;
    // The clock has to move between the two slices: the first uses the position in the old bar,
    // the second the start of the new one.
    state_->AdvanceBar(*barline);
    if (!WriteTimeSlice(kMeasureStart, state_->measureStart, x, y)) return 0;
    // Updated last, because x above is measured from the previous barline. With barlines at 400
    // and 1000 the second is written at 600, and an event at 1100 then gets 100.
    measureX_ = sliceX_ = entryX;
    return 1;
}

// Uses the entry's left edge where BuildBarline uses its x. The edge is kept in sliceX_ as an
// absolute row position, while the written value is relative to the measure.
int CEMF_FIN::BuildEventSlice(int entry) {
    const LayoutEntry* e = cursor_.GetEntry(entry);
    const std::int32_t left = LayoutCursor::Scale(e->left, kFileUnits);
    state_->StartColumn(0);
    if (!WriteTimeSlice(kEventSlice, state_->position, left - measureX_, rowHeight_)) return 0;
    sliceX_ = left;
    return 1;
}

// Runs at the start of a row, after each barline inside it and after each main column, so grace
// settings do not reach beyond the column they lead up to.
void CEMF_FIN::ClearGraceState() {
    graceColumns_ = 0;
    mainX_ = 0;
    graceScale_ = {1, 4};
    graceOffset_ = {0, 1};
}

// A grace column opens a group while graceColumns_ is zero; further grace columns add nothing
// here. A main column that follows a group skips its own event slice, then writes its lyrics and
// the waiting accelerandos.
int CEMF_FIN::BuildColumn(int entry) {
    const auto* slice = dynamic_cast<const CVerticalEventChunk*>(cursor_.GetEntry(entry)->object);
    if (!slice) return 1;
    if (slice->IsGrace()) return graceColumns_ == 0 ? OpenGraceGroup(entry) : 1;
    if (graceColumns_ == 0 && !BuildEventSlice(entry)) return 0;
    if (!BuildLyrics(entry)) return 0;
    // The list is moved into a local and the member emptied first, so the loop does not depend on
    // what the calls do to the member.
    const std::vector<int> deferred = std::move(pendingAccelerandos_);
    pendingAccelerandos_.clear();
    for (int mark : deferred)
        if (!WriteAccelerando(mark)) return 0;
    ClearGraceState();
    return 1;
}

// Sets up the row state, then sends each entry to its builder in cursor order. Slurs, trills and
// accelerandos still pending from the previous row are dropped, so none is completed across a line
// break.
int CEMF_FIN::BuildRowContent() {
    cursor_.BuildEntries();
    const CRect row = cursor_.RowRect(kFileUnits, cursor_.GetRowIndex());
    rowHeight_ = row.bottom - row.top;
    measureX_ = sliceX_ = 0;
    currentStem_ = nullptr;
    currentStemEntry_ = -1;
    stemEndX_ = stemEndY_ = 0;
    pendingSlurs_.clear();
    pendingTrills_.clear();
    pendingAccelerandos_.clear();
    ClearGraceState();

    const int count = cursor_.GetEntryCount();
    int i = 0;
    // A barline counts as the line start only when it is the very first entry; otherwise the row
    // begins with measureX_ at 0.
    if (count > 0 && cursor_.TypeOf(0) == tags::kBarline) {
        if (!BuildBarline(0, true)) return 0;
        i = 1;
    }
    for (; i < count; ++i) {
        cursor_.SetCurrent(i);
        int ok = 1;
        switch (cursor_.TypeOf(i)) {
            case tags::kBarline:
                ok = BuildBarline(i, false);
                ClearGraceState();
                break;
            case tags::kVertical:
                ok = BuildColumn(i);
                break;
            case tags::kStem:
                ok = BuildStem(i);
                break;
            case tags::kNote:
                ok = BuildNote(i);
                break;
            case tags::kRest:
                ok = BuildRest(i);
                break;
            case tags::kBeamPiece:
                ok = BuildBeam(i);
                break;
            case tags::kTupletStart:
            case tags::kTupletEnd:
                BuildTuplet(i);
                break;
            case tags::kSlurStart:
                pendingSlurs_.push_back(cursor_.GetEntry(i)->object);
                break;
            case tags::kSlurEnd:
                BuildSlurEnd(i);
                break;
            case tags::kTrillStart:
            case tags::kTrillEnd:
                BuildTrill(i);
                break;
            case tags::kHairpinStart:
            case tags::kHairpinEnd:
                BuildHairpin(i);
                break;
            case tags::kOctaveStart:
            case tags::kOctaveEnd:
                BuildOctaveLine(i);
                break;
            case tags::kClef:
                BuildClef(i);
                // When a key signature comes next, its own case writes the keys, so they are added
                // here only if it does not. For the last entry this asks for the type one past the
                // end.
                if (cursor_.TypeOf(i + 1) != tags::kKeySignature) ok = BuildKeysAfterClef(i);
                break;
            case tags::kKeySignature:
                ok = BuildKeySignature(i);
                break;
            case tags::kTimeSignature:
                BuildTimeSignature(i);
                break;
            case tags::kJump:
                BuildJump(i);
                break;
            case tags::kDynamics:
                BuildDynamics(i);
                break;
            case tags::kCrescendoStart:
                ok = BuildCrescendoText(i);
                break;
            case tags::kPedal:
                BuildPedal(i);
                break;
            case tags::kRehearsal:
                BuildFingering(i);
                break;
            case tags::kBreath:
                ok = BuildBreath(i);
                break;
            case tags::kTempoMark:
                BuildTempoMark(i);
                break;
            case tags::kTempoSymbol:
                ok = BuildTempoWord(i);
                break;
            case tags::kText:
                BuildText(i);
                break;
            case tags::kGuitarChord:
                ok = BuildGuitarChord(i);
                break;
            case tags::kAccelerandoStart:
                ok = BuildAccelerando(i);
                break;
            default:
                break;
        }
        // The form is checked after every entry because builders such as BuildText and
        // BuildSlurEnd leave ok at 1.
        if (!ok || form_->HasFailed()) return 0;
    }
    return 1;
}
