/*
 * Holds the ordered parts of a score and keeps what is derived from them in step: part indexes,
 * the flat page list, and the serial and damage record of the last layout. Edits go through a
 * CEditTransaction, after which the inserting and deleting methods renumber the parts and call
 * Paginate. Load checks the file header and starts the load job with the reader parked in
 * loadReader_; LoadRecords then reads all objects, checks them, links them and only then settles
 * the parts. Save writes the "scor" record first and the part records after it. SaveBody and
 * LoadBody share one fixed field order, so a change to one needs the same change in the other.
 */
#include "score/score.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/datafiles.h"
#include "platform/progress.h"
#include "records/recordstream.h"
#include "score/grid_ops.h"
#include "score/loadjob.h"
#include "score/midi_instrument.h"
#include "score/midi_seams.h"
#include "score/nativefile.h"
#include "score/part.h"
#include "score/score_table_ops.h"
#include "score/scoredocument.h"
#include "score/system_manager.h"

// The port levels get their default here because a file older than kFirstVersionWithPortLevels
// brings none, and LoadBody then leaves the tables as they are.
CScore::CScore(std::uint32_t id) : CScoreObject(tags::kScore, id) {
    for (auto& table : portLevels_)
        for (std::uint16_t& level : table) level = kDefaultPortLevel;
    styles_.SetDefaults();
    drumTrack_.Reset();
}

// The score owns its parts through plain pointers, so they have to be deleted by hand; they go
// while layoutState_ still exists.
CScore::~CScore() {
    DeleteParts();
    layoutState_.reset();
}

// The page list goes first because it holds plain pointers to pages of the parts. It and
// currentPart_ would dangle once the parts are deleted. Calling this on a score without parts does
// no harm.
void CScore::DeleteParts() {
    pages_.clear();
    for (CPart* part : parts_) delete part;
    parts_.clear();
    currentPart_ = nullptr;
}

// Joins the pages of the parts in score order. The size of the list before a part is appended is
// the number its first page gets: with parts of 3 and 2 pages, NumberPages receives 0 and then 3.
// Numbering therefore has to come before AppendPagesTo.
void CScore::RebuildPageList() {
    pages_.clear();
    std::size_t count = 0;
    for (const CPart* part : parts_) count += std::size_t(part->GetPageCount());
    pages_.reserve(count);
    for (const CPart* part : parts_) {
        if (ly::PartPages* pages = part->GetPages()) pages->NumberPages(int(pages_.size()));
        part->AppendPagesTo(pages_);
    }
}

// Gives the position in the list as RebuildPageList last built it, or -1 for a page that is not in
// it.
int CScore::IndexOfPage(const ScorePage* page) const {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i] == page) return int(i);
    return -1;
}

// Does not touch the score itself: the change is wrapped in an operation and handed to the
// transaction.
void CScore::SetParam(CEditTransaction& transaction, int index, bool value) {
    transaction.Add(std::make_unique<COpScoreParam>(this, index, value));
}

void CScore::SetLayoutState(std::unique_ptr<ly::ScoreLayoutState> state) { layoutState_ = std::move(state); }

// Null without a document or when the document has no counter; callers here then draw ids from
// ownIdCounter_.
std::uint32_t* CScore::GetIdCounter() const { return document_ ? document_->GetIdCounter() : nullptr; }

const IPropertiesOwner* CScore::GetSettings() const {
    return document_ ? document_->GetDocumentSettings() : nullptr;
}

std::int32_t CScore::GetPreferenceInt(std::int32_t id, std::int32_t fallback) const {
    return ly::PreferenceIntOr(GetSettings(), id, fallback);
}

// An index out of range gives null, so the -1 of IndexOfPart can be passed in without a check.
CPart* CScore::GetPart(int index) const {
    return index >= 0 && index < GetPartCount() ? parts_[std::size_t(index)] : nullptr;
}

// Each part stores its own position in parts_. This has to run after an insertion, removal or
// reordering, or the stored indexes no longer match the list.
void CScore::RenumberPartIndexes() {
    for (std::size_t i = 0; i < parts_.size(); ++i) parts_[i]->SetPartIndex(int(i));
}

// Takes ownership of the part, which DeleteParts later deletes. No layout runs here, so a caller
// can add several parts and paginate once, as Clone does.
void CScore::AddPart(CPart* part) {
    parts_.push_back(part);
    RenumberPartIndexes();
    part->SetScore(this);
}

// The ids are handed in by the caller, none is drawn here. The part is filled from the template
// before it enters parts_, and the whole score is laid out at the end.
CPart* CScore::CreatePart(int index, std::uint32_t id, std::uint32_t staffId, std::uint32_t barId,
                          std::uint32_t measureId, std::uint32_t startBarlineId, std::uint32_t endBarlineId) {
    auto* part = new CPart(id);
    part->InitFromTemplate(this, staffId, barId, measureId, startBarlineId, endBarlineId);
    // An index out of range is moved to the nearest end: with 3 parts, 7 becomes 3 and appends,
    // while -1 becomes 0.
    const int at = std::clamp(index, 0, GetPartCount());
    parts_.insert(parts_.begin() + at, part);
    RenumberPartIndexes();
    // The MIDI part is made after renumbering, so the builder sees the part at its final index.
    // Without a peer or a builder the score simply has no MIDI part for it.
    if (GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->CreateMidiPartForScorePart(part, GetPeer());
    Paginate(nullptr);
    return part;
}

// Draws six ids, as many as CreatePart takes, before the operation is built. The first is the id
// of the part itself.
CPart* CScore::InsertPart(CEditTransaction& transaction, int index) {
    std::uint32_t ids[6];
    for (std::uint32_t& id : ids) id = transaction.NextObjectId();
    transaction.Begin(kInsertPartName);
    transaction.Add(std::make_unique<COpPartIns>(index, ids));
    // The part is looked up by id and not by index, since the requested index may lie outside the
    // list. Null means that the operation put no such part into the score.
    CPart* part = FindPartById(ids[0]);
    transaction.End();
    return part;
}

// Uses two transaction levels in turn, one for the bare part and one for its content. A failed
// insertion returns before the second Begin, so no level stays open. The layout made during
// insertion does not know the content, hence the second one.
CPart* CScore::InsertPartFromTemplate(CEditTransaction& transaction, int index,
                                      const NewPartDescription& description) {
    CPart* part = InsertPart(transaction, index);
    if (!part) return nullptr;
    transaction.Begin(kInsertPartName);
    part->BuildFromScoreInfo(transaction, description);
    transaction.End();
    Paginate(nullptr);
    return part;
}

void CScore::ApplyPageTemplates(CEditTransaction& transaction, const PageTemplateList& templates,
                                CProgressJob* job) {
    // The page layout and the four templates; each part keeps its own templates of single pages.
    if (job) job->PushStage(int(parts_.size()));
    // Each round changes a copy of the part's list, and the part gets it back through the
    // transaction. The caller must have opened a level, as CreateFromTemplate does.
    for (CPart* part : parts_) {
        PageTemplateList list = part->GetPageTemplates();
        list.SetLayoutMode(templates.GetLayoutMode());
        list.SetPaper(templates.GetPaperType(), templates.GetOrientation());
        for (int i = 0; i < 4; ++i) list.SetTemplate(i, templates.GetTemplate(i));
        part->SetPageTemplatesValue(transaction, list);
        if (job) job->Step();
    }
    if (job) job->PopStage();
}

// Builds a new score in one of two ways: a custom one gets a part made from settings.part, any
// other is loaded from a template file and then takes over the page templates of settings.part.
// False means that the template file was not found or did not load.
bool CScore::CreateFromTemplate(ly::IScoreDocument* document, const NewScoreSettings& settings) {
    document_ = document;
    if (settings.templateIndex != NewScoreSettings::kCustomTemplate) {
        // A template name that climbs out of the folder names no file.
        const std::string path = ly::FindDataFile("Templates/" + settings.templateFile);
        if (path.empty()) return false;
        RecordReader reader(path, document);
        if (!reader.LoadFile() || !Load(document, reader)) return false;
    }
    // A custom score has read no file and so may have no voices yet; the defaults must be there
    // before its part is inserted.
    if (voices_.IsEmpty()) voices_.ResetToDefaults();
    std::uint32_t* counter = GetIdCounter();
    CEditTransaction transaction(document, nullptr, counter ? counter : &ownIdCounter_);
    transaction.SetTargetScore(this);
    if (settings.templateIndex == NewScoreSettings::kCustomTemplate && settings.part)
        InsertPartFromTemplate(transaction, 0, *settings.part);
    // Set after loading, because LoadBody has just filled title, composer and tempo from the
    // template file.
    title_ = settings.title;
    composer_ = settings.composer;
    StoreDefaultTempo(settings.beatUnit, settings.dots, settings.tempo);
    RenumberAllParts();
    Paginate(nullptr);
    // A part made from the description needs no such step; only a score from a file still has the
    // page templates stored there.
    if (settings.templateIndex != NewScoreSettings::kCustomTemplate && settings.part) {
        transaction.Begin(0);
        ApplyPageTemplates(transaction, settings.part->pageTemplates);
        transaction.End();
        Paginate(nullptr);
    }
    return true;
}

void CScore::RemovePartAt(int index) { DetachPartAt(index); }

// A null part or one of another score is ignored. The level opened here is closed inside
// part->Delete, so an End() in this method would be one too many.
void CScore::RemovePart(CPart* part, CEditTransaction& transaction) {
    if (!part || IndexOfPart(part) < 0) return;
    transaction.Begin(kDeletePartName);
    part->Delete(transaction);  // closes the level
    RenumberPartIndexes();
    Paginate(nullptr);
}

// A null part copies the whole score, otherwise only that part is copied. The parts are cloned
// with the copy as their new score, and currentPart_ is set to the clone, not the source, when the
// current part is among those copied.
std::unique_ptr<CScore> CScore::Clone(ly::IScoreDocument* document, CPart* part) {
    auto copy = std::make_unique<CScore>();
    copy->SetDocument(document);
    // The staves name their tracks from the voice table as they are copied.
    copy->voices_ = voices_;
    for (CPart* source : parts_) {
        if (part && source != part) continue;
        CPart* cloned = source->Clone(copy.get());
        if (!cloned) continue;
        copy->AddPart(cloned);
        if (source == currentPart_) copy->currentPart_ = cloned;
    }
    copy->styles_ = styles_;
    copy->drumSet_ = drumSet_;
    copy->drumTrack_ = drumTrack_;
    copy->beatUnit_ = beatUnit_;
    copy->dots_ = dots_;
    copy->bpm_ = bpm_;
    copy->title_ = title_;
    copy->composer_ = composer_;
    copy->flag_ = flag_;
    copy->Paginate(nullptr);
    return copy;
}

CPart* CScore::FindPartById(std::uint32_t id) const {
    for (CPart* part : parts_)
        if (part->GetObjectId() == id) return part;
    return nullptr;
}

// Gives -1 for null and for a part of another score; RemovePart relies on this to refuse both.
int CScore::IndexOfPart(const CPart* part) const {
    auto it = std::find(parts_.begin(), parts_.end(), part);
    return it == parts_.end() ? -1 : int(it - parts_.begin());
}

ly::IPathObject* CScore::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kScoreLevelPart ? FindPartById(id) : nullptr;
}

void CScore::CollectObjects(ObjectList& list) {
    for (CPart* part : parts_) part->CollectObjects(list);
}

// ---------------------------------------------------------------- score data

void CScore::GetDefaultTempo(std::int32_t& beatUnit, std::int32_t& dots, std::int32_t& bpm) const {
    beatUnit = beatUnit_;
    dots = dots_;
    bpm = bpm_;
}

// The three fields are stored before the builder is called, since it receives only the score and
// has to find the new tempo there.
void CScore::StoreDefaultTempo(std::int32_t beatUnit, std::int32_t dots, std::int32_t bpm) {
    beatUnit_ = beatUnit;
    dots_ = dots;
    bpm_ = bpm;
    // The MIDI peer's tempo event takes the new tempo at once.
    if (GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) builder->UpdateDefaultTempo(this);
}

// The return value tells whether the index was handled: 0 means stored, while an unknown index
// comes back unchanged. Index 3, for example, returns 3 and changes nothing.
int CScore::SetParamFlag(int index, bool value) {
    if (index != 0) return index;
    flag_ = value;
    return 0;
}

// The first index picks one of two tables, the second a port from 0 to kPorts - 1. Outside these
// ranges reading gives 0, and SetPortLevel ignores the call.
std::uint16_t CScore::GetPortLevel(int which, int port) const {
    if (which < 0 || which > 1 || port < 0 || port >= kPorts) return 0;
    return portLevels_[which][port];
}

void CScore::SetPortLevel(int which, int port, std::uint16_t level) {
    if (which < 0 || which > 1 || port < 0 || port >= kPorts) return;
    portLevels_[which][port] = level;
}

// Counting unsigned avoids signed overflow, which is undefined in C++. A serial of -1 is
// 0xFFFFFFFF, steps to 0 and is therefore set to 1, so a serial just advanced is never 0.
void CScore::AdvanceLayoutSerial() {
    // Unsigned steps: 0x7FFFFFFF goes on to 0x80000000; only 0 is skipped.
    std::uint32_t next = std::uint32_t(layoutSerial_) + 1;
    if (next == 0) next = 1;
    layoutSerial_ = std::int32_t(next);
}

void CScore::SetLayoutMode(std::int32_t mode) {
    layoutMode_ = mode;
    Paginate(nullptr);
}

void CScore::CopyVoicesAndStyles(const CScore& source) {
    voices_ = source.voices_;
    styles_ = source.styles_;
}

// ---------------------------------------------------------------- the "scor" body

void CScore::ReadSettingsBlock(RecordReader& reader) {
    // Both blocks are read whatever the document holds: without a set of its own a block is read
    // into an empty one, which skips what it does not know.
    IPropertiesOwner* settings = document_ ? document_->GetSettingsOwner() : nullptr;
    // Block 0 is the preference set and block 1 the setting set, in the same order as
    // WriteSettingsBlock.
    for (int block = 0; block < 2; ++block) {
        CPropertySet* set = !settings    ? nullptr
                            : block == 0 ? settings->GetPreferenceSet()
                                         : settings->GetSettingSet();
        CPropertySet empty;
        (set ? *set : empty).Read(reader);
    }
}

void CScore::WriteSettingsBlock(RecordWriter& writer) const {
    // A score without document settings writes two empty blocks, which read back cleanly.
    const IPropertiesOwner* settings = document_ ? document_->GetDocumentSettings() : nullptr;
    for (int block = 0; block < 2; ++block) {
        const CPropertySet* set = !settings    ? nullptr
                                  : block == 0 ? settings->GetPreferenceSet()
                                               : settings->GetSettingSet();
        if (set)
            set->Write(writer);
        else
            writer.WriteBE(0, 4);
    }
}

// The fields carry no tags, so their order and widths must match SaveBody exactly. Fields added
// later are read only from a file version that has them; for older files the members keep their
// values.
void CScore::LoadBody(RecordReader& reader) {
    const std::uint16_t version = reader.GetHeaderVersion();
    reader.ReadStdString(title_);
    reader.ReadStdString(composer_);
    beatUnit_ = reader.ReadU16();
    dots_ = reader.ReadU8();
    bpm_ = reader.ReadU16();
    // If the voices or styles cannot be read, the place of the following fields is unknown, so
    // reading stops here. ReadCurrentFile still moves on to the next record by its stored length.
    if (!voices_.Read(reader)) return;
    if (!styles_.Read(reader)) return;
    ReadSettingsBlock(reader);
    drumTrack_.Read(reader);
    // Only the id can be kept now, as no part is attached yet. LoadRecords turns it into
    // currentPart_ when the part with this id is linked.
    if (version >= kFirstVersionWithCurrentPart) storedCurrentPartId_ = reader.ReadU32();
    drumSet_.Read(reader);
    // The two tables are interleaved by port: both levels of port 0, then both of port 1, and so
    // on.
    if (version >= kFirstVersionWithPortLevels)
        for (int port = 0; port < kPorts; ++port) {
            portLevels_[0][port] = reader.ReadU16();
            portLevels_[1][port] = reader.ReadU16();
        }
    // Both numbers are read even when there is no percussion instrument to take them, so that the
    // flag after them is read from the right place.
    if (version >= kFirstVersionWithDrumLevels) {
        const std::int32_t pan = reader.ReadS32();
        const std::int32_t volume = reader.ReadS32();
        CMidiInstrumentList* list = document_ ? document_->GetInstrumentList() : nullptr;
        if (CMidiInstrument* drums = list ? list->GetPercussionInstrument() : nullptr) {
            drums->SetPan(pan);
            drums->SetVolume(volume);
        }
    }
    if (version >= kFirstVersionWithFlag) flag_ = reader.ReadU8() != 0;
}

// Writes the newest layout throughout, with no version checks; LoadBody has the checks for older
// files.
void CScore::SaveBody(RecordWriter& writer) {
    writer.WriteStdString(title_);
    writer.WriteStdString(composer_);
    writer.WriteBE(std::uint32_t(beatUnit_), 2);
    writer.WriteBE(std::uint32_t(dots_), 1);
    writer.WriteBE(std::uint32_t(bpm_), 2);
    voices_.Write(writer);
    styles_.Write(writer);
    WriteSettingsBlock(writer);
    drumTrack_.Write(writer);
    // 0 stands for no current part. It reads back that way because LoadRecords never attaches a
    // part with id 0.
    writer.WriteBE(currentPart_ ? currentPart_->GetObjectId() : 0, 4);
    drumSet_.Write(writer);
    // The MIDI side holds the levels in force; without it the score's own tables are written.
    std::uint16_t levels[2][kPorts];
    // A two-dimensional array is one contiguous run, so a single copy covers both tables. The
    // builder then fills this local copy, and portLevels_ stays unchanged.
    std::copy(&portLevels_[0][0], &portLevels_[0][0] + 2 * kPorts, &levels[0][0]);
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    if (builder && GetPeer()) builder->GetPortLevels(GetPeer(), levels);
    for (int port = 0; port < kPorts; ++port) {
        writer.WriteBE(levels[0][port], 2);
        writer.WriteBE(levels[1][port], 2);
    }
    // Three sources are tried for pan and volume: the MIDI data of the current part, then the
    // percussion instrument, and last these defaults.
    std::int32_t pan = kDefaultDrumPan, volume = kDefaultDrumVolume;
    if (!(builder && currentPart_ && builder->GetDrumLevels(currentPart_, pan, volume))) {
        // Without MIDI data the levels read into the percussion instrument are kept.
        CMidiInstrumentList* list = document_ ? document_->GetInstrumentList() : nullptr;
        if (const CMidiInstrument* drums = list ? list->GetPercussionInstrumentIfAny() : nullptr) {
            pan = drums->GetPan();
            volume = drums->GetVolume();
        }
    }
    writer.WriteBE(std::uint32_t(pan), 4);
    writer.WriteBE(std::uint32_t(volume), 4);
    writer.WriteBE(flag_ ? 1 : 0, 1);
}

// The device context is borrowed from the document and must be given back after measuring. Without
// a document or a context the texts keep their old metrics.
void CScore::MeasureTextsWithScreenDC() {
    if (!document_) return;
    CDC* dc = document_->GetMeasureDC();
    if (!dc) return;
    UpdateStaffMetrics(dc);
    document_->ReleaseMeasureDC(dc);
}

void CScore::UpdateStaffMetrics(CDC* dc) {
    for (CPart* part : parts_) part->UpdateTextMetrics(dc);
}

// Measures first, then lays out, in the order that Load uses too. As each layout starts a new
// damage record, damage_ describes only the second one: from serial 5 it ends as 6 to 7.
void CScore::MeasureTextsAndPaginate(CDC* dc) {
    UpdateStaffMetrics(dc);
    Paginate(nullptr);
    Paginate(nullptr);
}

// Lays out one part, or the whole score for null. The serial advances even when no layout service
// is registered, so each call gives a new serial.
void CScore::Paginate(CPart* part) {
    // Laying out every part is a full layout: what the operations recorded is dropped.
    if (!part)
        for (CPart* each : parts_) each->GetLayoutChanges().Clear();
    const std::int32_t before = layoutSerial_;
    // Reset before the layout and not after it, so that whatever is recorded while the layout runs
    // is kept.
    damage_ = ly::LayoutDamage();
    if (auto layout = ly::GetService<ly::PartLayoutService>()) {
        if (part) {
            layout(*part, layoutMode_ == 3);
        } else {
            for (CPart* each : parts_) layout(*each, layoutMode_ == 3);
        }
    }
    AdvanceLayoutSerial();
    // A full layout marks everything as damaged. The two serials tell which step the record
    // covers, for example 7 to 8.
    if (!part) damage_.everything = true;
    damage_.fromSerial = before;
    damage_.toSerial = layoutSerial_;
}

// One transaction level spans all parts, so their changes form one named step. The stage holds one
// progress step for each part.
void CScore::RemoveUselessClefs(CEditTransaction& transaction, CProgressJob* job) {
    transaction.Begin(kRemoveUselessClefsName);
    if (job) job->PushStage(GetPartCount());
    for (CPart* part : parts_) {
        part->RemoveRedundantClefs(transaction);
        if (job) job->Step(1);
    }
    if (job) job->PopStage();
    transaction.End();
}

// Parts without a grid are skipped. When loading, this runs before RecomputeAllTimes.
void CScore::RelinkAllStaves() {
    for (CPart* part : parts_)
        if (part->GetGrid()) part->GetGrid()->RelinkAllStaves();
}

void CScore::RecomputeAllTimes() {
    for (CPart* part : parts_)
        if (part->GetGrid()) part->GetGrid()->RecomputeAllTimes();
}

bool CScore::AnySelectedBarRespaced(CEditTransaction& transaction) {
    bool any = false;
    // The call stands to the left of || on purpose: with any first, short-circuit evaluation would
    // skip the remaining parts once one had reported true.
    for (CPart* part : parts_)
        if (part->GetGrid()) any = part->GetGrid()->RespaceSelectedBars(transaction) || any;
    return any;
}

// Deletes the selection in each part through the transaction. Opening and closing the level, and a
// new layout, are left to the caller.
void CScore::ForEachPartApply(CEditTransaction& transaction) {
    for (CPart* part : parts_) part->DeleteSelection(transaction);
}

void CScore::ForEachPartManagerPass() {
    for (CPart* part : parts_) part->UpdateAllBars();
}

void CScore::RenumberAllParts() {
    for (CPart* part : parts_) part->RenumberBars();
}

// ---------------------------------------------------------------- writing

void CScore::Save(RecordWriter& writer) {
    // The part ids come first in the "scor" record, ahead of the body, because ReadCurrentFile
    // reads them in that order. They fix the order of the parts: LoadRecords places parts by this
    // list and not by the order of their records.
    writer.WriteFileHeader();
    writer.BeginRecord(tags::kScore, id_);
    std::vector<std::uint32_t> partIds;
    partIds.reserve(parts_.size());
    for (CPart* part : parts_) partIds.push_back(part->GetObjectId());
    writer.WriteIdList(partIds);
    SaveBody(writer);
    writer.EndRecord();
    for (CPart* part : parts_) part->SaveRecord(writer, false);
}

// ---------------------------------------------------------------- reading

bool CScore::Load(ly::IScoreDocument* document, RecordReader& reader) {
    document_ = document;
    loadError_ = ScoreLoadError::kNone;
    if (!reader.ReadFileHeader()) {
        loadError_ = ScoreLoadError::kDamaged;
        ReportScoreLoadError(loadError_, reader.GetPath());
        return false;
    }
    if (reader.GetHeaderTag() != kFileMagic && reader.GetHeaderTag() != kFileMagicOld) {
        // This case is only noted in loadError_ and not reported to the user here, unlike the
        // other failures.
        loadError_ = ScoreLoadError::kNotScoreFile;
        return false;
    }
    if (reader.GetHeaderVersion() > kFileVersion) {
        loadError_ = ScoreLoadError::kNewerVersion;
        ReportScoreLoadError(loadError_, reader.GetPath());
        return false;
    }
    // LoadRecords takes the reader from this member and refuses to run without it. The reader
    // belongs to the caller, so the pointer is cleared as soon as the job returns.
    loadReader_ = &reader;
    const bool loaded = RunScoreLoadJob(*this, reader.GetPath());
    loadReader_ = nullptr;
    if (!loaded) {
        // The job can fail without naming a reason, for instance when LoadRecords finds no reader;
        // a more exact error set earlier is kept.
        if (loadError_ == ScoreLoadError::kNone) loadError_ = ScoreLoadError::kDamaged;
        ReportScoreLoadError(loadError_, reader.GetPath());
        return false;
    }
    MeasureTextsWithScreenDC();
    Paginate(nullptr);
    Paginate(nullptr);
    return true;
}

bool CScore::ReadCurrentFile(RecordReader& reader, ObjectList& list, std::vector<std::uint32_t>& partIds) {
    // The "scor" record: its id is ignored (the score keeps its own).
    const std::int32_t start = reader.GetPosition();
    // Compares with the bytes left, so that the header fields below are read only if a whole
    // header is there.
    if (reader.GetSize() - start < kRecordHeaderSize) return false;
    const TypeTag tag = reader.ReadU32();
    const std::int32_t length = reader.ReadU16();
    reader.ReadU32();
    // The length counts from the start of the record, header included: a record at 20 with length
    // 100 ends at 120, where the next one begins.
    if (tag != tags::kScore || length < kRecordHeaderSize || length > reader.GetSize() - start) return false;
    // The limit keeps a damaged body from reading on into the records that follow.
    reader.SetLimit(start + length);
    reader.ReadIdList(partIds);
    LoadBody(reader);
    reader.ClearLimit();
    // What the record does not hold reads as zero (an id list as empty), and the load goes on;
    // whatever the score body left unread is skipped, so the records after it stay in step.
    reader.ClearError();
    reader.SetPosition(start + length);
    return ReadObjects(reader, list);
}

bool CScore::LoadRecords(CProgressJob* job) {
    if (!loadReader_) return false;
    RecordReader& reader = *loadReader_;
    ObjectList list;
    std::vector<std::uint32_t> partIds;
    IdMap map;
    std::uint32_t* counter = GetIdCounter();
    // The transaction is local, so loadTransaction_ must be set back to null on each way out. It
    // draws from the same id counter as LinkObjects below.
    CEditTransaction transaction(document_, nullptr, counter ? counter : &ownIdCounter_);
    loadTransaction_ = &transaction;
    auto step = [job] {
        if (job) job->Step(1);
    };
    // Before linking, list is what owns the objects, parts included. DeleteObjects therefore
    // destroys them, and parts_ is only emptied; deleting its entries as well would free them
    // twice.
    auto fail = [&](ScoreLoadError error) {
        DeleteObjects(list);
        parts_.clear();
        currentPart_ = nullptr;
        loadTransaction_ = nullptr;
        loadError_ = error;
        if (job) job->PopStage();
        return false;
    };
    // The count must match the calls of step() below: one after reading and seven while linking
    // and tidying up.
    if (job) job->PushStage(8);

    std::unique_ptr<IOldScoreReader> oldReader;
    // Version 511 still goes to the old reader, 512 is the first that ReadCurrentFile handles.
    // Without a registered old reader the file is refused as too old.
    const bool oldFile = reader.GetHeaderVersion() < 512;
    if (oldFile) {
        OldScoreReaderFactory factory = ly::GetService<ly::OldScoreReaderService>();
        if (factory) oldReader = factory();
        if (!oldReader) return fail(ScoreLoadError::kOldVersion);
    }

    // Reading: nothing is attached or linked until the whole file proved sound.
    ObjectList unheld;
    try {
        const bool read = oldReader ? oldReader->Read(reader, *this, list, partIds)
                                    : ReadCurrentFile(reader, list, partIds);
        if (!read) return fail(ScoreLoadError::kDamaged);
        // A part listed twice would be held twice; id 0 names no part.
        std::unordered_set<std::uint32_t> seen;
        // The list 5, 0, 7, 5 is refused at the second 5, while a repeated 0 is accepted.
        for (std::uint32_t id : partIds)
            if (id != 0 && !seen.insert(id).second) return fail(ScoreLoadError::kDamaged);
        // The check after this compares the number of keys with the number of objects whose id is
        // not 0. Ids 3, 3 and 4 give two keys for three objects, and the file is refused.
        BuildIdMap(list, map);
        // Two records with one id: links could not tell them apart.
        if (map.size() != std::size_t(std::count_if(list.begin(), list.end(), [](const CScoreObject* o) {
                return o->GetObjectId() != 0;
            })))
            return fail(ScoreLoadError::kDamaged);
        // A listed id that belongs to something other than a part refuses the file. One without a
        // record is let through, and its slot is removed after linking.
        for (std::uint32_t id : partIds) {
            auto found = map.find(id);
            if (found != map.end() && found->second->GetTypeTag() != tags::kPart)
                return fail(ScoreLoadError::kDamaged);
        }
        // Objects of a damaged file that nothing will hold are destroyed once the load is done;
        // a group of them that is not one ownership tree, or that references join to the listed
        // parts, cannot be, and refuses the file.
        bool tangled = false;
        unheld = FindUnheldObjects(list, map, partIds, &tangled);
        if (tangled) return fail(ScoreLoadError::kDamaged);
    } catch (const std::exception&) {
        return fail(ScoreLoadError::kDamaged);
    }
    step();

    // Records whether linking has begun to hand objects over. The catch block needs it to choose
    // between destroying the list and deleting the parts.
    bool attached = false;
    try {
        // Parts take their places in the stored order; ids without a part record leave no slot.
        currentPart_ = nullptr;
        // One empty slot for each stored id. With ids 5, 9, 7 and no record for 9, the slots end
        // as part 5, null, part 7, and the erase below closes the gap.
        parts_.assign(partIds.size(), nullptr);
        LinkSteps steps;
        steps.partOwner = this;
        steps.partIds = &partIds;
        steps.map = &map;
        steps.attach = [&](CScoreObject* object) {
            attached = true;
            if (object->GetTypeTag() != tags::kPart) return;
            auto* part = dynamic_cast<CPart*>(object);
            if (!part || part->GetObjectId() == 0) return;  // id 0 names no part: nothing holds it
            part->AttachToScore(this);
            for (std::size_t i = 0; i < partIds.size(); ++i)
                if (partIds[i] == part->GetObjectId()) parts_[i] = part;
            if (part->GetObjectId() == storedCurrentPartId_) currentPart_ = part;
        };
        if (oldReader) steps.fixUp = [&](ObjectList& linked) { oldReader->FixUp(linked); };
        if (!LinkObjects(list, counter ? counter : &ownIdCounter_, steps))
            return fail(ScoreLoadError::kDamaged);
        parts_.erase(std::remove(parts_.begin(), parts_.end(), nullptr), parts_.end());
        // The attach step also accepts a part that the score does not list. Such a part is not in
        // parts_ and is freed below, so currentPart_ must not keep pointing to it.
        if (std::find(parts_.begin(), parts_.end(), currentPart_) == parts_.end()) currentPart_ = nullptr;
        step();
        step();
        DiscardEmptyObjects(list);
        step();
        // Runs under the load transaction, before the staves are relinked and the times computed,
        // so both work on the clefs that remain.
        if (oldFile) RemoveUselessClefs(transaction, job);
        step();
        RelinkAllStaves();
        step();
        RecomputeAllTimes();
        step();
        step();
        if (job) job->PopStage();

        // The positions are final only now that the empty slots are gone.
        RenumberPartIndexes();
        // Records that nothing holds (a part the score does not list, stray objects of a
        // damaged file) are freed with what they own.
        if (!unheld.empty()) {
            // unheld was collected before linking, and DiscardEmptyObjects may have destroyed some
            // of its objects since. Only pointers still in list are deleted, and the lookup
            // compares addresses without touching the object.
            std::unordered_set<CScoreObject*> alive(list.begin(), list.end());
            for (CScoreObject* object : unheld)
                if (alive.count(object)) delete object;
        }
    } catch (const std::exception&) {
        // With nothing attached yet, the list still owns all objects and the usual cleanup
        // applies.
        if (!attached) return fail(ScoreLoadError::kDamaged);
        // Out of memory while linking: drop what the score holds (objects not yet linked to a
        // part are lost with the list).
        DeleteParts();
        loadTransaction_ = nullptr;
        loadError_ = ScoreLoadError::kDamaged;
        return false;
    }
    loadTransaction_ = nullptr;
    return true;
}
