/*
 * Loads, checks, saves, edits and lays out one part of a score. The part itself keeps its name,
 * header flags, page templates and two rows of ids, while staves, bars and barlines are reached
 * through grid_; without a grid most calls do nothing or give a neutral answer. Loading has a
 * fixed order: LoadBody reads the id rows, AttachToScore sizes the grid from them, LinkObject puts
 * each staff and bar in its place, and AfterLoad completes the barlines and numbering. Edits are
 * added as operations to a CEditTransaction, and Reformat has the score paginate the part again,
 * on which the line-based edits depend.
 */
#include "score/part.h"

#include <algorithm>
#include <unordered_set>

#include "operations/edit_transaction.h"
#include "platform/cstring.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/measure_ops.h"
#include "score/nativefile.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/staff_groups.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The type tag and the C++ type must both agree, otherwise the result is null as for an unknown
// id. The map must not hold null pointers, since the entry is used without a test.
template <typename T>
T* Find(const IdMap& map, std::uint32_t id, TypeTag tag) {
    auto it = map.find(id);
    if (it == map.end() || it->second->GetTypeTag() != tag) return nullptr;
    return dynamic_cast<T*>(it->second);
}

// Entry I of ROW of OBJECT's reference table, 0 when absent.
std::uint32_t Ref(const CScoreObject& object, std::size_t row, std::size_t i) {
    const ReferenceTable& table = object.GetReferences();
    return row < table.size() && i < table[row].size() ? table[row][i] : 0;
}

// A missing row counts as empty, so the size comparisons in CheckLinks need no test of their own.
std::size_t RowSize(const CScoreObject& object, std::size_t row) {
    const ReferenceTable& table = object.GetReferences();
    return row < table.size() ? table[row].size() : 0;
}

bool AllDistinct(const std::vector<std::uint32_t>& ids) {
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t id : ids)
        if (!seen.insert(id).second) return false;
    return true;
}

}  // namespace

CPart::CPart(std::uint32_t id) : CScoreObject(tags::kPart, id) {}

CPart::~CPart() = default;

// ---------------------------------------------------------------- score object

void CPart::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    if (grid_) grid_->SetMarkedAll(marked);
}

// Without a grid the part ends up unmarked; otherwise it takes the grid's answer.
void CPart::RememberSelection() { marked_ = grid_ && grid_->RememberSelectionAll(); }

// Only ever grows the table, so ids already read are kept. It has to run before a row is indexed.
void CPart::EnsureReferenceRows() {
    if (references_.size() < kRowCount) references_.resize(kRowCount);
}

// The order of these calls matters: an id's position in its row becomes the staff's index in the
// grid. Duplicates are not refused here but by CheckLinks.
void CPart::AddStaffReference(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowStaves].push_back(id);
}

void CPart::AddSystemReference(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowBars].push_back(id);
}

// The fields come in the order in which SaveRecord writes them.
void CPart::LoadBody(RecordReader& reader) {
    EnsureReferenceRows();
    reader.ReadStdString(name_);
    titleShown_ = reader.ReadU8() != 0;
    creditsShown_ = reader.ReadU8() != 0;
    // In older files the offsets are absent and keep the values they had.
    if (reader.GetHeaderVersion() >= kFirstVersionWithOffsets) {
        titleOffset_ = reader.ReadS32();
        creditsOffset_ = reader.ReadS32();
    }
    templates_.Read(reader);
    // These are ids only. The staves and bars are records of their own and reach the grid through
    // LinkObject.
    reader.ReadIdList(references_[kRowStaves]);
    reader.ReadIdList(references_[kRowBars]);
    pageImages_.Read(reader);
}

// Flags are given as 1 or 0, and an unknown index gives 0.
std::int32_t CPart::GetParam(int index) const {
    switch (index) {
        case kParamTitleShown:
            return titleShown_ ? 1 : 0;
        case kParamCreditsShown:
            return creditsShown_ ? 1 : 0;
        case kParamTitleOffset:
            return titleOffset_;
        case kParamCreditsOffset:
            return creditsOffset_;
        default:
            return 0;
    }
}

// Stores the value at once, without an operation; edits go through SetParam. Any value other than
// 0 turns a flag on, and an unknown index is ignored.
void CPart::SetParamValue(int index, std::int32_t value) {
    switch (index) {
        case kParamTitleShown:
            titleShown_ = value != 0;
            break;
        case kParamCreditsShown:
            creditsShown_ = value != 0;
            break;
        case kParamTitleOffset:
            titleOffset_ = value;
            break;
        case kParamCreditsOffset:
            creditsOffset_ = value;
            break;
        default:
            break;
    }
}

void CPart::SetParam(CEditTransaction& transaction, int index, std::int32_t value) {
    transaction.Add(std::make_unique<COpPartParam>(this, index, value));
}

void CPart::SetName(CEditTransaction& transaction, const std::string& name) {
    transaction.Add(std::make_unique<COpPartName>(this, name));
}

void CPart::Delete(CEditTransaction& transaction) {
    if (grid_) grid_->ClearGrid(transaction);
    // Without an undo list there is nothing to bring back, so these steps are left out. The
    // templates are set to the value they already have: the step is there for the operation to
    // hold them, not to change them.
    if (transaction.HasUndoList()) {
        // Undo brings the templates, the name and the header flags back.
        SetPageTemplatesValue(transaction, templates_);
        SetName(transaction, "");
        SetParam(transaction, kParamCreditsShown, 0);
        SetParam(transaction, kParamTitleShown, 0);
    }
    // The part leaves the score once this runs; the operation keeps it for undo.
    transaction.Add(std::make_unique<COpPartDel>(this));
    // The transaction is ended here although it was not begun here, so a caller's own steps must
    // come before Delete.
    transaction.End();
}

// The two known rows take only a staff or a system, judged by tag and C++ type together. Any other
// row takes every object.
bool CPart::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    switch (row) {
        case kRowStaves:
            return object.GetTypeTag() == tags::kStaff && dynamic_cast<const CStaff*>(&object);
        case kRowBars:
            return object.GetTypeTag() == tags::kSystem && dynamic_cast<const CSystem*>(&object);
        default:
            return true;
    }
}

// Works on the id tables alone and needs no grid. It proves that staves and bars form a full
// rectangle of measures and that the barlines chain the bars from first to last.
bool CPart::CheckLinks(const IdMap& map) const {
    // A part without its rows has nothing to check and passes.
    if (references_.size() < kRowCount) return true;
    const std::vector<std::uint32_t>& staffIds = references_[kRowStaves];
    const std::vector<std::uint32_t>& barIds = references_[kRowBars];
    if (!AllDistinct(staffIds) || !AllDistinct(barIds)) return false;
    std::vector<const CStaff*> staves;
    for (std::uint32_t id : staffIds) {
        const auto* staff = Find<const CStaff>(map, id, tags::kStaff);
        // Each staff must list one measure per bar. With 2 staves and 3 bars, a staff lists 3
        // measures and, by the matching test below, a bar lists 2.
        if (!staff || RowSize(*staff, CStaff::kRowMeasures) != barIds.size()) return false;
        staves.push_back(staff);
    }
    std::vector<std::uint32_t> barlines;
    for (std::size_t b = 0; b < barIds.size(); ++b) {
        const auto* bar = Find<const CSystem>(map, barIds[b], tags::kSystem);
        if (!bar || RowSize(*bar, CSystem::kRowMeasures) != staffIds.size()) return false;
        // Every cell: the same measure in the bar and in the staff, naming both.
        for (std::size_t s = 0; s < staffIds.size(); ++s) {
            // The same cell is reached from both sides: entry s of bar b must be entry b of staff
            // s.
            const std::uint32_t measureId = Ref(*bar, CSystem::kRowMeasures, s);
            const auto* measure = Find<const CMeasure>(map, measureId, tags::kMeasure);
            if (!measure || Ref(*staves[s], CStaff::kRowMeasures, b) != measureId) return false;
            if (Ref(*measure, CMeasure::kRowBar, 0) != barIds[b] ||
                Ref(*measure, CMeasure::kRowStaff, 0) != staffIds[s])
                return false;
        }
        // Barlines: this bar's end is the next bar's start, and each names the bars beside it.
        const std::uint32_t start = Ref(*bar, CSystem::kRowBarlines, 0);
        const std::uint32_t end = Ref(*bar, CSystem::kRowBarlines, 1);
        const auto* startLine = Find<const CBarlineChunk>(map, start, tags::kBarline);
        const auto* endLine = Find<const CBarlineChunk>(map, end, tags::kBarline);
        // A bar needs two different barlines, even when it is the only bar.
        if (!startLine || !endLine || start == end) return false;
        // An id of 0 stands for no neighbour, so the first barline must name no bar before it and
        // the last none after it.
        const std::uint32_t before = b > 0 ? barIds[b - 1] : 0;
        const std::uint32_t after = b + 1 < barIds.size() ? barIds[b + 1] : 0;
        if (Ref(*startLine, CBarlineChunk::kRowBars, 0) != before ||
            Ref(*startLine, CBarlineChunk::kRowBars, 1) != barIds[b] ||
            Ref(*endLine, CBarlineChunk::kRowBars, 0) != barIds[b] ||
            Ref(*endLine, CBarlineChunk::kRowBars, 1) != after)
            return false;
        // Later bars start with the barline that ended the one before, so only the first bar adds
        // its start. Three bars give four barlines.
        if (b == 0) barlines.push_back(start);
        barlines.push_back(end);
        if (b + 1 < barIds.size()) {
            const auto* next = Find<const CSystem>(map, barIds[b + 1], tags::kSystem);
            if (!next || Ref(*next, CSystem::kRowBarlines, 0) != end) return false;
        }
    }
    // Neighbours share a barline by design and it was collected once, so a repeat here means one
    // barline used in two places.
    return AllDistinct(barlines);
}

// Needs the grid already sized from the id rows. Objects whose id is not listed, or whose C++ type
// does not fit their tag, are passed over.
void CPart::LinkObject(CScoreObject* object) {
    if (!object || !grid_ || references_.size() < kRowCount) return;
    const std::uint32_t id = object->GetObjectId();
    if (object->GetTypeTag() == tags::kStaff) {
        const auto& row = references_[kRowStaves];
        auto at = std::find(row.begin(), row.end(), id);
        if (auto* staff = dynamic_cast<CStaff*>(object); staff && at != row.end())
            grid_->SetStaffAt(int(at - row.begin()), staff);
    } else if (object->GetTypeTag() == tags::kSystem) {
        const auto& row = references_[kRowBars];
        auto at = std::find(row.begin(), row.end(), id);
        if (auto* bar = dynamic_cast<CSystem*>(object); bar && at != row.end())
            grid_->SetSystemAt(int(at - row.begin()), bar);
    }
}

void CPart::AfterLoad() {
    if (!grid_) return;
    // Every barline knows its part.
    for (CSystem* bar : grid_->GetSystems()) {
        // Places in the grid that no bar was linked to are null.
        if (!bar) continue;
        // A barline shared by two bars is visited twice and given the same part both times.
        if (bar->GetStartBarline()) bar->GetStartBarline()->SetPart(this);
        if (bar->GetEndBarline()) bar->GetEndBarline()->SetPart(this);
    }
    grid_->RenumberBars();
    grid_->CarryTimeSignatures();
}

void CPart::CollectObjects(ObjectList& list) {
    if (grid_) grid_->CollectObjects(list);
    // The part comes after everything its grid holds.
    list.push_back(this);
}

ly::IPathObject* CPart::FindPathChild(int level, ly::ObjectId id) {
    if (level == ly::kScoreLevelBar) return FindSystemById(id);
    if (level == ly::kScoreLevelStaff) return FindStaff(id);
    return nullptr;
}

// The part's record is always written in full; markedOnly is passed on just for the staves and
// bars, whose records follow it.
void CPart::SaveRecord(RecordWriter& writer, bool markedOnly) {
    writer.BeginRecord(tags::kPart, id_);
    writer.WriteStdString(name_);
    writer.WriteBE(titleShown_ ? 1 : 0, 1);
    writer.WriteBE(creditsShown_ ? 1 : 0, 1);
    writer.WriteBE(std::uint32_t(titleOffset_), 4);
    writer.WriteBE(std::uint32_t(creditsOffset_), 4);
    templates_.Write(writer);
    if (grid_) {
        // The ids come from the grid, not from references_, so that staves and bars added or
        // removed since loading are saved as they now stand.
        grid_->WriteStaffIds(writer);
        grid_->WriteSystemIds(writer);
    } else {
        // Two empty lists keep the record's layout, because LoadBody reads both in any case.
        writer.WriteIdList({});
        writer.WriteIdList({});
    }
    pageImages_.Write(writer);
    writer.EndRecord();
    if (!grid_) return;
    grid_->SaveStaves(writer, markedOnly);
    grid_->SaveSystems(writer, markedOnly);
}

// ---------------------------------------------------------------- attachment

void CPart::CreateGrid() {
    // The grid receives the score's id counter here, so score_ must be set before this call. A
    // grid held earlier is destroyed.
    grid_ = std::make_unique<CSystemManager>(score_ ? score_->GetIdCounter() : nullptr);
    grid_->SetPart(this);
}

void CPart::AttachToScore(CScore* score) {
    score_ = score;
    // A part that already has a grid, such as a clone, only changes its score; its staves and bars
    // stay.
    if (grid_) return;
    // The rows already read stay; they size the grid.
    EnsureReferenceRows();
    CreateGrid();
    grid_->Init(this, int(references_[kRowStaves].size()), int(references_[kRowBars].size()));
}

// Replaces any grid with one of no staves and no bars, whereas AttachToScore keeps an existing
// grid.
void CPart::InitEmpty(CScore* score) {
    score_ = score;
    CreateGrid();
    grid_->Init(this, 0, 0);
}

// Starts with one staff and one bar, the state from which BuildFromScoreInfo goes on.
void CPart::SetScoreAndCreateGrid(CScore* score) {
    score_ = score;
    CreateGrid();
    grid_->InitWithOneStaffAndBar(this);
}

// Like SetScoreAndCreateGrid, but the caller supplies the ids instead of leaving them to the grid.
void CPart::InitFromTemplate(CScore* score, std::uint32_t staffId, std::uint32_t barId,
                             std::uint32_t measureId, std::uint32_t startBarlineId,
                             std::uint32_t endBarlineId) {
    score_ = score;
    CreateGrid();
    grid_->InitFromTemplate(this, staffId, barId, measureId, startBarlineId, endBarlineId);
}

void CPart::CreateGridForCopy(CScore* target) {
    // Set only so that CreateGrid finds the target's id counter; it is cleared again below, as the
    // copy does not belong to the score yet.
    score_ = target;
    EnsureReferenceRows();
    CreateGrid();
    grid_->Init(this, int(references_[kRowStaves].size()), int(references_[kRowBars].size()));
    score_ = nullptr;
}

// Copies by writing the part as records and reading them back under new ids, so whatever
// SaveRecord leaves out is missing from the copy. The result belongs to no score; AttachToScore
// gives it one and keeps its grid.
CPart* CPart::Clone(CScore* target) {
    // Numbers the copy from a local counter when there is no target or the target has none.
    std::uint32_t own = 0;
    std::uint32_t* document = target ? target->GetIdCounter() : nullptr;
    std::uint32_t& counter = document ? *document : own;
    // A new score's first part is numbered 1, 2, 3 ...; every later copy goes on from the
    // counter, so that ids stay unique in the document.
    if (target && target->GetPartCount() == 0) counter = 0;
    CPart* copy = nullptr;
    ObjectList copies;
    const bool copied = CopyThroughStream([this](RecordWriter& writer) { SaveRecord(writer, false); },
                                          target ? target->GetDocument() : nullptr, counter, copies,
                                          [&](CScoreObject* object) {
                                              auto* part = dynamic_cast<CPart*>(object);
                                              if (!part || object->GetTypeTag() != tags::kPart) return;
                                              // The grid must exist before the staves and bars are
                                              // linked. The part has read its id rows by now, and
                                              // they give the size.
                                              part->CreateGridForCopy(target);
                                              part->SetScore(target);
                                              copy = part;
                                          });
    if (!copied || !copy) return nullptr;
    // The target served only while the copy was being read.
    copy->SetScore(nullptr);
    return copy;
}

// ---------------------------------------------------------------- grid

int CPart::GetSystemCount() const { return grid_ ? grid_->GetSystemCount() : 0; }

CSystem* CPart::FindSystemById(std::uint32_t id, int* index) const {
    return grid_ ? grid_->FindSystemById(id, index) : nullptr;
}

CStaff* CPart::FindStaff(std::uint32_t id, int* index) const {
    return grid_ ? grid_->FindStaffById(id, index) : nullptr;
}

CBarlineChunk* CPart::FindBarline(std::uint32_t id) const { return grid_ ? grid_->FindBarline(id) : nullptr; }

CScoreObject* CPart::FindLongChunkById(std::uint32_t id) const {
    return grid_ ? grid_->FindLongChunkById(id) : nullptr;
}

// Without a grid the masks are left untouched, so the caller has to clear them first.
void CPart::GetVoiceUsage(std::uint16_t* masks, int count) const {
    if (grid_) grid_->GetVoiceUsage(masks, count);
}

// Adds the staff without a transaction; InsertStaff is the edit that goes through one. The grid
// takes the same arguments in another order.
CStaff* CPart::AddStaff(int index, int ossiaKind, std::uint32_t id) {
    return grid_ ? grid_->AddStaff(id, ossiaKind, index) : nullptr;
}

std::int32_t CPart::RenumberBars() { return grid_ ? grid_->RenumberBars() : 0; }

void CPart::RemoveRedundantClefs(CEditTransaction& transaction, CProgressJob* job) {
    if (grid_) grid_->RemoveRedundantClefs(transaction, job);
}

// ---------------------------------------------------------------- new parts

void CPart::SetPageTemplatesValue(CEditTransaction& transaction, const PageTemplateList& templates) {
    transaction.Add(std::make_unique<COpPartPageTemplates>(this, templates));
}

// Expects a part that already holds one staff and one bar. Bars come first, then staves, then
// symbols, and the layout comes last because it needs all of them.
void CPart::BuildFromScoreInfo(CEditTransaction& transaction, const NewPartDescription& d) {
    if (!grid_) return;
    SetParam(transaction, kParamTitleShown, d.titleShown ? 1 : 0);
    SetParam(transaction, kParamCreditsShown, d.creditsShown ? 1 : 0);
    SetName(transaction, d.partName);

    // Bars: the part holds one; the others go in at index 1 with their barline before them.
    const int bars = std::max(1, d.lines) * std::max(1, d.barsPerLine);
    // With 4 lines of 3 bars the target is 12, so eleven are inserted; a count of 0 or less is
    // taken as 1. A failed insert must leave the loop, since the bar count would then never reach
    // the target.
    while (grid_->GetSystemCount() < bars)
        if (!grid_->InsertSystem(transaction, 1, true)) break;
    // The difference is taken in 64 bits because the product may pass the 32-bit range. Distances
    // of 100 and 60 give 40 * 127 / 2 = 2540.
    const std::int32_t gap =
        std::int32_t((std::int64_t(d.secondDistance) - std::int64_t(d.firstDistance)) * 127 / 2);
    // Uses the real number of bars, which is below the target if an insert failed.
    for (int b = 0; b < grid_->GetSystemCount(); ++b) {
        CSystem* bar = grid_->GetSystem(b);
        bar->SetFavSysParam(transaction, 1, b == 0 ? kFirstBarIndent : 0);
        bar->SetFavSysParam(transaction, 3, kLabelOffset);
        bar->SetFavSysParam(transaction, 0, gap);
    }

    // Staves.
    for (std::size_t i = 0; i < d.staves.size(); ++i) {
        // The first staff exists already; the others are appended at the end one by one, so they
        // keep the order of the description.
        CStaff* staff = i == 0 ? grid_->GetStaff(0)
                               : grid_->InsertStaffAt(transaction, CStaff::kNormal, grid_->GetStaffCount());
        if (!staff) break;
        // The measures must exist before they can be shown. This holds for the first staff too, as
        // bars have been added since it was made.
        staff->CreateMissingMeasures(transaction);
        staff->ShowAllMeasures(transaction);
        staff->SetBracketing(transaction, d.staves[i].groupWord);
        staff->SetTemplate(transaction, d.staves[i].templateNumber);
    }

    // A time signature of 4/0 (common time) begins in the first bar.
    if (ly::INewSymbolFactory* factory = ly::GetService<ly::NewSymbolFactoryService>())
        if (CSystem* first = grid_->GetFirstSystem())
            factory->InsertTimeSignature(transaction, first, transaction.NextObjectId(), 4, 0);
    ApplyClefsAndKeys(transaction, d);
    SetPageTemplatesValue(transaction, d.pageTemplates);
    // SetBarsPerLine looks up lines in the laid-out pages, so the part has to be paginated first,
    // with the new templates in place.
    Reformat();
    SetBarsPerLine(transaction, 0, grid_->GetSystemCount() - 1, d.barsPerLine);

    // Applies only to a pair of normal staves. Their grid indexes are asked for because ossia
    // staves count in the grid but not among the normal ones.
    if (d.stereo && grid_->CountNormalStaves() == 2) {
        int upper = 0, lower = 0;
        grid_->GetNormalStaff(0, &upper);
        grid_->GetNormalStaff(1, &lower);
        grid_->SetPianoPan(transaction, grid_->GetStaff(lower), grid_->GetStaff(upper));
    }
}

void CPart::ApplyClefsAndKeys(CEditTransaction& transaction, const NewPartDescription& d) {
    if (!grid_) return;
    // Without the factory no clefs or keys are inserted, but the spacing is still set.
    ly::INewSymbolFactory* factory = ly::GetService<ly::NewSymbolFactoryService>();
    for (int i = 0; i < grid_->GetStaffCount(); ++i) {
        CStaff* staff = grid_->GetStaff(i);
        // Tenths of a point to 1/9144 inch: x 12.7, truncated.
        const auto top = std::int32_t(double(d.staffDistance) * 0.5 * 12.7);
        // An inch has 720 tenths of a point, and 9144 / 720 = 12.7. A note space of 10 gives 127;
        // a staff distance of 100 gives 635, which is passed twice because each side gets half.
        const auto line = std::int32_t(double(d.noteSpace) * 12.7);
        // Through operations, so that a redone new part has the spacing it was made with.
        for (CMeasure* measure : staff->GetMeasures())
            if (measure) measure->SetSpacing(transaction, top, top, line);
        CMeasure* first = staff->GetFirstMeasure();
        // For the one-clef kind every staff takes its clef from entry 1, if there is one;
        // otherwise staff i uses entry i. Staves beyond the description get no clef.
        const std::size_t entry =
            d.instrumentKind == kOneClefKind && d.staves.size() > 1 ? 1 : std::size_t(i);
        if (factory && first && d.setClefs && entry < d.staves.size())
            factory->InsertClef(transaction, first, transaction.NextObjectId(), d.staves[entry].clefKind);
        if (factory && first && d.instrumentKind != kOneClefKind && std::size_t(i) < d.staves.size()) {
            // The sign holds the kind of accidental: -3 becomes three flats and 2 two sharps,
            // while 0 is passed as zero flats. The one-clef kind gets no key signature at all.
            const int key = d.staves[std::size_t(i)].key;
            factory->InsertKeySignature(transaction, first, transaction.NextObjectId(), key < 0 ? -key : key,
                                        key > 0 ? kSharps : kFlats);
        }
        staff->AfterLoad();
    }
}

void CPart::FinishRecognition(CEditTransaction& transaction) {
    if (!grid_) return;
    grid_->FinishRecognition(transaction);
    // Only normal staves decide which case applies; ossia staves are not counted.
    std::vector<CStaff*> normal;
    for (CStaff* staff : grid_->GetStaves())
        if (staff && staff->GetOssiaKind() == CStaff::kNormal) normal.push_back(staff);
    switch (normal.size()) {
        case 1:
            normal[0]->SetTemplate(transaction, 9);
            break;
        case 2:
            normal[0]->SetTemplate(transaction, 0);
            normal[1]->SetTemplate(transaction, 1);
            grid_->SetTwoStaffBracketing(transaction);
            // The lower staff is passed first, as in BuildFromScoreInfo.
            grid_->SetPianoPan(transaction, normal[1], normal[0]);
            break;
        case 3:
            // The last two staves are treated as the pair of the two-staff case, with the same
            // templates and panning, but without the bracketing call.
            normal[0]->SetTemplate(transaction, 21);
            normal[1]->SetTemplate(transaction, 0);
            normal[2]->SetTemplate(transaction, 1);
            grid_->SetPianoPan(transaction, normal[2], normal[1]);
            break;
        default:
            // Names count from 1. With no normal staff the loop does not run.
            for (std::size_t i = 0; i < normal.size(); ++i) {
                CString name, abbreviation;
                name.Format(kPartNameFormat, int(i + 1));
                abbreviation.Format(kPartAbbreviationFormat, int(i + 1));
                normal[i]->SetNameAndAbbreviation(transaction, name, abbreviation);
            }
            break;
    }
    // Comes after the switch, whose cases still use the staff pointers gathered above.
    grid_->MergeAdjacentOssiaStaves();
    grid_->RefreshVerticalsDown(transaction);
}

// ---------------------------------------------------------------- pages

int CPart::GetPageCount() const { return pages_ ? pages_->GetPageCount() : 0; }

ScorePage* CPart::GetPage(int index) const { return pages_ ? pages_->GetPage(index) : nullptr; }

// A null page is never found, even if the part returns null for one of its pages.
int CPart::IndexOfPage(const ScorePage* page) const {
    const int count = GetPageCount();
    for (int i = 0; i < count; ++i)
        if (page && GetPage(i) == page) return i;
    return -1;
}

void CPart::AppendPagesTo(std::vector<ScorePage*>& pages) const {
    const int count = GetPageCount();
    for (int i = 0; i < count; ++i) pages.push_back(GetPage(i));
}

void CPart::SetPages(std::unique_ptr<ly::PartPages> pages) {
    // Emptied first, so that pages_ is already null while the old pages are being destroyed and no
    // caller can reach them.
    pages_.reset();
    pages_ = std::move(pages);
}

void CPart::LayoutPages(bool longView) {
    // Without a layout service the present pages stay.
    if (auto layout = ly::GetService<ly::PartLayoutService>()) layout(*this, longView);
}

void CPart::RespaceAllBars(CEditTransaction& transaction) {
    if (grid_) grid_->RespaceAllBars(transaction);
}

void CPart::Reformat() {
    // A part without a score is not paginated and keeps its pages.
    if (score_) score_->Paginate(this);
}

void CPart::ReformatAfterEdit() {
    // Set before the pagination starts, so that it can tell an edit from a plain reformat.
    changes_.afterEdit = true;
    Reformat();
}

ScorePage* CPart::GetPrevPage(const ScorePage* page) const {
    const int i = IndexOfPage(page);
    // Covers both the first page (0) and a page of another part (-1).
    return i > 0 ? GetPage(i - 1) : nullptr;
}

ScorePage* CPart::GetNextPage(const ScorePage* page) const {
    const int i = IndexOfPage(page);
    // The test matters for a page that is not found: -1 + 1 would otherwise give the first page.
    return i >= 0 ? GetPage(i + 1) : nullptr;
}

// Without the null test, a null page would count as the first page of a part that has none.
bool CPart::IsFirstPage(const ScorePage* page) const { return page && GetFirstPage() == page; }

bool CPart::GetPageImage(int pageIndex, std::string& path) const {
    return pageImages_.GetPageImage(pageIndex, &path, nullptr);
}

int CPart::GetStaffCount() const { return grid_ ? grid_->GetStaffCount() : 0; }

ly::ILayoutStaff* CPart::GetLayoutStaff(int index) const { return grid_ ? grid_->GetStaff(index) : nullptr; }

int CPart::GetNormalStaffIndex(int n) const {
    if (!grid_) return 0;
    // The staff count is the answer unless GetNormalStaff puts another index in its place.
    int index = grid_->GetStaffCount();
    grid_->GetNormalStaff(n, &index);
    return index;
}

// ---------------------------------------------------------------- layout edits

void CPart::SetBarsPerLine(CEditTransaction& transaction, int first, int last, int count) {
    if (!grid_) return;
    // Keeps the divisor and the loop step at 1 or more.
    if (count < 2) count = 1;
    last = std::min(last, grid_->GetSystemCount() - 1);
    if (first < 1) first = 0;
    // The counter is 64 bits wide so that a huge count cannot overflow it. Bars 0 to 11 with a
    // count of 4 are handled from 0, 4 and 8.
    for (std::int64_t c = first; c <= last; c += count) {
        ly::LineSpan span;
        // Ends the whole edit when there are no pages or the bar is on no line; lines already
        // handled keep their new widths.
        if (!pages_ || !pages_->FindLineOfBar(int(c), span)) return;
        // The line's width is shared equally and the remainder dropped: 10000 over 3 bars gives
        // 3333 each.
        const std::int32_t width = span.width / count;
        // Starts from the first bar of the line, which may lie before bar c.
        CSystem* bar = grid_->GetSystem(span.firstBar);
        for (int k = 0; k < count && bar; ++k, bar = bar->GetNext()) bar->Resize(transaction, width);
        // Must stay inside the loop. The new widths move bars between lines, and the next lookup
        // has to see the lines as they are now.
        Reformat();
    }
}

namespace {

// A bar appended after SOURCE: its width, its shown measures and SOURCE's parameters.
void PrepareAppendedBar(CSystem& bar, const CSystem& source, std::int32_t width,
                        CEditTransaction& transaction) {
    bar.Resize(transaction, width);
    // Hidden measures on ordinary staves are shown by passing false to the hide operation; those
    // on ossia staves stay hidden.
    for (CMeasure* measure : bar.GetMeasures())
        if (measure && !measure->IsOnOssiaStaff() && !measure->IsShown())
            transaction.Add(std::make_unique<COpHideMeasure>(measure, false));
    source.CopyParamsTo(bar, transaction, true);
}

}  // namespace

void CPart::AppendBars(CEditTransaction& transaction, int count, int pieces) {
    // An empty part has no bar to copy parameters from.
    if (!grid_ || grid_->GetSystemCount() == 0) return;
    if (pieces < 1) pieces = 1;
    // Fetched once, before the loop, so every new bar takes after the original last bar and not
    // after one just appended.
    const CSystem* source = grid_->GetLastSystem();
    for (int r = 0; r < count; ++r) {
        CSystem* bar = grid_->InsertSystem(transaction, grid_->GetSystemCount(), false);
        if (!bar) break;
        PrepareAppendedBar(*bar, *source, kAppendedBarWidth, transaction);
        Reformat();
        // The first piece is inserted whole and laid out to learn its actual width, which is then
        // divided. A width of 24000 in 3 pieces gives 8000 each, with two more bars inserted
        // behind it; a count of 2 would make six bars in all.
        const std::int32_t width = bar->GetActualWidth() / pieces;
        bar->Resize(transaction, width);
        const int at = bar->GetIndex();
        for (int p = 1; p < pieces; ++p) {
            CSystem* more = grid_->InsertSystem(transaction, at + p, false);
            // Leaves only the inner loop, so the next round still tries to append its bar.
            if (!more) break;
            PrepareAppendedBar(*more, *source, width, transaction);
        }
    }
    // Lays out the pieces added since the last pagination, and runs even when count is 0.
    Reformat();
}

CStaff* CPart::InsertStaff(CEditTransaction& transaction, int index, int ossiaKind, CStaff* neighbour) {
    if (!grid_) return nullptr;
    transaction.Begin(kCreateStaffName);
    StaffBracketList groups;
    // The groups are read before the new staff exists, so that they describe the old brackets; the
    // staff is entered below and the result applied.
    groups.Build(*this);
    // An index out of range means the top or the bottom of the part.
    const int at = std::clamp(index, 0, grid_->GetStaffCount());
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpStaffIns>(this, at, id, ossiaKind));
    // The operation has taken effect once it is added, so the staff can be found by the id
    // reserved for it.
    CStaff* staff = grid_->FindStaffById(id);
    if (staff) {
        grid_->CreateMeasuresForNewStaff(transaction, id, neighbour);
        // The measures have just been created and start out hidden; the order cannot be swapped,
        // as there would be nothing to hide.
        staff->HideAllMeasures(transaction);
        groups.InsertStaff(at, staff, neighbour);
        groups.Apply(transaction);
    }
    // Reached also when no staff was found, so that Begin is always matched; the result is then
    // null.
    transaction.End();
    return staff;
}
